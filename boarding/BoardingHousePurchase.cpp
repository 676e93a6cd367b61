// Purchases: the buy panel of one item with a button per level, the purchase rule with its sounds and arithmetic,
// the special points in the player's profile, pages that complete as they fill, the status text key, and the
// fireworks that end the house.

#include "boarding/BoardingHouse.h"

#include "Common/Tutorial.h"
#include "app/Application.h"
#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "app/Upgrade.h"
#include "boarding/BoardingHouseGame.h"
#include "engine/content/Clip.h"
#include "engine/core/CommandManager.h"
#include "engine/core/MathF.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"

#include <algorithm>

// Special points ------------------------------------------------------------------------------------------------

int TBoardingHouseImpl::GetSpecialPoints() const
{
    const auto profile = GetGameProfile();
    // Without a profile the player counts as having no points.
    return profile ? profile->GetSpecialPointCount() : 0;
}

void TBoardingHouseImpl::SetSpecialPoints(int count)
{
    // Stores the number only; a caller that wants the star text or the item looks to follow has to
    // refresh them, as AddSpecialPoints does.
    if (const auto profile = GetGameProfile())
        profile->SetSpecialPointCount(count);
}

void TBoardingHouseImpl::AddSpecialPoints(int count)
{
    SetSpecialPoints(Nimbo::AddClamped(GetSpecialPoints(), count));
    UpdateSpecialPointsText();
    // The new total can change which items the player can pay for, so the buttons are rebuilt.
    RefreshItemPanel();
}

// Pages ---------------------------------------------------------------------------------------------------------

bool TBoardingHouseImpl::IsPageComplete(int first) const
{
    // The last page may be short: with 10 items and pages of 4, a start at 8 checks items 8 and 9
    // only. A page without items counts as complete.
    const int total = static_cast<int>(items.size());
    for (int k = 0; k < PageSize() && first + k < total; ++k)
        if (first + k >= 0 && !IsBought(items[first + k]))
            return false;
    return true;
}

// Counts complete pages from the start and stops at the first incomplete one, because allBought is
// never set back to true. A short last page is not counted even when bought: 10 items in pages of
// 4 give at most 2.
int TBoardingHouseImpl::CountCompletePages() const
{
    const int n = PageSize();
    if (n <= 0)
        return 0;
    int complete = 0;
    bool allBought = true;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (!IsBought(items[i]))
            allBought = false;
        if (i % n == n - 1) {
            if (!allBought)
                break;
            ++complete;
        }
    }
    return complete;
}

namespace {

// The page index of the first incomplete page, never past the last page and never below the first.
int PageIndex(int complete, int total, int n)
{
    if (n <= 0 || total <= 0)
        return 0;
    // With 8 items in pages of 4 all bought, 2 pages are complete but the last index is (8 - 1) /
    // 4 = 1, so the result is 1.
    return std::max(0, std::min(complete, (total - 1) / n));
}

} // namespace

void TBoardingHouseImpl::ShowFirstIncompletePage()
{
    // The page index times the page size gives the index of that page's first item.
    firstVisibleItem = PageIndex(CountCompletePages(), static_cast<int>(items.size()), PageSize()) * PageSize();
    RefreshItemPanel();
}

std::string TBoardingHouseImpl::ProgressTextKey() const
{
    // Reads the stored flag, so UpdateProgress has to refresh it before the key is used after a
    // purchase.
    if (finished)
        return "BH_PROGRESS_TEXT_FINAL";
    const int index = PageIndex(CountCompletePages(), static_cast<int>(items.size()), PageSize());
    return Nimbo::FormatText("BH_PROGRESS_TEXT_%02d", index);
}

std::pair<int, int> TBoardingHouseImpl::GetPriceRange(const TUpgradeConfig& item)
{
    int lowest = kNoPrice;
    int highest = kNoHighestPrice;
    for (const auto& level : item.GetLevels()) {
        // A negative cost marks a level that is not for sale. If no level remains, the two
        // starting values are returned unchanged, and callers have to expect them.
        if (!level || level->GetCost() < 0)
            continue;
        lowest = std::min(lowest, level->GetCost());
        highest = std::max(highest, level->GetCost());
    }
    return {lowest, highest};
}

// The buy panel -------------------------------------------------------------------------------------------------

