/*
 * Matches a material against a combiner's inputs and validates its operation.
 */
#include "Renderer/Combiner.h"

#include "engine/core/Log.h"

namespace Nimbo {

bool Combiner::IsSame(const Material* other) const
{
    if (!other)
        return false;
    // Each input runs its own IsSame, so nested combiners are searched too.
    return other == this || (first && first->IsSame(other)) || (second && second->IsSame(other));
}

bool Combiner::SetOperation(int op)
{
    if (op < 0 || op >= OperationCount) {
        NIMBO_LOG(LogWarning, "combiner: operation %d ignored", op);
        return false;
    }
    operation = op;
    return true;
}

} // namespace Nimbo
