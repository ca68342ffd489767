// The registry of named self-check units that check programs written against
// the library fill before their checks run, and the unit name made from a
// source path.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zshared/quon/text/string.h"

namespace quon::internal {

struct test_unit_initializer {
  // One check of the unit: its name and a value for the unit's runner,
  // copied unchanged.
  std::vector<std::pair<String, intptr_t>> checks;
  String unit;
};

// The process-wide list, made empty on first use. Units are added before
// checks run; adding is not synchronised.
std::vector<test_unit_initializer>& test_units_initializers();

// The path without the extension of its last component, with '/' for '\'
// and every leading "../" removed: "..\..\src\x.cpp" gives "src/x".
String generate_test_unit_name(char const* path);

}  // namespace quon::internal
