/*
 * Checks the mixer by giving voices short buffers of known samples and comparing the interleaved
 * left and right 16-bit output. A test creates a mixer at a fixed output rate, creates voices on
 * shared buffers, sets and starts them, then pulls frames with Mix, which is what moves the
 * playing positions on. Most expectations are therefore exact sample lists, and the order of the
 * Render calls matters within a test. The last test mixes on a second thread while voices are
 * created, changed and destroyed.
 */
#include "platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Nimbo::Platform;

namespace {

constexpr std::uint32_t kRate = 8000;

// Packs the samples low byte first, interleaved when there are two channels. The casts keep the
// two's complement bits: -16 becomes 0xFFF0 and is stored as F0 FF.
std::shared_ptr<const PcmBuffer> Buffer16(std::uint16_t channels, std::uint32_t rate, const std::vector<int>& samples)
{
    std::vector<std::uint8_t> bytes;
    for (int s : samples) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return std::make_shared<const PcmBuffer>(PcmFormat{channels, rate, 16}, std::move(bytes));
}

std::vector<std::int16_t> Render(AudioMixer& mixer, std::size_t frames)
{
    // The filler is not zero, so a frame that Mix leaves unwritten shows up as 12345 instead of
    // passing for silence.
    std::vector<std::int16_t> out(frames * 2, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(AudioMixerTest, PlaysEachSampleFormatAtFullVolume)
{
    struct Case
    {
        const char* name;
        PcmFormat format;
        std::vector<std::uint8_t> bytes;
        std::vector<std::int16_t> expected; // left, right per frame
    };
    // 8-bit samples are unsigned around 128 and scaled by 256: 255 gives 127 * 256 = 32512 and 0
    // gives -32768. Mono samples appear on both sides.
    const std::vector<Case> cases = {
        {"8-bit mono", {1, kRate, 8}, {128, 255, 0}, {0, 0, 32512, 32512, -32768, -32768}},
        {"16-bit mono", {1, kRate, 16}, {0x10, 0x00, 0xF0, 0xFF}, {16, 16, -16, -16}},
        {"16-bit stereo", {2, kRate, 16}, {0x10, 0x00, 0xF0, 0xFF, 0x00, 0x40, 0x00, 0xC0}, {16, -16, 16384, -16384}},
        {"8-bit stereo", {2, kRate, 8}, {129, 127}, {256, -256}},
        // A partial last frame is never played.
        {"16-bit stereo, odd tail", {2, kRate, 16}, {0x10, 0x00, 0x20, 0x00, 0x30}, {16, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mixer = AudioMixer::Create(kRate);
        auto voice = mixer->CreateVoice(std::make_shared<const PcmBuffer>(c.format, c.bytes));
        voice->Play(false);
        // Two frames more than the buffer holds, so the end falls inside this call. The voice must
        // then have stopped and gone back to position 0.
        const auto out = Render(*mixer, c.expected.size() / 2 + 2);
        std::vector<std::int16_t> expected = c.expected;
        expected.insert(expected.end(), 4, 0); // silence once the buffer has played out
        EXPECT_EQ(out, expected);
        EXPECT_FALSE(voice->IsPlaying());
        EXPECT_EQ(voice->GetPosition(), 0u);
    }
}

TEST(AudioMixerTest, VolumeAndPanFollowHundredthsOfDecibels)
{
    struct Case
    {
        std::int32_t volume, pan;
        double left, right;
    };
    // The factor is 10^(hundredths / 2000): -600 gives 0.501 and -2000 gives 0.1. Volume and pan
    // multiply, so in the last case the left side gets 0.501 * 0.1 = 0.0501.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, 0.501, 0.501},
        {-2000, 0, 0.1, 0.1},
        {-10000, 0, 0.0, 0.0},
        {-20000, 0, 0.0, 0.0}, // below silence stays silent
        {500, 0, 1.0, 1.0},    // no gain above full
        {0, 600, 0.501, 1.0},  // right: the left side is lowered
        {0, -600, 1.0, 0.501},
        {0, 10000, 0.0, 1.0},
        {0, -30000, 1.0, 0.0}, // beyond full pan
        {-600, 2000, 0.0501, 0.501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        auto mixer = AudioMixer::Create(kRate);
        auto voice = mixer->CreateVoice(Buffer16(1, kRate, {20000, 20000}));
        voice->SetVolume(c.volume);
        voice->SetPan(c.pan);
        // Looping keeps the two-frame buffer sounding for all four rendered frames.
        voice->Play(true);
        const auto out = Render(*mixer, 4);
        for (int i = 0; i < 4; ++i) {
            // The tolerance covers the rounded factors: 10^-0.3 * 20000 is about 10024, against
            // 10020 from the table.
            EXPECT_NEAR(out[2 * i], 20000 * c.left, 20);
            EXPECT_NEAR(out[2 * i + 1], 20000 * c.right, 20);
        }
    }
}

TEST(AudioMixerTest, FrequencyResamplesToTheOutputRate)
{
    auto mixer = AudioMixer::Create(kRate);
    // Each sample is 1000 times its frame index, so the output shows directly which source
    // position was read.
    auto voice = mixer->CreateVoice(Buffer16(1, kRate, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}));
    // Half the output rate: every source frame lasts two output frames, the frames between are interpolated.
    voice->SetFrequency(kRate / 2);
    EXPECT_EQ(voice->GetFrequency(), kRate / 2);
    voice->Play(false);
    auto out = Render(*mixer, 4);
    EXPECT_EQ((std::vector<std::int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500}), out);
    // Twice the output rate: every other frame, so the rest of the buffer is over in two output frames.
    voice->SetFrequency(kRate * 2);
    // Goes on from position 2, where four steps of 0.5 ended, and reads frames 2, 4 and 6. The
    // next position, 8, is the buffer's length.
    out = Render(*mixer, 3);
    EXPECT_EQ((std::vector<std::int16_t>{2000, 2000, 4000, 4000, 6000, 6000}), out);
    out = Render(*mixer, 1);
    EXPECT_FALSE(voice->IsPlaying());
    // The 44100 Hz sound on a 48000 Hz output ends after the same time.
    auto fine = AudioMixer::Create(48000);
    // One second of sound, which is 48000 output frames. After 47999 of them the source position
    // is about 44099.1, still inside the 44100 frames; the next 8 frames carry it past the end.
    auto long_voice = fine->CreateVoice(Buffer16(1, 44100, std::vector<int>(44100, 100)));
    long_voice->Play(false);
    std::vector<std::int16_t> second(48000 * 2 - 2);
    fine->Mix(second.data(), 48000 - 1);
    EXPECT_TRUE(long_voice->IsPlaying());
    fine->Mix(second.data(), 8);
    EXPECT_FALSE(long_voice->IsPlaying());
}

TEST(AudioMixerTest, LoopStopAndPosition)
{
    auto mixer = AudioMixer::Create(kRate);
    auto voice = mixer->CreateVoice(Buffer16(1, kRate, {1, 2, 3}));
    voice->Play(true);
    EXPECT_TRUE(voice->IsLooping());
    // Five frames over a buffer of three wrap once and stop before frame 2, which is byte 4 at two
    // bytes a frame.
    EXPECT_EQ((std::vector<std::int16_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2}), Render(*mixer, 5));
    EXPECT_EQ(voice->GetPosition(), 4u); // frame 2, in bytes
    // Stop keeps the position; playing again goes on from there.
    voice->Stop();
    EXPECT_EQ((std::vector<std::int16_t>{0, 0}), Render(*mixer, 1));
    voice->Play(false);
    // Playing without the loop flag also ends the earlier looping: frame 2 sounds once, then
    // silence follows.
    EXPECT_EQ((std::vector<std::int16_t>{3, 3, 0, 0}), Render(*mixer, 2));
    EXPECT_FALSE(voice->IsPlaying());
    // Positions are whole frames, never past the end.
    voice->SetPosition(3);
    // Byte 3 lies inside the second frame and is rounded down to its start at 2. Position 1000 is
    // held at 6, the size of the three frames.
    EXPECT_EQ(voice->GetPosition(), 2u);
    voice->SetPosition(1000);
    EXPECT_EQ(voice->GetPosition(), 6u);
}

TEST(AudioMixerTest, VoicesAddUpAndClip)
{
    auto mixer = AudioMixer::Create(kRate);
    auto buffer = Buffer16(1, kRate, {30000, -30000, 100});
    auto a = mixer->CreateVoice(buffer);
    auto b = mixer->CreateVoice(buffer);
    a->Play(false);
    b->Play(false);
    EXPECT_EQ(mixer->PlayingVoices(), 2u);
    // The sums 60000 and -60000 are held at the 16-bit limits instead of wrapping round; 200 fits
    // and stays exact.
    EXPECT_EQ((std::vector<std::int16_t>{32767, 32767, -32768, -32768, 200, 200}), Render(*mixer, 3));
    // A destroyed voice is gone from the mix.
    a.reset();
    // This voice had played out, so it starts again at the first frame, and 30000 is now its
    // sample alone.
    b->Play(false);
    EXPECT_EQ((std::vector<std::int16_t>{30000, 30000}), Render(*mixer, 1));
}

TEST(AudioMixerTest, EmptyOrInvalidBuffersPlayNothing)
{
    auto mixer = AudioMixer::Create(kRate);
    EXPECT_EQ(mixer->CreateVoice(nullptr), nullptr);
    // No channels, no rate and an unsupported sample size: each must count as zero frames although
    // 64 bytes are there.
    for (const PcmFormat& format : {PcmFormat{0, kRate, 16}, PcmFormat{1, 0, 16}, PcmFormat{1, kRate, 12}}) {
        auto buffer = std::make_shared<const PcmBuffer>(format, std::vector<std::uint8_t>(64, 7));
        EXPECT_EQ(buffer->Frames(), 0u);
    }
    auto voice = mixer->CreateVoice(std::make_shared<const PcmBuffer>(PcmFormat{}, std::vector<std::uint8_t>{}));
    // Looping is the hard case for an empty buffer, as there is no frame to wrap to; the voice has
    // to stop instead.
    voice->Play(true);
    EXPECT_EQ((std::vector<std::int16_t>{0, 0}), Render(*mixer, 1));
    EXPECT_FALSE(voice->IsPlaying());
}

// The game's thread changes voices while the audio thread mixes (run it under the thread sanitizer too).
TEST(AudioMixerTest, VoicesChangeWhileAnotherThreadMixes)
{
    auto mixer = AudioMixer::Create(kRate);
    auto buffer = Buffer16(2, 22050, std::vector<int>(2000, 1000));
    // Atomic because this thread writes it while the audio thread reads it.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<std::int16_t> out(512 * 2);
        while (!done)
            mixer->Mix(out.data(), 512);
    });
    for (int round = 0; round < 300; ++round) {
        auto voice = mixer->CreateVoice(buffer);
        // Over the 300 rounds the pan runs from -10000 up to 1063.
        voice->SetPan(round * 37 % 20000 - 10000);
        voice->SetVolume(-(round % 3000));
        voice->SetFrequency(11025 + round);
        voice->Play(round % 2 == 0);
        // A stereo 16-bit frame takes 4 bytes, so this is frame number round, at most 299 of the
        // buffer's 1000.
        voice->SetPosition(static_cast<std::uint32_t>(round * 4));
        if (round % 3 == 0)
            voice->Stop();
        // The result depends on timing and is dropped; the call is here to read the state during
        // mixing. The voice is then destroyed at the end of the round, often while still playing.
        voice->IsPlaying();
    }
    done = true;
    // The thread uses the mixer and the flag by reference, so it must end before they do. By now
    // every voice is destroyed, looping ones included, hence the count of 0.
    audio.join();
    EXPECT_EQ(mixer->PlayingVoices(), 0u);
}

} // namespace
