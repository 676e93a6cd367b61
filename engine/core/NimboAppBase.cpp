#include "engine/core/NimboAppBase.h"

#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/IConfiguration.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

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
    auto instance = sound->CreateInstance(id);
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
    m_mainThreadId = 0;
    m_appFlag = m_useBackRenderTarget = true;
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

void NimboAppBase::PrepareData()
{
    std::wstring title;
    GetWindowTitle(title);
    if (!title.empty())
        m_title = title;
}

bool NimboAppBase::Init()
{
    StartUpCore();
    return true;
}

void NimboAppBase::StartUpCore()
{
    if (m_quit)
        return;
    ReadSettings();
    if (!m_commandLineParsed)
        ParseCommandLine();
    SetSfxVolume(m_sfxVolume);
    SetMusicVolume(m_musicVolume);
    SetMasterVolume(m_masterVolume);
}

void NimboAppBase::Shutdown()
{
    if (auto music = Nimbo::System::GetMusicInterface())
        music->StopAll();
    WriteSettings();
    g_resourceManager.reset();
    m_resourceManager.reset();
    m_widgetManager.reset();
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
    if (running) {
        Unmute(true);
        OnResumeInput();
    } else {
        Mute(true);
        OnSuspendInput();
    }
}

void NimboAppBase::OnResumeInput() {}

void NimboAppBase::OnSuspendInput() {}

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

std::shared_ptr<Nimbo::cResGroup> NimboAppBase::AcquireResourceGroup(const std::string& name)
{
    if (!g_resourceManager)
        return {};
    return g_resourceManager->AcquireGroupRecord(name);
}

void NimboAppBase::ShowMessage(const std::string& text)
{
    NIMBO_LOG(Nimbo::LogInfo, "%s", text.c_str());
}

Nimbo::Renderer* NimboAppBase::CurrentRenderer()
{
    return Nimbo::System::GetRenderer().get();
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
    m_muteCount = muted != 0 ? 1 : 0;
    m_autoMuteCount = 0;
    int customCursors = 1;
    config->GetInt("CustomCursors", customCursors, 1);
    m_customCursors = customCursors != 0;
    config->SetInt("InProgress", 1);
    if (!config->Save())
        NIMBO_LOG(Nimbo::LogWarning, "the settings could not be saved");
}

void NimboAppBase::WriteSettings()
{
    auto config = Nimbo::System::GetConfiguration();
    if (!config)
        return;
    config->SetInt("MasterVolume", PercentOf(m_masterVolume));
    config->SetInt("MusicVolume", PercentOf(m_musicVolume));
    config->SetInt("SfxVolume", PercentOf(m_sfxVolume));
    config->SetInt("Muted", m_muteCount - m_autoMuteCount > 0 ? 1 : 0);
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
        music->SetVolume(volume);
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
        music->PauseAll();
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
        music->ResumeAll();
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
