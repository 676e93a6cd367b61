#pragma once

#include "Renderer/Combiner.h"

namespace Nimbo {

// Two materials on consecutive texture stages, the second combined with the first by the texture environment.
class GlCombiner : public Combiner
{
public:
    int Reset() override { return 0; }
    bool Bind(int stage) override;
};

} // namespace Nimbo
