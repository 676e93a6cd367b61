// The game profile's keys and value texts as they reach the profile file, its sessions and its reset.

#include "GameProfileTestSupport.h"

#include "platform/FileStore.h"

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>

using namespace Nimbo;

namespace {

// Adds nothing to the shared fixture; it gives this group of tests a name of its own.
class TGameProfileTest : public Nimbo::Test::GameProfileTest
{
};

// Makes each write fail while the rest of the store works as usual. A deletion would still go
// through, and the reset test relies on that to notice one.
class FailingWrites : public Platform::PosixFileStore
{
protected:
    long WriteSome(int, const char*, std::size_t) override { return -1; }
};

} // namespace

// Checks each setter twice: first as text in the saved file, which pins the key's spelling, then
// through the getters after a restart. A changed key would make existing profiles lose the value.
TEST_F(TGameProfileTest, EveryWriteReachesTheFileUnderItsKeyAndReadsBackAfterARestart)
{
    auto profile = profiles->CreateProfile(L"Ann");
    ASSERT_TRUE(profile);
    auto game = profile->AsGameProfile();
    ASSERT_TRUE(game);
    const std::string file = manager->GetProfileBaseName(profile->GetId()) + ".xml";

    // The key styles differ and must stay so: Level3Stage has a bare number,
    // Level_03.Stage2.Expert a two-digit one. Progress 0.7 is stored as 0.699999988, nine
    // significant digits, which is enough to read the same float back. The tutorial setters write
    // two keys in one call, so each appears in two rows.
    struct Case
    {
        std::function<void(TGameProfile&)> write;
        const char* key;
        const wchar_t* text;
    } cases[] = {
        {[](TGameProfile& p) { p.SetLevel(5); }, "Level", L"5"},
        {[](TGameProfile& p) { p.SetStage(3, 2); }, "Level3Stage", L"2"},
        {[](TGameProfile& p) { p.SetStageComplete(3, 2, true); }, "Level3Stage2Complete", L"1"},
        {[](TGameProfile& p) { p.SetStageExpert(3, 2, true); }, "Level_03.Stage2.Expert", L"1"},
        {[](TGameProfile& p) { p.SetStageExpert(12, 2, false); }, "Level_12.Stage2.Expert", L"0"},
        {[](TGameProfile& p) { p.SetPointCount(1500, 4); }, "Level_04.PointCount", L"1500"},
        {[](TGameProfile& p) { p.SetSpecialPointCount(-40); }, "SpecialPointCount", L"-40"},
        {[](TGameProfile& p) { p.SetProgress(0.7f); }, "Progress", L"0.699999988"},
        {[](TGameProfile& p) { p.SetExpertMode(true); }, "ExpertMode", L"1"},
        {[](TGameProfile& p) { p.SetDifficultySelected(true); }, "DifficultySelected", L"1"},
        {[](TGameProfile& p) { p.SetTutorialState("Elevator", true, false); }, "Tutorial.Id.Elevator.Skip", L"1"},
        {[](TGameProfile& p) { p.SetTutorialState("Elevator", true, false); }, "Tutorial.Id.Elevator.Asked", L"0"},
        {[](TGameProfile& p) { p.SetTutorialAll(false, true); }, "Tutorial.All.Skip", L"0"},
        {[](TGameProfile& p) { p.SetTutorialAll(false, true); }, "Tutorial.All.Asked", L"1"},
        {[](TGameProfile& p) { p.SetRateMyAppStage(2); }, "RateMyAppStage", L"2"},
        {[](TGameProfile& p) { p.SetSpecialStageMinimumPoints(900); }, "SpecialStageMinimumPoints", L"900"},
        {[](TGameProfile& p) { p.SetSpecialStageVisited(true); }, "SpecialStageVisited", L"1"},
        {[](TGameProfile& p) { p.SetExpertInRowAsked(true); }, "ExpertInRowAsked", L"1"},
        {[](TGameProfile& p) { p.SetInt64("Big", -9'000'000'000LL); }, "Big", L"-9000000000"},
        {[](TGameProfile& p) { p.SetString("Text", L"Zo\x00EB & <Kit>"); }, "Text", L"Zo\x00EB & <Kit>"},
    };
    // All the writes are done before anything is checked, so a setter that touched another one's
    // key would be caught too.
    for (const auto& c : cases)
        c.write(*game);
    // Endless mode picks the endless keys when the key is built.
    app->SetEndlessMode(true);
    // Uses level 4 again, which already has 1500 points under its plain key. The 700 must go to
    // the endless key and leave the 1500 alone.
    game->SetPointCount(700, 4);
    game->SetSpecialPointCount(33);
    app->SetEndlessMode(false);
    // Stored reads the file itself, so the values have to be saved first.
    profiles->SaveCurrentProfile();

    for (const auto& c : cases)
        EXPECT_EQ(Stored(file, c.key), c.text) << c.key;
    EXPECT_EQ(Stored(file, "Level_04.Endless.PointCount"), L"700");
    EXPECT_EQ(Stored(file, "Endless.SpecialPointCount"), L"33");

    Restart();
    // The profile is fetched again, since the pointer from before the restart belongs to the
    // earlier session.
    game = Current();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetName(), L"Ann");
    EXPECT_EQ(game->GetLevel(), 5);
    EXPECT_EQ(game->GetStage(3), 2);
    EXPECT_TRUE(game->IsStageExpert(3, 2));
    EXPECT_FALSE(game->IsStageExpert(12, 2));
    EXPECT_EQ(game->GetPointCount(4), 1500);
    EXPECT_EQ(game->GetSpecialPointCount(), -40);
    EXPECT_FLOAT_EQ(game->GetProgress(), 0.7f);
    EXPECT_TRUE(game->GetExpertMode());
    EXPECT_TRUE(game->IsDifficultySelected());
    EXPECT_TRUE(game->IsTutorialSkipped("Elevator"));
    EXPECT_FALSE(game->IsTutorialAsked("Elevator"));
    EXPECT_FALSE(game->IsTutorialAllSkipped());
    EXPECT_TRUE(game->IsTutorialAllAsked());
    EXPECT_EQ(game->GetSpecialStageMinimumPoints(), 900);
    EXPECT_TRUE(game->IsSpecialStageVisited());
    EXPECT_EQ(game->GetInt64("Big", 0), -9'000'000'000LL);
    app->SetEndlessMode(true);
    EXPECT_EQ(game->GetPointCount(4), 700);
    EXPECT_EQ(game->GetSpecialPointCount(), 33);
    app->SetEndlessMode(false);

    // The points of the application's current level.
    app->SetLevel(4);
    EXPECT_EQ(game->GetPoints(), 1500);
    game->SetPoints(1600);
    EXPECT_EQ(game->GetPointCount(4), 1600);
}

// The getters' defaults are checked before anything is set, then the keys that creating a profile
// writes by itself. The application's level is set beforehand because it names the point key:
// level 2 gives Level_02.PointCount.
TEST_F(TGameProfileTest, FreshProfileDefaultsAndTheValuesANewProfileStarts)
{
    app->SetLevel(2);
    now = 1'750'000'000;
    auto profile = profiles->CreateProfile(L"Bo");
    auto game = profile->AsGameProfile();
    ASSERT_TRUE(game);
    const std::string file = manager->GetProfileBaseName(profile->GetId()) + ".xml";

    EXPECT_EQ(game->GetLevel(), 0);
    EXPECT_EQ(game->GetStage(1), 0);
    EXPECT_FALSE(game->GetExpertMode());
    EXPECT_FALSE(game->IsDifficultySelected());
    EXPECT_FALSE(game->IsTutorialAllSkipped());
    EXPECT_FALSE(game->IsTutorialSkipped("Reception"));
    EXPECT_FALSE(game->IsSpecialStageVisited());
    // The key is absent at first, so the given default true comes back. Once false is stored, the
    // same call must return false.
    EXPECT_TRUE(game->GetBool("UpgradeDialog.Tutorial.Enable", true));
    game->SetBool("UpgradeDialog.Tutorial.Enable", false);
    EXPECT_FALSE(game->GetBool("UpgradeDialog.Tutorial.Enable", true));

    profiles->SaveCurrentProfile();
    EXPECT_EQ(Stored(file, "CreationTime"), L"1750000000");
    EXPECT_EQ(Stored(file, "LastSaveTime"), L"1750000000");
    EXPECT_EQ(Stored(file, "PlayingTime"), L"0");
    EXPECT_EQ(Stored(file, "Level_02.PointCount"), L"0");
    EXPECT_EQ(Stored(file, "SpecialPointCount"), L"0");
    EXPECT_EQ(Stored(file, "Progress"), L"0");
    EXPECT_EQ(Stored(file, "ProfileKind"), L"0");
    EXPECT_EQ(Stored(file, "Name"), L"Bo");
}

// Each text is put under three keys and read as int, bool and float. The whole text has to be a
// number, so a space on either side is enough to give the default. "0.25" is a float but not an
// int, and 99999999999 is too large for an int yet reads as 1e11. The bool default is true, so "0"
// is the row that shows a value really being read.
TEST_F(TGameProfileTest, UnreadableStoredTextGivesTheDefault)
{
    auto game = profiles->CreateProfile(L"Cy")->AsGameProfile();
    struct Case
    {
        const wchar_t* text;
        int asInt;
        bool asBool;
        float asFloat;
    } cases[] = {
        {L"abc", -1, true, -1.0f},
        {L"true", -1, true, -1.0f},
        {L" 5", -1, true, -1.0f},
        {L"5 ", -1, true, -1.0f},
        {L"0,5", -1, true, -1.0f},
        {L"", -1, true, -1.0f},
        {L"0", 0, false, 0.0f},
        {L"+7", 7, true, 7.0f},
        {L"0.25", -1, true, 0.25f},
        {L"1e3", -1, true, 1000.0f},
        {L"99999999999", -1, true, 1e11f},
    };
    for (const auto& c : cases) {
        game->SetString("Level", c.text);
        game->SetString("ExpertMode", c.text);
        game->SetString("Progress", c.text);
        const std::string shown = WideToUtf8(c.text);
        EXPECT_EQ(game->GetInt("Level", -1), c.asInt) << shown;
        EXPECT_EQ(game->GetBool("ExpertMode", true), c.asBool) << shown;
        EXPECT_FLOAT_EQ(game->GetFloat("Progress", -1.0f), c.asFloat) << shown;
    }
    // GetLevel brings its own default of 0, unlike the -1 passed in the table.
    game->SetString("Level", L"abc");
    EXPECT_EQ(game->GetLevel(), 0);
    // One more than the largest 64-bit number, so the default 3 comes back and not a wrapped or
    // cut-off value.
    game->SetString("PlayingTime", L"9223372036854775808");
    EXPECT_EQ(game->GetInt64("PlayingTime", 3), 3);
}

TEST_F(TGameProfileTest, NumbersUseThePointWhateverTheUserLocale)
{
    // A comma-decimal locale, if the system has one (scripts/install-deps makes de_DE.UTF-8).
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because the text that setlocale returns may be overwritten by the next
    // call.
    const std::string restore = previous ? previous : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale is installed";
    // The C++ global locale is changed as well as the C one, so formatting through streams is
    // covered along with printf and its relatives.
    const std::locale oldGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    EXPECT_STREQ(buffer, "0,5") << "the locale is in effect";

    auto game = profiles->CreateProfile(L"Di")->AsGameProfile();
    game->SetProgress(0.5f);
    // Large enough for digit grouping to show, if the locale's thousands separators got into the
    // text.
    game->SetInt("Big", 1234567);
    game->SetStageExpert(3, 2, true);
    profiles->SaveCurrentProfile();
    const std::string file = manager->GetProfileBaseName(game->GetId()) + ".xml";
    EXPECT_EQ(Stored(file, "Progress"), L"0.5");
    EXPECT_EQ(Stored(file, "Big"), L"1234567");
    EXPECT_EQ(Stored(file, "Level_03.Stage2.Expert"), L"1");
    game->SetString("Progress", L"0.25");
    EXPECT_FLOAT_EQ(game->GetProgress(), 0.25f);
    // The comma is refused even while the locale uses it, so the default 0 is read.
    game->SetString("Progress", L"0,25");
    EXPECT_FLOAT_EQ(game->GetProgress(), 0.0f);

    // The C locale is restored second, because setting a named global C++ locale also changes the
    // C one. The checks above are not fatal, so the test reaches these lines even when one of them
    // fails.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, restore.c_str());
}

// A profile object stays usable after another player's entry has become current, but its reads
// give defaults and its writes, even a reset, are dropped.
TEST_F(TGameProfileTest, AProfileWhoseEntryIsNotCurrentNeitherWritesNorReadsAnotherPlayersValues)
{
    auto ann = profiles->CreateProfile(L"Ann")->AsGameProfile();
    ann->SetLevel(2);
    auto bob = profiles->CreateProfile(L"Bob")->AsGameProfile();
    // Creating Bob's profile has made his entry the current one, which everything below depends
    // on.
    ASSERT_EQ(Current(), bob);
    bob->SetLevel(5);

    ann->SetLevel(7);
    ann->SetName(L"Mallory");
    EXPECT_EQ(bob->GetLevel(), 5);
    EXPECT_EQ(bob->GetName(), L"Bob");
    EXPECT_EQ(ann->GetLevel(), 0) << "the default, not Bob's level";
    EXPECT_FALSE(ann->HasKey("Level"));
    ann->Reset();
    EXPECT_EQ(bob->GetLevel(), 5);

    profiles->OpenProfile(ann->GetId());
    // The 2 written while Ann was current has been kept; the later 7 and the name Mallory went
    // nowhere.
    EXPECT_EQ(Current()->GetLevel(), 2);
    EXPECT_EQ(Current()->GetName(), L"Ann");

    // With no entry current at all, writes go nowhere.
    profiles->CloseCurrentProfile();
    ann->SetLevel(9);
    EXPECT_EQ(ann->GetLevel(), 0);
    profiles->OpenProfile(ann->GetId());
    EXPECT_EQ(Current()->GetLevel(), 2);
}

// Works with the settable clock in now, in seconds. Each end of a session adds the time since its
// start to PlayingTime and clears the start to 0.
TEST_F(TGameProfileTest, PlayingTimeGrowsByEachSessionOnce)
{
    now = 1000;
    auto profile = profiles->CreateProfile(L"Eve");
    const std::wstring id = profile->GetId();
    const std::string file = manager->GetProfileBaseName(id) + ".xml";
    EXPECT_EQ(profile->GetSessionStart(), 1000);

    now = 1090;
    profile->EndSession();
    EXPECT_EQ(profile->GetInt64("PlayingTime", -1), 90);
    EXPECT_EQ(profile->GetSessionStart(), 0);
    // Ending again, or ending a session that never started, adds nothing.
    now = 5000;
    // Had the start time of 1000 been kept, this second end would add another 4000.
    profile->EndSession();
    EXPECT_EQ(profile->GetInt64("PlayingTime", -1), 90);

    // A clock set back during a session adds nothing either.
    profile->StartSession();
    // The session started at 5000, so its length would be -1000; the total must stay at 90 and not
    // shrink.
    now = 4000;
    profile->EndSession();
    EXPECT_EQ(profile->GetInt64("PlayingTime", -1), 90);

    // Switching profiles and shutting down end the sessions and save them.
    profile->StartSession();
    now = 4030;
    profiles->CreateProfile(L"Fay");
    // From 4000 to 4030 adds 30 to the 90. The session that opens next runs from 4030 to 4100 and
    // brings the total to 190.
    EXPECT_EQ(Stored(file, "PlayingTime"), L"120");
    profiles->OpenProfile(id);
    now = 4100;
    Restart();
    EXPECT_EQ(Stored(file, "PlayingTime"), L"190");

    // A stored time near the largest number stops there.
    auto current = profiles->GetCurrentProfile();
    ASSERT_TRUE(current);
    // Ends the session that the restart began before the stored time is replaced, so the next one
    // starts cleanly at 4100.
    current->EndSession();
    // This is 7 below the largest 64-bit number, so the 100 seconds that follow would overflow if
    // they were simply added.
    current->SetString("PlayingTime", L"9223372036854775800");
    current->StartSession();
    now = 4200;
    current->EndSession();
    EXPECT_EQ(current->GetInt64("PlayingTime", -1), std::numeric_limits<std::int64_t>::max());
}

// The times are chosen so that each kept value can be told apart: created at 1000, last saved at
// 1100, and 200 of playing time.
TEST_F(TGameProfileTest, ResetClearsProgressAndKeepsWhoThePlayerIs)
{
    now = 1000;
    auto game = profiles->CreateProfile(L"Gus")->AsGameProfile();
    const std::string file = manager->GetProfileBaseName(game->GetId()) + ".xml";
    auto other = profiles->CreateProfile(L"Hal");
    const std::string otherFile = manager->GetProfileBaseName(other->GetId()) + ".xml";
    // Hal's file is saved and read while the clock still stands at 1000, so switching away from
    // him adds no playing time and his bytes can be compared at the end.
    profiles->SaveCurrentProfile();
    const std::string otherBytes = ReadBytes(otherFile);
    profiles->OpenProfile(game->GetId());
    game = Current();
    now = 1200;
    // Closes a session of 200, from 1000 to 1200, and starts a new one at 1200. The two together
    // show that the reset keeps finished time and drops the running session.
    game->EndSession();
    game->StartSession();
    game->SetLevel(6);
    game->SetTutorialAll(true, true);
    game->SetTutorialState("Elevator", true, true);
    game->SetExpertMode(true);
    game->SetInt64("LastSaveTime", 1100);
    profiles->SaveCurrentProfile();

    // Even with no file writable the reset keeps the player: nothing is deleted and re-created.
    now = 1500;
    FailingWrites failing;
    Platform::SetSystemFileStore(&failing);
    game->Reset();
    // The failing store is a local object, so it must be taken out again before the test ends, and
    // before the restart below needs real writes.
    Platform::SetSystemFileStore(nullptr);
    EXPECT_TRUE(Exists(file));
    ASSERT_TRUE(game->IsEntryCurrent());
    EXPECT_EQ(game->GetName(), L"Gus");
    EXPECT_EQ(game->GetInt64("CreationTime", 0), 1000);
    EXPECT_EQ(game->GetInt64("LastSaveTime", 0), 1100);
    // The session from 1200 to 1500 is not counted; adding it would give 500.
    EXPECT_EQ(game->GetInt64("PlayingTime", 0), 200) << "kept as it was before this session";
    EXPECT_EQ(game->GetInt("ProfileKind", -1), 0);
    EXPECT_EQ(game->GetLevel(), 0);
    EXPECT_FALSE(game->IsTutorialAllSkipped());
    EXPECT_FALSE(game->IsTutorialAllAsked());
    EXPECT_FALSE(game->IsTutorialSkipped("Elevator"));
    EXPECT_FALSE(game->IsTutorialAsked("Elevator"));
    EXPECT_FALSE(game->GetExpertMode());
    // The reset begins a new session at the current time, so later play is counted from here.
    EXPECT_EQ(game->GetSessionStart(), 1500);
    // Until it is saved the file keeps the old values; the reset never removes it.
    EXPECT_EQ(Stored(file, "Level"), L"6");

    now = 1510;
    Restart();
    game = Current();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetName(), L"Gus");
    // The key is gone and not stored as 0; GetLevel's 0 after the reset comes from its default.
    EXPECT_EQ(Stored(file, "Level"), L"<missing>");
    // The 200 that was kept plus the 10 from 1500 to 1510, saved by the restart.
    EXPECT_EQ(Stored(file, "PlayingTime"), L"210");
    EXPECT_EQ(Stored(file, "CreationTime"), L"1000");
    EXPECT_EQ(ReadBytes(otherFile), otherBytes);
}
