#pragma once
// Decides once per frame what the pointer looks like: the arrow, a standard shape, a cursor built from a game
// image, or nothing while the game draws the cursor image itself.

#include "engine/core/Rect.h"

#include <cstdint>

namespace Nimbo {

class Graphics;
class Image;

class ICursorManager
{
public:
    static constexpr int kCursorCount = 20;

    ICursorManager() = default;
    ICursorManager(const ICursorManager&) = delete;
    ICursorManager& operator=(const ICursorManager&) = delete;
    virtual ~ICursorManager() = default;

    virtual int Update();
    virtual bool NeedsSoftwareCursor();
    virtual void ShowSystemCursor() {}
    virtual void HideUnlessCustom() {}
    virtual void ShowArrow() {}
    virtual void SetShape(int /*index*/) {}
    virtual void CreateBuiltinCursors() {}
    virtual void DestroyBuiltinCursors() {}
    virtual void SetCursorEnabled(bool enabled) { m_cursorEnabled = enabled; }
    virtual void SetCustomCursors(bool custom) { m_customCursors = custom; }
    virtual bool UsesCustomCursors();
    // False for an index outside 0-19. Images are not owned: the caller keeps them alive while they are set.
    virtual bool SetCursorImages(int index, Image* cursorImage, Image* shapeImage);
    virtual bool SetCursorImage(int index, Image* image) { return SetCursorImages(index, image, nullptr); }
    // A negative index is refused.
    virtual void SetCursorIndex(int index);
    virtual int GetCursorIndex() const { return m_currentIndex; }
    virtual void Draw(Graphics& graphics);

    void Tick(float seconds);
    TRect CelRect(Image* image) const;
    bool UseShapeCursor();

    bool IsCursorEnabled() const { return m_cursorEnabled; }
    bool GetCustomCursors() const { return m_customCursors; }
    float GetClock() const { return m_clock; }
    Image* GetCursorImage(int index) const { return ValidIndex(index) ? m_cursorImages[index] : nullptr; }
    Image* GetShapeImage(int index) const { return ValidIndex(index) ? m_shapeImages[index] : nullptr; }

    static bool ValidIndex(int index) { return index >= 0 && index < kCursorCount; }

protected:
    // The application is active, takes mouse input and the pointer is over the window.
    bool PointerBelongsToGame() const;
    bool HasCursorImage(int index) const { return GetCursorImage(index) != nullptr; }

    float m_clock = 0.0f;
    Image* m_cursorImages[kCursorCount] = {};
    Image* m_shapeImages[kCursorCount] = {};
    int m_currentIndex = 0;
    bool m_cursorEnabled = true;
    bool m_customCursors = true;
};

// The cel size, hot spot and animation frame of a cursor image. Images carry no cel records yet: an image is one
// cel with its hot spot in the middle.
float CursorCelWidth(const Image& image);
float CursorCelHeight(const Image& image);
int CursorHotSpotX(const Image& image);
int CursorHotSpotY(const Image& image);
int CursorAnimationFrame(const Image& image, int hundredths);

} // namespace Nimbo
