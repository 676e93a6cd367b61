#pragma once
// Pointer shapes: the standard system shapes, cursors made from pixels or from monochrome AND/XOR planes, and a
// display count as Windows keeps it (the pointer shows while the count is at least 0). The real service sits on
// SDL2; tests use the recording fake.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Nimbo::Platform {

// 0 is "no cursor".
using CursorHandle = std::uintptr_t;

enum class SystemCursor
{
    Arrow,
    IBeam,
    No,
    SizeAll,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    Wait,
    Help
};

class CursorService
{
public:
    virtual ~CursorService() = default;

    virtual CursorHandle CreateSystemCursor(SystemCursor shape) = 0;
    // Pixels 0xAARRGGBB, row by row; alpha 0 is transparent.
    virtual CursorHandle CreateColorCursor(const std::vector<std::uint32_t>& pixels, int width, int height, int hotX,
                                           int hotY) = 0;
    // Windows planes, one bit per pixel, most significant bit first, rows of width / 8 bytes: AND 1 and XOR 0 is
    // transparent, AND 0 takes the XOR bit as white (1) or black (0), AND 1 and XOR 1 inverts.
    virtual CursorHandle CreateMonochromeCursor(const std::uint8_t* andPlane, const std::uint8_t* xorPlane, int width,
                                                int height, int hotX, int hotY) = 0;
    virtual void DestroyCursor(CursorHandle cursor) = 0;
    virtual void SetCursor(CursorHandle cursor) = 0;
    // Raises (true) or lowers the display count by one and returns the new count.
    virtual int ShowCursor(bool show) = 0;
    // The largest cursor the system shows.
    virtual int CursorWidth() = 0;
    virtual int CursorHeight() = 0;
};

class SdlCursorService final : public CursorService
{
public:
    ~SdlCursorService() override;

    CursorHandle CreateSystemCursor(SystemCursor shape) override;
    CursorHandle CreateColorCursor(const std::vector<std::uint32_t>& pixels, int width, int height, int hotX,
                                   int hotY) override;
    CursorHandle CreateMonochromeCursor(const std::uint8_t* andPlane, const std::uint8_t* xorPlane, int width,
                                        int height, int hotX, int hotY) override;
    void DestroyCursor(CursorHandle cursor) override;
    void SetCursor(CursorHandle cursor) override;
    int ShowCursor(bool show) override;
    int CursorWidth() override { return 32; }
    int CursorHeight() override { return 32; }

private:
    int displayCount_ = 0;
};

class FakeCursorService final : public CursorService
{
public:
    struct Made
    {
        std::string kind; // "system", "color" or "mono"
        SystemCursor shape = SystemCursor::Arrow;
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0, hotX = 0, hotY = 0;
    };

    CursorHandle CreateSystemCursor(SystemCursor shape) override
    {
        Made m;
        m.kind = "system";
        m.shape = shape;
        return Add(m);
    }
    CursorHandle CreateColorCursor(const std::vector<std::uint32_t>& pixels, int width, int height, int hotX,
                                   int hotY) override
    {
        return Add(Made{"color", SystemCursor::Arrow, pixels, width, height, hotX, hotY});
    }
    CursorHandle CreateMonochromeCursor(const std::uint8_t*, const std::uint8_t*, int width, int height, int hotX,
                                        int hotY) override
    {
        return Add(Made{"mono", SystemCursor::Arrow, {}, width, height, hotX, hotY});
    }
    void DestroyCursor(CursorHandle cursor) override { alive.erase(cursor); }
    void SetCursor(CursorHandle cursor) override { current = cursor; }
    int ShowCursor(bool show) override { return displayCount += show ? 1 : -1; }
    int CursorWidth() override { return cursorSize; }
    int CursorHeight() override { return cursorSize; }

    bool Shown() const { return displayCount >= 0; }
    // What the pointer looks like now: "hidden", or the current cursor's description.
    std::string Look() const
    {
        if (!Shown())
            return "hidden";
        auto it = alive.find(current);
        if (it == alive.end())
            return "none";
        return it->second.kind == "system" ? "system " + std::to_string(int(it->second.shape))
                                           : it->second.kind + " " + std::to_string(current);
    }

    std::map<CursorHandle, Made> alive;
    CursorHandle current = 0;
    int displayCount = 0;
    int cursorSize = 32;

private:
    CursorHandle Add(const Made& m)
    {
        alive[++next_] = m;
        return next_;
    }
    CursorHandle next_ = 0;
};

} // namespace Nimbo::Platform
