// The player's action queue: a clicked name becomes a queued action with its handler and target node, each action
// of the player shows a numbered queue icon near its target, a click on an icon toggles its cancel mark, and the
// front action walks the acting character to its node and runs its handler there. Igor's jobs use the same record
// and completion step without icons.

#include "Game/HotelImpl.h"

#include "Common/Chest.h"
#include "Common/HotelItem.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "Game/LuggageStore.h"
#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Carries an action from a clicked name to its effect. QueueAction turns the name into a handler
// and a node and wraps both in the action's start function, which walks the player there and on
// arrival calls OnActionCompleted. That step retires the front action through FinishFrontAction
// and then runs the handler, unless the action is marked canceled. ToggleQueuedActionAt flips that
// mark, while ClearActions and CancelAllActions set it and remove the marked actions at once. The
// icons' numbers and places follow from the queue order, so LayoutQueueIcons has to run after a
// change.
constexpr float kScreenMargin = 5.0f;

// A text shorter than the prefix compares as unequal, so short and empty names need no length
// check first.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The cel size of the icon's "Background" picture; 0 x 0 without one.
void IconSize(const std::shared_ptr<Nimbo::Clip>& icon, float& width, float& height)
{
    // Both sizes are cleared before the early return, so a caller without a picture lays out with
    // zeros.
    width = height = 0.0f;
    const auto background = icon ? icon->FindChild("Background") : nullptr;
    const auto picture =
        background ? std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(background->GetContent()) : nullptr;
    if (!picture)
        return;
    // The picture's own cel size: the renderable may have been made before its picture was decoded.
    width = static_cast<float>(picture->GetWidth());
    height = static_cast<float>(picture->GetHeight());
}

struct TCounter
{
    const char* name;
    int kind;
};
// The counters and the item kind each hands out.
const TCounter kCounters[] = {{"PotionDef", 1}, {"DrinkDef", 2}, {"FoodDef", 3},  {"BookDef", 4},
                              {"GiftDef", 6},   {"PerfumeDef", 7}, {"CharmDef", 8}};

} // namespace

