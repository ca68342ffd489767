#include "zshared/foundation/hashes/hex_text.h"

#include <cctype>

#include "zshared/foundation/strings/string.h"

namespace tqr {

const char* const sHex[256] = {
#define TQR_HEX_ROW(h)                                                                                     \
  h "0", h "1", h "2", h "3", h "4", h "5", h "6", h "7", h "8", h "9", h "A", h "B", h "C", h "D", h "E", \
      h "F"
    TQR_HEX_ROW("0"), TQR_HEX_ROW("1"), TQR_HEX_ROW("2"), TQR_HEX_ROW("3"),
    TQR_HEX_ROW("4"), TQR_HEX_ROW("5"), TQR_HEX_ROW("6"), TQR_HEX_ROW("7"),
    TQR_HEX_ROW("8"), TQR_HEX_ROW("9"), TQR_HEX_ROW("A"), TQR_HEX_ROW("B"),
    TQR_HEX_ROW("C"), TQR_HEX_ROW("D"), TQR_HEX_ROW("E"), TQR_HEX_ROW("F"),
#undef TQR_HEX_ROW
};

namespace {

bool IsUnicodeSpace(char16_t c) {
  if (c < 0x80) return std::isspace(static_cast<unsigned char>(c)) != 0;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text column holds only printable ASCII, so bytes widen one to one.
String ToString(const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  return String(wide.data(), static_cast<int>(wide.size()));
}

bool IsByteSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

uint8_t DigitValue(uint32_t c) {
  if (c <= '9') return static_cast<uint8_t>((c - '0') & 0xF);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return static_cast<uint8_t>((c - 55) & 0xF);
}

template <typename Char, typename IsSpace>
uint8_t* ReadHex(const Char* text, uint32_t& length, IsSpace isSpace) {
  if (text == nullptr) return nullptr;
  uint8_t* bytes = new uint8_t[length / 2 + 1];
  uint32_t produced = 0;
  bool high = true;
  uint8_t pending = 0;
  for (uint32_t i = 0; i < length && text[i] != 0; ++i) {
    if (isSpace(text[i])) continue;
    uint8_t digit = DigitValue(static_cast<uint32_t>(text[i]));
    if (high) {
      pending = static_cast<uint8_t>(digit << 4);
    } else {
      bytes[produced++] = static_cast<uint8_t>(pending | digit);
    }
    high = !high;
  }
  length = produced;
  return bytes;
}

}  // namespace

std::string DataToHexText(const void* data, uint32_t length, bool withText, uint32_t indent) {
  std::string out;
  if (data == nullptr || length == 0) return out;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint32_t tabs = indent != 0 ? indent + 1 : 0;
  const uint32_t lines = (length + 15) / 16;
  out.reserve(withText ? length + lines * (tabs + 50) : length * 3 + tabs * lines);

  for (uint32_t line = 0; line < lines; ++line) {
    const uint32_t first = line * 16;
    const uint32_t count = (length - first < 16) ? length - first : 16;
    out.append(tabs, '\t');
    for (uint32_t i = 0; i < count; ++i) {
      out.append(sHex[bytes[first + i]], 2);
      out.push_back(i + 1 == count && !withText ? '\n' : ' ');
    }
    if (!withText) continue;
    out.append((16 - count) * 3, ' ');
    out.push_back('\t');
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t b = bytes[first + i];
      out.push_back(std::isprint(b) ? static_cast<char>(b) : '.');
    }
    out.push_back('\n');
  }
  return out;
}

std::string DataToHexText_Simple(const void* data, uint32_t length) {
  std::string out;
  if (data == nullptr || length == 0) return out;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out.reserve(static_cast<size_t>(length) * 3 - 1);
  for (uint32_t i = 0; i < length; ++i) {
    if (i != 0) out.push_back(' ');
    out.append(sHex[bytes[i]], 2);
  }
  return out;
}

uint8_t* DataFromHexString(const char16_t* text, uint32_t& length) {
  return ReadHex(text, length, IsUnicodeSpace);
}

uint8_t* DataFromHexString(const char* text, uint32_t& length) {
  return ReadHex(text, length, IsByteSpace);
}

String DataToHexString(const void* data, uint32_t length, bool withText, uint32_t indent) {
  return ToString(DataToHexText(data, length, withText, indent));
}

String DataToHexString_Simple(const void* data, uint32_t length) {
  return ToString(DataToHexText_Simple(data, length));
}

}  // namespace tqr
