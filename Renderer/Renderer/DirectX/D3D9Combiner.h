#pragma once

#include "Renderer/Combiner.h"

namespace Nimbo {

// Two materials on consecutive texture stages, combined by the stage operations of the second one.
class D3D9Combiner : public Combiner
{
public:
    D3D9Combiner() = default;
    ~D3D9Combiner() override = default;

    int Reset() override { return 0; }
    bool Bind(int stage) override;
};

} // namespace Nimbo
