// The profile manager over the real profile store: listing, opening, creating and deleting profiles across runs,
// and keeping every file the player did not ask to delete.

#include "GameProfileTestSupport.h"

#include "engine/ui/InputManager.h"
#include "platform/FileStore.h"

#include <algorithm>
#include <filesystem>
#include <regex>

using namespace Nimbo;

namespace {

// Drives the profile manager against files in a test folder and compares the listing, the open
// profile and the stored bytes. Most tests create profiles, change some values, call Restart to
// read everything back from the store, and then look again. The clock is the shared variable now,
// so expected times follow from the values a test gives it. Values set on a profile are rarely
// saved by hand, because closing it or restarting is expected to write them. The helpers map a
// profile to its file, build odd files and switch touch input.
class TProfileManagerTest : public Nimbo::Test::GameProfileTest
{
protected:
    // The manager is asked by id, so a test that deletes a profile takes the file name first and
    // checks the disk afterwards.
    std::string FileOf(const std::shared_ptr<TProfile>& profile) const
    {
        return manager->GetProfileBaseName(profile->GetId()) + ".xml";
    }
    // Binary mode hands the bytes on unchanged. A file that cannot be opened gives an empty
    // string, as the stream is not checked.
    std::string Fixture(const char* name) const
    {
        std::ifstream in(std::string(NIMBO_FIXTURES_DIR) + "/config/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A real archive of a player entry whose file header names one player and whose body another.
    std::string ForeignArchive(const std::wstring& listedName, const std::wstring& ownName) const
    {
        PlayerProfile entry;
        entry.SetName(ownName);
        entry.SetInt("ProfileKind", 0);
        entry.SetInt("Level", 4);
        std::wstring xml;
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns a string.
        EXPECT_TRUE(ProfileArchive::Write(entry, xml));
        const std::wstring header = L"<name>" + ownName + L"</name>";
        // Only the first match is replaced, so the header gets the listed name while the entry
        // keeps its own. The header must occur in the text: replacing at npos throws.
        xml.replace(xml.find(header), header.size(), L"<name>" + listedName + L"</name>");
        return WideToUtf8(xml);
    }
    // Puts a fresh input manager into the system with touch mode 1 or 0. Call it before the
    // CreateProfile or Restart that should run under that mode.
    void SetTouchActive(bool active)
    {
        auto input = std::make_shared<InputManager>();
        input->Init(input, true, false, false, true);
        input->SetTouchMode(active ? 1 : 0);
        system->m_inputManager = input;
    }
    // Names come in index order, so comparing the result checks the order of the listing as well
    // as its content.
    std::vector<std::wstring> ListedNames() const
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < profiles->GetProfileCount(); ++i)
            names.push_back(profiles->GetProfileInfo(i)->GetName());
        return names;
    }
};

} // namespace

TEST_F(TProfileManagerTest, NoStoredProfilesLeaveNoneOpen)
{
    profiles->LoadProfiles();
    EXPECT_EQ(profiles->GetProfileCount(), 0);
    EXPECT_FALSE(profiles->GetCurrentProfile());
    EXPECT_FALSE(GetCurrentProfile());
    // Index 0 is already past the end of an empty list, and the answer is null.
    EXPECT_FALSE(profiles->GetProfileInfo(0));
    EXPECT_FALSE(profiles->SignIn({}));
}

