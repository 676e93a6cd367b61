// Track volumes, fades and pauses, driven by the frame's time step over a recording stream.
#include "engine/audio/MusicInterface.h"

#include "tests/engine/audio/FakeMusicSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Nimbo;

namespace {

using FakeSource = NimboTest::FakeMusicSource;

// Puts recording streams straight into the track table through AddTrack, so no music file or
// decoder is needed. Add hands back the stream it made even when the id was taken and AddTrack
// kept the earlier one.
class TestMusic : public MusicInterface
{
public:
    std::shared_ptr<FakeSource> Add(int id, int rate = 44100)
    {
        auto source = std::make_shared<FakeSource>();
        AddTrack(id, source, rate);
        return source;
    }
};

void Advance(MusicInterface& music, float seconds, float step = 0.1f)
{
    // Rounds to whole steps, since a float quotient can fall just under the whole number: 1.9 s at
    // 0.1 s is 19 updates, where cutting off the fraction could give 18.
    const long steps = std::lround(seconds / step);
    for (long i = 0; i < steps; ++i)
        music.Update(step);
}

TEST(MusicInterfaceTest, HeardVolumeIsMasterTimesMusicTimesTrack)
{
    TestMusic music;
    auto source = music.Add(1);
    music.SetMasterVolume(0.5f);
    music.SetMusicVolume(0.8f);
    music.PlayMusic(1, 0, false);
    // 0.5 * 0.8 * 1, for a track at full volume.
    EXPECT_FLOAT_EQ(source->volume, 0.4f);
    // The last argument of PlayMusic means "play once", so false sets the stream to repeat.
    EXPECT_TRUE(source->repeat);
    // The fake starts out at position 7, so a 0 here shows that PlayMusic sent the start frame.
    EXPECT_EQ(source->position, 0);
    music.SetMusicVolume(1.5f);
    music.SetMasterVolume(1.5f);
    EXPECT_FLOAT_EQ(music.GetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(music.GetMasterVolume(), 1.5f);
    // The music volume was cut to 1 but the master volume stays at 1.5, so 1.5 * 1 * 1 reaches the
    // stream.
    EXPECT_FLOAT_EQ(source->volume, 1.5f);
    music.SetTrackVolume(1, 0.2f);
    EXPECT_FLOAT_EQ(source->volume, 0.3f);
}

TEST(MusicInterfaceTest, FadesMoveWithTheTimeStep)
{
    struct Case
    {
        const char* name;
        float start;
        void (*fade)(MusicInterface&);
        float afterHalf, afterAll;
    };
    const Case cases[] = {
        {"FadeIn from 0 to 1 in 2 s", 0.0f, [](MusicInterface& m) { m.FadeIn(1, -1, 2.0, false, 1.0f); }, 0.5f, 1.0f},
        {"FadeTo 1 from 0 in 2 s", 0.0f, [](MusicInterface& m) { m.FadeTo(1, 1.0f, 2.0f); }, 0.5f, 1.0f},
        // Toward 0 the fade moves at the starting volume per duration, so it ends too.
        {"FadeTo 0 from 0.5 in 2 s", 0.5f, [](MusicInterface& m) { m.FadeTo(1, 0.0f, 2.0f); }, 0.25f, 0.0f},
        {"FadeAllTo 0 from 0.8 in 2 s", 0.8f, [](MusicInterface& m) { m.FadeAllTo(0.0f, 2.0f); }, 0.4f, 0.0f},
        {"FadeOut from full in 2 s", 1.0f, [](MusicInterface& m) { m.FadeOut(1, false, 2.0); }, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMusic music;
        auto source = music.Add(1);
        music.PlayMusic(1, 0, false);
        // Has to come before the fade, whose speed depends on it: from 0.5 to 0 in 2 s is 0.25 a
        // second, which leaves 0.25 after the first second.
        music.SetTrackVolume(1, c.start);
        c.fade(music);
        Advance(music, 1.0f);
        EXPECT_NEAR(music.FindTrack(1)->volume, c.afterHalf, 1e-4);
        EXPECT_NEAR(source->volume, c.afterHalf, 1e-4);
        // 2.5 s in all, half a second past the end of the fade, so a volume that overshot its
        // target would show.
        Advance(music, 1.5f);
        EXPECT_NEAR(music.FindTrack(1)->volume, c.afterAll, 1e-4);
        EXPECT_EQ(music.FindTrack(1)->fade, 0.0f) << "the fade has ended";
    }
}

TEST(MusicInterfaceTest, FadeOutStopsAndRewindsWhenAsked)
{
    TestMusic music;
    auto source = music.Add(1);
    music.PlayMusic(1, 0, false);
    // Moved off 0 so that the rewind can be seen.
    source->position = 500;
    music.FadeOut(1, true, 2.0);
    // Just short of the 2 s, then 0.1 s past them: the stop belongs to the end of the fade, not to
    // the FadeOut call.
    Advance(music, 1.9f);
    EXPECT_TRUE(source->playing);
    Advance(music, 0.2f);
    EXPECT_FALSE(source->playing);
    EXPECT_EQ(source->position, 0);
    EXPECT_FLOAT_EQ(music.FindTrack(1)->volume, 0.0f);
}

TEST(MusicInterfaceTest, AFadeOnATrackThatIsNotPlayingDoesNotAdvance)
{
    TestMusic music;
    auto source = music.Add(1);
    music.FadeIn(1, -1, 2.0, false, 1.0f);
    music.PauseMusic(1);
    source->playing = false;
    // Longer than the 2 s fade, which would have brought the volume to 1 had it run on while the
    // stream is silent.
    Advance(music, 3.0f);
    EXPECT_FLOAT_EQ(music.FindTrack(1)->volume, 0.0f);
}

TEST(MusicInterfaceTest, PauseAllMarksOnlyPlayingTracksAndADelayedResumeRestartsThem)
{
    TestMusic music;
    auto playing = music.Add(1);
    auto stopped = music.Add(2);
    music.PlayMusic(1, 0, false);
    // Only a track playing at this moment gets the mark, and the resume starts marked tracks only;
    // otherwise track 2, which was never played, would start as well.
    music.PauseAllMusic();
    EXPECT_FALSE(playing->playing);
    EXPECT_TRUE(music.FindTrack(1)->pausedByPauseAll);
    EXPECT_FALSE(music.FindTrack(2)->pausedByPauseAll);
    music.ResumeAllMusic();
    EXPECT_TRUE(playing->playing);
    EXPECT_FALSE(stopped->playing);

    music.PauseAllMusic();
    // The delay runs down in Update: still silent after 2.9 s of steps, playing again after 3.1 s.
    music.ResumeAllMusicAfter(3.0f);
    Advance(music, 2.9f);
    EXPECT_FALSE(playing->playing);
    Advance(music, 0.2f);
    EXPECT_TRUE(playing->playing);
    EXPECT_FALSE(stopped->playing);
    EXPECT_FALSE(music.FindTrack(1)->pausedByPauseAll);
}

TEST(MusicInterfaceTest, LengthsUnknownIdsAndReplacedIds)
{
    TestMusic music;
    auto first = music.Add(1, 44100);
    // Id 1 is taken, so this stream is not used. Had its rate replaced the first one, 132300
    // frames at 22050 Hz would give 6 s instead of 3.
    auto second = music.Add(1, 22050);
    EXPECT_EQ(music.FindTrack(1)->source, first) << "an id keeps its first track";
    EXPECT_FLOAT_EQ(music.GetMusicLength(1), 3.0f);
    music.Add(2, 0);
    EXPECT_FLOAT_EQ(music.GetMusicLength(2), 0.0f) << "a rate of 0 gives no length";
    EXPECT_FLOAT_EQ(music.GetMusicLength(9), 0.0f);
    EXPECT_FALSE(music.IsMusicPlaying(9));
    music.PlayMusic(9, 0, false);
    music.FadeOut(9, true, 1.0);
    music.UnloadMusic(9);
    EXPECT_FALSE(music.LoadMusicResource(3, "MUSIC_MENU"));
    music.PlayMusic(1, 100, true);
    EXPECT_EQ(first->position, 100);
    EXPECT_FALSE(first->repeat);
    music.StopAllMusic();
    EXPECT_FALSE(first->playing);
    // StopAllMusic also rewinds, here from the frame 100 that PlayMusic started at.
    EXPECT_EQ(first->position, 0);
    music.UnloadAllMusic();
    EXPECT_EQ(music.FindTrack(1), nullptr);
}

} // namespace
