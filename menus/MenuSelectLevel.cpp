/*
 * Runs the level map: it reads from the current profile what is open, shows that on the buttons,
 * and leaves the chosen level and stage in the application for play to use. Refresh rebuilds the
 * map in a fixed order, settling the level first, then its stage buttons, then the checked stage
 * and the paths. Taps arrive in OnButtonCheck, where a first tap on a level selects and arms it,
 * while a second tap on it or a tap on a stage goes to StartPlay. The application's level map flag
 * makes a refresh keep the earlier selection instead of jumping to the furthest open one.
 */
#include "menus/MenuSelectLevel.h"

#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>

namespace {

const char kArrows[] = "Arrows";
const char kExpertLevel[] = "ExpertLevel";

// An empty clip gives an empty result, so lookups can be nested and checked once at the end.
std::shared_ptr<Nimbo::Clip> Child(const std::shared_ptr<Nimbo::Clip>& clip, const std::string& name)
{
    return clip ? clip->FindChild(name) : nullptr;
}

} // namespace

std::shared_ptr<Nimbo::TTimeAnimation> FindTimeAnimation(const std::shared_ptr<Nimbo::Scene>& scene,
                                                         const std::string& path)
{
    if (!scene)
        return {};
    return std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(scene->FindClipContent(path));
}

std::shared_ptr<TMenuBase> TMenuSelectLevel::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                            const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuSelectLevel>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

// The number is zero-based and padded to two digits: level 3 is "Level03Button".
std::string TMenuSelectLevel::LevelButtonName(int level)
{
    return Nimbo::FormatText("Level%02dButton", level);
}

std::string TMenuSelectLevel::StageButtonName(int stage)
{
    return Nimbo::FormatText("Stage%02dButton", stage);
}

std::string TMenuSelectLevel::StageExpertButtonName(int stage)
{
    return Nimbo::FormatText("Stage%02dExpertButton", stage);
}

// "Level03Button" gives 3; "Level3Button" and "Level05Button" both give -1, the first for its
// missing zero, the second because the levels end at 4.
int TMenuSelectLevel::LevelOfButtonName(const std::string& name)
{
    // Only the map's own names count: a number is never read out of a name that merely starts like one.
    for (int level = 0; level < kLevelCount; ++level) {
        if (name == LevelButtonName(level))
            return level;
    }
    return -1;
}

int TMenuSelectLevel::StageOfButtonName(const std::string& name)
{
    for (int stage = 0; stage < kStageCount; ++stage) {
        // Both variants give the same stage, so OnButtonCheck need not care which of them was
        // tapped.
        if (name == StageButtonName(stage) || name == StageExpertButtonName(stage))
            return stage;
    }
    return -1;
}

// Fetched anew on each call instead of being kept, so a change of the current profile shows at the
// next refresh.
std::shared_ptr<TGameProfile> TMenuSelectLevel::Profile() const
{
    auto app = GetApplication();
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    return profile ? profile->AsGameProfile() : nullptr;
}

namespace {
// A damaged or hand-edited profile may hold a negative level or stage: the first one stays open all the same, or
// the map would show a stage it can never start.
int OpenAtLeastTheFirst(int stored, const char* what)
{
    if (stored >= 0)
        return stored;
    NIMBO_LOG(Nimbo::LogWarning, "the profile's open %s is %d; the first one is open", what, stored);
    return 0;
}
} // namespace

// The result is the highest open index, not a count: 0 opens the first level alone, 2 opens levels
// 0 to 2. It has no upper limit here, so compare indices with it and do not use it as an index.
int TMenuSelectLevel::UnlockedLevel() const
{
    auto profile = Profile();
    return profile ? OpenAtLeastTheFirst(profile->GetLevel(), "level") : 0;
}

int TMenuSelectLevel::UnlockedStage(int level) const
{
    auto profile = Profile();
    return profile ? OpenAtLeastTheFirst(profile->GetStage(level), "stage") : 0;
}

bool TMenuSelectLevel::IsStageExpert(int level, int stage) const
{
    auto profile = Profile();
    return profile && profile->IsStageExpert(level, stage);
}

bool TMenuSelectLevel::IsEndless() const
{
    auto app = GetApplication();
    return app && app->IsEndlessMode();
}

void TMenuSelectLevel::PlayMenuMusic() const
{
    if (auto music = Nimbo::System::GetMusicInterface())
        music->SelectMusicSet("Menu");
}

void TMenuSelectLevel::Load()
{
    TMenuBase::Load();
    PlayMenuMusic();
    if (auto app = GetApplication())
        app->SetNextScreenId(app->GetMainGameScreenId());
    // Refresh searches the layout for buttons and clips, so it follows the base class's Load.
    Refresh();
}

