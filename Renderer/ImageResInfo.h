#pragma once

#include <vector>

namespace Nimbo {

// The cel animation of an image record. Times are in hundredths of a second, the unit of the manifests'
// delays and of the clocks that ask for a cel.
struct CelAnimation
{
    enum EAnimType
    {
        kNone = 0,
        kOnce = 1,
        kPingPong = 2,
        kLoop = 3
    };

    EAnimType type = kNone;
    int frameDelay = 1;
    int celCount = 1;
    std::vector<int> perFrameDelays;
    std::vector<int> frameMap; // cel indexes, in the order they are shown
    int totalTime = 0;

    // Fills in the cel count, the frame map of a ping-pong, the begin, end and turn delays and the total time
    // for a grid of `cels` cels.
    void Compute(int cels, int beginDelay, int endDelay, int pongDelay);
    // The cel shown at that time; a "once" animation stays on its last cel.
    int GetCel(int time) const;
    // The position whose delay holds the time, counted from the first frame.
    int GetCelForDelays(int time) const;
};

// The fields of the resource manager's image record that images read; its record builds on this one.
struct ImageResInfo
{
    virtual ~ImageResInfo() = default;

    float W = -1.0f; // logical width, -1 when not given
    float H = -1.0f;
    bool iPhoneSpecific = false;
    float iPhoneScale = 0.46875f;
    int rows = 1; // at least 1
    int cols = 1;
    float celWidth = 1.0f; // set when the image is loaded
    float celHeight = 1.0f;
    int hotSpotX = 0;
    int hotSpotY = 0;
    CelAnimation animation;
};

} // namespace Nimbo
