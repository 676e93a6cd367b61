#include "app/Application.h"

#include "Common/IGame.h"
#include "Common/TrophyManager.h"
#include "Renderer/Image.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/CommandManager.h"
#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/IMainLoop.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/OSServices.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/Widget.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {
// The analytics service is not part of this system: a key in the text tables is taken and dropped.
void StartAnalytics(const std::string& /*key*/) {}

std::uint32_t ClockMs()
{
    auto os = Nimbo::System::GetOSServices();
    return os ? os->GetTickMs() : 0;
}
} // namespace

std::shared_ptr<TApplication> TApplication::Create()
{
    auto app = std::make_shared<TApplication>();
    if (!app->Setup(app))
        return {};
    return app;
}

bool TApplication::Setup(const std::shared_ptr<TApplication>& self)
{
    if (!NimboAppBase::SetUp(self))
        return false;
    m_self = self;
    const GameDescriptor* descriptor = GameRegistry::Current();
    if (!descriptor) {
        NIMBO_LOG(Nimbo::LogError, "no game package is selected");
        return false;
    }
    m_companyName = "Tessmark";
    m_productName = descriptor->displayTitle;
    AddLocalizedText("COMMON_VERSION_NUMBER", Nimbo::Utf8ToWide(descriptor->versionText));
    m_width = 1024;
    m_height = 768;
    m_level = 0;
    m_stage = 0;
    m_playSession = false;
    m_endless = false;
    m_cutsceneShown = false;
    m_loadingScreenOpen = false;
    m_firstLoad = false;
    m_levelMapFlag = false;
    m_startTime = ClockMs();
    Nimbo::SetImageForceFlag(false);
    return true;
}

TApplication::~TApplication()
{
    m_menuManager.reset();
    m_commandList.reset();
    m_profileManager.reset();
    m_trophyManager.reset();
}

bool TApplication::Init()
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    const std::string analyticsKey = GetAnalyticsKey();
    if (!analyticsKey.empty())
        StartAnalytics(analyticsKey);
    m_commandList = std::make_shared<Nimbo::TCommandManager>();
    m_menuManager = TMenuManager::Create(GetSelf(), ID_NONE);
    m_menuManager->SetEscapeKeyEnabled(descriptor && descriptor->escapeEnabled);
    // This package has no trophies: the lookup finds none and the factory makes none.
    m_trophyManager = TTrophyManager::Create(
        m_self, [] { return -1; },
        [](const std::shared_ptr<TTrophyManager>&, const std::shared_ptr<TApplication>&) {
            return std::shared_ptr<TTrophy>();
        });
    m_profileManager = TProfileManager::Create(descriptor ? descriptor->profileFactory : ProfileFactory(), m_self);
    m_profileManager->LoadProfiles();
    // The start-up groups are loaded and the game groups queued. The intro loads nothing, so they wait for the
    // screen after it: the main menu's push starts one background load of its groups and these together, under
    // one loading screen.
    return NimboAppBase::Init();
}

void TApplication::Shutdown()
{
    // The screens go with their manager, before the engine base takes the screen stack down.
    m_menuManager.reset();
    m_commandList.reset();
    NimboAppBase::Shutdown();
    if (m_profileManager)
        m_profileManager->CloseCurrentProfile();
    m_profileManager.reset();
    m_trophyManager.reset();
}

bool TApplication::SaveBeforeSuddenEnd()
{
    if (!NimboAppBase::SaveBeforeSuddenEnd())
        return false;
    if (m_profileManager)
        m_profileManager->CloseCurrentProfile();
    return true;
}

void TApplication::Quit()
{
    // Only the main thread touches the music; another thread's request just stops loading (the base's rule).
    const std::thread::id mainThread = m_mainThreadId;
    if (mainThread == std::thread::id() || mainThread == std::this_thread::get_id()) {
        if (auto music = Nimbo::System::GetMusicInterface())
            music->StopSet(true);
    }
    NimboAppBase::Quit();
}

void TApplication::UpdateScreens(float frameTime)
{
    NimboAppBase::UpdateScreens(frameTime);
    if (m_commandList)
        m_commandList->Update(frameTime);
    if (m_menuManager)
        m_menuManager->Update(frameTime);
}

