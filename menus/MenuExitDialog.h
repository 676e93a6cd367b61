#pragma once
// The quit confirmation: "YesButton" ends the game at the application's next command step; Escape (when the
// manager allows it) closes the dialog. Other buttons work through their "next" and "dialog" properties.

#include "menus/MenuBase.h"

class TMenuExitDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;
    // It draws its scene alone, whose clips mark their changes.
    bool MarksDrawChanges() const override { return true; }
    // What "YesButton" does.
    void ConfirmQuit();
};
