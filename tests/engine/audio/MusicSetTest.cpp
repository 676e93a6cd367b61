// Music sets read from a scene file, with tracks declared in a resource manifest; the streams are recording fakes
// and the time steps of the updates are the clock.
#include "engine/audio/MusicInterface.h"

#include "engine/core/Random.h"
#include "engine/core/TwisterRandom.h"
#include "tests/engine/audio/FakeMusicSource.h"
#include "tests/engine/core/TestApplication.h"
#include "tests/engine/content/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Nimbo::MusicInterface;
using Nimbo::MusicSet;
using NimboTest::FakeMusicSource;

namespace {

// Turns the lengths in seconds below into frames, and is handed to AddTrack so that the interface
// can turn them back: 5 s is 220500 frames.
constexpr int kRate = 44100;

// Opens every file whose path names a known length; a path holding "broken" does not open.
class SetMusic : public MusicInterface
{
public:
    // LoadMusicResource arrives here with the path it found in the manifest, so the lookup is real
    // and only the stream is faked. A path without a length fails before AddTrack, which leaves no
    // track behind.
    bool LoadMusic(int trackId, const std::string& fileName) override
    {
        auto length = lengths.find(fileName);
        if (length == lengths.end())
            return false;
        auto source = std::make_shared<FakeMusicSource>();
        source->length = static_cast<int>(length->second * kRate);
        AddTrack(trackId, source, kRate);
        // The shared pointer lets a test read and alter the stream the interface is driving.
        sources[trackId] = source;
        paths[trackId] = fileName;
        return true;
    }

    std::map<std::string, float> lengths = {{"music/a", 10.0f}, {"music/b", 5.0f},     {"music/c", 1.0f},
                                            {"music/d", 1.0f},  {"music/long", 60.0f}, {"music/next", 30.0f}};
    std::map<int, std::shared_ptr<FakeMusicSource>> sources;
    std::map<int, std::string> paths;
};

// Stretches of time during which the same tracks play ("-" for silence), e.g. {"a", 20}, {"-", 4}.
struct Stretch
{
    // The text Playing() gives, so tracks heard together are one stretch named like "a+b".
    std::string playing;
    float seconds;
};

class MusicSetTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        Manifest(R"(<SetDefaults path="music/" idprefix="MUSIC_"/>
<Music id="A" path="a"/>
<Music id="B" path="b"/>
<Music id="C" path="c"/>
<Music id="D" path="d"/>
<Music id="LONG" path="long"/>
<Music id="NEXT" path="next"/>
<Music id="BROKEN" path="broken"/>)");
        // A fixed seed makes the shuffled picks and the random play counts the same in each run;
        // tests that need other draws seed again.
        Nimbo::RandomSeed(4357);
    }

    // Writes a set list: each set is (name, children as clip elements).
    void Sets(const std::vector<std::pair<std::string, std::string>>& sets)
    {
        std::string text = "<scene><root>";
        for (const auto& set : sets)
            text += "<clip name=\"" + set.first + "\">" + set.second + "</clip>";
        Write("sets.xml", text + "</root></scene>");
        // Reading the list also opens the streams of its tracks, before any set is selected.
        music_->LoadMusicSets("sets.xml");
    }

    // The resource name a track id was loaded from ("a" for "music/a").
    std::string NameOf(int trackId) { return music_->paths[trackId].substr(6); }

    // Joins the names of all playing streams with "+", so comparing the result with a single name
    // also proves that nothing else is heard.
    std::string Playing()
    {
        std::string names;
        for (const auto& source : music_->sources)
            if (source.second->playing)
                names += (names.empty() ? "" : "+") + NameOf(source.first);
        return names.empty() ? "-" : names;
    }

    // Gives the track's own volume, without the master and music volumes. A resource listed in
    // several sets has several streems; the one with the lowest track id is taken. The result is
    // -1 when no stream has the name.
    float Volume(const std::string& name)
    {
        for (const auto& source : music_->sources)
            if (NameOf(source.first) == name)
                return music_->FindTrack(source.first)->volume;
        return -1.0f;
    }

    // Runs updates of `step` seconds for `seconds` and records what played.
    std::vector<Stretch> Run(float seconds, float step = 0.05f)
    {
        std::vector<Stretch> stretches;
        const long steps = std::lround(seconds / step);
        for (long i = 0; i < steps; ++i) {
            // Looked up before the update, so the step is credited to what was playing while it
            // passed.
            const std::string now = Playing();
            // A track that starts again right after itself opens no new stretch: two plays of the
            // 10 s track "a" are one stretch of 20 s.
            if (stretches.empty() || stretches.back().playing != now)
                stretches.push_back({now, 0.0f});
            stretches.back().seconds += step;
            music_->Update(step);
        }
        return stretches;
    }

    void Advance(float seconds, float step = 0.05f)
    {
        const long steps = std::lround(seconds / step);
        for (long i = 0; i < steps; ++i)
            music_->Update(step);
    }

    // Held by pointer so that a test can swap in a fresh interface with no sets, tracks or current
    // set.
    std::unique_ptr<SetMusic> music_ = std::make_unique<SetMusic>();
};

