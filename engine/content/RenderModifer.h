#pragma once
// Called around a clip's drawing: before its content and children draw and after them. No kind exists yet; the
// clip copies one along with itself when the kind can be copied.

#include <memory>

namespace Nimbo {

class Clip;
class Graphics;

class TRenderModifer
{
public:
    virtual ~TRenderModifer() = default;
    virtual void Before(Clip& clip, Graphics& graphics) = 0;
    virtual void After(Clip& clip, Graphics& graphics) = 0;
    // A new modifier, or none when the kind cannot be copied.
    virtual std::shared_ptr<TRenderModifer> Clone() const = 0;
};

} // namespace Nimbo
