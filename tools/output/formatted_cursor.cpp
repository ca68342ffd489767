#include "tools/output/formatted_cursor.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "tools/console/console_output.h"
#include "tools/console/interrupt_watcher.h"
#include "tools/output/unicode_text.h"
#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/approximate/value_approximate.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/core/value_literal.h"

namespace ZCLI {
namespace {

std::u16string fromString(tqr::String const& text) {
  if (text.isEmpty()) return {};
  return std::u16string(text.begin(), static_cast<size_t>(text.length()));
}

// A column declared with its own scale, as DOUBLE(10,2), asks for that many
// decimals; only the types' default scale stands for "as precise as stored".
std::optional<uint16_t> declaredScale(tqr::I_Value& value, uint32_t type) {
  auto* real = static_cast<tqr::I_ValueApproximate*>(value.QueryInterface(tqr::kIID_I_ValueApproximate));
  if (!real) return std::nullopt;
  uint16_t const defaultScale = type == tqr::kTypeFloat ? 5 : 6;
  if (real->get_Scale() == defaultScale) return std::nullopt;
  return real->get_Scale();
}

// The number with that many decimals, unpadded (the table pads cells
// itself). The value's own fixed form is cut to 19 or 39 characters, which
// drops digits of a large number: FLOAT(6,1) showed 1e20 as 1000000020040877342.
std::u16string fixedText(double number, uint16_t scale) {
  // The integer digits of the largest double, a sign, a point and the decimals.
  std::string text(std::numeric_limits<double>::max_exponent10 + 4 + scale, '\0');
  auto [end, failure] =
      std::to_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed, scale);
  if (failure != std::errc()) return {};
  text.resize(static_cast<size_t>(end - text.data()));
  return utf8ToUtf16(text);
}

// The text of a value that is neither NULL nor binary. A real's own text
// form keeps six decimals, which shows 1e-10 as zero and cuts 1e300 short, so
// reals print as the shortest text that reads back the same; a Variant's and
// an array's own text are their stored bytes, so they print as what they hold.
ZCLI_Cell plainCell(tqr::I_Value& value, uint32_t type, ZCLI_EBinaryEncoding encoding) {
  tqr::String text;
  switch (type) {
    case tqr::kTypeFloat:
    case tqr::kTypeDouble:
      if (std::optional<uint16_t> scale = declaredScale(value, type))
        return {fixedText(value.get_Double(), *scale)};
      tqr::Value2StringAlg(type, &value, 0, text);
      return {fromString(text)};
    case tqr::kTypeArray:
      tqr::Value2StringAlg(type, &value, 0, text);
      return {fromString(text)};
    case tqr::kTypeVariant: {
      auto* variant = static_cast<tqr::I_ValueVariant*>(value.QueryInterface(tqr::kIID_I_ValueVariant));
      tqr::smart_ptr<tqr::I_Value> held = variant ? variant->get_VariantValue() : nullptr;
      if (!held || held->get_IsNull()) return nullCell();
      uint32_t const heldType = held->get_Type();
      if (heldType == tqr::kTypeFixedBinary || heldType == tqr::kTypeVarBinary)
        return {encodeBinary(held->begin(), static_cast<uint32_t>(held->end() - held->begin()), encoding)};
      // A Variant holds no Variant; were one nested, its literal keeps its own depth check.
      if (heldType == tqr::kTypeVariant) {
        tqr::Value2StringAlg(heldType, held.get(), 0, text);
        return {fromString(text)};
      }
      return plainCell(*held, heldType, encoding);
    }
    default:
      return {fromString(value.get_String(-1))};
  }
}

ZCLI_Cell nativeCell(tqr::I_Field& field, ZCLI_EBinaryEncoding encoding) {
  tqr::smart_ptr<tqr::I_Value> value = field.get_Value();
  if (!value || value->get_IsNull()) return nullCell();
  switch (field.get_Type()) {
    case tqr::kTypeFixedBinary:
    case tqr::kTypeVarBinary:
      return {encodeBinary(value->begin(), value->get_Length(), encoding)};
    case tqr::kTypeBLOB:
    case tqr::kTypePicture: {
      auto* blob = static_cast<tqr::I_FldBlob*>(field.QueryInterface(tqr::I_FldBlob::kInterfaceId));
      if (!blob) return {encoding == ZCLI_EBinaryEncoding::Hex ? u"" : u"<binary>"};
      std::vector<char> data(blob->get_DataSize(), 0);
      if (!data.empty()) blob->ReadData(data.data(), static_cast<uint32_t>(data.size()));
      return {encodeBinary(data.data(), static_cast<uint32_t>(data.size()), encoding)};
    }
    default:
      return plainCell(*value, field.get_Type(), encoding);
  }
}

ZCLI_Cell valueCell(tqr::smart_ptr<tqr::I_Value> const& value, bool binary, ZCLI_EBinaryEncoding encoding) {
  if (!value || value->get_IsNull()) return nullCell();
  uint32_t const type = value->get_Type();
  // SQLite keeps a BLOB in a column of any declared type or of none, and an
  // expression has no declared type: a binary value is encoded wherever it
  // stands, since its bytes read as text lose what they hold.
  if (type == tqr::kTypeFixedBinary || type == tqr::kTypeVarBinary)
    return {encodeBinary(value->begin(), value->get_Length(), encoding)};
  if (!binary) return plainCell(*value, type, encoding);
  // A column declared binary may hold a text or a number (SQLite keeps what
  // it is given): its bytes are those of its text, not of the value's storage.
  std::string const bytes = utf16ToUtf8(plainCell(*value, type, encoding).text);
  return {encodeBinary(bytes.data(), static_cast<uint32_t>(bytes.size()), encoding)};
}

}  // namespace