TEST_F(TProfileManagerTest, CreatedProfilesAreListedAndTheLastUsedOneReopensAfterARestart)
{
    now = 2000;
    auto ann = profiles->CreateProfile(L"Ann");
    ASSERT_TRUE(ann);
    EXPECT_TRUE(std::regex_match(WideToUtf8(ann->GetId()),
                                 std::regex("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}")));
    EXPECT_EQ(profiles->GetCurrentProfile(), ann);
    EXPECT_EQ(ann->GetName(), L"Ann");
    // The fallback -1 tells a stored kind of 0 apart from a value that was never written.
    EXPECT_EQ(ann->GetInt("ProfileKind", -1), 0);
    EXPECT_EQ(ann->GetInt64("CreationTime", 0), 2000);
    EXPECT_EQ(ann->GetSessionStart(), 2000);
    // On disk at once, name included.
    EXPECT_EQ(Stored(FileOf(ann), "Name"), L"Ann");

    auto bob = profiles->CreateProfile(L"Bob");
    auto cy = profiles->CreateProfile(L"Cy");
    ASSERT_NE(ann->GetId(), bob->GetId());
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob", L"Cy"}));
    // The lookup goes by profile id, not by the name the player typed. The entry behind the open
    // profile is named by the id too, as the check after the restart shows.
    ASSERT_EQ(profiles->FindProfileInfoByName(bob->GetId()), profiles->GetProfileInfo(1));

    now = 2500;
    // Cy was created last, so opening Bob here makes the last used profile differ from both the
    // first and the newest one.
    ASSERT_TRUE(profiles->OpenProfile(bob->GetId()));
    Current()->SetProgress(0.5f);
    now = 2600;
    Restart();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob", L"Cy"}));
    ASSERT_TRUE(Current());
    EXPECT_EQ(Current()->GetId(), bob->GetId());
    EXPECT_EQ(Current()->GetName(), L"Bob");
    EXPECT_EQ(Current()->GetSessionStart(), 2600);
    EXPECT_FLOAT_EQ(Current()->GetProgress(), 0.5f);
    EXPECT_EQ(GetCurrentProfile()->GetName(), bob->GetId());

    auto info = profiles->GetProfileInfo(1);
    EXPECT_EQ(info->GetProfileId(), bob->GetId());
    EXPECT_EQ(info->GetCreationTime(), 2000);
    EXPECT_EQ(info->GetLastSaveTime(), 2000);
    // Bob was opened at 2500 and the restart came at 2600, which makes 100. His first session
    // began and ended at 2000 and adds nothing.
    EXPECT_EQ(info->GetPlayingTime(), 100);
    // The game's progress: the first level and its first stage open, no points banked.
    EXPECT_EQ(info->GetCurrentLevel(), 0);
    EXPECT_EQ(info->GetCurrentStage(), 0);
    EXPECT_EQ(info->GetPointCount(), 0);
    EXPECT_FLOAT_EQ(info->GetProgress(), 0.5f);
}

TEST_F(TProfileManagerTest, ARememberedProfileThatIsGoneOpensTheFirstListed)
{
    profiles->CreateProfile(L"Ann");
    profiles->CreateProfile(L"Bob");
    // No profile has this name. It is saved because the next manager reads the remembered choice
    // from disk.
    manager->SetString("CurrentProfilePath", "Profile_09");
    ASSERT_TRUE(manager->Save());
    profiles.reset();
    SetCurrentProfile(nullptr);
    Use(std::make_shared<ProfileManager>(1));
    // The global config has to be loaded before LoadProfiles, which picks the profile to open from
    // the remembered name.
    manager->LoadGlobalConfig();
    profiles = TProfileManager::Create(&TGameProfile::Create, app);
    profiles->LoadProfiles();
    ASSERT_TRUE(Current());
    // Bob was the last one open, so getting Ann shows that the first listed profile is taken, not
    // the latest.
    EXPECT_EQ(Current()->GetName(), L"Ann");
}

