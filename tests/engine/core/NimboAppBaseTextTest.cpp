/*
 * Checks an application's text store: an unknown key gives back the key itself or the caller's
 * fallback, and `$(NAME)` references are filled from the same store.
 */
#include "engine/core/NimboAppBase.h"
#include "engine/core/TextUtils.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

TEST(NimboAppBaseText, TextsComeFromTheStoreAndExpandTheirReferences)
{
    auto app = TestApplication::Create();
    app->AddLocalizedText("NAME", L"world");
    app->AddLocalizedText("GREETING", L"Hello $(NAME)");
    // A text that refers to itself must come back with the reference left standing instead of
    // expanding without end.
    app->AddLocalizedText("SELF", L"$(SELF)");
    EXPECT_EQ(app->GetText("GREETING"), L"Hello world");
    EXPECT_EQ(app->GetText("SELF"), L"$(SELF)");
    EXPECT_EQ(app->GetText("TITLE_X"), L"TITLE_X");
    EXPECT_EQ(app->GetText(""), L"");
    EXPECT_EQ(app->GetTextOr("TITLE_X", "fallback"), L"fallback");
    std::wstring out = L"kept";
    // A failed lookup must leave the caller's string untouched.
    EXPECT_FALSE(app->GetLocalizedText("", out));
    EXPECT_EQ(out, L"kept");
    // Replacing a text makes it expandable again.
    app->AddLocalizedText("GREETING", L"Bye $(NAME)");
    EXPECT_EQ(app->GetText("GREETING"), L"Bye world");
    // References in any engine text read the application's store.
    EXPECT_EQ(Nimbo::ExpandWideTextReferences(L"[$(NAME)] $(UNKNOWN)"), L"[world] $(UNKNOWN)");
    // The flag decides whether a missing table counts as a failure.
    EXPECT_TRUE(app->LoadProperties("no/such/table.xml", false));
    EXPECT_FALSE(app->LoadProperties("no/such/table.xml", true));
}
