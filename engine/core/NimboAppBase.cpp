#include "engine/core/NimboAppBase.h"

#include "Renderer/DrawChange.h"

#include "Renderer/FingerprintRenderer.h"
#include "Renderer/Font.h"
#include "Renderer/Graphics.h"
#include "Renderer/GuiGraphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/Renderer.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ResInstance.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/IConfiguration.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/OSServices.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/Random.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/InputManager.h"
#include "engine/ui/NimboAppInputListener.h"
#include "engine/ui/TapEffect.h"
#include "engine/ui/WidgManInputListener.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/ZoomManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {
std::weak_ptr<NimboAppBase> g_application;
std::shared_ptr<Nimbo::ResourceManager> g_resourceManager;

std::string g_commandLineText;

std::string g_cutsceneName;
bool g_cutsceneRequested = false;
std::string g_hoSceneName;
bool g_hoSceneRequested = false;

// A special form takes the whole text when its keyword stands anywhere in it. The name is read from the place
// after the keyword and one blank, as if the keyword came first; empty when the text stops before it.
bool TakeSceneForm(const std::string& text, const std::string& keyword, std::string& name, bool& requested)
{
    if (text.find(keyword) == std::string::npos)
        return false;
    const std::size_t offset = keyword.size() + 1;
    name = text.size() > offset ? Nimbo::TrimText(text.substr(offset), " \t\r\n") : std::string();
    requested = true;
    return true;
}

// A new instance of the sound, given what the caller set, started with automatic release.
std::shared_ptr<Nimbo::SoundInstance> StartSound(int id, std::optional<int> pan, std::optional<float> volume,
                                                 bool looping)
{
    auto sound = Nimbo::System::GetSoundManager();
    if (!sound)
        return {};
    auto instance = sound->GetSoundInstance(id);
    if (instance) {
        if (pan)
            instance->SetPan(*pan);
        if (volume)
            instance->SetVolume(*volume);
        instance->Play(looping, true);
    }
    return instance;
}

int PercentOf(float volume)
{
    return static_cast<int>(std::lround(volume * 100.0f));
}

// Stored volumes are percentages; a value outside 0..100 from an edited or damaged file is brought back in range.
float ReadVolume(Nimbo::IConfiguration& config, const char* key, int defaultPercent)
{
    int percent = defaultPercent;
    config.GetInt(key, percent, defaultPercent);
    const int clamped = std::clamp(percent, 0, 100);
    if (clamped != percent)
        NIMBO_LOG(Nimbo::LogWarning, "setting %s = %d is outside 0..100, %d is used", key, percent, clamped);
    return static_cast<float>(clamped) / 100.0f;
}
} // namespace

NimboAppBase::NimboAppBase() = default;

NimboAppBase::~NimboAppBase()
{
    m_backRenderTarget.reset();
    m_startupPrefetch.reset();
}

bool NimboAppBase::SetUp(const std::shared_ptr<NimboAppBase>& self)
{
    g_application = self;
    m_executableName = Nimbo::GetExecutableName();
    m_productName = "Product";
    m_title = L"NimboApp";
    m_masterVolume = 1.0f;
    m_timeScale = 1.0f;
    m_musicVolume = 0.7f;
    m_sfxVolume = 0.7f;
    m_width = 1024;
    m_height = 768;
    m_quit = m_abortRequested = m_mouseInputIgnored = m_minimized = m_loadingNow = m_closeRequested = false;
    m_fullScreenToggled = m_commandLineParsed = m_atlasOnly = m_nativeOnly = m_showOverlay = m_extraFlag = false;
    m_active = m_running = true;
    m_lastFrameTime = m_secondAccumulator = 0.0f;
    m_framesThisSecond = m_fps = m_loadTotal = m_loadDone = m_muteCount = m_autoMuteCount = 0;
    m_testScreenNumber = 0;
    m_mainThreadId = std::thread::id();
    m_appFlag = m_useBackRenderTarget = true;
    // Taps show a particle burst, on machines with touch input only.
    if (auto input = Nimbo::System::GetInputManager(); input && input->HasTouch())
        m_tapEffect = std::make_shared<Nimbo::TapEffect>();
    m_resourceManager = Nimbo::System::GetResourceManager();
    g_resourceManager = m_resourceManager;
    m_localizedTexts.SetPlatformLookup([](const std::string& key, std::wstring& text) {
        auto mainLoop = Nimbo::System::GetMainLoop();
        return mainLoop && mainLoop->GetPlatformText(key, text);
    });
    // "$(key)" references anywhere in the engine read this application's texts.
    Nimbo::SetTextReferenceLookup([](const std::string& key, std::wstring& text) {
        auto application = GetGlobalApp();
        return application && application->GetLocalizedText(key, text);
    });
    return true;
}

// Localised texts.

void NimboAppBase::AddLocalizedText(const std::string& key, const std::wstring& text)
{
    m_localizedTexts.AddLocalizedText(key, text);
}

bool NimboAppBase::LookupLocalizedText(const std::string& key, std::wstring& out)
{
    return m_localizedTexts.LookupLocalizedText(key, out);
}

std::wstring NimboAppBase::GetText(const std::string& key)
{
    return m_localizedTexts.GetText(key);
}

std::wstring NimboAppBase::GetTextOr(const std::string& key, const std::string& fallback)
{
    return m_localizedTexts.GetTextOr(key, fallback);
}

bool NimboAppBase::LoadProperties(const std::string& path, bool required)
{
    return m_localizedTexts.LoadProperties(path, required);
}

std::shared_ptr<NimboAppBase> NimboAppBase::GetGlobalApp()
{
    return g_application.lock();
}

std::shared_ptr<Nimbo::ResourceManager> NimboAppBase::GetGlobalResourceManager()
{
    return g_resourceManager;
}

// Command line.

bool NimboAppBase::ParseArguments(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (argv && argv[i])
            HandleArgument(argv[i]);
    }
    return true;
}

