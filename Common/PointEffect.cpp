/*
 * Shows a block of point texts by copying a template clip into a layer and filling its numbered
 * text lines in turn. Init has to succeed first, since it makes the clip that the other methods
 * work on. Each Add method then takes the next line or two and ends in Layout, which pulls the
 * grown block back onto the screen. Update animates the clip and counts its time down; expiry, a
 * second Init and the destructor all give the clip back through ReleaseClip.
 */
#include "Common/PointEffect.h"

#include "Common/GameScene.h"
#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr float kScreenWidth = 1024.0f;
constexpr float kScreenHeight = 768.0f;

// Empty for an empty clip and for one whose content is not text, so Layout can skip such lines.
std::shared_ptr<Nimbo::TRenderableString2> TextOf(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<Nimbo::TRenderableString2>(clip->GetContent()) : nullptr;
}

// Keeps a block of the given extent centred on `centre` inside [0, limit).
float ClampCentre(float centre, float extent, float limit)
{
    const float half = extent / 2.0f;
    if (centre - half < 0.0f)
        return half;
    // One more unit comes off at the far edge so that the block ends below the limit: centre 1000,
    // extent 100 and limit 1024 give 1024 - 50 - 1 = 973. At the near edge, centre 20 becomes 50.
    if (centre + half >= limit)
        return limit - half - 1.0f;
    return centre;
}

} // namespace

TPointEffect::~TPointEffect()
{
    ReleaseClip();
}

// Takes the clip out of its parent too, because dropping this reference alone would leave the copy
// in the layer. A second call finds no clip and does nothing.
void TPointEffect::ReleaseClip()
{
    if (!m_clip)
        return;
    if (auto parent = m_clip->GetParent())
        parent->RemoveChild(m_clip);
    m_clip.reset();
}

bool TPointEffect::Init(const std::shared_ptr<TPointEffect>& self, const std::shared_ptr<IGame>& game, float x, float y,
                        const std::string& templateName, int mode)
{
    m_self = self;
    m_game = game;
    m_mode = mode;

    std::shared_ptr<Nimbo::Scene> scene = GameSceneOf(game);
    if (!scene)
        return false;
    std::shared_ptr<Nimbo::Clip> templateClip = scene->FindClip("_library." + templateName);
    if (!templateClip)
        return false;
    std::shared_ptr<Nimbo::Clip> root = scene->GetRoot();
    std::shared_ptr<Nimbo::Clip> layer = root ? root->FindChild(templateName + "s") : nullptr;
    if (!layer)
        return false;

    // The old clip goes only once the template and the layer are found. A failure above keeps it,
    // though game and mode are already the new ones.
    ReleaseClip();
    m_clip = layer->AddCopyOf(templateClip);
    if (!m_clip)
        return false;
    // Several effects of one template live side by side in the layer; each clip gets a name of its own.
    static std::atomic<unsigned> s_serial{0};
    m_clip->SetName(templateClip->GetName() + Nimbo::FormatText("_%u", s_serial.fetch_add(1)));

    m_lineCount = 0;
    m_timeLeft = kLifetime;
    m_active = true;
    m_clip->SetWorldPosition(x, y);
    m_clip->SetScaleUniform(1.0f);
    return true;
}

void TPointEffect::Update(float frameTime)
{
    // Tested before the time is reduced, so the clip survives the update that takes the time below
    // zero and leaves on the next one.
    if (m_timeLeft < 0.0f) {
        ReleaseClip();
        m_active = false;
        return;
    }
    if (!m_clip)
        return;
    if (m_mode == 0) {
        m_timeLeft -= frameTime;
        const Nimbo::NimboVector2 position = m_clip->GetWorldPosition();
        // Smaller y is higher on the screen; over the full 1.48 seconds the block climbs about 52
        // units.
        m_clip->SetWorldPosition(position.x, position.y - kRiseSpeed * frameTime);
    } else {
        // The faster countdown ends a zoom after 1.48 / 1.8, about 0.82 seconds. With 0.74 left,
        // progress is 0.5, which gives scale 3.5 and alpha 0.5.
        m_timeLeft -= kZoomRate * frameTime;
        const float progress = (kLifetime - m_timeLeft) / kLifetime;
        m_clip->SetScale(progress * 5.0f + 1.0f, progress * 5.0f + 1.0f);
        Nimbo::SetClipAlphaRecursive(m_clip, 1.0f - progress);
    }
}

