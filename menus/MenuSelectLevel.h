#pragma once
// The level map: five level check boxes joined by arrows and animated paths, the stages of the selected level as
// check boxes (an expert variant for stages finished in expert mode), expert badges for whole levels, and the
// play and back buttons. What is open comes from the current profile; starting play writes the application's play
// state and goes on to the next screen, which plays the stage's cut-scene first.

#include "menus/MenuBase.h"

#include <memory>
#include <string>

class TGameProfile;
namespace Nimbo {
class TTimeAnimation;
}

// The key-frame animation of the clip at the dotted path; empty when the clip is missing or holds something else.
std::shared_ptr<Nimbo::TTimeAnimation> FindTimeAnimation(const std::shared_ptr<Nimbo::Scene>& scene,
                                                         const std::string& path);

class TMenuSelectLevel : public TMenuBase
{
public:
    static constexpr int kLevelCount = 5;
    static constexpr int kStageCount = 10;
    static constexpr int kArrowCount = 4;
    // The stage number that stands for endless play.
    static constexpr int kEndlessStage = 10;

    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void Load() override;
    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    // Each return to the top of the screen stack re-enables the map: it disarms and refreshes.
    void SetInputDisabled(bool disabled) override;
    void GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    // Rebuilds the map from the profile.
    virtual void Refresh();
    // Every stage of the level finished in expert mode.
    virtual bool IsLevelExpertComplete(int level);
    virtual void ResetStageButtons();
    virtual void UpdateStageButtons();
    virtual void SelectCurrentStage();
    // Plays the paths between the level the selection comes from and the application's level.
    virtual void AnimatePaths(int from);

    int GetArmedLevel() const { return m_armedLevel; }

    // The number in a level or stage button's name: "Level%02dButton" (0..4), "Stage%02dButton" or
    // "Stage%02dExpertButton" (0..9); -1 for any other name.
    static int LevelOfButtonName(const std::string& name);
    static int StageOfButtonName(const std::string& name);

    static std::string LevelButtonName(int level);
    static std::string StageButtonName(int stage);
    static std::string StageExpertButtonName(int stage);

private:
    // The current game profile, or none; without one every value reads as its default.
    std::shared_ptr<TGameProfile> Profile() const;
    int UnlockedLevel() const;
    int UnlockedStage(int level) const;
    bool IsStageExpert(int level, int stage) const;
    bool IsEndless() const;
    void PlayMenuMusic() const;
    // Writes the play state and goes on to the next screen, for an open level and stage only.
    void StartPlay();

    int m_armedLevel = -1;
};
