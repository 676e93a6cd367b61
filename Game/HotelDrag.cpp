// Check-in: a guest waiting at the reception is picked up with a press, dragged over the hotel (its clip, or the
// level's key, follows the pointer while every room shows whether it can take the guest) and dropped on a free
// room, which the guest then walks to. A drop anywhere else, a click without a move, or a guest whose patience ran
// out meanwhile puts the guest back where it was picked up. The drop pays the flowers and colour-match bonuses.

#include "Game/HotelImpl.h"

#include "Common/DoorBase.h"
#include "Common/Patience.h"
#include "Common/PointEffect.h"
#include "Common/Request.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Renderer/Color.h"
#include "app/GameTables.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/ui/WidgetManager.h"

#include <algorithm>
#include <cctype>

namespace {

// A guest must be moved further than this from where it was picked up before a drop can assign a room.
constexpr float kMoveThreshold = 1.0f;
constexpr int kFlowersPoints = 10;
constexpr int kPointKindGift = 14;
constexpr int kPointKindColorMatch = 10;
constexpr int kFlowersHearts = 5;
const Nimbo::Color kWhite(255, 255, 255, 255);
const char* const kDragLessonPrefix = "CustomerTo";

// Every door of the room is open (a room without doors counts as open).
bool AreDoorsOpen(const THotelRoom& room)
{
    for (const auto& entry : room.GetDoors())
        if (entry.second && !entry.second->IsOpen())
            return false;
    return true;
}

// "Room" + two characters + "Def": the names of the rooms' drop areas.
bool IsRoomDefinition(const std::string& name)
{
    return name.size() == 9 && name.compare(0, 4, "Room") == 0 && name.compare(6, 3, "Def") == 0;
}

// The room number of a room definition; -1 when its two characters are not digits.
int RoomDefinitionNumber(const std::string& name)
{
    const char tens = name[4];
    const char ones = name[5];
    if (!std::isdigit(static_cast<unsigned char>(tens)) || !std::isdigit(static_cast<unsigned char>(ones)))
        return -1;
    return (tens - '0') * 10 + (ones - '0');
}

bool IsTutorialStepShown(const std::shared_ptr<TTutorial>& tutorial)
{
    return tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden();
}

} // namespace

void THotelImpl::ShowRoomSigns(bool dragStep)
{
    const int occupancy = mDraggedCustomer ? mDraggedCustomer->GetOccupancy() : 1;
    for (const auto& entry : mRooms) {
        const auto& room = entry.second;
        if (!room)
            continue;
        if (room->GetOccupant() || room->GetCapacity() < occupancy) {
            room->SetDoNotDisturbSignVisible(true);
            continue;
        }
        if (room->IsAnyDoorOpenPending() || room->IsTrapDenyVisible())
            continue;
        if (dragStep && AreDoorsOpen(*room))
            continue;
        room->OpenAllDoors({});
    }
}

void THotelImpl::ResetRoomSigns()
{
    for (const auto& entry : mRooms) {
        const auto& room = entry.second;
        if (!room)
            continue;
        if (room->IsDoNotDisturbSignVisible()) {
            room->SetDoNotDisturbSignVisible(false);
            continue;
        }
        if (!room->GetOccupant() && !room->IsAnyDoorClosePending())
            room->CloseAllDoors({});
    }
}

void THotelImpl::PutBackDraggedCustomer()
{
    if (mDraggedCustomer) {
        const auto clip = mDraggedCustomer->GetClip();
        if (clip && mDraggedClipParent && mDraggedCustomerClip) {
            mDraggedCustomerClip->RemoveChild(clip);
            mDraggedClipParent->AddChild(clip);
            mDraggedClipParent.reset();
        }
        mDraggedCustomer->SetHold(false);
        if (clip)
            clip->SetWorldPosition(mDragStartPos.x, mDragStartPos.y);
    }
    mDraggedCustomer.reset();
    if (mKeyClip)
        mKeyClip->SetShown(false);
    ResetRoomSigns();
}

bool THotelImpl::PickUpCustomer(int x, int y)
{
    std::shared_ptr<THotelCustomer> guest;
    for (const auto& candidate : mCustomers) {
        if (candidate && candidate->IsDragged() && !candidate->GetRoom()) {
            guest = candidate;
            break;
        }
    }
    if (!guest)
        return false;

    guest->SetHold(true);
    const auto clip = guest->GetClip();
    if (mDraggedCustomerClip && clip) {
        mDraggedClipParent = clip->GetParent();
        if (mDraggedClipParent) {
            mDraggedClipParent->RemoveChild(clip);
            mDraggedCustomerClip->AddChild(clip);
        }
    }
    mDraggedCustomer = guest;
    mDragStartPos = clip ? clip->GetWorldPosition() : Nimbo::NimboVector2();
    if (!mKeyClip) {
        mDragGrabOffset = mDragStartPos - Nimbo::NimboVector2(static_cast<float>(x), static_cast<float>(y));
    } else {
        mKeyClip->SetShown(true);
        mKeyClip->SetWorldPosition(static_cast<float>(x), static_cast<float>(y));
    }
    ShowRoomSigns(false);
    if (const auto screen = GetHotelScreen())
        if (Nimbo::WidgetManager* widgets = screen->GetManager())
            widgets->SetPointerHeld(true);
    return true;
}

