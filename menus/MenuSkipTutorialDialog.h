#pragma once
// The question a tutorial asks before it starts: "YesButton" plays it, "NoButton" skips it (and stops one already
// running). The answer goes into the game profile under the tutorial's keys, so the player is asked once.

#include "menus/MenuBase.h"

#include <functional>
#include <memory>
#include <string>

class TTutorial;

class TMenuSkipTutorialDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);

    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    void SetTutorial(const std::string& id, const std::shared_ptr<TTutorial>& tutorial);
    // Asks about every tutorial: the answer is stored under the "Tutorial.All." keys.
    void SetAllTutorials(const std::shared_ptr<TTutorial>& tutorial);
    // Run after "YesButton", replacing an earlier one.
    void SetOnClose(std::function<void()> callback) { m_onClose = std::move(callback); }

    const std::string& GetTutorialId() const { return m_tutorialId; }

private:
    void Answer(bool skip);
    void Close();

    std::function<void()> m_onClose;
    std::string m_tutorialId;
    std::shared_ptr<TTutorial> m_tutorial;
};
