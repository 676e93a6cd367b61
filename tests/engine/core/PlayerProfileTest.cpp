/*
 * Checks the typed setters and getters of PlayerProfile, which keeps its values as wide text in
 * one map. The tests write through a typed setter and look at the raw map through GetVars, or
 * store raw text and read it through a typed getter. Keys get a prefix that depends on the running
 * profile manager, so the fixture's manager and configuration must be in place before a key is
 * used.
 */
#include "engine/core/PlayerProfile.h"

#include "ProfileTestSupport.h"

#include <climits>

using namespace Nimbo;

namespace {

class PlayerProfileTest : public Nimbo::Test::ProfileFolderTest
{
};

} // namespace

TEST_F(PlayerProfileTest, NewProfileIsNamedPlayerAndEmpty)
{
    PlayerProfile profile;
    EXPECT_EQ(profile.GetName(), L"Player");
    EXPECT_TRUE(profile.GetFileName().empty());
    EXPECT_TRUE(profile.GetVars().empty());
}

TEST_F(PlayerProfileTest, KeysCarryThePackagePrefixOfTheRunningService)
{
    PlayerProfile profile;
    // The caller passes the bare key, and the map holds it as "1.ScreenMode" under the fixture's
    // manager.
    profile.SetInt("ScreenMode", 0);
    EXPECT_EQ(profile.GetVars().at("1.ScreenMode"), L"0");
    EXPECT_TRUE(profile.HasKey("ScreenMode"));

    // With a manager made for 0, keys have no prefix. The old value is still in the map under
    // "1.ScreenMode", but HasKey now looks for "ScreenMode".
    Use(std::make_shared<ProfileManager>(0));
    EXPECT_FALSE(profile.HasKey("ScreenMode")) << "the prefix is taken at each access";
    profile.SetBool("Muted", true);
    EXPECT_EQ(profile.GetVars().at("Muted"), L"1");

    // Without a configuration the key also stays bare, and making it must not fail.
    system->m_configuration.reset();
    EXPECT_EQ(PlayerProfile::MakeKey("Muted"), "Muted");
}

TEST_F(PlayerProfileTest, ValuesAreStoredInTheirTextForms)
{
    // Floats are written with up to nine significant digits, enough to read the same float back;
    // 0.7f therefore shows as 0.699999988, while 0.5f is exact and stays short. Narrow strings are
    // taken as UTF-8 and widened.
    PlayerProfile profile;
    profile.SetInt("A", -42);
    profile.SetInt("B", INT_MIN);
    profile.SetBool("C", false);
    profile.SetFloat("D", 0.7f);
    profile.SetFloat("E", 0.5f);
    profile.SetFloat("F", 1e-10f);
    profile.SetMusicVolume(1.0f);
    profile.SetSoundVolume(0.3f);
    profile.SetUseGameCursors(true);
    profile.SetString("G", "Zo\xC3\xAB");
    profile.SetWideString("H", L"\x0142");

    const std::pair<const char*, const wchar_t*> expected[] = {
        {"1.A", L"-42"},
        {"1.B", L"-2147483648"},
        {"1.C", L"0"},
        {"1.D", L"0.699999988"},
        {"1.E", L"0.5"},
        {"1.F", L"1.00000001e-10"},
        {"1.MusicVolume", L"1"},
        {"1.SoundVolume", L"0.300000012"},
        {"1.UseGameCursors", L"1"},
        {"1.G", L"Zo\x00EB"},
        {"1.H", L"\x0142"},
    };
    for (const auto& [key, text] : expected)
        EXPECT_EQ(profile.GetVars().at(key), text) << key;

    // The value was stored as wide text, and the narrow getter turns it back into UTF-8. When the
    // key is missing, the getters still fill in the default, even though they return false.
    std::string narrow;
    EXPECT_TRUE(profile.GetString("H", narrow, "x"));
    EXPECT_EQ(narrow, "\xC5\x82");
    EXPECT_EQ(profile.GetStringOr("missing", "dflt"), "dflt");
    std::wstring wide;
    EXPECT_FALSE(profile.GetWideString("missing", wide, L"d"));
    EXPECT_EQ(wide, L"d");
}

TEST_F(PlayerProfileTest, GettersGiveTheDefaultForTextThatDoesNotConvert)
{
    PlayerProfile profile;
    // The whole text must be a number in ASCII digits with at most one sign; blanks, trailing
    // letters, overflow and the full-width digit are refused. A bool accepts only "0" and "1", so
    // "12" is an int but not a bool.
    struct Case
    {
        const wchar_t* text;
        bool isInt;
        int intValue;
        bool isBool;
        bool boolValue;
    } cases[] = {
        {L"12", true, 12, false, false},   {L"-7", true, -7, false, false},  {L"+7", true, 7, false, false},
        {L"1", true, 1, true, true},       {L"0", true, 0, true, false},     {L"12a", false, 0, false, false},
        {L" 12", false, 0, false, false},  {L"", false, 0, false, false},    {L"99999999999", false, 0, false, false},
        {L"true", false, 0, false, false}, {L"+-1", false, 0, false, false}, {L"\xFF11", false, 0, false, false},
    };
    for (const auto& c : cases) {
        profile.SetWideString("K", c.text);
        // The variables start with values other than the defaults, so a getter that failed without
        // writing the default would be noticed.
        int i = 0;
        EXPECT_EQ(profile.GetInt("K", i, 99), c.isInt) << "'" << testing::PrintToString(std::wstring(c.text)) << "'";
        EXPECT_EQ(i, c.isInt ? c.intValue : 99);
        bool b = false;
        EXPECT_EQ(profile.GetBool("K", b, true), c.isBool);
        EXPECT_EQ(b, c.isBool ? c.boolValue : true);
        EXPECT_EQ(profile.GetVars().at("1.K"), c.text) << "the stored text is kept";
    }
    int i = 0;
    EXPECT_FALSE(profile.GetInt("absent", i, 5));
    EXPECT_EQ(i, 5);
}