TEST_F(TProfileManagerTest, OpeningTheCurrentProfileChangesNothing)
{
    auto ann = profiles->CreateProfile(L"Ann");
    ann->AsGameProfile()->SetLevel(3);
    // Level 3 is still only in memory here. Opening the same profile again must neither write the
    // file nor restart the session, hence the same bytes and a start of now - 50.
    const std::string before = ReadBytes(FileOf(ann));
    now += 50;
    EXPECT_EQ(profiles->OpenProfile(ann->GetId()), ann);
    EXPECT_EQ(ReadBytes(FileOf(ann)), before);
    EXPECT_EQ(ann->GetSessionStart(), now - 50);

    // An unknown id closes the open profile and leaves none current; there is no return to Ann.
    // That close is what puts level 3 on disk.
    EXPECT_FALSE(profiles->OpenProfile(L"{no-such-profile}"));
    EXPECT_FALSE(profiles->GetCurrentProfile());
    EXPECT_FALSE(GetCurrentProfile());
    EXPECT_EQ(Stored(FileOf(ann), "Level"), L"3") << "closing saved it";
}

TEST_F(TProfileManagerTest, UnreadableAndForeignFilesAreReportedAndKept)
{
    profiles->CreateProfile(L"Ann");
    const struct
    {
        const char* file;
        std::string bytes;
        // A file that cannot be parsed is reported by its file name, one whose header and body
        // disagree by the name in its header.
        std::wstring listedAs;
    } kept[] = {
        {"Profile_03.xml", "not a profile at all", L"Profile_03.xml"},
        {"Profile_04.xml", ForeignArchive(L"{listed-name}", L"{own-name}"), L"{listed-name}"},
    };
    for (const auto& k : kept)
        WriteBytes(k.file, k.bytes);
    Restart();

    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann"}));
    EXPECT_EQ(Current()->GetName(), L"Ann");
    std::vector<std::wstring> unreadable;
    for (const auto& k : kept) {
        unreadable.push_back(k.listedAs);
        EXPECT_EQ(ReadBytes(k.file), k.bytes) << k.file;
    }
    EXPECT_EQ(profiles->GetUnreadableNames(), unreadable);

    // A new profile takes a free slot and leaves the kept files alone, also across another run.
    auto bob = profiles->CreateProfile(L"Bob");
    // Ann holds slot 01 and the kept files hold 03 and 04, so Bob fills the gap at 02 and Cy goes
    // on to 05.
    EXPECT_EQ(FileOf(bob), "Profile_02.xml");
    auto cy = profiles->CreateProfile(L"Cy");
    EXPECT_EQ(FileOf(cy), "Profile_05.xml");
    Restart();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob", L"Cy"}));
    for (const auto& k : kept)
        EXPECT_EQ(ReadBytes(k.file), k.bytes) << k.file;
}

TEST_F(TProfileManagerTest, ProfilesAreListedByTheKindOfInputTheyWereMadeUnder)
{
    // An older file without a kind: adopted under its store name while touch input is off.
    WriteBytes("Profile_01.xml", Fixture("Profile_v5.xml"));
    SetTouchActive(true);
    profiles->CreateProfile(L"Tina");
    const std::string tinaFile = FileOf(profiles->GetCurrentProfile());
    const std::string olderBytes = ReadBytes("Profile_01.xml");

    // Under touch input only the touch profile is listed; the older file is reported and kept as it was.
    Restart();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Tina"}));
    // The hex escape ends at the space. A hex digit directly after it would be read as part of the
    // character.
    EXPECT_EQ(profiles->GetUnreadableNames(), (std::vector<std::wstring>{L"Zo\x00EB & Kit"}));
    EXPECT_EQ(ReadBytes("Profile_01.xml"), olderBytes);

    SetTouchActive(false);
    // Moving the clock makes the adoption time differ from the time Tina was made, so the
    // CreationTime check below can only match the adoption.
    now += 3000;
    Restart();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Zo\x00EB & Kit"}));
    EXPECT_TRUE(profiles->GetUnreadableNames().empty()) << "a profile of the other kind is simply not listed";
    EXPECT_TRUE(Exists(tinaFile));
    auto adopted = Current();
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->GetName(), L"Zo\x00EB & Kit");
    EXPECT_EQ(adopted->GetInt("ProfileKind", -1), 0);
    EXPECT_EQ(adopted->GetInt64("CreationTime", 0), now);
    EXPECT_FLOAT_EQ(adopted->GetProgress(), 0.0f);
    // These read the file, not the open profile: adoption must have written the kind and name
    // back.
    EXPECT_EQ(Stored("Profile_01.xml", "ProfileKind"), L"0");
    EXPECT_EQ(Stored("Profile_01.xml", "Name"), L"Zo\x00EB & Kit");
    EXPECT_EQ(Stored("Profile_01.xml", "UseGameCursors"), L"1");

    // A kind that is neither input mode's (a later game's) is left out too, but not without a word.
    PlayerProfile later;
    later.SetName(L"Lou");
    later.SetInt("ProfileKind", 7);
    std::wstring xml;
    // Writing through the real archive keeps the file well formed, so the kind 7 is the only
    // reason to leave it out.
    ASSERT_TRUE(ProfileArchive::Write(later, xml));
    WriteBytes("Profile_05.xml", WideToUtf8(xml));
    Restart();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Zo\x00EB & Kit"}));
    EXPECT_NE(ReadBytes("log.txt").find("Profile \"Lou\" in Profile_05.xml has the unknown kind 7"),
              std::string::npos);
    EXPECT_EQ(ReadBytes("Profile_05.xml"), WideToUtf8(xml));
}

