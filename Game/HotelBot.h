#pragma once
// A player for headless hotel shifts: between the frames of a headless run it looks at the level as a player looks
// at the screen and answers with pointer input at virtual-screen coordinates, as a competent player would: it drags
// each waiting guest onto a free room (one of its colour when it can), serves each wish at its counter, fetches
// luggage from the store, takes washing to the laundry, rings Igor through the rooms, catches sleepwalkers and
// cats, has traps taken away, follows the tutorial and buys upgrades in the shop. What it sees and does depends
// only on the level and on its own seeded generator, so a seed plays the same shift every time. Main thread only.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

class THotelImpl;
class THotelCustomer;
class THotelRoom;
class TItem;
class TRequest;
namespace Nimbo {
class TButton;
}

namespace Murkwell {

class THeadlessLevel;

class THotelBot
{
public:
    struct TOptions
    {
        std::uint32_t seed = 1;
        // Simulated seconds between two looks at the level, drawn around this value.
        float reaction = 0.3f;
        // In endless mode the player stops serving after this many seconds of the shift, so that it ends.
        float endlessSeconds = 600.0f;
        // The share of looks after which a careless player does nothing: guests then wait, and some are lost.
        float neglect = 0.0f;
        // Each errand, drag and lost guest is told on the standard error output.
        bool trace = false;
    };
    // What the player did in a shift.
    struct TStats
    {
        int drags = 0;
        int clicks = 0;
        int errands = 0;
        int clears = 0;
        int upgrades = 0;
    };

    // One shift played from its start to its result panel (or until its time ran out).
    struct TShift
    {
        int level = 0;
        int stage = 0;
        bool endless = false;
        std::uint32_t seed = 1;
        bool started = false;
        bool ended = false;
        int score = 0;
        int goal = 0;
        int expertGoal = 0;
        int checkedOut = 0;
        int lost = 0;
        float simulated = 0.0f;
        double cpuSeconds = 0.0;
        long frames = 0;
        // Wall seconds of the frames' updates and drawing, when asked.
        double updateSeconds = 0.0;
        double drawSeconds = 0.0;
        // The level's state at the end, for telling two runs apart.
        std::string endState;
        TStats stats;
    };

    THotelBot(THeadlessLevel& run, const TOptions& options);

    // What to play: a stage of a level (endless: the endless shift) on the data folders, with the pictures.
    struct TStagePlay
    {
        std::vector<std::string> folders;
        int level = 0;
        int stage = 0;
        bool endless = false;
        std::uint32_t seed = 1;
        // Simulated seconds the shift may take beyond the stage's time (endless: the player's time).
        float extraSeconds = 600.0f;
        float neglect = 0.0f;
        bool trace = false;
        // The wall time of the frames' updates and of their drawing is taken apart.
        bool timeFrames = false;
    };
    // Plays the shift from its start to its result panel, or until its time ran out.
    static TShift PlayStage(const TStagePlay& play);
    // The levels whose scene "properties/level/Level_NN.xml" lies in the first folder, in order.
    static std::vector<int> ListLevels(const std::string& folder);
    // The stages with a record in the level's scene, in order; the endless record's number among them when present.
    static std::vector<int> ListStages(const std::vector<std::string>& folders, int level);
    // The level's state in one line: clock, points, counts, the player's place and every guest's state, room and
    // place; two runs that played alike describe their levels alike.
    static std::string DescribeLevel(THotelImpl& hotel);
    // The stage number of the endless record.
    static constexpr int kEndlessStage = 10;

    // One look at the level, and what the player does about it; called before each frame.
    void Act();
    // Steps the run with the player acting until the result panel is on screen; false when the simulated seconds
    // ran out first.
    bool PlayShift(float seconds);
    bool IsResultShown() const;
    const TStats& GetStats() const { return m_stats; }

private:
    struct TErrand;

    void Play(THotelImpl& hotel);
    void Shop();
    bool FollowTutorial(THotelImpl& hotel);
    bool DragWaitingGuest(THotelImpl& hotel);
    std::shared_ptr<THotelRoom> ChooseRoom(THotelImpl& hotel, const THotelCustomer& guest) const;
    bool DragGuestTo(THotelImpl& hotel, const std::shared_ptr<THotelCustomer>& guest, const std::string& roomDef);
    void PlanErrand(THotelImpl& hotel);
    bool ClickButton(THotelImpl& hotel, const std::string& name);
    bool ClickRoom(THotelImpl& hotel, int number);
    bool ClickAt(int x, int y);
    bool IsPlayerReady(THotelImpl& hotel) const;
    float Random(float low, float high);
    void Trace(const char* format, ...);

    THeadlessLevel& m_run;
    TOptions m_options;
    std::mt19937 m_random;
    TStats m_stats;
    float m_nextLook = 0.0f;
    // When the player last took on an errand; one that runs far too long is cleared.
    float m_errandStart = -1.0f;
    int m_lost = 0;
};

} // namespace Murkwell
