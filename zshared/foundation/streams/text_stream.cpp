#include "zshared/foundation/streams/text_stream.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

constexpr char16_t kCR = 13, kLF = 10, kTab = 9, kSpace = 32;

bool IsSpace(char16_t c) {
  return c == kTab || c == kLF || c == kCR || c == kSpace;
}

int32_t ClampToLong(long long v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// atol of a 32-bit long: saturates at the 32-bit limits.
int32_t Atol32(const std::string& text) {
  return ClampToLong(std::strtoll(text.c_str(), nullptr, 10));
}

uint32_t Ustoul32(const std::string& text) {
  unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (!text.empty() && text[0] == '-') return 0;
  return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

double Atof(const std::string& text) {
  return std::atof(text.c_str());
}

int64_t Atoll(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);
}

// A minus sign reads as 0.
uint64_t Atoull(const std::string& text) {
  return text[0] == '-' ? 0 : std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace

Text_Stream::Text_Stream() : mLineEnd(u"\r\n") {}

Text_Stream::Text_Stream(const Text_Stream& other)
    : I_Stream(),
      Stream_Imp(other),
      I_IStream(),
      I_OStream(),
      mIndent(other.mIndent),
      mLineEnd(other.mLineEnd) {}

Text_Stream& Text_Stream::operator=(const Text_Stream& other) {
  mLastError = other.mLastError;
  mLastCount = other.mLastCount;
  mIndent = other.mIndent;
  mLineEnd = other.mLineEnd;
  return *this;
}

void Text_Stream::PutIt(const char16_t* text, int length) {
  if (!text || length == 0) return;
  if (length < 0) length = static_cast<int>(std::char_traits<char16_t>::length(text));
  uint32_t bytes = static_cast<uint32_t>(length) * 2;
  int64_t written = DoPut(text, bytes);
  mLastCount = written > 0 ? static_cast<uint32_t>(written) : 0;
  if (written != static_cast<int64_t>(bytes)) Overflow();
  if (written == -1) PutFailed();
}

I_OStream& Text_Stream::put(const char16_t* text, int length) {
  if (!text) return *this;
  if (length < 0) length = static_cast<int>(std::char_traits<char16_t>::length(text));
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] != kCR) continue;
    PutIt(text + start, i - start);
    PutIt(mLineEnd.c_str(), mLineEnd.length());
    start = i + 1;
  }
  if (start < length) PutIt(text + start, length - start);
  return *this;
}

I_OStream& Text_Stream::put(const char* text, int length) {
  if (!text) return *this;
  String wide(text, length);
  return put(wide.c_str(), wide.length());
}

I_OStream& Text_Stream::put(char value) {
  return put(&value, 1);
}

template <class T>
I_OStream& Text_Stream::PutNumber(const char* format, T value) {
  char text[48];
  const int length = std::snprintf(text, sizeof text, format, value);
  char16_t units[48];
  int n = 0;
  for (; n < length && n < 47; ++n) units[n] = static_cast<unsigned char>(text[n]);
  PutIt(units, n);
  return *this;
}

I_OStream& Text_Stream::put(bool value) {
  return PutNumber("%d", value ? 1 : 0);
}
I_OStream& Text_Stream::put(uint8_t value) {
  return PutNumber("%d", value);
}
I_OStream& Text_Stream::put(int16_t value) {
  return PutNumber("%d", value);
}
I_OStream& Text_Stream::put(uint16_t value) {
  return PutNumber("%u", value);
}
I_OStream& Text_Stream::put(int32_t value) {
  return PutNumber("%" PRId32, value);
}
I_OStream& Text_Stream::put(uint32_t value) {
  return PutNumber("%" PRIu32, value);
}
I_OStream& Text_Stream::put(float value) {
  return put(static_cast<double>(value));
}
I_OStream& Text_Stream::put(double value) {
  return PutNumber("%g", value);
}
I_OStream& Text_Stream::put(int64_t value) {
  return PutNumber("%" PRId64, value);
}
I_OStream& Text_Stream::put(uint64_t value) {
  return PutNumber("%" PRIu64, value);
}

