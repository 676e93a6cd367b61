/*
 * Keeps one level object alive between Load and the screen's removal or destruction, and relays
 * what the screen receives to it. Create fixes the level name, Load turns that name into a scene
 * path and builds the level on the loaded scene, and the handlers then reach the level through
 * GetLevel. Before and after that span GetLevel is empty, so a handler does only its base class
 * part, if it has one. The order differs by event: pointer input reaches the level before the base
 * class, while frames and key presses reach the base class first.
 */
#include "boarding/BoardingHouseGame.h"

#include "app/Application.h"
#include "boarding/BoardingHouse.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuIds.h"

TBoardingHouseGame::~TBoardingHouseGame()
{
    // Dropped before the group is unloaded, so this screen no longer holds a level that uses those
    // resources.
    m_level.reset();
    if (const auto resources = Nimbo::System::GetResourceManager())
        resources->UnloadGroup(kLevelName);
    // Whatever the level chose for its Play button, the next screen after the house is the hotel.
    if (const auto app = GetApplication())
        app->SetNextScreenId(ID_HOTEL_GAME);
}

bool TBoardingHouseGame::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                                const std::string& /*layoutPath*/)
{
    // The screen's scene is the level scene: there is no layout file.
    if (!TGameBase::Create(self, app, ""))
        return false;
    // Has to be set before Load, which builds "properties\level\BoardingHouse.xml" from it.
    SetLevelName(kLevelName);
    return true;
}

void TBoardingHouseGame::Load()
{
    TGameBase::Load();
    const std::string path = "properties\\level\\" + GetLevelName() + ".xml";
    // A missing or broken file leaves an empty scene; the scene loader reports why.
    if (const auto scene = GetScene())
        if (!scene->Load(path))
            NIMBO_LOG(Nimbo::LogWarning, "boarding-house scene %s: %s", path.c_str(), scene->GetLoadMessage().c_str());
    // Follows the scene load, because the buttons come from the scene, and precedes the level,
    // whose creation can then rely on the attached scene.
    GetButtonController()->AttachScene(GetScene());
    // An empty self leaves the level empty too, and the handlers below then skip it.
    const auto self = std::dynamic_pointer_cast<TBoardingHouseGame>(LockSelf());
    m_level = self ? TBoardingHouseImpl::Create(self) : nullptr;
}

void TBoardingHouseGame::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    TMenuBase::OnAddedToManager(manager);
}

void TBoardingHouseGame::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    // The level still exists while the base class handles the removal.
    TMenuBase::OnRemovedFromManager(manager);
    // The level ends with the screen's stay in the widget manager.
    m_level.reset();
}

std::shared_ptr<TBoardingHouseImpl> TBoardingHouseGame::GetLevel() const
{
    // The member has the base type, so a cast is needed; the returned pointer also keeps the level
    // alive for the caller's use.
    return std::dynamic_pointer_cast<TBoardingHouseImpl>(m_level);
}

void TBoardingHouseGame::Update(float frameTime)
{
    TGameBase::Update(frameTime);
    // Held for the step: a click handled inside may end the screen's stay.
    if (const auto level = GetLevel())
        level->Update(frameTime);
}

void TBoardingHouseGame::Draw(Nimbo::Graphics& graphics)
{
    TGameBase::Draw(graphics);
}

void TBoardingHouseGame::OnPointerMove(int x, int y)
{
    if (const auto level = GetLevel())
        level->OnPointerMove(x, y);
    TGameBase::OnPointerMove(x, y);
}

void TBoardingHouseGame::OnPointerDrag(int x, int y)
{
    // The level gets a drag as a plain move, so it tracks the pointer whether or not a button is
    // held.
    if (const auto level = GetLevel())
        level->OnPointerMove(x, y);
    TGameBase::OnPointerDrag(x, y);
}

void TBoardingHouseGame::OnPointerPress(int x, int y, int buttonIndex, int clickCount)
{
    if (const auto level = GetLevel())
        level->OnPointerPress(x, y, buttonIndex);
    Nimbo::Widget::OnPointerPress(x, y, buttonIndex, clickCount);
}

void TBoardingHouseGame::OnPointerRelease(int x, int y, int buttonIndex, int clickCount)
{
    if (const auto level = GetLevel())
        level->OnPointerRelease(x, y, buttonIndex);
    TGameBase::OnPointerRelease(x, y, buttonIndex, clickCount);
}

Nimbo::ScreenLayout TBoardingHouseGame::GetScreenLayout() const
{
    return Nimbo::Widget::GetScreenLayout();
}

void TBoardingHouseGame::GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    // Both lists receive the same two names, appended after whatever they already hold.
    for (auto* list : {&groups, &atlases}) {
        list->push_back(kLevelName);
        list->push_back("GardenCharacterAnimation");
    }
}

void TBoardingHouseGame::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (const auto level = GetLevel())
        level->OnButtonClick(button);
}

void TBoardingHouseGame::OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (const auto level = GetLevel())
        level->OnButtonCheck(button);
}

void TBoardingHouseGame::OnKey(int code)
{
    TGameBase::OnKey(code);
    if (const auto level = GetLevel())
        level->OnKey(code);
}

void TBoardingHouseGame::OnKeyUp(int code)
{
    if (const auto level = GetLevel())
        level->OnKeyUp(code);
}

std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGame(const std::shared_ptr<NimboAppBase>& base,
                                                       const std::string& layoutPath)
{
    // Built in two steps because Create needs a shared pointer to the screen itself, which exists
    // only after construction.
    auto screen = std::make_shared<TBoardingHouseGame>();
    if (!screen->Create(screen, std::dynamic_pointer_cast<TApplication>(base), layoutPath))
        return {};
    return screen;
}
