#pragma once
// The cursor manager of the game window: system cursors for the standard shapes, two built-in hand cursors and
// cursors built from game images through the platform's cursor service.

#include "engine/ui/CursorManager.h"
#include "platform/CursorService.h"

#include <map>
#include <memory>

namespace Nimbo {

class WinCursorManager : public ICursorManager
{
public:
    explicit WinCursorManager(std::shared_ptr<Platform::CursorService> service);
    ~WinCursorManager() override;

    int Update() override;
    bool NeedsSoftwareCursor() override;
    void ShowSystemCursor() override;
    void HideUnlessCustom() override;
    void ShowArrow() override;
    void SetShape(int index) override;
    void CreateBuiltinCursors() override;
    void DestroyBuiltinCursors() override;
    void SetCustomCursors(bool custom) override;
    bool SetCursorImages(int index, Image* cursorImage, Image* shapeImage) override;
    void SetCursorIndex(int index) override;

    bool IsCursorShown();
    // A cursor of the system cursor size from the image's opaque pixels (alpha above 60); none when the image
    // has no texture, no size, or is larger than the system cursor.
    Platform::CursorHandle MakeIcon(Image* image, int hotX, int hotY);

    Platform::CursorHandle GetCustomCursor(int index) const { return ValidIndex(index) ? m_custom[index] : 0; }
    Platform::CursorHandle GetShapeCursor(int index) const { return ValidIndex(index) ? m_shape[index] : 0; }
    Platform::CursorHandle GetHandCursor(int which) const { return (which == 0 || which == 1) ? m_hands[which] : 0; }

private:
    void HideSystemCursor();
    Platform::CursorHandle SystemShape(Platform::SystemCursor shape);
    Platform::CursorHandle MakeIconFor(Image* image);
    void DestroyIndex(int index);

    std::shared_ptr<Platform::CursorService> m_service;
    Platform::CursorHandle m_custom[kCursorCount] = {};
    Platform::CursorHandle m_shape[kCursorCount] = {};
    Platform::CursorHandle m_hands[2] = {};
    std::map<Platform::SystemCursor, Platform::CursorHandle> m_system;
};

} // namespace Nimbo
