#include "platform/MessageExtraInfo.h"

namespace Nimbo::Platform {

namespace {
// Messages are dispatched on the main thread only.
std::uintptr_t g_extraInfo = 0;
} // namespace

void SetMessageExtraInfo(std::uintptr_t info)
{
    g_extraInfo = info;
}
std::uintptr_t GetMessageExtraInfo()
{
    return g_extraInfo;
}

} // namespace Nimbo::Platform
