/*
 * Gives the tests of the screen stack, the widget manager and its input listener a common way to
 * observe calls. A ProbeWidget turns each event it notes into a text entry, so a test can compare
 * the exact order of events across several widgets with one list. StackApp supplies what
 * ScreenManager needs from an application and keeps counts and flags of what the stack asked for.
 * Tests add behaviour by filling in the hooks and public fields rather than by deriving further
 * classes.
 */
#pragma once
// Widgets that write what happens to them into one shared log, and a bare application over the screen stack.

#include "Renderer/Graphics.h"
#include "engine/ui/ScreenManager.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using EventLog = std::vector<std::string>;

// Some handlers also call the Widget version and others replace it outright, so a test that relies
// on base behaviour has to look at the handler concerned. The side of the base call on which the
// note is made fixes the order of the log.
class ProbeWidget : public Nimbo::Widget
{
public:
    ProbeWidget(std::string widgetName, EventLog* eventLog) : name(std::move(widgetName)), log(eventLog) {}

    // An entry is the name, a colon and the event: widget "a" moved over at 10,20 gives "a:move
    // 10,20". With a null log nothing is recorded, which suits a widget whose events do not
    // matter.
    void Note(const std::string& what)
    {
        if (log)
            log->push_back(name + ":" + what);
    }

    void Load() override { Note("load"); }
    void Tick() override
    {
        Widget::Tick();
        Note("tick");
    }
    // The base version is not called. The hook runs after the note.
    void Update(float) override
    {
        Note("update");
        if (onUpdate)
            onUpdate(*this);
    }
    // The hook runs last, when the base drawing of this widget is over and the entry is written. A
    // hook may therefore delete a child, as one of the widget manager tests does.
    void Draw(Nimbo::Graphics& graphics) override
    {
        Widget::Draw(graphics);
        Note("draw");
        if (onDraw)
            onDraw(*this, graphics);
    }
    void DrawOverlay(Nimbo::Graphics& graphics) override
    {
        Note("overlay");
        if (onOverlay)
            onOverlay(*this, graphics);
    }
    void OnPointerEnter() override { Note("enter"); }
    void OnPointerLeave() override { Note("leave"); }
    void OnPointerMove(int x, int y) override { Note("move " + Point(x, y)); }
    // Index 0 and count 1 at 10,20 read "press 10,20 0x1". The note comes before the base call, so
    // anything that call logs follows it.
    void OnPointerPress(int x, int y, int index, int count) override
    {
        Note("press " + Point(x, y) + " " + std::to_string(index) + "x" + std::to_string(count));
        Widget::OnPointerPress(x, y, index, count);
    }
    void OnPointerUp(int x, int y, int code) override
    {
        Note("up " + Point(x, y) + " " + std::to_string(code));
        Widget::OnPointerUp(x, y, code);
    }
    void OnPointerDrag(int x, int y) override { Note("drag " + Point(x, y)); }
    // Here the base call comes first, so the widget's own state is up to date before the entry is
    // written.
    void OnFocusGained() override
    {
        Widget::OnFocusGained();
        Note("focus");
    }
    void OnFocusLost() override
    {
        Widget::OnFocusLost();
        Note("blur");
    }
    void OnKeyDown(int code) override { Note("key " + std::to_string(code)); }
    void OnKeyUp(int code) override { Note("keyup " + std::to_string(code)); }
    // The character is logged as its number, so u'a' gives "char 97" and control characters stay
    // readable.
    void OnChar(char16_t c) override { Note("char " + std::to_string(int(c))); }
    void OnAnyRightPress() override { Note("anyright"); }
    void OnCovered(Nimbo::Widget*) override { Note("covered"); }
    void OnBecameTop() override { Note("top"); }
    // Names are appended, so whatever the caller has already collected in the two lists is kept.
    void GetResourceGroups(std::vector<std::string>& groupNames, std::vector<std::string>& atlasNames) override
    {
        groupNames.insert(groupNames.end(), groups.begin(), groups.end());
        atlasNames.insert(atlasNames.end(), atlases.begin(), atlases.end());
    }
    // Only groups are added; the atlas list is left as it came.
    void GetFirstTimeResourceGroups(std::vector<std::string>& groupNames, std::vector<std::string>&) override
    {
        groupNames.insert(groupNames.end(), firstTimeGroups.begin(), firstTimeGroups.end());
    }

    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    std::string name;
    // Not owned and may be null. The log has to outlive the widget, so the fixtures declare it
    // before their widgets.
    EventLog* log;
    std::function<void(ProbeWidget&)> onUpdate;
    std::function<void(ProbeWidget&, Nimbo::Graphics&)> onDraw;
    std::function<void(ProbeWidget&, Nimbo::Graphics&)> onOverlay;
    std::vector<std::string> groups, atlases, firstTimeGroups;
};