void NimboAppBase::HandleArgument(const char* argument)
{
    if (!argument)
        return;
    if (std::strncmp(argument, "-show_test_screen", 17) == 0) {
        const char* digits = argument + 17;
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(digits, &end, 10);
        if (end == digits || *end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            NIMBO_LOG(Nimbo::LogWarning, "ignored test screen number \"%s\"", digits);
        else
            m_testScreenNumber = static_cast<std::int32_t>(number);
    } else if (std::strcmp(argument, "-show_fps") == 0) {
        m_showOverlay = true;
    } else if (std::strcmp(argument, "-atlas_only") == 0) {
        m_atlasOnly = true;
    } else if (std::strcmp(argument, "-native_only") == 0 || std::strcmp(argument, "-dds_only") == 0) {
        m_nativeOnly = true;
    } else if (std::strncmp(argument, "-lang=", 6) == 0) {
        // The code becomes part of pak and file names; "-lang=" alone asks for the default language.
        if (argument[6] == '\0' || Nimbo::IsValidLanguageCode(argument + 6))
            m_languageCode = argument + 6;
        else
            NIMBO_LOG(Nimbo::LogWarning, "ignored language code \"%.40s\": only letters, digits, _ and -, at most 16",
                      argument + 6);
    }
}

void NimboAppBase::SetCommandLineText(const std::string& text)
{
    g_commandLineText = text;
}

void NimboAppBase::ParseCommandLine()
{
    const std::string& line = g_commandLineText;
    std::size_t from = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t closing = line.find('"', 1);
        if (closing == std::string::npos) {
            m_commandLineParsed = true;
            return;
        }
        from = closing + 1;
    }
    const std::size_t blank = line.find(' ', from);
    if (blank != std::string::npos)
        ParseCommandLineText(line.substr(blank + 1));
    m_commandLineParsed = true;
}

void NimboAppBase::ParseCommandLineText(const std::string& text)
{
    if (ParseCutsceneSwitch(text) || ParseHoSwitch(text))
        return;
    std::string name, value;
    bool inQuotes = false, inValue = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool ended = false;
        if (c == '"') {
            ended = inQuotes;
            inQuotes = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            ended = true;
        } else if (c == '=') {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
        if ((ended || i + 1 == text.size()) && !name.empty()) {
            HandleSwitch(name, value);
            name.clear();
            value.clear();
            inValue = false;
        }
    }
}

bool NimboAppBase::ParseCutsceneSwitch(const std::string& text)
{
    return TakeSceneForm(text, "/cutscene", g_cutsceneName, g_cutsceneRequested);
}

bool NimboAppBase::ParseHoSwitch(const std::string& text)
{
    return TakeSceneForm(text, "/HO", g_hoSceneName, g_hoSceneRequested);
}

void NimboAppBase::HandleSwitch(const std::string& name, const std::string&)
{
    // "-changedir" and "-debug_console" are known and ask for nothing here; other names are ignored.
    (void)name;
}

const std::string& NimboAppBase::GetRequestedCutscene()
{
    return g_cutsceneName;
}

bool NimboAppBase::IsCutsceneRequested()
{
    return g_cutsceneRequested;
}

const std::string& NimboAppBase::GetRequestedHoScene()
{
    return g_hoSceneName;
}

bool NimboAppBase::IsHoSceneRequested()
{
    return g_hoSceneRequested;
}

void NimboAppBase::ClearRequestedScenes()
{
    g_cutsceneName.clear();
    g_hoSceneName.clear();
    g_cutsceneRequested = g_hoSceneRequested = false;
}

// Start-up and shutdown.

void NimboAppBase::MountPaks()
{
    auto os = Nimbo::System::GetOSServices();
    Nimbo::PakMountRequest request;
    request.pakLanguages = os ? os->ListPakLanguages() : std::vector<std::string>{"en"};
    request.languageCode = m_languageCode;
    request.dataFolder = GetDataFolderName();
    GetGamesFolderName(request.gamesFolder);
    const Nimbo::PakMountResult result = Nimbo::PakMountGame(request);
    // The game's text loader reads the chosen language from the OS services.
    if (result.releaseLayout && os)
        os->SetStoredText(result.language);
}

void NimboAppBase::PrepareData()
{
    MountPaks();
    LoadLocalization();
    std::wstring title;
    GetWindowTitle(title);
    if (!title.empty())
        m_title = title;
    NIMBO_LOG(Nimbo::LogInfo, "Window title \"%s\"", Nimbo::WideToUtf8(m_title).c_str());
    if (auto manager = m_resourceManager ? m_resourceManager : Nimbo::System::GetResourceManager()) {
        std::string folder;
        GetAtlasTextureFolder(folder);
        manager->SetAtlasImageFolder(folder);
        folder.clear();
        GetAtlasFolder(folder);
        manager->SetAtlasFolder(folder);
    }
    BeginStartupPrefetch();
}

namespace {
// Helper threads for decoding pictures ahead, beside the thread that loads them.
int PrefetchHelperCount()
{
    return int(std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1));
}

// Pictures decoded ahead are read in the byte order the current renderer loads them in.
bool PicturesRedFirst()
{
    const Nimbo::Renderer* renderer = NimboAppBase::CurrentRenderer();
    return renderer && renderer->TakesPicturesRedFirst();
}

// The pictures the given groups load, in order.
std::vector<std::string> ListGroupPictures(Nimbo::ResourceManager& manager, const std::vector<std::string>& groups)
{
    std::vector<std::string> pictures;
    for (const auto& name : groups) {
        const std::vector<std::string> more = manager.ListPicturesToLoad(name);
        pictures.insert(pictures.end(), more.begin(), more.end());
    }
    return pictures;
}
} // namespace

void NimboAppBase::BeginStartupPrefetch()
{
    std::vector<std::string> manifests, groups, atlases;
    GetResourceManifests(manifests);
    GetStartupResourceGroups(groups, atlases);
    const int helpers = PrefetchHelperCount();
    if (m_startupPrefetch || manifests.empty() || groups.empty() || helpers <= 0)
        return;
    std::string atlasFolder, atlasImageFolder;
    GetAtlasFolder(atlasFolder);
    GetAtlasTextureFolder(atlasImageFolder);
    // The pictures are found from a reading of the manifests of its own, which reports nothing: the start-up
    // reads them again in order and reports what is wrong, and a picture not found ahead is decoded by its load.
    auto lister = [manifests, groups, atlases, atlasFolder, atlasImageFolder] {
        const Nimbo::QuietLogScope quiet;
        Nimbo::ResourceManager manager;
        manager.SetAtlasFolder(atlasFolder);
        manager.SetAtlasImageFolder(atlasImageFolder);
        for (const auto& manifest : manifests)
            manager.LoadManifest(manifest);
        for (const auto& atlas : atlases)
            manager.LoadAtlases(atlas);
        return ListGroupPictures(manager, groups);
    };
    m_startupPrefetch = std::make_unique<Nimbo::ImagePrefetch>(lister, helpers, PicturesRedFirst());
}

