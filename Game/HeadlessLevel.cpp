#include "Game/HeadlessLevel.h"

#include "Common/GameRandom.h"
#include "Common/IGame.h"
#include "Renderer/MemoryRenderer.h"
#include "Renderer/NullRenderer.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/HotelPackage.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/CurrentProfile.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/System.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace Murkwell {

namespace {

// The platform object of a run without a window: it makes no services of its own.
class HeadlessSystem : public Nimbo::System
{
public:
    void CreateServices() override {}

    using System::m_application;
    using System::m_configuration;
    using System::m_renderer;
    using System::m_resourceManager;
};

// Takes every manifest as read and declares nothing: every resource is missing.
class NoResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string&) override { return true; }
    // Scenes refuse particle clips whose system is unknown: each id gets a system without emitters.
    std::shared_ptr<Pfx::pfxParticleSystem> GetParticleSystem(const std::string& id) override
    {
        return CreateParticleSystem(id);
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string&) override
    {
        return std::make_shared<Pfx::pfxParticleSystem>();
    }
};

// The widget manager's codes for the pointer buttons.
int ButtonCode(int button)
{
    return button == 1 ? -1 : button == 2 ? 3 : 1;
}

} // namespace

struct THeadlessLevel::TServices
{
    std::unique_ptr<HeadlessSystem> system = std::make_unique<HeadlessSystem>();
};

std::unique_ptr<THeadlessLevel> THeadlessLevel::Start(const THeadlessOptions& options)
{
    std::unique_ptr<THeadlessLevel> run(new THeadlessLevel());
    if (!run->Init(options))
        return {};
    return run;
}