void TMenuSelectLevel::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnAddedToManager(manager);
    if (auto app = GetApplication())
        app->SetNextScreenId(app->GetMainGameScreenId());
}

void TMenuSelectLevel::SetInputDisabled(bool disabled)
{
    TMenuBase::SetInputDisabled(disabled);
    // Disabling input, or enabling it while the screen is not shown, leaves the selection and the
    // armed level alone.
    if (disabled || !IsOnScreen())
        return;
    PlayMenuMusic();
    // Without this, a level armed before the map was left would start play at the first tap after
    // the return, instead of just being selected.
    m_armedLevel = -1;
    Refresh();
}

void TMenuSelectLevel::GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    TMenuBase::GetResourceGroups(groups, atlases);
    // Each name is requested twice, as a resource group and as an atlas.
    for (const char* name : {"Menu", "MainMenuBackground", "MainMenuLocalized", "MenuSelectLevel", "MenuSelectLevelHQ",
                             "MenuSelectLevelLocalized", "MenuSimpleButtons"}) {
        groups.push_back(name);
        atlases.push_back(name);
    }
}

void TMenuSelectLevel::Refresh()
{
    auto app = GetApplication();
    if (!app)
        return;
    const bool endless = IsEndless();
    const int unlockedLevel = UnlockedLevel();
    // Every stage starts out disabled with its expert variant hidden; UpdateStageButtons opens the
    // right ones later. In endless play the plain buttons are hidden here and stay hidden, as the
    // later steps show stages only outside that mode.
    for (int i = 0; i < kStageCount; ++i) {
        if (auto expert = FindButtonByName(StageExpertButtonName(i)))
            expert->SetShown(false);
        if (auto stage = FindButtonByName(StageButtonName(i))) {
            if (endless)
                stage->SetShown(false);
            stage->SetEnabled(false);
        }
    }

    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    auto arrows = Child(root, kArrows);
    auto enabledArrows = Child(arrows, "Enabled");
    auto disabledArrows = Child(arrows, "Disabled");
    // Both arrow sets are hidden first, because the level loop below only shows arrows. Arrow j
    // joins level j to level j + 1, hence one arrow fewer than levels.
    if (arrows) {
        for (int j = 0; j < kArrowCount; ++j) {
            if (auto arrow = Child(disabledArrows, Nimbo::FormatText("arrow_%d_disabled", j)))
                arrow->SetShown(false);
            if (auto arrow = Child(enabledArrows, Nimbo::FormatText("arrow_%d_enabled", j)))
                arrow->SetShown(false);
        }
    }

    auto badges = Child(root, kExpertLevel);
    // With an open level of 2, levels 0 to 2 are enabled, highest ends at 2, arrows 0 and 1 show
    // as enabled and arrows 2 and 3 as disabled. An open level beyond the last one ends at the
    // last button found.
    int highest = 0;
    int selected = -1;
    for (int k = 0; k < kLevelCount; ++k) {
        auto button = FindButtonByName(LevelButtonName(k));
        if (!button)
            continue;
        if (auto badge = Child(badges, Nimbo::FormatText("%02d", k)))
            badge->SetShown(IsLevelExpertComplete(k) && !endless);
        if (k <= unlockedLevel) {
            button->SetEnabled(true);
            if (k > highest)
                highest = k;
        } else {
            button->SetEnabled(false);
        }
        // The check state has to be read before the Uncheck below, which clears every level button
        // so that one alone is checked afterwards.
        if (button->IsChecked() && app->GetLevelMapFlag())
            selected = k;
        button->Uncheck();
        if (k >= 1 && arrows) {
            const bool open = k - 1 < unlockedLevel;
            auto arrow = open ? Child(enabledArrows, Nimbo::FormatText("arrow_%d_enabled", k - 1))
                              : Child(disabledArrows, Nimbo::FormatText("arrow_%d_disabled", k - 1));
            if (arrow)
                arrow->SetShown(true);
        }
    }
    if (selected < 0)
        selected = highest;
    if (auto button = FindButtonByName(LevelButtonName(selected)))
        button->Check();
    // Must precede the calls below: SelectCurrentStage and AnimatePaths take the level from the
    // application.
    app->SetLevel(selected);

    UpdateStageButtons();
    SelectCurrentStage();
    AnimatePaths(0);
    // Cleared last, because both stage methods above still read the flag.
    app->SetLevelMapFlag(false);
}

// One stage not finished in expert mode decides the answer. Without a profile no stage counts as
// expert, so the result is false.
bool TMenuSelectLevel::IsLevelExpertComplete(int level)
{
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (!IsStageExpert(level, stage))
            return false;
    }
    return true;
}

