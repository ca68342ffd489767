#include "zshared/values/sql/render/json_forms.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <string>

#include "zshared/foundation/encoding/base64.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/sql/blob_data.h"

namespace tqr::zsql {

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsJsonSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsQuotedText(uint32_t type, EJsonForms forms) {
  switch (type) {
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
      return true;
    case kTypeEnum:
    case kTypeEnum8:
    case kTypeEnum16:
    case kTypeUserDefined:
      return forms == EJsonForms::kNative;
    default:
      return false;
  }
}

bool IsReal(uint32_t type) {
  return type == kTypeFloat || type == kTypeDouble || type == kTypeLDouble;
}

// Appends JSON text, with half of a character beyond the basic plane that
// stands alone (a text cut inside one) as its escape: it has no UTF-8 form,
// so a reader of the text would get a replacement character instead.
void AppendJsonText(const String& text, String& out) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  const char16_t* units = text.c_str();
  const int length = units ? text.length() : 0;
  int copied = 0;
  for (int i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    if (unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    out.append(units + copied, i - copied);
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    copied = i + 1;
  }
  if (copied == 0)
    out += text;
  else
    out.append(units + copied, length - copied);
}

bool IsNumberPart(char16_t c) {
  return IsDigit(c) || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E';
}

// cJSON takes more than JSON allows, and a reader of the rendering would
// refuse it: every character up to U+0020 as white space, control
// characters inside strings, and numbers as strtod reads them (01, 1., .5
// after a digit). True when the text has none of these; its structure is
// cJSON's to check.
bool HasStrictTokens(const String& text) {
  const char16_t* units = text.c_str();
  const int length = units ? text.length() : 0;
  bool inString = false;
  for (int i = 0; i < length; ++i) {
    const char16_t c = units[i];
    if (inString) {
      if (c < 0x20) return false;
      if (c == u'\\')
        ++i;
      else if (c == u'"')
        inString = false;
    } else if (c == u'"') {
      inString = true;
    } else if (c < 0x20 && !IsJsonSpace(c)) {
      return false;
    } else if (IsDigit(c) || c == u'-') {
      int end = i;
      while (end < length && IsNumberPart(units[end])) ++end;
      if (!IsJsonNumber(String(units + i, end - i))) return false;
      i = end - 1;
    }
  }
  return true;
}

// The text bare when `whole` says it is one JSON value, else as a string.
void AppendBareOrString(const String& text, bool whole, String& out) {
  if (whole)
    AppendJsonText(text, out);
  else
    AppendJsonString(text, out);
}

}  // namespace

void AppendJsonString(const String& text, String& out) {
  String escaped(text);
  escaped.addJsonEncoding();
  out += u'"';
  AppendJsonText(escaped, out);
  out += u'"';
}

void AppendJsonBase64(const char* bytes, uint32_t length, String& out) {
  const std::string base64 = DataToBase64AsStdString(bytes, length, false);
  out += u'"';
  out.append(base64.c_str(), static_cast<int>(base64.size()));
  out += u'"';
}

void AppendJsonCell(uint32_t type, const I_Value* value, EJsonForms forms, String& out) {
  if (!value || value->get_IsNull()) {
    out += "null";
    return;
  }
  if (type == kTypeBoolean) {
    out += value->get_Boolean() ? "true" : "false";
    return;
  }
  if (IsQuotedText(type, forms)) {
    AppendJsonString(value->get_String(-1), out);
    return;
  }
  if (type == kTypeFixedBinary || type == kTypeVarBinary) {
    const char* bytes = value->begin();
    AppendJsonBase64(bytes, bytes ? static_cast<uint32_t>(value->end() - bytes) : 0, out);
    return;
  }
  if (type == kTypeVariant || type == kTypeArray) {
    String literal;
    Value2StringAlg(type, value, kLiteralJson, literal);
    if (IsJsonDocument(literal))
      AppendJsonText(literal, out);
    else
      AppendJsonString(value->get_String(-1), out);
    return;
  }
  const String text = value->get_String(-1);
  if (type == kTypeJSON || type == kTypeJSONB) {
    AppendBareOrString(text, IsJsonDocument(text), out);
    return;
  }
  if (IsReal(type) && !std::isfinite(value->get_Double())) {
    out += "null";
    return;
  }
  if (type == kTypeFloat || type == kTypeDouble) {
    // A real's text form keeps six decimals (1e-10 reads 0.000000): the
    // rendering writes the shortest text that reads back as the same number.
    Value2StringAlg(type, value, kLiteralJson, out);
    return;
  }
  AppendBareOrString(text, IsJsonNumber(text), out);
}

void AppendJsonFieldCell(I_Field* field, String& out) {
  if (!field || field->get_IsNull()) {
    out += "null";
    return;
  }
  const uint32_t type = field->get_Type();
  if (type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie) {
    if (auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kInterfaceId))) {
      WithBlobData(*blob,
                   [&out](const char* bytes, uint32_t length) { AppendJsonBase64(bytes, length, out); });
      return;
    }
  }
  const smart_ptr<I_Value> value = field->get_Value();
  AppendJsonCell(type, value.get(), EJsonForms::kNative, out);
}

bool IsJsonNumber(const String& text) {
  const char16_t* p = text.c_str();
  if (!p) return false;
  const char16_t* end = p + text.length();
  while (p != end && IsJsonSpace(*p)) ++p;
  while (p != end && IsJsonSpace(end[-1])) --end;
  if (p != end && *p == u'-') ++p;
  if (p == end || !IsDigit(*p)) return false;
  if (*p == u'0')
    ++p;
  else
    while (p != end && IsDigit(*p)) ++p;
  if (p != end && *p == u'.') {
    ++p;
    if (p == end || !IsDigit(*p)) return false;
    while (p != end && IsDigit(*p)) ++p;
  }
  if (p != end && (*p == u'e' || *p == u'E')) {
    ++p;
    if (p != end && (*p == u'+' || *p == u'-')) ++p;
    if (p == end || !IsDigit(*p)) return false;
    while (p != end && IsDigit(*p)) ++p;
  }
  return p == end;
}

bool IsJsonDocument(const String& text) {
  const char* utf8 = text.getBufferUtf8();
  if (!utf8) return false;
  // cJSON stops at the first zero byte, which a text may hold in its middle.
  if (std::char_traits<char16_t>::find(text.c_str(), static_cast<size_t>(text.length()), u'\0')) return false;
  cJSON* root = cJSON_ParseWithOpts(utf8, nullptr, true);
  const bool whole = root != nullptr;
  cJSON_Delete(root);
  return whole && HasStrictTokens(text);
}

}  // namespace tqr::zsql
