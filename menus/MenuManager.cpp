/*
 * Turns requests for screens into changes of one stack, m_stack, whose last entry is the top.
 * Requests by name or number end in SwitchTo or ShowDialogImpl: the first replaces what is open,
 * the second adds a dialog above it or closes the top one. Both resolve pseudo targets first, and
 * both change the application's screens along with m_stack. Update later walks that stack to
 * decide which screens are active. The application is held weakly, and once it is gone these calls
 * do nothing.
 */
#include "menus/MenuManager.h"

#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "menus/MenuBase.h"
#include "menus/MenuCutscene.h"
#include "menus/MenuIds.h"
#include "menus/MenuRegistry.h"

#include <algorithm>

std::shared_ptr<TMenuManager> TMenuManager::Create(const std::shared_ptr<TApplication>& app, int firstScreen)
{
    auto manager = std::make_shared<TMenuManager>();
    manager->Init(app, manager, firstScreen);
    return manager;
}

TMenuManager::~TMenuManager() = default;

void TMenuManager::Init(const std::shared_ptr<TApplication>& app, const std::shared_ptr<TMenuManager>& self,
                        int firstScreen)
{
    // Set before the first switch, which returns without doing anything when there is no
    // application.
    m_app = app;
    m_self = self;
    m_escapeKeyEnabled = true;
    SwitchTo(firstScreen);
}

// Opening a dialog named ID_X gives "id=ID_X;action=enter;kind=dialog"; a screen's event lacks the
// last part.
void TMenuManager::PostEvent(const std::string& name, const char* action, bool dialog) const
{
    std::string parameters = "id=" + name + ";action=" + action;
    if (dialog)
        parameters += ";kind=dialog";
    Nimbo::ReportEvent("MENU", parameters);
}

// An unknown number or a vanished application is answered without a log line; a row without a
// factory, or a factory that answers empty, is logged.
std::shared_ptr<TMenuBase> TMenuManager::MakeScreen(int number, const std::string& layoutOverride) const
{
    const MenuInfo* row = TMenuRegistry::Instance().FindById(number);
    auto app = m_app.lock();
    if (!row || !app)
        return {};
    std::shared_ptr<TMenuBase> screen;
    if (row->factory)
        screen = row->factory(app, layoutOverride.empty() ? row->layoutPath : layoutOverride);
    if (!screen)
        NIMBO_LOG(Nimbo::LogWarning, "screen %s could not be made: nothing opens", row->name.c_str());
    return screen;
}

void TMenuManager::Leave(TApplication& app, const MenuStackEntry& entry)
{
    if (entry.screen)
        entry.screen->MarkLeaving();
    app.RemoveScreen(entry.screen.get());
}