int TApplication::GetProfileNameMaxLength() const
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    return descriptor ? descriptor->profileNameLength : 0;
}

int TApplication::GetMainGameScreenId() const
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    return descriptor ? descriptor->mainGameScreen : 0;
}

float TApplication::GetSecondsSinceStart() const
{
    // Unsigned difference: a clock wrap still counts forwards.
    return float(std::uint32_t(ClockMs() - m_startTime)) / 1000.0f;
}

void TApplication::SetScreenActive(Nimbo::Widget* screen, bool active)
{
    for (const auto& stacked : GetScreens()) {
        if (stacked.get() == screen) {
            screen->SetShown(active);
            return;
        }
    }
}

void TApplication::RequestExit()
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    if (!descriptor || !descriptor->confirmExit) {
        Quit();
        return;
    }
    // The loader still works on the game's data: the request is dropped, and the player asks again once it is done.
    if (m_loadingScreenOpen || !m_menuManager)
        return;
    m_menuManager->ShowDialog(ID_EXIT_DIALOG);
}

void TApplication::OnSuspendInput()
{
    NimboAppBase::OnSuspendInput();
    if (auto game = m_currentGame.lock())
        game->OnSuspend();
}

bool TApplication::IsPeriodicTimerEnabled() const
{
    if (m_currentGame.lock())
        return false;
    return NimboAppBase::IsPeriodicTimerEnabled();
}

std::string TApplication::GetLocalizedUrl(const std::string& key)
{
    return Nimbo::WideToUtf8(GetText(key));
}

std::string TApplication::GetAnalyticsKey()
{
    const std::string key = GetLocalizedUrl("FLURRY_KEY");
    return key.compare(0, 10, "FLURRY_KEY") == 0 ? std::string() : key;
}

void TApplication::OfferRating()
{
    auto profile = CurrentGameProfile();
    if (!profile)
        return;
    auto mainLoop = Nimbo::System::GetMainLoop();
    if (mainLoop && mainLoop->RequestRating())
        return;
    profile->SetRateMyAppStage(2);
    m_profileManager->SaveCurrentProfile();
    Nimbo::OpenUrl(GetRateMyAppUrl());
}

std::shared_ptr<Nimbo::Widget> TApplication::BeginLoadingScreen(bool firstLoad)
{
    m_firstLoad = firstLoad;
    m_loadingScreenOpen = true;
    NIMBO_LOG(Nimbo::LogInfo, "Loading screen opened (%s load, %d resources)", firstLoad ? "first" : "later",
              GetLoadTotal());
    if (!m_menuManager)
        return {};
    m_menuManager->ShowDialog(ID_LOADING);
    // The dialog is attached to the widget tree only when the screen stack runs its deferred push, so its parent
    // is normally still missing here: then the dialog itself is the loading screen the stack keeps.
    const MenuStackEntry* entry = m_menuManager->GetTopEntry();
    if (!entry || entry->number != ID_LOADING || !entry->screen) {
        NIMBO_LOG(Nimbo::LogWarning, "the loading dialog did not open");
        m_loadingDialog.reset();
        return {};
    }
    m_loadingDialog = entry->screen;
    std::shared_ptr<Nimbo::Widget> top = entry->screen;
    std::shared_ptr<Nimbo::Widget> parent = top->GetParentWidget();
    return parent ? parent : top;
}

void TApplication::EndLoadingScreen()
{
    // Dialogs opened during the load stay; a loading dialog that was closed meanwhile is not looked for.
    if (const auto dialog = m_loadingDialog.lock(); dialog && m_menuManager)
        m_menuManager->CloseScreen(dialog);
    m_loadingDialog.reset();
    m_loadingScreenOpen = false;
    NIMBO_LOG(Nimbo::LogInfo, "Loading screen closed (%d of %d resources loaded)", GetLoadDone(), GetLoadTotal());
    if (!m_firstLoad)
        return;
    SetGameCursors();
    StartMenuMusic();
    // "-show_test_screen<N>" opens screen N of the menu registry once the game's groups are in. The screen stack
    // is still inside its notice here, so the switch runs at the next update.
    if (const int screen = GetTestScreenNumber(); screen != 0 && m_commandList) {
        std::weak_ptr<TApplication> weak = m_self;
        m_commandList->Add(
            [weak, screen] {
                const auto app = weak.lock();
                if (app && app->m_menuManager) {
                    NIMBO_LOG(Nimbo::LogInfo, "Opening test screen %d", screen);
                    app->m_menuManager->SwitchTo(screen);
                }
            },
            0.0f, 0.0f);
    }
}

