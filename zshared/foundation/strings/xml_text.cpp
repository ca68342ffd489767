#include "zshared/foundation/strings/xml_text.h"

#include <array>
#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

template <typename Char>
void Encode(const Char* first, const Char* last, bool eightBit, std::u16string& out) {
  for (const Char* p = first; p < last; ++p) {
    const uint32_t unit = eightBit ? static_cast<unsigned char>(*p) : static_cast<uint32_t>(*p);
    switch (unit) {
      case '"':
        out += u"&quot;";
        continue;
      case '&':
        out += u"&amp;";
        continue;
      case '<':
        out += u"&lt;";
        continue;
      case '>':
        out += u"&gt;";
        continue;
      default:
        break;
    }
    const bool control = unit < 32 || (unit >= 127 && (eightBit ? unit <= 255 : unit <= 159));
    if (control) {
      out += u"&#x";
      out += static_cast<char16_t>(kHexDigits[(unit >> 4) & 0xF]);
      out += static_cast<char16_t>(kHexDigits[unit & 0xF]);
      out += u';';
    } else {
      out += static_cast<char16_t>(unit);
    }
  }
}

int HexValue(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <typename Char>
bool StartsWith(const Char* p, const Char* last, const char* word) {
  for (; *word != 0; ++word, ++p)
    if (p >= last || static_cast<uint32_t>(*p) != static_cast<unsigned char>(*word)) return false;
  return true;
}

template <typename Char>
void Decode(const Char* first, const Char* last, bool eightBit, std::u16string& out) {
  struct Entity {
    const char* name;
    char16_t character;
    int consumed;
  };
  static constexpr Entity kEntities[] = {
      {"&amp", u'&', 5}, {"&lt", u'<', 4}, {"&gt", u'>', 4}, {"&quot", u'"', 6}};
  auto unitOf = [eightBit](Char c) {
    return eightBit ? static_cast<char16_t>(static_cast<unsigned char>(c)) : static_cast<char16_t>(c);
  };
  for (const Char* p = first; p < last;) {
    if (*p != Char('&')) {
      out += unitOf(*p++);
      continue;
    }
    // "&#xHH" and one more character (its ";").
    if (last - p >= 6 && StartsWith(p, last, "&#x")) {
      int high = HexValue(static_cast<uint32_t>(p[3])), low = HexValue(static_cast<uint32_t>(p[4]));
      if (high >= 0 && low >= 0) {
        out += static_cast<char16_t>(high * 16 + low);
        p += 6;
        continue;
      }
    }
    bool replaced = false;
    for (const Entity& entity : kEntities) {
      if (last - p >= entity.consumed && StartsWith(p, last, entity.name)) {
        out += entity.character;
        p += entity.consumed;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += unitOf(*p++);
  }
}

// Runs the encoder or the decoder over a text (8-bit when Char is char) and
// appends the result to out.
template <class Char>
void AppendRecoded(void (*recode)(const Char*, const Char*, bool, std::u16string&), const Char* first,
                   const Char* last, String& out) {
  std::u16string text;
  recode(first, last, sizeof(Char) == 1, text);
  if (!text.empty()) out.append(text.data(), static_cast<int>(text.size()));
}

// Bit 0x40 marks a code unit that XML 1.0 allows.
constexpr uint8_t kAllowed = 0x40;

const std::array<uint8_t, 65536>& XmlCharClasses() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (uint32_t c = 0; c < 65536; ++c) {
      const bool allowed =
          c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
      t[c] = allowed ? kAllowed : 0;
    }
    return t;
  }();
  return table;
}

}  // namespace

void AddXmlEncoding_(const char16_t* first, const char16_t* last, String& out) {
  AppendRecoded(Encode<char16_t>, first, last, out);
}

void AddXmlEncoding_(const char* first, const char* last, String& out) {
  AppendRecoded(Encode<char>, first, last, out);
}

void RemoveXmlEncoding_(const char16_t* first, const char16_t* last, String& out) {
  AppendRecoded(Decode<char16_t>, first, last, out);
}

void RemoveXmlEncoding_(const char* first, const char* last, String& out) {
  AppendRecoded(Decode<char>, first, last, out);
}

bool ContainInvalidXMLChar(String& text) {
  const auto& classes = XmlCharClasses();
  const char16_t* units = text.getBuffer();
  const int length = text.length();
  for (int i = 0; i < length; ++i)
    if ((classes[units[i]] & kAllowed) == 0) return true;
  return false;
}

}  // namespace tqr
