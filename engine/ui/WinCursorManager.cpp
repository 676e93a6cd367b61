/*
 * Chooses the system pointer's shape and visibility and owns the cursor handles behind it. Update
 * is the central path: it shows the arrow when the pointer is not the game's, hides the pointer
 * for touch without a mouse, and otherwise applies the current index through SetShape or
 * SetCursorIndex. Handles come from three sources: cursors made from images, the two drawn hands,
 * and system shapes created on demand. The destructor returns them all to the cursor service;
 * without a service no cursor is made or changed.
 */
#include "engine/ui/WinCursorManager.h"

#include "Renderer/Image.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/ui/InputManager.h"

#include <array>
#include <vector>

namespace Nimbo {

using Platform::CursorHandle;
using Platform::SystemCursor;

namespace {

constexpr int kHandSide = 32;
constexpr int kHiddenIndex = 11;
// Cursor pixels end up either opaque or absent: an alpha of 61 is drawn solid, one of 60 is
// dropped.
constexpr int kOpaqueAlpha = 60;

// '#' black, '.' white, anything else transparent; rows shorter than 32 are padded.
const char* const kPointingHand[] = {
    "",
    "",
    "",
    "          ##",
    "         #..#",
    "         #..#",
    "         #..#",
    "         #..#",
    "         #..###",
    "         #..#..###",
    "         #..#..#..##",
    "     ## #..#..#..#..#",
    "    #..##........#..#",
    "    #...#...........#",
    "     #..............#",
    "      #.............#",
    "      #............#",
    "       #...........#",
    "       #..........#",
    "        #.........#",
    "        #.........#",
    "        ###########",
};

const char* const kGrabbingHand[] = {
    "",
    "",
    "",
    "",
    "",
    "           ## ## ##",
    "          #..#..#..##",
    "          #..#..#..#.#",
    "       ## #..#..#..#..#",
    "      #..##...........#",
    "      #...............#",
    "       #..............#",
    "        #.............#",
    "        #............#",
    "         #...........#",
    "          #.........#",
    "          ###########",
};

// One bit per pixel, 32 * 32 / 8 = 128 bytes per plane. AND 1 with XOR 0 keeps the screen, AND 0
// with XOR 0 draws black, and AND 0 with XOR 1 draws white.
struct Planes
{
    std::array<std::uint8_t, kHandSide * kHandSide / 8> andPlane;
    std::array<std::uint8_t, kHandSide * kHandSide / 8> xorPlane;
};

template <std::size_t Rows> Planes PlanesFrom(const char* const (&art)[Rows])
{
    Planes planes;
    // Starts fully transparent, so spaces, short rows and rows below the drawing need no further
    // work.
    planes.andPlane.fill(0xFF);
    planes.xorPlane.fill(0x00);
    for (std::size_t y = 0; y < Rows; ++y) {
        for (int x = 0; x < kHandSide && art[y][x] != '\0'; ++x) {
            const char c = art[y][x];
            if (c != '#' && c != '.')
                continue;
            // Four bytes make a row, with the leftmost pixel in the highest bit. The pixel at x =
            // 10, y = 3 is in byte 3 * 4 + 1 = 13, bit 0x80 >> 2 = 0x20.
            const std::size_t byte = y * (kHandSide / 8) + std::size_t(x / 8);
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            planes.andPlane[byte] &= static_cast<std::uint8_t>(~bit);
            if (c == '.')
                planes.xorPlane[byte] |= bit;
        }
    }
    return planes;
}

// SetShape deals with indices 1, 2 and 11 before it gets here; other indices without a case show
// the help cursor.
SystemCursor StandardShape(int index)
{
    switch (index) {
    case 0:
        return SystemCursor::Arrow;
    case 3:
        return SystemCursor::IBeam;
    case 4:
        return SystemCursor::No;
    case 5:
        return SystemCursor::SizeAll;
    case 6:
        return SystemCursor::SizeNESW;
    case 7:
        return SystemCursor::SizeNS;
    case 8:
        return SystemCursor::SizeNWSE;
    case 9:
        return SystemCursor::SizeWE;
    case 10:
        return SystemCursor::Wait;
    default:
        return SystemCursor::Help;
    }
}

} // namespace

WinCursorManager::WinCursorManager(std::shared_ptr<Platform::CursorService> service) : m_service(std::move(service)) {}

WinCursorManager::~WinCursorManager()
{
    if (!m_service)
        return;
    for (int i = 0; i < kCursorCount; ++i)
        DestroyIndex(i);
    DestroyBuiltinCursors();
    for (const auto& entry : m_system)
        m_service->DestroyCursor(entry.second);
}

// Creates each system shape on first use and keeps it until the destructor. A failed creation is
// not stored, so the next request tries again.
CursorHandle WinCursorManager::SystemShape(SystemCursor shape)
{
    auto found = m_system.find(shape);
    if (found != m_system.end())
        return found->second;
    const CursorHandle made = m_service ? m_service->CreateSystemCursor(shape) : 0;
    if (made)
        m_system[shape] = made;
    return made;
}

// ShowCursor changes a display counter and returns its new value; the pointer shows while the
// counter is 0 or more. Lowering and raising it again reads the counter without a net change: from
// 0 the first call gives -1, and -1 + 1 = 0 means shown.
bool WinCursorManager::IsCursorShown()
{
    if (!m_service)
        return false;
    const int lowered = m_service->ShowCursor(false);
    m_service->ShowCursor(true);
    return lowered + 1 >= 0;
}

void WinCursorManager::ShowSystemCursor()
{
    if (!m_service || IsCursorShown())
        return;
    // The counter may be several steps below zero, so one call is not enough: from -3 it takes
    // three. The early return above keeps repeated calls from pushing the counter ever higher.
    while (m_service->ShowCursor(true) < 0) {
    }
}

void WinCursorManager::HideSystemCursor()
{
    if (!m_service || !IsCursorShown())
        return;
    while (m_service->ShowCursor(false) >= 0) {
    }
}

void WinCursorManager::HideUnlessCustom()
{
    if (!GetCustomCursor(m_currentIndex))
        HideSystemCursor();
}

void WinCursorManager::ShowArrow()
{
    if (m_service)
        m_service->SetCursor(SystemShape(SystemCursor::Arrow));
    ShowSystemCursor();
}

// Tries the image made for this index first, so an image can replace even the hidden index. After
// that come the built-in hands for 1 and 2, with the arrow as their fallback, and the standard
// shapes for the rest.
void WinCursorManager::SetShape(int index)
{
    if (!m_service)
        return;
    CursorHandle cursor = GetShapeCursor(index);
    if (!cursor) {
        if (index == kHiddenIndex) {
            HideSystemCursor();
            return;
        }
        if (index == 1 || index == 2)
            cursor = m_hands[index - 1];
        if (!cursor)
            cursor = SystemShape(index == 1 || index == 2 ? SystemCursor::Arrow : StandardShape(index));
    }
    m_service->SetCursor(cursor);
    ShowSystemCursor();
}

void WinCursorManager::CreateBuiltinCursors()
{
    if (!m_service)
        return;
    // Frees the earlier pair, so calling this again does not leak handles.
    DestroyBuiltinCursors();
    const Planes pointing = PlanesFrom(kPointingHand);
    const Planes grabbing = PlanesFrom(kGrabbingHand);
    // The hot spot (11, 4) lies in the tip of the pointing finger; the grabbing hand uses (15,
    // 10), inside the palm.
    m_hands[0] = m_service->CreateMonochromeCursor(pointing.andPlane.data(), pointing.xorPlane.data(), kHandSide,
                                                   kHandSide, 11, 4);
    m_hands[1] = m_service->CreateMonochromeCursor(grabbing.andPlane.data(), grabbing.xorPlane.data(), kHandSide,
                                                   kHandSide, 15, 10);
}

void WinCursorManager::DestroyBuiltinCursors()
{
    for (CursorHandle& hand : m_hands) {
        if (hand && m_service)
            m_service->DestroyCursor(hand);
        // Zeroing the handle prevents a second destroy and makes SetShape fall back to the arrow.
        hand = 0;
    }
}

void WinCursorManager::SetCustomCursors(bool custom)
{
    ICursorManager::SetCustomCursors(custom);
    // Applies the current index again, so that the new setting takes effect at once.
    SetCursorIndex(m_currentIndex);
}

// The index is not checked here and must lie within the tables, 0 to kCursorCount - 1.
void WinCursorManager::DestroyIndex(int index)
{
    for (CursorHandle* table : {m_custom, m_shape}) {
        if (table[index] && m_service)
            m_service->DestroyCursor(table[index]);
        table[index] = 0;
    }
}

// The hot spot is the middle of the cel plus the record's offsets: a cel 32 wide with a "HotSpotY"
// of -10 gives hotX = 16 - 10 = 6.
CursorHandle WinCursorManager::MakeIconFor(Image* image)
{
    if (!image)
        return 0;
    // The record's "HotSpotY" shifts the hot spot sideways and "HotSpotX" up and down, as the cursor data expects.
    const int hotX = static_cast<int>(CursorCelWidth(*image) / 2.0f) + CursorHotSpotY(*image);
    const int hotY = static_cast<int>(CursorCelHeight(*image) / 2.0f) + CursorHotSpotX(*image);
    return MakeIcon(image, hotX, hotY);
}

bool WinCursorManager::SetCursorImages(int index, Image* cursorImage, Image* shapeImage)
{
    if (!ICursorManager::SetCursorImages(index, cursorImage, shapeImage))
        return false;
    // With two null images the existing cursors stay. With one, both old cursors go and the
    // missing image leaves its slot empty.
    if (cursorImage || shapeImage) {
        DestroyIndex(index);
        m_custom[index] = MakeIconFor(cursorImage);
        m_shape[index] = MakeIconFor(shapeImage);
    }
    return true;
}

void WinCursorManager::SetCursorIndex(int index)
{
    if (index < 0) {
        ICursorManager::SetCursorIndex(index); // refused, with a log line
        return;
    }
    ICursorManager::SetCursorIndex(index);
    // When custom cursors are off, only the index is recorded and the system pointer is left as it
    // is.
    if (!UsesCustomCursors() || !m_service)
        return;
    if (CursorHandle custom = GetCustomCursor(index)) {
        m_service->SetCursor(custom);
        ShowSystemCursor();
    } else {
        HideSystemCursor();
    }
}

// A custom system cursor for the current index already stands in for the drawn one, so both are
// not shown together.
bool WinCursorManager::NeedsSoftwareCursor()
{
    return ICursorManager::NeedsSoftwareCursor() && !GetCustomCursor(m_currentIndex);
}

int WinCursorManager::Update()
{
    if (!PointerBelongsToGame()) {
        ShowArrow();
        return 0;
    }
    auto input = System::GetInputManager();
    // The order matters: the arrow for a pointer outside the game comes before this, and touch
    // hiding comes before any shape is applied.
    if (input && !input->HasMouse() && input->IsTouchActive()) {
        HideSystemCursor();
        return 0;
    }
    if (UseShapeCursor())
        SetShape(m_currentIndex);
    else if (m_cursorEnabled)
        SetCursorIndex(m_currentIndex);
    else
        HideSystemCursor();
    return 0;
}

CursorHandle WinCursorManager::MakeIcon(Image* image, int hotX, int hotY)
{
    if (!m_service || !image || !image->HasTexture())
        return 0;
    const int width = image->width;
    const int height = image->height;
    const int side = m_service->CursorWidth();
    const int tall = m_service->CursorHeight();
    // Images are never scaled down: one larger than the system cursor in either direction yields
    // no handle.
    if (width <= 0 || height <= 0 || width > side || height > tall)
        return 0;
    std::vector<std::uint32_t> bits(std::size_t(width) * std::size_t(height));
    if (!image->GetBits(bits.data(), static_cast<int>(bits.size() * 4))) {
        NIMBO_LOG(LogWarning, "cursor image %s cannot be read", image->sourcePath.c_str());
        return 0;
    }
    // The image sits in the top left corner of a system-sized cursor; pixels not copied stay 0,
    // which is transparent.
    std::vector<std::uint32_t> pixels(std::size_t(side) * std::size_t(tall), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = bits[std::size_t(y) * width + x];
            // For example, 0x80123456 has alpha 128, above 60, and becomes 0xFF123456.
            if ((p >> 24) > kOpaqueAlpha)
                pixels[std::size_t(y) * side + x] = 0xFF000000u | (p & 0x00FFFFFFu);
        }
    }
    return m_service->CreateColorCursor(pixels, side, tall, hotX, hotY);
}

} // namespace Nimbo
