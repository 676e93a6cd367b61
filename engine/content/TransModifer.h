#pragma once
// A procedural motion on top of a clip's own transform. The clip advances it in its update and applies its matrix
// first, in the clip's own space, when it draws; the clip's stored position, rotation and scale never change.

#include "engine/core/Matrix3.h"

#include <memory>

namespace Nimbo {

class TTransModifer
{
public:
    virtual ~TTransModifer() = default;
    virtual Matrix3 GetMatrix() const = 0;
    virtual void Update(float seconds) = 0;
    virtual void Reset() = 0;
    // A member-wise copy of the same kind.
    virtual std::shared_ptr<TTransModifer> Clone() const = 0;
};

} // namespace Nimbo
