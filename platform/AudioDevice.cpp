#include "platform/AudioDevice.h"

#include <SDL.h>

namespace Nimbo::Platform {

namespace {
void FillFromMixer(void* userdata, Uint8* stream, int length)
{
    const auto& mixer = *static_cast<std::shared_ptr<AudioMixer>*>(userdata);
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(std::int16_t) * AudioMixer::kOutputChannels);
    if (mixer)
        mixer->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
    else
        SDL_memset(stream, 0, static_cast<std::size_t>(length));
}
} // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(std::uint32_t rate, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return {};
    }
    std::unique_ptr<AudioDevice> device(new AudioDevice);
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = AudioMixer::kOutputChannels;
    want.samples = 1024;
    want.callback = FillFromMixer;
    want.userdata = &device->m_mixer;
    SDL_AudioSpec have{};
    // The rate may differ from the one asked for: the mixer resamples every voice to what the device takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return {};
    }
    // A device opens paused, so the callback sees the mixer made for the rate the device took.
    device->m_mixer = AudioMixer::Create(static_cast<std::uint32_t>(have.freq));
    device->m_device = id;
    SDL_PauseAudioDevice(id, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    device->m_driver = driver ? driver : "";
    return device;
}

std::unique_ptr<AudioDevice> AudioDevice::CreateDetached(std::uint32_t rate)
{
    std::unique_ptr<AudioDevice> device(new AudioDevice);
    device->m_mixer = AudioMixer::Create(rate);
    return device;
}

AudioDevice::~AudioDevice()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

} // namespace Nimbo::Platform
