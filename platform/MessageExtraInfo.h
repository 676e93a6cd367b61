#pragma once
// The extra information of the window message being dispatched (mouse messages made from touch are marked).

#include <cstdint>

namespace Nimbo::Platform {

void SetMessageExtraInfo(std::uintptr_t info);
std::uintptr_t GetMessageExtraInfo();

} // namespace Nimbo::Platform