// Works through checks that each end in nothing queued, then picks handler and node by the form of
// the name, and appends the action. It only stores the start function and does not call it.
void THotelImpl::QueueAction(const std::string& name, const std::shared_ptr<Nimbo::TButton>& target,
                             const Nimbo::NimboVector2* position)
{
    if (!mActions || !mPlayer)
        return;
    // A click on an icon is used up here. This comes before the tutorial and limit checks, so an
    // action can still be canceled or restored during a lesson or with a full queue.
    if (ToggleQueuedActionAt(mActions))
        return;

    const bool tutorialRunning = mTutorial && mTutorial->IsRunning();
    // While a tutorial step is visible only its own action gets through; during a hidden step any
    // name is accepted.
    if (tutorialRunning && !mTutorial->IsStepHidden() && name != mTutorial->GetCurrentAction())
        return;

    // This lookup serves the names that are node ids themselves, such as the rooms and counters;
    // the "At" branches below replace the node with their own.
    auto node = FindNodeById(name);
    const size_t limit = tutorialRunning ? kMaxTutorialActions : kMaxActions;
    if (mActions->size() >= limit)
        return;

    // Handlers may run long after the click, so they keep the level weakly and look it up again
    // through this helper, which gives null once the level is gone.
    std::weak_ptr<THotel> weak = mSelf;
    auto self = [weak]() -> THotelImpl* {
        const auto hotel = weak.lock();
        return hotel ? static_cast<THotelImpl*>(hotel.get()) : nullptr;
    };
    std::function<void()> handler;
    // The form is "Room", two digits and "Def": "Room12Def" has nine characters, its digits at 4
    // and 5, and leads to room key 1 * 10 + 2 = 12.
    if (name.size() == 9 && StartsWith(name, "Room") && name.compare(6, 3, "Def") == 0) {
        // Only a room the level has gets an action: the digits come from data.
        const unsigned char tens = static_cast<unsigned char>(name[4]);
        // The unsigned type matters: isdigit is undefined for negative values, which a plain char
        // outside ASCII can have.
        const unsigned char ones = static_cast<unsigned char>(name[5]);
        if (!std::isdigit(tens) || !std::isdigit(ones)) {
            NIMBO_LOG(Nimbo::LogWarning, "%s names no room number: nothing queued", name.c_str());
            return;
        }
        const auto found = mRooms.find((tens - '0') * 10 + (ones - '0'));
        if (found == mRooms.end() || !found->second) {
            NIMBO_LOG(Nimbo::LogWarning, "%s names no room of the level: nothing queued", name.c_str());
            return;
        }
        std::weak_ptr<THotelRoom> room = found->second;
        handler = [self, room] {
            const auto level = self();
            const auto served = room.lock();
            if (level && served)
                level->ServeRoom(served);
        };
    } else if (StartsWith(name, "LuggageAt")) {
        // The pressed luggage is copied into the handler now, because the member may refer to
        // another press by the time the player arrives. The intruder, customer and trap branches
        // do the same.
        const auto luggage = mPressedLuggage;
        handler = [self, luggage] {
            if (const auto level = self())
                level->FetchLuggage(luggage);
        };
        // The node's name is what follows the nine letters of "LuggageAt"; the offsets 10 and 6
        // below match "IntruderAt" and "TrapAt" and must change with those prefixes.
        node = FindNodeByName(name.substr(9));
    } else if (StartsWith(name, "IntruderAt")) {
        const auto intruder = mPressedIntruder;
        // A cat is caught by the player at the node held for it; for other intruders the player's
        // arrival only sends Igor.
        if (intruder && IsCatIntruder(intruder)) {
            handler = [self, intruder] {
                if (const auto level = self())
                    level->CatchCat(intruder);
            };
            node = HoldCatForAction(intruder);
        } else {
            handler = [self, intruder] {
                const auto level = self();
                if (!level)
                    return;
                // Sending the intruder away is a second stage, passed on as a callback. It looks
                // the level up anew, since the level may have ended in between.
                level->SendIgorToIntruder(intruder, [self, intruder] {
                    if (const auto again = self())
                        again->SendIntruderAway(intruder);
                });
            };
            node = FindNodeByName(name.substr(10));
        }
    } else if (StartsWith(name, "CustomerAt")) {
        const auto guest = mPressedCustomer;
        handler = [self, guest] {
            if (const auto level = self())
                level->ActOnCustomer(guest);
        };
        // The guest's node is read once, at queueing; the walk goes there even if the guest has
        // moved since.
        node = CustomerNode(guest);
    } else if (StartsWith(name, "TrapAt")) {
        const auto trap = mPressedTrap;
        node = FindNodeByName(name.substr(6));
        const auto trapNode = node;
        handler = [self, trap, trapNode] {
            const auto level = self();
            if (!level)
                return;
            level->CallIgorToTrap(
                trap,
                [self, trap] {
                    if (const auto again = self())
                        again->RemoveTrapByIgor(trap);
                },
                trapNode);
        };
    } else if (name == "LaundryDef") {
        handler = [self] {
            if (const auto level = self())
                level->DoLaundry(false);
        };
    } else if (name == "TrashDef") {
        handler = [self] {
            if (const auto level = self())
                level->TrashItems(false);
        };
    } else {
        for (const auto& counter : kCounters) {
            if (name != counter.name)
                continue;
            const int kind = counter.kind;
            handler = [self, kind] {
                if (const auto level = self())
                    level->TakeItem(kind);
            };
            break;
        }
        // A name that matches no form and no counter is ignored without a log line.
        if (!handler)
            return;
    }
    if (!node)
        return;

    // The queue holds the action and the action its start: both hold the queue weakly, or the queue, its actions,
    // their icons and what their handlers hold would outlive the level.
    const std::weak_ptr<ActionQueue> weakQueue = mActions;
    // The handler is not called directly: OnActionCompleted decides at arrival whether the cancel
    // mark suppresses it.
    auto completion = [self, weakQueue, handler] {
        const auto level = self();
        const auto queue = weakQueue.lock();
        if (level && queue)
            level->OnActionCompleted(queue, handler);
    };

    auto action = std::make_shared<TAction>();
    action->name = name;
    action->target = target;
    if (position)
        action->position = *position;
    std::weak_ptr<THotelPlayer> player = mPlayer;
    // The start function is stored in the action itself, so a strong pointer captured there would
    // form a cycle and the action would never be freed.
    std::weak_ptr<TAction> weakAction = action;
    action->start = [self, player, node, completion, weakQueue, weakAction] {
        const auto walker = player.lock();
        const auto queue = weakQueue.lock();
        if (!walker || !queue)
            return;
        // The flag is shared because the callback may run inside WalkTo or after this function has
        // returned. If it ran inside, the action has already been completed and the check below
        // must not drop the next one.
        const auto arrived = std::make_shared<bool>(false);
        walker->WalkTo(node, [completion, arrived] {
            *arrived = true;
            completion();
        });
        // A node the player cannot reach would hold the queue for good: the action is dropped instead.
        if (!*arrived && !walker->IsWalking() && !queue->empty() && queue->front() == weakAction.lock()) {
            const auto level = self();
            if (!level)
                return;
            NIMBO_LOG(Nimbo::LogWarning, "the player cannot reach %s: the action is dropped",
                      node->name.c_str());
            // The normal completion step still removes the icon, releases a held intruder and pops
            // the action; with the mark set and an empty handler, nothing happens at the target.
            queue->front()->canceled = true;
            level->OnActionCompleted(queue, {});
        }
    };

    const auto scene = GetScene();
    const auto iconTemplate = scene ? scene->FindClip("_library.RequestQueueTemplate") : nullptr;
    const auto iconParent = scene && scene->GetRoot() ? scene->GetRoot()->FindChild("RequestQueue") : nullptr;
    // Without the template or its parent clip the action is queued all the same, but it has no
    // icon and so cannot be toggled by a click.
    if (iconTemplate && iconParent) {
        if (auto icon = iconParent->AddCopyOf(iconTemplate)) {
            // The running count keeps the copies' names apart, as in "#0" and "#1" after the
            // template's name.
            icon->SetName(iconTemplate->GetName() + "#" + std::to_string(mQueueIconCount++));
            action->icon = icon;
        }
    }

    mActions->push_back(action);
    LayoutQueueIcons(mActions);
}