namespace {
const char* const kCorruptedDataText = "Game data files were corrupted. Please reinstall the game.";
// A call that keeps posting itself would hold the frame forever; the rest waits for the next pass.
const std::size_t kMaxPostedCallsPerPass = 4096;
const float kMaxFrameTime = 0.1f;

struct FrameRects
{
    Nimbo::LayoutRect view;
    Nimbo::LayoutRect destination;
};

FrameRects CurrentFrameRects(int width, int height)
{
    FrameRects rects;
    if (auto zoom = Nimbo::System::GetZoomManager()) {
        rects.view = zoom->GetViewRectClamped();
        rects.destination = zoom->GetDestinationRect();
    }
    // Before the zoom manager knows the window, the frame maps one to one.
    if (rects.view.width <= 0 || rects.view.height <= 0)
        rects.view = {0, 0, double(width), double(height)};
    if (rects.destination.width <= 0 || rects.destination.height <= 0)
        rects.destination = {0, 0, double(width), double(height)};
    return rects;
}

// While a frame is drawn through a fingerprint, the main thread's drawing reaches the renderer through it.
thread_local Nimbo::Renderer* t_drawingRenderer = nullptr;

class DrawingThrough
{
public:
    explicit DrawingThrough(Nimbo::Renderer* renderer) : m_saved(t_drawingRenderer) { t_drawingRenderer = renderer; }
    ~DrawingThrough() { t_drawingRenderer = m_saved; }
    DrawingThrough(const DrawingThrough&) = delete;
    DrawingThrough& operator=(const DrawingThrough&) = delete;

private:
    Nimbo::Renderer* m_saved;
};

// Scale and world translation that put the view rectangle onto the destination rectangle.
void ApplyViewTransform(Nimbo::Renderer& renderer, const FrameRects& rects)
{
    const float sx = float(rects.destination.width / rects.view.width);
    const float sy = float(rects.destination.height / rects.view.height);
    renderer.SetCoordScale(sx, sy);
    const int tx = int(float(rects.destination.x) - float(rects.view.x) * sx + 0.5f);
    const int ty = int(float(rects.destination.y) - float(rects.view.y) * sy + 0.5f);
    renderer.SetWorldMatrix(Nimbo::Matrix4x4::MakeTranslation(float(tx), float(ty), 0.0f));
}
} // namespace

bool NimboAppBase::Init()
{
    Nimbo::Renderer* renderer = CurrentRenderer();
    m_useBackRenderTarget = m_useBackRenderTarget && renderer && renderer->SupportsRenderTargets();
    if (m_useBackRenderTarget) {
        m_backRenderTarget = renderer->CreateImage();
        if (!m_backRenderTarget || !m_backRenderTarget->CreateRenderTarget(m_width, m_height, 0)) {
            m_backRenderTarget.reset();
            throw std::runtime_error("create back render target failed");
        }
    } else if (renderer) {
        renderer->SetForceLinearFilter(true);
    }
    StartUpCore();
    m_dataCorrupted = false;
    LoadResourceManifests();
    if (m_dataCorrupted)
        throw std::runtime_error(kCorruptedDataText);
    {
        // The atlas descriptions of the start-up and game groups are asked for in three forms each, and each form
        // in every entry of the search path, though most are not there; one set of folder listings answers those
        // at once.
        Nimbo::PakListingCache listings;
        const Nimbo::PakListingScope scope(&listings);
        LoadStartupResources();
    }
    ShowFirstScreen();
    m_loadsAwaitFirstFrame = !m_firstFrameDrawn && renderer && Nimbo::System::GetMainLoop();
    return true;
}

