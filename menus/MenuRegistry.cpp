#include "menus/MenuRegistry.h"

#include "app/Application.h"
#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/Widget.h"
#include "menus/MenuBase.h"
#include "menus/MenuChooseDifficultyDialog.h"
#include "menus/MenuChooseProfile.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuCreateProfileDialog.h"
#include "menus/MenuCredits.h"
#include "menus/MenuCutscene.h"
#include "menus/MenuExitDialog.h"
#include "menus/MenuInGame.h"
#include "menus/MenuIntro.h"
#include "menus/MenuLoading.h"
#include "menus/MenuMain.h"
#include "menus/MenuPlaceholder.h"
#include "menus/MenuReportProfileCorruptionDialog.h"
#include "menus/MenuSelectLevel.h"
#include "menus/MenuSettingsDialog.h"
#include "menus/MenuSignInDialog.h"
#include "menus/MenuSkipTutorialDialog.h"
#include "menus/MenuSummaryDialog.h"
#include "menus/MenuTryExpertModeDialog.h"
#include "menus/MenuUpgradeDialog.h"

namespace {

// The name is captured by value because the factory stays in the table after the caller's string
// is gone.
MenuFactory Placeholder(const std::string& name)
{
    return [name](const std::shared_ptr<TApplication>& app, const std::string& layout) {
        return TMenuPlaceholder::CreateInstance(name, app, layout);
    };
}

// A game mode's factory makes a widget; the manager stacks menu screens only.
MenuFactory FromGameMode(const GameMode& mode)
{
    // The lambda holds its own copy of the mode's factory. A mode without one still gets a
    // callable row, so the lack shows only when the screen is opened, as an empty result.
    return [factory = mode.factory, name = mode.screenName](const std::shared_ptr<TApplication>& app,
                                                            const std::string& layout) -> std::shared_ptr<TMenuBase> {
        if (!factory)
            return {};
        auto widget = factory(app, layout);
        // The cast gives an empty pointer for a widget that is not a TMenuBase. Only that case is
        // logged; an empty result from the factory itself is passed on silently.
        auto screen = std::dynamic_pointer_cast<TMenuBase>(widget);
        if (widget && !screen)
            NIMBO_LOG(Nimbo::LogError, "the game screen %s is no menu screen", name.c_str());
        return screen;
    };
}

} // namespace

// The initialiser of the static runs once, even when threads arrive together. The game package
// must be current before the first call, because a later one does not trigger another build.
TMenuRegistry& TMenuRegistry::Instance()
{
    // Lives until the process exits.
    static TMenuRegistry* registry = [] {
        auto* built = new TMenuRegistry();
        built->Build();
        return built;
    }();
    return *registry;
}

