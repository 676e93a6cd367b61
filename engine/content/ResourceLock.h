#pragma once
// The lock every image load holds, on the main thread or the resource loader's, seen from outside.

namespace Nimbo {

// How many threads wait for it now (its holder not counted): lets a test step the loader one picture at a time.
int CountResourceLockWaiters();

} // namespace Nimbo
