#include "zkernel/sql/parser/utf16_text.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>

namespace tqr::zsql {

void Utf16ToUtf8(std::u16string_view text, std::string& out) {
  // Most texts are ASCII, which is the same units narrowed: one pass without
  // a branch narrows them and finds whether any unit was not ASCII.
  out.resize(text.size());
  char* narrow = out.data();
  char16_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    seen |= text[i];
    narrow[i] = static_cast<char>(text[i]);
  }
  if (seen < 0x80) return;
  out.resize(text.size() * 3);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("UTF-16 to UTF-8 conversion failed");
  out.resize(static_cast<std::size_t>(length));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  if (ascii == text.size()) return std::u16string(text.begin(), text.end());
  std::u16string out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("UTF-8 to UTF-16 conversion failed");
  out.resize(static_cast<std::size_t>(length));
  return out;
}

String Utf8ToString(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // A short one is widened on the stack and made in one step: an empty
    // string given a buffer afterwards costs a second allocation.
    constexpr std::size_t kShort = 64;
    const auto length = static_cast<int>(text.size());
    if (text.size() <= kShort) {
      char16_t wide[kShort];
      std::copy(text.begin(), text.end(), wide);
      return String(wide, length);
    }
    String widened;
    std::copy(text.begin(), text.end(), widened.getBuffer(length));
    widened.releaseBuffer(length);
    return widened;
  }
  std::u16string const wide = Utf8ToUtf16(text);
  return String(wide.data(), static_cast<int>(wide.size()));
}

}  // namespace tqr::zsql
