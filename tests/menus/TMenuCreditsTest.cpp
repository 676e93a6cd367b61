#include "MenuTestSupport.h"

#include "engine/core/IdleMainLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuCredits.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

// The main loop's platform offers as the menus see them; the sequel flag counts how often it was set.
class FlagMainLoop : public IdleMainLoop
{
public:
    void SetSequelFlag() override
    {
        sequel = true;
        ++sequelSets;
    }
    bool GetSequelFlag() override { return sequel; }
    void ClearSequelFlag() override { sequel = false; }

    bool sequel = false;
    int sequelSets = 0;
};

class TMenuCreditsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        system->m_mainLoop = loop;
        // The demo data's own layouts.
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
    }
    void TearDown() override
    {
        system->m_mainLoop.reset();
        MenuFixture::TearDown();
    }
    void Click(const std::string& name)
    {
        auto screen = menus->GetTopScreen();
        ASSERT_TRUE(screen);
        auto button = screen->FindButtonByName(name);
        ASSERT_TRUE(button) << name;
        screen->GetButtonController()->OnButtonClick(button->GetId(), 0);
    }

    std::shared_ptr<FlagMainLoop> loop = std::make_shared<FlagMainLoop>();
};

} // namespace

TEST_F(TMenuCreditsTest, CreditsAskTheSequelQuestionAndClose)
{
    // A player who has chosen a difficulty: the main menu asks nothing when it comes back.
    ASSERT_TRUE(app->GetProfileManager()->CreateProfile(L"Player"));
    app->GetProfileManager()->GetCurrentProfile()->AsGameProfile()->SetDifficultySelected(true);
    menus->SwitchTo(ID_MAIN);
    menus->ShowDialog(ID_CREDITS);
    Frame();
    ASSERT_TRUE(menus->GetTopScreenAs<TMenuCredits>());
    EXPECT_TRUE(TMenuRegistry::Instance().FindById(ID_CREDITS)->modal);

    for (int round = 0; round < 2; ++round) {
        Click("SequelButton");
        Frame();
        ASSERT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREDITS, ID_WANT_SEQUEL_DIALOG}));
        ASSERT_TRUE(menus->GetTopScreenAs<TMenuWantSequelDialog>());
        Click("RateButton");
        Frame();
        // The flag is set once per click and stays set; the dialog closed itself once.
        EXPECT_TRUE(loop->GetSequelFlag());
        EXPECT_EQ(loop->sequelSets, round + 1);
        EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREDITS}));
    }

    // The other answer only closes the question.
    loop->ClearSequelFlag();
    Click("SequelButton");
    Frame();
    Click("NoButton");
    Frame();
    EXPECT_FALSE(loop->GetSequelFlag());
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN, ID_CREDITS}));

    Click("CloseButton");
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
}
