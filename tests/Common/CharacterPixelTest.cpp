// The demo level's player drawn through the OpenGL back end while it walks the level's graph: where its pose is
// drawn and which pose shows, checked at pixels worked out from data/properties/level/Level_00.xml (body 40 x 80
// standing on the clip's position, grey standing and green walking, a yellow arrow head 22 units to the facing side).
#include "Common/Character.h"
#include "Common/PlayerCharacter.h"

#include "Renderer/Graphics.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"

#include "tests/Common/FakeGame.h"
#include "tests/engine/core/PakTestSupport.h"
#include "tests/support/GlWindowTest.h"
#include "tests/support/PixelTestSupport.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

bool Near(uint32_t rgb, int r, int g, int b)
{
    return NimboTest::NearRgb(rgb, uint32_t(r << 16 | g << 8 | b), 12);
}
bool IsStanding(uint32_t rgb)
{
    return Near(rgb, 0x70, 0x80, 0xA0);
}
bool IsWalking(uint32_t rgb)
{
    return Near(rgb, 0x40, 0xC0, 0x60);
}
bool IsArrow(uint32_t rgb)
{
    return Near(rgb, 0xFF, 0xE0, 0x40);
}

class CharacterPixelTest : public GlWindowTest
{
protected:
    CharacterPixelTest() : GlWindowTest(1024, 768, L"characters") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(resources_->LoadManifest("properties/ResourceManifest.xml"));
        screen_ = NimboTest::SceneGameScreen::Make(nullptr, "Level_00");
        ASSERT_TRUE(screen_ && screen_->levelLoaded);
        game_->screen = screen_;
        auto config = NimboTest::LoadConfig<TConfig>(game_);
        ASSERT_TRUE(config->FindCharacterConfig("Player"));
        player_ = std::make_shared<TPlayerCharacter>();
        ASSERT_TRUE(player_->Init(player_, game_, scene()->FindClip("_root.Characters.Player"),
                                  config->FindCharacterConfig("Player")));
    }
    void TearDown() override
    {
        player_.reset();
        screen_.reset();
        GlWindowTest::TearDown();
    }

    std::shared_ptr<Nimbo::Scene> scene() const { return screen_->GetScene(); }
    TCharacter::Node Node(const std::string& name) const { return scene()->GetGraphs().front()->FindNode(name); }

    // One frame as a level runs it: the character, then the scene, then the draw; checks run on the drawn frame.
    template <class Check> void Frame(Check check)
    {
        player_->Update(kFrame);
        scene()->Update(kFrame);
        ASSERT_TRUE(renderer_->BeginFrame());
        Nimbo::Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene()->Draw(g);
        check();
        ASSERT_TRUE(renderer_->EndFrame());
    }
    // The pose drawn with its feet at x: body colour at the middle of the body, the arrow head on the facing side.
    void ExpectPose(int x, bool walking, int facing)
    {
        const uint32_t body = Pixel(x, 560);
        EXPECT_TRUE(walking ? IsWalking(body) : IsStanding(body)) << x << ": " << std::hex << body;
        EXPECT_TRUE(IsArrow(Pixel(x + 26 * facing, 550))) << x;
        EXPECT_FALSE(IsArrow(Pixel(x - 26 * facing, 550))) << x;
    }

    std::shared_ptr<NimboTest::SceneGameScreen> screen_;
    std::shared_ptr<NimboTest::FakeGame> game_ = std::make_shared<NimboTest::FakeGame>();
    std::shared_ptr<TCharacter> player_;
};

