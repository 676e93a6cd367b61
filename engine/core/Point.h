#pragma once

namespace Nimbo {

// An integer point; the member names are those stored in data files.
struct TPoint
{
    int mX = 0;
    int mY = 0;

    bool operator==(const TPoint& other) const { return mX == other.mX && mY == other.mY; }
    bool operator!=(const TPoint& other) const { return !(*this == other); }
};

} // namespace Nimbo