std::string Describe(const std::vector<Stretch>& stretches)
{
    std::string text;
    // Cuts the six decimals of std::to_string to five characters: 10.000000 becomes "10.00".
    for (const Stretch& s : stretches)
        text += s.playing + " " + std::to_string(s.seconds).substr(0, 5) + ", ";
    return text;
}

TEST_F(MusicSetTest, SetClipsGiveOptionsTracksAndPlayCounts)
{
    Sets({
        {"Paused", R"(<clip name="InOrder"/><clip name="MakePause"/><clip name="MUSIC_A" transx="2" transy="4"/>
                      <clip name="MUSIC_B" transx="0" transy="0"/>)"},
        {"Counts", R"(<clip name="inorder"/><clip name="NoFade"/><clip name="MUSIC_A" transx="3" transy="1"/>
                      <clip name="MUSIC_B" transx="2.9" transy="5.5"/><clip name="MUSIC_C" transx="0.5" transy="-2"/>
                      <clip name="MUSIC_D" transx="1e12" transy="1e30"/>)"},
        // All capitals is no option spelling for the order: it is a track name that names no music.
        {"Spellings", R"(<clip name="INORDER"/><clip name="Nofade"/><clip name="makepause"/>
                         <clip name="MUSIC_MISSING"/><clip name="MUSIC_BROKEN"/><clip name="MUSIC_A"/>)"},
        {"Capitals", R"(<clip name="MAKEPAUSE"/><clip name="nofade"/><clip name="Inorder"/>)"},
    });
    // A reference to the live table, so the checks after the second reading see its changes
    // without asking again.
    const auto& sets = music_->GetMusicSets();
    ASSERT_EQ(sets.size(), 4u);

    struct Expected
    {
        const char* set;
        bool shuffle, fade, pause;
        std::vector<std::vector<int>> entries; // minimum and maximum plays
    };
    // Play counts drop their fraction (2.9 and 5.5 give 2 and 5), are at least 1 (0.5 and -2 give
    // 1 and 1), and a maximum below the minimum is raised to it (3 and 1 give 3 and 3). Values too
    // large for an int stop at INT_MAX. "Nofade" is not a known spelling, so "Spellings" keeps its
    // fade, while "makepause" counts. Shuffle and fade are on unless a clip turns them off.
    const Expected expected[] = {
        {"Paused", false, true, true, {{2, 4}, {1, 1}}},
        {"Counts", false, false, false, {{3, 3}, {2, 5}, {1, 1}, {INT_MAX, INT_MAX}}},
        {"Spellings", true, false, true, {{1, 1}}},
        {"Capitals", false, false, true, {}},
    };
    std::set<int> ids;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.set);
        const MusicSet& set = sets.at(e.set);
        EXPECT_EQ(set.name, e.set);
        EXPECT_EQ(set.shuffle, e.shuffle);
        EXPECT_EQ(set.fade, e.fade);
        EXPECT_EQ(set.pause, e.pause);
        ASSERT_EQ(set.entries.size(), e.entries.size());
        for (std::size_t i = 0; i < set.entries.size(); ++i) {
            EXPECT_EQ(set.entries[i].minPlays, e.entries[i][0]) << i;
            EXPECT_EQ(set.entries[i].maxPlays, e.entries[i][1]) << i;
            // INT_MAX less 100000: set tracks get ids from the top of the int range, far from
            // small ids such as the 5 a caller passes to LoadMusicResource.
            EXPECT_GE(set.entries[i].trackId, 2147383647);
            EXPECT_NE(music_->FindTrack(set.entries[i].trackId), nullptr);
            ids.insert(set.entries[i].trackId);
        }
    }
    // 2 + 4 + 1 + 0 entries. They come from only four resources, so shared streams would give
    // fewer ids.
    EXPECT_EQ(ids.size(), 7u) << "every listed track is its own stream, even a resource listed twice";
    EXPECT_EQ(music_->GetCurrentSet().name, "DEFAULT") << "reading the list selects nothing";
    EXPECT_EQ(music_->GetCurrentSetTrack(), -1);

    // A list read again replaces the sets of the same name; a file that does not load adds nothing.
    Sets({{"Paused", R"(<clip name="MUSIC_C"/>)"}});
    // The old entries and options are gone, not merged: one entry instead of two, and shuffle is
    // back on because the new set has no "InOrder" clip.
    EXPECT_EQ(sets.at("Paused").entries.size(), 1u);
    EXPECT_TRUE(sets.at("Paused").shuffle);
    // A well-formed file whose outer element is not a scene; the other name in the loop below does
    // not exist at all.
    Write("broken.xml", "<notascene><root><clip name=\"X\"/></root></notascene>");
    for (const char* file : {"broken.xml", "missing.xml"}) {
        music_->LoadMusicSets(file);
        EXPECT_EQ(sets.size(), 4u) << file;
    }
}

