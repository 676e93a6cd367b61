#include "app/Application.h"

#include "Common/IGame.h"
#include "Common/TrophyManager.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/CommandManager.h"
#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/OSServices.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/Widget.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>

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
    m_level = 0;
    m_stage = 0;
    m_playSession = false;
    m_endless = false;
    m_cutsceneShown = false;
    m_levelMapFlag = false;
    return true;
}

TApplication::~TApplication() = default;

bool TApplication::Init()
{
    const GameDescriptor* descriptor = GameRegistry::Current();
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
    return NimboAppBase::Init();
}

void TApplication::Shutdown()
{
    // The screens go with their manager, before the engine base takes the screen stack down.
    m_menuManager.reset();
    NimboAppBase::Shutdown();
    if (m_profileManager)
        m_profileManager->CloseCurrentProfile();
    m_profileManager.reset();
    m_trophyManager.reset();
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
    groups = {"Init", "TitleScreen", "TitleScreenLocalized"};
    atlases = {"ui"};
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

void TApplication::LoadResourceManifests()
{
    for (const char* path : {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                             "properties/ResourceManifest_platform_images.xml"}) {
        if (!LoadResourceManifest(path))
            return;
    }
}

void TApplication::ShowFirstScreen()
{
    // Until the menus exist the first screen is an empty one, so the window shows the cleared frame.
    PushScreen(std::make_shared<Nimbo::Widget>(), false);
    // Until the loading screen hands them over, the cursors are set as the first screen opens.
    auto resources = Nimbo::System::GetResourceManager();
    auto cursors = Nimbo::System::GetCursorManager();
    if (resources && cursors) {
        if (resources->HasImage("IMAGE_GAME_CURSOR"))
            cursors->SetCursorImage(0, resources->GetImagePtr("IMAGE_GAME_CURSOR"));
        if (resources->HasImage("IMAGE_HAND_CURSOR"))
            cursors->SetCursorImage(1, resources->GetImagePtr("IMAGE_HAND_CURSOR"));
    }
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
