#include "tests/engine/content/ContentTestSupport.h"

#include "tools/pfx/PfxArchiveWriter.h"

#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResInstance.h"
#include "engine/content/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Nimbo::CelAnimation;
using Nimbo::ResourceManager;

namespace {

using ResourceManagerTest = ContentTest;

// Holds sounds in the lowest free ids; files whose name holds "broken" do not load.
class SlotSounds : public RecordingSoundManager
{
public:
    bool LoadSoundIntoFreeId(const std::string& path, int& id) override
    {
        id = -1;
        for (int free = 0; free < capacity && id < 0; ++free)
            if (!slots.count(free))
                id = free;
        if (id < 0)
            return false;
        if (path.find("broken") != std::string::npos)
            id = -1;
        else
            slots[id] = path;
        return true;
    }
    void UnloadSound(int id) override { slots.erase(id); }
    std::map<int, std::string> slots;
    int capacity = 256;
};

} // namespace

TEST_F(ResourceManagerTest, ManifestRecordsCarryEveryAttribute)
{
    Manifest(R"(<SetDefaults path="images\" idprefix="IMAGE_"/>
<Image path="a/b/c"/>
<Image id="FULL" path="full.png" rows="2x" cols=" 3" iPhoneSpecific="TRUE" pcOnly="1" iPhoneScale="0.5" format="HQ"
       W="10.5" H="wide" HotSpotX="0x10" HotSpotY="-3"/>
<Image id="GRID" path="grid" rows="0" cols="-2" iPhoneScale="x" format="low" iPhoneSpecific="" pcOnly="tr"/>
<SetDefaults path="" idprefix=""/>
<Font id="F" path="f.txt" corScaleX="1.5" corScaleY="?" upper="yes" filtering="1" correctCharWidths="false"/>
<Sound path="sounds\click.wav"/>
<Music id="THEME" path="music/theme"/>)");
    const auto* plain = ImageRecord("IMAGE_c");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->path, "images/a/b/c");
    EXPECT_EQ(plain->group, "G");

    const auto* full = ImageRecord("IMAGE_FULL");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->path, "images/full.png");
    EXPECT_EQ(full->rows, 2);
    EXPECT_EQ(full->cols, 3);
    EXPECT_TRUE(full->iPhoneSpecific);
    EXPECT_TRUE(full->pcOnly);
    EXPECT_FLOAT_EQ(full->iPhoneScale, 0.5f);
    EXPECT_TRUE(full->highQuality);
    EXPECT_FLOAT_EQ(full->W, 10.5f);
    EXPECT_FLOAT_EQ(full->H, -1.0f);
    EXPECT_EQ(full->hotSpotX, 16);
    EXPECT_EQ(full->hotSpotY, -3);
    EXPECT_EQ(full->animation.type, CelAnimation::kNone);

    // Rows and columns of 0 or less would divide by zero when cels are measured.
    const auto* grid = ImageRecord("IMAGE_GRID");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rows, 1);
    EXPECT_EQ(grid->cols, 1);
    EXPECT_FLOAT_EQ(grid->iPhoneScale, 0.46875f);
    EXPECT_FALSE(grid->highQuality);
    // Only the whole words (or 1 and 0) count: an empty value or the start of "true" is false.
    EXPECT_FALSE(grid->iPhoneSpecific);
    EXPECT_FALSE(grid->pcOnly);

    const auto& font = static_cast<const ResourceManager::FontRes&>(*manager_->GetFontTable().at("F"));
    EXPECT_EQ(font.path, "f.txt");
    EXPECT_FLOAT_EQ(font.corScaleX, 1.5f);
    EXPECT_FLOAT_EQ(font.corScaleY, 1.0f);
    EXPECT_FALSE(font.upper);
    EXPECT_TRUE(font.filtering);
    EXPECT_FALSE(font.correctCharWidths);
    EXPECT_EQ(manager_->GetSoundTable().count("click"), 1u);
    EXPECT_EQ(manager_->GetMusic("THEME"), "music/theme");
    // A complete manifest leaves only the report of its end, which marks nothing as failed.
    EXPECT_FALSE(manager_->HadError());
}

