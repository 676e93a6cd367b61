#pragma once
// Decides which screens and dialogs are open. It keeps its own stack of open screens in step with the
// application's screen stack: it makes screens through the menu registry, asks the screen stack to push and
// remove them, reports the "MENU" events, plays the level's cut-scene before a game screen, and every frame tells
// each stacked screen whether it is active. Every change of screen goes through it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TMenuBase;

struct MenuStackEntry
{
    std::int32_t number = 0;
    // Opened above the current screen rather than switched to.
    bool dialog = false;
    std::shared_ptr<TMenuBase> screen;
};

class TMenuManager
{
public:
    using Callback = std::function<void(const std::shared_ptr<TMenuBase>&)>;

    // Initialised with the application and the first screen (ID_NONE opens nothing).
    static std::shared_ptr<TMenuManager> Create(const std::shared_ptr<TApplication>& app, int firstScreen);
    TMenuManager() = default;
    TMenuManager(const TMenuManager&) = delete;
    TMenuManager& operator=(const TMenuManager&) = delete;
    // Releases the stack without reporting anything.
    virtual ~TMenuManager();

    // The activation walk, once per frame after the screen stack's own update.
    virtual void Update(float frameTime);
    virtual void Unused(int /*value*/) {}
    virtual void Init(const std::shared_ptr<TApplication>& app, const std::shared_ptr<TMenuManager>& self,
                      int firstScreen);

    // A registry number or a pseudo target (ID_BACK, ID_NONE, ID_NEXT, ID_CLOSE).
    void SwitchTo(int target, const Callback& callback = {});
    // A registry name or the name of a pseudo target; any other text does nothing.
    void SwitchToByName(const std::string& name, const Callback& callback = {});
    // Opens a dialog above the current screen (ID_BACK closes the top dialog); an empty override uses the row's
    // layout.
    void ShowDialogImpl(int target, const std::string& layoutOverride, const Callback& callback);
    void ShowDialog(int target, const Callback& callback = {});
    void ShowDialogByName(const std::string& name, const std::string& layoutOverride, const Callback& callback = {});
    void OpenDialogNamed(const std::string& name, const Callback& callback = {});
    // Closes that screen wherever it lies in the stack, with its leave event; the entries above it stay. Nothing
    // when it is not on the stack.
    void CloseScreen(const std::shared_ptr<TMenuBase>& screen);

    // Empty when the stack is empty.
    const MenuStackEntry* GetTopEntry() const;
    std::shared_ptr<TMenuBase> GetTopScreen() const;
    template <class T> std::shared_ptr<T> GetTopScreenAs() const
    {
        return std::dynamic_pointer_cast<T>(GetTopScreen());
    }
    // The number of the lowest entry whose screen takes input, -1 when none does.
    int GetTopScreenId() const;

    bool IsEscapeKeyEnabled() const { return m_escapeKeyEnabled; }
    void SetEscapeKeyEnabled(bool enabled) { m_escapeKeyEnabled = enabled; }

    const std::vector<MenuStackEntry>& GetStack() const { return m_stack; }

private:
    void PostEvent(const std::string& name, const char* action, bool dialog) const;
    // Makes a screen through the row's factory; logs and answers empty when the row's screen cannot be made.
    std::shared_ptr<TMenuBase> MakeScreen(int number, const std::string& layoutOverride) const;
    // Takes an entry's screen away: it takes no more input, and the screen stack removes it at its next update.
    static void Leave(TApplication& app, const MenuStackEntry& entry);

    std::weak_ptr<TApplication> m_app;
    std::weak_ptr<TMenuManager> m_self;
    std::vector<MenuStackEntry> m_stack;
    bool m_escapeKeyEnabled = false;
};
