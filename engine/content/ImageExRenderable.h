#pragma once
// The picture content: one cel of an image's cel grid, animated through the image's record, optionally scrolled
// (texture panning) and snapped to whole pixels once it stands still. The image is held weakly and fetched
// again by path when its owners let it go.

#include "Renderer/Color.h"
#include "Renderer/DrawChange.h"
#include "engine/content/ClipContent.h"
#include "engine/content/KeyframeTargets.h"
#include "engine/core/Matrix3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Nimbo {

class Image;

// Forces linear filtering on for every picture content (SetFiltering ORs it in); off at start.
void SetImageForceFlag(bool on);
bool GetImageForceFlag();

class TImageExRenderable : public TUpdatable, public IKeyframeImageTarget
{
public:
    using EndCallback = std::function<void()>;

    explicit TImageExRenderable(const std::shared_ptr<Image>& image);
    explicit TImageExRenderable(const std::string& path);
    // For a path whose image the caller has just fetched from the resource manager (as the path constructor would).
    TImageExRenderable(const std::string& path, const std::shared_ptr<Image>& image);

    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    void SetInheritedColor(const Color& color) override;
    void Update(float seconds) override;
    // Only a running animation and a pan move on with time.
    bool HasUpdateWork() const override
    {
        return (m_animating && !m_paused) || m_panSpeedU != 0.0f || m_panSpeedV != 0.0f;
    }
    bool HitTestContent(float x, float y) const override { return HitTest(x, y); }
    // Drawing works out the cel of an animation and calls its end, and brings a time below zero back to zero.
    bool DrawsWithoutEffect() const override { return !m_animating && m_time >= 0.0f; }
    // Every setter marks a change (a colour only when it is another), and a draw that is not yet steady (see
    // GetSteadyDrawCount) marks the next.
    bool MarksDrawChanges() const override { return true; }

    void SetImage(const std::shared_ptr<Image>& image);
    void SetImagePath(const std::string& path) override;
    const std::string& GetImagePath() const { return m_path; }

    void SetStartFrame(int cel);
    void PlayAnimation() { SetStartFrame(0); }
    void Rewind();
    void Pause()
    {
        m_paused = true;
        NoteDrawChange();
    }
    void Resume()
    {
        const bool had = HasUpdateWork();
        m_paused = false;
        NoteDrawChange();
        if (!had && HasUpdateWork())
            StartsUpdating();
    }
    void StopAnimation()
    {
        m_animating = false;
        NoteDrawChange();
    }
    void SetReversed(bool on)
    {
        m_reversed = on;
        NoteDrawChange();
    }
    void SetShown(bool on)
    {
        m_shown = on;
        NoteDrawChange();
    }
    void SetColorGiven(bool on)
    {
        m_colorGiven = on;
        NoteDrawChange();
    }
    void SetColor(const Color& color);
    void SetAdditive(bool on)
    {
        m_drawMode = on ? 1 : 0;
        NoteDrawChange();
    }
    void SetUseAlpha(bool on)
    {
        m_useAlpha = on;
        NoteDrawChange();
    }
    void SetFiltering(bool on);
    void SetEndCallback(EndCallback callback) { m_endCallback = std::move(callback); }
    void SetPanSpeed(float u, float v)
    {
        const bool had = HasUpdateWork();
        m_panSpeedU = u;
        m_panSpeedV = v;
        NoteDrawChange();
        if (!had && HasUpdateWork())
            StartsUpdating();
    }
    void SetPanOffset(float u, float v)
    {
        m_panU = u;
        m_panV = v;
        NoteDrawChange();
    }
    void SetSourceRect(float x, float y, float width, float height);
    void SetTime(float seconds)
    {
        m_time = seconds;
        NoteDrawChange();
        if (!DrawsWithoutEffect())
            StartsDrawing();
    }

    // Cel size of the image, truncated; 0 without image.
    int GetWidth() const;
    int GetHeight() const;
    float GetCelWidth() const override;
    float GetCelHeight() const override;
    std::shared_ptr<Image> LockImage();
    Image* GetImagePointer() const;
    bool HitTest(float x, float y) const;

    int GetCurrentCel() const { return m_currentCel; }
    int GetStartCel() const { return m_startCel; }
    int GetCelCount() const { return m_celCount; }
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    bool IsAnimating() const { return m_animating; }
    bool IsPaused() const { return m_paused; }
    bool IsReversed() const { return m_reversed; }
    bool IsShown() const { return m_shown; }
    bool GetFiltering() const { return m_filtering; }
    bool GetUseAlpha() const { return m_useAlpha; }
    int GetDrawMode() const { return m_drawMode; }
    float GetTime() const { return m_time; }
    float GetPanU() const { return m_panU; }
    float GetPanV() const { return m_panV; }
    int GetSteadyDrawCount() const { return m_steadyDraws; }
    const Color& GetEffectiveColor() const { return m_effective; }
    const Color& GetOwnColor() const { return m_color; }
    const Color& GetInheritedColor() const { return m_inherited; }
    bool HasEndCallback() const { return static_cast<bool>(m_endCallback); }

private:
    // Cel size, grid, cel count and source rectangle from the image; every count is at least 1.
    void ReadGrid(const Image& image);
    std::shared_ptr<Image> FetchByPath() const;

    int16_t m_currentCel = 0;
    bool m_colorGiven = false;
    bool m_animating = false;
    bool m_shown = true;
    bool m_reversed = false;
    std::weak_ptr<Image> m_image;
    float m_srcX = 0, m_srcY = 0, m_srcWidth = 0, m_srcHeight = 0;
    float m_time = 0;
    int16_t m_columns = 1, m_rows = 1;
    float m_celWidth = 0, m_celHeight = 0;
    int16_t m_startCel = 0;
    int16_t m_celCount = 1;
    float m_panU = 0, m_panV = 0;
    float m_panSpeedU = 0, m_panSpeedV = 0;
    bool m_paused = false;
    bool m_filtering = true;
    bool m_useAlpha = true;
    Matrix3 m_lastMatrix;
    int m_steadyDraws = 100000;
    int m_drawMode = 0;
    Color m_color{255, 255, 255, 255};
    Color m_inherited{255, 255, 255, 255};
    Color m_effective{255, 255, 255, 255};
    EndCallback m_endCallback;
    std::string m_path;
};

} // namespace Nimbo
