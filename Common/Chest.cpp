/*
 * Shows one animation variant of a clip at a time and keeps the carried items' pictures in step
 * across the variants. State and direction are stored first, then ShowAnimation hides the variants
 * and shows the one FindAnimation picks by name. Init counts the slots on the clip before the base
 * inventory is set up with that number. Eat borrows the state for one run of a picture, and the
 * picture's callback puts the old state back.
 */
#include "Common/Chest.h"

#include "Common/Item.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/core/TextUtils.h"

namespace {

const char* StateName(int state)
{
    // kNone and unknown states have no name; FindAnimation takes the null as "show nothing".
    switch (state) {
    case TChest::kIdle:
        return "Idle";
    case TChest::kMove:
        return "Move";
    case TChest::kEat:
        return "Eat";
    default:
        return nullptr;
    }
}

// The characters' words for their direction bits (1 right, 2 left, 4 up, 8 down).
std::string DirectionWord(int direction)
{
    switch (direction) {
    case 1:
        return "Right";
    case 2:
        return "Left";
    case 4:
        return "Up";
    case 8:
        return "Down";
    case 5:
        return "UpRight";
    case 6:
        return "UpLeft";
    case 9:
        return "DownRight";
    case 10:
        return "DownLeft";
    // Bits that cancel out, such as 3 (right and left), give an empty word, so the lookup ends at
    // the plain state name.
    default:
        return std::string();
    }
}

std::shared_ptr<Nimbo::Clip> SlotsOf(const std::shared_ptr<Nimbo::Clip>& variant)
{
    return variant ? variant->FindChild("Slots") : nullptr;
}

} // namespace

std::shared_ptr<TChest> TChest::Create(const std::shared_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto chest = std::make_shared<TChest>();
    chest->Init(chest, game, clip);
    return chest;
}

TChest::~TChest() = default;

void TChest::Init(const std::shared_ptr<TChest>& self, const std::shared_ptr<IGame>& game,
                  const std::shared_ptr<Nimbo::Clip>& clip)
{
    // The first variant with a "Slots" child sets the count for the whole chest; without one it
    // stays 0.
    int slotCount = 0;
    if (clip) {
        for (const auto& variant : clip->GetChildren()) {
            if (auto slots = SlotsOf(variant)) {
                slotCount = slots->GetChildCount();
                break;
            }
        }
    }
    m_clip = clip;
    // With no state, ShowAnimation only hides, so no variant shows until SetState is called.
    m_state = kNone;
    m_direction = 1;
    ShowAnimation();
    if (m_clip) {
        m_clip->SetShown(false);
        for (const auto& variant : m_clip->GetChildren())
            Nimbo::PlayRandomVariants(variant);
    }
    TInventoryBase::Init(self, game, slotCount);
}

void TChest::SetVisible(bool visible)
{
    if (m_clip)
        m_clip->SetShown(visible);
}

void TChest::SetState(int state)
{
    m_state = state;
    ShowAnimation();
}

void TChest::SetDirection(int direction)
{
    m_direction = direction;
    ShowAnimation();
}

std::shared_ptr<Nimbo::Clip> TChest::FindAnimation(int state, int direction) const
{
    const char* name = StateName(state);
    if (!m_clip || !name)
        return nullptr;
    const std::string stateName = name;
    if (auto clip = m_clip->FindChild(stateName + DirectionWord(direction)))
        return clip;
    // Moving down and right (9) tries "MoveDownRight", then 9 without 4 and 8 is 1, "MoveRight",
    // then 9 without 1 and 2 is 8, "MoveDown", and last "Move".
    const int horizontal = direction & ~(4 | 8);
    if (horizontal != 0)
        if (auto clip = m_clip->FindChild(stateName + DirectionWord(horizontal)))
            return clip;
    if (direction > 3)
        if (auto clip = m_clip->FindChild(stateName + DirectionWord(direction & ~(1 | 2))))
            return clip;
    return m_clip->FindChild(stateName);
}

void TChest::ShowAnimation()
{
    if (!m_clip)
        return;
    for (const auto& variant : m_clip->GetChildren())
        variant->SetShown(false);
    if (auto shown = FindAnimation(m_state, m_direction))
        shown->SetShown(true);
}

void TChest::Eat()
{
    // A second call while eating would save kEat as the state to return to, and the chest would
    // stay in it.
    if (m_state == kEat)
        return;
    m_stateBeforeEating = m_state;
    SetState(kEat);
    std::shared_ptr<Nimbo::Clip> image = Nimbo::FindImageClip(FindAnimation(kEat, m_direction), true);
    // The picture may end after the chest is gone (the player left the level): the callback holds it weakly.
    std::weak_ptr<TInventoryBase> weakSelf = m_self;
    Nimbo::RestartClipImageWithCallback(image, [weakSelf] {
        // m_self is held as the base type, hence the cast; a chest that is gone locks to null and
        // nothing happens.
        if (auto self = std::static_pointer_cast<TChest>(weakSelf.lock()))
            self->SetState(self->m_stateBeforeEating);
    });
}

void TChest::OnSlotChanged(int slot, const std::shared_ptr<TItem>& previous, const std::shared_ptr<TItem>& next)
{
    if (!m_clip)
        return;
    // Two digits with a leading zero: slot 3 looks for "Slot03".
    const std::string slotName = Nimbo::FormatText("Slot%02d", slot);
    std::shared_ptr<Nimbo::Clip> previousClip = previous ? previous->GetItemClip() : nullptr;
    std::shared_ptr<Nimbo::Clip> nextClip = next ? next->GetItemClip() : nullptr;
    for (const auto& variant : m_clip->GetChildren()) {
        std::shared_ptr<Nimbo::Clip> slots = SlotsOf(variant);
        std::shared_ptr<Nimbo::Clip> slotClip = slots ? slots->FindChild(slotName) : nullptr;
        if (!slotClip)
            continue;
        // The old copy goes before the new one comes, so a slot clip does not gather two children
        // named "Item".
        if (previousClip)
            slotClip->RemoveChildByName("Item");
        if (nextClip) {
            // Each variant needs its own copy. The fixed name lets the next change find and remove
            // it, whatever the item's clip is called.
            if (auto copy = slotClip->AddCopyOf(nextClip))
                copy->SetName("Item");
        }
    }
}
