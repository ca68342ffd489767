#include "tools/output/sqlite_output.h"

#include "tools/output/formatter.h"
#include "tools/output/output_options.h"
#include "zshared/values/sql/query_result.h"

namespace ZCLI {

void executeSqliteStatement(tqr::zsql::I_SqliteStatement& statement, ZCLI_Args& args,
                            ZCLI_SqliteRunState& state) {
  statement.Prepare();
  tqr::smart_ptr<tqr::zsql::SqliteQueryResult> result = statement.SqlQuery(1);
  if (!result) return;
  if (result->hasType(tqr::zsql::kSqliteResult_Cursor)) {
    tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor = result->get_Cursor();
    if (cursor && cursor->get_ColumnCount() != 0) {
      state.printedResult = true;
      ZCLI_OutputScope scope(state.pager);
      createFormatter(outputFormat(args))->renderSqliteCursor(cursor, args);
    } else if (!state.printedResult) {
      state.status = 2;
    }
  } else if (result->hasType(tqr::zsql::kSqliteResult_AffectedRecords)) {
    int64_t affected = result->get_AffectedRecords();
    if (affected > 0) state.affected += static_cast<uint64_t>(affected);
  }
}

}  // namespace ZCLI