// Brings the stage buttons to a neutral state between two selections. UpdateStageButtons shows
// expert variants but does not hide them, so without this call those of the previous level would
// stay visible beside the plain buttons.
void TMenuSelectLevel::ResetStageButtons()
{
    const bool endless = IsEndless();
    for (int i = 0; i < kStageCount; ++i) {
        if (auto expert = FindButtonByName(StageExpertButtonName(i)))
            expert->SetShown(false);
        if (auto stage = FindButtonByName(StageButtonName(i))) {
            if (!endless)
                stage->SetShown(true);
            stage->SetEnabled(false);
        }
    }
}

void TMenuSelectLevel::UpdateStageButtons()
{
    auto app = GetApplication();
    if (!app)
        return;
    // The checked level button decides. The application's level is used when none is checked or
    // when the level map flag asks for the earlier selection.
    int level = -1;
    for (int k = 0; k < kLevelCount; ++k) {
        auto button = FindButtonByName(LevelButtonName(k));
        if (button && button->IsChecked())
            level = k;
    }
    if (level < 0 || app->GetLevelMapFlag())
        level = app->GetLevel();

    const bool endless = IsEndless();
    const int unlockedStage = UnlockedStage(level);
    for (int j = 0; j < kStageCount; ++j) {
        auto button = FindButtonByName(StageButtonName(j));
        if (button && !endless)
            button->SetShown(true);
        // From here on the variable means the expert variant, so the caption and the enabled state
        // below go to the button the player sees. If the layout lacks that variant, the stage is
        // skipped.
        if (IsStageExpert(level, j) && !endless) {
            if (button)
                button->SetShown(false);
            button = FindButtonByName(StageExpertButtonName(j));
            if (button)
                button->SetShown(true);
        }
        if (!button)
            continue;
        // Captions count on across the levels from 1: level 0, stage 0 reads 1, and level 2, stage
        // 4 reads 2 * 10 + 4 + 1 = 25.
        button->SetText(Nimbo::Utf8ToWide(Nimbo::FormatText("%d", level * 10 + j + 1)));
        if (j <= unlockedStage) {
            button->SetEnabled(true);
            button->Uncheck();
        } else {
            button->SetEnabled(false);
        }
    }
}

void TMenuSelectLevel::SelectCurrentStage()
{
    auto app = GetApplication();
    if (!app)
        return;
    const int level = app->GetLevel();
    const int unlockedStage = UnlockedStage(level);
    // Finds the furthest open stage among the plain buttons: an unlocked stage of 6 gives 6, and
    // one of 12 gives 9, the last button there is. The level map flag replaces the result with the
    // application's stage.
    int last = 0;
    for (int i = 0; i < kStageCount; ++i) {
        auto button = FindButtonByName(StageButtonName(i));
        if (!button)
            continue;
        button->SetEnabled(i <= unlockedStage);
        if (button->IsEnabled() && i > last)
            last = i;
    }
    if (app->GetLevelMapFlag())
        last = app->GetStage();
    // The check goes to the variant UpdateStageButtons shows for this stage. The stage is stored
    // below even if the button is missing, as StartPlay reads it from the application.
    auto button = FindButtonByName(IsStageExpert(level, last) ? StageExpertButtonName(last) : StageButtonName(last));
    if (button)
        button->Check();
    app->SetStage(last);
}

