#pragma once
// The engine's application object: settings, command line, volumes and the running state that the platform
// object, the main loop and the games reach. A game derives one class from it and fills the pure operations.

#include "engine/core/TextStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/ResInstance.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScreenManager.h"

namespace Nimbo {
class Image;
class ImagePrefetch;
class TapEffect;
class WidgetManager;
class Graphics;
class GuiGraphics;
class Font;
class InputListenerInterface;
class PlayerProfile;
class ResourceManager;
class SoundInstance;
class Widget;
class Renderer;
struct cResGroup;
} // namespace Nimbo

class NimboAppBase : public Nimbo::ScreenManager
{
public:
    NimboAppBase();
    ~NimboAppBase() override;
    NimboAppBase(const NimboAppBase&) = delete;
    NimboAppBase& operator=(const NimboAppBase&) = delete;

    // One-time set-up with every default; `self` is the shared pointer that owns this application.
    bool SetUp(const std::shared_ptr<NimboAppBase>& self);

    // The application most recently set up, and the resource manager it shares with engine code.
    static std::shared_ptr<NimboAppBase> GetGlobalApp();
    static std::shared_ptr<Nimbo::ResourceManager> GetGlobalResourceManager();

    // Command line: the argument vector at start, the raw command-line text at core start-up.
    bool ParseArguments(int argc, char** argv) override;
    virtual void HandleArgument(const char* argument);
    virtual void ParseCommandLine();
    virtual void ParseCommandLineText(const std::string& text);
    virtual bool ParseCutsceneSwitch(const std::string& text);
    virtual bool ParseHoSwitch(const std::string& text);
    virtual void HandleSwitch(const std::string& name, const std::string& value);
    // The process command line as one text; the platform gives the real one, tests set their own.
    static void SetCommandLineText(const std::string& text);

    // Start-up on the main thread once the window and the renderer exist. Throws a narrow text when the back
    // render target cannot be made or the game's data cannot be read; the main loop reports it and ends the run.
    bool Init() override;
    virtual void StartUpCore();
    void Shutdown() override;
    // When the process must end at once (its display went away): keeps what a quit would keep, as far as that
    // goes without the display. Only on the main thread, whose state it reads; true when it saved.
    virtual bool SaveBeforeSuddenEnd();
    // Before the window exists: mounts the data, loads the texts, takes the game's title and hands the atlas
    // folders to the resource manager.
    void PrepareData() override;
    // Game.pak with one language pak, or the development folders when there is no Game.pak.
    virtual void MountPaks();
    // Parses one manifest into the resource manager; a failure is logged and ends the start-up.
    bool LoadResourceManifest(const std::string& path);
    virtual void LoadStartupResources();
    bool QueueResourceGroups(GroupHandles& handles, const std::vector<std::string>& groups,
                             const std::vector<std::string>& atlases);

    // Synchronous loading of one group, with progress for the loading screen.
    virtual bool LoadResourceGroupNow(const char* group);
    bool OnLoadStart(int total) override;
    float GetLoadProgress() const;
    // What the loading screen shows: resources to load and loaded so far.
    int GetLoadTotal() const { return m_loadTotal.load(); }
    int GetLoadDone() const { return m_loadDone.load(); }