ZCLI_Cell nullCell() {
  return {u"NULL", true};
}

std::u16string encodeBinary(char const* bytes, uint32_t count, ZCLI_EBinaryEncoding encoding) {
  if (!bytes || count == 0) return {};
  if (encoding == ZCLI_EBinaryEncoding::Base64)
    return utf8ToUtf16(tqr::DataToBase64AsStdString(bytes, count, false));
  return u"\\x" + fromString(tqr::DataToHexString_Simple(bytes, count));
}

ZCLI_FormattedCursor CreateFormattedCursor(std::vector<std::u16string> columns, ZCLI_RowSteps steps) {
  ZCLI_FormattedCursor cursor;
  if (columns.empty()) return cursor;
  cursor.columns = std::move(columns);
  cursor.forEachRow = [steps = std::move(steps)](ZCLI_RowVisitor const& visitor) {
    // Rows that no one reads any more (the pager quit, the pipe closed) are
    // not made: a long result would go on to its last row for nothing.
    for (bool more = steps.first(); more; more = !outputUnread() && steps.next()) visitor(steps.read());
  };
  return cursor;
}

ZCLI_FormattedCursor CreateZarquineCursor(tqr::smart_ptr<tqr::zsql::I_Cursor> cursor,
                                          ZCLI_EBinaryEncoding encoding) {
  uint16_t count = cursor->get_FieldCount();
  std::vector<std::u16string> names;
  for (uint16_t i = 1; i <= count; ++i) {
    tqr::smart_ptr<tqr::I_Field> field = cursor->get_Field(i);
    names.push_back(field ? fromString(field->get_Name()) : std::u16string());
  }
  // The engine's cancel missed a statement whose result is being read: the
  // walk stops at the next row, as the statement would have.
  auto next = [cursor] {
    if (statementInterrupted()) throw tqr::xInterruptError(tqr::ERR_INTERRUPT_QUERY);
    return cursor->NextRecord_ODBC();
  };
  ZCLI_RowSteps steps{[cursor] { return cursor->FirstRecord_ODBC(); }, next,
                      [cursor, count, encoding] {
                        ZCLI_Row row;
                        row.reserve(count);
                        for (uint16_t i = 1; i <= count; ++i) {
                          tqr::smart_ptr<tqr::I_Field> field = cursor->get_Field(i);
                          row.push_back(field ? nativeCell(*field, encoding) : nullCell());
                        }
                        return row;
                      }};
  return CreateFormattedCursor(std::move(names), std::move(steps));
}

ZCLI_FormattedCursor CreateSqliteCursor(tqr::smart_ptr<tqr::zsql::I_SqliteCursor> cursor,
                                        ZCLI_EBinaryEncoding encoding) {
  uint32_t count = static_cast<uint32_t>(std::max(cursor->get_ColumnCount(), 0));
  std::vector<std::u16string> names;
  std::vector<bool> binary;
  for (uint32_t i = 0; i < count; ++i) {
    names.push_back(fromString(cursor->get_ColumnName(i)));
    tqr::String type = cursor->get_ColumnType(i);
    binary.push_back(type == "blob" || type == "BLOB");
  }
  ZCLI_RowSteps steps{[cursor] { return cursor->FirstRecord(); }, [cursor] { return cursor->NextRecord(); },
                      [cursor, count, binary, encoding] {
                        ZCLI_Row row;
                        row.reserve(count);
                        for (uint32_t i = 0; i < count; ++i)
                          row.push_back(valueCell(cursor->get_Value(i), binary[i], encoding));
                        return row;
                      }};
  return CreateFormattedCursor(std::move(names), std::move(steps));
}

}  // namespace ZCLI