std::string TPointEffect::FormatPoints(int value)
{
    return value >= 1 ? "+" + std::to_string(value) : std::to_string(value);
}

std::shared_ptr<Nimbo::Clip> TPointEffect::NextLine(const Nimbo::Color& color)
{
    // Counted even when no text clip is found, so the next text still goes to its own line:
    // Line00.Text first, then Line01.Text.
    const int index = m_lineCount++;
    // An expired effect has given its clip back to the scene: a late line has nowhere to go.
    if (!m_clip)
        return nullptr;
    std::shared_ptr<Nimbo::Clip> line = m_clip->FindChild(Nimbo::FormatText("Line%02d.Text", index));
    if (line && line->GetParent())
        Nimbo::SetClipColorRecursive(line, color);
    return line;
}

void TPointEffect::SetValueText(int value, const Nimbo::Color& color)
{
    if (auto line = NextLine(color))
        Nimbo::SetClipText(line, FormatPoints(value));
}

void TPointEffect::SetKeyText(const std::string& key, const Nimbo::Color& color)
{
    if (auto line = NextLine(color))
        Nimbo::SetClipTextKey(line, key);
}

void TPointEffect::AddValueAndTextLine(int value, int count, int valueKind, const Nimbo::Color& color)
{
    SetValueText(value, color);
    const std::string key = FormatValue(valueKind);
    // Without an application the key itself is shown in place of the localised name.
    std::wstring name = Nimbo::Utf8ToWide(key);
    if (std::shared_ptr<TApplication> app = GameApplicationOf(m_game.lock()))
        name = app->GetText(key);
    if (auto line = NextLine(color))
        Nimbo::SetClipTextW(line, name + L" x " + std::to_wstring(count));
    Layout();
}

void TPointEffect::AddValueAndKeyLine(int value, int valueKind, const Nimbo::Color& color)
{
    SetValueText(value, color);
    SetKeyText(FormatValue(valueKind), color);
    Layout();
}

void TPointEffect::AddValueLine(int value, const Nimbo::Color& color)
{
    SetValueText(value, color);
    Layout();
}

void TPointEffect::AddKeyLine(const std::string& key, const Nimbo::Color& color)
{
    SetKeyText(key, color);
    Layout();
}

void TPointEffect::AddKindLine(int valueKind, const Nimbo::Color& color)
{
    AddKeyLine(FormatValue(valueKind), color);
}

void TPointEffect::Layout()
{
    if (!m_clip)
        return;
    float width = 0.0f;
    float lineHeight = 0.0f;
    for (int i = 0; i < m_lineCount; ++i) {
        auto text = TextOf(m_clip->FindChild(Nimbo::FormatText("Line%02d.Text", i)));
        if (!text)
            continue;
        const std::pair<float, float> size = Nimbo::MeasureTextSize(text->GetFont(), text->GetWideText());
        width = std::max(width, size.first);
        // Only the last line's height is needed, as the distance between the first and last lines
        // covers the ones before it.
        if (i == m_lineCount - 1)
            lineHeight = size.second;
    }

    const Nimbo::NimboVector2 position = m_clip->GetWorldPosition();
    const std::shared_ptr<Nimbo::Clip> firstChild = m_clip->GetChild(0);
    // The texts may lie above or below the clip's own origin; the first child's distance from it
    // stands for that shift.
    const float offset = firstChild ? firstChild->GetWorldPosition().y - position.y : 0.0f;

    float span = 0.0f;
    const auto firstLine = m_clip->FindChild("Line00.Text");
    const auto lastLine =
        m_lineCount > 0 ? m_clip->FindChild(Nimbo::FormatText("Line%02d.Text", m_lineCount - 1)) : nullptr;
    if (firstLine && lastLine)
        span = std::fabs(lastLine->GetWorldPosition().y - firstLine->GetWorldPosition().y);
    const float height = span + lineHeight;

    const float x = ClampCentre(position.x, width, kScreenWidth);
    // Clamps the place of the texts, then takes the shift off again to get the clip's position.
    // With the clip at y 10, offset -20 and height 40, the centre -10 is clamped to 20 and the
    // clip moves to 40.
    const float y = ClampCentre(position.y + offset, height, kScreenHeight) - offset;
    m_clip->SetWorldPosition(x, y);
}
