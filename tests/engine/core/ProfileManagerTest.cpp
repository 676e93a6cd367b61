/*
 * Checks how the profile manager keeps the settings in globalcfg.xml and up to ten player profiles
 * in Profile_01.xml to Profile_10.xml. The tests change state through the manager or put raw bytes
 * in the data folder, then compare the files, the profile list and log.txt with what is expected.
 * Where a value must be shown to come from disk, Use() first puts a new manager in place of the
 * one that still holds it in memory. Two replacement file stores make writes fail or wait; the
 * store is set for the whole program, so the tests put it back with nullptr afterwards.
 */
#include "engine/core/ProfileManager.h"

#include "engine/core/PlayerProfile.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/InputManager.h"
#include "platform/FileStore.h"

#include "ProfileTestSupport.h"
#include "TestApplication.h"

#include <future>
#include <sys/stat.h>

using namespace Nimbo;

namespace {

// The tests reach the manager under test through the inherited manager member, and Use() swaps it,
// so these helpers read whichever manager is current at the time of the call.
class ProfileManagerTest : public Nimbo::Test::ProfileFolderTest
{
protected:
    // Pairs each listed name with the base name of its file, in list order, so one comparison
    // checks names, files, order and the absence of extra entries.
    std::vector<std::pair<std::wstring, std::string>> Listed() const
    {
        std::vector<std::pair<std::wstring, std::string>> listed;
        for (int i = 0; i < manager->GetProfileCount(); ++i) {
            std::wstring name;
            EXPECT_TRUE(manager->GetProfileName(i, name));
            listed.emplace_back(name, manager->GetProfileBaseName(name));
        }
        return listed;
    }
    std::wstring NameAt(int index) const
    {
        std::wstring name;
        manager->GetProfileName(index, name);
        return name;
    }
    // Reads in binary mode so that line ends and stray bytes arrive unchanged. A fixture that
    // cannot be opened gives an empty string, not an error here.
    std::string Fixture(const char* name) const
    {
        std::ifstream in(std::string(NIMBO_FIXTURES_DIR) + "/config/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Writes half of the file, then fails, as a full disk would.
class HalfWriteStore : public Platform::PosixFileStore
{
protected:
    // A request for more than one byte passes on only half, and a request for a single byte fails.
    // A caller that keeps writing the rest of 8 bytes gets 4, 2 and 1 through and then -1 for the
    // last one, so some data reaches the disk before the failure.
    long WriteSome(int fd, const char* data, std::size_t size) override
    {
        return size > 1 ? PosixFileStore::WriteSome(fd, data, size / 2) : -1;
    }
};

} // namespace

TEST_F(ProfileManagerTest, MissingSettingsGiveAnEmptyGlobalProfileThatTheFirstSaveWrites)
{
    manager->LoadGlobalConfig();
    auto global = manager->GetGlobalProfile();
    ASSERT_TRUE(global);
    EXPECT_EQ(global->GetName(), L"Global Configuration Profile");
    EXPECT_EQ(global->GetFileName(), "globalcfg");
    EXPECT_TRUE(global->GetVars().empty());
    // Loading alone must not create the settings file; only a save does.
    EXPECT_FALSE(Exists("globalcfg.xml"));

    manager->SetInt("PreferredX", -1);
    manager->SetBool("Muted", true);
    manager->SetString("CurrentProfilePath", "Profile_02");
    ASSERT_TRUE(manager->Save());
    struct stat info;
    ASSERT_EQ(::stat(PathOf("globalcfg.xml").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new manager has none of the values set above, so the reads below can only be answered from
    // the file.
    Use(std::make_shared<ProfileManager>(1));
    manager->LoadGlobalConfig();
    int x = 0;
    bool muted = false;
    std::string path;
    // The fallback 5 differs from the stored -1, so a lookup that missed would show in the value
    // as well as in the result.
    EXPECT_TRUE(manager->GetInt("PreferredX", x, 5));
    EXPECT_EQ(x, -1);
    EXPECT_TRUE(manager->GetBool("Muted", muted, false));
    EXPECT_TRUE(muted);
    EXPECT_TRUE(manager->GetString("CurrentProfilePath", path, ""));
    EXPECT_EQ(path, "Profile_02");
    // Variables are held under a prefixed key: what callers name Muted is stored as 1.Muted.
    EXPECT_EQ(manager->GetGlobalProfile()->GetVars().count("1.Muted"), 1u);
}

TEST_F(ProfileManagerTest, WrittenFileIsAWideBoostArchiveInTheStoredLayout)
{
    PlayerProfile profile;
    profile.SetName(L"A & <B>");
    // 0.7 has no exact float form. The file holds it with nine significant digits, 0.699999988,
    // which is enough to read the same float back.
    profile.SetFloat("MusicVolume", 0.7f);
    profile.SetString("Z", "\"q'");
    ASSERT_TRUE(manager->WriteProfileFile(profile, "Profile_01"));
    const std::string text = ReadBytes("Profile_01.xml");

    // rfind with position 0 can match only at the start, so this is a prefix test. The text stops
    // before the archive version number, which depends on the Boost version in use.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                         "<!DOCTYPE boost_serialization>\n"
                         "<boost_serialization signature=\"serialization::archive\" version=\"",
                         0),
              0u)
        << text;
    // The name stands twice, once before the profile element and once inside it. Boost writes the
    // class attributes only where a type first appears, so the second item has none. Markup
    // characters and both kinds of quotes must be escaped.
    const char* body = "<name>A &amp; &lt;B&gt;</name>\n"
                       "<profile class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
                       "\t<Name>A &amp; &lt;B&gt;</Name>\n"
                       "\t<Vars class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
                       "\t\t<count>2</count>\n"
                       "\t\t<item_version>0</item_version>\n"
                       "\t\t<item class_id=\"2\" tracking_level=\"0\" version=\"0\">\n"
                       "\t\t\t<first>1.MusicVolume</first>\n"
                       "\t\t\t<second>0.699999988</second>\n"
                       "\t\t</item>\n"
                       "\t\t<item>\n"
                       "\t\t\t<first>1.Z</first>\n"
                       "\t\t\t<second>&quot;q&apos;</second>\n"
                       "\t\t</item>\n"
                       "\t</Vars>\n"
                       "</profile>\n"
                       "</boost_serialization>\n";
    EXPECT_NE(text.find(body), std::string::npos) << text;
}

TEST_F(ProfileManagerTest, OlderLibraryVersionFilesLoad)
{
    WriteBytes("Profile_01.xml", Fixture("Profile_v5.xml"));
    // The file was put on disk without the manager's knowledge, so the list has to be read again
    // before it can be counted.
    manager->RefreshProfileList();
    ASSERT_EQ(manager->GetProfileCount(), 1);
    EXPECT_EQ(NameAt(0), L"Zo\x00EB & Kit");

    std::shared_ptr<PlayerProfile> profile;
    ASSERT_TRUE(manager->LoadProfileByName(profile, L"Zo\x00EB & Kit"));
    EXPECT_EQ(profile->GetFileName(), "Profile_01");
    EXPECT_EQ(profile->GetName(), L"Zo\x00EB & Kit");
    EXPECT_EQ(profile->GetStringOr("Progress", ""), "<level n=\"3\"/>");
    bool cursors = false;
    EXPECT_TRUE(profile->GetBool("UseGameCursors", cursors, false));
    EXPECT_TRUE(cursors);

    // Saved again, it reads back the same through the current library version.
    profile->SetInt("Level", 4);
    // The profile carries its base name from loading, so saving goes back to Profile_01 without
    // naming the file again.
    ASSERT_TRUE(manager->SaveProfile(*profile));
    std::shared_ptr<PlayerProfile> again;
    ASSERT_TRUE(manager->LoadProfileFile(again, "Profile_01"));
    EXPECT_EQ(again->GetVars(), profile->GetVars());
    EXPECT_EQ(again->GetName(), profile->GetName());
}

// Fills the slots with every kind of odd file and checks three separate things: which are listed,
// which stay on disk and which count as taken. A file can be missing from the list and still hold
// its slot.
TEST_F(ProfileManagerTest, ListRulesForEmptyBrokenAndRepeatedFiles)
{
    ASSERT_TRUE(manager->CreateProfile(L"Ann"));
    ASSERT_TRUE(manager->CreateProfile(L"Bob"));
    ASSERT_TRUE(manager->CreateProfile(L"Ann")); // written to slot 2, not listed
    EXPECT_TRUE(Exists("Profile_03.xml"));
    WriteBytes("Profile_05.xml", "");
    std::string noName = Fixture("Profile_v5.xml");
    // Cuts just before the name element, so the archive header is whole but there is no name to
    // read.
    noName.resize(noName.find("<name>"));
    WriteBytes("Profile_06.xml", noName);
    WriteBytes("Profile_07.xml", "not xml at all");
    // One byte over the largest size the manager accepts.
    WriteBytes("Profile_08.xml", std::string(ProfileManager::kMaxFileBytes + 1, ' '));
    // A directory under a profile's file name: it cannot be read as a file, yet the name is taken.
    std::filesystem::create_directory(folder / "Profile_09.xml");
    manager->RefreshProfileList();

    // Files that are no archive are listed under their file names and kept on disk; one that cannot be opened,
    // or whose header reads but whose name does not, is left out.
    const std::vector<std::pair<std::wstring, std::string>> expected = {{L"Ann", "Profile_01"},
                                                                        {L"Bob", "Profile_02"},
                                                                        {L"Profile_05.xml", "Profile_05"},
                                                                        {L"Profile_07.xml", "Profile_07"},
                                                                        {L"Profile_08.xml", "Profile_08"}};
    EXPECT_EQ(Listed(), expected);
    for (const char* name : {"Profile_03.xml", "Profile_05.xml", "Profile_06.xml", "Profile_07.xml", "Profile_08.xml"})
        EXPECT_TRUE(Exists(name)) << name;
    // The log names the file left out for its repeated name, as it names the unreadable ones.
    const std::string log = ReadBytes("log.txt");
    EXPECT_NE(log.find(PathOf("Profile_03.xml") + " is not listed"), std::string::npos) << log;

    // Being listed under a file name does not make a file loadable: selecting such an entry fails
    // and leaves no current profile.
    EXPECT_FALSE(SelectProfile(L"Profile_05.xml"));
    EXPECT_FALSE(SelectProfile(L"Profile_08.xml"));
    EXPECT_FALSE(GetCurrentProfile());

    // Every one of those files still holds its slot; only Profile_04 and Profile_10 are free.
    int slot = -1;
    // Slots count from 0 and file names from 1, so slot 3 is Profile_04 and slot 9 is Profile_10.
    // Creating New3 fills the first gap, which is why the next search moves on to 9.
    for (int expectedSlot : {3, 9}) {
        ASSERT_TRUE(manager->FindFreeSlot(slot));
        EXPECT_EQ(slot, expectedSlot);
        ASSERT_TRUE(manager->CreateProfile(L"New" + std::to_wstring(slot)));
    }
    EXPECT_FALSE(manager->FindFreeSlot(slot));
    EXPECT_FALSE(manager->CreateProfile(L"Dan"));
    // Profile_03 is hidden from the list by its repeated name, so a slot search that trusted the
    // list would have overwritten it with Dan.
    EXPECT_EQ(ReadBytes("Profile_03.xml").find("Dan"), std::string::npos);
    EXPECT_NE(ReadBytes("log.txt").find("No profile can be made: all 10 profile files are taken"), std::string::npos);
}

// A hand-edited file in another encoding: a byte that is not UTF-8 stands for its Latin-1 character and takes
// neither the markup nor the letter after it along; an empty name is one the list could never open, so the file
// counts as unreadable and is kept.
TEST_F(ProfileManagerTest, StrayBytesReadAsLatin1AndAnEmptyNameIsLeftOut)
{
    // Builds a copy of the fixture with another name and another Progress value, both put in as
    // raw bytes without any escaping.
    const auto withName = [this](const std::string& name, const std::string& value) {
        std::string text = Fixture("Profile_v5.xml");
        // Replaces both copies of the name. The search starts from the beginning each time, so a
        // new name must not contain the text searched for, or the loop would not end.
        for (std::size_t at; (at = text.find("Zoë &amp; Kit")) != std::string::npos;)
            text.replace(at, std::string("Zoë &amp; Kit").size(), name);
        text.replace(text.find("&lt;level"), std::string("&lt;level n=&quot;3&quot;/&gt;").size(), value);
        return text;
    };
    WriteBytes("Profile_01.xml", withName("Ren\xe9", "J\xf6rg"));
    // The bytes FF and FE never occur in UTF-8. C3 opens a two-byte sequence, but the bracket
    // after it cannot continue one, so C3 stands alone and the bracket must survive. The value
    // next to it is valid UTF-8 and must stay one letter.
    WriteBytes("Profile_02.xml", withName("T\xff\xfe\xc3(x", "Zo\xc3\xab"));
    WriteBytes("Profile_03.xml", withName("", "kept"));
    manager->RefreshProfileList();

    const std::vector<std::pair<std::wstring, std::string>> expected = {
        {L"Ren\x00E9", "Profile_01"}, {L"T\x00FF\x00FE\x00C3(x", "Profile_02"}};
    EXPECT_EQ(Listed(), expected);
    // Narrow values come back as UTF-8: the single byte F6 in the file is returned as the pair C3
    // B6, while the pair C3 AB is returned unchanged.
    const std::vector<std::pair<std::wstring, std::string>> values = {{L"Ren\x00E9", "J\xc3\xb6rg"},
                                                                      {L"T\x00FF\x00FE\x00C3(x", "Zo\xc3\xab"}};
    for (const auto& [name, value] : values) {
        std::shared_ptr<PlayerProfile> profile;
        ASSERT_TRUE(manager->LoadProfileByName(profile, name));
        EXPECT_EQ(profile->GetStringOr("Progress", ""), value);
        bool cursors = false;
        // This variable is stored apart from the altered texts, so reading it shows that the stray
        // bytes did not upset the markup around them.
        EXPECT_TRUE(profile->GetBool("UseGameCursors", cursors, false) && cursors);
    }
    EXPECT_NE(ReadBytes("log.txt").find(PathOf("Profile_03.xml") + " has no readable name"), std::string::npos);
    EXPECT_EQ(ReadBytes("Profile_03.xml"), withName("", "kept"));
}

TEST_F(ProfileManagerTest, DeletedSlotIsReusedFirstAndCompanionFileGoes)
{
    // Takes all ten slots with P0 to P9, so P3 lies in Profile_04.
    for (int i = 0; i < ProfileManager::kSlotCount; ++i)
        ASSERT_TRUE(manager->CreateProfile(L"P" + std::to_wstring(i)));
    EXPECT_FALSE(manager->CreateProfile(L"Eleventh"));
    EXPECT_EQ(manager->GetProfileCount(), 10);

    WriteBytes("Profile_04.locsave", "saved level");
    ASSERT_TRUE(DeleteProfileFiles(L"P3"));
    EXPECT_FALSE(Exists("Profile_04.xml"));
    EXPECT_FALSE(Exists("Profile_04.locsave"));
    EXPECT_FALSE(manager->HasProfileNamed(L"P3"));
    // A second deletion finds no such profile and reports failure.
    EXPECT_FALSE(DeleteProfileFiles(L"P3"));

    ASSERT_TRUE(CreateAndSelectProfile(L"New"));
    ASSERT_TRUE(GetCurrentProfile());
    // Profile_04 is the only free slot now, and creating a profile also makes it the current one.
    EXPECT_EQ(GetCurrentProfile()->GetFileName(), "Profile_04");
    EXPECT_EQ(GetCurrentProfile()->GetName(), L"New");
}

// A deleted profile that stayed current would be written back by the next save. Deletion must
// therefore clear the current profile and the remembered name too, but only when the deleted
// profile is the current one.
TEST_F(ProfileManagerTest, DeletingTheCurrentProfileStopsItBeingSavedBack)
{
    manager->LoadGlobalConfig();
    ASSERT_TRUE(CreateAndSelectProfile(L"Ann"));
    ASSERT_TRUE(CreateAndSelectProfile(L"Bob"));
    ASSERT_TRUE(SaveCurrentProfile());
    std::wstring name;
    ASSERT_TRUE(manager->GetCurrentProfileName(name));
    EXPECT_EQ(name, L"Bob");

    ASSERT_TRUE(DeleteProfileFiles(L"Bob"));
    EXPECT_FALSE(GetCurrentProfile());
    EXPECT_FALSE(manager->GetCurrentProfileName(name));
    EXPECT_FALSE(SaveCurrentProfile());
    // The refused save must not have brought the deleted file back.
    EXPECT_FALSE(Exists("Profile_02.xml"));

    // Deleting another profile leaves the current one alone.
    ASSERT_TRUE(SelectProfile(L"Ann"));
    // Cid is created without being selected, so Ann is still current when Cid is deleted.
    ASSERT_TRUE(manager->CreateProfile(L"Cid"));
    ASSERT_TRUE(DeleteProfileFiles(L"Cid"));
    ASSERT_TRUE(GetCurrentProfile());
    EXPECT_EQ(GetCurrentProfile()->GetName(), L"Ann");
}

TEST_F(ProfileManagerTest, RememberedProfilePathMustNameASlot)
{
    manager->LoadGlobalConfig();
    ASSERT_TRUE(manager->CreateProfile(L"Ann"));
    // A readable profile outside the slot names: refusing it below must rest on its name, not on
    // its contents.
    WriteBytes("secret.xml", Fixture("Profile_v5.xml"));
    // Only the exact base name of a slot from 01 to 10 is accepted. One digit, a number out of
    // range, an extension, or any folder part is refused, even when the path ends in a valid slot
    // name.
    const std::pair<const char*, bool> cases[] = {
        {"Profile_01", true},
        {"", false},
        {"Profile_1", false},
        {"Profile_00", false},
        {"Profile_11", false},
        {"secret", false},
        {"../config/Profile_01", false},
        {"/etc/passwd", false},
        {"Profile_01.xml", false},
    };
    for (const auto& [path, accepted] : cases) {
        manager->SetString("CurrentProfilePath", path);
        // The starting text shows that a refused path leaves the caller's string untouched.
        std::wstring name = L"unchanged";
        EXPECT_EQ(manager->GetCurrentProfileName(name), accepted) << path;
        EXPECT_EQ(name, accepted ? L"Ann" : L"unchanged") << path;
    }
}

// Settings that still name a profile whose file has gone (deleted by hand, another copy of the game) give no name,
// and the log says which file was missing.
TEST_F(ProfileManagerTest, ARememberedProfileWithoutItsFileIsNamedInTheLog)
{
    manager->LoadGlobalConfig();
    ASSERT_TRUE(manager->CreateProfile(L"Ann"));
    manager->SetString("CurrentProfilePath", "Profile_02");
    std::wstring name = L"unchanged";
    EXPECT_FALSE(manager->GetCurrentProfileName(name));
    EXPECT_EQ(name, L"unchanged");
    const std::string log = ReadBytes("log.txt");
    EXPECT_NE(log.find("remembered profile " + PathOf("Profile_02.xml") + " has no readable file"), std::string::npos)
        << log;
}

TEST_F(ProfileManagerTest, FailedWriteKeepsTheOldFileReadable)
{
    manager->LoadGlobalConfig();
    ASSERT_TRUE(CreateAndSelectProfile(L"Ann"));
    GetCurrentProfile()->SetInt("Level", 3);
    ASSERT_TRUE(SaveCurrentProfile());
    // Both files are kept as bytes, so the comparison after the failed writes would catch even a
    // partly overwritten file.
    const std::string before = ReadBytes("Profile_01.xml");
    const std::string settingsBefore = ReadBytes("globalcfg.xml");

    HalfWriteStore failing;
    // The store is a local object, so it has to be taken out again before the test returns. The
    // checks in between are EXPECTs, which carry on after a failure and so still reach the reset.
    Platform::SetSystemFileStore(&failing);
    GetCurrentProfile()->SetInt("Level", 4);
    manager->SetInt("ScreenMode", 1);
    EXPECT_FALSE(manager->Save());
    EXPECT_FALSE(SaveCurrentProfile());
    EXPECT_FALSE(manager->CreateProfile(L"Bob"));
    Platform::SetSystemFileStore(nullptr);

    EXPECT_EQ(ReadBytes("Profile_01.xml"), before);
    EXPECT_EQ(ReadBytes("globalcfg.xml"), settingsBefore);
    EXPECT_FALSE(Exists("Profile_02.xml"));
    // A profile whose file could not be written must not enter the list either.
    EXPECT_EQ(manager->GetProfileCount(), 1);
    // The half-written data went to a temporary file, and a failed save has to remove it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // Loads from disk into a separate object: the file still says level 3 while the current
    // profile in memory says 4.
    std::shared_ptr<PlayerProfile> loaded;
    ASSERT_TRUE(manager->LoadProfileFile(loaded, "Profile_01"));
    int level = 0;
    EXPECT_TRUE(loaded->GetInt("Level", level, 0));
    EXPECT_EQ(level, 3);
    // Nor is a file written that would be too large to read back.
    GetCurrentProfile()->SetString("Huge", std::string(ProfileManager::kMaxFileBytes, 'x'));
    // The value alone is as long as the limit, so with the markup around it the file would exceed
    // it. The save is refused before the old file is touched.
    EXPECT_FALSE(SaveCurrentProfile());
    EXPECT_EQ(ReadBytes("Profile_01.xml"), before);
}

TEST_F(ProfileManagerTest, StartUpRemovesWhatInterruptedSavesLeft)
{
    manager->LoadGlobalConfig();
    ASSERT_TRUE(manager->CreateProfile(L"Ann"));
    ASSERT_TRUE(manager->Save());
    const std::string profile = ReadBytes("Profile_01.xml");
    // A crash between creating the temporary file and renaming it leaves the temporary file behind.
    const char* const leftovers[] = {"globalcfg.xml.tmp-a1B2c3", "Profile_01.xml.tmp-Zz9900",
                                     "Profile_10.xml.tmp-abcdef"};
    // None of these belongs to the manager's clean-up: one is a temporary of a foreign file, one
    // names a slot past the tenth, and one is no temporary at all. By contrast Profile_10 above is
    // cleaned up although it has no finished file.
    const char* const others[] = {"notes.txt.tmp-a1B2c3", "Profile_11.xml.tmp-abcdef", "log.txt"};
    for (const char* name : leftovers)
        WriteBytes(name, "<?xml half");
    for (const char* name : others)
        WriteBytes(name, "theirs");

    Use(std::make_shared<ProfileManager>(1));
    // Loading the settings is the start-up step that clears the leftovers; it also fills the
    // profile list counted below.
    manager->LoadGlobalConfig();
    for (const char* name : leftovers)
        EXPECT_FALSE(Exists(name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(Exists(name)) << name;
    EXPECT_EQ(ReadBytes("Profile_01.xml"), profile);
    EXPECT_EQ(manager->GetProfileCount(), 1);
}

TEST_F(ProfileManagerTest, DamagedSettingsAreKeptAsideAndDefaultsUsed)
{
    struct Case
    {
        // Names the case in failure messages.
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", Fixture("Profile_v5.xml").substr(0, 400)},
        {"huge count",
         [&] {
             std::string text = Fixture("Profile_v5.xml");
             // The 8 replaced characters are the text searched for. The new count is the largest
             // 32-bit unsigned number, while only three items follow, so loading must fail cleanly
             // rather than make room for that many.
             text.replace(text.find("<count>3"), 8, "<count>4294967295");
             return text;
         }()},
        {"other signature",
         [&] {
             std::string text = Fixture("Profile_v5.xml");
             // 22 is the length of the signature text being replaced; the rest of the file stays
             // valid, so only the signature can cause the refusal.
             text.replace(text.find("serialization::archive"), 22, "something::else");
             return text;
         }()},
        {"binary", std::string("\xFF\xFE\x00\x01<<&&", 8)},
    };
    for (const auto& c : cases) {
        WriteBytes("globalcfg.xml", c.bytes);
        // Without this the copy of the previous case would still hold the plain name, and the one
        // of this case would be kept under a numbered name.
        std::filesystem::remove(folder / "globalcfg.xml.unreadable");
        Use(std::make_shared<ProfileManager>(1));
        manager->LoadGlobalConfig();
        ASSERT_TRUE(manager->GetGlobalProfile()) << c.what;
        EXPECT_TRUE(manager->GetGlobalProfile()->GetVars().empty()) << c.what;
        EXPECT_EQ(ReadBytes("globalcfg.xml.unreadable"), c.bytes) << c.what;
        // Damaged settings must not block later saves. The file written here is replaced by the
        // next case's bytes.
        EXPECT_TRUE(manager->Save());
    }
}

// Each damaged settings file found at a start is kept under a name of its own: a later one never replaces the
// copy kept of an earlier one. The log names it a settings file.
TEST_F(ProfileManagerTest, EachDamagedSettingsFileIsKeptUnderItsOwnName)
{
    const std::string damaged[] = {Fixture("Profile_v5.xml").substr(0, 300), "second damage", "third"};
    for (const std::string& bytes : damaged) {
        WriteBytes("globalcfg.xml", bytes);
        // Each round stands for a new start of the game that finds another damaged file.
        Use(std::make_shared<ProfileManager>(1));
        manager->LoadGlobalConfig();
        EXPECT_TRUE(manager->GetGlobalProfile()->GetVars().empty());
    }
    // The damaged file is moved aside, not copied, and since nothing was saved no new settings
    // file has taken its place.
    EXPECT_FALSE(Exists("globalcfg.xml"));
    EXPECT_EQ(ReadBytes("globalcfg.xml.unreadable"), damaged[0]);
    // The first copy has no number, so numbering starts at 2.
    EXPECT_EQ(ReadBytes("globalcfg.xml.unreadable.2"), damaged[1]);
    EXPECT_EQ(ReadBytes("globalcfg.xml.unreadable.3"), damaged[2]);

    const std::string log = ReadBytes("log.txt");
    EXPECT_NE(log.find("Settings file " + PathOf("globalcfg.xml") + " is damaged"), std::string::npos) << log;
    EXPECT_EQ(log.find("Profile file " + PathOf("globalcfg.xml")), std::string::npos) << log;
}

// Boost's archive reads its closing tag when it is destroyed; a file cut anywhere must still take the unreadable
// path, for the settings and for every listed profile slot, and never end the program.
TEST_F(ProfileManagerTest, FilesCutAtAnyOffsetAreUnreadableNotFatal)
{
    const std::string whole = Fixture("Profile_v5.xml");
    // The offset just past the last character that is not a line end. A file lacking only its
    // final line ends is still complete: if the last tag ended at offset 500, a cut at 500 would
    // load and one at 499 would not.
    const std::size_t end = whole.find_last_not_of("\r\n") + 1;
    // Runs from the empty file to the whole one, both included, so the shortest damaged file and
    // the intact one are covered.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string bytes = whole.substr(0, cut);
        const bool complete = cut >= end;
        WriteBytes("globalcfg.xml", bytes);
        // Clears the copy kept in the round before, so the check below speaks for this cut only.
        std::filesystem::remove(folder / "globalcfg.xml.unreadable");
        WriteBytes("Profile_01.xml", bytes);
        Use(std::make_shared<ProfileManager>(1));
        manager->LoadGlobalConfig();
        ASSERT_TRUE(manager->GetGlobalProfile()) << cut;
        EXPECT_EQ(manager->GetGlobalProfile()->GetVars().empty(), !complete) << cut;
        EXPECT_EQ(Exists("globalcfg.xml.unreadable"), !complete) << cut;
        std::shared_ptr<PlayerProfile> profile;
        EXPECT_EQ(manager->LoadProfileFile(profile, "Profile_01"), complete) << cut;
        // Unlike the settings, a damaged profile is never moved aside; it stays where the player
        // can find it.
        EXPECT_TRUE(Exists("Profile_01.xml")) << cut;
    }
}

TEST_F(ProfileManagerTest, NamesAndSlots)
{
    // The slot counts from 0 and the name from 1 with two digits: 0 gives 01 and 9 gives 10.
    EXPECT_EQ(ProfileManager::MakeProfileBaseName(0), "Profile_01");
    EXPECT_EQ(ProfileManager::MakeProfileFileName(9), "Profile_10.xml");
    EXPECT_EQ(ProfileManager::AddXmlExtension("globalcfg"), "globalcfg.xml");
    std::wstring name;
    EXPECT_FALSE(manager->GetProfileName(0, name));
    EXPECT_FALSE(manager->GetProfileName(-1, name));
    EXPECT_EQ(manager->FindProfile(L"x"), -1);
    std::shared_ptr<PlayerProfile> profile;
    EXPECT_FALSE(manager->LoadProfileByName(profile, L"x"));
    // A name that leads out of the folder is refused, and the failed loads leave the pointer null.
    EXPECT_FALSE(manager->LoadProfileFile(profile, "../globalcfg"));
    EXPECT_FALSE(profile);
}

TEST_F(ProfileManagerTest, SavingTheCurrentProfileWritesSettingsFirstAndCopiesVolumesAndCursorChoice)
{
    manager->LoadGlobalConfig();
    EXPECT_FALSE(SaveCurrentProfile()) << "no current profile";
    // The save reported failure for want of a profile, yet the settings file exists, which shows
    // that the settings are written first and do not depend on a current profile.
    EXPECT_TRUE(Exists("globalcfg.xml"));

    auto app = TestApplication::Create();
    system->m_application = app;
    app->SetMusicVolume(0.7f);
    app->SetSfxVolume(0.5f);
    auto cursors = std::make_shared<ICursorManager>();
    cursors->SetCustomCursors(false);
    system->m_cursorManager = cursors;
    ASSERT_TRUE(CreateAndSelectProfile(L"Ann"));
    ASSERT_TRUE(SaveCurrentProfile());

    std::shared_ptr<PlayerProfile> saved;
    ASSERT_TRUE(manager->LoadProfileFile(saved, "Profile_01"));
    // Values are held as text: the float 0.7 in nine digits, 0.5 exactly, and false as 0.
    EXPECT_EQ(saved->GetVars().at("1.MusicVolume"), L"0.699999988");
    EXPECT_EQ(saved->GetVars().at("1.SoundVolume"), L"0.5");
    EXPECT_EQ(saved->GetVars().at("1.UseGameCursors"), L"0");

    // Touch mode hides the game cursors for the moment; the player's choice is what gets stored.
    auto input = std::make_shared<InputManager>();
    input->Init(input, true, true, false, true);
    input->SetTouchMode(1);
    system->m_inputManager = input;
    cursors->SetCustomCursors(true);
    ASSERT_TRUE(SaveCurrentProfile());
    ASSERT_TRUE(manager->LoadProfileFile(saved, "Profile_01"));
    // The stored choice has to change from 0 to 1 although touch mode is on; saving what is shown
    // at the moment would have left 0.
    EXPECT_EQ(saved->GetVars().at("1.UseGameCursors"), L"1");
    system->m_inputManager.reset();
    Use(std::make_shared<ProfileManager>(1));
    manager->LoadGlobalConfig();
    // Saving also records which profile was current, so that the next start can find it again.
    EXPECT_EQ(manager->GetGlobalProfile()->GetStringOr("CurrentProfilePath", ""), "Profile_01");
}

// An application that records the profiles it is told about.
class ProfileWatchingApp : public TestApplication
{
public:
    void OnCurrentProfileChanged(const std::shared_ptr<PlayerProfile>& profile) override
    {
        // A null profile means that none is current; it is recorded under a marker, so such calls
        // show in the sequence too.
        seen.push_back(profile ? profile->GetName() : L"<none>");
    }
    std::vector<std::wstring> seen;
};

TEST_F(ProfileManagerTest, TheApplicationIsToldOfEveryCurrentProfileChange)
{
    auto app = std::make_shared<ProfileWatchingApp>();
    app->SetUp(app);
    system->m_application = app;
    manager->LoadGlobalConfig();

    ASSERT_TRUE(CreateAndSelectProfile(L"Ann"));
    ASSERT_TRUE(CreateAndSelectProfile(L"Bob"));
    EXPECT_FALSE(SelectProfile(L"Nobody"));
    ASSERT_TRUE(DeleteProfileFiles(L"Bob"));
    // No profile is current at this point, and setting none again is still reported, which
    // accounts for the second marker at the end. The failed selection of Nobody adds nothing.
    SetCurrentProfile(nullptr);
    EXPECT_EQ(app->seen, (std::vector<std::wstring>{L"Ann", L"Bob", L"<none>", L"<none>"}));
    system->m_application.reset();
}

namespace {

// Holds every file replacement until the test opens the gate, as a slow disk would.
class GatedStore : public Platform::PosixFileStore
{
public:
    bool ReplaceFile(const std::string& path, const std::string& bytes) override
    {
        // Blocks the thread that does the writing. Once opened the gate stays open, so later
        // replacements pass straight through.
        gate.wait();
        return PosixFileStore::ReplaceFile(path, bytes);
    }
    // Must be declared before the gate, which is made from it: members are initialised in the
    // order of their declaration.
    std::promise<void> opener;
    std::shared_future<void> gate = opener.get_future().share();
};

} // namespace

TEST_F(ProfileManagerTest, BackgroundSaveWritesTheSettingsAsTheyWereAndLaterSavesLandAfterIt)
{
    manager->LoadGlobalConfig();
    GatedStore gated;
    Platform::SetSystemFileStore(&gated);
    std::promise<bool> first;
    manager->SetInt("InProgress", 1);
    // Returns while the write still waits for the disk.
    manager->SaveInBackground([&first](bool saved) { first.set_value(saved); });
    manager->SetInt("MusicVolume", 40); // after the call: not part of that write
    // The gate is still shut, so a missing file proves that the call above returned without
    // waiting for its write.
    EXPECT_FALSE(Exists("globalcfg.xml"));
    gated.opener.set_value();
    // Waits for the result before the store is taken out, because the background write is still
    // using it.
    ASSERT_TRUE(first.get_future().get());
    Platform::SetSystemFileStore(nullptr);
    Use(std::make_shared<ProfileManager>(1));
    manager->LoadGlobalConfig();
    int inProgress = 0, music = 0;
    EXPECT_TRUE(manager->GetInt("InProgress", inProgress, 0));
    EXPECT_EQ(inProgress, 1);
    // The lookup reports false for a variable that is not stored, so the value set after the call
    // did not slip into the file.
    EXPECT_FALSE(manager->GetInt("MusicVolume", music, 0));

    // A save made while a background write runs replaces the file after it.
    manager->SetInt("InProgress", 1);
    std::promise<bool> second;
    manager->SaveInBackground([&second](bool saved) { second.set_value(saved); });
    manager->SetInt("InProgress", 0);
    // The background write carries the value 1 and this save carries 0. If the two could land in
    // the other order, the file would end up with the older value.
    ASSERT_TRUE(manager->Save());
    EXPECT_TRUE(second.get_future().get());
    Use(std::make_shared<ProfileManager>(1));
    manager->LoadGlobalConfig();
    // The fallback is 1, the opposite of what is expected, so 0 can only come from the file.
    EXPECT_TRUE(manager->GetInt("InProgress", inProgress, 1));
    EXPECT_EQ(inProgress, 0);

    // A write that fails is reported to the caller and keeps the old file.
    const std::string before = ReadBytes("globalcfg.xml");
    HalfWriteStore failing;
    Platform::SetSystemFileStore(&failing);
    manager->SetInt("InProgress", 1);
    std::promise<bool> third;
    manager->SaveInBackground([&third](bool saved) { third.set_value(saved); });
    // Getting the result also makes sure that the write is over before the failing store is
    // removed.
    EXPECT_FALSE(third.get_future().get());
    Platform::SetSystemFileStore(nullptr);
    EXPECT_EQ(ReadBytes("globalcfg.xml"), before);
}
