/*
 * Stores the player's game state as named values through the inherited getters and setters, and
 * tells the trophy manager about session starts and saves. The key helpers build value names from
 * level, stage and mode, so a setter and its getter have to use the same helper to meet. Points
 * are kept apart for endless and normal play, and the mode, like the current level for SetPoints
 * and GetPoints, comes from the application. That link can be gone, in which case the mode counts
 * as normal.
 */
#include "app/GameProfile.h"

#include "Common/TrophyManager.h"
#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/MathF.h"
#include "engine/core/TextUtils.h"

namespace {

const char kLevel[] = "Level";
const char kProgress[] = "Progress";
const char kExpertMode[] = "ExpertMode";
const char kDifficultySelected[] = "DifficultySelected";
const char kTutorialAllSkip[] = "Tutorial.All.Skip";
const char kTutorialAllAsked[] = "Tutorial.All.Asked";
const char kRateMyAppStage[] = "RateMyAppStage";
const char kSpecialStageMinimumPoints[] = "SpecialStageMinimumPoints";
const char kSpecialStageVisited[] = "SpecialStageVisited";
const char kExpertInRowAsked[] = "ExpertInRowAsked";

// The id "Intro" with ".Skip" gives "Tutorial.Id.Intro.Skip"; the dot before the last word has to
// come with what.
std::string TutorialKey(const std::string& id, const char* what)
{
    return "Tutorial.Id." + id + what;
}

} // namespace

std::shared_ptr<TProfile> TGameProfile::Create(const std::weak_ptr<TApplication>& application, const std::wstring& id)
{
    auto profile = std::make_shared<TGameProfile>();
    profile->Init(profile, application, id);
    return profile;
}

std::shared_ptr<TApplication> TGameProfile::GetApplication() const
{
    return m_application.lock();
}

bool TGameProfile::IsEndless() const
{
    auto application = GetApplication();
    return application && application->IsEndlessMode();
}

// Stored values are found again by these names, so a changed format loses what profiles already
// hold. This key and StageCompleteKey do not pad the level ("Level3Stage"), while StageExpertKey
// and PointCountKey do ("Level_03.PointCount").
std::string TGameProfile::StageKey(int level)
{
    return Nimbo::FormatText("Level%dStage", level);
}

std::string TGameProfile::StageCompleteKey(int level, int stage)
{
    return Nimbo::FormatText("Level%dStage%dComplete", level, stage);
}

std::string TGameProfile::StageExpertKey(int level, int stage)
{
    return Nimbo::FormatText("Level_%02d.Stage%d.Expert", level, stage);
}

std::string TGameProfile::PointCountKey(int level, bool endless)
{
    return Nimbo::FormatText(endless ? "Level_%02d.Endless.PointCount" : "Level_%02d.PointCount", level);
}

std::string TGameProfile::SpecialPointCountKey(bool endless)
{
    return endless ? "Endless.SpecialPointCount" : "SpecialPointCount";
}

void TGameProfile::StartSession()
{
    // The base session starts before the trophies hear of it; EndSession reverses this and
    // notifies them before the base ends.
    TProfile::StartSession();
    if (auto application = GetApplication())
        if (auto trophies = application->GetTrophyManager())
            trophies->NotifySessionStart();
}

void TGameProfile::EndSession()
{
    if (auto application = GetApplication())
        if (auto trophies = application->GetTrophyManager())
            trophies->NotifyProfileSaved();
    TProfile::EndSession();
}

void TGameProfile::InitNew()
{
    TProfile::InitNew();
    // SetPoints writes the zero for the application's current level and mode; the counts of other
    // levels are not touched and read as 0 while absent.
    SetPoints(0);
    SetSpecialPointCount(0);
    SetProgress(0.0f);
}

void TGameProfile::Save()
{
    if (auto application = GetApplication())
        if (auto trophies = application->GetTrophyManager())
            trophies->NotifyProfileSaved();
}

int TGameProfile::GetSummaryLevel() const
{
    return GetLevel();
}

int TGameProfile::GetSummaryStage() const
{
    return GetStage(GetLevel());
}

int TGameProfile::GetSummaryPoints() const
{
    int total = 0;
    // kLastLevel is included, and endless counts are left out whatever the current mode. The total
    // goes through AddClamped because overflow in a plain int addition is undefined.
    for (int level = 0; level <= TApplication::kLastLevel; ++level)
        total = Nimbo::AddClamped(total, GetInt(PointCountKey(level, false), 0));
    return total;
}

void TGameProfile::SetLevel(int level)
{
    SetInt(kLevel, level);
}

int TGameProfile::GetLevel() const
{
    return GetInt(kLevel, 0);
}

