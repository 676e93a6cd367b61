// 32 looping sound effects (mixed rates, channel counts, pans and volumes) mixed for 60 s of 44100 Hz stereo
// output, by our mixer and by SDL2_mixer (Mix_PlayChannel on 32 channels with the same sounds). Both run on
// SDL's "disk" audio driver with no delay, so each mixes as fast as it can on SDL's audio thread; the figure
// is that thread's CPU time for the 60 s of audio. Rounds alternate; medians are reported with their ratio.
// Goal: our mixer no slower than SDL2_mixer (ratio <= 1).
#include "bench/BenchSupport.h"
#include "engine/audio/SoundFiles.h"
#include "engine/core/PakFileSystem.h"
#include "platform/AudioMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kVoices = 32;
constexpr std::uint64_t kSecondsOfAudio = 60;
constexpr std::uint64_t kFramesWanted = kSecondsOfAudio * kRate;
constexpr int kRounds = 5;

struct Sound
{
    std::string file;
    int rate, channels;
    double seconds;
};

// The sounds, each played by four voices; rates on both sides of the output rate, mono and stereo.
const Sound kSounds[] = {
    {"s0.wav", 11025, 1, 0.7}, {"s1.wav", 22050, 1, 1.3}, {"s2.wav", 22050, 2, 0.9}, {"s3.wav", 44100, 1, 2.1},
    {"s4.wav", 44100, 2, 1.1}, {"s5.wav", 48000, 2, 0.6}, {"s6.wav", 32000, 1, 1.7}, {"s7.wav", 16000, 2, 2.5},
};

std::string g_folder;

bool MakeSounds()
{
    char pattern[] = "/tmp/nimbo_bench_sound_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_folder = pattern;
    int n = 0;
    for (const Sound& s : kSounds) {
        if (!bench::RunProgram("sox", {"-n", "-r", std::to_string(s.rate), "-b", "16", "-c", std::to_string(s.channels),
                                       g_folder + "/" + s.file, "synth", std::to_string(s.seconds), "sine",
                                       std::to_string(220 + 110 * n++), "vol", "0.3"}))
            return false;
    }
    return true;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Timing on the audio thread: the CPU time between the first and the last mixing pass that together make 60 s.
struct Meter
{
    std::atomic<bool> done{false};
    std::uint64_t frames = 0;
    double start = 0, end = 0;

    void After(std::size_t mixed)
    {
        if (done)
            return;
        if (frames == 0)
            start = ThreadCpuSeconds();
        frames += mixed;
        if (frames >= kFramesWanted + 1024) {
            end = ThreadCpuSeconds();
            done = true;
        }
    }
    void Wait() const
    {
        while (!done)
            SDL_Delay(5);
    }
};

int Pan(int voice)
{
    return (voice * 1337) % 16001 - 8000;
}

float Volume(int voice)
{
    return 0.3f + 0.7f * float(voice % 7) / 6.0f;
}

double RunOurs()
{
    std::vector<std::shared_ptr<const Nimbo::Platform::PcmBuffer>> buffers;
    for (const Sound& s : kSounds)
        buffers.push_back(Nimbo::DecodeWavFile(s.file));
    auto mixer = Nimbo::Platform::AudioMixer::Create(kRate);
    std::vector<std::unique_ptr<Nimbo::Platform::MixerVoice>> voices;
    for (int v = 0; v < kVoices; ++v) {
        auto voice = mixer->CreateVoice(buffers[std::size_t(v) % buffers.size()]);
        voice->SetPan(Pan(v));
        // The volume in hundredths of a decibel, as the sound manager turns a linear volume into one.
        voice->SetVolume(static_cast<std::int32_t>(2000.0f * std::log10(Volume(v))));
        voice->Play(true);
        voices.push_back(std::move(voice));
    }
    struct Context
    {
        Nimbo::Platform::AudioMixer* mixer;
        Meter meter;
    } context{mixer.get(), {}};
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.userdata = &context;
    want.callback = [](void* user, Uint8* stream, int length) {
        auto& c = *static_cast<Context*>(user);
        const std::size_t frames = std::size_t(length) / 4;
        c.mixer->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
        c.meter.After(frames);
    };
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return -1;
    SDL_PauseAudioDevice(device, 0);
    context.meter.Wait();
    SDL_CloseAudioDevice(device);
    return context.meter.end - context.meter.start;
}

Meter* g_sdlMeter = nullptr;

double RunSdlMixer()
{
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0)
        return -1;
    Mix_AllocateChannels(kVoices);
    std::vector<Mix_Chunk*> chunks;
    for (const Sound& s : kSounds)
        chunks.push_back(Mix_LoadWAV((g_folder + "/" + s.file).c_str()));
    for (int v = 0; v < kVoices; ++v) {
        const int pan = Pan(v);
        // The same pan law as ours: the far side lowered by |pan| hundredths of a decibel.
        const double lowered = std::pow(10.0, -std::abs(pan) / 2000.0);
        const auto left = Uint8(pan > 0 ? 255 * lowered : 255), right = Uint8(pan < 0 ? 255 * lowered : 255);
        Mix_SetPanning(v, left, right);
        Mix_Volume(v, int(MIX_MAX_VOLUME * Volume(v)));
        Mix_PlayChannel(v, chunks[std::size_t(v) % chunks.size()], -1);
    }
    Meter meter;
    g_sdlMeter = &meter;
    Mix_SetPostMix([](void*, Uint8*, int length) { g_sdlMeter->After(std::size_t(length) / 4); }, nullptr);
    meter.Wait();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* chunk : chunks)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    return meter.end - meter.start;
}

} // namespace

int main(int, char** argv)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    if (!MakeSounds() || !Nimbo::PakFileSystemInit(argv[0]) || !Nimbo::PakMount(g_folder, nullptr, false)) {
        std::fprintf(stderr, "could not make the sounds (is sox installed?)\n");
        return 1;
    }
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no SDL audio: %s\n", SDL_GetError());
        return 1;
    }
    double load[3] = {};
    if (std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2])
        std::printf("machine load average: %.2f %.2f %.2f, %ld processors\n", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%d voices, %llu s of %d Hz stereo per round, %d rounds\n", kVoices,
                static_cast<unsigned long long>(kSecondsOfAudio), kRate, kRounds);
    std::vector<double> ours, sdl;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(RunOurs());
        sdl.push_back(RunSdlMixer());
        std::printf("round %d: ours %.3f s, SDL2_mixer %.3f s\n", round + 1, ours.back(), sdl.back());
        if (ours.back() < 0 || sdl.back() < 0) {
            std::fprintf(stderr, "an audio device did not open: %s\n", SDL_GetError());
            return 1;
        }
    }
    const double a = bench::Median(ours), b = bench::Median(sdl);
    std::printf("median CPU time: ours %.3f s, SDL2_mixer %.3f s, ratio ours/SDL2_mixer %.2f\n", a, b, a / b);
    SDL_Quit();
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
