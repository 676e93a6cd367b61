#include "engine/core/PakFileSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PakStream.h"
#include "engine/core/PathUtils.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using namespace Nimbo;
using namespace NimboTest;

namespace {

class PakFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ZipAvailable())
            GTEST_SKIP() << "zip is not installed";
        Fresh();
    }
    void TearDown() override { PakFileSystemShutdown(); }

    // A new empty tree and a newly initialised layer.
    void Fresh()
    {
        PakFileSystemShutdown();
        m_tmp = std::make_unique<TempDir>();
        ASSERT_FALSE(Root().empty());
        ASSERT_TRUE(PakFileSystemInit(nullptr));
        fs::create_directories(Prog());
    }

    const fs::path& Root() const { return m_tmp->Path(); }
    fs::path Prog() const { return Root() / "w" / "x" / "y" / "prog"; }

    void Pack(const std::string& fixture, const fs::path& archive)
    {
        ASSERT_TRUE(MakeZip(PakFixtures() / fixture, archive)) << archive;
    }

    // The program folder is mounted first, as start-up does, so the archives land in front of it.
    PakMountResult Mount(std::vector<std::string> pakLanguages, std::string languageCode)
    {
        EXPECT_TRUE(PakMount(Prog().string(), nullptr, false));
        PakMountRequest request;
        request.baseFolder = Prog().string();
        request.pakLanguages = std::move(pakLanguages);
        request.languageCode = std::move(languageCode);
        request.gamesFolder = "games";
        return PakMountGame(request);
    }

    // The search path relative to the temporary root, without the current folder that initialisation mounts.
    std::vector<std::string> Mounted() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : PakSearchPath()) {
            if (fs::weakly_canonical(entry) != fs::weakly_canonical(fs::current_path()))
                out.push_back(fs::weakly_canonical(entry).lexically_relative(fs::weakly_canonical(Root())).string());
        }
        return out;
    }

    std::unique_ptr<TempDir> m_tmp;
};

TEST_F(PakFileSystemTest, ReleaseLayoutPicksLanguageAndPutsArchivesBeforeProgramFolder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> listed;
        std::string requested;
        std::vector<std::string> langPaks;
        std::string language;
        std::string strings;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"requested language missing: the listed one",
         {"de"},
         "fr",
         {"de"},
         "de",
         "de",
         {"w/x/y/prog/Game_de.pak", "w/x/y/prog/Game.pak", "w/x/y/prog"}},
        {"requested language present wins",
         {"de"},
         "en",
         {"de", "en"},
         "en",
         "en",
         {"w/x/y/prog/Game_en.pak", "w/x/y/prog/Game.pak", "w/x/y/prog"}},
        {"nothing listed: English",
         {},
         "",
         {"en"},
         "en",
         "en",
         {"w/x/y/prog/Game_en.pak", "w/x/y/prog/Game.pak", "w/x/y/prog"}},
        {"no language pak at all: still English", {"xx"}, "", {}, "en", "game", {"w/x/y/prog/Game.pak", "w/x/y/prog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Pack("Game", Prog() / "Game.pak");
        for (const std::string& lang : c.langPaks)
            Pack("Game_" + lang, Prog() / ("Game_" + lang + ".pak"));
        WriteFile(Prog() / "strings.txt", "folder");
        WriteFile(Prog() / "loose.txt", "loose");

        const PakMountResult result = Mount(c.listed, c.requested);
        EXPECT_TRUE(result.releaseLayout);
        EXPECT_EQ(result.language, c.language);
        EXPECT_EQ(PakRead("strings.txt"), c.strings);
        EXPECT_EQ(PakRead("loose.txt"), "loose");
        EXPECT_EQ(Mounted(), c.order);
    }
}

// The archives were named for a file system that ignores case; a switch names the language as the player writes it.
TEST_F(PakFileSystemTest, ArchivesAreFoundWhateverTheCaseOfTheirNames)
{
    Pack("Game", Prog() / "GAME.PAK");
    Pack("Game_de", Prog() / "game_DE.pak");
    const PakMountResult result = Mount({}, "de");
    EXPECT_TRUE(result.releaseLayout);
    EXPECT_EQ(result.language, "de");
    EXPECT_EQ(PakRead("strings.txt"), "de");
    EXPECT_EQ(Mounted(), (std::vector<std::string>{"w/x/y/prog/game_DE.pak", "w/x/y/prog/GAME.PAK", "w/x/y/prog"}));
}