void NimboAppBase::AwaitFirstFrame()
{
    // The first frame comes within a moment of start-up; a loop that does not draw (a minimised or inactive
    // window) holds the loads no longer than this.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (m_loadsAwaitFirstFrame && !m_quit && !m_abortRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void NimboAppBase::StartUpCore()
{
    m_mainThreadId = std::this_thread::get_id();
    if (m_quit)
        return;
    ScreenManager::Init();
    ReadSettings();
    if (!m_commandLineParsed)
        ParseCommandLine();
    auto os = Nimbo::System::GetOSServices();
    m_startTick = os ? os->GetTickMs() : 0;
    Nimbo::RandomSeed(m_startTick);
    if (!m_widgetManager)
        m_widgetManager = std::make_shared<Nimbo::WidgetManager>(this);
    const Nimbo::WidgetRect area{0, 0, m_width, m_height};
    m_widgetManager->SetScreenArea(area, area);
    SetSfxVolume(m_sfxVolume);
    SetMusicVolume(m_musicVolume);
    SetMasterVolume(m_masterVolume);
    if (auto input = Nimbo::System::GetInputManager()) {
        m_widgetListener = std::make_shared<Nimbo::WidgManInputListener>(m_widgetManager);
        m_appListener = std::make_shared<Nimbo::NimboAppInputListener>(this, [this] { SaveScreenshot(); });
        input->AddListener(m_widgetListener);
        input->AddListener(m_appListener);
        if (m_tapEffect)
            input->AddListener(m_tapEffect);
    }
    m_widgetManager->SetScreenArea(area, area);
}

bool NimboAppBase::LoadResourceManifest(const std::string& path)
{
    auto manager = Nimbo::System::GetResourceManager();
    if (manager && manager->LoadManifest(path))
        return true;
    const std::string reason = manager ? manager->GetLastError() : std::string("no resource manager");
    NIMBO_LOG(Nimbo::LogError, "resource manifest %s not loaded: %s", path.c_str(), reason.c_str());
    m_dataCorrupted = true;
    return false;
}

void NimboAppBase::LoadStartupResources()
{
    auto manager = Nimbo::System::GetResourceManager();
    if (!manager)
        return;
    std::vector<std::string> groups, atlases;
    GetStartupResourceGroups(groups, atlases);
    for (const auto& atlas : atlases)
        manager->LoadAtlases(atlas);
    // The start-up groups load on this thread before the first frame; helper threads decode their pictures
    // ahead (from the moment the data was mounted, where the game names its manifests), so the load mostly finds
    // them done.
    if (!m_startupPrefetch) {
        const std::vector<std::string> pictures = ListGroupPictures(*manager, groups);
        const int helpers = PrefetchHelperCount();
        if (helpers > 0 && !pictures.empty())
            m_startupPrefetch = std::make_unique<Nimbo::ImagePrefetch>(pictures, helpers, PicturesRedFirst());
    }
    std::string names;
    for (const auto& name : groups) {
        auto handle = manager->AcquireGroup(name);
        if (!handle) {
            NIMBO_LOG(Nimbo::LogWarning, "start-up resource group %s is not in the manifests", name.c_str());
            continue;
        }
        handle->LoadNow();
        GetStartupGroups().push_back(handle);
        names += (names.empty() ? "" : ", ") + name;
    }
    m_startupPrefetch.reset();
    NIMBO_LOG(Nimbo::LogInfo, "Start-up resource groups loaded: %s", names.empty() ? "none" : names.c_str());
    groups.clear();
    atlases.clear();
    GetGameResourceGroups(groups, atlases);
    if (QueueResourceGroups(GetKeptGroups(), groups, atlases) && !groups.empty())
        NIMBO_LOG(Nimbo::LogInfo, "Game resource groups queued for the loader: %d resources still to load",
                  manager->GetLoadTotal());
}

bool NimboAppBase::QueueResourceGroups(GroupHandles& handles, const std::vector<std::string>& groups,
                                       const std::vector<std::string>& atlases)
{
    auto manager = Nimbo::System::GetResourceManager();
    if (!manager)
        return false;
    for (const auto& name : groups) {
        auto handle = manager->AcquireGroup(name);
        handles.push_back(handle);
        if (!handle) {
            NIMBO_LOG(Nimbo::LogWarning, "resource group %s is not in the manifests", name.c_str());
            return false;
        }
        handle->QueueLoad();
    }
    for (const auto& atlas : atlases)
        manager->LoadAtlases(atlas);
    return true;
}

bool NimboAppBase::LoadResourceGroupNow(const char* group)
{
    auto manager = Nimbo::System::GetResourceManager();
    if (m_abortRequested || !manager || !group)
        return false;
    if (std::this_thread::get_id() != m_mainThread)
        AwaitFirstFrame();
    m_loadingNow = true;
    manager->StartLoadGroup(group);
    while (manager->LoadNextResource()) {
        ++m_loadDone;
        if (m_quit) {
            m_loadingNow = false;
            return false;
        }
        // Widgets belong to the main thread; the loader thread's progress shows through the counts.
        if (std::this_thread::get_id() == m_mainThread)
            RedrawLoadingScreen();
    }
    m_loadingNow = false;
    if (manager->HadError()) {
        NIMBO_LOG(Nimbo::LogError, "resource group %s failed to load: %s", group, manager->GetLastError().c_str());
        m_abortRequested = true;
        return false;
    }
    return true;
}

bool NimboAppBase::OnLoadStart(int total)
{
    m_loadTotal = total;
    m_loadDone = 0;
    return ScreenManager::OnLoadStart(total);
}

float NimboAppBase::GetLoadProgress() const
{
    if (m_loadTotal <= 0)
        return 0.0f;
    return std::min(1.0f, float(m_loadDone) / float(m_loadTotal));
}

// Frames.

float NimboAppBase::Update()
{
    auto os = Nimbo::System::GetOSServices();
    const std::uint32_t now = os ? os->GetTickMs() : m_lastTick;
    if (!m_hasLastTick) {
        m_lastTick = now;
        m_hasLastTick = true;
    }
    // Unsigned difference: the clock's wrap after 2^32 ms still gives the small real step.
    const float delta = float(std::uint32_t(now - m_lastTick));
    m_lastTick = now;
    float t = delta * 0.001f;
    m_secondAccumulator += t;
    if (m_secondAccumulator >= 1.0f) {
        m_fps = m_framesThisSecond;
        m_framesThisSecond = 0;
        m_secondAccumulator -= 1.0f;
    }
    m_lastFrameTime = t;
    if (t > kMaxFrameTime)
        t = kMaxFrameTime;
    t *= m_timeScale;
    if (m_active)
        UpdateScreens(t);
    if (auto zoom = Nimbo::System::GetZoomManager())
        zoom->StepZoomAnimation(t);
    return t;
}

void NimboAppBase::UpdateScreens(float frameTime)
{
    ScreenManager::UpdateScreens(frameTime);
    if (!m_running)
        return;
    if (m_widgetManager) {
        m_widgetManager->UpdateFrame();
        m_widgetManager->UpdateFrameTimed(frameTime);
    }
    if (m_tapEffect)
        m_tapEffect->Update(frameTime);
    if (auto music = Nimbo::System::GetMusicInterface())
        music->Update(frameTime);
    if (auto sound = Nimbo::System::GetSoundManager())
        sound->UpdateFades(frameTime);
}

void NimboAppBase::Draw()
{
    if (m_widgetManager)
        m_widgetManager->MarkAllDirty();
    RenderFrame();
    if (!m_firstFrameDrawn) {
        m_firstFrameDrawn = true;
        m_loadsAwaitFirstFrame = false;
        NIMBO_LOG(Nimbo::LogInfo, "First frame drawn");
    }
    RunPostedCalls();
}

void NimboAppBase::RenderFrame()
{
    Nimbo::Renderer* renderer = CurrentRenderer();
    if (!renderer)
        return;
    Nimbo::Graphics graphics;
    Nimbo::GuiGraphics* gui = Nimbo::GetGuiGraphics(graphics);
    gui->ClearCommands();

    renderer->SetCoordScale(1.0f, 1.0f);
    renderer->SetClearColor(0xFF000000u);
    renderer->EnableBlending(true);
    const FrameRects rects = CurrentFrameRects(m_width, m_height);
    renderer->ResetFrameStats();

    const bool direct = !m_useBackRenderTarget || !m_backRenderTarget;
    if (direct) {
        renderer->SetRenderTarget(nullptr);
        renderer->BeginFrame();
        renderer->ClearColorBuffer();
        renderer->ClearDepthBuffer();
        ApplyViewTransform(*renderer, rects);
        if (m_widgetManager)
            m_widgetManager->DrawScreen();
        renderer->SetWorldMatrix(Nimbo::Matrix4x4());
        renderer->SetCoordScale(1.0f, 1.0f);

        int vx = 0, vy = 0, vw = 0, vh = 0;
        renderer->GetViewport(vx, vy, vw, vh);
        const Nimbo::LayoutRect& d = rects.destination;
        renderer->SetViewport(int(d.x), int(d.y), int(d.width), int(d.height));
        renderer->SetCoordScale(float(d.width / m_width), float(d.height / m_height));
        gui->Replay();
        renderer->SetCoordScale(1.0f, 1.0f);
        renderer->SetViewport(vx, vy, vw, vh);
        renderer->ResetClipRect();
    } else {
        // Everything outside the calls made while drawing that still decides the frame's pixels.
        uint64_t layout = uint64_t(uintptr_t(m_backRenderTarget.get()));
        for (double value : {rects.view.x, rects.view.y, rects.view.width, rects.view.height, rects.destination.x,
                             rects.destination.y, rects.destination.width, rects.destination.height}) {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            layout = (layout ^ bits) * 0x100000001b3ull;
        }
        layout = (layout ^ (uint64_t(uint32_t(m_backRenderTarget->GetWidth())) << 32 |
                            uint32_t(m_backRenderTarget->GetHeight()))) *
                 0x100000001b3ull;
        layout = (layout ^ renderer->GetClearColor()) * 0x100000001b3ull;

        const bool sceneDrawn = DrawBackTargetScene(*renderer, *gui, layout);
        if (!sceneDrawn && PresentStillFrame(*renderer, graphics, layout)) {
            ++m_framesThisSecond;
            return;
        }

        renderer->SetRenderTarget(nullptr);
        renderer->BeginFrame();
        // Where the destination does not cover the window, the bars would otherwise show stale frames.
        renderer->ClearColorBuffer();
        renderer->SetForceLinearFilter(true);
        ImageDrawParams params;
        params.flags =
            ImageDrawParams::Width | ImageDrawParams::Height | ImageDrawParams::SourceRect | ImageDrawParams::Blend;
        params.width = float(rects.destination.width);
        params.height = float(rects.destination.height);
        params.rect[0] = float(rects.view.x);
        params.rect[1] = float(rects.view.y);
        params.rect[2] = float(rects.view.width);
        params.rect[3] = float(rects.view.height);
        params.blend = false;
        renderer->DrawImageAtEx(m_backRenderTarget.get(), float(rects.destination.x), float(rects.destination.y),
                                &params);

        Nimbo::FingerprintRenderer over(*renderer, Nimbo::FingerprintRenderer::Pass);
        {
            const DrawingThrough through(&over);
            DrawOverWindow(graphics);
        }
        m_still.windowKnown = !over.Unsure();
        m_still.windowFingerprint = over.Fingerprint() ^ layout;
        m_still.windowGeneration = Nimbo::TextureContentGeneration();
        // A frame over a scene that stood still is likely to be the next one too: it is kept to be shown again.
        if (!sceneDrawn && m_still.windowKnown)
            renderer->KeepNextFrame();
        renderer->EndFrame();
        m_frameTextureBytes = renderer->GetFrameTextureBytes();
        m_frameAtlasCount = renderer->GetFrameAtlasCount();
        if (!sceneDrawn) {
            m_frameTextureBytes += m_still.sceneTextureBytes;
            m_frameAtlasCount += m_still.sceneAtlasCount;
        }
        ++m_framesThisSecond;
        return;
    }

    DrawOverWindow(graphics);
    if (direct && renderer->IsFullScreen())
        DrawLetterbox(graphics, rects.destination);

    renderer->EndFrame();
    m_frameTextureBytes = renderer->GetFrameTextureBytes();
    m_frameAtlasCount = renderer->GetFrameAtlasCount();
    ++m_framesThisSecond;
}

// The window's own drawing over the frame: the software cursor, the tap effect and the debug overlay.
void NimboAppBase::DrawOverWindow(Nimbo::Graphics& graphics)
{
    auto input = Nimbo::System::GetInputManager();
    auto cursor = Nimbo::System::GetCursorManager();
    if (input && cursor && input->IsPointerInWindow())
        cursor->Draw(graphics);
    if (m_tapEffect)
        m_tapEffect->Draw(graphics);
    if (m_showOverlay)
        DrawOverlay(graphics);
}

// The scene pass into the back render target. A screen that stood still for the last two passes, or that
// changed once after standing still, is first only probed: its drawing runs with every call summed up and nothing
// drawn, and when it would draw exactly what the back render target already holds, from textures that have not changed
// since, the pass ends there. Otherwise the scene is drawn (a probe's recorded interface commands are gone, so the tree
// is drawn afresh). True when the scene was drawn.
bool NimboAppBase::DrawBackTargetScene(Nimbo::Renderer& renderer, Nimbo::GuiGraphics& gui, uint64_t layout)
{
    renderer.SetRenderTarget(m_backRenderTarget.get());
    const bool probed = m_still.sceneKnown && m_still.sceneStill;
    // Nothing the tree draws from has changed since the back render target was found to hold what it draws: the
    // probe would find the same again.
    const bool changed = Nimbo::TakeDrawChange();
    if (probed && m_still.sceneHeld && !changed && layout == m_still.sceneLayout &&
        Nimbo::TextureContentGeneration() == m_still.sceneGeneration)
        return false;
    m_still.sceneHeld = false;
    m_still.sceneLayout = layout;
    if (probed) {
        Nimbo::FingerprintRenderer probe(renderer, Nimbo::FingerprintRenderer::Probe);
        {
            const DrawingThrough through(&probe);
            if (m_widgetManager)
                m_widgetManager->DrawScreen();
            gui.Replay();
        }
        if (!probe.Unsure() && (probe.Fingerprint() ^ layout) == m_still.sceneFingerprint &&
            Nimbo::TextureContentGeneration() == m_still.sceneGeneration) {
            m_still.probeMissed = false;
            m_still.sceneHeld = true;
            return false;
        }
        if (m_widgetManager)
            m_widgetManager->MarkAllDirty();
        gui.ClearCommands();
    }

    renderer.BeginFrame();
    renderer.ClearColorBuffer();
    Nimbo::FingerprintRenderer pass(renderer, Nimbo::FingerprintRenderer::Pass);
    {
        const DrawingThrough through(&pass);
        if (m_widgetManager)
            m_widgetManager->DrawScreen();
        gui.Replay();
    }
    renderer.EndFrame();
    const uint64_t fingerprint = pass.Fingerprint() ^ layout;
    // A change after a still stretch is mostly one step (a blink, the next cel of a slow animation): the next
    // frame is probed again. Two changes in a row mean the screen moves: it is drawn until two passes agree.
    const bool same = m_still.sceneKnown && !pass.Unsure() && fingerprint == m_still.sceneFingerprint;
    m_still.sceneStill = same || (probed && !m_still.probeMissed);
    m_still.probeMissed = probed;
    m_still.sceneKnown = !pass.Unsure();
    m_still.sceneHeld = m_still.sceneKnown;
    m_still.sceneFingerprint = fingerprint;
    m_still.sceneGeneration = Nimbo::TextureContentGeneration();
    m_still.sceneTextureBytes = renderer.GetFrameTextureBytes();
    m_still.sceneAtlasCount = renderer.GetFrameAtlasCount();
    return true;
}

// A still scene under a window frame that would be drawn as the last one was: the back end shows its kept copy
// of that frame again. False when the frame must be composed.
bool NimboAppBase::PresentStillFrame(Nimbo::Renderer& renderer, Nimbo::Graphics& graphics, uint64_t layout)
{
    renderer.SetRenderTarget(nullptr);
    if (!m_still.windowKnown)
        return false;
    // Only summed up: the state these calls would set must not reach a frame composed after them.
    Nimbo::FingerprintRenderer probe(renderer, Nimbo::FingerprintRenderer::Sum);
    {
        const DrawingThrough through(&probe);
        DrawOverWindow(graphics);
    }
    return !probe.Unsure() && (probe.Fingerprint() ^ layout) == m_still.windowFingerprint &&
           Nimbo::TextureContentGeneration() == m_still.windowGeneration && renderer.PresentKeptFrame();
}

void NimboAppBase::DrawOverlay(Nimbo::Graphics& graphics)
{
    auto manager = Nimbo::System::GetResourceManager();
    Nimbo::Font* font = manager ? manager->GetDefaultFont() : nullptr;
    Nimbo::Renderer* renderer = CurrentRenderer();
    if (!font || !renderer)
        return;
    const Nimbo::Color white(255, 255, 255), black(0, 0, 0);
    graphics.SetFont(font);
    graphics.SetColor(white);
    graphics.DrawString(Nimbo::Utf8ToWide(Nimbo::FormatText("FPS %d", m_fps)), 32, 32, -1);
    const std::wstring memory =
        Nimbo::Utf8ToWide(Nimbo::FormatText("Atl:%d  Mem:%d KB", m_frameAtlasCount, m_frameTextureBytes / 1024));
    graphics.SetColor(black);
    graphics.DrawString(memory, 33, 65, -1);
    graphics.SetColor(white);
    graphics.DrawString(memory, 32, 64, -1);
    const std::wstring vsync =
        Nimbo::Utf8ToWide(Nimbo::FormatText(" VSync is %s", renderer->GetVSync() ? "on" : "off"));
    const float spacing = font->GetLineSpacing();
    graphics.SetColor(black);
    graphics.DrawString(vsync, 33, spacing + 65, -1);
    graphics.SetColor(white);
    graphics.DrawString(vsync, 32, spacing + 64, -1);
}

void NimboAppBase::DrawLetterbox(Nimbo::Graphics& graphics, const Nimbo::LayoutRect& destination)
{
    auto os = Nimbo::System::GetOSServices();
    if (!os)
        return;
    const int screenWidth = os->GetScreenWidth(), screenHeight = os->GetScreenHeight();
    graphics.SetDrawMode(0);
    graphics.SetColor(Nimbo::Color(0, 0, 0));
    if (screenWidth <= destination.width) {
        const int h = int((screenHeight - destination.height) * 0.5);
        graphics.FillRect(0, 0, float(screenWidth), float(h));
        graphics.FillRect(0, float(screenHeight - h), float(screenWidth), float(h));
    } else {
        const int w = int((screenWidth - destination.width) * 0.5);
        graphics.FillRect(0, 0, float(w), float(screenHeight));
        graphics.FillRect(float(screenWidth - w), 0, float(w), float(screenHeight));
    }
}

void NimboAppBase::ComputeScreenTransform(Nimbo::Widget* widget)
{
    if (m_useBackRenderTarget && m_backRenderTarget)
        return;
    Nimbo::ScreenLayout layout;
    auto zoom = Nimbo::System::GetZoomManager();
    if (widget)
        layout = widget->GetScreenLayout();
    else if (auto top = GetTopScreen())
        layout = top->GetScreenLayout();
    else if (zoom)
        layout = zoom->GetDefaultScreenLayout();
    if (zoom) {
        zoom->SetScreenLayout(layout);
        zoom->Recompute();
    }
    if (Nimbo::Renderer* renderer = CurrentRenderer()) {
        renderer->SetCoordScale(1.0f, 1.0f);
        ApplyViewTransform(*renderer, CurrentFrameRects(m_width, m_height));
    }
}

void NimboAppBase::PostCall(std::function<void(bool)> call)
{
    m_postedCalls.push_back(std::move(call));
}

void NimboAppBase::RunPostedCalls()
{
    // By index: a call may post more, which run in this same pass.
    std::size_t ran = 0;
    for (; ran < m_postedCalls.size(); ++ran) {
        if (ran == kMaxPostedCallsPerPass) {
            NIMBO_LOG(Nimbo::LogWarning, "more than %zu posted calls in one frame: the rest run next frame",
                      kMaxPostedCallsPerPass);
            break;
        }
        std::function<void(bool)> call = std::move(m_postedCalls[ran]);
        try {
            if (call)
                call(true);
        } catch (const std::exception& error) {
            NIMBO_LOG(Nimbo::LogError, "posted call failed: %s", error.what());
        } catch (...) {
            NIMBO_LOG(Nimbo::LogError, "posted call failed");
        }
    }
    m_postedCalls.erase(m_postedCalls.begin(), m_postedCalls.begin() + std::ptrdiff_t(ran));
}

void NimboAppBase::Quit()
{
    const std::thread::id mainThread = m_mainThreadId;
    if (mainThread != std::thread::id() && mainThread != std::this_thread::get_id()) {
        m_abortRequested = true;
        return;
    }
    if (!IsQuitting())
        NIMBO_LOG(Nimbo::LogInfo, "The game ends: it was asked to quit");
    m_quit = true;
}

void NimboAppBase::Shutdown()
{
    m_startupPrefetch.reset();
    ScreenManager::Shutdown();
    if (m_backRenderTarget)
        m_backRenderTarget->Reset();
    if (auto music = Nimbo::System::GetMusicInterface())
        music->StopAllMusic();
    WriteSettings();
    RunPostedCalls();
    if (auto input = Nimbo::System::GetInputManager()) {
        input->RemoveListener(m_widgetListener);
        input->RemoveListener(m_appListener);
    }
    g_resourceManager.reset();
    m_resourceManager.reset();
    m_widgetManager.reset();
}

bool NimboAppBase::SaveBeforeSuddenEnd()
{
    if (std::this_thread::get_id() != m_mainThreadId.load()) {
        NIMBO_LOG(Nimbo::LogWarning, "the settings are not saved: the end was noticed off the main thread");
        return false;
    }
    WriteSettings();
    return true;
}

void NimboAppBase::SaveScreenshot()
{
    if (!m_backRenderTarget)
        return;
    const int width = m_backRenderTarget->GetWidth(), height = m_backRenderTarget->GetHeight();
    if (width <= 0 || height <= 0)
        return;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    if (!m_backRenderTarget->GetPixels(0, 0, width, height, pixels.data())) {
        NIMBO_LOG(Nimbo::LogWarning, "the screenshot could not read the frame");
        return;
    }
    const std::string path = Nimbo::WideToSystemPath(Nimbo::GetDataFolder()) + "screenshot.bmp";
    if (!Nimbo::WriteBmp24(pixels.data(), width, height, width * 4, path, true))
        NIMBO_LOG(Nimbo::LogWarning, "the screenshot could not be written to %s", path.c_str());
}

void NimboAppBase::BuildDebugText(Nimbo::Graphics& graphics, Nimbo::Font* font)
{
    if (!font)
        return;
    std::vector<std::string> left = {"F2 - Enable/Disable profiler",
                                     "F3 - Show FPS",
                                     "Ctrl+C - Show/Hide console",
                                     "F10 - Dump textures",
                                     "Shift+F11 - Take screen shot (not implemented)",
                                     "F11 - Dump resource info"};
    std::vector<std::string> right;
    float px = 0.0f, py = 0.0f;
    if (auto zoom = Nimbo::System::GetZoomManager()) {
        px = zoom->GetPointerPosition().x;
        py = zoom->GetPointerPosition().y;
    }
    right.push_back(Nimbo::FormatText("Mouse: %d %d", int(px), int(py)));
    int used = 0, available = 0;
    if (auto loop = Nimbo::System::GetMainLoop()) {
        used = loop->GetUsedMemory();
        available = loop->GetFreeMemory();
    }
    right.push_back(Nimbo::FormatText("Used memory:      %d MB", used / 1048576));
    right.push_back(Nimbo::FormatText("Available memory: %d MB", available / 1048576));
    right.push_back("Resources:");
    if (auto manager = Nimbo::System::GetResourceManager()) {
        for (const auto& group : manager->GetGroupNames()) {
            const int loaded = manager->CountLoadedResources(group);
            right.push_back(loaded > 0 ? Nimbo::FormatText("  %s, Loaded: %d", group.c_str(), loaded) : "  " + group);
        }
    }
    graphics.SetFont(font);
    const auto drawLine = [&](const std::wstring& text, float x, float y) {
        graphics.SetColor(Nimbo::Color(0, 0, 0));
        for (float dx : {-1.2f, 0.0f, 1.2f})
            for (float dy : {-1.5f, 0.0f, 1.5f})
                if (dx != 0.0f || dy != 0.0f)
                    graphics.DrawString(text, x + dx, y + dy, -1);
        graphics.SetColor(Nimbo::Color(255, 255, 255));
        graphics.DrawString(text, x, y, -1);
    };
    float y = font->GetAscent() + 5.0f;
    for (const auto& line : left) {
        drawLine(Nimbo::Utf8ToWide(line), 10.15f, y);
        y += font->GetHeight();
    }
    y = font->GetAscent() + 5.0f;
    for (const auto& line : right) {
        const std::wstring text = Nimbo::Utf8ToWide(line);
        drawLine(text, float(m_width) - font->StringWidth(text) - 10.15f, y);
        y += font->GetHeight();
    }
}

// Window state.

void NimboAppBase::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    SetRunning(m_active && !m_minimized);
}