// Groups the actions by name, so that repeated clicks on one target stack their icons instead of
// covering each other. For the queue Room12Def, FoodDef, Room12Def the room's group holds numbers
// 1 and 3 at positions 0 and 1, and the food's group holds number 2.
void THotelImpl::LayoutQueueIcons(const std::shared_ptr<ActionQueue>& queue)
{
    if (!queue)
        return;
    std::map<std::string, std::vector<TActionDesc>> groups;
    std::int32_t index = 1;
    for (const auto& action : *queue) {
        if (action && action->icon) {
            auto& group = groups[action->name];
            group.push_back({index, static_cast<std::int32_t>(group.size()), action});
        }
        // Counted for entries without an icon too, so the number is the real place in the queue.
        ++index;
    }
    const auto app = GetApplication();
    const float screenWidth = app ? static_cast<float>(app->GetWidth()) : 1024.0f;
    for (const auto& entry : groups) {
        const auto& group = entry.second;
        for (const auto& desc : group) {
            const auto& action = desc.action;
            const auto& icon = action->icon;
            float bw = 0.0f;
            float bh = 0.0f;
            IconSize(icon, bw, bh);
            icon->SetShown(desc.groupPosition < kShownIconsPerName);

            // The stored position is the fallback for actions without a button; a button that
            // still exists takes precedence, so the icon follows it at each layout.
            Nimbo::NimboVector2 anchor = action->position;
            float width = 0.0f;
            float height = 0.0f;
            const auto button = action->target.lock();
            const auto buttonClip = button ? button->GetButtonClip() : nullptr;
            if (buttonClip) {
                anchor = buttonClip->GetWorldPosition() + Nimbo::NimboVector2(button->m_offsetX, button->m_offsetY);
                if (const auto& widget = button->GetWidget()) {
                    width = static_cast<float>(widget->GetWidth());
                    height = static_cast<float>(widget->GetHeight());
                }
            }
            float x = anchor.x + width / 2.0f;
            // Only a target more than three icons wide pulls the icon back by half its width. With
            // an icon 20 wide at anchor 200, a target 100 wide gives 200 + 50 - 10 = 240, and one
            // 40 wide gives 220.
            if (width > 3.0f * bw)
                x -= bw / 2.0f;
            float y = anchor.y - height / 2.0f;
            if (height > 3.0f * bh)
                y -= bh / 2.0f;
            // An icon that would cross the right edge is moved inside it by the margin: on a 1024
            // wide screen, one 20 wide goes to 999.
            if (x + bw > screenWidth)
                x = screenWidth - bw - kScreenMargin;
            // The stack grows upwards unless fewer than three icon heights are free above. With
            // icons 20 high, a start at 100 gives 100, 80, 60, and a start at 50 gives 50, 70, 90.
            if (y - 3.0f * bh < 0.0f)
                y += bh * static_cast<float>(desc.groupPosition);
            else
                y -= bh * static_cast<float>(desc.groupPosition);
            icon->SetWorldPosition(x, y);

            if (const auto checked = icon->FindChild("Checked"))
                checked->SetShown(!action->canceled);
            if (const auto canceled = icon->FindChild("Canceled"))
                canceled->SetShown(action->canceled);

            // The last icon shown stands for the hidden ones behind it and carries the number of
            // the group's last action. If three are shown, five actions of one name at places 1 to
            // 5 read 1, 2 and 5.
            const std::int32_t number =
                desc.groupPosition < kShownIconsPerName - 1 ? desc.index : group.back().index;
            if (const auto text = Nimbo::ClipContentAsText(icon->FindChild("Number"))) {
                const std::wstring wanted = std::to_wstring(number);
                if (text->GetWideText() != wanted)
                    text->SetTextW(wanted);
            }
        }
    }
}

