/*
 * Implements the state shared by widgets: place, visibility, colours, pointer presses and held
 * resource groups. Setters record a draw change and mark the widget dirty, and those that affect
 * what lies under the pointer also make the manager look at the hover again. Raw button codes are
 * split into a button index and a click count before the press and release handlers run. For
 * screens, LoadResourceGroups acquires handles and starts loading, while the two release methods
 * drop some or all of those handles; the map of handles links them.
 */
#include "engine/ui/Widget.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "engine/content/ResInstance.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/OSServices.h"
#include "engine/core/System.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"

#include <cstdlib>

namespace Nimbo {

namespace {

// Code 3 is the middle button; otherwise the sign picks the button and the magnitude counts the clicks.
void TranslateButtonCode(int code, int& index, int& count)
{
    // Tested first, because the sign rule would read 3 as three clicks of button 0. By that rule,
    // -2 gives button 1 with two clicks.
    if (code == 3) {
        index = 2;
        count = 1;
        return;
    }
    index = code < 0 ? 1 : 0;
    count = std::abs(code);
}

} // namespace

Widget::~Widget()
{
    // Done while the object still exists, so the parent does not keep a pointer to a destroyed
    // child.
    RemoveFromParent();
    m_colors.clear();
    m_resourceGroups.clear();
    m_pressCallback = nullptr;
}

bool Widget::BindSelf(const std::shared_ptr<WidgetContainer>& self)
{
    m_self = self;
    return true;
}

void Widget::OnAddedToManager(WidgetManager* manager)
{
    WidgetContainer::OnAddedToManager(manager);
    // A screen may be added to the manager again on activation, but its Load must not repeat. The
    // flag is set first, so an add made from inside Load does not call it a second time.
    if (!m_loaded) {
        m_loaded = true;
        Load();
    }
}

void Widget::Draw(Graphics& graphics)
{
    ResetDrawState(graphics);
}

void Widget::ResetDrawState(Graphics& graphics)
{
    graphics.SetColor(Color(255, 255, 255, 255));
    graphics.SetDrawMode(0);
    graphics.SetReservedFlag(true);
    graphics.SetImageBlending(true);
    graphics.SetLinearFilter(true);
    graphics.SetPixelSnap(false);
    graphics.SetWrapMode(1);
    auto resources = System::GetResourceManager();
    graphics.SetFont(resources ? resources->GetDefaultFont() : nullptr);
}

void Widget::DrawAll(std::uint32_t flags, Graphics& graphics)
{
    // The transform is computed before the base class draws, since drawing depends on it.
    if (UsesScreenLayout())
        GetWidgetServices().ComputeScreenTransform(this);
    WidgetContainer::DrawAll(flags, graphics);
}

void Widget::SetShown(bool shown)
{
    if (shown == m_visible)
        return;
    NoteDrawChange();
    m_visible = shown;
    if (shown)
        MarkDirty();
    else
        MarkDirtyFull();
    // Showing or hiding can change which widget lies under a pointer that has not moved.
    if (m_manager)
        m_manager->RecheckHover();
}

void Widget::SetColors(const int (*colours)[4], int count)
{
    NoteDrawChange();
    m_colors.clear();
    // A null table is accepted and leaves the list empty. The MarkDirty after the loop covers that
    // case, as SetColor then does not run.
    for (int i = 0; colours && i < count; ++i)
        SetColor(i, Color(colours[i][0], colours[i][1], colours[i][2], colours[i][3]));
    MarkDirty();
}

void Widget::SetColorsRgb(const int (*colours)[3], int count)
{
    NoteDrawChange();
    m_colors.clear();
    for (int i = 0; colours && i < count; ++i)
        SetColor(i, Color(colours[i][0], colours[i][1], colours[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& colour)
{
    NoteDrawChange();
    if (index < 0) {
        NIMBO_LOG(LogWarning, "colour index %d ignored", index);
        return;
    }
    // Gaps are filled with default colours: setting index 5 in a list of two creates entries 2 to
    // 4 as well.
    if (static_cast<size_t>(index) >= m_colors.size())
        m_colors.resize(static_cast<size_t>(index) + 1);
    m_colors[static_cast<size_t>(index)] = colour;
    MarkDirty();
}

Color Widget::GetColorOr(int index, const Color& fallback) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_colors.size())
        return fallback;
    return m_colors[static_cast<size_t>(index)];
}

const Color& Widget::GetColor(int index) const
{
    // Static, so the returned reference outlives the call. A reference into the list, by contrast,
    // holds only until the list is resized or cleared.
    static const Color defaultColor;
    if (index < 0 || static_cast<size_t>(index) >= m_colors.size())
        return defaultColor;
    return m_colors[static_cast<size_t>(index)];
}

void Widget::SetInputDisabled(bool disabled)
{
    NoteDrawChange();
    if (disabled != m_disabled) {
        m_disabled = disabled;
        if (disabled && m_manager)
            m_manager->ForgetWidget(this);
        MarkDirty();
    }
    // Runs even if the widget was already enabled: a pointer resting on it sends no move, so the
    // hover is updated from the last known position.
    if (!disabled && m_manager) {
        const int x = m_manager->GetLastPointerX();
        const int y = m_manager->GetLastPointerY();
        if (ContainsPoint(static_cast<float>(x), static_cast<float>(y)))
            m_manager->UpdateHover(x, y);
    }
}

void Widget::SetPointerCursor(bool hand)
{
    if (m_manager)
        GetWidgetServices().SetCursorIndex(hand ? 1 : 0);
}

void Widget::ResizeToRect(const WidgetRect& rect)
{
    Resize(static_cast<float>(rect.x), static_cast<float>(rect.y), rect.width, rect.height);
}

void Widget::Resize(float x, float y, int width, int height)
{
    // An unchanged rectangle causes no redraw, so callers may set the same place every frame.
    if (x == m_x && y == m_y && width == m_width && height == m_height)
        return;
    NoteDrawChange();
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    MarkDirty();
}

void Widget::MoveTo(float x, float y)
{
    Resize(x, y, m_width, m_height);
}

void Widget::DrawOverlayPass(Graphics& graphics, int /*priority*/)
{
    DrawOverlay(graphics);
}

void Widget::OnPointerPress(int /*x*/, int /*y*/, int buttonIndex, int /*clickCount*/)
{
    if (buttonIndex != 0 || !m_pressCallback)
        return;
    // The callback may replace itself; run a copy.
    PressCallback callback = m_pressCallback;
    callback(this);
}

void Widget::OnPointerDown(int x, int y, int code)
{
    int index = 0;
    int count = 0;
    TranslateButtonCode(code, index, count);
    OnPointerPress(x, y, index, count);
}

void Widget::OnPointerUp(int x, int y, int code)
{
    // The position-only handler runs before the one that receives button and click count.
    OnPointerUpAt(x, y);
    int index = 0;
    int count = 0;
    TranslateButtonCode(code, index, count);
    OnPointerRelease(x, y, index, count);
}

int Widget::DigitCount(int number) const
{
    // Starts at 1 so that 0 still takes one digit; 347 is divided to 34 and then 3, which gives 3.
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

void Widget::DrawNumber(Graphics& graphics, int number, float x, float y, const std::shared_ptr<Image>& digits,
                        float spacing)
{
    if (!digits)
        return;
    const float cellWidth = digits->GetWidthF() / 10.0f;
    const float cellHeight = digits->GetHeightF();
    const int count = DigitCount(number);
    // Wide enough for the ten digits of the largest int.
    long long divisor = 1;
    // Starts one power too high, because the loop below divides before use. For 347 it is 1000,
    // then 100, 10 and 1 pick out 3, 4 and 7.
    for (int i = 0; i < count; ++i)
        divisor *= 10;
    float offset = 0.0f;
    for (int i = 0; i < count; ++i) {
        divisor /= 10;
        const int digit = static_cast<int>((number / divisor) % 10);
        Graphics cell(graphics);
        cell.ClipRect(x + offset, y, cellWidth, cellHeight);
        // The strip holds ten equal cells, 0 to 9. It is shifted left until the wanted cell lies
        // in the clip: with cells 12 wide, digit 4 moves it by 48.
        cell.DrawImage(digits, x + offset - static_cast<float>(digit) * cellWidth, y);
        offset += cellWidth + spacing;
    }
}

bool Widget::ContainsPoint(float x, float y) const
{
    // The right and bottom edges are excluded, so neighbours that touch do not both claim a point.
    // At x 10 with width 20, 10 is inside and 30 is not.
    return x >= m_x && x < m_x + static_cast<float>(m_width) && y >= m_y && y < m_y + static_cast<float>(m_height);
}

WidgetRect Widget::GetInsetRect() const
{
    // The position is cut to whole numbers before the inset is added: x 10.7 with a left inset of
    // 5 gives 15. Width 100 with 5 on both sides gives 90. Insets larger than the widget give a
    // negative size, which contains no point.
    return {static_cast<int>(m_x) + m_insets.left, static_cast<int>(m_y) + m_insets.top,
            m_width - m_insets.right - m_insets.left, m_height - m_insets.bottom - m_insets.top};
}

bool Widget::InsetContainsPoint(int x, int y) const
{
    const WidgetRect r = GetInsetRect();
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

ScreenLayout Widget::GetScreenLayout() const
{
    return GetWidgetServices().DefaultScreenLayout();
}

std::shared_ptr<Widget> Widget::GetSharedSelf() const
{
    // Empty until BindSelf has run, and again once the last owner has let go, so callers must test
    // it.
    return std::dynamic_pointer_cast<Widget>(m_self.lock());
}

std::shared_ptr<Widget> Widget::GetParentWidget() const
{
    if (!m_parent)
        return nullptr;
    return std::dynamic_pointer_cast<Widget>(m_parent->LockSelf());
}

void Widget::RequestOverlayPass(int priority)
{
    if (m_manager)
        m_manager->QueueOverlayPass(this, priority);
}

void Widget::LoadResourceGroups()
{
    std::vector<std::string> groups;
    std::vector<std::string> atlases;
    // The flag stays set here, so activation after the loading screen lists the first-time groups
    // again and finds their handles held. ReleaseResourceGroups ends that phase; the OS service
    // can end it at once.
    if (m_firstActivation) {
        auto os = System::GetOSServices();
        if (os && os->IsFirstTimeGroupsForbidden())
            m_firstActivation = false;
        else
            GetFirstTimeResourceGroups(groups, atlases);
    }
    GetResourceGroups(groups, atlases);
    if (groups.empty())
        return;

    auto resources = System::GetResourceManager();
    if (!resources) {
        NIMBO_LOG(LogWarning, "no resource manager to load %s", groups.front().c_str());
        return;
    }
    bool queued = false;
    for (const std::string& name : groups) {
        std::shared_ptr<cResInstance> handle;
        // A held handle is reused, so a repeated activation acquires nothing new. Once the groups
        // are loaded, nothing is queued and the method ends before the atlases.
        auto held = m_resourceGroups.find(name);
        if (held != m_resourceGroups.end())
            handle = held->second;
        else if ((handle = resources->AcquireGroup(name)))
            m_resourceGroups[name] = handle;
        if (!handle) {
            NIMBO_LOG(LogWarning, "unknown resource group %s", name.c_str());
            return;
        }
        if (!handle->IsLoaded()) {
            handle->QueueLoad();
            queued = true;
        }
    }
    if (!queued)
        return;
    for (const std::string& atlas : atlases)
        resources->LoadAtlases(atlas);
    StartQueuedGroupLoading();
}

void Widget::ReleaseResourceGroups()
{
    // Ends the first-time phase and drops its handles. The names are asked for again, so an
    // override must list the same groups as it did for loading, or their handles stay in the map.
    m_firstActivation = false;
    std::vector<std::string> groups;
    std::vector<std::string> atlases;
    GetFirstTimeResourceGroups(groups, atlases);
    for (const std::string& name : groups)
        m_resourceGroups.erase(name);
}

bool Widget::ReleaseAllGroups()
{
    // Collected before the map is cleared, because the handles are needed to ask. The screen
    // manager uses the answer to decide whether releasing this screen was enough. The
    // first-activation flag is left alone.
    bool anyLoaded = false;
    for (const auto& entry : m_resourceGroups)
        anyLoaded = anyLoaded || (entry.second && entry.second->IsLoaded());
    m_resourceGroups.clear();
    return anyLoaded;
}

void Widget::RemoveFromParent()
{
    if (m_parent)
        m_parent->RemoveWidget(this);
    // Cleared here as well, so a second call does nothing.
    m_parent = nullptr;
}

} // namespace Nimbo