void TMenuRegistry::Build()
{
    struct Row
    {
        std::int32_t number;
        const char* name;
        const char* layout;
        std::int32_t flags;
        // May be null in a row; the loop below then puts a placeholder under the row's name.
        MenuFactory factory;
    };
    // Rows are found by their number field, not by position, so the order need not follow the
    // numbers. One class may serve several rows with different layouts: 5 and 6 share the summary
    // dialog, 12 and 20 the confirm dialog.
    const Row rows[] = {
        {0, "ID_MAIN", "properties/menu/MenuMain.xml", 0, &TMenuMain::CreateInstance},
        {1, "ID_CHOOSE_PROFILE", "properties/menu/MenuChooseProfile.xml", 4, &TMenuChooseProfile::CreateInstance},
        {2, "ID_SETTINGS_DIALOG", "properties/menu/MenuSettingsDialog.xml", 0, &TMenuSettingsDialog::CreateInstance},
        {3, "ID_EXIT_DIALOG", "properties/menu/MenuExitDialog.xml", 0, &TMenuExitDialog::CreateInstance},
        {4, "ID_IN_GAME", "properties/menu/MenuInGame.xml", 0, &TMenuInGame::CreateInstance},
        {5, "ID_BREIFING", "properties/menu/MenuBriefing.xml", 0, &TMenuSummaryDialog::CreateInstance},
        {6, "ID_SUMMARY", "properties/menu/MenuSummary.xml", 0, &TMenuSummaryDialog::CreateInstance},
        {7, "ID_SELECT_LEVEL", "properties/menu/MenuSelectLevel.xml", 0, &TMenuSelectLevel::CreateInstance},
        {8, "ID_CREDITS", "properties/menu/MenuCredits.xml", 4, &TMenuCredits::CreateInstance},
        {9, "ID_CREATE_PROFILE", "properties/menu/MenuCreateProfileDialog.xml", 0,
         &TMenuCreateProfileDialog::CreateInstance},
        {12, "ID_CONFIRM_DIALOG", "properties/menu/MenuConfirmDialog.xml", 0, &TMenuConfirmDialog::CreateInstance},
        {20, "ID_CONFIRM_RESET_PROFILE_DIALOG", "properties/menu/MenuConfirmResetProfileDialog.xml", 0,
         &TMenuConfirmDialog::CreateInstance},
        {13, "ID_UPGRADE_DIALOG", "properties/menu/MenuUpgradeDialog.xml", 0, &TMenuUpgradeDialog::CreateInstance},
        {14, "ID_INTRO", "properties/menu/MenuIntro.xml", 0, &TMenuIntro::CreateInstance},
        {15, "ID_LOADING", "properties/menu/MenuLoading.xml", 4, &TMenuLoading::CreateInstance},
        {16, "ID_SKIP_TUTORIAL_DIALOG", "properties/menu/MenuSkipTutorialDialog.xml", 2,
         &TMenuSkipTutorialDialog::CreateInstance},
        {17, "ID_CHOOSE_DIFFICULTY_DIALOG", "properties/menu/MenuChooseDifficultyDialog.xml", 2,
         &TMenuChooseDifficultyDialog::CreateInstance},
        {18, "ID_TRY_EXPERT_MODE_DIALOG", "properties/menu/MenuTryExpertModeDialog.xml", 2,
         &TMenuTryExpertModeDialog::CreateInstance},
        {19, "ID_REPORT_PROFILE_CORRUPTION_DIALOG", "properties/menu/MenuReportProfileCorruptionDialog.xml", 2,
         &TMenuReportProfileCorruptionDialog::CreateInstance},
        {11, "ID_CUTSCENE", "", 2, &TMenuCutscene::CreateInstance},
        {21, "ID_WANT_SEQUEL_DIALOG", "properties/menu/MenuSequelDialog.xml", 2,
         &TMenuWantSequelDialog::CreateInstance},
        {22, "ID_SIGN_IN", "properties/menu/MenuSignIn.xml", 0, &TMenuSignInDialog::CreateInstance},
    };
    for (const Row& row : rows)
        Add(*this, row.number, row.name, row.layout, row.flags, row.factory ? row.factory : Placeholder(row.name));

    if (const GameDescriptor* descriptor = GameRegistry::Current()) {
        for (const GameMode& mode : descriptor->gameModes)
            Add(*this, mode.screenNumber, mode.screenName, mode.layoutPath, mode.flags, FromGameMode(mode));
    } else {
        NIMBO_LOG(Nimbo::LogWarning, "the menu registry is built without a game package: no game screens");
    }
}

void TMenuRegistry::Add(TMenuRegistry& registry, std::int32_t number, const std::string& name,
                        const std::string& layoutPath, std::int32_t flags, MenuFactory factory)
{
    MenuInfo row;
    row.number = number;
    row.name = name;
    row.layoutPath = layoutPath;
    // Each flag has its own bit, so they combine: 6 is 2 + 4 and makes a row transient and modal
    // without a cut-scene first.
    row.playCutsceneFirst = (flags & 1) != 0;
    row.transient = (flags & 2) != 0;
    row.modal = (flags & 4) != 0;
    row.factory = std::move(factory);
    // Duplicate numbers are not looked for; the earlier row wins in lookups. Growing the vector
    // may move the rows and invalidate pointers handed out before.
    registry.m_rows.push_back(std::move(row));
}

const MenuInfo* TMenuRegistry::FindById(std::int32_t number) const
{
    for (const MenuInfo& row : m_rows) {
        if (row.number == number)
            return &row;
    }
    return nullptr;
}

const MenuInfo* TMenuRegistry::FindByName(const std::string& name) const
{
    for (const MenuInfo& row : m_rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

bool TMenuRegistry::IsTransient(std::int32_t number) const
{
    // A number without a row counts as not transient.
    const MenuInfo* row = FindById(number);
    return row && row->transient;
}

bool TMenuRegistry::IsGameScreen(std::int32_t number) const
{
    const MenuInfo* row = FindById(number);
    static const std::string suffix = "_GAME";
    // The size test must come first: with a shorter name the subtraction would wrap around and
    // compare would throw. "ID_IN_GAME" has 10 characters and the suffix 5, so the comparison
    // starts at position 5 and matches.
    return row && row->name.size() >= suffix.size() &&
           row->name.compare(row->name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string TMenuRegistry::NameOf(std::int32_t number) const
{
    const MenuInfo* row = FindById(number);
    return row ? row->name : std::string();
}
