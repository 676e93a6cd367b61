#pragma once
// The first question of a new player: normal or expert play. "NormalButton" and "ExpertButton" close the dialog,
// set the expert mode and mark the choice as made in the current profile; Escape does nothing, so the question is
// answered.

#include "menus/MenuBase.h"

class TMenuChooseDifficultyDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;
};