TEST_F(PakFileSystemTest, ArchivesUnderResourcesAreTheFallback)
{
    Pack("Game", Prog() / ".." / "Resources" / "Game.pak");
    Pack("Game_de", Prog() / ".." / "Resources" / "Game_de.pak");
    const PakMountResult result = Mount({"de"}, "");
    EXPECT_TRUE(result.releaseLayout);
    EXPECT_EQ(result.language, "de");
    EXPECT_EQ(Mounted(),
              (std::vector<std::string>{"w/x/y/Resources/Game_de.pak", "w/x/y/Resources/Game.pak", "w/x/y/prog"}));

    // With both present only the one beside the program is mounted.
    Fresh();
    Pack("Game", Prog() / "Game.pak");
    Pack("Game", Prog() / ".." / "Resources" / "Game.pak");
    Mount({}, "");
    EXPECT_EQ(Mounted(), (std::vector<std::string>{"w/x/y/prog/Game.pak", "w/x/y/prog"}));
}

TEST_F(PakFileSystemTest, ABrokenGamePakIsRefusedAndTheDevelopmentFoldersServe)
{
    Pack("Game", Root() / "whole.pak");
    const std::uintmax_t size = fs::file_size(Root() / "whole.pak");
    for (const std::uintmax_t keep : {std::uintmax_t(0), size / 2, size - 10}) {
        SCOPED_TRACE(keep);
        Fresh();
        Pack("Game", Root() / "whole.pak");
        fs::copy_file(Root() / "whole.pak", Prog() / "Game.pak");
        fs::resize_file(Prog() / "Game.pak", keep);
        fs::create_directories(Prog() / ".." / "games" / "data");
        fs::copy(PakFixtures() / "Game", Prog() / ".." / "games" / "data" / "Game", fs::copy_options::recursive);

        const PakMountResult result = Mount({"en"}, "");
        EXPECT_FALSE(result.releaseLayout);
        EXPECT_EQ(PakRead("strings.txt"), "game");
    }
}

