#pragma once
// A main loop that is there and does nothing: no window, no offers, no flags. Tests derive from it to keep what
// they look at.

#include "engine/core/IMainLoop.h"

#include <functional>
#include <string>

class IdleMainLoop : public Nimbo::IMainLoop
{
public:
    Nimbo::MainLoopStart Init() override { return Nimbo::MainLoopStart::Ready; }
    void Run(int, char**) override {}
    void Shutdown() override {}
    bool IsFullScreen() override { return false; }
    void SnapshotBackBuffer() override {}
    void SetSequelFlag() override {}
    bool GetSequelFlag() override { return false; }
    void ClearSequelFlag() override {}
    void ShowNewsletterSignup() override {}
    bool IsNewsletterSignupShown() override { return false; }
    void ClearNewsletterFlag() override {}
    void SetPlatformFlag() override {}
    bool GetPlatformFlag() override { return false; }
    void ClearPlatformFlag() override {}
    void RefreshTopScreen() override {}
    bool IsMoreGamesEnabled() override { return false; }
    int GetUsedMemory() override { return 0; }
    int GetFreeMemory() override { return 0; }
    bool GetPlatformText(const std::string&, std::wstring&) override { return false; }
    bool SignInAccount(std::function<void(bool)>) override { return false; }
};
