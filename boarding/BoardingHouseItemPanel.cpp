// The item panel: one page of items as check-box buttons made from data (the item's icon, its "_DISABLED" look when
// the player cannot pay even its cheapest level, the lock when an earlier page is unfinished or the item is not
// available here), the hover hint with its price range and preview, the scene's variant mask from the purchases,
// and the cheapest next price kept in the player's profile.

#include "boarding/BoardingHouse.h"

#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "app/Upgrade.h"
#include "boarding/BoardingHouseGame.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/ui/Button.h"

#include <string>

// Rebuilds every button of the current page, because icon, look and lock all depend on points and
// purchases. It has to run again whenever one of those or firstVisibleItem changes.
void TBoardingHouseImpl::RefreshItemPanel()
{
    const int points = GetSpecialPoints();
    const int total = static_cast<int>(items.size());
    // One unbought item before this page locks the whole page. On the first page the loop has
    // nothing to check, so that page is not locked this way.
    bool locked = false;
    for (int i = 0; i < firstVisibleItem && i < total; ++i)
        if (!IsBought(items[i]))
            locked = true;

    int index = firstVisibleItem;
    for (ItemSlot& slot : itemSlots) {
        // Slot k stands for items[firstVisibleItem + k], a mapping that UpdateItemHint repeats.
        // Slots past the last item get no item, and so lose their old button and gain no new one.
        const Item* item = index >= 0 && index < total ? &items[index] : nullptr;
        ++index;
        if (slot.button) {
            RemoveButton(slot.button);
            slot.button.reset();
        }
        if (!item)
            continue;
        // Creation fails for an item without a config, so the config can be dereferenced further
        // down.
        slot.button = CreateItemButton(slot, *item);
        if (!slot.button)
            continue;
        // Only ever disables. Enabling here would override the availability that CreateItemButton
        // has already applied.
        if (locked)
            slot.button->SetEnabled(false);
        // The checked state means "cannot pay" here: it brings up the "_DISABLED" image. Points
        // equal to the cheapest price are enough.
        if (points < GetPriceRange(*item->config).first)
            slot.button->Check();
        if (slot.checkClip)
            slot.checkClip->SetShown(IsBought(*item));
    }
    if (scrollLeftButton)
        scrollLeftButton->SetEnabled(firstVisibleItem > 0);
    // With 10 items and pages of 4, a start at 4 gives 8 < 10 and allows scrolling, while a start
    // at 8 gives 12 and stops it. Only earlier pages count for the lock, so the page after an
    // unfinished one can be opened, but its items come up locked.
    if (scrollRightButton)
        scrollRightButton->SetEnabled(!locked && PageSize() + firstVisibleItem < total);
}

std::shared_ptr<Nimbo::TButton> TBoardingHouseImpl::CreateItemButton(const ItemSlot& slot, const Item& item)
{
    if (!item.config)
        return {};
    // The icon shows the level the item has now, or the first level before any purchase. An item
    // without levels gets no button.
    auto level = item.config->GetCurrentUpgrade();
    if (!level && !item.config->GetLevels().empty())
        level = item.config->GetLevels().front();
    if (!level)
        return {};
    auto button = CreateButton(item.config->GetName() + "Button", level->GetIcon(), slot.buttonClip);
    if (button)
        button->SetEnabled(item.config->IsAvailableInScene(GetSelf()));
    return button;
}

std::shared_ptr<Nimbo::TButton> TBoardingHouseImpl::CreateButton(const std::string& name, const std::string& imageId,
                                                                 const std::shared_ptr<Nimbo::Clip>& placement)
{
    const auto owner = screen.lock();
    // A button needs its place in the scene; without one there is nothing to show it on.
    if (!owner || !placement)
        return {};
    auto definition = std::make_shared<Nimbo::Variable>();
    // The definition names the clip by its full path, so the placement has to be part of the
    // scene. The three images answer to the button's states: normal, checked and disabled.
    definition->fields = std::make_shared<Nimbo::Variable::Fields>(Nimbo::Variable::Fields{
        {"name", name},
        {"clip", placement->GetFullPath()},
        {"align", "left"},
        {"valign", "top"},
        {"normal", imageId},
        {"check", imageId + "_DISABLED"},
        {"disabled", "IMAGE_BH_ICON_LOCK"},
        {"click", "SND_COMMON_CLICK"},
        {"enter", "SND_COMMON_CLICK"},
    });
    return owner->CreateButtonFromClip(definition);
}

