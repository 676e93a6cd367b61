#include "tests/engine/content/ContentTestSupport.h"

#include "Renderer/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Nimbo::ResourceManager;

namespace {

class ResourceAtlasTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        manager_->SetAtlasFolder("atlases");
        manager_->SetAtlasImageFolder("textures");
    }
    static std::string Atlas(const std::string& size, const std::string& images)
    {
        return "<AtlasSet><Atlas " + size + ">" + images + "</Atlas></AtlasSet>";
    }
    // The atlas a record is placed in, or null.
    std::shared_ptr<ResourceManager::AtlasDesc> AtlasOf(const std::string& id)
    {
        auto* record = ImageRecord(id);
        return record && record->atlasInfo ? record->atlasInfo->atlas : nullptr;
    }
};

} // namespace

TEST_F(ResourceAtlasTest, DescriptionFilesAndTextureNamesFollowTheAtlasName)
{
    Manifest(R"(<Image id="A" path="a"/><Image id="B" path="b"/><Image id="C" path="c"/>)");
    Write("atlases/ui.xml", Atlas("width=\"64\" height=\"64\"", R"(<Image path="a" X="0" Y="0" W="8" H="8"/>)"));
    Write("atlases/ui_auto_png.xml", R"(<MetaAtlas><AtlasSet><Atlas/></AtlasSet><AtlasSet><Atlas/><Atlas/>
<Atlas width="16" height="16"><Image path="b" X="0" Y="0"><ID id="B"/></Image></Atlas></AtlasSet></MetaAtlas>)");
    Write("atlases/ui_auto_pnghq.xml", Atlas("", R"(<Image path="c" X="0" Y="0"/>)"));
    EXPECT_TRUE(manager_->LoadAtlases("ui"));
    ASSERT_NE(AtlasOf("A"), nullptr);
    EXPECT_EQ(AtlasOf("A")->name, "textures/ui1");
    ASSERT_NE(AtlasOf("B"), nullptr);
    EXPECT_EQ(AtlasOf("B")->name, "textures/ui_auto_png2_3");
    ASSERT_NE(AtlasOf("C"), nullptr);
    EXPECT_EQ(AtlasOf("C")->name, "textures/ui_auto_pnghq1");

    // A name with an extension keeps it for all three files.
    Write("atlases/menu_auto_pnghq.dat", Atlas("", R"(<Image path="a" X="0" Y="0"/>)"));
    EXPECT_TRUE(manager_->LoadAtlases("menu.dat"));
    EXPECT_EQ(AtlasOf("A")->name, "textures/menu_auto_pnghq1");
    EXPECT_FALSE(manager_->LoadAtlases("none"));
}

TEST_F(ResourceAtlasTest, AtlasSidesRoundUpToPowersOfTwoAndHugeSidesAreRefused)
{
    Manifest(R"(<Image id="A" path="a"/>)");
    const std::pair<const char*, int> cases[] = {
        // A text without digits reads as 0; only a value that cannot be converted at all gives 1024.
        {"width=\"1000\"", 1024},        {"width=\"1025\"", 2048},   {"width=\"0xZZ\"", 1024},
        {"width=\"99999999999\"", 1024}, {"width=\"wide\"", 1},      {"", 1},
        {"width=\"0x40\"", 64},          {"width=\"16384\"", 16384}, {"width=\"-3\"", 1},
    };
    for (const auto& c : cases) {
        Write("atlases/s.xml", Atlas(c.first, R"(<Image path="a" X="0" Y="0"/>)"));
        EXPECT_TRUE(manager_->LoadAtlases("s")) << c.first;
        ASSERT_NE(AtlasOf("A"), nullptr) << c.first;
        EXPECT_EQ(AtlasOf("A")->width, c.second) << c.first;
        EXPECT_EQ(AtlasOf("A")->height, 1) << c.first;
    }
    for (const char* huge : {"width=\"16385\"", "height=\"2147483647\"", "width=\"0x7fffffff\""}) {
        Write("atlases/s.xml", Atlas(huge, R"(<Image path="a" X="0" Y="0"/>)"));
        EXPECT_FALSE(manager_->LoadAtlases("s")) << huge;
    }
}