void TApplication::StartMenuMusic()
{
    auto music = Nimbo::System::GetMusicInterface();
    if (!music)
        return;
    music->LoadMusicSets("properties\\MusicSetList.xml");
    music->SelectMusicSet("Menu");
    NIMBO_LOG(Nimbo::LogInfo, "Menu music set selected");
}

void TApplication::SetGameCursors()
{
    auto cursors = Nimbo::System::GetCursorManager();
    auto resources = Nimbo::System::GetResourceManager();
    if (!cursors || !resources)
        return;
    const std::pair<int, const char*> images[] = {{0, "IMAGE_GAME_CURSOR"}, {1, "IMAGE_HAND_CURSOR"}};
    for (const auto& [index, id] : images) {
        // A cursor picture that is missing or broken keeps the system cursor; the game goes on.
        std::shared_ptr<Nimbo::Image> image;
        try {
            if (resources->HasImage(id))
                image = resources->GetImage(id);
        } catch (const std::exception& error) {
            NIMBO_LOG(Nimbo::LogError, "cursor image %s: %s", id, error.what());
        }
        // The resource manager keeps the picture for as long as the cursor shows it. A file that could not be
        // read leaves only a stand-in pattern, which is no cursor.
        if (image && image->IsLoaded() && !image->IsStandIn())
            cursors->SetCursorImage(index, image.get());
        else
            NIMBO_LOG(Nimbo::LogWarning, "cursor image %s is not available: cursor %d stays the system's", id, index);
    }
}

std::string TApplication::GetProductName()
{
    return DisplayTitle();
}

std::string TApplication::DisplayTitle() const
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    return descriptor ? descriptor->displayTitle : m_productName;
}

Nimbo::IconResource TApplication::GetIconResource()
{
    Nimbo::IconResource icon;
    const GameDescriptor* descriptor = GameRegistry::Current();
    if (descriptor && descriptor->iconPath)
        icon.path = descriptor->iconPath;
    return icon;
}

std::string TApplication::GetExtraVersionText() const
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    return descriptor ? descriptor->extraVersionText : std::string();
}

std::string TApplication::GetDataFolderName() const
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    return descriptor ? descriptor->dataFolder : NimboAppBase::GetDataFolderName();
}

void TApplication::GetStartupResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    // Atlas descriptions carry the group's name.
    groups = {"Init", "TitleScreen", "TitleScreenLocalized"};
    atlases = groups;
}

void TApplication::GetGameResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    groups = {"Init",
              "TitleScreen",
              "TitleScreenLocalized",
              "CommonGame",
              "CommonGameLocalized",
              "CommonGameBackgrounds",
              "CharacterAnimationHighQuality",
              "CharacterAnimation"};
    atlases = groups;
}

void TApplication::GetWindowTitle(std::wstring& title) const
{
    // The localised title; the package's display title while no string table gives one, rather than the key.
    // A lookup expands the text on first use, hence the cast.
    title = const_cast<TApplication*>(this)->GetTextOr("COMMON_TITLE", DisplayTitle());
}

void CreateGameApplication(std::shared_ptr<NimboAppBase>& application)
{
    application = TApplication::Create();
}

