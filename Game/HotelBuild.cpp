// The level build: the configuration, the guest schedule, the characters, the elevators, the rooms, the receptions
// and the level buttons made from the level scene, then the briefing.

#include "Game/HotelImpl.h"

#include "Common/Elevator.h"
#include "Common/Patience.h"
#include "Common/Reception.h"
#include "Common/Tutorial.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "app/Upgrade.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonEx.h"

#include <cctype>
#include <stdexcept>

namespace {

// The size test comes first because the subtraction is unsigned: for a name shorter than the
// suffix it would wrap round and make compare throw.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// False when the variable's "group" field parses as a bit mask that shares no bit with the scene's variant mask.
bool InVariant(const Nimbo::Variable& variable, std::uint32_t variantMask)
{
    // A variable without a group, or with one that doesn't parse, belongs to every variant. A
    // parsed mask of 6 meets variant mask 2 (6 & 2 is 2) and passes, but gives 0 against variant
    // mask 1 and is dropped.
    std::string group;
    variable.GetString("group", group, "");
    std::uint32_t mask = 0;
    if (group.empty() || !Nimbo::ParseBitMask(group, mask, 0xFFFFFFFFu))
        return true;
    return (mask & variantMask) != 0;
}

// The two characters as a decimal number; throws when they are not one.
int RoomNumber(const std::string& digits)
{
    // The casts matter because isdigit is undefined for a negative char, which a non-ASCII letter
    // in a scene name can be. "07" gives 0 * 10 + 7 = 7, while "7" and "A1" throw.
    if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isdigit(static_cast<unsigned char>(digits[1])))
        throw std::invalid_argument("room number \"" + digits + "\" is not a number");
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

// Whether the scene's first graph has a node with the room's id in the stage's variant, as guests look for it.
bool HasRoomNode(const Nimbo::Scene& scene, const std::string& id)
{
    if (scene.GetGraphs().empty() || !scene.GetGraphs().front())
        return false;
    // The search is limited to the variant mask, so a node that exists only in another variant
    // counts as missing.
    Nimbo::TGraph::NodeList found;
    scene.GetGraphs().front()->FindNodesById(found, id, scene.GetVariantMask());
    return !found.empty();
}

// The node of the scene's first graph, in the stage's variant, nearest to a point; empty without one.
std::shared_ptr<Nimbo::TGraphNode> NearestNode(const Nimbo::Scene& scene, const Nimbo::NimboVector2& point)
{
    // Distances stay squared, since only their order matters: an offset of (3, 4) gives 25 and
    // beats (0, 6) with 36. The test for an empty result lets the first eligible node in whatever
    // its distance, so the starting value of best is never compared. On a tie the earlier node
    // stays.
    std::shared_ptr<Nimbo::TGraphNode> nearest;
    float best = 0.0f;
    if (scene.GetGraphs().empty() || !scene.GetGraphs().front())
        return nearest;
    for (const auto& node : scene.GetGraphs().front()->GetNodes()) {
        if (!node || (node->groupMask & scene.GetVariantMask()) == 0)
            continue;
        const float dx = node->x - point.x, dy = node->y - point.y;
        const float distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = node;
            best = distance;
        }
    }
    return nearest;
}

} // namespace