TEST_F(ResourceAtlasTest, OneElementBindsItsRecordsToOneImageAndRebindingMovesTheUsers)
{
    Manifest(R"(<Image id="A" path="pics/a"/><Image id="A2" path="PICS\a"/><Image id="OTHER" path="other"/>)");
    Write("atlases/first.xml", Atlas("width=\"64\" height=\"64\"",
                                     R"(<Image path="pics/a" X="1" Y="2" W="3" H="4" rot="TRUE"><ID id="A"/>
<ID id="A2"/></Image><Image path="x/y" X="0" Y="0"><ID id="OTHER"/></Image>)"));
    EXPECT_TRUE(manager_->LoadAtlases("first"));
    auto first = AtlasOf("A");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AtlasOf("A2"), first);
    EXPECT_EQ(ImageRecord("A")->image, ImageRecord("A2")->image);
    EXPECT_EQ(first->users, 1);
    const auto& place = *ImageRecord("A")->atlasInfo;
    EXPECT_EQ(std::vector<int>({place.x, place.y, place.w, place.h, place.rotated}), std::vector<int>({1, 2, 3, 4, 1}));
    // An id declared with another path is not bound; the atlas path becomes an image of its own.
    EXPECT_EQ(AtlasOf("OTHER"), nullptr);
    EXPECT_TRUE(manager_->HasImage("x/y"));

    Write("atlases/second.xml",
          Atlas("width=\"64\" height=\"64\"", R"(<Image path="pics/a" X="0" Y="0"><ID id="A"/></Image>)"));
    EXPECT_TRUE(manager_->LoadAtlases("second"));
    EXPECT_NE(AtlasOf("A"), first);
    EXPECT_EQ(first->users, 0);
    EXPECT_EQ(AtlasOf("A")->users, 1);
}