void TBoardingHouseImpl::EnterBuyPanel()
{
    if (buyPanel)
        buyPanel->SetShown(true);
    if (backButton)
        backButton->SetShown(true);
    ApplyTutorialRule();
    if (!selectedItem)
        return;
    const int points = GetSpecialPoints();
    const int current = selectedItem->GetLevel();
    const auto& levels = selectedItem->GetLevels();
    for (std::size_t i = 0; i < buySlots.size(); ++i) {
        BuyItemSlot& slot = buySlots[i];
        // The panel can have more slots than the item has levels; the surplus ones are hidden and
        // stay without a button.
        if (i >= levels.size()) {
            if (slot.clip)
                slot.clip->SetShown(false);
            continue;
        }
        const auto& level = levels[i];
        if (slot.clip)
            slot.clip->SetShown(true);
        slot.levelIndex = static_cast<int>(i);
        // Level 1 of an item named Lamp gives "LampKind01Button". Tutorial steps are compared with
        // this name in OnBuyPanelClick, so a change of the format has to be made there too.
        slot.button = CreateButton(Nimbo::FormatText("%sKind%02dButton", selectedItem->GetName().c_str(),
                                                     static_cast<int>(i)),
                                   level->GetIcon(), slot.iconButtonClip);
        slot.item = selectedItem;
        slot.level = level;
        // As in the item panel, checked means that the player cannot pay. The enabled and disabled
        // clips below follow this state.
        if (slot.button && level->GetCost() > points)
            slot.button->Check();
        const bool checked = slot.button && slot.button->IsChecked();
        // The mark goes to the level the item has now; an item at level -1 shows none.
        if (slot.iconCheckClip)
            slot.iconCheckClip->SetShown(static_cast<int>(i) == current);
        if (slot.enabledClip)
            slot.enabledClip->SetShown(!checked);
        if (slot.disabledClip)
            slot.disabledClip->SetShown(checked);
    }
    UpdateSpecialPointsText();
    if (touchMode && !buySlots.empty()) {
        // The first level is selected in advance in touch mode, so the Buy button has a level to
        // act on before any tap.
        PreviewBuySlot(&buySlots.front());
        selectedBuyButton = buySlots.front().button;
    } else {
        UpdateBuyHint();
    }
}

void TBoardingHouseImpl::UpdateBuyPanel(float frameTime)
{
    ApplyTutorialRule();
    UpdateVisitors(frameTime);
    UpdateBuyHint();
    // Comes after the hint update, which may replace the highlighted copies, so the pulse works on
    // the current ones.
    PulseHighlights(frameTime);
}

void TBoardingHouseImpl::LeaveBuyPanel()
{
    if (buyPanel)
        buyPanel->SetShown(false);
    if (backButton)
        backButton->SetShown(false);
    ApplyTutorialRule();
    for (BuyItemSlot& slot : buySlots) {
        // Index -1 makes PreviewBuySlot reject the slot. The buttons are removed from the screen
        // as well, because EnterBuyPanel makes new ones each time.
        slot.levelIndex = -1;
        if (slot.button)
            RemoveButton(slot.button);
        slot.button.reset();
        slot.item.reset();
        slot.level.reset();
    }
}

void TBoardingHouseImpl::OnBuyPanelClick(const std::shared_ptr<Nimbo::TButton>& button)
{
    // With a pointer, a click on a level buys it directly. In touch mode a tap on a level only
    // selects it, and the Buy button confirms.
    bool confirm = !touchMode;
    // While a visible tutorial step runs, every click it does not ask for is dropped, the Back
    // button included. In touch mode the step is met by tapping Buy while the named level is the
    // selected one.
    if (tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden()) {
        const std::string action = tutorial->GetCurrentAction();
        bool accepted = false;
        if (touchMode)
            accepted = selectedBuyButton && action == selectedBuyButton->GetName() && button == buyButton;
        else
            accepted = action == button->GetName();
        if (!accepted)
            return;
        tutorial->Advance();
    }
    if (buyButton && button == buyButton)
        confirm = true;
    if (backButton && button == backButton) {
        SetState(kItemPanel);
        return;
    }
    if (!confirm) {
        for (const BuyItemSlot& slot : buySlots)
            if (slot.button && slot.button == button)
                PreviewBuySlot(&slot);
        selectedBuyButton = button;
        return;
    }
    // In touch mode the clicked button is Buy, which belongs to no slot, so the remembered level
    // button is passed instead.
    Purchase(touchMode ? selectedBuyButton : button);
}

