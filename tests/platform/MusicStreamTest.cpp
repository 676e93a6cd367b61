// A stream that only tells its format until it first plays: the decoder that told it goes, the first play opens
// the file again through the reopener.
#include "platform/MusicStream.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

using namespace Nimbo::Platform;

namespace {

// While set, this program gets no new threads, as a process at its limit of threads gets none.
std::atomic<bool> g_refuseThreads{false};

} // namespace

// Stands in front of the C library's own for every thread of this program (this file is kept out of the thread
// sanitizer's build, whose runtime has its own).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    if (g_refuseThreads.load())
        return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}

namespace {

constexpr std::uint32_t kRate = 8000;
constexpr std::uint64_t kFrames = 8000;

// A mono stream of one constant sample; counts how many of its kind are alive.
class ConstantDecoder : public StreamDecoder
{
public:
    explicit ConstantDecoder(std::shared_ptr<int> alive, std::uint32_t rate = kRate)
        : m_alive(std::move(alive)), m_rate(rate)
    {
        ++*m_alive;
    }
    ~ConstantDecoder() override { --*m_alive; }
    int Channels() const override { return 1; }
    std::uint32_t Rate() const override { return m_rate; }
    std::uint64_t Length() const override { return kFrames; }
    std::size_t Read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t count = std::min<std::size_t>(frames, kFrames - m_position);
        std::fill(out, out + count, std::int16_t(8000));
        m_position += count;
        return count;
    }
    bool Seek(std::uint64_t frame) override
    {
        m_position = std::min(frame, kFrames);
        return true;
    }

private:
    std::shared_ptr<int> m_alive;
    std::uint32_t m_rate;
    std::uint64_t m_position = 0;
};

// A left sample a little into the next block the mixer renders (the first one eases in from silence).
std::int16_t LeftSample(AudioMixer& mixer)
{
    std::vector<std::int16_t> out(256 * 2);
    mixer.Mix(out.data(), 256);
    return out[2 * 16];
}

TEST(MusicStreamTest, AHeldStreamOpensItsFileAgainOnlyWhenItFirstPlays)
{
    auto alive = std::make_shared<int>(0);
    int reopened = 0;
    auto mixer = AudioMixer::Create(kRate);
    auto stream = std::make_shared<MusicStream>(std::make_unique<ConstantDecoder>(alive), [&] {
        ++reopened;
        return std::make_unique<ConstantDecoder>(alive);
    });
    mixer->AddSource(stream);
    EXPECT_EQ(*alive, 0) << "the decoder that told the format is let go";
    EXPECT_EQ(stream->GetLength(), kFrames);
    EXPECT_EQ(stream->GetRate(), kRate);
    EXPECT_EQ(LeftSample(*mixer), 0);

    stream->Play();
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(*alive, 1);
    EXPECT_GT(LeftSample(*mixer), 4000) << "the ring is filled before the mixer hears the first play";
    stream->Stop();
    stream->Play();
    EXPECT_EQ(reopened, 1) << "later plays keep the open decoder";
}

TEST(MusicStreamTest, AFileThatNoLongerOpensAsItDidPlaysAsAnEmptyStream)
{
    struct Case
    {
        const char* name;
        bool opens;
        std::uint32_t rate;
    };
    const Case cases[] = {{"gone", false, kRate}, {"another rate", true, kRate * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alive = std::make_shared<int>(0);
        auto mixer = AudioMixer::Create(kRate);
        auto stream = std::make_shared<MusicStream>(
            std::make_unique<ConstantDecoder>(alive), [&]() -> std::unique_ptr<StreamDecoder> {
                if (!c.opens)
                    return nullptr;
                return std::make_unique<ConstantDecoder>(alive, c.rate);
            });
        mixer->AddSource(stream);
        stream->Play();
        EXPECT_EQ(LeftSample(*mixer), 0);
        EXPECT_FALSE(stream->IsPlaying());
    }
}

TEST(MusicStreamTest, WithoutAReopenerTheStreamKeepsItsDecoder)
{
    auto alive = std::make_shared<int>(0);
    auto mixer = AudioMixer::Create(kRate);
    auto stream = std::make_shared<MusicStream>(std::make_unique<ConstantDecoder>(alive));
    mixer->AddSource(stream);
    EXPECT_EQ(*alive, 1);
    stream->Play();
    EXPECT_GT(LeftSample(*mixer), 4000);
}

// The ring decoded ahead is sized by the rate the mixer can play, so a header that claims an absurd rate neither
// makes a ring of gigabytes nor keeps the first play waiting while a looping track fills it.
TEST(MusicStreamTest, AClaimedRateSizesTheRingNoLargerThanTheMixerPlays)
{
    for (const std::uint32_t rate : {1u, kRate, MixerVoice::kMaxFrequency, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rate);
        auto alive = std::make_shared<int>(0);
        auto mixer = AudioMixer::Create(kRate);
        auto stream = std::make_shared<MusicStream>(std::make_unique<ConstantDecoder>(alive, rate));
        mixer->AddSource(stream);
        stream->SetRepeat(true);
        stream->Play();
        EXPECT_EQ(stream->GetRate(), rate);
        LeftSample(*mixer);
        EXPECT_LE(stream->GetPosition(), kFrames);
        EXPECT_TRUE(stream->IsPlaying()) << "a looping track goes on";
    }
}

} // namespace

TEST(MusicStreamTest, WithoutAThreadToDecodeOnTheStreamStaysSilentAndPlaysOnceOneIsHad)
{
    auto alive = std::make_shared<int>(0);
    auto mixer = AudioMixer::Create(kRate);
    auto stream = std::make_shared<MusicStream>(std::make_unique<ConstantDecoder>(alive));
    mixer->AddSource(stream);
    g_refuseThreads = true;
    const bool played = stream->Play();
    stream->WaitFilled();
    g_refuseThreads = false;
    EXPECT_FALSE(played);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(LeftSample(*mixer), 0);

    EXPECT_TRUE(stream->Play());
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_GT(LeftSample(*mixer), 4000);
}
