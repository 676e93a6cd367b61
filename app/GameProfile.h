#pragma once
// The profile of both games: the progress, tutorial, expert and point keys. Key names are part of the saved
// format. Levels and stages go into keys as the callers pass them.

#include "app/Profile.h"

class TGameProfile : public TProfile
{
public:
    // The game package's profile factory.
    static std::shared_ptr<TProfile> Create(const std::weak_ptr<TApplication>& application, const std::wstring& id);
    std::shared_ptr<TApplication> GetApplication() const;

    void StartSession() override;
    void EndSession() override;
    void InitNew() override;
    void Save() override;
    // The highest open level, its highest open stage and the points banked in all levels.
    int GetSummaryLevel() const override;
    int GetSummaryStage() const override;
    int GetSummaryPoints() const override;

    virtual void SetLevel(int level);
    virtual int GetLevel() const;
    virtual void SetStage(int level, int stage);
    virtual int GetStage(int level) const;
    // For the application's current level; without an application nothing is written and 0 is read.
    virtual void SetPoints(int points);
    virtual int GetPoints() const;
    virtual void SetPointCount(int points, int level);
    virtual int GetPointCount(int level) const;
    virtual void SetSpecialPointCount(int points);
    virtual int GetSpecialPointCount() const;
    virtual void SetProgress(float progress);
    virtual float GetProgress() const;
    virtual void SetExpertMode(bool expert);
    virtual bool GetExpertMode() const;
    virtual bool IsTutorialSkipped(const std::string& id) const;
    virtual void SetTutorialState(const std::string& id, bool skip, bool asked);
    virtual bool IsTutorialAsked(const std::string& id) const;
    virtual bool IsTutorialAllSkipped() const;
    virtual void SetTutorialAll(bool skip, bool asked);
    virtual bool IsTutorialAllAsked() const;
    virtual bool IsDifficultySelected() const;
    virtual void SetDifficultySelected(bool selected);

    void SetStageExpert(int level, int stage, bool expert);
    bool IsStageExpert(int level, int stage) const;
    void SetStageComplete(int level, int stage, bool complete);
    void SetRateMyAppStage(int stage);
    void SetSpecialStageMinimumPoints(int points);
    int GetSpecialStageMinimumPoints() const;
    void SetSpecialStageVisited(bool visited);
    bool IsSpecialStageVisited() const;
    void SetExpertInRowAsked(bool asked);

    static std::string StageKey(int level);
    static std::string StageCompleteKey(int level, int stage);
    static std::string StageExpertKey(int level, int stage);
    static std::string PointCountKey(int level, bool endless);
    static std::string SpecialPointCountKey(bool endless);

private:
    bool IsEndless() const;
};