    // One frame: the time step, the screens, the drawing and the calls posted during it.
    float Update() override;
    void UpdateScreens(float frameTime) override;
    void Draw() override;
    virtual void RenderFrame();
    void ComputeScreenTransform(Nimbo::Widget* widget);
    void PostCall(std::function<void(bool)> call);
    void RunPostedCalls();
    std::int32_t GetFps() const { return m_fps; }
    float GetLastFrameTime() const { return m_lastFrameTime; }
    std::shared_ptr<Nimbo::Image> GetBackBuffer() const { return m_backRenderTarget; }
    void SetShowOverlay(bool on) { m_showOverlay = on; }
    bool IsOverlayShown() const { return m_showOverlay; }
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }

    // Safe from any thread: another thread only stops synchronous loads.
    void Quit() override;
    void OnWindowClose() override { RequestExit(); }
    void OnSecondTimer() override {}
    void RequestClose() override { m_closeRequested = true; }
    virtual void SaveScreenshot();
    // The developer's key list and live figures, drawn with an outline.
    void BuildDebugText(Nimbo::Graphics& graphics, Nimbo::Font* font);
    bool IsQuitting() override { return m_quit || m_closeRequested; }

    // Display mode.
    bool WantsFullScreen() override { return !m_windowedAllowed || (m_toggleEnabled && m_fullScreenToggled); }
    bool IsActive() override { return m_active; }
    void SetActive(bool active) override;
    void SetMinimized(bool minimized) override;
    bool IsRunning() override { return m_running; }
    bool AllowsScreenSaver() override { return false; }
    bool IsMouseInputIgnored() override { return m_mouseInputIgnored; }
    bool AllowsInstanceNotify() override { return true; }
    std::wstring GetTitle() override { return m_title; }
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    void CallUserHook(bool fullScreen) override { UserHook(fullScreen); }
    void SetToggleEnabled(bool enabled) override { m_toggleEnabled = enabled; }
    void SetWindowedAllowed(bool allowed) override { m_windowedAllowed = allowed; }
    void SetFullScreenToggled(bool toggled) override { m_fullScreenToggled = toggled; }
    bool ActivatesOnShow() override { return true; }
    void SetAppFlag(bool flag) override { m_appFlag = flag; }
    bool GetAppFlag() override { return m_appFlag; }
    bool IsLoadingNow() override { return m_loadingNow; }
    std::string GetCompanyName() override { return m_companyName; }
    std::string GetProductName() override { return m_productName; }
    std::string GetCodeName() override;
    std::string GetDistributorProductId() override;
    bool StartsFullScreen() override { return true; }
    bool WantsPowerNotices() override { return false; }
    bool UsesBackBuffer() override { return m_useBackRenderTarget && m_backRenderTarget != nullptr; }
    std::shared_ptr<Nimbo::IZoomManager> CreateZoomManager() override { return {}; }
    Nimbo::IconResource GetIconResource() override { return {}; }
    std::shared_ptr<Nimbo::WidgetManager> GetWidgetManager() const override { return m_widgetManager; }
    // Present only on machines with touch input.
    std::shared_ptr<Nimbo::TapEffect> GetTapEffect() const { return m_tapEffect; }
    virtual void UserHook(bool /*fullScreen*/) {}
    // A handle on the named group of the global resource manager: one user of the group until it goes.
    virtual Nimbo::cResInstance AcquireResourceGroup(const std::string& name);
    virtual void ShowMessage(const std::string& text);

    bool IsWindowedAllowed() const { return m_windowedAllowed; }
    bool ToggleFullScreenByKey();

    // Settings through the configuration service; nothing happens without one.
    virtual void WriteSettings();
    virtual void ReadSettings();

    // Sounds: empty results when nothing plays.
    virtual void PlaySoundEx(const std::string& name, int pan, float volume, bool looping);
    virtual void PlaySound(const std::string& name);
    virtual std::shared_ptr<Nimbo::SoundInstance> CreateSoundEx(int id, int pan, float volume, bool looping);
    virtual std::shared_ptr<Nimbo::SoundInstance> CreateSoundPan(int id, int pan, bool looping);
    virtual std::shared_ptr<Nimbo::SoundInstance> CreateSound(int id, bool looping);
    virtual void ReleaseObject(Nimbo::SoundInstance* instance);

    // Volumes 0..1; muting changes only what the sound services receive.
    virtual float GetMasterVolume() const { return m_masterVolume; }
    virtual float GetMusicVolume() const { return m_musicVolume; }
    virtual float GetSfxVolume() const { return m_sfxVolume; }
    virtual bool IsMuted() const { return m_muteCount > 0; }
    virtual void SetMasterVolume(float volume);
    virtual void SetMusicVolume(float volume);
    virtual void SetSfxVolume(float volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    int GetMuteCount() const { return m_muteCount; }
    // Told of every new current player profile (empty when none is current). The engine keeps no state of its own
    // per profile, so the base ignores it.
    virtual void OnCurrentProfileChanged(const std::shared_ptr<Nimbo::PlayerProfile>& /*profile*/) {}

    virtual void OnResumeInput();
    virtual void OnSuspendInput();
    virtual void RequestExit() {}
    virtual void RequestExitByCommand() {}
    // Whether the once-a-second timer's work may run; the games switch it off while a level plays.
    virtual bool IsPeriodicTimerEnabled() const { return true; }
    virtual std::string GetExtraVersionText() const;
    virtual void SetExtraFlag(bool flag) { m_extraFlag = flag; }
    virtual bool GetExtraFlag() const { return m_extraFlag; }
    virtual std::string GetDataFolderName() const { return "data"; }

    // Localised texts: a key the store does not hold reads as the key itself.
    void AddLocalizedText(const std::string& key, const std::wstring& text);
    bool LookupLocalizedText(const std::string& key, std::wstring& out);
    bool GetLocalizedText(const std::string& key, std::wstring& out) { return LookupLocalizedText(key, out); }
    std::wstring GetText(const std::string& key) override;
    std::wstring GetTextOr(const std::string& key, const std::string& fallback);
    // Reads one string table into the store; false only when the file failed and it was required.
    bool LoadProperties(const std::string& path, bool required);

    // Supplied by the game.
    virtual void LoadLocalization() = 0;
    virtual void LoadResourceManifests() = 0;
    // The resource manifests the game loads at start-up, in order; none by default.
    virtual void GetResourceManifests(std::vector<std::string>& paths) const { paths.clear(); }
    virtual void ShowFirstScreen() = 0;
    virtual void GetGamesFolderName(std::string& name) const = 0;
    virtual void GetWindowTitle(std::wstring& title) const = 0;
    virtual void GetAtlasTextureFolder(std::string& folder) const = 0;
    virtual void GetAtlasFolder(std::string& folder) const = 0;

    // Switch results, read by the resource manager and pak mounting.
    bool AllowsLooseImages() const { return !m_atlasOnly; }
    bool AllowsNonNativeImages() const { return !m_nativeOnly; }
    std::int32_t GetTestScreenNumber() const { return m_testScreenNumber; }
    const std::string& GetLanguageCode() const { return m_languageCode; }
    bool IsCommandLineParsed() const { return m_commandLineParsed; }
    static Nimbo::Renderer* CurrentRenderer();

    // Scene names asked for by "/cutscene" and "/HO"; empty and false until given.
    static const std::string& GetRequestedCutscene();
    static bool IsCutsceneRequested();
    static const std::string& GetRequestedHoScene();
    static bool IsHoSceneRequested();
    static void ClearRequestedScenes();

protected:
    std::shared_ptr<Nimbo::Image> m_backRenderTarget;
    bool m_useBackRenderTarget = false;
    std::shared_ptr<Nimbo::TapEffect> m_tapEffect;
    bool m_atlasOnly = false;
    bool m_nativeOnly = false;
    std::int32_t m_testScreenNumber = 0;
    std::atomic<bool> m_loadingNow{false};
    bool m_active = false;
    bool m_minimized = false;
    bool m_running = false;
    std::shared_ptr<Nimbo::WidgetManager> m_widgetManager;
    std::atomic<std::int32_t> m_loadTotal{0};
    std::atomic<std::int32_t> m_loadDone{0};
    std::thread::id m_mainThread = std::this_thread::get_id(); // the thread that made the application
    float m_lastFrameTime = 0.0f;
    std::int32_t m_framesThisSecond = 0;
    float m_secondAccumulator = 0.0f;
    std::int32_t m_fps = 0;
    bool m_showOverlay = false;
    std::wstring m_title;
    bool m_appFlag = false;
    std::uint32_t m_startTick = 0;
    std::string m_companyName;
    std::string m_productName;
    std::wstring m_executableName;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    float m_masterVolume = 0.0f;
    float m_musicVolume = 0.0f;
    float m_sfxVolume = 0.0f;
    bool m_commandLineParsed = false;
    std::atomic<std::thread::id> m_mainThreadId{};
    bool m_mouseInputIgnored = false;
    std::atomic<bool> m_quit{false};
    std::int32_t m_muteCount = 0;
    std::int32_t m_autoMuteCount = 0;
    float m_timeScale = 0.0f;
    std::vector<std::function<void(bool)>> m_postedCalls;
    std::atomic<bool> m_abortRequested{false};
    Nimbo::TextStore m_localizedTexts;
    std::shared_ptr<Nimbo::ResourceManager> m_resourceManager;
    std::string m_languageCode;
    bool m_extraFlag = false;
    bool m_closeRequested = false;
    bool m_toggleEnabled = false;
    bool m_windowedAllowed = false;
    bool m_fullScreenToggled = false;
    // The cursor choice read from the settings, written back as it is while no cursor manager can answer.
    bool m_customCursors = true;
    // Set once the stored settings were read: until then the values above are defaults, not the player's.
    bool m_settingsRead = false;

private:
    void SetRunning(bool running);
    void DrawOverlay(Nimbo::Graphics& graphics);
    void DrawLetterbox(Nimbo::Graphics& graphics, const Nimbo::LayoutRect& destination);
    // Set when a manifest failed: the start-up ends with the corrupted-data message.
    bool m_dataCorrupted = false;
    // The first frame is logged once: start-up is measured up to it.
    bool m_firstFrameDrawn = false;
    // Set by a start-up that a main loop will draw: background loads wait for the first frame (a moment at most),
    // which then has the machine and the renderer to itself.
    std::atomic<bool> m_loadsAwaitFirstFrame{false};
    void AwaitFirstFrame();
    // The start-up groups' pictures, decoded on helper threads from the moment the data is mounted (the window
    // opens meanwhile) until the start-up groups have loaded.
    std::unique_ptr<Nimbo::ImagePrefetch> m_startupPrefetch;
    void BeginStartupPrefetch();
    // The clock reading of the previous update; unset until the first.
    bool m_hasLastTick = false;
    std::uint32_t m_lastTick = 0;
    std::int32_t m_frameTextureBytes = 0;
    std::int32_t m_frameAtlasCount = 0;
    // What the last frames drew through the back render target, so that a still screen is neither drawn into it
    // nor composed onto the window again.
    struct StillFrames
    {
        bool sceneKnown = false;  // the fingerprint stands for what the back render target holds
        bool sceneStill = false;  // the next frame is probed before it is drawn
        bool probeMissed = false; // the last scene pass was drawn because its probe found a change
        // The back render target holds what the tree draws, as long as no change is marked (see DrawChange.h).
        bool sceneHeld = false;
        std::uint64_t sceneLayout = 0;
        std::uint64_t sceneFingerprint = 0;
        std::uint64_t sceneGeneration = 0; // texture contents when the scene was drawn
        std::int32_t sceneTextureBytes = 0;
        std::int32_t sceneAtlasCount = 0;
        bool windowKnown = false; // the fingerprint stands for the last frame presented to the window
        std::uint64_t windowFingerprint = 0;
        std::uint64_t windowGeneration = 0;
    };
    bool DrawBackTargetScene(Nimbo::Renderer& renderer, Nimbo::GuiGraphics& gui, std::uint64_t layout);
    bool PresentStillFrame(Nimbo::Renderer& renderer, Nimbo::Graphics& graphics, std::uint64_t layout);
    void DrawOverWindow(Nimbo::Graphics& graphics);
    StillFrames m_still;
    std::shared_ptr<Nimbo::InputListenerInterface> m_widgetListener;
    std::shared_ptr<Nimbo::InputListenerInterface> m_appListener;
};