// Without a scene root, a stage record, the clips Characters and Player or the player itself, the
// build throws and leaves the level half made. Other absent parts are skipped, mostly with a
// warning. The order matters: receptions come before the schedule is checked against them, and
// upgrades come after the objects they may touch.
void THotelImpl::BuildLevel()
{
    // The schedule, elevators, intruders and receptions are appended to below without being
    // cleared there, so a repeated build needs them empty after this call.
    Reset();

    const auto screen = GetHotelScreen();
    const auto app = screen ? screen->GetApplication() : nullptr;
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (!root)
        throw std::runtime_error("the level scene is missing");
    const std::uint32_t variantMask = scene->GetVariantMask();
    const bool endless = app && app->IsEndlessMode();
    const auto self = std::static_pointer_cast<IGame>(mSelf.lock());

    if (app)
        app->SetCurrentGame(self);

    const auto profiles = app ? app->GetProfileManager() : nullptr;
    const auto current = profiles ? profiles->GetCurrentProfile() : nullptr;
    const auto profile = current ? current->AsGameProfile() : nullptr;
    mProfile = profile;
    // An endless shift starts from nothing. This has to come before the profile's points are read
    // further down, or the shift would take over the points of earlier play.
    if (profile && endless) {
        profile->SetPoints(0);
        profile->SetSpecialPointCount(0);
    }

    mCommands = std::make_shared<Nimbo::TCommandManager>();
    mConfig = THotelConfig::Create(self);
    const auto stage = mConfig ? mConfig->GetCurrentLevelConfig() : nullptr;
    if (!stage)
        throw std::runtime_error(
            Nimbo::FormatText("the level has no stage record Level_%02d", app ? app->GetStage() : 0));

    mTimeLeft = stage->GetTimeLimit();
    mGoalPoints = stage->GetGoalPoints(app);
    mExpertGoalPoints = stage->GetExpertPoints(app);
    mLevelClock = 0.0f;
    mStars = 0;
    mLostPoints = 0;
    mBestCombo = 0;
    mLevelWon = false;
    mLevel = app ? app->GetLevel() : 0;
    mStage = app ? app->GetStage() : 0;
    mShopPoints = 0;
    mPlayerStopRequested = false;
    mRightButtonDown = false;

    const auto characters = root->FindChild("Characters");
    if (!characters)
        throw std::runtime_error("the level scene has no clip Characters");

    // The guest schedule, in the order of the stage record.
    const auto& times = stage->GetCustomerTimes();
    const auto& names = stage->GetCustomerTemplates();
    const auto& receptions = stage->GetCustomerCounts();
    // The shorter list sets the length: five names with three times schedule three guests. A name
    // without a customer record is skipped silently.
    for (size_t i = 0; i < names.size() && i < times.size(); ++i) {
        const auto guest = mConfig->FindCustomerConfig(names[i]);
        if (!guest)
            continue;
        auto info = std::make_shared<TCustomerInfo>();
        // The index is the place in the stage record, not in mSchedule. If entry 1 is skipped, the
        // second guest in the schedule still carries index 2, and the warning about a wrong desk
        // prints that number.
        info->mIndex = static_cast<std::int32_t>(i);
        info->mTime = times[i];
        info->mName = names[i];
        info->mTemplate = guest->GetTemplate();
        // The values of GetCustomerCounts serve as desk numbers here. An entry beyond the end of
        // that list goes to desk 0.
        info->mReception = i < receptions.size() ? receptions[i] : 0;
        mSchedule.push_back(info);
    }

    const auto playerClip = characters->FindChild("Player");
    if (!playerClip)
        throw std::runtime_error("the clip Characters has no child Player");
    mPlayer = CreatePlayer(playerClip);
    if (!mPlayer)
        throw std::runtime_error("the player could not be created");
    if (const auto start = FindNodeById("StartDef")) {
        mPlayer->PlaceAtNode(start);
    } else if (const auto nearest = NearestNode(*scene, playerClip->GetWorldPosition())) {
        // Without a node to stand on the player could never walk: the one nearest to where the scene put it serves.
        NIMBO_LOG(Nimbo::LogWarning, "no way-finding node StartDef: the player starts at the nearest node, %s",
                  nearest->name.c_str());
        mPlayer->PlaceAtNode(nearest);
    } else {
        NIMBO_LOG(Nimbo::LogWarning, "no way-finding node StartDef: the player stays where the scene put it");
    }

    // Unlike the player, Igor is optional: a level without his clip is built without him and
    // without a warning.
    if (const auto igorClip = characters->FindChild("Igor")) {
        mIgor = CreateIgor(igorClip);
        if (mIgor && FindNodeById("IgorDef"))
            PlaceIgor("IgorDef");
        else if (mIgor)
            NIMBO_LOG(Nimbo::LogWarning, "no way-finding node IgorDef: Igor stays where the scene put him");
    }

    mLuggageStore = CreateLuggageStore();
    if (!mLuggageStore)
        NIMBO_LOG(Nimbo::LogWarning, "the level has no luggage store: guests find no free luggage slot");
    // The node is looked up once and the answer kept, so later code can test a flag instead of
    // searching the graph.
    mHasLaundry = FindNodeById("LaundryDef") != nullptr;
    if (!mHasLaundry)
        NIMBO_LOG(Nimbo::LogWarning, "no way-finding node LaundryDef: guests leave their rooms without washing");

    // Elevators by variable name, so that ElevatorShaft00 is elevator 0 whatever the file's order.
    for (const auto& entry : scene->GetVariables()) {
        if (entry.first.compare(0, 13, "ElevatorShaft") != 0 || entry.first.size() < 13)
            continue;
        if (const auto elevator = CreateElevator(entry.first))
            mElevators.push_back(elevator);
    }

    // Intruders are recognised by the start of their clip name, so Huckster and Huckster2 both
    // match. Clips belonging to other variants are passed over before the name is looked at.
    for (int i = 0; i < characters->GetChildCount(); ++i) {
        const auto child = characters->GetChild(i);
        if (!child || (child->GetVariantMask() & variantMask) == 0)
            continue;
        const std::string& name = child->GetName();
        if (name.compare(0, 8, "Huckster") == 0 || name.compare(0, 6, "Granny") == 0)
            if (const auto intruder = CreateIntruder(child))
                mIntruders.push_back(intruder);
    }

    BuildRooms(scene);

    // Desks are counted up from 0 until one can't be made, so their numbers must have no gap: with
    // desks 0, 1 and 3 the loop stops at 2 and desk 3 is not built.
    for (int i = 0;; ++i) {
        auto reception = TReception::Create(i, self);
        if (!reception)
            break;
        mReceptions.push_back(reception);
    }
    // A guest sent to a desk the level does not have would never find a place.
    for (auto it = mSchedule.begin(); it != mSchedule.end();) {
        // With two desks the numbers 0 and 1 pass, and an entry naming 2 is erased. The check has
        // to follow the loop above, because before it the list of desks is empty and every guest
        // would be dropped.
        const int desk = (*it)->mReception;
        if (desk >= 0 && desk < static_cast<int>(mReceptions.size())) {
            ++it;
            continue;
        }
        NIMBO_LOG(Nimbo::LogWarning, "schedule entry %d (%s) names reception %d, which the level does not have",
                  (*it)->mIndex, (*it)->mName.c_str(), desk);
        // Erasing invalidates the iterator, so the loop goes on from the one returned and steps
        // forward only for entries it keeps.
        it = mSchedule.erase(it);
    }

    BuildLevelButtons(scene);

    mEndOfShiftClip = scene->FindClip("_root.EndOfShift");
    if (mEndOfShiftClip)
        mEndOfShiftClip->SetShown(false);

    mTutorial = TTutorial::Create(self, "");
    if (mTutorial && endless)
        mTutorial->Skip();

    const auto health = root->FindChild("HUD.Health");
    // Patience is created only for an endless shift. In a stage with a time limit the health
    // display has nothing to show, so its clip is hidden.
    if (endless) {
        if (health)
            mPatience = TPatience::Create(self, health);
        else
            NIMBO_LOG(Nimbo::LogWarning, "the level has no HUD.Health: an endless shift never ends");
    } else if (health) {
        health->SetShown(false);
    }

    mKeyClip = root->FindChild("Key");
    mDraggedCustomerClip = root->FindChild("DraggedCustomer");

    // The field is written directly first, so that SetState starts from a known state.
    mState = kHotelIdle;
    SetState(kHotelIdle);
    mCheckedOutCount = 0;
    mLostCount = 0;
    mComboKind = -1;
    mComboCount = 0;
    mGoalReached = false;
    mExpertReached = false;
    mGoShown = false;
    mFinishScheduled = false;

    mActions = std::make_shared<ActionQueue>();
    mIgorActions = std::make_shared<ActionQueue>();

    mConfig->SetUpgradeDirty(false);
    if (profile) {
        // Both totals start from the same amount. In an endless shift that is the profile as reset
        // near the start of the build.
        mSavedPoints = profile->GetPoints();
        mProfilePoints = mSavedPoints;
    }
    // Upgrades are given the whole game, so they are applied only now that the player, rooms,
    // elevators and receptions exist. An upgrade applied earlier would not find them.
    for (const auto& entry : mConfig->GetUpgradeMap())
        if (entry.second)
            entry.second->ApplyUpgrades(self);

    if (const auto shop = screen->FindButtonByName("ShopButton")) {
        if (const auto widget = shop->GetWidget()) {
            // The handler holds the level weakly, so a button that outlives the level doesn't keep
            // it alive, and a late press does nothing. The static cast relies on mSelf pointing to
            // this very THotelImpl.
            std::weak_ptr<THotel> weak = mSelf;
            widget->m_onLeftPress = [weak] {
                if (const auto hotel = weak.lock())
                    static_cast<THotelImpl*>(hotel.get())->SetState(kHotelShop);
            };
        }
    }

    if (app && app->IsCutsceneShown())
        app->SetCutsceneShown(false);

    NIMBO_LOG(Nimbo::LogInfo,
              "hotel level %s stage %d built: %d guests scheduled, %d rooms, %d elevators, "
              "%d receptions, %d level buttons, %.0f s",
              screen->GetLevelName().c_str(), mStage, static_cast<int>(mSchedule.size()),
              static_cast<int>(mRooms.size()), static_cast<int>(mElevators.size()),
              static_cast<int>(mReceptions.size()), static_cast<int>(mLevelButtons.size()), mTimeLeft);
    // The briefing comes last, when the rooms, buttons, queues and upgrades are all in place.
    SetState(kHotelBriefing);
}

