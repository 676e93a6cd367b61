#pragma once
// A game level run without a window: the game's application on the null renderer, its screens opened through the
// menu manager, frames stepped with a fixed time step, the games' random source seeded, and pointer input played
// from a script at virtual-screen coordinates. Tests drive whole shifts with it and the level benchmark measures
// it. Either game screen can be opened (the hotel by default). One at a time per process, on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IGame;
class TApplication;
class TMenuBase;
namespace Nimbo {
class Renderer;
}

namespace Murkwell {

struct THeadlessOptions
{
    // Folders mounted in the file layer, the first found first; the level scene is read from
    // "properties/level/Level_NN.xml" in them.
    std::vector<std::string> folders;
    // The game screen opened through the menu manager (the hotel game's number by default).
    int screenId = 0x10001;
    int level = 0;
    int stage = 0;
    bool endless = false;
    std::uint32_t seed = 1;
    float timeStep = 1.0f / 60.0f;
    // A player profile of that name is created and made current; none when empty.
    std::wstring profileName = L"Headless";
    // Each frame is also drawn, through the null renderer unless a renderer is given (a test's window). A run with
    // pictures is always drawn: the level waits for the ends of their animations, which come from drawing them.
    bool draw = false;
    std::shared_ptr<Nimbo::Renderer> renderer;
    // Resource manifests are read and groups loaded, the pictures decoded on the CPU with their sizes and alpha
    // (hit maps, clicks and luggage work as in the window); otherwise every resource is missing and the scene's
    // pictures stay empty, which is all the level's rules need.
    bool loadResources = false;
    // The briefing before a shift is closed as soon as it is on screen, as by a player who starts at once; off, the
    // briefing stays until the test closes it.
    bool closeBriefing = true;
    // The wall time of each frame's update and of its drawing is added up (a benchmark's split).
    bool timeFrames = false;
};

struct TPointerEvent
{
    enum EKind
    {
        kMove,
        kPress,
        kRelease
    };
    // Simulated seconds since the start of the run.
    float time = 0.0f;
    EKind kind = kMove;
    int x = 0;
    int y = 0;
    // 0 left, 1 right, 2 middle.
    int button = 0;
};

class THeadlessLevel
{
public:
    // Empty (with a log line) when the application cannot start or the screen does not open.
    static std::unique_ptr<THeadlessLevel> Start(const THeadlessOptions& options);
    ~THeadlessLevel();
    THeadlessLevel(const THeadlessLevel&) = delete;
    THeadlessLevel& operator=(const THeadlessLevel&) = delete;

    // One frame: the script's events that are due, then the application's frame with the fixed time step.
    void Step();
    // Draws the current frame (as a step with drawing does) without advancing time.
    void Draw();
    // Steps until the simulated time has grown by the seconds.
    void Run(float seconds);
    // Steps while the predicate is false, at most the seconds; true when it came true.
    template <class Predicate> bool RunUntil(Predicate done, float seconds)
    {
        const float end = m_time + seconds;
        while (!done()) {
            if (m_time >= end)
                return false;
            Step();
        }
        return true;
    }

    // Events are played in time order once their time has come.
    void Script(std::vector<TPointerEvent> events);
    // At once, outside the script.
    void Press(int x, int y, int button = 0);
    void Release(int x, int y, int button = 0);
    void Move(int x, int y);
    void Click(int x, int y, int button = 0);
    void Key(int code);

    std::shared_ptr<TApplication> GetApplication() const { return m_app; }
    // The game screen that was opened, while it is on the menu stack.
    std::shared_ptr<TMenuBase> GetScreen() const;
    // The running level; empty when there is none.
    std::shared_ptr<IGame> GetGame() const;
    // The numbers of the menu stack, bottom first.
    std::vector<int> GetMenuStack() const;
    float GetTime() const { return m_time; }
    long GetFrames() const { return m_frames; }
    // Wall seconds spent in the frames' updates and in their drawing, when the options asked to time them.
    double GetUpdateSeconds() const { return m_updateSeconds; }
    double GetDrawSeconds() const { return m_drawSeconds; }
    const THeadlessOptions& GetOptions() const { return m_options; }
    const std::string& GetDataFolder() const { return m_dataFolder; }

private:
    THeadlessLevel() = default;
    bool Init(const THeadlessOptions& options);
    void Dispatch(const TPointerEvent& event);

    struct TServices;
    std::unique_ptr<TServices> m_services;
    THeadlessOptions m_options;
    std::shared_ptr<TApplication> m_app;
    std::weak_ptr<TMenuBase> m_screen;
    std::vector<TPointerEvent> m_script;
    size_t m_nextEvent = 0;
    float m_time = 0.0f;
    long m_frames = 0;
    double m_updateSeconds = 0.0;
    double m_drawSeconds = 0.0;
    std::string m_dataFolder;
    bool m_pakMounted = false;
};

} // namespace Murkwell
