// The hint panels (one for the pointer, one for touch): title, hint, one of three price labels and one of three
// arrows whose tip lands on an anchor; and the buy panel's preview of one level in the scene.

#include "boarding/BoardingHouse.h"

#include "app/BoardingHouseConfig.h"
#include "app/Upgrade.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/core/NimboVector2.h"
#include "engine/ui/Button.h"

#include <string>

namespace {

std::shared_ptr<Nimbo::Clip> Child(const std::shared_ptr<Nimbo::Clip>& clip, const char* path)
{
    // A missing clip gives a missing child, so a lookup can start from an optional clip without a
    // check of its own.
    return clip ? clip->FindChild(path) : nullptr;
}

void ShowParent(const std::shared_ptr<Nimbo::Clip>& clip, bool shown)
{
    // Switches the clip around the text rather than the text alone, so anything else inside that
    // clip appears and vanishes with it.
    if (const auto parent = clip ? clip->GetParent() : nullptr)
        parent->SetShown(shown);
}

} // namespace

// Fills one panel and moves it until the arrow tip touches the anchor. priceKind 0 to 2 picks the
// price label, and 2 also swaps the title for its high variant. arrowKind is 0 for the bottom
// arrow, 1 for the left and 2 for the right.
void TBoardingHouseImpl::ShowHintPanel(const Nimbo::NimboVector2& anchor, const std::string& titleKey,
                                       const std::string& hintKey, const std::string& priceText, int priceKind,
                                       int arrowKind, bool hoverPanelForced)
{
    // Without touch this is always itemHintPanel. In touch mode itemTapHintPanel is taken only
    // when priceKind is below 2 and the hover panel is not forced. Both panels are hidden next,
    // because the choice can change from one call to the next.
    const auto panel = !touchMode || priceKind == 2 || hoverPanelForced ? itemHintPanel : itemTapHintPanel;
    if (itemHintPanel)
        itemHintPanel->SetShown(false);
    if (itemTapHintPanel)
        itemTapHintPanel->SetShown(false);
    if (!panel)
        return;
    panel->SetShown(true);

    const auto title = Child(panel, "Title.Text");
    const auto titleHigh = Child(panel, "TitleHigh.Text");
    Nimbo::SetClipTextKey(title, titleKey);
    Nimbo::SetClipTextKey(titleHigh, titleKey);
    ShowParent(title, priceKind != 2);
    ShowParent(titleHigh, priceKind == 2);
    Nimbo::SetClipTextKey(Child(panel, "Hint.Text"), hintKey);

    static const char* const kPriceLabels[] = {"Price", "PriceMedium", "PriceHigh"};
    // Each label gets the text, but only the one whose index equals priceKind is shown.
    for (int kind = 0; kind < 3; ++kind)
        if (const auto label = Child(panel, kPriceLabels[kind])) {
            label->SetShown(kind == priceKind);
            SetPriceLabel(label, priceText);
        }

    static const char* const kArrows[] = {"BottomArrow", "LeftArrow", "RightArrow"};
    std::shared_ptr<Nimbo::Clip> pivot;
    for (int kind = 0; kind < 3; ++kind) {
        const auto arrow = Child(panel, kArrows[kind]);
        if (!arrow)
            continue;
        arrow->SetShown(kind == arrowKind);
        // The pivot is taken from an arrow that is visible after the switch above, so a panel
        // without the wanted arrow ends up with no pivot.
        if (arrow->IsVisible())
            if (const auto candidate = arrow->FindChild("Pivot"))
                pivot = candidate;
    }

    if (!pivot) {
        // With no tip to align, the panel's own origin goes to the anchor.
        panel->SetWorldPosition(anchor.x, anchor.y);
        return;
    }
    // The shift keeps the distance between panel origin and tip. With the panel at (100, 100), its
    // tip at (130, 160) and the anchor at (400, 300), the panel moves to (370, 240) and the tip
    // lands on (400, 300). Where the previous call left the panel therefore does not matter.
    const Nimbo::NimboVector2 position = panel->GetWorldPosition();
    const Nimbo::NimboVector2 tip = pivot->GetWorldPosition();
    panel->SetWorldPosition(anchor.x + (position.x - tip.x), anchor.y + (position.y - tip.y));
}

void TBoardingHouseImpl::SetPriceLabel(const std::shared_ptr<Nimbo::Clip>& label, const std::string& text)
{
    if (!label)
        return;
    const auto textClip = label->FindChild("Text");
    const auto star = label->FindChild("Star");
    if (!textClip) {
        // The star is placed relative to the text, so it is hidden when there is no text.
        if (star)
            star->SetShown(false);
        return;
    }
    Nimbo::SetClipText(textClip, text);
    if (star) {
        // The width is measured after the new text is set. The star goes half that width to the
        // left of the text's position: text at x 50 and 40 wide puts it at x 30.
        const Nimbo::NimboVector2 at = textClip->GetPosition();
        star->SetPosition(at.x - Nimbo::GetClipTextWidth(textClip) / 2.0f, at.y);
        star->SetShown(true);
    }
}

