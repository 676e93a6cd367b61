/*
 * Checks that profiles written by ProfileArchive and by Boost's own XML archives can be read by
 * each other, and that broken texts are refused without harm. One test passes a file from Boost to
 * the manager and back to Boost. The others work on text in memory, writing a profile, changing or
 * cutting the text, and reading it again. PeerProfile stands for the outside program and fixes the
 * tags and their order.
 */
#include "engine/core/ProfileArchive.h"

#include "engine/core/PlayerProfile.h"

#include "ProfileTestSupport.h"

#include <boost/archive/xml_wiarchive.hpp>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include <fstream>
#include <string>

using namespace Nimbo;

namespace {

// A profile as any other program would serialize it, through Boost's own file streams and UTF-8 facet.
struct PeerProfile
{
    // The member names become the XML tags, so renaming Name or Vars changes the format this test
    // compares with.
    std::wstring Name;
    std::map<std::string, std::wstring> Vars;

    // The same function saves and loads, because & writes to an output archive and reads from an
    // input one. An XML archive is read in sequence, so Name must stay before Vars.
    template <class Archive> void serialize(Archive& archive, unsigned)
    {
        archive& BOOST_SERIALIZATION_NVP(Name);
        archive& BOOST_SERIALIZATION_NVP(Vars);
    }
};

class ProfileArchiveTest : public Nimbo::Test::ProfileFolderTest
{
};

} // namespace

TEST_F(ProfileArchiveTest, FilesOfBoostsOwnStreamsReadBothWaysAndNameVersionFive)
{
    // The name mixes letters inside and outside Latin-1 with <, & and >, which XML has to escape.
    const std::wstring name = L"Zo\x00EB \x0141\x00F3d\x017A <&>";
    {
        PeerProfile peer{name, {{"1.Level", L"3"}, {"1.Title", L"\x0105\x20AC"}}};
        std::wofstream out(PathOf("Profile_01.xml"));
        // The archive sets a UTF-8 facet on the stream itself, so no locale is needed. Its
        // destructor writes the closing root tag; declared after the stream, it is destroyed
        // first, and the block ends before anyone reads the file.
        boost::archive::xml_woarchive archive(out);
        archive << boost::serialization::make_nvp("name", peer.Name);
        archive << boost::serialization::make_nvp("profile", peer);
    }
    // The file was written without the manager, so its list must be refreshed before a search by
    // name.
    manager->RefreshProfileList();
    std::shared_ptr<PlayerProfile> profile;
    ASSERT_TRUE(manager->LoadProfileByName(profile, name));
    EXPECT_EQ(profile->GetName(), name);
    EXPECT_EQ(profile->GetVars().at("1.Title"), L"\x0105\x20AC");

    // This replaces the 3 that the peer stored under "1.Level", so the comparison of the maps at
    // the end also covers a changed value.
    profile->SetInt("Level", 4);
    ASSERT_TRUE(manager->SaveProfile(*profile));
    // The root tag names archive version 5, whatever version the installed library writes.
    {
        std::ifstream file(PathOf("Profile_01.xml"));
        std::string line;
        // The XML declaration and the document type take the first two lines; the root tag is the
        // third.
        for (int k = 0; k < 3; ++k)
            std::getline(file, line);
        EXPECT_EQ(line, "<boost_serialization signature=\"serialization::archive\" version=\"5\">");
    }
    std::wifstream in(PathOf("Profile_01.xml"));
    boost::archive::xml_wiarchive archive(in);
    std::wstring readName;
    PeerProfile peer;
    // The reads follow the order of writing: first the separate name, then the profile, which
    // holds the name once more.
    archive >> boost::serialization::make_nvp("name", readName);
    archive >> boost::serialization::make_nvp("profile", peer);
    EXPECT_EQ(readName, name);
    EXPECT_EQ(peer.Name, name);
    EXPECT_EQ(peer.Vars, profile->GetVars());
}

