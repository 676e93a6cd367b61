#pragma once
// The offer to switch to expert mode. Either answer closes the dialog and records in the current profile that the
// question was asked; only "YesButton" switches expert mode on. Escape does nothing.

#include "menus/MenuBase.h"

#include <functional>

class TMenuTryExpertModeDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    // Run after either answer, replacing an earlier one.
    void SetAnswerCallback(std::function<void()> callback) { m_answer = std::move(callback); }

private:
    std::function<void()> m_answer;
};