// Tests the icons in queue order and flips the mark of the first one under the pointer; true tells
// the caller that the click is used up.
bool THotelImpl::ToggleQueuedActionAt(const std::shared_ptr<ActionQueue>& queue)
{
    if (!queue)
        return false;
    int x = 0;
    int y = 0;
    GetPointerPosition(x, y);
    for (const auto& action : *queue) {
        if (!action || !action->icon)
            continue;
        float bw = 0.0f;
        float bh = 0.0f;
        IconSize(action->icon, bw, bh);
        const Nimbo::NimboVector2 at = action->icon->GetWorldPosition();
        const int left = static_cast<int>(std::trunc(at.x));
        const int top = static_cast<int>(std::trunc(at.y));
        if (x < left || y < top || x > left + static_cast<int>(bw) || y > top + static_cast<int>(bh))
            continue;
        // The action keeps its place in the queue. As the mark is read on completion, a second
        // click can restore it, and even a walk under way can still be canceled.
        action->canceled = !action->canceled;
        LayoutQueueIcons(queue);
        return true;
    }
    return false;
}

// Retires whatever is at the front, so it must be called only for the action that is there.
void THotelImpl::OnActionCompleted(const std::shared_ptr<ActionQueue>& queue, const std::function<void()>& handler)
{
    if (!queue || queue->empty())
        return;
    const auto front = queue->front();
    const bool canceled = FinishFrontAction(front);
    queue->pop_front();
    LayoutQueueIcons(queue);
    // The handler comes last, because it may change the queue itself: TakeItem can cancel the
    // waiting actions, and by then its own action must be gone.
    if (!canceled && handler)
        handler();
}

// Undoes what the action holds outside the queue, its icon and any intruder kept at its node, and
// returns whether the handler must be skipped. A null action counts as canceled. Removing the
// action from the queue is left to the caller.
bool THotelImpl::FinishFrontAction(const std::shared_ptr<TAction>& action)
{
    if (!action)
        return true;
    if (action->icon)
        if (const auto parent = action->icon->GetParent())
            parent->RemoveChild(action->icon);
    if (StartsWith(action->name, "IntruderAt"))
        ReleaseIntrudersAt(FindNodeByName(action->name.substr(10)));
    return action->canceled;
}

namespace {

// The canceled actions move to the back in their order, behind the others in theirs.
void PartitionCanceled(THotelImpl::ActionQueue& queue, std::vector<std::shared_ptr<THotelImpl::TAction>>& canceled)
{
    // Null entries fail the test too, so they move to the back and are removed along with the
    // canceled ones.
    const auto split = std::stable_partition(queue.begin(), queue.end(), [](const auto& action) {
        return action && !action->canceled;
    });
    canceled.assign(split, queue.end());
}

} // namespace

// Drops the waiting actions, and the started one as well if the player is still walking to it. A
// started action whose walk has ended is kept.
void THotelImpl::ClearActions(bool silent)
{
    if (!mActions)
        return;
    const bool walking = mPlayer && mPlayer->IsWalking();
    for (const auto& action : *mActions)
        if (action && (!action->started || walking))
            action->canceled = true;
    if (!silent)
        PlaySound("SOUND_MW_EVENT_CLEAR_ACTIONS");
    // The walk is not stopped here; the flag only asks for it.
    mPlayerStopRequested = true;

    const auto queue = mActions;
    std::vector<std::shared_ptr<TAction>> canceled;
    PartitionCanceled(*queue, canceled);
    for (const auto& action : canceled)
        FinishFrontAction(action);
    LayoutQueueIcons(queue);
    // The canceled actions are exactly the tail, so their count is enough to cut them off: a, x,
    // b, y with x and y canceled becomes a, b, x, y and loses the last two.
    queue->erase(queue->end() - static_cast<std::ptrdiff_t>(canceled.size()), queue->end());
}