TEST_F(ResourceManagerTest, ReportsCarryTheLineAndFileAndStopTheManifest)
{
    struct Case
    {
        const char* body;
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"<Image/>", "No path specified.", 3},
        {"<Image path=\"a\"/>\n<Image path=\"x/a\"/>", "Resource already defined.", 4},
        {"<Image path=\"a\" anim=\"Loop\"/>", "Invalid animation type.", 3},
        {"<Picture path=\"a\"/>", "Invalid Section 'Picture'", 3},
        {"<Image path=\"a\"><Image path=\"b\"/></Image>", "Unexpected element found.", 3},
    };
    for (const auto& c : cases) {
        auto manager = std::make_shared<ResourceManager>();
        system_.m_resourceManager = manager_ = manager;
        Write("bad.xml", std::string("<ResourceManifest>\n<Resources id=\"G\">\n") + c.body +
                             "\n<Image path=\"after\"/>\n</Resources>\n</ResourceManifest>\n");
        EXPECT_TRUE(manager->LoadManifest("bad.xml")) << c.body;
        EXPECT_EQ(manager->GetLastError(), "ResourceManager::" + std::string(c.message) + " on Line " +
                                               std::to_string(c.line) + " in File 'bad.xml'")
            << c.body;
        EXPECT_FALSE(manager->HasImage("after")) << c.body;
    }
    // The same id in two tables is allowed; an invalid animation type leaves its record declared.
    auto manager = std::make_shared<ResourceManager>();
    system_.m_resourceManager = manager_ = manager;
    Manifest("<Image path=\"click\"/>\n<Sound path=\"click\"/>\n<Image id=\"A\" path=\"a\" anim=\"spin\"/>");
    EXPECT_TRUE(manager->HasImage("click"));
    EXPECT_EQ(manager->GetSoundTable().count("click"), 1u);
    EXPECT_TRUE(manager->HasImage("A"));
}

TEST_F(ResourceManagerTest, MissingMalformedAndForeignManifestsAnswerTrueWithAnErrorText)
{
    EXPECT_TRUE(manager_->LoadManifest("nowhere.xml"));
    EXPECT_EQ(manager_->GetLastError().rfind("ResourceManager::", 0), 0u);
    EXPECT_FALSE(manager_->HadError());

    // A foreign root is reported, and the sections inside it are read all the same.
    Write("foreign.xml", "<Root>\n<Resources id=\"G\"><Image path=\"a\"/></Resources>\n</Root>\n");
    EXPECT_TRUE(manager_->LoadManifest("foreign.xml"));
    EXPECT_TRUE(manager_->HasImage("a"));

    const char* hostile[] = {
        "<ResourceManifest><Resources id=\"G\"><Image path=\"b\" rows=\"99999999999\" cols=\"99999999999\" "
        "anim=\"pingpong\" framedelay=\"-5\"/>",
        "<ResourceManifest><Resources><Image path=\"c\"/></Resources></ResourceManifest>",
        "<ResourceManifest><Resources id=\"G\">text<Image path=\"d\"/></Resources></ResourceManifest>",
        "<ResourceManifest><Resources id=\"G\"><Image path=\"e\" perframedelay=\",,-1,x,2147483648\" "
        "framemap=\"9,-4\" anim=\"loop\"/></Resources></ResourceManifest>",
        "\xff\xfe<\x00",
        "",
    };
    for (const char* text : hostile) {
        Write("hostile.xml", text);
        EXPECT_TRUE(manager_->LoadManifest("hostile.xml")) << text;
    }
    // Huge grids are clamped, so a ping-pong cannot ask for billions of frames.
    const auto* huge = ImageRecord("b");
    ASSERT_NE(huge, nullptr);
    EXPECT_LE(huge->animation.frameMap.size(), 131072u);
    EXPECT_EQ(huge->animation.frameDelay, 1);
    // A frame map that names cels outside the grid still gives a cel without reading past anything.
    const auto* mapped = ImageRecord("e");
    ASSERT_NE(mapped, nullptr);
    for (int t = -5; t < 50; ++t)
        mapped->animation.GetCel(t);
}