void TGameProfile::SetStage(int level, int stage)
{
    SetInt(StageKey(level), stage);
}

int TGameProfile::GetStage(int level) const
{
    return GetInt(StageKey(level), 0);
}

void TGameProfile::SetPoints(int points)
{
    auto application = GetApplication();
    // Without an application there is no level to form the key from, so the points are dropped
    // with a warning; GetPoints answers 0 in that case.
    if (!application) {
        NIMBO_LOG(Nimbo::LogWarning, "No application tells the current level; points of %s not stored",
                  Nimbo::WideToUtf8(m_id).c_str());
        return;
    }
    SetPointCount(points, application->GetLevel());
}

int TGameProfile::GetPoints() const
{
    auto application = GetApplication();
    return application ? GetPointCount(application->GetLevel()) : 0;
}

void TGameProfile::SetPointCount(int points, int level)
{
    // The same call writes to another key in endless mode: for level 3,
    // "Level_03.Endless.PointCount" instead of "Level_03.PointCount".
    SetInt(PointCountKey(level, IsEndless()), points);
}

int TGameProfile::GetPointCount(int level) const
{
    return GetInt(PointCountKey(level, IsEndless()), 0);
}

void TGameProfile::SetSpecialPointCount(int points)
{
    SetInt(SpecialPointCountKey(IsEndless()), points);
}

int TGameProfile::GetSpecialPointCount() const
{
    return GetInt(SpecialPointCountKey(IsEndless()), 0);
}

void TGameProfile::SetProgress(float progress)
{
    SetFloat(kProgress, progress);
}

float TGameProfile::GetProgress() const
{
    return GetFloat(kProgress, 0.0f);
}

void TGameProfile::SetExpertMode(bool expert)
{
    SetInt(kExpertMode, expert ? 1 : 0);
}

bool TGameProfile::GetExpertMode() const
{
    return GetBool(kExpertMode, false);
}

bool TGameProfile::IsTutorialSkipped(const std::string& id) const
{
    return GetBool(TutorialKey(id, ".Skip"), false);
}

// Both flags are written on each call, so a caller changing one has to pass the current value of
// the other.
void TGameProfile::SetTutorialState(const std::string& id, bool skip, bool asked)
{
    SetBool(TutorialKey(id, ".Skip"), skip);
    SetBool(TutorialKey(id, ".Asked"), asked);
}

bool TGameProfile::IsTutorialAsked(const std::string& id) const
{
    return GetBool(TutorialKey(id, ".Asked"), false);
}

bool TGameProfile::IsTutorialAllSkipped() const
{
    // This flag is separate from the per-id ones: IsTutorialSkipped does not look at it, so a
    // caller interested in both has to ask both.
    return GetBool(kTutorialAllSkip, false);
}

void TGameProfile::SetTutorialAll(bool skip, bool asked)
{
    SetBool(kTutorialAllSkip, skip);
    SetBool(kTutorialAllAsked, asked);
}

bool TGameProfile::IsTutorialAllAsked() const
{
    return GetBool(kTutorialAllAsked, false);
}

bool TGameProfile::IsDifficultySelected() const
{
    return GetBool(kDifficultySelected, false);
}

void TGameProfile::SetDifficultySelected(bool selected)
{
    SetBool(kDifficultySelected, selected);
}

void TGameProfile::SetStageExpert(int level, int stage, bool expert)
{
    // Marks a single stage, independent of the profile-wide flag of SetExpertMode.
    SetBool(StageExpertKey(level, stage), expert);
}

bool TGameProfile::IsStageExpert(int level, int stage) const
{
    return GetBool(StageExpertKey(level, stage), false);
}

void TGameProfile::SetStageComplete(int level, int stage, bool complete)
{
    SetBool(StageCompleteKey(level, stage), complete);
}

void TGameProfile::SetRateMyAppStage(int stage)
{
    SetInt(kRateMyAppStage, stage);
}

void TGameProfile::SetSpecialStageMinimumPoints(int points)
{
    SetInt(kSpecialStageMinimumPoints, points);
}

int TGameProfile::GetSpecialStageMinimumPoints() const
{
    // An answer of 0 can mean a stored 0 or that no minimum was stored yet.
    return GetInt(kSpecialStageMinimumPoints, 0);
}

void TGameProfile::SetSpecialStageVisited(bool visited)
{
    SetBool(kSpecialStageVisited, visited);
}

bool TGameProfile::IsSpecialStageVisited() const
{
    return GetBool(kSpecialStageVisited, false);
}

void TGameProfile::SetExpertInRowAsked(bool asked)
{
    SetBool(kExpertInRowAsked, asked);
}