// The refusal: the player shows the deny action and the actions not yet started are dropped.
// Unlike ClearActions, it leaves a started action alone and requests no stop. The reaction and the
// sound come even without a queue.
void THotelImpl::CancelAllActions(const std::shared_ptr<ActionQueue>& queue)
{
    if (mPlayer) {
        mPlayer->SetAction(TCharacter::kDeny, TCharacter::kNone);
        mPlayer->PlayOnce(TCharacter::kIdle, {});
    }
    PlaySound("SOUND_MW_EVENT_CLEAR_ACTIONS");
    if (!queue)
        return;
    for (const auto& action : *queue)
        if (action && !action->started)
            action->canceled = true;
    std::vector<std::shared_ptr<TAction>> canceled;
    PartitionCanceled(*queue, canceled);
    for (const auto& action : canceled)
        FinishFrontAction(action);
    LayoutQueueIcons(queue);
    queue->erase(queue->end() - static_cast<std::ptrdiff_t>(canceled.size()), queue->end());
}

std::shared_ptr<Nimbo::TGraphNode> THotelImpl::CustomerNode(const std::shared_ptr<THotelCustomer>& guest) const
{
    // A missing guest gives no node, which makes QueueAction queue nothing.
    return guest ? guest->GetCurrentNode() : nullptr;
}

// ---- actions queued by a release over a character, a trap or luggage ----

void THotelImpl::QueueCharacterAction(const std::string& kind, const std::string& suffix,
                                      const std::shared_ptr<TCharacter>& character,
                                      const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    if (!node || !character)
        return;
    // The icon goes to the upper right of the figure, as y grows downwards: a node at (300, 400)
    // with a hit area 60 wide and 120 high gives (330, 280).
    const Nimbo::NimboVector2 icon(node->x + character->GetHitWidth() / 2.0f, node->y - character->GetHitHeight());
    // The name built here is parsed again by QueueAction, so kind plus "At" has to equal one of
    // its prefixes: "Customer" at a node "A" becomes "CustomerAtA".
    QueueAction(kind + "At" + node->name + suffix, nullptr, &icon);
}

void THotelImpl::QueueLuggageAction(const std::string& kind, const std::string& suffix,
                                    const std::shared_ptr<TLuggage>& luggage,
                                    const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    if (!node || !luggage || !mLuggageStore)
        return;
    // The icon stands at the store slot that keeps the luggage for its owner.
    Nimbo::NimboVector2 icon;
    for (const auto& slot : mLuggageStore->GetSlots())
        if (slot && slot->storedLuggage == luggage && slot->slotClip)
            icon = slot->slotClip->GetWorldPosition();
    QueueAction(kind + "At" + node->name + suffix, nullptr, &icon);
}

// ---- taking items and throwing them away ----

namespace {

// A handler that does its step of a visible tutorial lesson moves the tutorial on first.
void AdvanceTutorial(const std::shared_ptr<TTutorial>& tutorial)
{
    // A hidden step is not moved on, since QueueAction accepts any action during it and this one
    // need not be the lesson's.
    if (tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden()) {
        tutorial->HideAll();
        tutorial->Next();
    }
}

} // namespace

void THotelImpl::TakeItem(int kind)
{
    AdvanceTutorial(mTutorial);
    if (mPlayer && mPlayer->HasFreeSlot())
        GivePlayerItem(kind);
    else
        CancelAllActions(mActions);
}

// Silent mode empties the player's hands without touching the tutorial or, when there is nothing
// to throw away, the queue.
void THotelImpl::TrashItems(bool silent)
{
    if (!silent)
        AdvanceTutorial(mTutorial);
    const auto chest = mPlayer ? mPlayer->GetCurrentChest() : nullptr;
    // Cats are asked for separately, so a player carrying only a cat still gets past this check.
    if (!chest || (!chest->HasAnyItem() && !chest->HasItemOfKind(THotelItem::kCatKind))) {
        if (!silent)
            CancelAllActions(mActions);
        return;
    }
    // Cats and luggage are put back first, as they are not to be thrown away with the items by the
    // last call.
    DropCarriedCats(mPlayer->GetCurrentNode());
    ReturnCarriedLuggage();
    mPlayer->TrashItems();
}
