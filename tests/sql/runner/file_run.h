// Runs every record of one file on one engine, in file order, and tells each
// failure as "<file>:<line>: <what was expected> / <what came>". Conditions
// name engines: this one is "zarquine". A failure does not stop the run; a
// halt does. The engine is closed at the end, and a refused close fails the
// file.
#pragma once

#include <ostream>
#include <string_view>

#include "sql/runner/engine_adapter.h"

namespace tqr::sqltest {

inline constexpr std::string_view kEngineName = "zarquine";

// Statement and query records; a block that is no record and a refused
// close count as failed, a record after a halt as skipped.
struct RunCounts {
  int passed = 0;
  int failed = 0;
  int skipped = 0;
};

RunCounts RunFile(std::string_view fileName, std::string_view text, EngineAdapter& engine,
                  std::ostream& failures);

}  // namespace tqr::sqltest