void NimboAppBase::SetMinimized(bool minimized)
{
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    SetRunning(m_active && !m_minimized);
}

void NimboAppBase::SetRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    // Held outside the calls below: a suspension's handling may replace the widget manager's screens.
    const std::shared_ptr<Nimbo::WidgetManager> widgets = m_widgetManager;
    if (running) {
        Unmute(true);
        if (widgets)
            widgets->OnAppFocusGained();
        OnResumeInput();
    } else {
        Mute(true);
        if (widgets)
            widgets->OnAppFocusLost();
        OnSuspendInput();
        // A button held as the focus went is let go here: its release may never come to this window.
        if (widgets)
            widgets->ReleaseHeldButtons();
    }
}

void NimboAppBase::OnResumeInput() {}

void NimboAppBase::OnSuspendInput()
{
    // Keys and buttons held as the window lost the input are up for the game; the pointer is forgotten.
    if (auto input = Nimbo::System::GetInputManager())
        input->ResetState();
}

bool NimboAppBase::ToggleFullScreenByKey()
{
    m_fullScreenToggled = !m_fullScreenToggled;
    return m_fullScreenToggled;
}

std::string NimboAppBase::GetCodeName()
{
    return {};
}

std::string NimboAppBase::GetDistributorProductId()
{
    return {};
}

