#include "app/Application.h"

#include "Common/TrophyManager.h"
#include "app/ProfileManager.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/Widget.h"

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
    m_endless = false;
    return true;
}

TApplication::~TApplication() = default;

bool TApplication::Init()
{
    const GameDescriptor* descriptor = GameRegistry::Current();
    m_profileManager = TProfileManager::Create(descriptor ? descriptor->profileFactory : ProfileFactory(), m_self);
    m_profileManager->LoadProfiles();
    return NimboAppBase::Init();
}

void TApplication::Shutdown()
{
    NimboAppBase::Shutdown();
    if (m_profileManager)
        m_profileManager->CloseCurrentProfile();
    m_profileManager.reset();
    m_trophyManager.reset();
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
    title = Nimbo::Utf8ToWide(DisplayTitle());
}

void CreateGameApplication(std::shared_ptr<NimboAppBase>& application)
{
    application = TApplication::Create();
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
