// A parsed SQL text that runs many times with other bind values (interface
// id 1910), made by I_SqlDatabase::Create. Values are bound by position from
// 1 into the current (last) row of a matrix of bind rows; a text with several
// rows runs once per row through SqlExecute. The text is parsed and prepared
// once and rerun while the database's schema stays unchanged. Once its
// database closes the statement is invalid: runs throw xFeatureError
// ERR_FEATURE_NOT_SUPPORTED "Using invalid SqlStatement".
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/sql/query_result.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr::zsql {

class I_SqlStatement : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1910;

  virtual const String& get_Query() const = 0;
  // Null once the statement is invalid.
  virtual smart_ptr<I_SqlDatabase> get_Database() const = 0;

  // Each stores the value at its position of the current row, a new value
  // of the bind's type where none is; NULL keeps the type of a value there.
  virtual void BindNull(uint32_t position) = 0;
  virtual void BindBoolean(uint32_t position, bool value) = 0;
  virtual void BindByte(uint32_t position, uint8_t value) = 0;
  virtual void BindUShort(uint32_t position, uint16_t value) = 0;
  virtual void BindShort(uint32_t position, int16_t value) = 0;
  virtual void BindULong(uint32_t position, uint32_t value) = 0;
  virtual void BindLong(uint32_t position, int32_t value) = 0;
  virtual void BindULLong(uint32_t position, uint64_t value) = 0;
  virtual void BindLLong(uint32_t position, int64_t value) = 0;
  virtual void BindFloat(uint32_t position, float value) = 0;
  virtual void BindDouble(uint32_t position, double value) = 0;
  virtual void BindString(uint32_t position, const String& value) = 0;
  // A FixedBinary of exactly `length` bytes.
  virtual void BindBinary(uint32_t position, const void* bytes, uint32_t length) = 0;
  // A copy of any value; NULL for a null pointer.
  virtual void BindValue(uint32_t position, smart_ptr<I_Value> value) = 0;

  // Forgets the bound values.
  virtual void Init() = 0;
  // A new current row, its values copies of the first row's.
  virtual void AddBindRow() = 0;
  // The rows become the matrix (kept, not copied).
  virtual void BindRows(smart_ptr<BindRows> rows) = 0;
  // Binds the values at positions 1, 2, ... of the current row.
  virtual void Bind(smart_ptr<BindValues> values) = 0;

  // A text bound with two or more rows is refused by the query forms.
  virtual smart_ptr<I_Cursor> SqlSelect(ECursorLocation location, ELockType lockType,
                                        ECursorDirection direction) = 0;
  // Once per row; the sum of the affected counts.
  virtual uint32_t SqlExecute() = 0;
  virtual smart_ptr<QueryResult> SqlQuery(ECursorLocation location, ELockType lockType,
                                          ECursorDirection direction) = 0;
  // The result's lists collect the warnings, tunes and outputs of the run.
  virtual smart_ptr<QueryResult> SqlQueryEx(uint16_t options, ECursorLocation location, ELockType lockType,
                                            ECursorDirection direction) = 0;

  // Detaches the statement from its database, which is closing.
  virtual void Invalidate() = 0;
};

}  // namespace tqr::zsql