// The screen stack with every application operation it does not use left empty.
class StackApp : public Nimbo::ScreenManager
{
public:
    // The manager gets a pointer back to this application, so a copy of the shared_ptr must not be
    // used after the application is gone.
    StackApp() : manager(std::make_shared<Nimbo::WidgetManager>(this))
    {
        // Both rectangles are the same, so there is no margin around the game area. They agree
        // with GetWidth and GetHeight below.
        manager->SetScreenArea({0, 0, 1024, 768}, {0, 0, 1024, 768});
    }

    std::shared_ptr<Nimbo::WidgetManager> GetWidgetManager() const override { return manager; }
    void EndLoadingScreen() override { ++loadingScreensEnded; }
    // Notes whether the stack called this a first load and hands over whatever screen the test has
    // set. While that is null, the load runs without a loading screen and OnLoadStart returns
    // false.
    std::shared_ptr<Nimbo::Widget> BeginLoadingScreen(bool firstLoad) override
    {
        firstLoads.push_back(firstLoad);
        return loadingScreen;
    }
    bool PushesLoadingScreen() const override { return pushesLoadingScreen; }
    // Neither this nor the next method adds names, so a load is caused only by what a screen or a
    // test asks for.
    void GetStartupResourceGroups(std::vector<std::string>&, std::vector<std::string>&) override {}
    void GetGameResourceGroups(std::vector<std::string>&, std::vector<std::string>&) override {}

    bool ParseArguments(int, char**) override { return true; }
    void PrepareData() override {}
    float Update() override { return 0.0f; }
    void Draw() override {}
    // Only counts, so a test can tell one quit from two. IsQuitting turns true with the first.
    void Quit() override { ++quits; }
    void OnWindowClose() override {}
    void RequestClose() override {}
    void OnSecondTimer() override {}
    bool IsQuitting() override { return quits > 0; }
    bool WantsFullScreen() override { return false; }
    bool IsActive() override { return true; }
    void SetActive(bool) override {}
    void SetMinimized(bool) override {}
    bool IsRunning() override { return true; }
    bool AllowsScreenSaver() override { return false; }
    bool WantsPowerNotices() override { return false; }
    bool IsMouseInputIgnored() override { return false; }
    bool AllowsInstanceNotify() override { return false; }
    std::wstring GetTitle() override { return L"test"; }
    // Widens the key character by character and returns it as the text, so no string table is
    // needed.
    std::wstring GetText(const std::string& key) override { return std::wstring(key.begin(), key.end()); }
    int GetWidth() override { return 1024; }
    int GetHeight() override { return 768; }
    void CallUserHook(bool) override {}
    void SetToggleEnabled(bool) override {}
    void SetWindowedAllowed(bool) override {}
    void SetFullScreenToggled(bool) override {}
    bool ActivatesOnShow() override { return true; }
    void SetAppFlag(bool) override {}
    bool GetAppFlag() override { return false; }
    bool IsLoadingNow() override { return false; }
    std::string GetCompanyName() override { return "Test"; }
    std::string GetProductName() override { return "Test"; }
    std::string GetCodeName() override { return "Test"; }
    std::string GetDistributorProductId() override { return ""; }
    bool UsesBackBuffer() override { return false; }
    bool StartsFullScreen() override { return false; }
    Nimbo::IconResource GetIconResource() override { return {}; }
    std::shared_ptr<Nimbo::IZoomManager> CreateZoomManager() override { return {}; }

    std::shared_ptr<Nimbo::WidgetManager> manager;
    std::shared_ptr<Nimbo::Widget> loadingScreen;
    bool pushesLoadingScreen = true;
    // One entry for each call of BeginLoadingScreen, in order.
    std::vector<bool> firstLoads;
    int loadingScreensEnded = 0;
    int quits = 0;
};