void TMenuManager::SwitchTo(int target, const Callback& callback)
{
    auto app = m_app.lock();
    if (!app)
        return;
    TMenuRegistry& registry = TMenuRegistry::Instance();
    // Resolved first, so the stored next screen is handled like any other target, ID_CLOSE
    // included.
    if (target == ID_NEXT)
        target = app->GetNextScreenId();
    if (target == ID_CLOSE) {
        app->RequestExitByCommand();
        return;
    }
    // Going back from a dialog closes that dialog alone; the entries beneath stay.
    if (target == ID_BACK && !m_stack.empty() && m_stack.back().dialog) {
        ShowDialog(ID_BACK);
        return;
    }
    const std::string leaving = m_stack.empty() ? std::string() : registry.NameOf(m_stack.back().number);
    if (!m_stack.empty() && m_stack.back().dialog) {
        // Dialogs on top close one by one, each with its own leave event, before any switch.
        ShowDialog(ID_BACK);
        // Each round takes one dialog off, so the calls end when a switched-to screen is on top or
        // the stack is empty. With a main screen, dialog A and dialog B open, B closes, then A,
        // and the switch starts from the main screen.
        SwitchTo(target, callback);
        return;
    }
    // Tested before the cut, so an unknown number removes no screen.
    if (target >= 0 && !registry.FindById(target))
        return;

    // Index of the first entry to remove. With A, B and C open and A as the target, cut becomes 1:
    // B and C go and A is reused. Were A transient, cut would be 0 and A would be made anew. A
    // target not on the stack leaves cut at the end.
    size_t cut = m_stack.size();
    bool reused = false;
    if (target == ID_BACK) {
        if (m_stack.empty())
            return;
        cut = m_stack.size() - 1;
    } else {
        for (size_t i = 0; i < m_stack.size(); ++i) {
            if (m_stack[i].number != target)
                continue;
            if (registry.IsTransient(target)) {
                cut = i;
            } else {
                reused = true;
                cut = i + 1;
            }
            break;
        }
    }
    // Transient screens directly below the cut go as well, so none is left on top. A reused screen
    // is not transient, and the loop stops at it.
    while (cut > 0 && registry.IsTransient(m_stack[cut - 1].number))
        --cut;

    // The entries are out of m_stack before Leave calls outside, so code run from there sees the
    // stack already cut.
    std::vector<MenuStackEntry> removed(m_stack.begin() + static_cast<std::ptrdiff_t>(cut), m_stack.end());
    m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(cut), m_stack.end());
    for (const MenuStackEntry& entry : removed)
        Leave(*app, entry);

    // A reused screen is already in both stacks, so nothing is pushed and the callback, which gets
    // newly made screens, is not run.
    if (reused) {
        if (!leaving.empty())
            PostEvent(leaving, "leave", false);
        PostEvent(registry.NameOf(target), "enter", false);
        return;
    }

    const MenuInfo* row = registry.FindById(target);
    if (row && row->playCutsceneFirst && registry.IsGameScreen(target) && !app->IsCutsceneShown()) {
        const std::string cutscene = app->GetCutsceneFile();
        if (!cutscene.empty()) {
            // The game screen is stored as the next one, so ID_NEXT leads to it after the
            // cut-scene.
            app->SetNextScreenId(target);
            SwitchTo(ID_CUTSCENE);
            if (auto player = GetTopScreenAs<TMenuCutscene>())
                player->SetCutscene(cutscene, 1);
            return;
        }
    }
    // Pseudo targets that came this far end here: entries may have been removed, and nothing new
    // opens.
    if (target < 0)
        return;

    if (!leaving.empty())
        PostEvent(leaving, "leave", false);
    PostEvent(row->name, "enter", false);
    auto screen = MakeScreen(target, std::string());
    if (!screen)
        return;
    // Both stacks hold the screen before the callback runs, so a callback that asks for the top
    // screen gets this one.
    app->PushScreen(screen, false);
    m_stack.push_back({target, false, screen});
    if (callback)
        callback(screen);
}

void TMenuManager::SwitchToByName(const std::string& name, const Callback& callback)
{
    if (const MenuInfo* row = TMenuRegistry::Instance().FindByName(name)) {
        SwitchTo(row->number, callback);
        return;
    }
    static const std::pair<const char*, int> pseudo[] = {
        {"ID_BACK", ID_BACK}, {"ID_NONE", ID_NONE}, {"ID_NEXT", ID_NEXT}, {"ID_CLOSE", ID_CLOSE}};
    for (const auto& [text, number] : pseudo) {
        if (name == text) {
            SwitchTo(number);
            return;
        }
    }
}