TEST_F(ProfileArchiveTest, ReadFailuresAreToldApartAndLeaveTheProfileAlone)
{
    PlayerProfile original;
    original.SetName(L"Ann");
    original.SetInt("Level", 2);
    std::wstring xml;
    ASSERT_TRUE(ProfileArchive::Write(original, xml));

    // The two shortened texts keep a valid header. One ends before the name and the other inside
    // the values, so both must count as bad content and not as a bad header.
    const std::pair<std::wstring, ProfileArchive::ReadResult> cases[] = {
        {xml, ProfileArchive::ReadResult::Ok},
        // Saved again by an editor as UTF-8 with a byte-order mark.
        {L"\uFEFF" + xml, ProfileArchive::ReadResult::Ok},
        {L"", ProfileArchive::ReadResult::BadHeader},
        {L"<?xml version=\"1.0\"?><other/>", ProfileArchive::ReadResult::BadHeader},
        {xml.substr(0, xml.find(L"<name>")), ProfileArchive::ReadResult::BadContent},
        {xml.substr(0, xml.find(L"<item")), ProfileArchive::ReadResult::BadContent},
    };
    for (const auto& [text, expected] : cases) {
        PlayerProfile profile;
        profile.SetFileName("Profile_02");
        profile.SetName(L"before");
        // A failed read must not leave a half-filled profile, so the name stays "before". The file
        // name is not taken from the text and is kept even after a successful read.
        EXPECT_EQ(ProfileArchive::Read(text, profile), expected);
        EXPECT_EQ(profile.GetFileName(), "Profile_02");
        EXPECT_EQ(profile.GetName(), expected == ProfileArchive::ReadResult::Ok ? L"Ann" : L"before");
        std::wstring name = L"before";
        // ReadName has to agree with Read only about the header. A text cut inside the values
        // still holds the whole name, so the other results may differ.
        ProfileArchive::ReadResult nameResult = ProfileArchive::ReadName(text, name);
        EXPECT_EQ(nameResult == ProfileArchive::ReadResult::BadHeader,
                  expected == ProfileArchive::ReadResult::BadHeader);
    }
}

// Keys come from level data (a record's name in an upgrade key), which may hold any bytes: each key finds its value
// again after a save and a load, as it did before the save.
TEST_F(ProfileArchiveTest, KeysOfAnyBytesFindTheirValuesAfterASaveAndALoad)
{
    // The keys mix valid UTF-8 of two and four bytes with bytes that are not UTF-8, alone, in
    // pairs and before a plain letter.
    const std::string keys[] = {"Common.Caf\xC3\xA9",      "Common.Caf\xE8",  "Common.Caf\xE9X",
                                "Common.\xF0\x9F\x98\x80", "Common.\xFF\xFE", "Common.Plain"};
    PlayerProfile saved;
    saved.SetName(L"Ann");
    // Each key gets its own number from 1 to 6. If a conversion turned two keys into the same
    // text, the later number would replace the earlier one and a lookup would fail.
    int value = 1;
    for (const std::string& key : keys)
        saved.SetInt(key, value++);
    std::wstring xml;
    ASSERT_TRUE(ProfileArchive::Write(saved, xml));
    PlayerProfile loaded;
    ASSERT_EQ(ProfileArchive::Read(xml, loaded), ProfileArchive::ReadResult::Ok);
    value = 1;
    for (const std::string& key : keys) {
        // Both start at 0, which is also the default and is never stored, so a missed lookup
        // cannot pass as a match.
        int before = 0;
        int after = 0;
        EXPECT_TRUE(saved.GetInt(key, before, 0) && before == value) << key;
        EXPECT_TRUE(loaded.GetInt(key, after, 0) && after == value) << key;
        ++value;
    }
    // Comparing the whole maps also finds entries that were added or renamed on the way, which the
    // lookups alone would miss.
    EXPECT_EQ(loaded.GetVars(), saved.GetVars());
}
