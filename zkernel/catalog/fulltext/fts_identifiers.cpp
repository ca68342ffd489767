#include "zkernel/catalog/fulltext/fts_identifiers.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

std::string MakeFtsStorageNamespace(uint64_t storageId) {
  if (storageId == 0) throw xIndexError(ERR_INDEX_FTS_INVALID_STORAGE_ID);
  return std::to_string(storageId);
}

std::string MakeFtsFieldName(uint16_t fieldId) {
  if (fieldId == 0) throw xIndexError(ERR_INDEX_FTS_INVALID_FIELD_ID);
  return std::to_string(fieldId);
}

bool IsFtsTextFieldType(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

std::string FtsValueText(smart_ptr<I_Value> value, String const& fieldName) {
  smart_ptr<I_Value> const held = std::move(value);
  if (!held) return std::string();
  // One character more than the bytes allowed: a longer text is refused
  // below without being read whole.
  String const text = held->get_String(static_cast<int>(kFtsMaxValueBytes + 1));
  std::string utf8 = Utf8Of(text.view());
  if (utf8.size() > kFtsMaxValueBytes)
    throw xIndexError(ERR_INDEX_FTS_FIELD_VALUE_TOO_LARGE, fieldName.c_str());
  return utf8;
}

String FtsTextOfUtf8(std::string_view utf8) {
  if (utf8.empty()) return String();
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

std::string FtsUtf8OfText(String const& text) {
  return Utf8Of(text.view());
}

bool FtsNamesEqualNoCase(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a == b) return true;
  return FtsTextOfUtf8(a).caseCompare(FtsTextOfUtf8(b), 0) == 0;
}

}  // namespace tqr