TEST_F(ResourceManagerTest, CelAnimationsFollowTheirTimings)
{
    struct Case
    {
        const char* attributes;
        std::vector<int> frameMap;
        int celCount;
        int total;
        std::vector<std::pair<int, int>> timeToCel;
    };
    const Case cases[] = {
        {R"(cols="4" anim="pingpong" framedelay="10")",
         {0, 1, 2, 3, 2, 1},
         6,
         60,
         {{0, 0}, {35, 3}, {45, 2}, {59, 1}, {61, 0}}},
        {R"(cols="4" anim="once" framedelay="10")", {}, 4, 40, {{15, 1}, {39, 3}, {400, 3}, {-7, 0}}},
        {R"(cols="3" anim="loop" framedelay="3" perframedelay="5,0,7")", {}, 3, 15, {{4, 0}, {6, 1}, {8, 2}, {21, 1}}},
        {R"(rows="2" cols="2" anim="loop" framedelay="2" begindelay="10" enddelay="6")",
         {},
         4,
         20,
         {{9, 0}, {10, 1}, {13, 2}, {14, 3}, {19, 3}}},
        {R"(cols="3" anim="pingpong" framedelay="4" pongdelay="20")", {0, 1, 2, 1}, 4, 32, {{8, 2}, {27, 2}, {28, 1}}},
        {R"(cols="8" anim="once" framedelay="5" framemap="7,6,5")", {7, 6, 5}, 3, 15, {{0, 7}, {11, 5}, {99, 5}}},
    };
    for (const auto& c : cases) {
        auto manager = std::make_shared<ResourceManager>();
        system_.m_resourceManager = manager_ = manager;
        Manifest(std::string("<Image id=\"A\" path=\"a\" ") + c.attributes + "/>");
        const auto* record = ImageRecord("A");
        ASSERT_NE(record, nullptr) << c.attributes;
        EXPECT_EQ(record->animation.frameMap, c.frameMap) << c.attributes;
        EXPECT_EQ(record->animation.celCount, c.celCount) << c.attributes;
        EXPECT_EQ(record->animation.totalTime, c.total) << c.attributes;
        for (const auto& step : c.timeToCel)
            EXPECT_EQ(record->animation.GetCel(step.first), step.second) << c.attributes << " at " << step.first;
    }
}

TEST_F(ResourceManagerTest, ImagesAreFoundByIdOrByPathAndUndeclaredPathsAreDeclared)
{
    Manifest(R"(<SetDefaults path="images" idprefix="IMAGE_"/>
<Image id="LOGO" path="Title/Logo" cols="2" rows="4" HotSpotX="3" HotSpotY="4" anim="loop" framedelay="5"/>)");
    auto byId = manager_->GetImage("IMAGE_LOGO");
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(manager_->GetImage("images\\title/LOGO.png"), byId);
    EXPECT_EQ(manager_->GetImagePtr("IMAGE_LOGO"), byId.get());
    // The picture was read with its alpha companion beside it, and the record now answers for the image.
    EXPECT_EQ(static_cast<LoadingImage&>(*byId).loads,
              std::vector<std::string>{"images/Title/Logo|images/Title/Logo_"});
    EXPECT_FLOAT_EQ(byId->GetCelWidth(), 32.0f);
    EXPECT_FLOAT_EQ(byId->GetCelHeight(), 8.0f);
    EXPECT_EQ(byId->GetHotSpotX(), 3);
    EXPECT_EQ(byId->GetHotSpotY(), 4);
    EXPECT_EQ(byId->GetAnimationFrame(12), 2);

    auto loose = manager_->GetImage("sprites/star.png", true);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(manager_->HasImage("sprites/star"));
    EXPECT_EQ(manager_->GetImage("sprites/star.png"), loose);
    // Without the alpha flag's companion the picture is named as its own alpha.
    EXPECT_EQ(static_cast<LoadingImage&>(*loose).loads, std::vector<std::string>{"sprites/star|sprites/star"});
    // A file that cannot be read keeps its stand-in picture: the look-up still answers.
    auto standIn = manager_->GetImage("missing/file");
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->IsStandIn());
    EXPECT_FALSE(byId->IsStandIn());
    EXPECT_EQ(manager_->GetImage(""), nullptr);
    EXPECT_EQ(manager_->GetImagePtr(""), nullptr);

    // Without a renderer no image can be made.
    system_.m_renderer.reset();
    EXPECT_EQ(manager_->GetImage("other"), nullptr);
}

