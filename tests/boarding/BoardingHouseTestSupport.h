#pragma once
// The boarding house run headless: the real application with its menu manager and profile store, a resource
// manager that holds pictures as patterns (so the item buttons are real check boxes with their looks) and notes
// every sound it is asked for, and a level scene written by the test as "properties\level\BoardingHouse.xml".
// Open() switches the menu manager to the boarding house and steps frames until its level is built.

#include "app/BoardingHouseConfig.h"
#include "app/GameProfile.h"
#include "boarding/BoardingHouse.h"
#include "boarding/BoardingHouseGame.h"
#include "engine/content/Clip.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"

#include "tests/engine/ui/ButtonTestSupport.h"
#include "tests/menus/MenuTestSupport.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace HouseTest {

// Manifests are taken as read (the test declares its own), pictures are patterns, sounds are noted by name.
class HouseResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string&) override { return true; }
    bool LoadOwnManifest(const std::string& path) { return Nimbo::ResourceManager::LoadManifest(path); }
    int GetSoundId(const std::string& name) override
    {
        sounds.push_back(name);
        return -1;
    }
    std::vector<std::string> sounds;
};

// Levels "cost,(...)" of an item with icons IMAGE_BH_ICON_<NAME>_<n>, clips <Name>.Level<n>.
inline std::string ItemLevels(const std::string& name, const std::vector<int>& costs, const std::string& extra = "")
{
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string text;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        if (!text.empty())
            text += ",";
        text += std::to_string(costs[i]) + ",(clip=" + name + ".Level" + std::to_string(i + 1) +
                ",icon=IMAGE_BH_ICON_" + upper + "_" + std::to_string(i + 1) + ",title=T_" + upper + "_" +
                std::to_string(i + 1) + extra + ")";
    }
    return text;
}

// The item's record variable and its clips.
struct HouseItem
{
    std::string name;
    std::vector<int> costs;
};

class HouseFixture : public MenuTest::MenuFixture
{
protected:
    // The application takes the resource manager it plays sounds through when it is made.
    void BeforeApplication() override
    {
        system->m_resourceManager = resources;
        system->m_renderer = std::make_shared<PatternRenderer>();
    }
    // The scene's texts need the build's fonts.
    void SetUp() override
    {
        MenuFixture::SetUp();
        system->m_resourceManager = resources;
        ASSERT_TRUE(Nimbo::PakMount(NIMBO_BINARY_DIR, nullptr, true));
        ASSERT_TRUE(resources->LoadOwnManifest("properties/ResourceManifest_fonts.xml"));
        resources->LoadGroup("Init");
        // A player who has chosen a difficulty: the main menu the house returns to asks nothing.
        auto player = app->GetProfileManager()->CreateProfile(L"Player");
        ASSERT_TRUE(player && player->AsGameProfile());
        player->AsGameProfile()->SetDifficultySelected(true);
    }
    void TearDown() override
    {
        Close();
        MenuFixture::TearDown();
    }

    // Variables of the items, in the order given; their pictures are declared as the game's manifest would.
    static std::string ItemVariables(const std::vector<HouseItem>& houseItems)
    {
        std::string text;
        for (const HouseItem& entry : houseItems)
            text += "<struct name=\"Item" + entry.name + "Cfg\" Title=\"T_" + entry.name + "\" Hint=\"H_" + entry.name +
                    "\" X=\"100\" Y=\"200\" GlobalUpgrades=\"" + ItemLevels(entry.name, entry.costs) + "\"/>\n";
        return text;
    }
    static std::string ItemClips(const std::vector<HouseItem>& houseItems)
    {
        std::string text;
        for (const HouseItem& entry : houseItems) {
            text += "<clip name=\"" + entry.name + "\">";
            for (std::size_t i = 0; i < entry.costs.size(); ++i)
                text += "<FilledRect name=\"Level" + std::to_string(i + 1) + "\" width=\"10\" height=\"10\"/>";
            text += "</clip>\n";
        }
        return text;
    }
    // An item panel with slots "Item00".."Item0<n-1>", each with its "Button" place and "Check" mark.
    static std::string ItemPanel(int slots)
    {
        std::string text = "<clip name=\"ItemPanel\">";
        for (int i = 0; i < slots; ++i)
            text += "<clip name=\"Item0" + std::to_string(i) + "\" transx=\"" + std::to_string(100 + 100 * i) +
                    "\" transy=\"650\"><clip name=\"Button\"/><clip name=\"Check\" visible=\"false\"/></clip>";
        return text + "</clip>\n";
    }
    static std::string Buttons()
    {
        std::string text;
        for (const char* name : {"PlayButton", "ResetButton", "ScrollLeftButton", "ScrollRightButton", "BuyButton",
                                 "BackButton"})
            text += std::string("<struct name=\"") + name + "\" clip=\"" + name + "Host\" normal=\"IMAGE_UI\"/>\n";
        return text;
    }
    static std::string ButtonHosts()
    {
        std::string text;
        for (const char* name : {"PlayButton", "ResetButton", "ScrollLeftButton", "ScrollRightButton"})
            text += std::string("<clip name=\"") + name + "Host\"/>\n";
        return text;
    }
    // A whole house: the items, an item panel of `slots`, the buttons, the displays and a buy panel of three slots.
    static std::string House(const std::vector<HouseItem>& houseItems, int slots, const std::string& extraRoot = "",
                             const std::string& extraVariables = "")
    {
        std::string buy = "<clip name=\"BuyPanel\">";
        for (int i = 0; i < 3; ++i)
            buy += "<clip name=\"Item0" + std::to_string(i) + "\" transx=\"" + std::to_string(100 * i) +
                   "\"><clip name=\"Icon\"><clip name=\"Button\"/><clip name=\"Check\"/></clip>"
                   "<clip name=\"Enabled\"/><clip name=\"Disabled\"/></clip>";
        buy += "<clip name=\"BuyButtonHost\"/><clip name=\"BackButtonHost\"/></clip>\n";
        return "<variables>\n" + ItemVariables(houseItems) + Buttons() + extraVariables + "</variables>\n<root>\n" +
               ItemClips(houseItems) + ItemPanel(slots) + ButtonHosts() + buy +
               "<clip name=\"ProgressBar\"/><clip name=\"Status\"><text name=\"Text\" sText=\"\"/></clip>"
               "<clip name=\"Stars\"><clip name=\"Value\"><text name=\"Text\" sText=\"\"/></clip></clip>\n" +
               extraRoot + "</root>\n";
    }