void TMenuManager::ShowDialogImpl(int target, const std::string& layoutOverride, const Callback& callback)
{
    auto app = m_app.lock();
    if (!app)
        return;
    TMenuRegistry& registry = TMenuRegistry::Instance();
    if (target == ID_NEXT)
        target = app->GetNextScreenId();
    if (target == ID_CLOSE) {
        app->RequestExitByCommand();
        return;
    }
    // SwitchTo and this method hand ID_BACK to each other, but under opposite conditions: a dialog
    // on top is closed here, a screen on top there. So the request cannot circle.
    if (target == ID_BACK) {
        if (m_stack.empty())
            return;
        if (!m_stack.back().dialog) {
            SwitchTo(ID_BACK);
            return;
        }
    }
    if (target >= 0 && !registry.FindById(target))
        return;
    // Compares with the top entry alone; the same dialog further down does not prevent a second
    // one.
    if (!m_stack.empty() && m_stack.back().number == target)
        return;
    if (target == ID_BACK) {
        // A copy, because pop_back destroys the entry while Leave still needs its screen.
        const MenuStackEntry top = m_stack.back();
        PostEvent(registry.NameOf(top.number), "leave", true);
        m_stack.pop_back();
        Leave(*app, top);
        return;
    }
    if (target < 0)
        return;

    PostEvent(registry.NameOf(target), "enter", true);
    auto dialog = MakeScreen(target, layoutOverride);
    if (!dialog)
        return;
    app->PushScreen(dialog, false);
    m_stack.push_back({target, true, dialog});
    if (callback)
        callback(dialog);
}

void TMenuManager::ShowDialog(int target, const Callback& callback)
{
    ShowDialogImpl(target, std::string(), callback);
}

void TMenuManager::ShowDialogByName(const std::string& name, const std::string& layoutOverride,
                                    const Callback& callback)
{
    if (const MenuInfo* row = TMenuRegistry::Instance().FindByName(name)) {
        ShowDialogImpl(row->number, layoutOverride, callback);
        return;
    }
    static const std::pair<const char*, int> pseudo[] = {
        {"ID_BACK", ID_BACK}, {"ID_NONE", ID_NONE}, {"ID_NEXT", ID_NEXT}};
    for (const auto& [text, number] : pseudo) {
        if (name == text) {
            ShowDialogImpl(number, layoutOverride, {});
            return;
        }
    }
    if (name == "ID_CLOSE")
        ShowDialog(ID_CLOSE);
}

void TMenuManager::OpenDialogNamed(const std::string& name, const Callback& callback)
{
    ShowDialogByName(name, std::string(), callback);
}

void TMenuManager::CloseScreen(const std::shared_ptr<TMenuBase>& screen)
{
    auto app = m_app.lock();
    if (!app || !screen)
        return;
    const auto found = std::find_if(m_stack.begin(), m_stack.end(),
                                    [&](const MenuStackEntry& entry) { return entry.screen == screen; });
    if (found == m_stack.end())
        return;
    // Copied before the erase, which invalidates the iterator; the copy also keeps the screen
    // alive until Leave is done.
    const MenuStackEntry closed = *found;
    PostEvent(TMenuRegistry::Instance().NameOf(closed.number), "leave", closed.dialog);
    m_stack.erase(found);
    Leave(*app, closed);
}

// The pointer leads into m_stack and holds only until the stack next changes.
const MenuStackEntry* TMenuManager::GetTopEntry() const
{
    return m_stack.empty() ? nullptr : &m_stack.back();
}

std::shared_ptr<TMenuBase> TMenuManager::GetTopScreen() const
{
    return m_stack.empty() ? nullptr : m_stack.back().screen;
}

int TMenuManager::GetTopScreenId() const
{
    for (const MenuStackEntry& entry : m_stack) {
        if (entry.screen && !entry.screen->IsInputDisabled())
            return entry.number;
    }
    return -1;
}

// Walks from the top down. A dialog without the modal mark leaves the entry beneath it active too;
// a modal one, or a switched-to screen, makes everything below inactive. With a main screen under
// dialogs A and B, where only A is modal, B and A are active and the main screen is not.
void TMenuManager::Update(float /*frameTime*/)
{
    auto app = m_app.lock();
    if (!app)
        return;
    TMenuRegistry& registry = TMenuRegistry::Instance();
    bool onTop = true;
    bool modalAbove = false;
    // A copy: activating a screen may run code that changes the stack.
    const std::vector<MenuStackEntry> stack = m_stack;
    for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) {
        app->SetScreenActive(entry->screen.get(), onTop && !modalAbove);
        if (onTop) {
            const MenuInfo* row = registry.FindById(entry->number);
            if (row && row->modal)
                modalAbove = true;
            onTop = entry->dialog;
        }
    }
}