// One scene variable leads to everything a room needs: Room07Def gives the digits "07", the clip
// Room07, the record HotelRoom07 and the key 7 in mRooms. The digits stay text for the names,
// because the number 7 would lose its leading zero.
void THotelImpl::BuildRooms(const std::shared_ptr<Nimbo::Scene>& scene)
{
    const auto root = scene->GetRoot();
    for (const auto& entry : scene->GetVariables()) {
        const std::string& name = entry.first;
        if (name.size() != 9 || name.compare(0, 4, "Room") != 0 || name.compare(6, 3, "Def") != 0 || !entry.second)
            continue;
        if (!InVariant(*entry.second, scene->GetVariantMask()))
            continue;
        const std::string digits = name.substr(4, 2);
        // The name test above checks only length, start and end, so RoomABDef gets this far and
        // throws. Nothing here catches it, which ends the whole build instead of leaving out one
        // room.
        const int number = RoomNumber(digits);
        const auto clip = root->FindChild("Room" + digits);
        if (!clip) {
            NIMBO_LOG(Nimbo::LogWarning, "%s has no room clip Room%s: the room is left out", name.c_str(),
                      digits.c_str());
            continue;
        }
        // Guests walk to a room by its way-finding node: one dropped on a room without it would stand there for
        // good, its room held and the shift never over.
        if (!HasRoomNode(*scene, name)) {
            NIMBO_LOG(Nimbo::LogWarning, "no way-finding node %s: the room is left out", name.c_str());
            continue;
        }
        const auto config = mConfig->FindRoomConfig("HotelRoom" + digits);
        // A room that can't be created gets no entry, so looking up its number in mRooms finds
        // nothing instead of a null room.
        if (const auto room = CreateRoom(clip, config))
            mRooms[number] = room;
    }
}