// Path i leads to level i. Moving forward starts the paths after the old level up to the new one,
// moving back rewinds those beyond the new level, and an unchanged level does nothing. Refresh
// passes 0, so it starts the paths from the first level on.
void TMenuSelectLevel::AnimatePaths(int from)
{
    auto app = GetApplication();
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    auto animation = Child(Child(root, "PIVOT_Animation"), "Animation");
    if (!app || !animation)
        return;
    const int level = app->GetLevel();
    if (from == level)
        return;
    // Each path clip sits in a pivot of the same number. The scene lookup needs the full dotted
    // path, so the clip is found first and asked for it.
    const auto path = [&](int i) -> std::shared_ptr<Nimbo::TTimeAnimation> {
        auto clip = Child(Child(animation, Nimbo::FormatText("PIVOT_path_%d", i)), Nimbo::FormatText("path_%d", i));
        return clip ? FindTimeAnimation(m_scene, clip->GetFullPath()) : nullptr;
    };

    // New paths should run in step. Going from 1 to 3 with nothing playing, path 2 jumps to its
    // "play" frame and path 3 is set to the time of that frame. If path 1 already plays at frame
    // 12 and path 3 is idle, paths 2 and 3 both join at 12.
    if (level > from) {
        bool playing = false;
        int frame = 0;
        for (int i = 0; i < kLevelCount; ++i) {
            auto anim = path(i);
            if (!anim)
                continue;
            // A path at frame 0 does not count as running, so its position is not handed to the
            // others.
            if (anim->IsPlaying() && anim->GetFrame() != 0) {
                playing = true;
                frame = from == 0 ? 1 : anim->GetFrame();
            }
            if (i == from + 1) {
                if (playing) {
                    anim->SetFrame(frame);
                    anim->Play();
                } else {
                    anim->GotoNamedFrame("play");
                    // A path without a "play" frame leaves the later ones to start from their beginning.
                    frame = std::max(0, anim->GetNamedFrameTime("play", 0));
                }
            } else if (i > from && i <= level) {
                anim->SetFrame(frame);
                anim->Play();
            }
        }
        return;
    }
    // Going back from 3 to 1 rewinds and stops paths 2, 3 and 4; path 1 is left as it is.
    for (int j = level + 1; j < kLevelCount; ++j) {
        if (auto anim = path(j)) {
            anim->SetFrame(0);
            anim->Stop();
        }
    }
}

void TMenuSelectLevel::OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button)
{
    auto app = GetApplication();
    if (!app || !button)
        return;
    const std::string& name = button->GetName();
    const int level = LevelOfButtonName(name);
    const int stage = StageOfButtonName(name);
    // A disabled or unknown check box changes nothing on the map.
    if ((level < 0 && stage < 0) || !button->IsEnabled())
        return;

    ResetStageButtons();
    if (level >= 0) {
        // Read before SetLevel overwrites it: AnimatePaths needs the old level to tell forward
        // from back.
        const int previous = app->GetLevel();
        app->SetLevel(level);
        for (int k = 0; k < kLevelCount; ++k) {
            auto other = FindButtonByName(LevelButtonName(k));
            if (other && k != level && other->IsEnabled())
                other->Uncheck();
        }
        // A level stays selected when it is tapped again.
        if (!button->IsChecked())
            button->Check();
        // Endless play has no stage buttons to rebuild, and StartPlay sets its stage number
        // itself.
        if (!IsEndless()) {
            UpdateStageButtons();
            SelectCurrentStage();
        }
        AnimatePaths(previous);
        // Tapping level 2 arms 2, tapping level 3 then arms 3 without starting, and tapping 3
        // again starts play.
        if (m_armedLevel == level)
            StartPlay();
        else
            m_armedLevel = level;
        return;
    }
    app->SetStage(stage);
    // Needed after ResetStageButtons, which disabled all stages. It also unchecks the open ones,
    // so the tapped button is checked only after it.
    UpdateStageButtons();
    button->Check();
    StartPlay();
}

void TMenuSelectLevel::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    // Other button names do nothing here.
    if (name == "PlayButton") {
        StartPlay();
    } else if (name == "BackButton") {
        auto app = GetApplication();
        if (auto manager = app ? app->GetMenuManager() : nullptr)
            manager->SwitchTo(ID_MAIN);
    }
}

void TMenuSelectLevel::OnKey(int code)
{
    if (code != 27)
        return;
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (manager && manager->IsEscapeKeyEnabled())
        manager->SwitchTo(ID_MAIN);
}

void TMenuSelectLevel::StartPlay()
{
    auto app = GetApplication();
    auto manager = app ? app->GetMenuManager() : nullptr;
    if (!manager)
        return;
    // The endless stage number 10 lies outside the map's 0 to 9, so the stage test below lets
    // endless play through. The level must be open in either mode.
    const bool endless = IsEndless();
    if (endless)
        app->SetStage(kEndlessStage);
    const int level = app->GetLevel();
    const int stage = app->GetStage();
    // The application's level and stage may come from an earlier selection, so they are tested
    // against the current profile once more. On refusal no switch takes place and the player stays
    // on the map.
    const bool levelOpen = level >= 0 && level < kLevelCount && level <= UnlockedLevel();
    const bool stageOpen = endless || (stage >= 0 && stage < kStageCount && stage <= UnlockedStage(level));
    if (!levelOpen || !stageOpen) {
        NIMBO_LOG(Nimbo::LogWarning, "level %d, stage %d is not open: play does not start", level, stage);
        return;
    }
    app->SetNextScreenId(app->GetMainGameScreenId());
    // Marked as not shown so that the stage's cut-scene plays first. Both values are written
    // before the switch, which relies on them.
    app->SetCutsceneShown(false);
    manager->SwitchTo(ID_NEXT);
}