// A zip64 pak whose locator states an offset for the zip64 end record beyond where the record can be (cut or
// broken) is refused with a log line rather than mounted; junk before an intact archive leaves it readable.
TEST_F(PakFileSystemTest, AZip64PakWhoseLocatorPointsPastItsEndRecordIsRefused)
{
    const fs::path made = Root() / "zip64.pak";
    ASSERT_TRUE(RunTool(PakFixtures() / "Game", {"zip", "-q", "-X", "-fz", made.string(), "strings.txt"}));
    const std::string zip = ReadFileBytes(made);
    const std::size_t locator = zip.rfind(std::string("PK\x06\x07", 4));
    ASSERT_NE(locator, std::string::npos);
    const struct
    {
        const char* what;
        std::size_t junkBefore;
        std::size_t junkBeforeLocator;
        int offsetChange;
        bool mounted;
    } cases[] = {
        {"intact", 0, 0, 0, true},
        {"junk before the archive", 100, 0, 0, true},
        {"offset past the end record", 0, 0, 22, false},
        {"offset past the locator", 0, 0, 4096, false},
        {"the end record neither where the offset points nor before the locator", 0, 8, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        SetDataFolder(Root().wstring());
        std::string bytes = zip;
        // The locator's offset of the zip64 end record: eight bytes, least significant first.
        std::uint64_t offset = 0;
        for (int i = 7; i >= 0; --i)
            offset = offset << 8 | static_cast<std::uint8_t>(bytes[locator + 8 + i]);
        offset += static_cast<std::uint64_t>(static_cast<std::int64_t>(c.offsetChange));
        for (int i = 0; i < 8; ++i)
            bytes[locator + 8 + i] = static_cast<char>(offset >> (8 * i));
        bytes.insert(locator, c.junkBeforeLocator, 'j');
        WriteFile(Prog() / "Game.pak", std::string(c.junkBefore, 'j') + bytes);
        EXPECT_EQ(PakMount((Prog() / "Game.pak").string(), nullptr, false), c.mounted);
        EXPECT_EQ(PakRead("strings.txt"), c.mounted ? "game" : "<missing>");
        const std::string log = ReadFileBytes(Root() / "log.txt");
        SetDataFolder(L"");
        EXPECT_EQ(log.find("its zip64 directory is corrupt") != std::string::npos, !c.mounted) << log;
    }
}

// Junk that ends in an empty zip directory opens as an archive with nothing in it; the log names such a pak, and
// only such a pak.
TEST_F(PakFileSystemTest, APakThatHoldsNoFilesIsNamedInTheLog)
{
    SetDataFolder(Root().wstring());
    // The end record alone: its signature and eighteen bytes of zero counts, offsets and comment length.
    const std::string emptyDirectory = std::string("PK\x05\x06") + std::string(18, '\0');
    WriteFile(Prog() / "Game.pak", std::string(300, 'j') + emptyDirectory);
    Pack("Game_en", Prog() / "Game_en.pak");
    Mount({"en"}, "");
    const std::string log = ReadFileBytes(Root() / "log.txt");
    SetDataFolder(L"");
    EXPECT_NE(log.find("Pak archive '" + (Prog() / "Game.pak").string() + "' holds no files"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Game_en.pak' holds no files"), std::string::npos) << log;
    EXPECT_EQ(PakRead("strings.txt"), "en");
}

// PhysicsFS inflates every entry it is given, so a file stored by another method (bzip2 here, written by Python's
// zipfile) would read as junk: the mount names such a pak, and the file is refused as if absent; the pak's other
// files read as usual, under a mount point too.
TEST_F(PakFileSystemTest, FilesStoredByAnUnknownMethodAreRefused)
{
    SetDataFolder(Root().wstring());
    const fs::path pak = Root() / "bzip2.pak";
    ASSERT_TRUE(RunTool(Root(), {"python3", "-c",
                                 "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    z.writestr('data/strings.txt', 'deflated', zipfile.ZIP_DEFLATED)\n"
                                 "    z.writestr('data/level.xml', '<level/>' * 100, zipfile.ZIP_BZIP2)\n",
                                 pak.string()}));
    for (const char* mountPoint : {static_cast<const char*>(nullptr), "/mods"}) {
        SCOPED_TRACE(mountPoint ? mountPoint : "root");
        const std::string prefix = mountPoint ? "mods/" : "";
        ASSERT_TRUE(PakMount(pak.string(), mountPoint, false));
        EXPECT_EQ(PakRead(prefix + "data/strings.txt"), "deflated");
        EXPECT_TRUE(PakFileExists((prefix + "data/level.xml").c_str()));
        EXPECT_EQ(PakFileOpen((prefix + "Data/Level.xml").c_str(), "rb"), nullptr);
        PakFileSystemShutdown();
        ASSERT_TRUE(PakFileSystemInit(nullptr));
    }
    const std::string log = ReadFileBytes(Root() / "log.txt");
    SetDataFolder(L"");
    EXPECT_NE(log.find("Pak archive '" + pak.string() +
                       "': 1 files are compressed by a method other than deflate (the first 'data/level.xml')"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("File 'mods/data/level.xml' not opened"), std::string::npos) << log;
}

// A pak added to by a zip tool holds a name twice: made on Windows with "\\" in its names and patched with "/"
// names, or a name written again by Python's zipfile (the first time by bzip2, which no longer matters).
// PhysicsFS refuses such an archive as corrupt; it is mounted with each name read from its last entry, and the log
// names the repeated files.
TEST_F(PakFileSystemTest, APakHoldingANameTwiceServesItsLastEntry)
{
    SetDataFolder(Root().wstring());
    const fs::path patched = Root() / "patched.pak", twice = Root() / "twice.pak";
    ASSERT_TRUE(RunTool(Root(), {"python3", "-W", "ignore", "-c",
                                 "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    for name, text in (('data\\\\level.xml', 'old'), ('data\\\\strings.txt', 'kept')):\n"
                                 "        info = zipfile.ZipInfo(name)\n"
                                 "        info.create_system = 0\n"
                                 "        info.compress_type = zipfile.ZIP_DEFLATED\n"
                                 "        z.writestr(info, text)\n"
                                 "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                                 "    z.writestr('data/level.xml', 'first' * 50, zipfile.ZIP_BZIP2)\n"
                                 "    z.writestr('data/strings.txt', 'kept', zipfile.ZIP_DEFLATED)\n"
                                 "    z.writestr('data/level.xml', 'new', zipfile.ZIP_DEFLATED)\n",
                                 patched.string(), twice.string()}));
    fs::create_directories(Root() / "patch" / "data");
    std::ofstream(Root() / "patch" / "data" / "level.xml", std::ios::binary) << "new";
    ASSERT_TRUE(RunTool(Root() / "patch", {"zip", "-q", "-X", patched.string(), "data/level.xml"}));
    for (const fs::path& pak : {patched, twice}) {
        SCOPED_TRACE(pak.filename().string());
        ASSERT_TRUE(PakMount(pak.string(), nullptr, false));
        EXPECT_EQ(PakRead("data/level.xml"), "new");
        EXPECT_EQ(PakRead("data/strings.txt"), "kept");
        PakFileSystemShutdown();
        ASSERT_TRUE(PakFileSystemInit(nullptr));
    }
    const std::string log = ReadFileBytes(Root() / "log.txt");
    SetDataFolder(L"");
    for (const fs::path& pak : {patched, twice})
        EXPECT_NE(log.find("Pak archive '" + pak.string() +
                           "' holds 1 file names more than once (the first 'data/level.xml')"),
                  std::string::npos)
            << log;
    EXPECT_EQ(log.find("compressed by a method other than deflate"), std::string::npos) << log;
}

// The log names the first file of each kind with the pak or folder that served it, once for each start of the layer.
TEST_F(PakFileSystemTest, TheFirstFileOfEachKindIsNamedWithWhereItCameFrom)
{
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t found = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    SetDataFolder(Root().wstring());
    Pack("Game", Prog() / "Game.pak");
    WriteFile(Prog() / "loose.txt", "loose");
    Mount({"en"}, "");
    for (int run = 0; run < 2; ++run) {
        PakNoteFirstRead("text", "Strings.TXT");
        PakNoteFirstRead("text", "loose.txt");
        PakNoteFirstRead("loose text", "loose.txt");
        PakNoteFirstRead("missing text", "nothing.txt");
        {
            // Work done ahead on a helper thread is read under a quiet log; its first file is named all the same.
            const QuietLogScope quiet;
            PakNoteFirstRead("text read ahead", "strings.txt");
        }
        if (run == 0) {
            // A new start of the layer names each kind again.
            PakFileSystemShutdown();
            ASSERT_TRUE(PakFileSystemInit(nullptr));
            Mount({"en"}, "");
        }
    }
    const std::string log = ReadFileBytes(Root() / "log.txt");
    SetDataFolder(L"");
    EXPECT_EQ(count(log, "First text: Strings.TXT, read from " + (Prog() / "Game.pak").string() + "\n"), 2u) << log;
    EXPECT_EQ(count(log, "First text: loose.txt"), 0u) << log;
    EXPECT_EQ(count(log, "First loose text: loose.txt, read from " + Prog().string() + "\n"), 2u) << log;
    EXPECT_EQ(count(log, "First missing text: nothing.txt, read from nowhere in the search path"), 2u) << log;
    EXPECT_EQ(count(log, "First text read ahead: strings.txt"), 2u) << log;
}

TEST_F(PakFileSystemTest, DevelopmentLayoutAppendsLanguageThenCommonFoldersNearThenFar)
{
    for (const fs::path& tree : {Root() / "w" / "x" / "y" / "games" / "data", Root() / "games" / "data"}) {
        fs::create_directories(tree);
        fs::copy(PakFixtures() / "Game", tree / "Game", fs::copy_options::recursive);
        fs::copy(PakFixtures() / "Game_de", tree / "Game_de", fs::copy_options::recursive);
    }
    WriteFile(Root() / "games" / "data" / "Game" / "far.txt", "far");

    const PakMountResult result = Mount({"en"}, "de");
    EXPECT_FALSE(result.releaseLayout);
    EXPECT_EQ(result.language, "de");
    EXPECT_EQ(Mounted(), (std::vector<std::string>{"w/x/y/prog", "w/x/y/games/data/Game_de", "w/x/y/games/data/Game",
                                                   "games/data/Game_de", "games/data/Game"}));
    EXPECT_EQ(PakRead("strings.txt"), "de");
    EXPECT_EQ(PakRead("far.txt"), "far");
}

TEST_F(PakFileSystemTest, NamesResolveWithAnySeparatorAndLetterCase)
{
    Pack("Game", Prog() / "Game.pak");
    fs::copy(PakFixtures() / "Game", Prog() / "loose", fs::copy_options::recursive);
    Mount({}, "");

    const struct
    {
        const char* name;
        const char* content;
    } cases[] = {
        {"Properties\\Menu\\Main.xml", "<menu/>\n"},
        {"properties/menu/main.xml", "<menu/>\n"},
        {"Sounds\\Click.OGG", "click"},
        {"sounds/click.ogg", "click"},
        {"SOUNDS//CLICK.ogg", "click"},
        {"./Sounds/Click.OGG", "click"},
        {"LOOSE\\SOUNDS\\click.ogg", "click"},
        {"loose/Properties/MENU/Main.XML", "<menu/>\n"},
        {"sounds", "<missing>"},
        {"sounds/nothing.ogg", "<missing>"},
        {"../prog/strings.txt", "<missing>"},
        {"", "<missing>"},
    };
    // A load's folder listings answer the same: without them, with them fresh, and with them already taken.
    PakListingCache listings;
    for (PakListingCache* cache : {static_cast<PakListingCache*>(nullptr), &listings, &listings}) {
        const PakListingScope scope(cache);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cache ? " with listings" : ""));
            EXPECT_EQ(PakRead(c.name), c.content);
            EXPECT_EQ(PakFileExists(c.name), std::string(c.content) != "<missing>" || std::string(c.name) == "sounds");
        }
    }

    const std::string overlong(kPakMaxNameBytes, 'a');
    EXPECT_EQ(PakFileOpen(overlong.c_str(), "rb"), nullptr);
    EXPECT_FALSE(PakFileExists(overlong.c_str()));
    EXPECT_EQ(PakFileOpen(nullptr, "rb"), nullptr);
    EXPECT_FALSE(PakFileExists(nullptr));

    PakFile* wide = PakFileOpenWide(L"Sounds\\CLICK.ogg", L"rb");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(PakFileClose(wide), 0);
    const std::wstring overlongWide(kPakMaxWideNameBytes / 2, L'\u00e9');
    EXPECT_EQ(PakFileOpenWide(overlongWide.c_str(), L"rb"), nullptr);

    // A listing cached before a mount must not hide what the mount adds.
    EXPECT_FALSE(PakFileExists("Extra/New.txt"));
    WriteFile(Root() / "extra" / "Extra" / "new.txt", "new");
    ASSERT_TRUE(PakMount((Root() / "extra").string(), nullptr, true));
    EXPECT_EQ(PakRead("EXTRA/NEW.TXT"), "new");
}

TEST_F(PakFileSystemTest, ALoadsListingsAnswerForMissingFilesAndTheNextLoadSeesFilesPutBesideThePak)
{
    Pack("Game", Prog() / "Game.pak");
    Mount({}, "");
    const fs::path loose = Prog() / "Sounds";

    PakListingCache first;
    {
        const PakListingScope scope(&first);
        // A name in a listed folder is answered from the listing; names the listings cannot vouch for (no folder,
        // "." or ".." elements, a folder that is not there) go the full way.
        EXPECT_TRUE(first.ShowsMissing("Sounds\\Boom.ogg"));
        EXPECT_FALSE(first.ShowsMissing("sounds/CLICK.ogg"));
        EXPECT_FALSE(first.ShowsMissing("strings.txt"));
        EXPECT_FALSE(first.ShowsMissing("./sounds/boom.ogg"));
        EXPECT_FALSE(first.ShowsMissing("sounds/../sounds/boom.ogg"));
        EXPECT_TRUE(first.ShowsMissing("nowhere/boom.ogg"));
        EXPECT_EQ(PakRead("sounds/boom.ogg"), "<missing>");
    }
    // Put beside the pak, in a folder that the pak also has: the next load finds it.
    WriteFile(loose / "boom.ogg", "boom");
    PakListingCache second;
    {
        const PakListingScope scope(&second);
        EXPECT_FALSE(second.ShowsMissing("Sounds/BOOM.ogg"));
        EXPECT_EQ(PakRead("Sounds/boom.ogg"), "boom");
        EXPECT_EQ(PakRead("sounds/click.ogg"), "click");
        // A mount while a load runs drops its listings.
        WriteFile(Root() / "extra" / "sounds" / "late.ogg", "late");
        ASSERT_TRUE(PakMount((Root() / "extra").string(), nullptr, true));
        EXPECT_EQ(PakRead("sounds/late.ogg"), "late");
    }
}

TEST_F(PakFileSystemTest, NamesResolveFromTwoThreadsAtOnce)
{
    // The resource loader thread opens files while the main thread does.
    Pack("Game", Prog() / "Game.pak");
    Mount({}, "");
    auto work = [](const char* name, std::string* seen) {
        for (int i = 0; i < 200 && *seen == "click"; ++i)
            *seen = PakRead(name);
    };
    std::string first = "click", second = "click";
    std::thread loader(work, "SOUNDS/CLICK.OGG", &first);
    work("Sounds\\click.ogg", &second);
    loader.join();
    EXPECT_EQ(first, "click");
    EXPECT_EQ(second, "click");
}

TEST_F(PakFileSystemTest, ReadSeekTellAndEnd)
{
    Pack("Game", Prog() / "Game.pak");
    Mount({}, "");
    PakFile* f = PakFileOpen("numbers.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PakFileLength(f), 10);

    const struct
    {
        std::int64_t offset;
        int origin;
        int result; // -1 refused, 0 not set, 1 set
        std::int64_t position;
    } seeks[] = {
        {3, 0, 1, 3},    {2, 1, 1, 5},   {-1, 2, 1, 9},   {0, 2, 1, 10},         {-11, 2, 0, 10},
        {-20, 1, 0, 10}, {4, 3, -1, 10}, {0, -1, -1, 10}, {LLONG_MAX, 1, 0, 10}, {1, 0, 1, 1},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        const int r = PakFileSeek(f, s.offset, s.origin);
        EXPECT_EQ(r < 0 ? -1 : (r ? 1 : 0), s.result);
        EXPECT_EQ(PakFileTell(f), s.position);
    }

    char buf[16] = {};
    EXPECT_EQ(PakFileEof(f), 0);
    EXPECT_EQ(PakFileRead(buf, 4, 3, f), 2u) << "9 bytes left make two whole items";
    EXPECT_EQ(std::string(buf, 9), "123456789");
    EXPECT_EQ(PakFileEof(f), -1);
    EXPECT_EQ(PakFileRead(buf, 1, 1, f), 0u);
    PakFileSeek(f, 0, 0);
    EXPECT_EQ(PakFileRead(buf, SIZE_MAX / 2, 4, f), 0u) << "size times count overflows";
    EXPECT_EQ(PakFileRead(buf, 0, 4, f), 0u);
    EXPECT_EQ(PakFileTell(f), 0);
    EXPECT_EQ(PakFileClose(f), 0);

    EXPECT_EQ(PakFileClose(nullptr), -1);
    EXPECT_EQ(PakFileSeek(nullptr, 0, 0), -1);
    EXPECT_EQ(PakFileTell(nullptr), -1);
    EXPECT_EQ(PakFileEof(nullptr), -1);
    EXPECT_EQ(PakFileRead(buf, 1, 1, nullptr), 0u);
}

// A broken pak may state a length of petabytes for a few bytes: seeks within the data that is there still work,
// and one to 4 GiB or beyond (the end among them) is refused rather than left to spin.
TEST_F(PakFileSystemTest, SeeksFarIntoAFileOfABrokenPakAreRefused)
{
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += "0123456789";
    WriteFile(Root() / "pak" / "far.txt", text);
    const std::int64_t stated = std::int64_t(1) << 50;
    ASSERT_TRUE(MakeZipStatingLength(Root() / "pak", "far.txt", Prog() / "Game.pak", std::uint64_t(stated)));
    Mount({}, "");
    PakFile* f = PakFileOpen("far.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PakFileLength(f), stated);

    const struct
    {
        std::int64_t offset;
        int origin;
        int result;
        std::int64_t position;
    } seeks[] = {
        {5, 0, 1, 5},
        {0, 2, 0, 5},
        {-10, 2, 0, 5},
        {std::int64_t(1) << 32, 0, 0, 5},
        {(std::int64_t(1) << 32) - 5, 1, 0, 5},
        {600, 0, 1, 600},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        EXPECT_EQ(PakFileSeek(f, s.offset, s.origin) ? 1 : 0, s.result);
        EXPECT_EQ(PakFileTell(f), s.position);
    }
    char buf[64] = {};
    EXPECT_EQ(PakFileRead(buf, 1, sizeof buf, f), 40u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(PakFileClose(f), 0);
}

// Files larger than the buffer an archive is read through, one stored and one deflated, read side by side in
// pieces of every size, with seeks back and forth and across the ends of the buffer: every byte as written.
TEST_F(PakFileSystemTest, LargeFilesReadTogetherInPiecesWithSeeksGiveTheirBytes)
{
    const fs::path folder = Root() / "large";
    fs::create_directories(folder);
    std::string bytes[2];
    unsigned seed = 7;
    for (std::string& b : bytes) {
        b.resize(200 * 1000 + 13);
        for (char& c : b)
            c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    }
    // Text-like bytes for the deflated one, so that zip does compress it.
    for (std::size_t k = 0; k < bytes[1].size(); ++k)
        bytes[1][k] = static_cast<char>('a' + (bytes[1][k] & 7));
    for (int i = 0; i < 2; ++i)
        std::ofstream(folder / ("file" + std::to_string(i) + ".bin"), std::ios::binary) << bytes[i];
    const fs::path pak = Prog() / "Game.pak";
    ASSERT_TRUE(RunTool(folder, {"zip", "-q", "-X", "-0", pak.string(), "file0.bin"}));
    ASSERT_TRUE(RunTool(folder, {"zip", "-q", "-X", "-9", pak.string(), "file1.bin"}));
    Mount({}, "");

    PakFile* files[2] = {PakFileOpen("file0.bin", "rb"), PakFileOpen("file1.bin", "rb")};
    ASSERT_NE(files[0], nullptr);
    ASSERT_NE(files[1], nullptr);
    const std::int64_t starts[] = {0, 1, 32767, 32768, 65530, 40000, 5, 199000, 100000, 3};
    const std::size_t sizes[] = {1, 7, 4096, 32768, 40000, 65536, 2, 70000, 13, 1000};
    std::vector<char> got(70000);
    for (std::size_t step = 0; step < std::size(starts); ++step) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message()
                         << "file " << i << " at " << starts[step] << ", " << sizes[step] << " bytes");
            ASSERT_GT(PakFileSeek(files[i], starts[step], 0), 0);
            const std::size_t expected =
                std::min(sizes[step], bytes[i].size() - static_cast<std::size_t>(starts[step]));
            ASSERT_EQ(PakFileRead(got.data(), 1, sizes[step], files[i]), expected);
            EXPECT_EQ(std::string(got.data(), expected),
                      bytes[i].substr(static_cast<std::size_t>(starts[step]), expected));
            EXPECT_EQ(PakFileTell(files[i]), starts[step] + static_cast<std::int64_t>(expected));
        }
    }
    for (PakFile* f : files)
        EXPECT_EQ(PakFileClose(f), 0);
}

TEST_F(PakFileSystemTest, StreamHoldsTheWholeFileAndRefusesWrites)
{
    Pack("Game", Prog() / "Game.pak");
    Mount({}, "");

    ipakstream numbers;
    ASSERT_TRUE(numbers.Open(L"NUMBERS.BIN"));
    std::istream in(&numbers);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(numbers.sputc('x'), std::char_traits<char>::eof());
    EXPECT_EQ(numbers.pubsync(), -1);

    ipakstream empty;
    ASSERT_TRUE(empty.Open(L"empty.bin"));
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.sgetc(), std::char_traits<char>::eof());

    ipakstream missing;
    EXPECT_FALSE(missing.Open(L"nothing.bin"));
    EXPECT_FALSE(numbers.Open(L"nothing.bin")) << "a failed open drops the earlier image";
    EXPECT_EQ(numbers.sgetc(), std::char_traits<char>::eof());

    PakFile* f = PakFileOpen("strings.txt", "rb");
    ASSERT_NE(f, nullptr);
    ipakstream fromHandle(f);
    EXPECT_EQ(PakFileClose(f), 0) << "the caller keeps the handle";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(&fromHandle), {}), "game");
}

} // namespace