void THotelImpl::DragCustomer(int x, int y)
{
    if (!mDraggedCustomer)
        return;
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    if (mKeyClip) {
        mKeyClip->SetWorldPosition(px, py);
    } else if (const auto clip = mDraggedCustomer->GetClip()) {
        clip->SetWorldPosition(px + mDragGrabOffset.x, py + mDragGrabOffset.y);
    }
    if (mDraggedCustomer->GetState() == LOST) {
        PutBackDraggedCustomer();
        return;
    }
    ShowRoomSigns(true);
}

void THotelImpl::DropCustomer(int x, int y)
{
    const auto guest = mDraggedCustomer;
    if (!guest)
        return;
    const auto clip = guest->GetClip();
    const auto moved = mKeyClip ? mKeyClip : clip;
    const float distance = moved ? (moved->GetWorldPosition() - mDragStartPos).Length() : 0.0f;
    // Only a guest still at the reception can be assigned; any other state (lost meanwhile) goes back.
    if (guest->GetState() != ARRIVAL || distance <= kMoveThreshold) {
        PutBackDraggedCustomer();
        return;
    }

    const auto scene = GetScene();
    std::shared_ptr<THotelRoom> target;
    if (scene) {
        const bool lesson = IsTutorialStepShown(mTutorial);
        const std::string lessonAction = lesson ? mTutorial->GetCurrentAction() : std::string();
        for (const auto& entry : scene->GetVariables()) {
            const std::string& name = entry.first;
            if (!entry.second || !IsRoomDefinition(name))
                continue;
            const int number = RoomDefinitionNumber(name);
            if (number < 0)
                continue;
            if (lesson && lessonAction != kDragLessonPrefix + name)
                continue;
            std::string clipName;
            entry.second->GetString("clip", clipName, name.substr(0, 6));
            int width = 0;
            int height = 0;
            entry.second->GetInt("width", width, 0);
            entry.second->GetInt("height", height, 0);
            const auto dropClip = scene->FindClip("_root." + clipName);
            if (!dropClip) {
                NIMBO_LOG(Nimbo::LogWarning, "room definition %s names no clip %s: the guest goes back",
                          name.c_str(), clipName.c_str());
                break;
            }
            const Nimbo::NimboVector2 corner = dropClip->GetWorldPosition();
            if (x < corner.x || y < corner.y || x > corner.x + width || y > corner.y + height)
                continue;
            const auto found = mRooms.find(number);
            if (found == mRooms.end() || !found->second)
                continue;
            const auto& room = found->second;
            if (room->IsDoNotDisturbSignVisible() || room->GetOccupant() || room->IsTrapDenyVisible())
                continue;
            target = room;
            break;
        }
    }
    if (!target) {
        PutBackDraggedCustomer();
        return;
    }

    if (clip && mDraggedClipParent && mDraggedCustomerClip) {
        mDraggedCustomerClip->RemoveChild(clip);
        mDraggedClipParent->AddChild(clip);
    }
    mDraggedClipParent.reset();
    if (mKeyClip)
        mKeyClip->SetShown(false);
    ResetRoomSigns();

    guest->AssignRoom(target);
    target->SetOccupant(guest);
    guest->MoveToPlace();
    guest->SetHold(false);
    mDraggedCustomer.reset();

    std::shared_ptr<TPointEffect> effect;
    if (target->HasFlowers()) {
        effect = CreatePointEffectAtRoom(target);
        // Flowers refill the guest's hearts: five, or as many as its meter holds when that is fewer.
        const auto meter = guest->GetPatienceMeter();
        if (meter)
            meter->SetIconCount(std::min(kFlowersHearts, meter->GetMaxIcons()));
        if (const auto request = guest->GetCurrentRequest())
            request->SetPeriod(request->GetPeriod());
        if (meter)
            meter->SetLastIconHalf(false);
        if (effect)
            effect->AddValueAndKeyLine(kFlowersPoints, kPointKindGift, kWhite);
        AddPoints(kFlowersPoints);
    }

    const int matches = target->GetColorMatchCount();
    if (matches >= 1) {
        const int bonus = g_ColorMatchBonus * matches;
        AddPoints(bonus);
        PlaySound("SOUND_MW_BONUS_COLOR_MATCH");
        target->PlayColorMatchParticle();
        if (!effect)
            effect = CreatePointEffectAtRoom(target);
        if (effect) {
            if (matches == 1)
                effect->AddValueAndKeyLine(bonus, kPointKindColorMatch, kWhite);
            else
                effect->AddValueAndTextLine(bonus, matches, kPointKindColorMatch, kWhite);
        }
    }

    if (IsTutorialStepShown(mTutorial)) {
        mTutorial->HideAll();
        mTutorial->Next();
    }
    PutBackDraggedCustomer();
}

void THotelImpl::RecoverLostDrag()
{
    // The release of a drag can be lost (the window lost the focus with the button held): the guest must not
    // stay held under the drag layer, so it goes back before anything else happens.
    if (!mDraggedCustomer)
        return;
    NIMBO_LOG(Nimbo::LogInfo, "a drag ended without its release: the guest goes back to the reception");
    PutBackDraggedCustomer();
}