std::string NimboAppBase::GetExtraVersionText() const
{
    return {};
}

Nimbo::cResInstance NimboAppBase::AcquireResourceGroup(const std::string& name)
{
    if (!g_resourceManager)
        return {};
    return g_resourceManager->AcquireGroupRecord(name);
}

void NimboAppBase::ShowMessage(const std::string& text)
{
    NIMBO_LOG(Nimbo::LogInfo, "%s", text.c_str());
    if (auto services = Nimbo::System::GetOSServices())
        services->ShowMessage(text);
}

Nimbo::Renderer* NimboAppBase::CurrentRenderer()
{
    if (Nimbo::Renderer* drawing = t_drawingRenderer)
        return drawing;
    return Nimbo::System::GetRendererPointer();
}

// Settings.

void NimboAppBase::ReadSettings()
{
    auto config = Nimbo::System::GetConfiguration();
    if (!config)
        return;
    m_masterVolume = ReadVolume(*config, "MasterVolume", 100);
    m_musicVolume = ReadVolume(*config, "MusicVolume", 70);
    m_sfxVolume = ReadVolume(*config, "SfxVolume", 70);
    // "Muted" records whether the player muted, not how often: any other value than 0 is one mute.
    int muted = 0;
    config->GetInt("Muted", muted, 0);
    // Mutes from losing the running state before this (the window may get its focus only after it opened) stay
    // outstanding: their unmutes are still to come and must not take the player's mute with them.
    m_muteCount = m_autoMuteCount + (muted != 0 ? 1 : 0);
    int customCursors = 1;
    config->GetInt("CustomCursors", customCursors, 1);
    m_customCursors = customCursors != 0;
    if (auto cursors = Nimbo::System::GetCursorManager())
        cursors->SetCustomCursors(m_customCursors);
    m_settingsRead = true;
    config->SetInt("InProgress", 1);
    // Saved at once, but the start-up need not wait for the disk.
    config->SaveInBackground([](bool saved) {
        if (!saved)
            NIMBO_LOG(Nimbo::LogWarning, "the settings could not be saved");
    });
}