    // Declares and loads the house's groups with every picture the houseItems name, writes the scene and opens it.
    TBoardingHouseImpl* Open(const std::string& sceneBody, const std::vector<HouseItem>& houseItems = {})
    {
        std::string pictures = "<Image id=\"IMAGE_UI\" path=\"pics/ui\"/><Image id=\"IMAGE_BH_ICON_LOCK\" "
                               "path=\"pics/lock\"/>\n";
        for (const HouseItem& entry : houseItems) {
            std::string upper;
            for (char c : entry.name)
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (std::size_t i = 1; i <= entry.costs.size(); ++i) {
                const std::string id = "IMAGE_BH_ICON_" + upper + "_" + std::to_string(i);
                pictures += "<Image id=\"" + id + "\" path=\"pics/" + id + "\"/><Image id=\"" + id +
                            "_DISABLED\" path=\"pics/" + id + "_d\"/>\n";
            }
        }
        PutFile("house.xml", "<ResourceManifest>\n<Resources id=\"BoardingHouse\">\n" + pictures +
                                 "</Resources>\n<Resources id=\"GardenCharacterAnimation\"/>\n</ResourceManifest>\n");
        EXPECT_TRUE(resources->LoadOwnManifest("house.xml"));
        resources->LoadGroup("BoardingHouse");
        resources->LoadGroup("GardenCharacterAnimation");
        PutFile("properties/level/BoardingHouse.xml", "<scene>\n" + sceneBody + "</scene>\n");
        menus->SwitchTo(ID_BOARDING_HOUSE_GAME);
        // The groups load on the loader thread: on a busy machine that takes a few frames of real time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Level() && std::chrono::steady_clock::now() < until) {
            Frame();
            if (!Level())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        screen = menus->GetTopScreenAs<TBoardingHouseGame>();
        return Level();
    }
    TBoardingHouseImpl* Level() const
    {
        const auto top = menus->GetTopScreenAs<TBoardingHouseGame>();
        level = top ? top->GetLevel() : nullptr;
        return level.get();
    }
    void Close()
    {
        level.reset();
        screen.reset();
    }
    // A profile of the player with special points.
    std::shared_ptr<TGameProfile> Player(int specialPoints)
    {
        auto profile = app->GetProfileManager()->CreateProfile(L"Tess");
        auto game = profile ? profile->AsGameProfile() : nullptr;
        if (game)
            game->SetSpecialPointCount(specialPoints);
        return game;
    }
    std::shared_ptr<Nimbo::Clip> SceneClip(const std::string& path) const
    {
        const auto root = screen ? screen->GetScene()->GetRoot() : nullptr;
        return root ? root->FindChild(path) : nullptr;
    }
    std::shared_ptr<Nimbo::TButton> Button(const std::string& name) const
    {
        return screen ? screen->FindButtonByName(name) : nullptr;
    }
    // The picture a button widget shows now.
    static std::string Look(const std::shared_ptr<Nimbo::TButton>& button)
    {
        return button && button->GetWidget() ? button->GetWidget()->m_normalImage : "<none>";
    }
    std::vector<std::string> SlotButtonNames() const
    {
        std::vector<std::string> names;
        for (const auto& slot : level->GetItemSlots())
            names.push_back(slot.button ? slot.button->GetName() : "-");
        return names;
    }
    void Click(const std::string& name) { level->OnButtonClick(Button(name)); }
    // A click on an item or level button: the controller toggles the check box first.
    void ClickCheckBox(const std::shared_ptr<Nimbo::TButton>& button)
    {
        button->ToggleCheck();
        screen->OnButtonCheck(button);
    }
    // Buys the item's level through its buy panel (the item must be on the page shown).
    void Buy(const std::string& item, int levelIndex)
    {
        auto itemButton = Button(item + "Button");
        ASSERT_TRUE(itemButton) << item;
        ClickCheckBox(itemButton);
        ASSERT_EQ(level->GetState(), TBoardingHouseImpl::kBuyPanel);
        char name[64];
        std::snprintf(name, sizeof name, "%sKind%02dButton", item.c_str(), levelIndex);
        auto levelButton = Button(name);
        ASSERT_TRUE(levelButton) << name;
        ClickCheckBox(levelButton);
    }

    std::shared_ptr<HouseResources> resources = std::make_shared<HouseResources>();
    std::shared_ptr<TBoardingHouseGame> screen;
    mutable std::shared_ptr<TBoardingHouseImpl> level;
};

} // namespace HouseTest