TEST_F(MusicSetTest, AnInOrderSetWithPausePlaysItsCountsWithSilenceBetween)
{
    // a (10 s) two or three times, then b (5 s) once, 4 s of silence between tracks, and a again after b.
    std::set<int> aPlays;
    // The number of plays is random, so several seeds are needed for both possible counts to turn
    // up.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Nimbo::RandomSeed(seed);
        // A fresh interface for each seed: on the old one "Menu" would still be the current set,
        // and selecting it again does nothing.
        music_ = std::make_unique<SetMusic>();
        Sets({{"Menu", R"(<clip name="InOrder"/><clip name="MakePause"/><clip name="NoFade"/>
                          <clip name="MUSIC_A" transx="2" transy="4"/><clip name="MUSIC_B"/>)"}});
        music_->SelectMusicSet("Menu");
        // Long enough for the longest case: 3 * 10 s of a, 4 s of silence, 5 s of b and 4 s of
        // silence are 43 s, after which a is back.
        const auto stretches = Run(60.0f);
        ASSERT_GE(stretches.size(), 5u) << Describe(stretches);
        EXPECT_EQ(stretches[0].playing, "a") << Describe(stretches);
        // The plays of a run together in one stretch, so its length divided by 10 s gives their
        // number.
        const int plays = static_cast<int>(std::lround(stretches[0].seconds / 10.0f));
        aPlays.insert(plays);
        // Each change is noticed on a step boundary, so the times may be off by two steps of 0.05
        // s.
        EXPECT_NEAR(stretches[0].seconds, plays * 10.0f, 0.11f);
        const char* names[] = {"-", "b", "-", "a"};
        const float lengths[] = {4.0f, 5.0f, 4.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stretches[i + 1].playing, names[i]) << Describe(stretches);
        // The second stretch of a is left out, since the 60 s may end in the middle of it.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(stretches[i + 1].seconds, lengths[i], 0.11f) << Describe(stretches);
    }
    EXPECT_EQ(aPlays, (std::set<int>{2, 3})) << "from the minimum to one below the maximum";
}

TEST_F(MusicSetTest, AFadingSetFadesOutBeforeTheEndAndFadesTheNextTrackIn)
{
    Sets({{"Game", R"(<clip name="InOrder"/><clip name="MUSIC_LONG"/><clip name="MUSIC_NEXT"/>)"}});
    music_->SelectMusicSet("Game");
    EXPECT_EQ(Playing(), "long");
    Advance(1.0f);
    EXPECT_NEAR(Volume("long"), 0.5f, 1e-3) << "the first track fades in over 2 s";
    // 57.9 s in all, the last check before the fade out is due at 60 - 2 = 58 s.
    Advance(56.9f);
    EXPECT_FLOAT_EQ(Volume("long"), 1.0f);
    Advance(0.2f); // 58.1 s
    EXPECT_LT(Volume("long"), 1.0f) << "the fade out starts 2 s before the end";
    Advance(0.9f); // 59 s
    // Halfway through the 2 s fade out. The tolerance is wider than for the fade in because the
    // start of this fade falls on a step.
    EXPECT_NEAR(Volume("long"), 0.5f, 0.03f);
    float seconds = 59.0f;
    // Steps one by one to find the moment of the change; the limit of 62 s ends the loop if the
    // change never comes.
    while (Playing() == "long" && seconds < 62.0f) {
        music_->Update(0.05f);
        seconds += 0.05f;
    }
    EXPECT_EQ(Playing(), "next");
    EXPECT_NEAR(seconds, 60.0f, 0.11f) << "the next track starts once the first has faded out";
    EXPECT_EQ(music_->sources.begin()->second->position, 0) << "the faded track is rewound";
    Advance(1.0f);
    EXPECT_NEAR(Volume("next"), 0.5f, 0.03f) << "and fades in over 2 s";
    Advance(1.1f);
    EXPECT_FLOAT_EQ(Volume("next"), 1.0f);
    // About 2.1 s of the 30 s track have been played: the remaining time belongs to the new track,
    // not to the first one.
    EXPECT_NEAR(music_->GetSetRemaining(), 30.0f - 2.1f, 0.11f);
}

TEST_F(MusicSetTest, ShuffledSetsNeverRepeatAnEntryUnlessItIsTheOnlyOne)
{
    struct Case
    {
        const char* children;
        std::set<std::string> heard;
        bool repeats;
    };
    const Case cases[] = {
        {R"(<clip name="NoFade"/><clip name="MUSIC_C"/><clip name="MUSIC_D"/>)", {"c", "d"}, false},
        {R"(<clip name="NoFade"/><clip name="MUSIC_C"/><clip name="MUSIC_D"/><clip name="MUSIC_B"/>)",
         {"b", "c", "d"},
         false},
        {R"(<clip name="NoFade"/><clip name="MUSIC_C"/>)", {"c"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // The cases share one set name, and selecting the current set again would change nothing,
        // so the previous one is stopped first.
        music_->StopSet(false);
        Sets({{"Shuffled", c.children}});
        music_->SelectMusicSet("Shuffled");
        std::vector<int> started;
        for (int i = 0; i < 600; ++i) {
            // A start shows either as a new track id or, when the same track starts again, as a
            // position put back to 0. The fake never moves its position by itself, so the 1
            // written below stays until a start rewinds it.
            if (started.empty() || started.back() != music_->GetCurrentSetTrack() ||
                music_->sources[started.back()]->position == 0)
                started.push_back(music_->GetCurrentSetTrack());
            music_->sources[music_->GetCurrentSetTrack()]->position = 1; // a start rewinds it to 0
            music_->Update(0.1f);
        }
        // Must match the case's full list, so a pick that could never reach one of the entries
        // fails too.
        std::set<std::string> heard;
        for (std::size_t i = 0; i < started.size(); ++i) {
            heard.insert(NameOf(started[i]));
            if (i > 0 && !c.repeats) {
                EXPECT_NE(started[i], started[i - 1]) << "start " << i;
            }
        }
        EXPECT_EQ(heard, c.heard);
        // 600 steps of 0.1 s are 60 s. With b (5 s) never twice in a row, the slowest order
        // alternates it with a 1 s track, which is about 20 starts.
        EXPECT_GE(started.size(), 15u);
    }
}

TEST_F(MusicSetTest, AShuffledPickDrawsAgainWhileItLandsOnTheCurrentEntry)
{
    // Each start is the generator's draw modulo the entry count, drawn again while it names the current entry.
    Sets({{"Shuffled", R"(<clip name="NoFade"/><clip name="MUSIC_C"/><clip name="MUSIC_D"/><clip name="MUSIC_B"/>)"}});
    // In the order of the clips, so a pick is an index into both this array and the set's entries.
    const std::string order[] = {"c", "d", "b"};
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        music_->StopSet(false);
        Nimbo::RandomSeed(seed);
        // Runs beside the interface's generator from the same seed. A single extra draw on either
        // side would shift all later picks, so the set may draw for nothing but its picks here.
        TwisterRandom reference;
        reference.Seed(seed);
        music_->SelectMusicSet("Shuffled");
        std::string current;
        for (int start = 0; start < 10; ++start) {
            // With "d" (index 1) current, draws of 4, 7 and 2 give 1, 1 and 2: the first two are
            // thrown away and "b" is next. For the first start nothing is current, so its draw
            // counts at once.
            std::uint32_t pick = reference.Next() % 3;
            while (order[pick] == current)
                pick = reference.Next() % 3;
            current = order[pick];
            const int track = music_->GetCurrentSetTrack();
            ASSERT_EQ(NameOf(track), current) << "start " << start;
            // Played through: the set goes on with its next pick, which rewinds the track it starts.
            music_->sources[track]->position = 1;
            // Ends when another track becomes current or this one is rewound by a new start. The
            // step limit keeps the loop from running forever if the set stalls.
            for (int step = 0; step < 2000 && music_->GetCurrentSetTrack() == track &&
                               music_->sources[track]->position != 0;
                 ++step)
                music_->Update(0.1f);
        }
    }
}

TEST_F(MusicSetTest, ASetWhoseEntriesAllHoldTheCurrentTrackPlaysItAgain)
{
    // Entries added by hand can hold one track twice; the next pick must still end.
    const int track = music_->AddSetMusic("MUSIC_C");
    ASSERT_NE(track, -1);
    // The same id a second time gives a second entry, so whichever entry is picked next holds the
    // track that just ended.
    music_->AddSetTrack(track);
    music_->AddSetTrack(12345); // no such track: not added
    EXPECT_EQ(music_->AddSetMusic("MUSIC_MISSING"), -1);
    // Only the two valid additions count; the unknown id and the missing resource left no entry.
    ASSERT_EQ(music_->GetCurrentSet().entries.size(), 2u);
    music_->StartSet(track);
    EXPECT_EQ(music_->GetCurrentSetTrack(), track);
    // The track lasts 1 s, so this runs through several ends, each needing a new pick.
    Advance(5.0f);
    EXPECT_EQ(music_->GetCurrentSetTrack(), track);
    EXPECT_TRUE(music_->sources[track]->playing);
}

// The application whose last frame the set track's play time is counted by.
class FrameTimeApplication : public TestApplication
{
public:
    // The frame time is a protected member that the running game would fill in; the test sets it
    // directly.
    void SetLastFrameTime(float seconds) { m_lastFrameTime = seconds; }
};

TEST_F(MusicSetTest, TimeAwayWhileAllMusicWasPausedIsNotCountedAsPlayed)
{
    auto app = std::make_shared<FrameTimeApplication>();
    app->SetUp(app);
    system_.m_application = app;
    Sets({{"Menu", R"(<clip name="NoFade"/><clip name="MUSIC_LONG"/>)"}});
    music_->SelectMusicSet("Menu");
    ASSERT_EQ(Playing(), "long");
    app->SetLastFrameTime(0.5f);
    music_->Update(0.1f);
    // With an application present, the set's time follows its last frame, not the step given to
    // Update: 60 - 0.5, where the step would give 59.9.
    EXPECT_NEAR(music_->GetSetRemaining(), 59.5f, 1e-4) << "a frame counts as long as it lasted, unclamped";

    // A minute away: everything paused, and the first frame back spans the whole minute.
    music_->PauseAllMusic();
    app->SetLastFrameTime(60.0f);
    music_->ResumeAllMusic();
    music_->Update(0.1f);
    // The first update after a resume counts the step of 0.1 s instead of the 60 s frame: 59.5 -
    // 0.1. Counting the frame would have used up the whole track.
    EXPECT_NEAR(music_->GetSetRemaining(), 59.4f, 1e-4);
    EXPECT_EQ(Playing(), "long");
    app->SetLastFrameTime(0.5f);
    music_->Update(0.1f);
    // From the second update on, the frame time counts again: 59.4 - 0.5.
    EXPECT_NEAR(music_->GetSetRemaining(), 58.9f, 1e-4);
    system_.m_application.reset();
}

TEST_F(MusicSetTest, SelectingASetFadesTheCurrentTrackOutFirst)
{
    Sets({{"Menu", R"(<clip name="MUSIC_LONG"/>)"}, {"Game", R"(<clip name="MUSIC_NEXT"/>)"}});
    music_->SelectMusicSet("Menu");
    // Past the 2 s fade in, so the track is at full volume and any change below comes from a new
    // fade.
    Advance(3.0f);
    ASSERT_EQ(Playing(), "long");

    music_->SelectMusicSet("Menu");
    music_->SelectMusicSet("Nowhere");
    Advance(1.0f);
    EXPECT_FLOAT_EQ(Volume("long"), 1.0f) << "the same or an unknown name changes nothing";
    EXPECT_EQ(music_->GetCurrentSet().name, "Menu");

    music_->SelectMusicSet("Game");
    // The new set is current at once, although the old track is still fading out and its own first
    // track starts only after that.
    EXPECT_EQ(music_->GetCurrentSet().name, "Game");
    Advance(1.0f);
    EXPECT_NEAR(Volume("long"), 0.5f, 1e-3);
    EXPECT_EQ(Playing(), "long");
    Advance(1.1f);
    EXPECT_EQ(Playing(), "next");

    // Without a fade the music stops at once, and the next selection starts at once.
    music_->StopSet(false);
    EXPECT_EQ(Playing(), "-");
    EXPECT_EQ(music_->GetCurrentSetTrack(), -1);
    music_->SelectMusicSet("Menu");
    EXPECT_EQ(Playing(), "long");

    // With a fade the set goes on with its next track once the fade has ended.
    Advance(3.0f);
    music_->StopSet(true);
    // The set stops counting as playing at the call, while its track is still heard fading.
    EXPECT_FALSE(music_->IsSetPlaying());
    Advance(1.0f);
    EXPECT_NEAR(Volume("long"), 0.5f, 1e-3);
    Advance(1.1f);
    EXPECT_EQ(Playing(), "long");
    EXPECT_TRUE(music_->IsSetPlaying());
    // The set holds only this track, so the next pick is the same one. 2.1 s after the call the
    // new play is about 0.1 s into its 2 s fade in, a volume near 0.05.
    EXPECT_LT(Volume("long"), 0.1f) << "started again from the beginning, fading in";
}

// A set stopped without a fade in its pause between two tracks stays stopped, and the next set selected plays alone.
TEST_F(MusicSetTest, StoppingASetInItsPauseBetweenTracksStopsItForGood)
{
    Sets({{"Level", R"(<clip name="InOrder"/><clip name="MakePause"/><clip name="NoFade"/>
                       <clip name="MUSIC_A"/><clip name="MUSIC_B"/>)"},
          {"Menu", R"(<clip name="NoFade"/><clip name="MUSIC_B"/>)"}});
    music_->SelectMusicSet("Level");
    // Track a ends at 10 s and the silence lasts 4 s, so this is 0.2 s into the pause.
    Advance(10.2f);
    ASSERT_TRUE(music_->IsSetPausing());
    music_->StopSet(false);
    // Outlasts the 3.8 s left of the pause, at whose end b would have started.
    Advance(5.0f);
    EXPECT_EQ(Playing(), "-");
    EXPECT_FALSE(music_->IsSetPausing());
    music_->SelectMusicSet("Menu");
    EXPECT_EQ(Playing(), "b");
    music_->StopSet(false);
    music_->SelectMusicSet("Level");
    Advance(10.2f);
    ASSERT_TRUE(music_->IsSetPausing());
    music_->StopSet(false);
    music_->SelectMusicSet("Menu");
    // Again longer than the 3.8 s left of the stopped pause, yet shorter than the 5 s of b. A
    // pause that lived on would start a track beside it, which Playing() would join with a "+".
    Advance(4.5f);
    EXPECT_EQ(Playing(), "b") << "one track, where the pause would have started another";
}

TEST_F(MusicSetTest, ASetWithoutTracksLeavesNothingCurrentSoTheNextSelectionStartsAtOnce)
{
    // Every track of "Silent" fails to load, as when its music files are missing.
    Sets({{"Menu", R"(<clip name="MUSIC_LONG"/>)"}, {"Silent", R"(<clip name="MUSIC_MISSING"/>)"}});
    music_->SelectMusicSet("Menu");
    Advance(3.0f);
    music_->SelectMusicSet("Silent");
    // Enough for the 2 s fade out of the old track, after which the new set finds no entry to
    // start.
    Advance(2.1f);
    EXPECT_EQ(Playing(), "-");
    // If the faded track were still current, the next selection would wait for a fade out of a
    // track that no longer plays.
    EXPECT_EQ(music_->GetCurrentSetTrack(), -1);
    music_->SelectMusicSet("Menu");
    EXPECT_EQ(Playing(), "long");
}

TEST_F(MusicSetTest, ASetSelectedWhileTheMusicIsPausedStartsAfterItResumes)
{
    Sets({{"Menu", R"(<clip name="MUSIC_LONG"/>)"}, {"Game", R"(<clip name="MUSIC_NEXT"/>)"}});
    music_->SelectMusicSet("Menu");
    Advance(3.0f);
    music_->PauseAllMusic();
    const float remaining = music_->GetSetRemaining();
    music_->SelectMusicSet("Game");
    // Longer than a fade out, yet nothing changes: the old track is paused, its fade does not
    // move, and the new set has to wait.
    Advance(5.0f);
    EXPECT_EQ(Playing(), "-");
    // Selecting the other set drops the time left of the old track, so the resumed track cannot
    // run on to its normal end.
    EXPECT_FLOAT_EQ(music_->GetSetRemaining(), -1.0f);
    EXPECT_NE(remaining, -1.0f);
    music_->ResumeAllMusic();
    // The resume first brings back the old track, which then fades out over 2 s before the new set
    // starts.
    EXPECT_EQ(Playing(), "long");
    Advance(2.1f);
    EXPECT_EQ(Playing(), "next");
}

TEST_F(MusicSetTest, PausedMusicDoesNotCountDownItsSetTime)
{
    Sets({{"Menu", R"(<clip name="MUSIC_LONG"/>)"}});
    music_->SelectMusicSet("Menu");
    Advance(1.0f);
    const float remaining = music_->GetSetRemaining();
    EXPECT_NEAR(remaining, 59.0f, 0.06f);
    music_->PauseAllMusic();
    // Without the check for paused music, these 10 s would be taken off the time left.
    Advance(10.0f);
    EXPECT_FLOAT_EQ(music_->GetSetRemaining(), remaining);
    music_->ResumeAllMusic();
    Advance(1.0f);
    EXPECT_NEAR(music_->GetSetRemaining(), 58.0f, 0.06f);
}

TEST_F(MusicSetTest, FadeAllToDuringASetFadeOutSetsTheVolumeOfTheNextTrack)
{
    Sets({{"Menu", R"(<clip name="InOrder"/><clip name="MUSIC_A"/><clip name="MUSIC_B"/>)"}});
    music_->SelectMusicSet("Menu");
    Advance(8.5f); // a fades out from 8 s
    music_->FadeAllTo(0.5f, 1.0f);
    // 12.5 s in all. With b starting near 10 s, its fade in is over by about 12 s and its fade out
    // begins at about 13 s, so the volume is steady here.
    Advance(4.0f);
    EXPECT_EQ(Playing(), "b");
    EXPECT_NEAR(Volume("b"), 0.5f, 1e-4) << "the next set track fades in toward the volume given";
}

TEST_F(MusicSetTest, StartSetPrefersTheGivenTrackAndDoesNothingWhilePlaying)
{
    music_->StartSet(1); // the default set has no entries
    EXPECT_EQ(music_->GetCurrentSetTrack(), -1);
    // AddSetMusic loads the resource and adds it to the current set, here the default one, which
    // needs no set file.
    const int c = music_->AddSetMusic("MUSIC_C");
    const int d = music_->AddSetMusic("MUSIC_D");
    music_->StartSet(d);
    EXPECT_EQ(music_->GetCurrentSetTrack(), d);
    music_->StartSet(c);
    EXPECT_EQ(music_->GetCurrentSetTrack(), d) << "a playing set is left alone";
    music_->StopSet(false);
    music_->StartSet(99); // not in the set: a random entry
    EXPECT_TRUE(music_->GetCurrentSetTrack() == c || music_->GetCurrentSetTrack() == d);
}

TEST_F(MusicSetTest, MusicResourcesLoadByTheirManifestPath)
{
    // The id is the manifest's prefix and the element's id, "MUSIC_" and "B"; the path is put
    // together likewise from "music/" and "b". The track id is the caller's own.
    EXPECT_TRUE(music_->LoadMusicResource(5, "MUSIC_B"));
    EXPECT_EQ(music_->paths[5], "music/b");
    EXPECT_FLOAT_EQ(music_->GetMusicLength(5), 5.0f);
    EXPECT_FALSE(music_->LoadMusicResource(6, "MUSIC_UNKNOWN"));
    EXPECT_EQ(music_->FindTrack(6), nullptr);
    EXPECT_EQ(manager_->GetLastError(), "Music resource not found: MUSIC_UNKNOWN");
    // This name is in the manifest, so the lookup succeeds and the failure comes from opening the
    // file.
    EXPECT_FALSE(music_->LoadMusicResource(6, "MUSIC_BROKEN"));

    system_.m_resourceManager.reset();
    EXPECT_FALSE(music_->LoadMusicResource(7, "MUSIC_A")) << "no resource manager";
}

} // namespace