void NimboAppBase::WriteSettings()
{
    auto config = Nimbo::System::GetConfiguration();
    if (!config)
        return;
    // A game that ends before its start-up read the settings (no window could be opened) holds only defaults:
    // writing them would put the player's volumes and mute back to the factory ones.
    if (!m_settingsRead) {
        NIMBO_LOG(Nimbo::LogInfo, "the settings were never read; the stored ones are left as they are");
        return;
    }
    config->SetInt("MasterVolume", PercentOf(m_masterVolume));
    config->SetInt("MusicVolume", PercentOf(m_musicVolume));
    config->SetInt("SfxVolume", PercentOf(m_sfxVolume));
    config->SetInt("Muted", m_muteCount - m_autoMuteCount > 0 ? 1 : 0);
    // The player's choice as the cursor manager holds it; touch input only hides the game cursors for a while and
    // does not change what is stored.
    if (auto cursors = Nimbo::System::GetCursorManager())
        m_customCursors = cursors->GetCustomCursors();
    config->SetInt("CustomCursors", m_customCursors ? 1 : 0);
    config->SetInt("InProgress", 0);
    if (!config->Save())
        NIMBO_LOG(Nimbo::LogWarning, "the settings could not be saved");
}

// Volumes.

void NimboAppBase::SetMasterVolume(float volume)
{
    m_masterVolume = volume;
    const float effective = m_muteCount < 1 ? volume : 0.0f;
    if (auto sound = Nimbo::System::GetSoundManager())
        sound->SetMasterVolume(effective);
    if (auto music = Nimbo::System::GetMusicInterface())
        music->SetMasterVolume(effective);
}

