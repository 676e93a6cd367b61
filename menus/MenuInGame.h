#pragma once
// The pause menu over a running game. The application's sound is muted while it is open; "RetryButton" is offered
// when the running game can restart its stage. Its other buttons (resume, map, settings, main menu) work through
// their "next" and "dialog" properties; Escape closes it when the manager allows.

#include "menus/MenuBase.h"

class TMenuInGame : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    // Takes back its mute when it has not done so yet.
    ~TMenuInGame() override;

    // The base creation, then one automatic mute of the application.
    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    // The layout, then "RetryButton" enabled exactly when a running game can retry.
    void Load() override;
    // Leaving the widget manager is the menu's end: the sound comes back then, not whenever the last holder of the
    // object lets it go.
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    // "RetryButton" asks the running game to retry; the menu stays (its properties decide where it goes).
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    bool HoldsMute() const { return m_muted; }

private:
    // Lowers the application's mute count by the one this menu raised, once.
    void ReleaseMute();

    bool m_muted = false;
};
