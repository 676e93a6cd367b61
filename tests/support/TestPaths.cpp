/*
 * Defines each folder once, from macros that the build must supply.
 */
#include "tests/support/TestPaths.h"

extern "C" const char nimbo_test_source_dir[] = NIMBO_SOURCE_PATH;
extern "C" const char nimbo_test_binary_dir[] = NIMBO_BINARY_PATH;
extern "C" const char nimbo_test_fixtures_dir[] = NIMBO_FIXTURES_PATH;
