#pragma once
// The main loop as the platform object, the menus and the game application reach it.

#include <functional>
#include <string>

namespace Nimbo {

// How the main loop's initialisation ended; the platform object decides the exit code from it.
enum class MainLoopStart
{
    Ready,          // the window exists and the application is initialised
    SecondInstance, // another copy runs and was asked to come forward: end normally with 0
    Failed          // the application could not start; the reason was shown to the player: end with 1
};

class IMainLoop
{
public:
    virtual ~IMainLoop() = default;

    virtual MainLoopStart Init() = 0;
    virtual void Run(int flag, char** argv) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsFullScreen() = 0;
    bool IsWindowed() { return !IsFullScreen(); }
    // 1 while the display is powered down.
    virtual void SetSuspended(int suspended) { suspended_ = suspended; }
    int GetSuspended() const { return suspended_; }
    virtual void SnapshotBackBuffer() = 0;

    // Platform offers. On this platform they keep flags in memory or answer a fixed value.
    virtual void SetSequelFlag() = 0;
    virtual bool GetSequelFlag() = 0;
    virtual void ClearSequelFlag() = 0;
    virtual void ShowNewsletterSignup() = 0;
    virtual bool IsNewsletterSignupShown() = 0;
    virtual void ClearNewsletterFlag() = 0;
    virtual void SetPlatformFlag() = 0;
    virtual bool GetPlatformFlag() = 0;
    virtual void ClearPlatformFlag() = 0;
    virtual void RefreshTopScreen() = 0;
    // True when the main loop handles a rating request itself; the application then skips its own fall-back.
    virtual bool RequestRating() { return false; }
    virtual bool IsMoreGamesEnabled() = 0;
    virtual int GetUsedMemory() = 0;
    virtual int GetFreeMemory() = 0;
    // A text the platform supplies for a localisation key; false when it has none.
    virtual bool GetPlatformText(const std::string& key, std::wstring& out) = 0;
    // Starts a sign-in with the platform's account service; false (and the callback dropped) when there is none.
    virtual bool SignInAccount(std::function<void(bool)> callback) = 0;

protected:
    int suspended_ = 0;
};

} // namespace Nimbo
