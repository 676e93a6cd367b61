#pragma once
// The hotel's floating point text: the shared point effect names each line's value kind with the hotel's text key.

#include "Common/PointEffect.h"

class THotelPointEffect : public TPointEffect
{
public:
    // A copy of the library template "templateName" placed at the screen position (x, y); mode 0 rises, any other
    // zooms. Empty when the template or its layer is missing.
    static std::shared_ptr<TPointEffect> Create(const std::shared_ptr<IGame>& game, float x, float y,
                                                const std::string& templateName, int mode);
    ~THotelPointEffect() override;

    // The text key of a point kind 0..23; "UNKNOWN" for any other.
    static std::string PointsTextKey(int pointKind);
    std::string FormatValue(int valueKind) override { return PointsTextKey(valueKind); }
};