void TApplication::LoadLocalization()
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    if (!descriptor)
        return;
    std::string language;
    if (auto os = Nimbo::System::GetOSServices()) {
        language = os->GetStoredText();
        if (language.empty())
            language = os->GetPakLanguage();
    }
    std::string folder = descriptor->localisationFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    // Flag bits of a group: 1 optional, 2 has files per language, 4 has a copy at the root of the data.
    std::vector<std::pair<std::string, bool>> files;
    for (const TextGroup& group : descriptor->textGroups) {
        const bool required = (group.number & 1) == 0;
        const bool perLanguage = !language.empty() && (group.number & 2);
        const std::string languageFile = group.name + "_" + language + ".xml";
        std::vector<std::string> candidates = {folder + group.name + ".xml"};
        if (perLanguage)
            candidates.push_back(folder + languageFile);
        if (group.number & 4) {
            candidates.push_back(group.name + ".xml");
            if (perLanguage)
                candidates.push_back(languageFile);
        }
        for (const std::string& candidate : candidates)
            if (Nimbo::PakFileExists(candidate.c_str()))
                files.emplace_back(candidate, required);
    }
    std::string names;
    for (const auto& [path, required] : files) {
        LoadProperties(path, required);
        names += (names.empty() ? "" : ", ") + path;
    }
    NIMBO_LOG(Nimbo::LogInfo, "String tables (language \"%s\"): %s", language.c_str(),
              names.empty() ? "none" : names.c_str());
}

void TApplication::GetResourceManifests(std::vector<std::string>& paths) const
{
    paths = {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
             "properties/ResourceManifest_platform_images.xml"};
}

void TApplication::LoadResourceManifests()
{
    std::vector<std::string> paths;
    GetResourceManifests(paths);
    for (const std::string& path : paths) {
        if (!LoadResourceManifest(path))
            return;
    }
}

void TApplication::ShowFirstScreen()
{
    if (m_menuManager)
        m_menuManager->ShowDialog(ID_INTRO);
}

std::shared_ptr<TGameProfile> TApplication::CurrentGameProfile() const
{
    if (!m_profileManager)
        return {};
    auto profile = m_profileManager->GetCurrentProfile();
    return profile ? profile->AsGameProfile() : nullptr;
}

bool TApplication::IsExpertMode() const
{
    auto profile = CurrentGameProfile();
    return profile && profile->GetExpertMode();
}

void TApplication::SetExpertMode(bool expert)
{
    if (auto profile = CurrentGameProfile())
        profile->SetExpertMode(expert);
}

namespace {

// One or two decimal digits up to the highest allowed number; -1 for anything else.
int PlayStateNumber(const char* text, int highest)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 2 || !std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int number = std::atoi(text);
    return number <= highest ? number : -1;
}

} // namespace

void TApplication::HandleArgument(const char* argument)
{
    if (!argument) {
        NimboAppBase::HandleArgument(argument);
        return;
    }
    const struct
    {
        const char* prefix;
        int highest;
        int TApplication::*field;
    } states[] = {{"-level=", kLastLevel, &TApplication::m_level}, {"-stage=", kLastStage, &TApplication::m_stage}};
    for (const auto& state : states) {
        const size_t length = std::strlen(state.prefix);
        if (std::strncmp(argument, state.prefix, length) != 0)
            continue;
        const int number = PlayStateNumber(argument + length, state.highest);
        if (number < 0)
            NIMBO_LOG(Nimbo::LogWarning, "ignored \"%s%.16s\": a number from 0 to %d", state.prefix, argument + length,
                      state.highest);
        else
            this->*state.field = number;
        return;
    }
    NimboAppBase::HandleArgument(argument);
}

std::string TApplication::FormatLevelName(int level)
{
    return Nimbo::FormatText("Level_%02d", level);
}

std::string TApplication::ExistingCutscene(const std::string& path) const
{
    if (m_cutsceneShown || m_endless)
        return {};
    Nimbo::PakFile* file = Nimbo::PakFileOpen(path.c_str(), "rb");
    if (!file)
        return {};
    Nimbo::PakFileClose(file);
    return path;
}

std::string TApplication::GetCutsceneFile() const
{
    if (!CurrentGameProfile())
        return {};
    return ExistingCutscene(Nimbo::FormatText("properties\\cutscene\\Cutscene_%02d_%02d.xml", m_level, m_stage));
}

std::string TApplication::GetPostCutsceneFile() const
{
    return ExistingCutscene(Nimbo::FormatText("properties\\cutscene\\PostCutscene_%02d_%02d.xml", m_level, m_stage));
}
