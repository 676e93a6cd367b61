#pragma once
// The yes/no confirmation: each answer closes the dialog first, then runs its callback when one is set. Escape
// (when the manager allows it) answers no.

#include "menus/MenuBase.h"

#include <functional>
#include <memory>
#include <string>

class TMenuConfirmDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    void SetYesCallback(std::function<void()> callback) { m_onYes = std::move(callback); }
    void SetNoCallback(std::function<void()> callback) { m_onNo = std::move(callback); }

private:
    void Answer(const std::function<void()>& callback);

    std::function<void()> m_onYes;
    std::function<void()> m_onNo;
};
