#pragma once
// The screen a hotel level is played on. It has no menu layout: its scene is the level scene
// "properties\level\Level_NN.xml", its resource group the level's name. It creates the hotel level after loading,
// hands it every frame, pointer event, button click and key, and lets it go when it leaves the screen stack.

#include "Common/GameBase.h"

#include <memory>
#include <string>
#include <vector>

class THotel;
class THotelImpl;
class NimboAppBase;

class THotelGame : public TGameBase
{
public:
    // The factory the menu registry lists for the hotel game; empty when the screen cannot be made.
    static std::shared_ptr<THotelGame> Create(const std::shared_ptr<TApplication>& app, const std::string& layout);
    static std::shared_ptr<Nimbo::Widget> CreateScreen(const std::shared_ptr<NimboAppBase>& app,
                                                       const std::string& layout);

    THotelGame() = default;
    ~THotelGame() override;

    // The screen's creation: a game screen without a layout, named after the application's level.
    bool Init(const std::shared_ptr<THotelGame>& self, const std::shared_ptr<TApplication>& app,
              const std::string& layout);

    void Load() override;
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    void Update(float frameTime) override;
    void Draw(Nimbo::Graphics& graphics) override;
    void OnPointerMove(int x, int y) override;
    void OnPointerPress(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerRelease(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerDrag(int x, int y) override;
    void GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;
    void OnKeyUp(int code) override;

    std::shared_ptr<THotelGame> GetSelf() const;
    std::shared_ptr<THotel> GetHotel() const { return mHotel; }
    // The level as the screen drives it; empty without a level.
    std::shared_ptr<THotelImpl> GetHotelImpl() const;

protected:
    // Draws over the level; nothing in the hotel.
    virtual void DrawHook(Nimbo::Graphics& /*graphics*/) {}

private:
    std::shared_ptr<THotel> mHotel;
};
