#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Common/Tutorial.h"
#include "Game/HotelImpl.h"
#include "app/GameProfile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuSkipTutorialDialog.h"

#include "tests/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The demo level's sparkle is the one particle resource it needs.
class SparkleResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string&) override { return true; }
    std::shared_ptr<Pfx::pfxParticleSystem> GetParticleSystem(const std::string& id) override
    {
        return CreateParticleSystem(id);
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id) override
    {
        return id == "PARTICLE_SPARKLE" ? std::make_shared<Pfx::pfxParticleSystem>() : nullptr;
    }
};

// The demo level on the hotel game screen, with the demo data's layouts.
class TutorialDemoLevelTest : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
        system->m_resourceManager = std::make_shared<SparkleResources>();
    }
    std::shared_ptr<Nimbo::Clip> Step(const std::string& name) const
    {
        return screen->GetScene()->FindClip("_root.Tutorial." + name);
    }
    void Click(const std::shared_ptr<TMenuBase>& on, const std::string& name)
    {
        auto button = on->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        on->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }

    std::shared_ptr<TGameBase> screen;
};

} // namespace

TEST_F(TutorialDemoLevelTest, ANewPlayerIsAskedThenTheFirstGuestComesForTheFirstLesson)
{
    auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
    ASSERT_TRUE(profile);
    // The first stage's cut-scene was seen already: the level opens at once.
    app->SetCutsceneShown(true);
    menus->SwitchTo(ID_HOTEL_GAME);
    // The briefing passes first; the tutorial starts with play, asking first.
    PassBriefing();
    for (int i = 0; i < 20 && Numbers().size() < 2; ++i)
        Frame();
    // The question opened during the level's frame is put up by the next one.
    Frame();
    ASSERT_EQ(Numbers(), (std::vector<int>{ID_HOTEL_GAME, ID_SKIP_TUTORIAL_DIALOG}));
    screen = std::dynamic_pointer_cast<TGameBase>(menus->GetStack().front().screen);
    ASSERT_TRUE(screen);
    auto tutorial = app->GetCurrentGame()->GetTutorial();
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(tutorial->GetSteps().size(), 10u);
    EXPECT_EQ(tutorial->GetCurrentStep(), -1);

    Click(menus->GetTopScreen(), "YesButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_HOTEL_GAME}));
    EXPECT_TRUE(profile->AsGameProfile()->IsTutorialAllAsked());
    EXPECT_TRUE(Step("Welcome")->IsVisible());
    // Both buttons show, clear of the HUD along the bottom of the screen (its bar and the watch would cover them).
    const auto hud = screen->GetScene()->FindClip("_root.HUD");
    ASSERT_TRUE(hud);
    for (const char* name : {"TutorialNextButton", "TutorialSkipButton"}) {
        const auto button = screen->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->IsShown()) << name;
        const auto& widget = button->GetWidget();
        EXPECT_LE(widget->GetAbsolutePosition().y + widget->GetHeight(), hud->GetWorldPosition().y) << name;
    }

    // No guest comes while the welcome is read.
    for (int i = 0; i < 60; ++i)
        Frame();
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(app->GetCurrentGame());
    ASSERT_TRUE(hotel);
    EXPECT_TRUE(hotel->GetCustomers().empty());

    // The pointer let go over the Next button: the tutorial lets the first guest in and gives its first lesson.
    auto next = screen->FindButtonByName("TutorialNextButton")->GetWidget();
    next->SetOver(true);
    next->OnPointerRelease(0, 0, 0, 1);
    EXPECT_FALSE(Step("Welcome")->IsVisible());
    for (int i = 0; i < 5 && tutorial->GetCurrentAction() != "CustomerToRoom01Def"; ++i)
        Frame();
    const auto checkIn = Step("CheckIn");
    ASSERT_TRUE(checkIn);
    EXPECT_TRUE(checkIn->IsVisible());
    EXPECT_EQ(tutorial->GetCurrentAction(), "CustomerToRoom01Def");
    EXPECT_EQ(hotel->GetCustomers().size(), 1u);
}

TEST_F(TutorialDemoLevelTest, APlayerWhoSkippedIsNotAskedAgain)
{
    auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
    ASSERT_TRUE(profile);
    profile->AsGameProfile()->SetTutorialAll(true, true);
    // The first stage's cut-scene was seen already: the level opens at once.
    app->SetCutsceneShown(true);
    menus->SwitchTo(ID_HOTEL_GAME);
    Frame();
    PassBriefing();
    auto tutorial = app->GetCurrentGame()->GetTutorial();
    ASSERT_TRUE(tutorial);
    for (int i = 0; i < 20 && !tutorial->IsFinished(); ++i)
        Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_HOTEL_GAME}));
    EXPECT_TRUE(tutorial->IsFinished());
}
