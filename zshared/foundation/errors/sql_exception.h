// The SQL layer's error base and its classes. Codes of class 50 are user
// errors whose message is their first parameter; the others are formatted.
#pragma once

#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

class xZSQLException : public xException {
 public:
  using xException::xException;
  xZSQLException() : xException(0x99000u) {}
  String get_ErrorString() const override;
};

TQR_ERROR_CLASS(xDynamicSQLError, xZSQLException, 0x07000)
TQR_ERROR_CLASS(xCardinalitySQLError, xZSQLException, 0x21000)
TQR_ERROR_CLASS(xDataSQLError, xZSQLException, 0x22000)
TQR_ERROR_CLASS(xDynSyntaxOrAccessSQLError, xZSQLException, 0x37000)
TQR_ERROR_CLASS(xSyntaxOrAccessSQLError, xZSQLException, 0x42000)
TQR_ERROR_CLASS(xUserError, xZSQLException, 0x50000)
TQR_ERROR_CLASS(xZSQL_Semantic, xZSQLException, 0x55000)
TQR_ERROR_CLASS(xCursorError, xZSQLException, 0x56000)
TQR_ERROR_CLASS(xBackupError, xZSQLException, 0x66000)
TQR_ERROR_CLASS(xScheduleError, xZSQLException, 0x67000)
TQR_ERROR_CLASS(xSqliteError, xZSQLException, 0x68000)
TQR_ERROR_CLASS(xSQLParserError, xZSQLException, 0x71000)
TQR_ERROR_CLASS(xDuckDBError, xZSQLException, 0x72000)
TQR_ERROR_CLASS(xServerError, xZSQLException, 0x74000)

}  // namespace tqr::zsql
