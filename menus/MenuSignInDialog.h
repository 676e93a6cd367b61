#pragma once
// Signs the player in to the platform's account service through the profile manager. While a request runs the
// dialog shows its "Dialog" view; a successful answer closes it and runs the success callback; when no request
// can be started it shows "FailedDialog" with "OkButton" (or, without that view, closes at once) and runs the
// give-up callback on leaving. This platform has no account service, so the failure view comes at once.

#include "menus/MenuBase.h"

#include <functional>
#include <memory>
#include <string>

class TProfile;

class TMenuSignInDialog : public TMenuBase
{
public:
    // Failed answers in a row after which the dialog stops asking and shows its failure view.
    static constexpr int kMaxFailedAnswers = 3;

    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuSignInDialog() override;

    void Load() override;
    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    // The answer to a request: success closes the dialog, a failure asks again.
    void OnSignInResult(bool success, const std::shared_ptr<TProfile>& profile);
    void SetOnSignedIn(std::function<void()> callback) { m_onSignedIn = std::move(callback); }
    void SetOnFailed(std::function<void()> callback) { m_onFailed = std::move(callback); }

private:
    // Starts a request; shows the failure view when none can be started.
    void RequestSignIn();
    void ShowFailure();
    // Asks the menu manager to close the top dialog, this one; false when it had been closed before.
    bool Close();
    void GiveUp();

    std::function<void()> m_onSignedIn;
    std::function<void()> m_onFailed;
    int m_failedAnswers = 0;
    bool m_closed = false;
};
