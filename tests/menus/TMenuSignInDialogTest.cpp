// The sign-in dialog on this platform (no account service: the failure view at once) and against stand-in
// services that start requests and answer them at once or later.
#include "ProfileScreensTestSupport.h"

#include "engine/core/CommandManager.h"
#include "menus/MenuSignInDialog.h"

#include <gtest/gtest.h>

using MenuTest::ProfileScreensTest;

namespace {

class TMenuSignInDialogTest : public ProfileScreensTest
{
protected:
    // Opens the dialog, sets both callbacks and lets it load.
    std::shared_ptr<TMenuSignInDialog> Open()
    {
        signedIn = failed = 0;
        menus->ShowDialog(ID_SIGN_IN);
        auto dialog = menus->GetTopScreenAs<TMenuSignInDialog>();
        EXPECT_TRUE(dialog);
        if (!dialog)
            return dialog;
        dialog->SetOnSignedIn([this] {
            ++signedIn;
            closedFirst = menus->GetTopScreenAs<TMenuSignInDialog>() == nullptr;
        });
        dialog->SetOnFailed([this] {
            ++failed;
            closedFirst = menus->GetTopScreenAs<TMenuSignInDialog>() == nullptr;
        });
        Frame();
        return dialog;
    }

    int signedIn = 0;
    int failed = 0;
    bool closedFirst = false;
};

} // namespace

TEST_F(TMenuSignInDialogTest, WithoutAnAccountServiceTheFailureViewShowsAndOkGivesUp)
{
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Shown(dialog, "FailedDialog"));
    EXPECT_FALSE(Shown(dialog, "Dialog"));
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SIGN_IN}));
    Frame();
    Click(dialog, "OkButton");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(signedIn, 0);
    EXPECT_TRUE(closedFirst);
    Frame();
    EXPECT_TRUE(Numbers().empty());
}

TEST_F(TMenuSignInDialogTest, WithoutAFailureViewTheDialogClosesWhileLoading)
{
    PutFile("properties/menu/MenuSignIn.xml", R"(<scene><root><clip name="Dialog"/></root></scene>)");
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(signedIn, 0);
    Frame();
    EXPECT_TRUE(Numbers().empty());
    EXPECT_EQ(failed, 1);
}

TEST_F(TMenuSignInDialogTest, EscapeActsOnlyWhileOkIsShownAndTheKeyIsEnabled)
{
    int requests = 0;
    TProfileManager::SignInCallback pending;
    appProfiles->SetSignInService([&](const TProfileManager::SignInCallback& answer) {
        ++requests;
        pending = answer;
        return true;
    });
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(Shown(dialog, "Dialog"));
    EXPECT_FALSE(Shown(dialog, "FailedDialog"));
    dialog->OnKeyDown(27);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SIGN_IN}));

    // The service can no longer start requests: the next failed answer leads to the failure view.
    appProfiles->SetSignInService({});
    pending(false, nullptr);
    Frame();
    EXPECT_TRUE(Shown(dialog, "FailedDialog"));
    menus->SetEscapeKeyEnabled(false);
    dialog->OnKeyDown(27);
    EXPECT_EQ(failed, 0);
    menus->SetEscapeKeyEnabled(true);
    dialog->OnKeyDown(27);
    EXPECT_EQ(failed, 1);
    Frame();
    EXPECT_TRUE(Numbers().empty());
}

// A service that answers within the request: the answers are taken one update later each, never inside the
// request, and the dialog stops asking after a few failures in a row.
TEST_F(TMenuSignInDialogTest, AnswersGivenAtOnceAreRetriedLaterAndCapped)
{
    int requests = 0;
    int depth = 0;
    int deepest = 0;
    appProfiles->SetSignInService([&](const TProfileManager::SignInCallback& answer) {
        ++requests;
        deepest = std::max(deepest, ++depth);
        answer(false, nullptr);
        --depth;
        return true;
    });
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(requests, TMenuSignInDialog::kMaxFailedAnswers);
    EXPECT_TRUE(Shown(dialog, "FailedDialog"));
    EXPECT_FALSE(Shown(dialog, "Dialog"));
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_SIGN_IN}));
    EXPECT_EQ(failed, 0);
}

TEST_F(TMenuSignInDialogTest, ALaterSuccessClosesTheDialogAndRunsTheCallbackOnce)
{
    std::vector<TProfileManager::SignInCallback> pending;
    appProfiles->SetSignInService([&](const TProfileManager::SignInCallback& answer) {
        pending.push_back(answer);
        return true;
    });
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(pending.size(), 1u);
    // A failed answer starts a new request; the normal view stays.
    pending.back()(false, nullptr);
    Frame();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(Shown(dialog, "Dialog"));
    pending.back()(true, nullptr);
    Frame();
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(closedFirst);
    Frame();
    EXPECT_TRUE(Numbers().empty());
    // A stray second answer for a closed dialog does nothing.
    pending.front()(true, nullptr);
    Frame();
    EXPECT_EQ(signedIn, 1);
}
