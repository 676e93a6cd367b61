// Layout groups: "...Layout" definitions that stack buttons in a column or a row which closes up over hidden ones.
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"

#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/ParamList.h"
#include "engine/core/TextUtils.h"

#include <cmath>

namespace Nimbo {

namespace {

// Codes of "align", "valign" and "placement"; false for a value that names none.
bool AlignCode(const std::string& value, std::int32_t& code)
{
    // The codes are bits: 1 and 2 here, 4 and 8 in VAlignCode, so both fit into one number and top
    // right is 4 | 2 = 6. An unknown word leaves code untouched, which ParseLayouts relies on to
    // keep the value in force.
    if (value == "left")
        code = 1;
    else if (value == "right")
        code = 2;
    else if (value == "center" || value.empty())
        code = 0;
    else
        return false;
    return true;
}

bool VAlignCode(const std::string& value, std::int32_t& code)
{
    if (value == "top")
        code = 4;
    else if (value == "bottom")
        code = 8;
    else if (value == "center" || value.empty())
        code = 0;
    else
        return false;
    return true;
}

bool PlacementCode(const std::string& value, std::int32_t& code)
{
    // Unlike the two above, an empty value is refused here, so a group without "placement" takes
    // the fallback of 1.
    if (value == "position")
        code = 0;
    else if (value == "position_and_size")
        code = 1;
    else
        return false;
    return true;
}

bool IsLayoutName(const std::string& name)
{
    static const std::string suffix = "Layout";
    // At least one character must stand before the suffix: "MenuLayout" passes, "Layout" alone
    // does not. The length check comes first because the subtraction would wrap round on a shorter
    // name.
    return name.size() >= 7 && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// Rebuilds all groups from the scene's variables. Only button names are stored, and ApplyLayouts
// looks them up each time, so the buttons need not exist yet.
void TButtonController::ParseLayouts()
{
    m_layoutGroups.clear();
    if (!m_scene)
        return;
    for (const auto& variable : m_scene->GetAllVariables()) {
        if (!variable)
            continue;
        std::string name;
        variable->GetString("name", name, "");
        if (!IsLayoutName(name))
            continue;
        std::string type;
        variable->GetString("type", type, "");
        LayoutGroup group;
        if (type == "vertical_flow")
            group.type = kVerticalFlow;
        else if (type == "horizontal_flow")
            group.type = kHorizontalFlow;
        else
            continue;

        std::string align, valign, placement, items;
        variable->GetString("align", align, "");
        variable->GetString("valign", valign, "");
        variable->GetString("placement", placement, "");
        variable->GetFloat("offset", group.offset, 0.0f);
        variable->GetString("items", items, "");
        float x = 0;
        float y = 0;
        variable->GetFloat("x", x, 0.0f);
        variable->GetFloat("y", y, 0.0f);
        variable->GetFloat("width", group.width, 0.0f);
        variable->GetFloat("height", group.height, 0.0f);
        // A flow that starts or steps by no finite number would move its buttons there.
        group.x = std::isfinite(x) ? x : 0.0f;
        group.y = std::isfinite(y) ? y : 0.0f;
        if (!std::isfinite(group.offset))
            group.offset = 0.0f;
        std::int32_t alignCode = 0;
        std::int32_t valignCode = 0;
        if (!AlignCode(align, alignCode))
            alignCode = 0;
        if (!VAlignCode(valign, valignCode))
            valignCode = 0;
        group.alignment = valignCode | alignCode;
        if (!PlacementCode(placement, group.placement))
            group.placement = 1;

        ParamList assignments;
        // A list that cannot be parsed drops its whole group.
        if (!assignments.Parse(items))
            continue;
        // The assignments are read in order, and these three hold what applies to the items that
        // follow. With placement "position", item a, placement "position_and_size", item b, the
        // first item gets 0 and the second 1.
        std::int32_t currentPlacement = group.placement;
        std::int32_t currentAlign = alignCode;
        std::int32_t currentVAlign = valignCode;
        for (const auto& assignment : assignments) {
            if (assignment.first == "align") {
                AlignCode(assignment.second, currentAlign);
            } else if (assignment.first == "valign") {
                VAlignCode(assignment.second, currentVAlign);
            } else if (assignment.first == "placement") {
                PlacementCode(assignment.second, currentPlacement);
            } else if (assignment.first == "item") {
                LayoutItem item;
                // Names joined by commas share one slot of the flow, for buttons that take turns
                // in the same place.
                SplitText(assignment.second, item.names, ",", true);
                item.placement = currentPlacement;
                item.alignment = group.alignment | currentVAlign | currentAlign;
                group.items.push_back(std::move(item));
            }
        }
        m_layoutGroups.push_back(std::move(group));
    }
}

// Walks each group from its start and gives every slot with a shown button the next place.
// Starting at y 100 with an offset of 40, items A, B and C stand at 100, 140 and 180; with B
// hidden, C moves up to 140.
void TButtonController::ApplyLayouts()
{
    for (const LayoutGroup& group : m_layoutGroups) {
        if (group.type != kVerticalFlow && group.type != kHorizontalFlow)
            continue;
        const bool vertical = group.type == kVerticalFlow;
        float running = vertical ? group.y : group.x;
        for (const LayoutItem& item : group.items) {
            bool shown = false;
            for (const std::string& name : item.names) {
                auto button = LookupButtonByName(name);
                if (!button)
                    continue;
                auto clip = button->GetLayoutClip();
                if (!clip)
                    clip = button->GetButtonClip();
                // A hidden button is neither moved nor counted, which is what closes the gap.
                if (!clip || !button->IsShown())
                    continue;
                // Only the coordinate along the flow is replaced; the other one stays where the
                // clip has it.
                NimboVector2 world = clip->GetWorldPosition();
                if (vertical)
                    world.y = running;
                else
                    world.x = running;
                // A clip standing in its place already is not placed again: that would hand the same matrices
                // down its clips on every frame.
                if (!clip->StandsAt(world.x, world.y))
                    clip->SetWorldPosition(world.x, world.y);
                shown = true;
            }
            // One step per slot, however many of its buttons are shown.
            if (shown)
                running += group.offset;
        }
    }
}

} // namespace Nimbo