TEST_F(TProfileManagerTest, DeletingRemovesOnlyThatProfileAndKeepsTheOpenOneOpen)
{
    auto ann = profiles->CreateProfile(L"Ann");
    auto bob = profiles->CreateProfile(L"Bob");
    auto cy = profiles->CreateProfile(L"Cy");
    const std::string annFile = FileOf(ann), bobFile = FileOf(bob), cyFile = FileOf(cy);
    profiles->OpenProfile(bob->GetId());
    // Level 4 is not saved by hand. Deleting Ann must leave Bob open with it, not reload him from
    // his file.
    Current()->SetLevel(4);

    profiles->DeleteProfile(ann);
    EXPECT_FALSE(Exists(annFile));
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Bob", L"Cy"}));
    ASSERT_TRUE(Current());
    EXPECT_EQ(Current()->GetId(), bob->GetId());
    EXPECT_EQ(Current()->GetLevel(), 4);

    // Deleting the open profile leaves none open although Cy is still listed. Only the restart
    // below opens Cy.
    profiles->DeleteCurrentProfile();
    EXPECT_FALSE(Exists(bobFile));
    EXPECT_FALSE(profiles->GetCurrentProfile());
    EXPECT_FALSE(GetCurrentProfile());
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Cy"}));
    EXPECT_TRUE(Exists(cyFile));
    // A null profile is accepted and removes nothing, as the listing after the restart confirms.
    profiles->DeleteProfile(nullptr);

    Restart();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Cy"}));
    EXPECT_EQ(Current()->GetId(), cy->GetId());
}

TEST_F(TProfileManagerTest, ASummaryOfAProfileThatIsNotOpenKeepsItsListedValues)
{
    auto ann = profiles->CreateProfile(L"Ann");
    ann->AsGameProfile()->SetProgress(0.25f);
    auto bob = profiles->CreateProfile(L"Bob");
    // Bob was created last and is reopened here, so Ann's summary describes a closed profile.
    Restart();
    auto annInfo = profiles->FindProfileInfoByName(ann->GetId());
    ASSERT_TRUE(annInfo);
    ASSERT_NE(Current()->GetId(), ann->GetId());
    // With Bob at 0.75 and Ann at 0.25, a summary that read the open entry by mistake would show
    // the wrong number.
    Current()->AsGameProfile()->SetProgress(0.75f);

    EXPECT_EQ(annInfo->GetName(), L"Ann");
    EXPECT_FLOAT_EQ(annInfo->GetProgress(), 0.25f);
    // Even while the caller still holds Ann's object, the summary does not read Bob's entry through it.
    annInfo->Refresh(ann);
    EXPECT_EQ(annInfo->GetName(), L"Ann");
    EXPECT_FLOAT_EQ(annInfo->GetProgress(), 0.25f);
    EXPECT_FLOAT_EQ(profiles->FindProfileInfoByName(bob->GetId())->GetProgress(), 0.75f);
}