// Shows the price hint of the item under the pointer and, while that item is unbought, its first
// level in the scene. With nothing hovered it restores the plain purchases.
void TBoardingHouseImpl::UpdateItemHint()
{
    const ItemSlot* hovered = nullptr;
    const Item* hoveredItem = nullptr;
    for (std::size_t k = 0; k < itemSlots.size(); ++k) {
        const ItemSlot& slot = itemSlots[k];
        if (!slot.button || !slot.button->GetWidget() || !slot.button->GetWidget()->IsOver())
            continue;
        hovered = &slot;
        const std::size_t index = static_cast<std::size_t>(firstVisibleItem) + k;
        // A hovered slot beyond the last item leaves hoveredItem empty and is treated like no
        // hover.
        if (firstVisibleItem >= 0 && index < items.size())
            hoveredItem = &items[index];
        break;
    }

    for (const ItemSlot& slot : itemSlots)
        if (slot.clip)
            slot.clip->SetScale(1.0f, 1.0f);

    if (hovered && hoveredItem && itemHintPanel) {
        // For levels costing 3, 5 and 8 the text is "3 - 8". With 2 points the kind is 2 (nothing
        // affordable), with 5 it is 1 (some levels), with 8 it is 0 (all). If no level is for sale
        // neither branch applies, and the text stays empty.
        const auto [lowest, highest] = GetPriceRange(*hoveredItem->config);
        const int points = GetSpecialPoints();
        std::string priceText;
        int priceKind = 0;
        if (lowest == highest) {
            priceText = std::to_string(lowest);
            priceKind = points < lowest ? 2 : 0;
        } else if (lowest < highest) {
            priceText = std::to_string(lowest) + " - " + std::to_string(highest);
            priceKind = points < lowest ? 2 : points < highest ? 1 : 0;
        }
        Nimbo::NimboVector2 anchor;
        if (hovered->clip) {
            anchor = hovered->clip->GetWorldPosition();
            // Y grows downwards, so subtracting half the height moves the anchor up, and the
            // bottom arrow points down at the item.
            anchor.y -= static_cast<float>(hovered->button->GetWidget()->GetHeight()) / 2.0f;
        }
        ShowHintPanel(anchor, hoveredItem->config->GetTitle(), hoveredItem->config->GetHint(), priceText, priceKind,
                      0, true);
        if (hovered->clip)
            hovered->clip->SetScale(1.07f, 1.07f);
    } else {
        // The highlights go with nothing to show, also in a scene without a hint panel.
        HighlightItemClips(nullptr);
        if (itemHintPanel)
            itemHintPanel->SetShown(false);
    }

    // The scene shows the purchases, and the hovered item's first level while it is not bought.
    const auto game = GetSelf();
    bool previewed = false;
    if (config)
        for (const auto& [name, record] : config->GetUpgradeMap()) {
            if (!record)
                continue;
            // Runs for every record on every call, and so removes the preview of an item that is
            // no longer hovered.
            record->ApplyUpgrades(game);
            // Items and records are matched by name. A level below 0 means that nothing of the
            // item has been bought, and only then does the first level serve as a preview.
            if (hoveredItem && hoveredItem->config && record->GetName() == hoveredItem->config->GetName() &&
                record->GetLevel() < 0 && !record->GetLevels().empty()) {
                const auto first = record->GetLevels().front();
                first->Apply(game);
                HighlightItemClips(first);
                previewed = true;
            }
        }
    // An item without a preview (bought, or without levels) leaves no highlights of the item hovered before.
    if (hoveredItem && !previewed)
        HighlightItemClips(nullptr);
}

// Puts additive copies of a level's clips over the originals and remembers them for removal.
// Passing null removes them.
void TBoardingHouseImpl::HighlightItemClips(const std::shared_ptr<TUpgrade>& level)
{
    // The callers run every frame; without this return the copies would be rebuilt each time and
    // the pulse would never get past its start.
    if (level == highlightedLevel)
        return;
    highlightedLevel = level;
    for (const auto& clip : highlightClips)
        if (clip)
            if (const auto parent = clip->GetParent())
                parent->RemoveChild(clip);
    highlightClips.clear();
    if (!level) {
        highlightTime = 0.0f;
        return;
    }
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (const auto clips = level->GetClipSet(); clips && root) {
        const std::uint32_t mask = scene->GetVariantMask();
        for (const std::string& name : clips->GetClipNames()) {
            const auto source = root->FindChild(name);
            // A clip that shares no bit with the scene's mask does not belong to the current
            // variant. With mask 5 a clip of mask 2 is skipped and one of mask 4 is copied.
            if (!source || (source->GetVariantMask() & mask) == 0)
                continue;
            const auto copy = source->Clone();
            const auto parent = source->GetParent();
            if (!copy || !parent)
                continue;
            // The new name keeps a later search for the original name from finding the copy.
            // Inserted right after its source, the copy is drawn over it.
            copy->SetName("__" + source->GetName() + "Highlighted");
            parent->InsertAfter(source, copy);
            Nimbo::SetClipAdditiveRecursive(copy, true);
            highlightClips.push_back(copy);
        }
    }
    highlightTime = 0.0f;
    // A step of zero time sets up the new copies at once instead of leaving them untouched until
    // the next frame.
    PulseHighlights(0.0f);
}

void TBoardingHouseImpl::UpdateVariantMask()
{
    // Bit 0 is always on, and each current level adds its own bits: groups 2 and 8 give 1 | 2 | 8
    // = 11. A level with all bits set is left out, since it would switch on every variant.
    std::uint32_t mask = 1;
    if (config)
        for (const auto& [name, record] : config->GetUpgradeMap())
            if (const auto current = record ? record->GetCurrentUpgrade() : nullptr)
                if (current->GetGroupMask() != 0xFFFFFFFFu)
                    mask |= current->GetGroupMask();
    if (const auto scene = GetScene())
        scene->SetVariantMask(mask);
}

void TBoardingHouseImpl::UpdateMinimumPrice()
{
    // Looks for the cheapest next level up to the end of the first page that still has an unbought
    // item. Levels of later, locked pages do not count, but further levels of items already bought
    // do. If nothing is left to buy, kNoPrice is stored.
    int minimum = kNoPrice;
    const int n = PageSize();
    int count = 0;
    bool allBought = true;
    for (const Item& item : items) {
        if (!IsBought(item))
            allBought = false;
        const int cost = item.config ? item.config->GetNextUpgradeCost() : -1;
        if (cost >= 0 && cost < minimum)
            minimum = cost;
        ++count;
        // With pages of 4, items 0 to 3 bought and item 5 not, the scan passes the end of the
        // first page and stops after item 7. Testing n first avoids a division by zero.
        if (n > 0 && count % n == 0 && !allBought)
            break;
    }
    if (const auto profile = GetGameProfile())
        profile->SetSpecialStageMinimumPoints(minimum);
}