TEST_F(ResourceManagerTest, TypedGettersThrowWithTheirMessages)
{
    Manifest("<Music id=\"M\" path=\"m\"/>");
    struct Case
    {
        std::function<void()> call;
        std::string text;
    };
    const Case cases[] = {
        {[this] { manager_->GetSound("S"); }, "Sound resource not found: S"},
        {[this] { manager_->GetMusic("X"); }, "Music resource not found: X"},
        {[this] { manager_->GetFont("F"); }, "Font resource not found: F"},
        {[this] { manager_->GetParticleSystem("P"); }, "Particle resource not found: P"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.text;
        } catch (const Nimbo::ResourceManagerException& e) {
            EXPECT_EQ(e.GetText(), c.text);
            EXPECT_EQ(manager_->GetLastError(), c.text);
        }
    }
    EXPECT_EQ(manager_->GetMusic("M"), "m");
}

// A damaged font is stood in for by the default font once its load has failed, so that its labels and text fields
// still work; until its group loads, and after it unloads, it has none.
TEST_F(ResourceManagerTest, AFontThatFailsToLoadIsStoodInForByTheDefaultFont)
{
    const std::string description = "Define CharList\n('A');\nDefine WidthList\n(4);\n"
                                    "Define RectList\n((0, 0, 4, 4));\nDefine OffsetList\n((0, 0));\n"
                                    "CreateLayer               Main;\n"
                                    "LayerSetImage             Main 'Good';\n"
                                    "LayerSetAscent            Main 4;\n"
                                    "LayerSetAscentPadding     Main 0;\n"
                                    "LayerSetLineSpacingOffset Main 0;\n"
                                    "LayerSetPointSize         Main 4;\n";
    Write("fonts/Good.txt", description);
    Write("fonts/Cut.txt", description.substr(0, 20));
    Manifest(R"(<Font id="FONT_CUT" path="fonts/Cut.txt"/><Font id="FONT_DEFAULT" path="fonts/Good.txt"/>)");
    EXPECT_EQ(manager_->FindFont("FONT_CUT"), nullptr);
    manager_->LoadGroup("G");
    Nimbo::Font* good = manager_->FindFont("FONT_DEFAULT");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(manager_->FindFont("FONT_CUT"), good);
    EXPECT_EQ(manager_->GetFont("FONT_CUT"), good);
    manager_->UnloadGroup("G");
    EXPECT_EQ(manager_->FindFont("FONT_CUT"), nullptr);
    EXPECT_EQ(manager_->GetDefaultFont(), nullptr);
}

TEST_F(ResourceManagerTest, SoundsTakeFreeIdsAndGiveThemBackWhenTheirGroupUnloads)
{
    auto sounds = std::make_shared<SlotSounds>();
    system_.m_soundManager = sounds;
    Manifest(R"(<SetDefaults path="sounds"/><Sound id="A" path="a"/><Sound id="B" path="broken"/><Image path="p"/>
<Font id="F1" path="f1"/><Font id="F2" path="f2"/>)");
    EXPECT_EQ(manager_->CountGroupResources("G"), 5);
    EXPECT_TRUE(manager_->LoadGroup("G"));
    EXPECT_EQ(manager_->GetSound("A"), 0);
    EXPECT_EQ(manager_->GetSound("B"), -1);
    EXPECT_NE(manager_->GetLastError().find("Failed to load"), std::string::npos);
    // An undeclared path is declared and loaded into the next free id.
    EXPECT_EQ(manager_->GetSoundId("sounds/extra.ogg"), 1);
    EXPECT_EQ(manager_->GetSoundId("sounds/extra.ogg"), 1);
    EXPECT_EQ(manager_->GetSoundId(""), -1);

    EXPECT_EQ(manager_->UnloadGroup("G"), 1);
    EXPECT_EQ(manager_->GetSound("A"), -1);
    EXPECT_EQ(sounds->slots, (std::map<int, std::string>{{1, "sounds/extra.ogg"}}));
    EXPECT_EQ(manager_->UnloadGroup("G"), 0);

    // With every id taken a sound stays unloaded without a report.
    sounds->capacity = 0;
    EXPECT_EQ(manager_->GetSoundId("sounds/late"), -1);
}

