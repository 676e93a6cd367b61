// The level build: the scene's panels, slots and buttons by name, the items in the order of their records in the
// scene, the visitors from their templates, the purchases already made, the tutorial, where Play leads, and the
// item panel of the first page that still has something to buy.

#include "boarding/BoardingHouse.h"

#include "Common/Tutorial.h"
#include "app/Application.h"
#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "app/LexicalNumber.h"
#include "boarding/BoardingHouseGame.h"
#include "boarding/BoardingHouseVisitor.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "engine/ui/WidgetServices.h"
#include "menus/MenuIds.h"

#include <algorithm>

namespace {

// "Item" and two digits that convert: the slot's number itself is not used, slots keep the scene's order.
bool IsSlotName(const std::string& name)
{
    int number = 0;
    // The length is tested first, so substr stays in range: "Item07" passes, "Item7" and "Item007"
    // do not.
    return name.size() == 6 && name.compare(0, 4, "Item") == 0 && LexicalInt(name.substr(4, 2), number);
}

} // namespace

// Fills a freshly made level: the lists are only appended to, so a second call would double their
// entries. Missing scene parts are tolerated and leave their pointers empty.
bool TBoardingHouseImpl::BuildUi(const std::shared_ptr<TBoardingHouse>& level,
                                 const std::shared_ptr<TBoardingHouseGame>& owner)
{
    // These two links come first because GetApplication, GetScene and FindClip all go through
    // screen.
    self = level;
    screen = owner;
    finished = false;

    config = TBoardingHouseConfig::Create(level);
    commands = std::make_shared<Nimbo::TCommandManager>();
    touchMode = Nimbo::GetWidgetServices().IsTouchActive();

    highlightedLevel.reset();
    highlightClips.clear();
    highlightTime = 0.0f;

    const auto app = GetApplication();
    if (app)
        app->SetCurrentGame(level);

    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;

    // Depth groups among the root's children.
    if (root)
        for (const auto& child : Nimbo::Clip::Children(root->GetChildren()))
            if (auto group = CreateGroup(nullptr, child))
                groups.push_back(group);

    // Item panel and its slots.
    itemPanel = FindClip("ItemPanel");
    if (itemPanel) {
        itemPanel->SetShown(false);
        // Slots are collected in child order, and their number becomes the page size used for
        // scrolling. Each starts without a button.
        for (const auto& child : itemPanel->GetChildren())
            if (child && IsSlotName(child->GetName()))
                itemSlots.push_back({child, child->FindChild("Button"), child->FindChild("Check"), nullptr});
    }
    if (itemSlots.empty())
        NIMBO_LOG(Nimbo::LogWarning, "boarding house: the item panel has no item slots; no item can be shown");

    itemHintPanel = FindClip("ItemHintPanel");
    itemTapHintPanel = FindClip("ItemTapHintPanel");
    if (itemHintPanel)
        itemHintPanel->SetShown(false);
    if (itemTapHintPanel)
        itemTapHintPanel->SetShown(false);

    // Items, in the order in which their records stand in the scene.
    if (config && scene) {
        const auto& variables = scene->GetAllVariables();
        for (const auto& [key, record] : config->GetRecordList()) {
            const auto item = std::dynamic_pointer_cast<TBoardingHouseItemConfig>(record);
            if (!item)
                continue;
            // An item's place is the position of its variable in the scene's list. Variables at
            // positions 9, 2 and 5 put their items in the order 2, 5, 9.
            const auto found = std::find(variables.begin(), variables.end(), item->GetVariable());
            // A record without a variable, or with one that this scene lacks, is left out of the
            // house.
            if (found == variables.end() || !item->GetVariable())
                continue;
            items.push_back({static_cast<int>(found - variables.begin()), item});
        }
        // The sort is stable, so items that share a variable keep the order of the record list.
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.order < b.order; });
    }
    firstVisibleItem = 0;

    // Either button may be missing. The click handler rejects empty buttons before comparing, so
    // an empty pointer here never matches a click.
    scrollLeftButton = owner ? owner->FindButtonByName("ScrollLeftButton") : nullptr;
    scrollRightButton = owner ? owner->FindButtonByName("ScrollRightButton") : nullptr;

    // Buy panel and its slots.
    buyPanel = FindClip("BuyPanel");
    if (buyPanel) {
        buyPanel->SetShown(false);
        for (const auto& child : buyPanel->GetChildren()) {
            if (!child || !IsSlotName(child->GetName()))
                continue;
            const auto icon = child->FindChild("Icon");
            // The button and check clips hang below the icon, so a slot without one is not used.
            if (!icon)
                continue;
            BuyItemSlot slot;
            slot.clip = child;
            slot.icon = icon;
            slot.enabledClip = child->FindChild("Enabled");
            slot.disabledClip = child->FindChild("Disabled");
            slot.iconButtonClip = icon->FindChild("Button");
            slot.iconCheckClip = icon->FindChild("Check");
            buySlots.push_back(slot);
        }
    }

    // Visitors from their library templates.
    if (config && scene && root)
        for (const auto& [key, record] : config->GetRecordList()) {
            // Items and visitors share one record list; the cast picks out the visitors, as the
            // one above picked the items.
            const auto visitorConfig = std::dynamic_pointer_cast<TBoardingHouseVisitorConfig>(record);
            if (!visitorConfig)
                continue;
            const auto templateClip = scene->FindClip("_library." + visitorConfig->GetTemplate());
            if (!templateClip) {
                NIMBO_LOG(Nimbo::LogWarning, "boarding house: visitor %s has no template %s",
                          visitorConfig->GetName().c_str(), visitorConfig->GetTemplate().c_str());
                continue;
            }
            // Each visitor gets its own copy of the template under the root, named after its
            // record.
            const auto copy = root->AddCopyOf(templateClip);
            if (!copy)
                continue;
            copy->SetName(visitorConfig->GetName());
            const auto visitor = TBoardingHouseVisitor::Create(level, copy, visitorConfig);
            if (!visitor) {
                // The copy is already in the scene, so it has to be taken out again or it would
                // stay there with no visitor behind it.
                if (const auto parent = copy->GetParent())
                    parent->RemoveChild(copy);
                continue;
            }
            visitors.push_back(visitor);
            // The depth groups were collected above, before any visitor was added to the root, so
            // visitor clips are never taken for groups.
            PlaceVisitorClip(copy);
        }

    // The purchases of earlier visits.
    bool somethingBought = false;
    if (config)
        for (const auto& [name, record] : config->GetUpgradeMap()) {
            if (!record)
                continue;
            record->ApplyUpgrades(level);
            // One owned level in any record is enough; the tutorial check below uses this to
            // recognise a returning player.
            somethingBought = somethingBought || record->GetLevel() >= 0;
        }
    UpdateVariantMask();

    if (owner) {
        buyButton = owner->FindButtonByName("BuyButton");
        backButton = owner->FindButtonByName("BackButton");
        playButton = owner->FindButtonByName("PlayButton");
        resetButton = owner->FindButtonByName("ResetButton");
    }
    if (playButton)
        playButton->SetShown(false);
    if (resetButton)
        resetButton->SetShown(true);

    UpdateMinimumPrice();

    tutorial = TTutorial::Create(level, "");
    if (tutorial) {
        const auto profile = GetGameProfile();
        const int minimumPrice = profile ? profile->GetSpecialStageMinimumPoints() : 0;
        // The tutorial is skipped in endless mode, after an earlier purchase, or when the points
        // do not reach the minimum: with a minimum of 3, 2 points skip it and 3 do not. Without a
        // profile the minimum is 0.
        if ((app && app->IsEndlessMode()) || somethingBought || GetSpecialPoints() < minimumPrice)
            tutorial->Skip();
        // Next is called in both cases, after a possible Skip.
        tutorial->Next();
    }

    if (const auto profile = GetGameProfile())
        profile->SetSpecialStageVisited(true);

    if (app) {
        // Play leads to the main menu outside a play session, to the level selection at stage 0,
        // and to the hotel game at any other stage.
        if (!app->IsPlaySessionActive())
            app->SetNextScreenId(ID_MAIN);
        else if (app->GetStage() == 0)
            app->SetNextScreenId(ID_SELECT_LEVEL);
        else
            app->SetNextScreenId(ID_HOTEL_GAME);
    }

    state = kIdle;
    SetState(kIdle);
    // Entering the panel shows and enables its buttons, so the buttons and the tutorial must be in
    // place by now.
    SetState(kItemPanel);
    // The panel opens on the first page; this then moves it to the page that still has something
    // to buy.
    ShowFirstIncompletePage();
    UpdateProgress();

    if (const auto music = Nimbo::System::GetMusicInterface())
        music->SelectMusicSet("InGameMenu");
    NIMBO_LOG(Nimbo::LogInfo, "boarding house built: %d items, %d visitors, %d item slots",
              static_cast<int>(items.size()), static_cast<int>(visitors.size()), static_cast<int>(itemSlots.size()));
    // Create treats false as a failed build and drops the level. Missing slots, templates or
    // buttons do not count as failure.
    return true;
}