I_OStream& Text_Stream::IndentRight() {
  ++mIndent;
  return *this;
}

I_OStream& Text_Stream::IndentLeft() {
  --mIndent;
  return *this;
}

I_OStream& Text_Stream::WriteIndent() {
  static const char16_t tabs[kMaxIndent] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                                            9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                                            9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  if (mIndent > 0) PutIt(tabs, mIndent < kMaxIndent ? mIndent : kMaxIndent);
  return *this;
}

I_IStream& Text_Stream::get(void* buffer, uint32_t bytes) {
  int64_t got = DoGet(buffer, bytes);
  mLastCount = got > 0 ? static_cast<uint32_t>(got) : 0;
  if (got == -1) GetFailed();
  if (got != static_cast<int64_t>(bytes)) Underflow();
  return *this;
}

I_IStream& Text_Stream::get(char16_t* buffer, int count) {
  if (count <= 0) return *this;
  return get(static_cast<void*>(buffer), static_cast<uint32_t>(count) * 2);
}

I_IStream& Text_Stream::get(char& value) {
  char16_t unit = 0;
  get(&unit, 1);
  String text(&unit, 1);
  const char* narrow = text.getBufferA(nullptr);
  value = narrow ? narrow[0] : '\0';
  return *this;
}

bool Text_Stream::GetChar(char16_t& unit) {
  for (;;) {
    char16_t c = 0;
    if (DoGet(&c, 2) != 2) return false;
    if (c != kCR) {
      unit = c;
      return true;
    }
  }
}

void Text_Stream::SkipSpaces() {
  char16_t c = 0;
  for (;;) {
    if (DoGet(&c, 2) != 2) return;
    if (!IsSpace(c)) break;
  }
  UnGet();
}

void Text_Stream::UnGet() {
  Seek(2, kSeekBackward);
}

std::string Text_Stream::ReadNumber(int limit) {
  SkipSpaces();
  char16_t c = 0;
  bool any = GetChar(c);
  if (!any || !((c >= u'0' && c <= u'9') || c == u'-' || c == u'+'))
    throw xExternalError(ERR_STREAM_READ_ERROR, u"");
  std::string text(1, static_cast<char>(c));
  for (;;) {
    char16_t unit = 0;
    if (DoGet(&unit, 2) != 2) break;
    if (unit == kCR) continue;
    if (unit == kTab || unit == kLF || unit == kSpace) break;
    if (static_cast<int>(text.size()) >= limit) break;
    // Units past 0x7F cannot belong to a number; '?' makes the parser stop there.
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

template <class T, class Parse>
I_IStream& Text_Stream::GetNumber(T& value, int limit, Parse parse) {
  value = static_cast<T>(parse(ReadNumber(limit)));
  return *this;
}

I_IStream& Text_Stream::get(bool& value) {
  return GetNumber(value, 7, Atol32);
}
I_IStream& Text_Stream::get(uint8_t& value) {
  return GetNumber(value, 3, Atol32);
}
I_IStream& Text_Stream::get(int16_t& value) {
  return GetNumber(value, 6, Atol32);
}
I_IStream& Text_Stream::get(uint16_t& value) {
  return GetNumber(value, 5, Ustoul32);
}
I_IStream& Text_Stream::get(int32_t& value) {
  return GetNumber(value, 11, Atol32);
}
I_IStream& Text_Stream::get(uint32_t& value) {
  return GetNumber(value, 10, Ustoul32);
}
I_IStream& Text_Stream::get(float& value) {
  return GetNumber(value, 20, Atof);
}
I_IStream& Text_Stream::get(double& value) {
  return GetNumber(value, 40, Atof);
}
I_IStream& Text_Stream::get(int64_t& value) {
  return GetNumber(value, 20, Atoll);
}
I_IStream& Text_Stream::get(uint64_t& value) {
  return GetNumber(value, 20, Atoull);
}

}  // namespace tqr
