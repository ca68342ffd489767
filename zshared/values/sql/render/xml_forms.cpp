#include "zshared/values/sql/render/xml_forms.h"

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/strings/xml_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_literal.h"

namespace tqr::zsql {

namespace {

// The NameStartChar ranges of XML 1.0 (fifth edition) without the colon.
bool IsNameStart(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void AppendCodePointEscape(uint32_t c, String& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
    out += static_cast<char16_t>(kHex[(c >> shift) & 0xF]);
  out += u'_';
}

}  // namespace

void AppendXmlText(const String& text, String& out) {
  String escaped(text);
  escaped.addXmlEncoding();
  out += escaped;
}

void AppendXmlCDataSection(const String& text, String& out) {
  const char16_t* units = text.c_str();
  const int length = units ? text.length() : 0;
  out += "<![CDATA[";
  int copied = 0;
  for (int i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    const bool sectionEnd = unit == u'>' && i >= 2 && units[i - 1] == u']' && units[i - 2] == u']';
    if (!sectionEnd && (unit >= 0x20 || unit == u'\t' || unit == u'\n')) continue;
    out.append(units + copied, i - copied);
    copied = i + 1;
    if (sectionEnd)
      out += "]]><![CDATA[>";
    else if (unit == u'\r')
      // A reader turns a CR inside a section into a line feed; a reference
      // between two sections keeps it.
      out += "]]>&#x0D;<![CDATA[";
    else
      AddXmlEncoding_(units + i, units + i + 1, out);
  }
  out.append(units + copied, length - copied);
  out += "]]>";
}

void AppendXmlElementName(const String& name, String& out) {
  const char16_t* units = name.c_str();
  const int length = units ? name.length() : 0;
  if (length == 0) {
    out += u'_';
    return;
  }
  for (int i = 0; i < length;) {
    uint32_t c = units[i];
    int width = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      width = 2;
    }
    if (i == 0 ? IsNameStart(c) : IsNameChar(c))
      out.append(units + i, width);
    else
      AppendCodePointEscape(c, out);
    i += width;
  }
}

void AppendXmlCell(const I_Value* value, String& out) {
  if (!value || value->get_IsNull()) {
    out += "NULL";
    return;
  }
  out += u'"';
  const uint32_t type = value->get_Type();
  if (type == kTypeFixedBinary || type == kTypeVarBinary) {
    const char* bytes = value->begin();
    out += DataToHexString(bytes, bytes ? static_cast<uint32_t>(value->end() - bytes) : 0, false, 0);
  } else if (type == kTypeFloat || type == kTypeDouble) {
    // A real's text form keeps six decimals (1e-10 reads 0.000000): the
    // rendering writes the shortest text that reads back as the same number.
    String literal;
    Value2StringAlg(type, value, 0, literal);
    AppendXmlText(literal, out);
  } else {
    AppendXmlText(value->get_String(-1), out);
  }
  out += u'"';
}

}  // namespace tqr::zsql
