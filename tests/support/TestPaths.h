#pragma once
// The folders the tests read from and write to, given to every test file. They are compiled into TestPaths.cpp
// alone, so that no other test object depends on where the tree was checked out.

extern "C" const char nimbo_test_source_dir[];
extern "C" const char nimbo_test_binary_dir[];
extern "C" const char nimbo_test_fixtures_dir[];

// The source tree, the build folder (the generated demo data lies there) and tests/fixtures.
#define NIMBO_SOURCE_DIR nimbo_test_source_dir
#define NIMBO_BINARY_DIR nimbo_test_binary_dir
#define NIMBO_FIXTURES_DIR nimbo_test_fixtures_dir
