#pragma once
// The boarding house: the second game's running level. The player spends special points on items for the house;
// each item is an upgrade record whose levels are its variants, each with its own price. The level is built from
// its scene (panels, slots and buttons found by name), shows the items page by page in its item panel, opens a buy
// panel for one item, keeps the progress bar, the status line and the star count up to date, celebrates completed
// pages and the finished house, and lets visitors wander through the rooms. It is played with its buttons alone.

#include "Common/IGame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBoardingHouseConfig;
class TBoardingHouseGame;
class TBoardingHouseItemConfig;
class TBoardingHouseVisitor;
class TPointEffect;
class TUpgrade;
class TUpgradeConfig;
class TGameProfile;
class TApplication;
namespace Nimbo {
class Clip;
class Scene;
class TButton;
class TCommandManager;
struct NimboVector2;
} // namespace Nimbo

// The level as the rest of the game sees it: the game interface over the fields of the implementation.
class TBoardingHouse : public IGame
{
public:
    std::shared_ptr<TGameBase> GetGameScreen() override;
    std::shared_ptr<TConfig> GetConfig() override;
    std::shared_ptr<TCharacter> GetPlayer() override { return {}; }
    std::shared_ptr<TTutorial> GetTutorial() override;
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override;
    std::shared_ptr<TElevator> GetElevator(int) override { return {}; }
    void RegisterRequest(const std::string&, const std::shared_ptr<TRequest>&) override {}
    void ReleaseObject(const std::shared_ptr<void>&) override {}
    // The house does not pause when the application loses the input.
    void OnSuspend() override {}
    void Retry() override {}
    bool CanRetry() override { return false; }
    // The house keeps no score.
    void AddPoints(int) override {}
    // Stars earned elsewhere are the house's special points.
    void AddStars(int count) override;

protected:
    std::weak_ptr<TBoardingHouse> self;
};

class TBoardingHouseImpl : public TBoardingHouse
{
public:
    enum EState
    {
        kIdle = 0,
        kItemPanel = 2,
        kBuyPanel = 3,
    };

    // A piece of the house that visitors can stand behind: a root clip with the markers "PointA" and "PointB".
    struct Group
    {
        std::weak_ptr<Group> parent;
        std::vector<std::shared_ptr<Group>> children;
        std::shared_ptr<Nimbo::Clip> clip;
        std::shared_ptr<Nimbo::Clip> pointA;
        std::shared_ptr<Nimbo::Clip> pointB;
    };
    struct ItemSlot
    {
        std::shared_ptr<Nimbo::Clip> clip;
        std::shared_ptr<Nimbo::Clip> buttonClip;
        std::shared_ptr<Nimbo::Clip> checkClip;
        std::shared_ptr<Nimbo::TButton> button;
    };
    struct BuyItemSlot
    {
        std::shared_ptr<Nimbo::Clip> clip;
        std::shared_ptr<Nimbo::Clip> icon;
        std::shared_ptr<Nimbo::Clip> enabledClip;
        std::shared_ptr<Nimbo::Clip> disabledClip;
        std::shared_ptr<Nimbo::Clip> iconButtonClip;
        std::shared_ptr<Nimbo::Clip> iconCheckClip;
        std::shared_ptr<Nimbo::TButton> button;
        int levelIndex = -1;
        std::shared_ptr<TBoardingHouseItemConfig> item;
        std::shared_ptr<TUpgrade> level;
    };
    struct Item
    {
        int order = 0;
        std::shared_ptr<TBoardingHouseItemConfig> config;
    };
    using GroupList = std::vector<std::shared_ptr<Group>>;

    // The largest and smallest 32-bit numbers: the "nothing for sale" bounds of prices.
    static constexpr int kNoPrice = 2147483647;
    static constexpr int kNoHighestPrice = -2147483647 - 1;
    // Visitors inside the house at the same time.
    static constexpr int kMaxVisitorsInside = 5;

    TBoardingHouseImpl() = default;
    TBoardingHouseImpl(const TBoardingHouseImpl&) = delete;
    TBoardingHouseImpl& operator=(const TBoardingHouseImpl&) = delete;
    ~TBoardingHouseImpl() override;

    // Makes and builds the level of the screen; empty when the build fails.
    static std::shared_ptr<TBoardingHouseImpl> Create(const std::shared_ptr<TBoardingHouseGame>& screen);
    bool BuildUi(const std::shared_ptr<TBoardingHouse>& level, const std::shared_ptr<TBoardingHouseGame>& screen);

