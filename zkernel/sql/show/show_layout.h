// The columns of a SHOW result and the writer of its rows. Each statement
// states its columns once, as a table of ShowColumn in the order clients read
// them, and names them by position through an enumeration beside the table;
// ShowRows creates the columns on the result table, takes every column's
// value object once and writes each row through them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_Table;
class I_Value;
}  // namespace tqr

namespace tqr::zsql {

enum class ShowKind : uint8_t {
  kVarChar,  // maximum length mLength, 2044 when 0
  kString,   // length mLength, 20 when 0
  kText,     // segment size mLength
  kBoolean,
  kShort,
  kUShort,
  kLong,
  kULong,
  kLLong,
  kULLong,
  kDateTime,
};

struct ShowColumn {
  char16_t const* mName;
  ShowKind mKind;
  uint32_t mLength = 0;
  bool mNullable = false;
  // A calculated column: the expression over the others that gives it.
  char16_t const* mMethod = nullptr;
};

using ShowLayout = std::span<ShowColumn const>;

class ShowRows {
 public:
  // Creates the layout's columns on the (empty) table.
  ShowRows(I_Table& table, ShowLayout layout);

  // Clears the record buffer: every column blank, a nullable one NULL.
  void NewRow();
  void AddRow();

  void PutText(size_t column, String const& text);
  void PutBool(size_t column, bool value);
  // Written by the column's kind (Short, UShort, Long, ULong, LLong or ULLong).
  void PutNumber(size_t column, int64_t value);
  void PutNull(size_t column);
  I_Value& ValueOf(size_t column) { return *mValues[column]; }

 private:
  I_Table& mTable;
  ShowLayout mLayout;
  std::vector<smart_ptr<I_Value>> mValues;
};

}  // namespace tqr::zsql
