// The names the full-text indexes use inside a table's embedded store, which
// field types they index, and the text they take of a field's value.
//
// An index's namespace is the decimal text of its 64-bit storage id, a
// field's key inside an index the decimal text of its 16-bit id: no sign, no
// leading zeros, no padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;

// The longest text, in UTF-8 bytes, that a field gives an index.
inline constexpr size_t kFtsMaxValueBytes = 1048576;

// 0 is xIndexError ERR_INDEX_FTS_INVALID_STORAGE_ID.
std::string MakeFtsStorageNamespace(uint64_t storageId);
// 0 is xIndexError ERR_INDEX_FTS_INVALID_FIELD_ID.
std::string MakeFtsFieldName(uint16_t fieldId);
// String (19), VarChar (20) and Text (24).
bool IsFtsTextFieldType(uint32_t type);
// The value's text as UTF-8; empty for no value. A text of more than
// kFtsMaxValueBytes is xIndexError ERR_INDEX_FTS_FIELD_VALUE_TOO_LARGE with
// the field's name.
std::string FtsValueText(smart_ptr<I_Value> value, String const& fieldName);

// UTF-8 to and from the kernel's strings.
String FtsTextOfUtf8(std::string_view utf8);
std::string FtsUtf8OfText(String const& text);
// Whether two UTF-8 names are equal without regard to case; two empty names
// are, an empty and another are not.
bool FtsNamesEqualNoCase(std::string_view a, std::string_view b);

}  // namespace tqr