// A picture's load asks the file layer about more files than it finds (other extensions, the alpha companion);
// within a group load those answers come from the load's folder listings, which a later load takes afresh.
TEST_F(ResourceManagerTest, AGroupLoadFindsThePicturesAndCompanionsPutInPlaceSinceTheLastLoad)
{
    class LookingImage : public LoadingImage
    {
    public:
        bool LoadFile(const std::string& path, const std::string& alphaPath) override
        {
            for (const std::string& name : {path, alphaPath})
                found += Nimbo::PakFileExists((name + ".png").c_str()) ? '+' : '-';
            return LoadingImage::LoadFile(path, alphaPath);
        }
        std::string found;
    };
    class LookingRenderer : public LoadingRenderer
    {
    public:
        std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<LookingImage>(); }
    };
    system_.m_renderer = std::make_shared<LookingRenderer>();
    Write("pics/a.png", "a");
    Manifest(R"(<Image id="A" path="pics/a"/><Image id="B" path="Pics\B"/>)");
    auto found = [this](const char* id) { return static_cast<LookingImage&>(*ImageRecord(id)->image).found; };

    ASSERT_TRUE(manager_->LoadGroup("G"));
    EXPECT_EQ(found("A"), "+-");
    EXPECT_EQ(found("B"), "--");
    Write("pics/a_.png", "alpha");
    Write("pics/b.png", "b");
    manager_->UnloadGroup("G");
    ASSERT_TRUE(manager_->LoadGroup("G"));
    EXPECT_EQ(found("A"), "++");
    EXPECT_EQ(found("B"), "+-");

    // Loads run within their caller's listings share them: what is put in place between two of them shows once
    // the caller's run is over.
    {
        Nimbo::PakListingCache listings;
        const Nimbo::PakListingScope scope(&listings);
        manager_->UnloadGroup("G");
        ASSERT_TRUE(manager_->LoadGroup("G"));
        Write("pics/b_.png", "alpha");
        manager_->UnloadGroup("G");
        ASSERT_TRUE(manager_->LoadGroup("G"));
        EXPECT_EQ(found("B"), "+-");
    }
    manager_->UnloadGroup("G");
    ASSERT_TRUE(manager_->LoadGroup("G"));
    EXPECT_EQ(found("B"), "++");

    // A load begun within its caller's listings and stepped on after the caller's run is over lists the folders
    // itself: it neither answers from the caller's listings, kept or gone, nor keeps a link to them.
    for (const bool callerKeepsListings : {true, false}) {
        SCOPED_TRACE(callerKeepsListings ? "the caller keeps its listings" : "the caller's listings are gone");
        const std::string folder = callerKeepsListings ? "late1" : "late2";
        Write(folder + "/c.png", "c");
        Write(folder + "/d.png", "d");
        const std::string c = folder + "c", d = folder + "d";
        Manifest("<Image id=\"" + c + "\" path=\"" + folder + "/c\"/><Image id=\"" + d + "\" path=\"" + folder +
                     "/d\"/>",
                 folder + ".xml");
        manager_->UnloadGroup("G");
        auto caller = std::make_unique<Nimbo::PakListingCache>();
        {
            const Nimbo::PakListingScope scope(caller.get());
            manager_->StartLoadGroup("G");
            while (ImageRecord(c)->image == nullptr)
                ASSERT_TRUE(manager_->LoadNextResource());
        }
        ASSERT_EQ(ImageRecord(d)->image, nullptr);
        if (!callerKeepsListings)
            caller.reset();
        Write(folder + "/d_.png", "alpha");
        while (manager_->LoadNextResource()) {
        }
        EXPECT_EQ(found(c.c_str()), "+-");
        EXPECT_EQ(found(d.c_str()), "++");
    }
}

// What a load of the group will decode, in its order: the fonts' glyph pictures first, then each image with its
// alpha companion; sounds, music and other groups' records are not pictures of it.
TEST_F(ResourceManagerTest, APicturesListFollowsTheGroupsLoadOrder)
{
    Manifest(R"(<SetDefaults path="pics\" idprefix=""/>
<Image id="A" path="a.png"/><Sound id="S" path="s"/><Font id="F1" path="fonts/Sans.txt"/><Image id="B" path="sub/b"/>
<Font id="F2" path="fonts\Bold"/><Music id="M" path="m"/>)");
    EXPECT_EQ(manager_->ListPicturesToLoad("G"),
              (std::vector<std::string>{"pics/fonts\\_Bold", "pics/fonts/_Sans", "pics/a.png", "pics/a_.png",
                                        "pics/sub/b", "pics/sub/b_"}));
    EXPECT_TRUE(manager_->ListPicturesToLoad("Other").empty());
}

