#pragma once
// The boarding house's game screen: a thin host that loads the house's level scene, makes the level object and
// passes frames, button clicks and checks, keys and pointer events on to it. The screen has no layout of its own;
// its buttons are the scene's. When the screen goes, the next screen of the application is the hotel again.

#include "Common/GameBase.h"

#include <memory>
#include <string>
#include <vector>

class TBoardingHouse;
class TBoardingHouseImpl;
class NimboAppBase;

class TBoardingHouseGame : public TGameBase
{
public:
    // The name of the level scene and of the resource group the screen releases.
    static constexpr const char* kLevelName = "BoardingHouse";

    TBoardingHouseGame() = default;
    ~TBoardingHouseGame() override;

    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void Load() override;
    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    void Update(float frameTime) override;
    void Draw(Nimbo::Graphics& graphics) override;
    void OnPointerMove(int x, int y) override;
    void OnPointerPress(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerRelease(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerDrag(int x, int y) override;
    Nimbo::ScreenLayout GetScreenLayout() const override;
    void GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;
    void OnKeyUp(int code) override;

    // Empty before the first load and after the screen left the widget manager.
    std::shared_ptr<TBoardingHouseImpl> GetLevel() const;

private:
    std::shared_ptr<TBoardingHouse> m_level;
};

// The menu registry's factory of the boarding-house screen.
std::shared_ptr<Nimbo::Widget> CreateBoardingHouseGame(const std::shared_ptr<NimboAppBase>& app,
                                                       const std::string& layoutPath);
