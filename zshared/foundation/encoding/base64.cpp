#include "zshared/foundation/encoding/base64.h"

#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineLength = 76;

// 0..63 for alphabet characters, -1 otherwise.
constexpr int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

[[noreturn]] void ThrowMalformed(const char* what, size_t position) {
  throw xValueError(ERR_VALUE_INVALID, std::string("Invalid Base64 text: ") + what + " at position " +
                                           std::to_string(position + 1));
}

}  // namespace

std::string DataToBase64AsStdString(const char* data, uint32_t length, bool lineBreaks) {
  std::string out;
  if (data == nullptr || length == 0) return out;
  const size_t encoded = (static_cast<size_t>(length) + 2) / 3 * 4;
  out.reserve(lineBreaks ? encoded + encoded / kLineLength * 2 : encoded);

  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  int column = 0;
  auto put = [&](char c) {
    out.push_back(c);
    if (lineBreaks && ++column == kLineLength) {
      out.append("\r\n");
      column = 0;
    }
  };
  uint32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t group =
        static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    put(kAlphabet[(group >> 18) & 0x3F]);
    put(kAlphabet[(group >> 12) & 0x3F]);
    put(kAlphabet[(group >> 6) & 0x3F]);
    put(kAlphabet[group & 0x3F]);
  }
  if (length - i == 1) {
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    put(kAlphabet[(group >> 18) & 0x3F]);
    put(kAlphabet[(group >> 12) & 0x3F]);
    put('=');
    put('=');
  } else if (length - i == 2) {
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8;
    put(kAlphabet[(group >> 18) & 0x3F]);
    put(kAlphabet[(group >> 12) & 0x3F]);
    put(kAlphabet[(group >> 6) & 0x3F]);
    put('=');
  }
  return out;
}

std::string DataFromBase64AsStdString(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int pending = 0;     // sextets in the current group
  size_t symbols = 0;  // alphabet characters and padding, line breaks not counted
  size_t padding = 0;
  size_t lastPosition = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    lastPosition = i;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    const int sextet = SextetOf(c);
    if (sextet < 0) ThrowMalformed("character outside the alphabet", i);
    if (padding != 0) ThrowMalformed("data after padding", i);
    ++symbols;
    group = group << 6 | static_cast<uint32_t>(sextet);
    if (++pending == 4) {
      out.push_back(static_cast<char>(group >> 16));
      out.push_back(static_cast<char>(group >> 8));
      out.push_back(static_cast<char>(group));
      group = 0;
      pending = 0;
    }
  }
  if (padding > 2 || (padding != 0 && (symbols % 4 != 0 || padding + pending != 4)))
    ThrowMalformed("misplaced padding", lastPosition);
  if (pending == 1) ThrowMalformed("incomplete final group", lastPosition);
  if (pending == 2) {
    if (group & 0xF) ThrowMalformed("nonzero unused bits", lastPosition);
    out.push_back(static_cast<char>(group >> 4));
  } else if (pending == 3) {
    if (group & 0x3) ThrowMalformed("nonzero unused bits", lastPosition);
    out.push_back(static_cast<char>(group >> 10));
    out.push_back(static_cast<char>(group >> 2));
  }
  return out;
}

String DataToBase64(const char* data, uint32_t length, bool lineBreaks) {
  const std::string text = DataToBase64AsStdString(data, length, lineBreaks);
  std::u16string wide(text.begin(), text.end());
  return String(wide.data(), static_cast<int>(wide.size()));
}

String DataFromBase64(const String& text) {
  const char16_t* units = text.getBuffer();
  const size_t length = static_cast<size_t>(text.length());
  std::string narrow(length, '\0');
  for (size_t i = 0; i < length; ++i) {
    // A unit outside ASCII is outside the alphabet too: let the decoder name it.
    narrow[i] = units[i] < 0x80 ? static_cast<char>(units[i]) : '\x7F';
  }
  const std::string bytes = DataFromBase64AsStdString(narrow);
  std::u16string wide(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return String(wide.data(), static_cast<int>(wide.size()));
}

}  // namespace tqr
