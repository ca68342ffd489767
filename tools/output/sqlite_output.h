// Running one SQLite statement and printing its result: a result set with
// columns is printed, one without columns (or none) marks the text's status
// 2 unless something was printed before, an affected count is summed for
// the session to print at the end.
#pragma once

#include <cstdint>

#include "tools/options/args.h"
#include "tools/output/output_options.h"
#include "zshared/values/sql/engine_databases.h"

namespace ZCLI {

struct ZCLI_SqliteRunState {
  bool printedResult = false;
  int32_t status = 0;
  uint64_t affected = 0;
  ZCLI_EPagerMode pager = ZCLI_EPagerMode::Auto;
};

void executeSqliteStatement(tqr::zsql::I_SqliteStatement& statement, ZCLI_Args& args,
                            ZCLI_SqliteRunState& state);

}  // namespace ZCLI