void THotelImpl::BuildLevelButtons(const std::shared_ptr<Nimbo::Scene>& scene)
{
    // Buttons of an earlier call are let go first, so none of them stays in the map under a name
    // this scene doesn't use.
    mLevelButtons.clear();
    const auto screen = GetHotelScreen();
    std::weak_ptr<THotel> weak = mSelf;
    for (const auto& entry : scene->GetVariables()) {
        const std::string& name = entry.first;
        const auto& variable = entry.second;
        // Only variables that carry fields and end in "Def" describe a button. Room variables such
        // as Room07Def fit this pattern too, so a room can have a button under the same name.
        if (!variable || !variable->fields || variable->fields->empty() || name.size() < 3 || !EndsWith(name, "Def"))
            continue;
        if (!InVariant(*variable, scene->GetVariantMask()))
            continue;
        const auto button = screen->CreateLibraryButton(name);
        const auto widget = button ? button->GetWidget() : nullptr;
        if (!widget) {
            NIMBO_LOG(Nimbo::LogWarning, "no level button for %s", name.c_str());
            continue;
        }
        // The button reaches this handler through its own widget. A strong pointer captured here
        // could close a ring of owners that is never freed, so the handler keeps a weak one.
        std::weak_ptr<Nimbo::TButton> weakButton = button;
        // The name is captured by value, because the handler runs long after the loop's reference
        // is gone. It is what tells OnCursorClick which object was pressed.
        widget->m_onLeftPress = [weak, name, weakButton] {
            if (const auto hotel = weak.lock())
                static_cast<THotelImpl*>(hotel.get())->OnCursorClick(name, weakButton.lock(), 0);
        };
        // Press and release are separate handlers, and the release passes no name: OnCursorRelease
        // has to work out for itself what the pointer was doing.
        widget->m_onLeftRelease = [weak] {
            if (const auto hotel = weak.lock())
                static_cast<THotelImpl*>(hotel.get())->OnCursorRelease();
        };
        mLevelButtons[name] = button;
    }
}