    // Level object, states and the item panel's actions.
    void Update(float frameTime);
    void SetState(int state);
    int GetState() const { return state; }
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button);
    void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button);
    std::shared_ptr<IGame> GetSelf() const { return self.lock(); }
    void ScrollItems(int delta);
    void ScrollItemsRight();
    void ScrollItemsLeft();
    void PulseHighlights(float frameTime);
    void RemoveButton(const std::shared_ptr<Nimbo::TButton>& button);
    // The house is played with its buttons: pointer and keys do nothing here.
    void OnPointerMove(int, int) {}
    void OnPointerPress(int, int, int) {}
    void OnPointerRelease(int, int, int) {}
    void OnKey(int) {}
    void OnKeyUp(int) {}
    void Shutdown();

    // Purchases, pages and progress.
    void EnterBuyPanel();
    void UpdateBuyPanel(float frameTime);
    void LeaveBuyPanel();
    void OnBuyPanelClick(const std::shared_ptr<Nimbo::TButton>& button);
    int GetSpecialPoints() const;
    void SetSpecialPoints(int count);
    void AddSpecialPoints(int count);
    void ShowFirstIncompletePage();
    std::string ProgressTextKey() const;
    // Lowest and highest price over the levels that are for sale; (kNoPrice, kNoHighestPrice) when none is.
    static std::pair<int, int> GetPriceRange(const TUpgradeConfig& item);
    void ShowFirework(float x, float y, bool withSound);
    void LaunchFinalFireworks();

    // Visitors and their drawing order.
    bool CanSpawnVisitor() const;
    static bool IsInGroupRegion(const Nimbo::NimboVector2& point, const Group& group);
    static bool PlaceInGroups(const std::shared_ptr<Nimbo::Clip>& clip, const GroupList& groups);
    static std::shared_ptr<Group> CreateGroup(const std::shared_ptr<Group>& parent,
                                              const std::shared_ptr<Nimbo::Clip>& clip);
    void PlaceVisitorClip(const std::shared_ptr<Nimbo::Clip>& clip);
    void UpdateVisitors(float frameTime);

    // Hint panels and the buy-slot preview.
    void ShowHintPanel(const Nimbo::NimboVector2& anchor, const std::string& titleKey, const std::string& hintKey,
                       const std::string& priceText, int priceKind, int arrowKind, bool hoverPanelForced);
    static void SetPriceLabel(const std::shared_ptr<Nimbo::Clip>& label, const std::string& text);
    void PreviewBuySlot(const BuyItemSlot* slot);
    void UpdateBuyHint();

    // Progress bar, special points text and page celebration.
    void UpdateProgress();
    void UpdateSpecialPointsText();
    std::shared_ptr<TPointEffect> CreateLargePointEffect(float x, float y);
    void CelebratePage();

    // Item panel.
    void RefreshItemPanel();
    std::shared_ptr<Nimbo::TButton> CreateItemButton(const ItemSlot& slot, const Item& item);
    std::shared_ptr<Nimbo::TButton> CreateButton(const std::string& name, const std::string& imageId,
                                                 const std::shared_ptr<Nimbo::Clip>& placement);
    void UpdateItemHint();
    void HighlightItemClips(const std::shared_ptr<TUpgrade>& level);
    void UpdateVariantMask();
    void UpdateMinimumPrice();

    // What tests and the screen read.
    const std::vector<ItemSlot>& GetItemSlots() const { return itemSlots; }
    const std::vector<BuyItemSlot>& GetBuySlots() const { return buySlots; }
    const std::vector<Item>& GetItems() const { return items; }
    int GetFirstVisibleItem() const { return firstVisibleItem; }
    bool IsFinished() const { return finished; }
    const GroupList& GetGroups() const { return groups; }
    const std::vector<std::shared_ptr<TBoardingHouseVisitor>>& GetVisitors() const { return visitors; }
    const std::vector<std::shared_ptr<Nimbo::Clip>>& GetHighlightClips() const { return highlightClips; }
    const std::vector<std::shared_ptr<TPointEffect>>& GetUpdatables() const { return updatables; }
    std::shared_ptr<TBoardingHouseItemConfig> GetSelectedItem() const { return selectedItem; }
    std::shared_ptr<Nimbo::TButton> GetSelectedBuyButton() const { return selectedBuyButton; }
    std::shared_ptr<TBoardingHouseGame> GetScreen() const { return screen.lock(); }

private:
    friend class TBoardingHouse;

    std::shared_ptr<Nimbo::Scene> GetScene() const;
    std::shared_ptr<TApplication> GetApplication() const;
    std::shared_ptr<TGameProfile> GetGameProfile() const;
    std::shared_ptr<Nimbo::Clip> FindClip(const std::string& path) const;
    void PlaySound(const std::string& id) const;
    // Enabled unless a tutorial runs.
    bool TutorialAllowsButtons() const;
    void ApplyTutorialRule() const;
    // The tutorial gate of the item panel: true when the click may go on.
    bool PassItemPanelGate(const std::shared_ptr<Nimbo::TButton>& button);
    void EnterItemPanel();
    void LeaveItemPanel();
    void UpdateItemPanel(float frameTime);
    void OnItemPanelClick(const std::shared_ptr<Nimbo::TButton>& button);
    void ResetPurchases();
    void Purchase(const std::shared_ptr<Nimbo::TButton>& button);
    // Every item of the page that starts at first is bought.
    bool IsPageComplete(int first) const;
    // The number of leading full pages whose items are all bought.
    int CountCompletePages() const;
    int PageSize() const { return static_cast<int>(itemSlots.size()); }
    static bool IsBought(const Item& item);
    void SaveItemLevels();

    std::weak_ptr<TBoardingHouseGame> screen;
    std::shared_ptr<TBoardingHouseConfig> config;
    int state = kIdle;
    std::shared_ptr<TTutorial> tutorial;
    std::vector<std::shared_ptr<TPointEffect>> updatables;
    std::shared_ptr<Nimbo::TButton> buyButton, backButton, playButton, resetButton;
    GroupList groups;
    std::shared_ptr<Nimbo::Clip> itemPanel, itemHintPanel, itemTapHintPanel;
    std::shared_ptr<TUpgrade> highlightedLevel;
    std::vector<std::shared_ptr<Nimbo::Clip>> highlightClips;
    float highlightTime = 0.0f;
    std::shared_ptr<Nimbo::TButton> scrollLeftButton, scrollRightButton;
    std::vector<ItemSlot> itemSlots;
    std::vector<Item> items;
    int firstVisibleItem = 0;
    std::shared_ptr<Nimbo::Clip> buyPanel;
    std::shared_ptr<TBoardingHouseItemConfig> selectedItem;
    std::vector<BuyItemSlot> buySlots;
    std::vector<std::shared_ptr<TBoardingHouseVisitor>> visitors;
    bool touchMode = false;
    std::shared_ptr<Nimbo::TButton> selectedBuyButton;
    std::shared_ptr<Nimbo::TCommandManager> commands;
    bool finished = false;
};