bool THeadlessLevel::Init(const THeadlessOptions& options)
{
    m_options = options;
    GameSeed(options.seed);

    // Settings, profiles and logs go into a folder of this run.
    std::string pattern = (std::filesystem::temp_directory_path() / "murkwell-level-XXXXXX").string();
    if (const char* made = mkdtemp(pattern.data()))
        m_dataFolder = made;
    if (m_dataFolder.empty())
        return false;
    Nimbo::SetDataFolder(std::filesystem::path(m_dataFolder).wstring());

    m_services = std::make_unique<TServices>();
    auto& system = *m_services->system;
    auto configuration = std::make_shared<Nimbo::ProfileManager>(1);
    system.m_configuration = configuration;
    configuration->LoadGlobalConfig();
    // Loaded pictures keep their size and alpha, so that the level's hit maps and clicks work as in the window.
    if (options.renderer)
        system.m_renderer = options.renderer;
    else if (options.loadResources)
        system.m_renderer = std::make_shared<Nimbo::MemoryRenderer>();
    else
        system.m_renderer = std::make_shared<Nimbo::NullRenderer>();
    system.m_resourceManager =
        options.loadResources ? std::make_shared<Nimbo::ResourceManager>() : std::make_shared<NoResources>();

    // A file layer that already runs (a fuzz target's scratch folder) is used as it is and left running.
    const bool running = Nimbo::PakFileSystemIsInit();
    if (!Nimbo::PakFileSystemInit(nullptr))
        return false;
    m_pakMounted = !running;
    // In front of the working folder, which the file layer mounts first: the last given goes in first.
    for (auto folder = options.folders.rbegin(); folder != options.folders.rend(); ++folder)
        if (!Nimbo::PakMount(*folder, nullptr, false))
            NIMBO_LOG(Nimbo::LogWarning, "headless level: folder %s not mounted", folder->c_str());

    // Referring to the package keeps its registration linked into programs that use only this runner.
    HotelPackageDescriptor();
    GameRegistry::Select("Murkwell");
    m_app = TApplication::Create();
    if (!m_app)
        return false;
    system.m_application = m_app;
    if (!m_app->Init())
        return false;
    const auto menus = m_app->GetMenuManager();
    if (!menus)
        return false;

    // With resources the application's first load (which the main menu would start) runs on the loader thread
    // under its loading screen; it is let end first, so that the game screen opens on a settled stack with the
    // game's groups in.
    if (options.loadResources) {
        Nimbo::StartQueuedGroupLoading();
        for (int frame = 0; frame < 6000 && m_app->IsLoadingScreenOpen(); ++frame) {
            m_app->UpdateScreens(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // What the application opened first (loading screen, intro) is closed; a plain screen keeps the screen stack
    // from running empty, which would end the game.
    m_app->PushScreen(std::make_shared<Nimbo::Widget>(), false);
    menus->SwitchTo(ID_NONE);
    while (!menus->GetStack().empty())
        menus->ShowDialog(ID_BACK);
    m_app->UpdateScreens(0.0f);

    // The player has chosen a difficulty, so the main menu asks nothing when the level returns to it.
    if (!options.profileName.empty())
        if (const auto profiles = m_app->GetProfileManager())
            if (const auto profile = profiles->CreateProfile(options.profileName))
                if (const auto game = profile->AsGameProfile())
                    game->SetDifficultySelected(true);
    m_app->SetLevel(options.level);
    m_app->SetStage(options.stage);
    m_app->SetEndlessMode(options.endless);
    // The level itself, without the stage's cut-scene before it.
    m_app->SetCutsceneShown(true);

    menus->SwitchTo(options.screenId);
    m_app->UpdateScreens(0.0f);
    const auto& stack = menus->GetStack();
    const auto opened = std::find_if(stack.begin(), stack.end(),
                                     [&](const MenuStackEntry& entry) { return entry.number == options.screenId; });
    if (opened == stack.end() || !opened->screen) {
        NIMBO_LOG(Nimbo::LogError, "headless level: screen %d did not open", options.screenId);
        return false;
    }
    m_screen = opened->screen;
    // With resources the level is built once the screen's group has loaded on the loader thread; no time passes
    // meanwhile, so that the shift starts as it would have without the wait.
    // A screen that builds no level stops the wait a few updates after its load, or at once without one.
    if (options.loadResources) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (int idle = 0; !m_app->GetCurrentGame() && idle < 3 && std::chrono::steady_clock::now() < deadline;) {
            m_app->UpdateScreens(0.0f);
            if (m_app->GetCurrentGame())
                break;
            if (!m_app->IsLoadingScreenOpen())
                ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The level was built with the screen: its own draws start from the seed.
    GameSeed(options.seed);
    return true;
}

THeadlessLevel::~THeadlessLevel()
{
    if (m_app) {
        m_app->Shutdown();
        m_app.reset();
    }
    if (m_services) {
        m_services->system->m_application.reset();
        Nimbo::SetCurrentProfile(nullptr);
        m_services.reset();
    }
    GameRegistry::Select("");
    if (m_pakMounted)
        Nimbo::PakFileSystemShutdown();
    if (!m_dataFolder.empty()) {
        Nimbo::SetDataFolder(L"");
        std::error_code ignored;
        std::filesystem::remove_all(m_dataFolder, ignored);
    }
}

void THeadlessLevel::Step()
{
    using Clock = std::chrono::steady_clock;
    while (m_nextEvent < m_script.size() && m_script[m_nextEvent].time <= m_time)
        Dispatch(m_script[m_nextEvent++]);
    const Clock::time_point start = m_options.timeFrames ? Clock::now() : Clock::time_point();
    m_app->UpdateScreens(m_options.timeStep);
    if (m_options.closeBriefing)
        if (const auto menus = m_app->GetMenuManager())
            if (const MenuStackEntry* top = menus->GetTopEntry())
                if (top->number == ID_BREIFING && top->screen && top->screen->IsOnScreen())
                    menus->ShowDialog(ID_BACK);
    const Clock::time_point updated = m_options.timeFrames ? Clock::now() : Clock::time_point();
    // A picture reports the end of its animation when it is drawn, and the level waits for those ends: doors open,
    // guests check out and lost guests leave with them. So a run with pictures is drawn whatever it asked.
    if (m_options.draw || m_options.loadResources)
        m_app->Draw();
    if (m_options.timeFrames) {
        m_updateSeconds += std::chrono::duration<double>(updated - start).count();
        m_drawSeconds += std::chrono::duration<double>(Clock::now() - updated).count();
    }
    m_time += m_options.timeStep;
    ++m_frames;
}

void THeadlessLevel::Draw()
{
    m_app->Draw();
}

void THeadlessLevel::Run(float seconds)
{
    const float end = m_time + seconds;
    while (m_time < end)
        Step();
}

void THeadlessLevel::Script(std::vector<TPointerEvent> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const TPointerEvent& a, const TPointerEvent& b) { return a.time < b.time; });
    m_script = std::move(events);
    m_nextEvent = 0;
}

void THeadlessLevel::Dispatch(const TPointerEvent& event)
{
    switch (event.kind) {
    case TPointerEvent::kMove:
        Move(event.x, event.y);
        break;
    case TPointerEvent::kPress:
        Press(event.x, event.y, event.button);
        break;
    case TPointerEvent::kRelease:
        Release(event.x, event.y, event.button);
        break;
    }
}

void THeadlessLevel::Press(int x, int y, int button)
{
    if (const auto widgets = m_app->GetWidgetManager())
        widgets->OnPointerPress(x, y, ButtonCode(button));
}

void THeadlessLevel::Release(int x, int y, int button)
{
    if (const auto widgets = m_app->GetWidgetManager())
        widgets->OnPointerRelease(x, y, ButtonCode(button));
}

void THeadlessLevel::Move(int x, int y)
{
    if (const auto widgets = m_app->GetWidgetManager())
        widgets->OnPointerMove(x, y);
}

void THeadlessLevel::Click(int x, int y, int button)
{
    Move(x, y);
    Press(x, y, button);
    Release(x, y, button);
}

void THeadlessLevel::Key(int code)
{
    if (const auto widgets = m_app->GetWidgetManager()) {
        widgets->OnKeyDown(code);
        widgets->OnKeyUp(code);
    }
}

std::shared_ptr<TMenuBase> THeadlessLevel::GetScreen() const
{
    return m_screen.lock();
}

std::shared_ptr<IGame> THeadlessLevel::GetGame() const
{
    return m_app ? m_app->GetCurrentGame() : nullptr;
}

std::vector<int> THeadlessLevel::GetMenuStack() const
{
    std::vector<int> numbers;
    if (const auto menus = m_app ? m_app->GetMenuManager() : nullptr)
        for (const MenuStackEntry& entry : menus->GetStack())
            numbers.push_back(entry.number);
    return numbers;
}

} // namespace Murkwell