// A scene that places an effect whose file is damaged still loads without the effect; an effect no manifest declares
// still fails it.
TEST_F(ResourceManagerTest, ADamagedParticleFileLeavesItsEffectOutOfTheSceneAndTheRestIn)
{
    Pfx::TPfxParticleSystemInfo info;
    info.nEmission = 10.0f;
    info.fLifetime = 1.0f;
    const std::string archive = PfxTools::WriteArchive(info, 5, PfxTools::ArchiveKind::Xml);
    Write("fx/cut.xml", archive.substr(0, archive.size() / 2));
    Manifest(R"(<Particle id="CUT" path="fx/cut.xml"/>)");
    const std::string body = R"(<clip name="Title"><text name="Label" sText="Play"/></clip>)";
    Write("damaged.xml", "<scene><root>" + body + R"(<particle name="Sparks" Path="CUT"/></root></scene>)");
    Write("unknown.xml", "<scene><root>" + body + R"(<particle name="Sparks" Path="NONE"/></root></scene>)");

    const auto withParticles = [] {
        auto scene = Nimbo::Scene::Create();
        scene->SetParticleManager(std::make_shared<Pfx::pfxParticleManager>());
        return scene;
    };
    auto damaged = withParticles();
    ASSERT_TRUE(damaged->Load("damaged.xml"));
    EXPECT_TRUE(damaged->GetRoot()->FindChild("Title"));
    EXPECT_FALSE(damaged->GetRoot()->FindChild("Sparks"));
    EXPECT_FALSE(withParticles()->Load("unknown.xml"));
}

TEST_F(ResourceManagerTest, ParticleSystemsLoadWithTheManifestAndAreHandedOutAsCopies)
{
    Pfx::TPfxParticleSystemInfo info;
    info.nEmission = 10.0f;
    info.fLifetime = 1.0f;
    info.mTextureName = "spark";
    Write("fx/spark.xml", PfxTools::WriteArchive(info, 5, PfxTools::ArchiveKind::Xml));
    ASSERT_NE(manager_->GetImage("fx/spark"), nullptr);
    Manifest(R"(<Particle id="SPARK" path="fx/spark.xml"/><Particle id="GONE" path="fx/none.xml"/>)");
    // The missing file is reported; the record stays declared without a template.
    EXPECT_EQ(manager_->GetParticleTable().size(), 2u);

    auto first = manager_->CreateParticleSystem("SPARK");
    auto second = manager_->GetParticleSystem("SPARK");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetName(), "SPARK");
    EXPECT_TRUE(first->HasTexture());
    EXPECT_EQ(manager_->CreateParticleSystem("GONE"), nullptr);
    EXPECT_EQ(manager_->CreateParticleSystem("NONE"), nullptr);
    EXPECT_EQ(manager_->GetParticleSystem("GONE"), nullptr);
    EXPECT_THROW(manager_->GetParticleSystem("NONE"), Nimbo::ResourceManagerException);

    // A texture the particles load themselves is read with its alpha companion, as any picture by path.
    info.mTextureName = "ember";
    Write("fx/ember.xml", PfxTools::WriteArchive(info, 5, PfxTools::ArchiveKind::Xml));
    Manifest(R"(<Particle id="EMBER" path="fx/ember.xml"/>)", "ember.xml");
    auto ember = manager_->CreateParticleSystem("EMBER");
    ASSERT_NE(ember, nullptr);
    EXPECT_TRUE(ember->HasTexture());
    auto texture = manager_->GetImage("fx/ember");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(static_cast<LoadingImage&>(*texture).loads, std::vector<std::string>{"fx\\ember|fx\\ember_"});
}