TEST_F(CharacterPixelTest, TheDemoPlayerWalksTheHallFacingItsWayAndStandsAtTheEnd)
{
    player_->PlaceAtNode(Node("Lobby"));
    player_->SetAction(TCharacter::kIdle, 0);
    Frame([&] { ExpectPose(300, false, 1); });

    // 220 units a second along Lobby - Hall - Floor00Lift: the hall (200 units) is reached in frame 55, and what is
    // left of that frame's step is dropped; Floor00Lift 300 units later, in frame 55 + 82; the walk ends in the frame
    // after.
    const float step = 220.0f * kFrame;
    auto expectedX = [step](int frame) {
        return frame <= 55 ? std::min(500.0f, 300.0f + step * float(frame))
                           : std::min(800.0f, 500.0f + step * float(frame - 55));
    };
    bool arrived = false;
    player_->WalkTo(Node("Floor00Lift"), [&] { arrived = true; });
    int frames = 0;
    for (; frames < 200 && !arrived; ++frames) {
        Frame([&] {
            if (arrived)
                return;
            const float x = player_->GetClip()->GetWorldPosition().x;
            EXPECT_NEAR(x, expectedX(frames + 1), 0.05f) << frames;
            if (frames % 20 == 10)
                ExpectPose(int(std::lround(x)), true, 1);
        });
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(frames, 138);
    Frame([&] { ExpectPose(800, false, 1); });

    // Back to the hall: the arrow turns to the left.
    player_->WalkTo(Node("Hall"), nullptr);
    for (int i = 0; i < 30; ++i)
        player_->Update(kFrame);
    Frame([&] { ExpectPose(int(std::lround(player_->GetClip()->GetWorldPosition().x)), true, -1); });
    EXPECT_NEAR(player_->GetClip()->GetWorldPosition().x, 800.0f - 220.0f * kFrame * 31.0f, 0.05f);
}

TEST_F(CharacterPixelTest, HitAreasFollowThePicturesPixelsOrTheirRectangles)
{
    // A 20 x 40 picture made by ImageMagick: the left half opaque, the right half clear.
    NimboTest::TempDir dir;
    ASSERT_TRUE(NimboTest::RunTool(dir.Path(), {"/usr/bin/convert", "(", "-size", "10x40", "xc:red", ")", "(", "-size",
                                                "10x40", "xc:none", ")", "+append", "PNG32:body.png"}));
    NimboTest::WriteFile(dir.Path() / "hit_manifest.xml", R"(<ResourceManifest><Resources id="Hit">
<SetDefaults path="" idprefix=""/><Image id="HIT_BODY" path="body.png"/></Resources></ResourceManifest>)");
    ASSERT_TRUE(Nimbo::PakMount(dir.Path().string(), nullptr, true));
    ASSERT_TRUE(resources_->LoadManifest("hit_manifest.xml"));
    auto clip = player_->GetClip();
    auto body = clip->CreateChild(std::make_shared<Nimbo::TImageExRenderable>("HIT_BODY"), "HitBody");
    auto head = clip->CreateChild(std::make_shared<Nimbo::TImageExRenderable>("HIT_BODY"), "HitHead");
    body->SetPosition(5, 0);
    head->SetPosition(5, -50);
    player_->PlaceAtNode(Node("Lobby"));

    EXPECT_FALSE(player_->SetHitAreas({clip->FindChild("AnimIdleRight")})) << "a clip without a picture";
    ASSERT_TRUE(player_->SetHitAreas({body, head}));
    EXPECT_FLOAT_EQ(player_->GetHitWidth(), 20.0f);
    EXPECT_FLOAT_EQ(player_->GetHitHeight(), 90.0f);
    // The player stands at (300, 600); each area's clip position marks the bottom centre of its picture.
    const struct
    {
        int x, y;
        bool pixels, rectangle;
    } points[] = {{295, 599, true, true},   {304, 560, true, true},   {305, 580, false, true},
                  {314, 580, false, true},  {294, 580, false, false}, {315, 580, false, false},
                  {300, 600, false, false}, {300, 510, true, true},   {300, 505, false, false}};
    for (bool rectangle : {false, true, false}) {
        player_->SetRectHitTest(rectangle);
        for (const auto& p : points)
            EXPECT_EQ(player_->HitTest(p.x, p.y), rectangle ? p.rectangle : p.pixels)
                << p.x << "," << p.y << (rectangle ? " rectangle" : " pixels");
    }
    auto found = player_->FindHitArea(0, -55);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->clip, head);
    EXPECT_EQ(found->width, 20);
    EXPECT_EQ(found->height, 40);
    player_->ClearHitAreas();
    EXPECT_FALSE(player_->HasHitAreas());
    EXPECT_FALSE(player_->HitTest(300, 580));
}

} // namespace
