#pragma once
// The mark of a change in what a screen's drawing reads: a clip's place, look, content or children, a content's
// picture, frame or text, a widget's state, input. A screen that stood still, with no mark since its last pass,
// is shown from its kept frame without being drawn or probed. Whatever draws without marking its own changes
// marks one each time it draws, so that the next frame is probed again.
#include <atomic>

namespace Nimbo {

namespace DrawChangeDetail {
// Set from any thread (scenes are built on loader threads too); taken by the main loop once a frame.
inline std::atomic<bool> g_changed{true};
} // namespace DrawChangeDetail

inline void NoteDrawChange()
{
    // Read first: while the mark stands, threads that build scenes only read its cache line.
    if (!DrawChangeDetail::g_changed.load(std::memory_order_relaxed))
        DrawChangeDetail::g_changed.store(true, std::memory_order_relaxed);
}

// Whether a change was marked since the last call; clears the mark.
inline bool TakeDrawChange()
{
    return DrawChangeDetail::g_changed.exchange(false, std::memory_order_acq_rel);
}

} // namespace Nimbo
