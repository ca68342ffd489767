#include "zshared/values/core/value_literal.h"

#include <charconv>
#include <cmath>
#include <string>

#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

void AppendKeywordQuoted(uint32_t type, const String& text, String& out) {
  if (const char* keyword = GetInternalTypeCodeString(type)) out += keyword;
  out += u'\'';
  out += text;
  out += u'\'';
}

// Shortest text that reads back as the same number.
std::string RoundTripText(const I_Value& value, uint32_t type) {
  char text[64];
  std::to_chars_result result;
  if (type == 12)
    result = std::to_chars(text, text + sizeof text, value.get_Float());
  else
    result = std::to_chars(text, text + sizeof text, value.get_Double());
  return std::string(text, result.ptr);
}

void AppendReal(uint32_t type, const I_Value& value, uint16_t flags, String& out) {
  const double number = value.get_Double();
  if (!std::isfinite(number)) {
    // JSON has no literal for these; SQL keeps the value's own text.
    if (flags & kLiteralJson)
      out += "null";
    else if (flags & kLiteralTyped)
      AppendKeywordQuoted(type, value.get_String(-1).trim(), out);
    else
      out += value.get_String(-1).trim();
    return;
  }
  const std::string text = RoundTripText(value, type);
  if (flags & kLiteralTyped)
    AppendKeywordQuoted(type, String(text.c_str(), static_cast<int>(text.size())), out);
  else
    out.append(text.c_str(), static_cast<int>(text.size()));
}

void AppendEscapedText(const String& text, String& out) {
  out += u'\'';
  const char16_t* units = text.c_str();
  for (int i = 0, n = units ? text.length() : 0; i < n; ++i) {
    if (units[i] == u'\'' || units[i] == u'\\') out += u'\\';
    out += units[i];
  }
  out += u'\'';
}

// Arrays of variants may hold arrays again: bytes from a file or a peer can
// nest them deeper than the stack allows, so nesting stops at a fixed depth.
constexpr int kMaxNesting = 64;
thread_local int tNesting = 0;

struct NestingGuard {
  NestingGuard() {
    if (tNesting >= kMaxNesting)
      throw xValueError(ERR_VALUE_INVALID, "values nested too deeply to be written");
    ++tNesting;
  }
  ~NestingGuard() { --tNesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

void Value2StringAlg(uint32_t type, const I_Value* value, uint16_t flags, String& out) {
  if (flags & kLiteralJson) flags = kLiteralJson;
  const bool json = flags & kLiteralJson;
  const bool typedOrSql = flags & (kLiteralTyped | kLiteralSql);

  if (!value || value->get_IsNull()) {
    out += json ? "null" : "NULL";
    return;
  }
  switch (type) {
    case 2:
      if (typedOrSql)
        out += value->get_Boolean() ? "BOOLEAN'true'" : "BOOLEAN'false'";
      else
        out += value->get_Boolean() ? "true" : "false";
      return;
    case 12:
    case 13:
      AppendReal(type, *value, flags, out);
      return;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 37:
      if (flags & kLiteralTyped)
        AppendKeywordQuoted(type, value->get_String(-1), out);
      else
        out += value->get_String(-1);
      return;
    case 16:
    case 17:
    case 18:
      if (flags & kLiteralTyped)
        AppendKeywordQuoted(type, value->get_String(-1), out);
      else if (json) {
        out += u'"';
        out += value->get_String(-1);
        out += u'"';
      } else {
        out += u'\'';
        out += value->get_String(-1);
        out += u'\'';
      }
      return;
    case 19:
    case 20:
    case 24:
    case 33:
    case 34:
      if (json) {
        String text = value->get_String(-1);
        text.addJsonEncoding();
        out += u'"';
        out += text;
        out += u'"';
      } else {
        AppendEscapedText(value->get_String(-1), out);
      }
      return;
    case 21:
    case 22:
    case 25: {
      // The payload's own extent: get_Length of a value that is not raw
      // bytes counts characters of its text, not bytes.
      const char* bytes = value->begin();
      const uint32_t length = bytes ? static_cast<uint32_t>(value->end() - bytes) : 0;
      if (json) {
        const std::string base64 = DataToBase64AsStdString(bytes, length, false);
        out += u'"';
        out.append(base64.c_str(), static_cast<int>(base64.size()));
        out += u'"';
      } else {
        const std::string hexText = DataToHexText_Simple(bytes, length);
        const String hex(hexText.c_str(), static_cast<int>(hexText.size()));
        if (typedOrSql)
          AppendKeywordQuoted(type, hex, out);
        else {
          out += u'X';
          out += u'\'';
          out += hex;
          out += u'\'';
        }
      }
      return;
    }
    case 30:
      if (typedOrSql)
        AppendKeywordQuoted(9, value->get_String(-1), out);
      else
        out += value->get_String(-1);
      return;
    case 38: {
      const NestingGuard nesting;
      auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_I_ValueVariant));
      smart_ptr<I_Value> content = variant ? variant->get_VariantValue() : smart_ptr<I_Value>();
      if (!content) {
        out += json ? "null" : "NULL";
        return;
      }
      Value2StringAlg(content->get_Type(), content.get(), static_cast<uint16_t>(flags | kLiteralTyped), out);
      return;
    }
    case 39: {
      const NestingGuard nesting;
      out += (flags & kLiteralSql) ? "ARRAY[" : "[";
      if (auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_I_ValueArray))) {
        const uint32_t items = array->get_DimSize();
        for (uint32_t i = 1; i <= items; ++i) {
          if (i > 1) out += u',';
          smart_ptr<I_Value> item = array->get_ValueAt(i);
          Value2StringAlg(array->get_ItemsType(), item.get(), flags, out);
        }
      }
      out += u']';
      return;
    }
    default:
      out += json ? "null" : "nullptr";
      return;
  }
}

}  // namespace tqr
