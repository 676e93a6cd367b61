#include "engine/core/OSFunctions.h"

#include "engine/core/ParamList.h"

namespace Nimbo {

// Kept apart from the other OS functions: it alone needs the parameter-list parser.
void ReportEvent(const std::string& /*category*/, const std::string& parameters)
{
    ParamList discarded;
    discarded.Parse(parameters);
}

} // namespace Nimbo