TEST_F(ResourceAtlasTest, MalformedAndHostileDescriptionsStopWithFalseAndKeepEarlierPlaces)
{
    Manifest(R"(<Image id="A" path="a"/><Image id="B" path="b"/>)");
    const char* broken[] = {
        R"(<Image path="b" X="12px" Y="0"/>)",
        R"(<Image path="b" X="-1" Y="0"/>)",
        R"(<Image path="b" X="1e3" Y="0"/>)",
        R"(<Image path="b" X="0" Y="0" W=" 4"/>)",
        R"(<Image path="b" Y="0"/>)",
        R"(<Image X="0" Y="0"/>)",
        R"(<Image path="b" X="0" Y="0"><ID id="B"><X/></ID></Image>)",
        R"(<Image path="b" X="0" Y="0">text</Image>)",
        R"(<Image path="b" X="99999999999" Y="0"/>)",
    };
    for (const char* images : broken) {
        auto manager = std::make_shared<ResourceManager>();
        system_.m_resourceManager = manager_ = manager;
        Manifest(R"(<Image id="A" path="a"/><Image id="B" path="b"/>)");
        manager->SetAtlasFolder("atlases");
        Write("atlases/bad.xml",
              Atlas("width=\"64\" height=\"64\"", std::string(R"(<Image path="a" X="0" Y="0"/>)") + images));
        EXPECT_FALSE(manager->LoadAtlases("bad")) << images;
        EXPECT_NE(AtlasOf("A"), nullptr) << images;
        EXPECT_EQ(AtlasOf("B"), nullptr) << images;
    }
    for (const char* text : {"<MetaAtlas><Atlas/></MetaAtlas>", "<Other/>", "", "<AtlasSet><Atlas>", "\x01\x02"}) {
        Write("atlases/bad.xml", text);
        EXPECT_FALSE(manager_->LoadAtlases("bad")) << text;
    }
    // A place that cannot lie inside any atlas is refused; the rest of the description is read. A turned place
    // takes its height across.
    Write("atlases/edge.xml", Atlas("width=\"64\" height=\"32\"", R"(<Image path="a" X="16380" Y="0" W="8" H="8"/>
<Image path="b" X="0" Y="0" W="30" H="16384" rot="1"/>)"));
    manager_->GetImage("A");
    EXPECT_TRUE(manager_->LoadAtlases("edge"));
    EXPECT_EQ(AtlasOf("A"), nullptr);
    EXPECT_NE(AtlasOf("B"), nullptr);
}

TEST_F(ResourceAtlasTest, ImagesLoadFromTheirSharedTextureOrFallBackToTheirOwnFiles)
{
    Manifest(R"(<Image id="A" path="a"/><Image id="B" path="b" cols="2"/><Image id="C" path="c"/>)");
    Write("atlases/ui.xml",
          Atlas("width=\"256\" height=\"256\"",
                R"(<Image path="a" X="0" Y="0" W="10" H="20"/><Image path="b" X="10" Y="0" W="30" H="40" rot="1"/>)"));
    ASSERT_TRUE(manager_->LoadAtlases("ui"));
    auto a = manager_->GetImage("A");
    auto b = manager_->GetImage("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(renderer_->texturesMade, 1);
    EXPECT_EQ(a->GetTexture(), b->GetTexture());
    EXPECT_TRUE(a->inAtlas);
    EXPECT_TRUE(b->rotated);
    EXPECT_EQ(std::vector<int>({b->atlasX, b->GetWidth(), b->GetHeight()}), std::vector<int>({10, 30, 40}));
    EXPECT_FLOAT_EQ(b->GetCelWidth(), 15.0f);
    EXPECT_TRUE(static_cast<LoadingImage&>(*a).loads.empty());
    // The place is used once: the records drop it after the first load.
    EXPECT_EQ(ImageRecord("A")->atlasInfo, nullptr);

    // A texture that cannot be read sends its images to their own files, and is not read again for each.
    renderer_->texturesLoad = false;
    Write("atlases/broken.xml",
          Atlas("width=\"256\" height=\"256\"",
                R"(<Image path="c" X="0" Y="0" W="8" H="8"/><Image path="a" X="8" Y="0" W="8" H="8"/>)"));
    ASSERT_TRUE(manager_->LoadAtlases("broken"));
    auto c = manager_->GetImage("C");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->inAtlas);
    EXPECT_EQ(static_cast<LoadingImage&>(*c).loads, std::vector<std::string>{"c|c_"});
    auto again = manager_->GetImage("A");
    EXPECT_FALSE(again->inAtlas);
    EXPECT_EQ(renderer_->texturesMade, 2);

    // The places are held against the texture as it was read, not its description's size (rounded up to a power
    // of two, or 1 when missing): one that lies beyond the texture goes to its own file, the others use it.
    renderer_->texturesLoad = true;
    renderer_->textureSide = 16;
    for (const char* size : {"width=\"256\" height=\"256\"", ""}) {
        Write("atlases/small.xml",
              Atlas(size, R"(<Image path="b" X="0" Y="0" W="8" H="16"/><Image path="c" X="12" Y="0" W="8" H="8"/>)"));
        ASSERT_TRUE(manager_->LoadAtlases("small")) << size;
        EXPECT_TRUE(manager_->GetImage("B")->inAtlas) << size;
        EXPECT_FALSE(manager_->GetImage("C")->inAtlas) << size;
        manager_->UnloadGroup("G");
    }
}

// What a group's load will decode names the texture its atlas images come out of, once, and no longer once it has
// been read.
TEST_F(ResourceAtlasTest, APicturesListNamesEachAtlasTextureOnceUntilItIsRead)
{
    Manifest(R"(<Image id="A" path="a"/><Image id="C" path="c"/><Image id="B" path="b"/>)");
    Write("atlases/ui.xml",
          Atlas("width=\"64\" height=\"64\"",
                R"(<Image path="a" X="0" Y="0" W="8" H="8"/><Image path="b" X="8" Y="0" W="8" H="8"/>)"));
    ASSERT_TRUE(manager_->LoadAtlases("ui"));
    EXPECT_EQ(manager_->ListPicturesToLoad("G"), (std::vector<std::string>{"textures/ui1", "c", "c_"}));
    ASSERT_TRUE(manager_->LoadGroup("G"));
    EXPECT_TRUE(manager_->ListPicturesToLoad("G").empty());
}

// An atlas description read again (a screen queuing its groups reads its atlases) gives the record a new image; the
// image already handed out keeps its cels and hot spot from the record.
TEST_F(ResourceAtlasTest, ImagesHandedOutKeepTheirRecordWhenTheAtlasIsReadAgain)
{
    Manifest(R"(<Image id="A" path="a" cols="4" HotSpotX="3"/>)");
    Write("atlases/ui.xml", Atlas("width=\"64\" height=\"64\"", R"(<Image path="a" X="0" Y="0" W="32" H="8"/>)"));
    ASSERT_TRUE(manager_->LoadAtlases("ui"));
    const std::shared_ptr<Nimbo::Image> held = manager_->GetImage("A");
    ASSERT_TRUE(held);
    ASSERT_EQ(held->resource, ImageRecord("A"));
    ASSERT_TRUE(manager_->LoadAtlases("ui"));
    EXPECT_NE(ImageRecord("A")->image, held);
    EXPECT_EQ(held->resource, ImageRecord("A"));
    EXPECT_EQ(held->GetHotSpotX(), 3);
    EXPECT_EQ(held->GetCelWidth(), held->GetWidthF() / 4);
}
