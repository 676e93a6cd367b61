#pragma once
// The size of the primary display in pixels.

namespace Nimbo::Platform {

// False (and both sizes 0) when no display can be reached.
bool PrimaryScreenSize(int& width, int& height);

} // namespace Nimbo::Platform