void NimboAppBase::SetMusicVolume(float volume)
{
    m_musicVolume = volume;
    if (auto music = Nimbo::System::GetMusicInterface())
        music->SetMusicVolume(volume);
}

void NimboAppBase::SetSfxVolume(float volume)
{
    m_sfxVolume = volume;
    if (auto sound = Nimbo::System::GetSoundManager())
        sound->SetVolume(volume);
}

void NimboAppBase::Mute(bool automatic)
{
    ++m_muteCount;
    if (automatic)
        ++m_autoMuteCount;
    SetMasterVolume(m_masterVolume);
    if (auto music = Nimbo::System::GetMusicInterface())
        music->PauseAllMusic();
}

void NimboAppBase::Unmute(bool automatic)
{
    if (m_muteCount > 0) {
        --m_muteCount;
        if (automatic && m_autoMuteCount > 0)
            --m_autoMuteCount;
    }
    SetMasterVolume(m_masterVolume);
    if (auto music = Nimbo::System::GetMusicInterface())
        music->ResumeAllMusic();
}

// Sounds.

std::shared_ptr<Nimbo::SoundInstance> NimboAppBase::CreateSoundEx(int id, int pan, float volume, bool looping)
{
    return StartSound(id, pan, volume, looping);
}

std::shared_ptr<Nimbo::SoundInstance> NimboAppBase::CreateSoundPan(int id, int pan, bool looping)
{
    return StartSound(id, pan, std::nullopt, looping);
}

std::shared_ptr<Nimbo::SoundInstance> NimboAppBase::CreateSound(int id, bool looping)
{
    return StartSound(id, std::nullopt, std::nullopt, looping);
}

void NimboAppBase::PlaySound(const std::string& name)
{
    if (g_resourceManager)
        CreateSound(g_resourceManager->GetSoundId(name), false);
}

void NimboAppBase::PlaySoundEx(const std::string& name, int pan, float volume, bool looping)
{
    if (g_resourceManager)
        CreateSoundEx(g_resourceManager->GetSoundId(name), pan, volume, looping);
}

void NimboAppBase::ReleaseObject(Nimbo::SoundInstance* instance)
{
    if (instance)
        instance->Release();
}
