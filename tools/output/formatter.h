// The formatter interface: one formatter is made for each printed result,
// carries no data and is destroyed right after it. The base class turns the
// native engine's result into a formatted cursor or an affected-row line.
#pragma once

#include <memory>

#include "tools/options/args.h"
#include "tools/output/formatted_cursor.h"
#include "tools/output/output_options.h"
#include "zshared/values/sql/query_result.h"

namespace ZCLI {

class ZCLI_I_Formatter {
 public:
  virtual ~ZCLI_I_Formatter() = default;
  virtual void renderQueryResult(tqr::smart_ptr<tqr::zsql::QueryResult> result, ZCLI_Args& args) = 0;
  virtual void renderSqliteCursor(tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor, ZCLI_Args& args) = 0;
  virtual ZCLI_EBinaryEncoding binaryEncoding() const = 0;
  virtual void render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) = 0;
};

class ZCLI_TextFormatterBase : public ZCLI_I_Formatter {
 public:
  void renderQueryResult(tqr::smart_ptr<tqr::zsql::QueryResult> result, ZCLI_Args& args) override;
  void renderSqliteCursor(tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor, ZCLI_Args& args) override;
};

std::unique_ptr<ZCLI_I_Formatter> createFormatter(ZCLI_EOutputFormat format);

// Whether the native result carries a count of changed rows to print. The
// engine marks every change statement's result as counting, also one that
// changed no rows; a count of 0 is none, so that a native change of no rows
// prints nothing, as one on SQLite and a key-value INSERT do.
bool hasAffectedCount(tqr::zsql::QueryResult const& result);

}  // namespace ZCLI