// Shows one level of the selected item as if it were bought, without changing the purchase. A null
// slot clears the hint and puts the scene back to the purchases.
void TBoardingHouseImpl::PreviewBuySlot(const BuyItemSlot* slot)
{
    if (buyPanel && selectedItem)
        buyPanel->SetWorldPosition(static_cast<float>(selectedItem->GetX()), static_cast<float>(selectedItem->GetY()));

    std::shared_ptr<TUpgrade> level;
    // A slot cleared by LeaveBuyPanel has index -1 and fails this test, so it is treated as having
    // nothing to show.
    if (slot && slot->item && slot->levelIndex >= 0 && slot->levelIndex < slot->item->GetLevelCount())
        level = slot->item->GetLevels()[static_cast<std::size_t>(slot->levelIndex)];

    if (level && buyPanel) {
        const std::string& align = slot->item->GetHintAlign();
        // The values double as arrow kinds for ShowHintPanel: 2 is the right arrow, 0 the bottom
        // one, and any other text gives 1, the left one.
        const int alignment = align == "Right" ? 2 : align == "Bottom" ? 0 : 1;
        Nimbo::NimboVector2 anchor;
        auto widgetOf = [](const std::shared_ptr<Nimbo::TButton>& button) {
            return button ? button->GetWidget() : nullptr;
        };
        if (alignment == 1) {
            // The callers pass elements of buySlots, so a first one exists here. The anchor is the
            // middle of that button's left edge.
            const BuyItemSlot& first = buySlots.front();
            const auto clip = first.button ? first.button->GetButtonClip() : nullptr;
            if (clip && widgetOf(first.button)) {
                anchor = clip->GetWorldPosition();
                anchor.y += static_cast<float>(widgetOf(first.button)->GetHeight()) / 2.0f;
            }
        } else if (alignment == 2) {
            for (const BuyItemSlot& candidate : buySlots) {
                if (!candidate.button)
                    continue;
                const auto clip = candidate.button->GetButtonClip();
                if (clip && widgetOf(candidate.button)) {
                    anchor = clip->GetWorldPosition();
                    anchor.x += static_cast<float>(widgetOf(candidate.button)->GetWidth());
                    anchor.y += static_cast<float>(widgetOf(candidate.button)->GetHeight()) / 2.0f;
                }
                break;
            }
        } else {
            // With the bottom arrow the anchor is the middle of the top edge of the previewed
            // button itself.
            const auto clip = slot->button ? slot->button->GetButtonClip() : nullptr;
            if (clip && widgetOf(slot->button)) {
                anchor = clip->GetWorldPosition();
                anchor.x += static_cast<float>(widgetOf(slot->button)->GetWidth()) / 2.0f;
            }
        }
        // One level has one price, so the middle kind 1, meant for a range, does not occur here.
        const int priceKind = level->GetCost() > GetSpecialPoints() ? 2 : 0;
        ShowHintPanel(anchor, level->GetTitle(), level->GetHint(), std::to_string(level->GetCost()), priceKind,
                      alignment, slot->item->GetLevel() == slot->levelIndex);
    } else {
        // The highlights go with nothing to show, also in a scene without a hint panel.
        HighlightItemClips(nullptr);
        if (itemHintPanel)
            itemHintPanel->SetShown(false);
    }

    // Every record is applied again first, which takes back the preview of an earlier call before
    // a new one is laid over the purchases.
    const auto game = GetSelf();
    if (config)
        for (const auto& [name, record] : config->GetUpgradeMap())
            if (record)
                record->ApplyUpgrades(game);
    for (const BuyItemSlot& each : buySlots)
        if (each.clip)
            each.clip->SetScale(1.0f, 1.0f);

    if (slot && slot->item) {
        const auto& levels = slot->item->GetLevels();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // Levels replace each other: with level 0 owned and level 2 previewed, 0 and 1 are
            // unapplied and 2 is applied. Highlighting follows Apply because it copies the clips
            // as they are at that moment.
            if (static_cast<int>(i) == slot->levelIndex) {
                levels[i]->Apply(game);
                HighlightItemClips(levels[i]);
            } else {
                levels[i]->Unapply(game);
            }
        }
        if (slot->clip)
            slot->clip->SetScale(1.07f, 1.07f);
    }
}

void TBoardingHouseImpl::UpdateBuyHint()
{
    // The first slot under the pointer wins. With none under it, the preview is cleared.
    for (const BuyItemSlot& slot : buySlots)
        if (slot.button && slot.button->GetWidget() && slot.button->GetWidget()->IsOver()) {
            PreviewBuySlot(&slot);
            return;
        }
    PreviewBuySlot(nullptr);
}
