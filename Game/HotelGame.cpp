/*
 * Connects the application's screen events to the hotel level. Init names the level, Load builds
 * its scene and then the hotel, and from then on updates and input are passed on. mHotel is empty
 * before a successful Load and after the screen's removal, so each handler tests it first.
 */
#include "Game/HotelGame.h"

#include "Game/HotelImpl.h"
#include "app/Application.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/ui/ButtonController.h"

namespace {

constexpr std::uint32_t kEndlessVariant = 1u << 10;

} // namespace

std::shared_ptr<THotelGame> THotelGame::Create(const std::shared_ptr<TApplication>& app, const std::string& layout)
{
    auto screen = std::make_shared<THotelGame>();
    if (!screen->Init(screen, app, layout))
        return {};
    return screen;
}

std::shared_ptr<Nimbo::Widget> THotelGame::CreateScreen(const std::shared_ptr<NimboAppBase>& app,
                                                        const std::string& layout)
{
    return Create(std::dynamic_pointer_cast<TApplication>(app), layout);
}

// The hotel goes before the level's resource group is unloaded, so it never outlives the group
// through this screen. The resource manager may already be gone, and an unnamed level has no group
// to unload.
THotelGame::~THotelGame()
{
    mHotel.reset();
    if (const auto resources = Nimbo::System::GetResourceManager())
        if (!GetLevelName().empty())
            resources->UnloadGroup(GetLevelName());
}

bool THotelGame::Init(const std::shared_ptr<THotelGame>& self, const std::shared_ptr<TApplication>& app,
                      const std::string& /*layout*/)
{
    if (!TGameBase::Create(self, app, ""))
        return false;
    // Without an application the name is formed from level 0.
    SetLevelName(TApplication::FormatLevelName(app ? app->GetLevel() : 0));
    return true;
}

std::shared_ptr<THotelGame> THotelGame::GetSelf() const
{
    return std::dynamic_pointer_cast<THotelGame>(LockSelf());
}

std::shared_ptr<THotelImpl> THotelGame::GetHotelImpl() const
{
    // The static cast holds because Load, the only place that fills mHotel, stores a THotelImpl
    // there.
    return std::static_pointer_cast<THotelImpl>(mHotel);
}

void THotelGame::Load()
{
    TGameBase::Load();
    const auto app = GetApplication();
    const bool endless = app && app->IsEndlessMode();
    const int stage = app ? app->GetStage() : 0;
    // One bit selects the scene variant: stage 3 gives 1 << 3 = 8, endless mode gives 1024
    // whatever the stage. A stage outside 0 to 31 gives 0, since shifting a 32-bit value by 32 or
    // more is undefined.
    const std::uint32_t mask = endless ? kEndlessVariant : (stage >= 0 && stage < 32 ? 1u << stage : 0u);
    if (!LoadLevelScene(mask)) {
        // The screen stays without a hotel after this; its handlers then do nothing for the level.
        NIMBO_LOG(Nimbo::LogError, "level scene missing: properties\\level\\%s.xml", GetLevelName().c_str());
        return;
    }
    GetButtonController()->AttachScene(GetScene());
    mHotel = THotelImpl::Create(GetSelf());
}

void THotelGame::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    TGameBase::OnRemovedFromManager(manager);
    // The level saves its progress as it goes, while this screen and its scene still exist.
    mHotel.reset();
}

void THotelGame::Update(float frameTime)
{
    TGameBase::Update(frameTime);
    if (mHotel)
        mHotel->Update(frameTime);
}

void THotelGame::Draw(Nimbo::Graphics& graphics)
{
    TGameBase::Draw(graphics);
    DrawHook(graphics);
}

void THotelGame::OnPointerMove(int x, int y)
{
    if (const auto hotel = GetHotelImpl())
        hotel->DragAt(x, y);
}

void THotelGame::OnPointerPress(int x, int y, int buttonIndex, int clickCount)
{
    // The hotel sees the press before the base does; with keys it is the other way round.
    if (const auto hotel = GetHotelImpl())
        hotel->OnPointerPress(x, y, buttonIndex);
    TGameBase::OnPointerPress(x, y, buttonIndex, clickCount);
}

void THotelGame::OnPointerRelease(int x, int y, int buttonIndex, int /*clickCount*/)
{
    if (const auto hotel = GetHotelImpl())
        hotel->DropAt(x, y, buttonIndex);
}

void THotelGame::OnPointerDrag(int x, int y)
{
    // Moves with and without a held button take the same path, so DragAt itself must tell whether
    // a drag is going on.
    OnPointerMove(x, y);
}

void THotelGame::GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases)
{
    // The same name is unloaded in the destructor, so the two must stay in step.
    groups.push_back(GetLevelName());
    atlases.push_back(GetLevelName());
}

void THotelGame::OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (const auto hotel = GetHotelImpl())
        hotel->OnButton(button);
}

void THotelGame::OnKey(int code)
{
    TGameBase::OnKey(code);
    if (const auto hotel = GetHotelImpl())
        hotel->OnKeyDown(code);
}

void THotelGame::OnKeyUp(int code)
{
    if (const auto hotel = GetHotelImpl())
        hotel->OnKeyUp(code);
}