TEST_F(TProfileManagerTest, CreatingUnderAnExistingIdFailsAndReopensThePreviousProfile)
{
    auto ann = profiles->CreateProfile(L"Ann");
    ann->AsGameProfile()->SetLevel(8);
    // The id is taken, so nothing is created, and unlike a failed OpenProfile the previous profile
    // is open again afterwards, with level 8 intact. The empty id below is refused the same way.
    EXPECT_FALSE(profiles->CreateProfileWithId(ann->GetId()));
    ASSERT_TRUE(Current());
    EXPECT_EQ(Current()->GetId(), ann->GetId());
    EXPECT_EQ(Current()->GetLevel(), 8);
    EXPECT_EQ(profiles->GetProfileCount(), 1);
    EXPECT_FALSE(profiles->CreateProfileWithId(L""));
    EXPECT_EQ(Current()->GetId(), ann->GetId());
}

// A disk with room for one new small file and no more: the nameless first save of a new profile lands, every
// later write (the player's name included) fails.
class RoomForOneNewFile : public Platform::PosixFileStore
{
public:
    bool ReplaceFile(const std::string& path, const std::string& bytes) override
    {
        // The order of the tests matters. An existing path fails before the counter moves, so
        // overwriting does not use up the one free place. The first new path sees 0 and is
        // written, the second sees 1 and fails.
        return !FileExists(path) && m_made++ == 0 && PosixFileStore::ReplaceFile(path, bytes);
    }

private:
    int m_made = 0;
};

TEST_F(TProfileManagerTest, AProfileWhoseNamedSaveFailsIsNotCreatedAndLeavesNoNamelessFile)
{
    auto ann = profiles->CreateProfile(L"Ann");
    ASSERT_TRUE(ann);
    const std::string annBytes = ReadBytes(FileOf(ann));
    RoomForOneNewFile full;
    Platform::SetSystemFileStore(&full);
    EXPECT_FALSE(profiles->CreateProfile(L"Bob"));
    // The real store must be back before Restart writes again and before full goes out of scope,
    // since the platform holds its address.
    Platform::SetSystemFileStore(nullptr);

    EXPECT_EQ(ListedNames(), std::vector<std::wstring>{L"Ann"});
    ASSERT_TRUE(Current());
    EXPECT_EQ(Current()->GetId(), ann->GetId());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted; upper case P comes before lower
    // case g. A leftover nameless profile would show up as an extra file.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Profile_01.xml", "globalcfg.xml"}));
    EXPECT_EQ(ReadBytes(FileOf(ann)), annBytes);
    Restart();
    EXPECT_EQ(ListedNames(), std::vector<std::wstring>{L"Ann"});
    EXPECT_EQ(Current()->GetName(), L"Ann");
}

TEST_F(TProfileManagerTest, ListingAgainWhileAProfileIsOpenKeepsItsUnsavedValuesAndItsEntry)
{
    profiles->CreateProfile(L"Ann");
    auto bob = profiles->CreateProfile(L"Bob")->AsGameProfile();
    bob->SetLevel(6);
    // Lists again while level 6 exists only in memory. Reading Bob from his file at this point
    // would lose it.
    profiles->LoadProfileList();

    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{L"Ann", L"Bob"}));
    EXPECT_EQ(profiles->GetCurrentProfile(), bob);
    ASSERT_TRUE(bob->IsEntryCurrent());
    EXPECT_EQ(bob->GetLevel(), 6);
    // Setting 7 after the second listing proves that bob still writes to the entry that gets
    // saved, not to a detached one.
    bob->SetLevel(7);
    Restart();
    EXPECT_EQ(Current()->GetName(), L"Bob");
    EXPECT_EQ(Current()->GetLevel(), 7);
}
