// The SQL layer's error base and its classes. Codes of class 50 are user
// errors whose message is their first parameter; the others are formatted.
#pragma once

#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

class xZSQLException : public xException {
 public:
  using xException::xException;
  xZSQLException() : xException(ERR_INTERNAL_ERROR) {}
  String get_ErrorString() const override;
};

TQR_ERROR_CLASS(xDynamicSQLError, xZSQLException, ERR_DYNAMIC_SQL_ERROR)
TQR_ERROR_CLASS(xCardinalitySQLError, xZSQLException, ERR_CARDINALITY_VIOLATION)
TQR_ERROR_CLASS(xDataSQLError, xZSQLException, ERR_DATA_EXCEPTION)
TQR_ERROR_CLASS(xDynSyntaxOrAccessSQLError, xZSQLException,
                ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION_DYNAMIC_SQL)
TQR_ERROR_CLASS(xSyntaxOrAccessSQLError, xZSQLException, ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION)
TQR_ERROR_CLASS(xUserError, xZSQLException, ERR_USER_EXCEPTION)
TQR_ERROR_CLASS(xZSQL_Semantic, xZSQLException, ERR_SQL_SEMANTIC_ERROR)
TQR_ERROR_CLASS(xCursorError, xZSQLException, ERR_CURSOR_EXCEPTION)
TQR_ERROR_CLASS(xBackupError, xZSQLException, ERR_BACKUP_EXCEPTION)
TQR_ERROR_CLASS(xScheduleError, xZSQLException, ERR_SCHEDULE_EXCEPTION)
TQR_ERROR_CLASS(xSqliteError, xZSQLException, ERR_SQLITE_EXCEPTION)
TQR_ERROR_CLASS(xSQLParserError, xZSQLException, ERR_SQL_PARSER_ERROR)
TQR_ERROR_CLASS(xDuckDBError, xZSQLException, ERR_DUCKDB_EXCEPTION)
TQR_ERROR_CLASS(xServerError, xZSQLException, ERR_SERVER_EXCEPTION)

}  // namespace tqr::zsql
