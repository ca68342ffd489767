#include "tools/output/formatter.h"

#include "tools/output/csv_formatter.h"
#include "tools/output/json_formatter.h"
#include "tools/output/table_formatter.h"

namespace ZCLI {

void ZCLI_TextFormatterBase::renderQueryResult(tqr::smart_ptr<tqr::zsql::QueryResult> result,
                                               ZCLI_Args& args) {
  if (!result) return;
  if (result->hasType(tqr::zsql::kQueryResult_Cursor)) {
    if (tqr::smart_ptr<tqr::zsql::I_Cursor> cursor = result->get_AsCursor())
      render(CreateZarquineCursor(cursor, binaryEncoding()), args);
  } else if (hasAffectedCount(*result)) {
    printAffectedCount(result->get_AsULong());
  }
}

bool hasAffectedCount(tqr::zsql::QueryResult const& result) {
  return result.hasType(tqr::zsql::kQueryResult_ULong) && result.get_AsULong() != 0;
}

void ZCLI_TextFormatterBase::renderSqliteCursor(tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor,
                                                ZCLI_Args& args) {
  if (cursor) render(CreateSqliteCursor(cursor, binaryEncoding()), args);
}

std::unique_ptr<ZCLI_I_Formatter> createFormatter(ZCLI_EOutputFormat format) {
  if (format == ZCLI_EOutputFormat::CSV) return std::make_unique<ZCLI_CSVFormatter>();
  if (format == ZCLI_EOutputFormat::JSON) return std::make_unique<ZCLI_JSONFormatter>();
  return std::make_unique<ZCLI_TableFormatter>();
}

}  // namespace ZCLI