// A texture whose file cannot be read leaves the system without texture (it would draw the stand-in pattern); a
// full path the authoring tool wrote is then tried relative to the description's folder.
TEST_F(ResourceManagerTest, AParticleTextureThatCannotBeReadLeavesNoTextureAndAFullPathIsTriedRelative)
{
    // Pictures read only where their file is.
    class FileImage : public LoadingImage
    {
    public:
        bool LoadFile(const std::string& path, const std::string& alphaPath) override
        {
            LoadingImage::LoadFile(path, alphaPath);
            return Nimbo::PakFileExists((path + ".png").c_str());
        }
    };
    class FileRenderer : public LoadingRenderer
    {
    public:
        std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<FileImage>(); }
    };
    system_.m_renderer = std::make_shared<FileRenderer>();
    Write("fx/spark.png", "spark");
    const struct
    {
        const char* id;
        std::string texture;
        bool found;
        std::string nameAfter;
    } cases[] = {
        {"GONE", "gone", false, "gone"},
        {"FULL", (std::filesystem::current_path() / "fx" / "spark").string(), true, ".\\spark"},
        {"FULL_GONE", (std::filesystem::current_path() / "fx" / "gone").string(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Pfx::TPfxParticleSystemInfo info;
        info.nEmission = 10.0f;
        info.fLifetime = 1.0f;
        info.mTextureName = c.texture;
        Write(std::string("fx/") + c.id + ".xml", PfxTools::WriteArchive(info, 5, PfxTools::ArchiveKind::Xml));
        Manifest(std::string("<Particle id=\"") + c.id + "\" path=\"fx/" + c.id + ".xml\"/>",
                 std::string(c.id) + ".xml");
        const auto copy = manager_->CreateParticleSystem(c.id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->HasTexture(), c.found);
        if (!c.nameAfter.empty()) {
            EXPECT_EQ(copy->GetInfo().mTextureName, c.nameAfter);
        }
    }
}

// A texture name that is not UTF-8 and finds no picture leaves the copy without a texture, and nothing throws.
TEST_F(ResourceManagerTest, AParticleTextureNameThatIsNotUtf8FindsNoTexture)
{
    // Zero bytes inside the name keep it from naming a picture, so the name is also tried as a full path.
    const std::string names[] = {std::string("s\0\0\xc8", 4), std::string("/abs/\0\xc3(/s", 10)};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        Pfx::TPfxParticleSystemInfo info;
        info.nEmission = 10.0f;
        info.fLifetime = 1.0f;
        info.mTextureName = names[i];
        const std::string id = "ODD" + std::to_string(i);
        Write("fx/" + id + ".xml", PfxTools::WriteArchive(info, 5, PfxTools::ArchiveKind::Xml));
        Manifest("<Particle id=\"" + id + "\" path=\"fx/" + id + ".xml\"/>", id + ".xml");
        std::shared_ptr<Pfx::pfxParticleSystem> copy;
        ASSERT_NO_THROW(copy = manager_->CreateParticleSystem(id));
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->HasTexture());
    }
}

TEST_F(ResourceManagerTest, AGroupHandleLoadsItsResourcesAndTheLastHolderUnloadsThem)
{
    Manifest(R"(<Image id="A" path="a" cols="4" HotSpotX="3"/><Image id="B" path="b"/>)");
    EXPECT_EQ(manager_->AcquireGroup("unknown"), nullptr);
    auto handle = manager_->AcquireGroup("G");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(manager_->AcquireGroup("G"), handle);
    EXPECT_EQ(manager_->CountLoadedResources("G"), 0);
    handle->LoadNow();
    EXPECT_TRUE(handle->IsLoaded());
    EXPECT_EQ(manager_->CountLoadedResources("G"), 2);
    EXPECT_EQ(manager_->GetGroupNames(), std::vector<std::string>{"G"});
    auto held = ImageRecord("A")->image;
    handle.reset();
    EXPECT_EQ(manager_->CountLoadedResources("G"), 0);
    EXPECT_EQ(ImageRecord("A")->image, nullptr);
    // An image still held elsewhere goes on reading its cels and hot spot from the record, which stays declared,
    // until the manager itself goes.
    EXPECT_EQ(held->resource, ImageRecord("A"));
    EXPECT_EQ(held->GetHotSpotX(), 3);
    EXPECT_EQ(held->GetCelWidth(), held->GetWidthF() / 4);
    system_.m_resourceManager.reset();
    manager_.reset();
    EXPECT_EQ(held->resource, nullptr);
    EXPECT_EQ(held->GetHotSpotX(), 0);
}

TEST_F(ResourceManagerTest, StartingAnUndeclaredGroupGivesItAnEmptyLoadList)
{
    Manifest(R"(<Image id="P" path="p"/>)");
    EXPECT_FALSE(manager_->LoadGroup("X")) << "a name never declared has no load list";
    manager_->StartLoadGroup("X");
    EXPECT_FALSE(manager_->LoadNextResource());
    EXPECT_TRUE(manager_->LoadGroup("X"));
    EXPECT_EQ(manager_->CountGroupResources("X"), 0);
}
