#pragma once
// The work of the process entry: pick the package that game.ini names and hand over to the platform object.

#include <cstdint>
#include <functional>

// Runs the selected package; its result is the exit code.
using PackageRunner = std::function<int(int argc, char** argv, std::int32_t packageNumber)>;

// 1 after the "corrupted" message when game.ini is missing or names no registered package; else the runner's
// result.
int RunGameEntry(int argc, char** argv, const PackageRunner& run);