// Carries out one purchase or refuses it with a sound. A button that belongs to no filled slot is
// ignored silently.
void TBoardingHouseImpl::Purchase(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (!button)
        return;
    const BuyItemSlot* slot = nullptr;
    for (const BuyItemSlot& candidate : buySlots)
        if (candidate.button && candidate.button == button) {
            slot = &candidate;
            break;
        }
    if (!slot || !slot->item || !slot->level)
        return;
    // Taken before the level changes, since the steps at the end depend on whether this purchase
    // completed the page.
    const bool pageBefore = IsPageComplete(firstVisibleItem);
    const int points = GetSpecialPoints();
    // Item, index and cost are copied out because closing the panel clears the slot.
    const auto item = slot->item;
    const int levelIndex = slot->levelIndex;
    // A price equal to the points is accepted and leaves 0; with 5 points a level costing 6 is
    // refused. So is the level the item already has.
    const int cost = slot->level->GetCost();
    // A level that is not for sale (a negative price) cannot be bought: paying it would raise the points.
    if (levelIndex == item->GetLevel() || cost > points || cost < 0) {
        PlaySound("SOUND_BH_DENY_BUY");
        return;
    }
    // The level is stored first, because the page check and the variant mask both read it.
    item->SetLevel(levelIndex);
    item->ApplyUpgrades(GetSelf());
    const bool pageAfter = IsPageComplete(firstVisibleItem);
    UpdateVariantMask();
    SetSpecialPoints(points - cost);
    PlaySound("SOUND_BH_BUY");
    // The slot is gone from here on: the buy panel closes.
    SetState(kItemPanel);
    UpdateMinimumPrice();
    // A further purchase on a page that was already complete leaves the player on that page.
    if (!pageBefore)
        ShowFirstIncompletePage();
    // UpdateProgress recalculates the flag, so the old value is kept to notice the change. It also
    // has to run before CelebratePage, whose text depends on it.
    const bool wasFinished = finished;
    UpdateProgress();
    if (!pageBefore && pageAfter)
        CelebratePage();
    if (finished != wasFinished)
        LaunchFinalFireworks();
    SaveItemLevels();
}

void TBoardingHouseImpl::SaveItemLevels()
{
    if (!config)
        return;
    // Covers the item levels only; the points are stored separately through the profile.
    config->SetUpgradeDirty(true);
    config->SaveUpgradeLevelsIfEnabled();
}

// Fireworks -----------------------------------------------------------------------------------------------------

void TBoardingHouseImpl::ShowFirework(float x, float y, bool withSound)
{
    // The screen is held weakly, so a firework that comes due after the screen has gone does
    // nothing.
    const auto owner = screen.lock();
    if (!owner)
        return;
    owner->StartParticleByName("PARTICLE_H_FIREWORKS", x, y);
    if (withSound)
        PlaySound("SOUND_MW_FIREWORKS");
}

void TBoardingHouseImpl::LaunchFinalFireworks()
{
    if (!commands)
        return;
    // The delays all count from the same moment, so the launches overlap instead of waiting for
    // one another. Only the first one has a sound.
    static const struct
    {
        float delay, x, y;
        bool sound;
    } kFireworks[] = {
        {1.4f, 240.0f, 200.0f, true}, {2.3f, 340.0f, 300.0f, false}, {2.7f, 740.0f, 200.0f, false},
        {3.0f, 240.0f, 400.0f, false}, {3.2f, 640.0f, 400.0f, false},
    };
    // The weak pointer keeps waiting commands from holding the level alive; each one checks that
    // it still exists. The table entry is captured by value.
    const std::weak_ptr<TBoardingHouse> weak = self;
    for (const auto& firework : kFireworks)
        commands->Add(
            [weak, firework] {
                if (const auto level = std::static_pointer_cast<TBoardingHouseImpl>(weak.lock()))
                    level->ShowFirework(firework.x, firework.y, firework.sound);
            },
            0.0f, firework.delay);
}
