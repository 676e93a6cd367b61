/*
 * Turns the delays and type of a cel animation into a timeline, then maps clock times onto cels.
 * Compute has to run first and again after an input changes, because lookups rely on the count,
 * map, delays and total it leaves in the struct.
 */
#include "Renderer/ImageResInfo.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Nimbo {
namespace {

// A grid larger than this would make a ping-pong frame map of billions of entries; no texture holds more
// cels than this anyway.
constexpr int kMaxCels = 65536;

void SetDelayAt(std::vector<int>& delays, int index, int value)
{
    if (index < 0)
        return;
    // Gaps opened by growing the list hold 0, which Compute later replaces with frameDelay.
    if (delays.size() <= size_t(index))
        delays.resize(size_t(index) + 1);
    delays[size_t(index)] = value;
}

int ClampToInt(std::int64_t value)
{
    return value > INT_MAX ? INT_MAX : int(value);
}

} // namespace

void CelAnimation::Compute(int cels, int beginDelay, int endDelay, int pongDelay)
{
    const int n = std::min(std::max(cels, 1), kMaxCels);
    celCount = n;
    frameDelay = std::max(frameDelay, 1);
    if (type == kPingPong && n > 1) {
        frameMap.clear();
        for (int i = 0; i < n; ++i)
            frameMap.push_back(i);
        // Both turning cels are left out on the way back: 4 cels give 0 1 2 3 2 1, so celCount
        // becomes 6.
        for (int i = n - 2; i >= 1; --i)
            frameMap.push_back(i);
    }
    if (!frameMap.empty())
        celCount = int(std::min<size_t>(frameMap.size(), INT_MAX));
    if (beginDelay > 0)
        SetDelayAt(perFrameDelays, 0, beginDelay);
    if (endDelay > 0)
        SetDelayAt(perFrameDelays, celCount - 1, endDelay);
    // Written last, so the turn delay wins where n - 1 is also the first or last position.
    if (pongDelay > 0 && type == kPingPong)
        SetDelayAt(perFrameDelays, n - 1, pongDelay);
    if (perFrameDelays.empty()) {
        totalTime = ClampToInt(std::int64_t(celCount) * frameDelay);
    } else {
        perFrameDelays.resize(size_t(celCount));
        std::int64_t total = 0;
        for (int& delay : perFrameDelays) {
            if (delay < 1)
                delay = frameDelay;
            total += delay;
        }
        totalTime = ClampToInt(total);
    }
    if (!frameMap.empty())
        frameMap.resize(size_t(celCount));
}

int CelAnimation::GetCel(int time) const
{
    const int count = std::max(celCount, 1);
    // Only kOnce holds its last cel; the other types wrap, kNone included.
    if (type == kOnce && time >= totalTime)
        return frameMap.empty() ? count - 1 : frameMap.back();
    if (totalTime <= 0)
        return 0;
    // A clock before the start shows the first frame.
    const int u = std::max(time, 0) % totalTime;
    const int position = perFrameDelays.empty() ? (u / std::max(frameDelay, 1)) % count : GetCelForDelays(u);
    if (frameMap.empty())
        return position;
    return position < int(frameMap.size()) ? frameMap[size_t(position)] : frameMap.back();
}

int CelAnimation::GetCelForDelays(int time) const
{
    const int last = std::max(celCount, 1) - 1;
    std::int64_t left = time;
    for (size_t i = 0; i < perFrameDelays.size(); ++i) {
        // A time equal to a delay belongs to the next position: with delays 5 and 3, time 5 gives
        // position 1.
        left -= perFrameDelays[i];
        if (left < 0)
            return std::min(int(i), last);
    }
    return last;
}

} // namespace Nimbo
