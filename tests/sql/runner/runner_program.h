// The runner's command line, apart from the engine it runs on:
//
//   zsql_logic_test [--pass-rate] [--files-from-env <variable>] <file or folder>...
//
// Each file runs on a fresh engine from the factory; a folder stands for its
// .test files, in name order. The program tells every failure, then a count
// line per file, and exits 1 when a record failed. With --pass-rate it tells
// the share of records that passed instead, only the first failures of each
// file, and exits 0 unless a file could not be read. --files-from-env adds the
// folder the variable names; when it is unset or holds no .test file, and no
// other file is given, the program says so and exits 77 (skipped).
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sql/runner/engine_adapter.h"

namespace tqr::sqltest {

inline constexpr int kExitSkipped = 77;

using EngineFactory = std::function<std::unique_ptr<EngineAdapter>()>;

// arguments without the program's name.
int RunProgram(const std::vector<std::string>& arguments, const EngineFactory& openEngine, std::ostream& out);

}  // namespace tqr::sqltest
