#pragma once

#include "Renderer/Material.h"

namespace Nimbo {

// Two materials bound at once, combined by one operation.
class Combiner : public Material
{
public:
    enum Operation
    {
        Modulate = 0,
        Add = 1,
        Subtract = 2,
        FirstOnly = 3,
        SecondOnly = 4,
        OperationCount = 5
    };

    Combiner() { alphaMode = 2; }

    // True when the other is this combiner or either of its materials.
    bool IsSame(const Material* other) const override;

    // Back ends index their tables with the operation, so values outside the table are refused.
    bool SetOperation(int op);
    int GetOperation() const { return operation; }

    Material* first = nullptr;
    Material* second = nullptr;

protected:
    int operation = Modulate;
};

} // namespace Nimbo
