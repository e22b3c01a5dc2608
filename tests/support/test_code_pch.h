// The headers most test files include, compiled once for every test program
// (see compile_as_test_code in tests/CMakeLists.txt): gtest alone is most of
// what a small test file costs the compiler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
