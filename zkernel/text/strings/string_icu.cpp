#include "zkernel/text/strings/string_icu.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/strings/xml_text.h"

namespace tqr {
namespace {

// The text of another implementation: a string of this kernel is read
// directly, any other through its interface.
struct TextOf {
  explicit TextOf(I_String const& s) : text(s.getBuffer()), length(text ? s.length() : 0) {}
  char16_t const* text;
  int32_t length;
};

char16_t const* OrEmpty(char16_t const* text) {
  return text ? text : u"";
}

int CompareTexts(char16_t const* a, int32_t la, char16_t const* b, int32_t lb) {
  if (la == 0 || lb == 0) return (la == 0 ? 0 : 1) - (lb == 0 ? 0 : 1);
  return u_strCompare(a, la, b, lb, true);
}

int CaseCompareTexts(char16_t const* a, int32_t la, char16_t const* b, int32_t lb, uint32_t options) {
  if (la == 0 || lb == 0) return (la == 0 ? 0 : 1) - (lb == 0 ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(a, la, b, lb, options, &status);
}

bool IsWhite(UChar32 c) {
  return c == 0x20 || u_isWhitespace(c);
}

// A copy of at most 12 units (24 bytes), as a few fixed-width moves that
// overlap instead of a call: names, keys and numbers are that short, and a
// call to memcpy costs more than the copy.
void CopyFewUnits(char16_t* to, char16_t const* from, size_t count) {
  auto* out = reinterpret_cast<unsigned char*>(to);
  auto const* in = reinterpret_cast<unsigned char const*>(from);
  size_t const bytes = count * sizeof(char16_t);
  if (bytes >= 8) {
    uint64_t head, middle, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&middle, in + (bytes >= 16 ? 8 : bytes - 8), 8);
    std::memcpy(&tail, in + bytes - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + (bytes >= 16 ? 8 : bytes - 8), &middle, 8);
    std::memcpy(out + bytes - 8, &tail, 8);
  } else if (bytes >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + bytes - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + bytes - 4, &tail, 4);
  } else if (bytes == 2) {
    *to = *from;
  }
}

}  // namespace

int32_t TextLength(char16_t const* text, int32_t length) {
  if (!text || length < -1) return 0;
  return length == -1 ? u_strlen(text) : length;
}

String_ICU::Units String_ICU::NewUnits(int32_t capacity) {
  return Units(
      static_cast<char16_t*>(PooledBlocks::operator new(sizeof(char16_t) * static_cast<size_t>(capacity))));
}

void String_ICU::UnitsDeleter::operator()(char16_t* units) const noexcept {
  PooledBlocks::operator delete(units);
}

String_ICU::String_ICU(char16_t const* text, int32_t length) : mCapacity(length + 1), mLength(length) {
  mText = SpareBuffer(mCapacity, mHeap);
  static_assert(kInlineUnits <= 12, "the inline text is copied as at most 24 bytes");
  if (mText == mInline)
    CopyFewUnits(mText, text, static_cast<size_t>(length));
  else if (length > 0)
    std::memcpy(mText, text, sizeof(char16_t) * static_cast<size_t>(length));
  mText[length] = 0;
}

I_String* String_ICU::Clone() const {
  if (!mText) return new String_ICU();
  return new String_ICU(mText, mLength);
}

char16_t* String_ICU::SpareBuffer(int32_t& capacity, Units& heap) {
  if (capacity <= kInlineUnits && mText != mInline) {
    capacity = kInlineUnits;
    return mInline;
  }
  heap = NewUnits(capacity);
  return heap.get();
}

void String_ICU::Install(char16_t* buffer, Units heap, int32_t capacity) {
  mHeap = std::move(heap);
  mText = buffer;
  mCapacity = capacity;
}

void String_ICU::TakeBuffer(Units buffer, int32_t capacity, int32_t length) {
  char16_t* text = buffer.get();
  Install(text, std::move(buffer), capacity);
  mLength = length;
}

void String_ICU::Assign(char16_t const* text, int32_t length) {
  length = TextLength(text, length);
  if (length == 0) {
    clear();
    return;
  }
  if (mCapacity < length + 1) {
    // The text may lie in the old buffer: it is copied before that goes.
    int32_t capacity = length + 1;
    Units heap;
    char16_t* buffer = SpareBuffer(capacity, heap);
    std::memcpy(buffer, text, sizeof(char16_t) * static_cast<size_t>(length));
    buffer[length] = 0;
    Install(buffer, std::move(heap), capacity);
    mLength = length;
    return;
  }
  std::memmove(mText, text, sizeof(char16_t) * static_cast<size_t>(length));
  mLength = length;
  mText[mLength] = 0;
}

void String_ICU::Replace(int32_t start, int32_t count, char16_t const* text, int32_t length) {
  length = TextLength(text, length);
  start = std::clamp(start, 0, mLength);
  count = std::clamp(count, 0, mLength - start);
  // Text taken from this very buffer must survive the move below.
  Units copy;
  if (length > 0 && mText && text >= mText && text < mText + mCapacity) {
    copy = NewUnits(length);
    std::memcpy(copy.get(), text, sizeof(char16_t) * static_cast<size_t>(length));
    text = copy.get();
  }
  int64_t newLength64 = static_cast<int64_t>(mLength) + length - count;
  if (newLength64 > INT32_MAX - 1) throw std::bad_alloc();
  auto newLength = static_cast<int32_t>(newLength64);
  int32_t tail = mLength - start - count;
  if (mCapacity < newLength + 1) {
    int32_t extra = newLength < 16 ? 16 : newLength / 4;
    int64_t capacity64 = static_cast<int64_t>(newLength) + 1 + extra;
    if (capacity64 > INT32_MAX) capacity64 = static_cast<int64_t>(newLength) + 1;
    // A text that grows keeps its spare room for more, which the inline
    // buffer cannot give.
    auto capacity = static_cast<int32_t>(capacity64);
    Units heap;
    char16_t* buffer = SpareBuffer(capacity, heap);
    if (mText) {
      std::memcpy(buffer, mText, sizeof(char16_t) * static_cast<size_t>(start));
      std::memcpy(buffer + start + length, mText + start + count,
                  sizeof(char16_t) * static_cast<size_t>(tail));
    }
    Install(buffer, std::move(heap), capacity);
  } else if (length != count) {
    std::memmove(mText + start + length, mText + start + count, sizeof(char16_t) * static_cast<size_t>(tail));
  }
  if (length > 0) std::memcpy(mText + start, text, sizeof(char16_t) * static_cast<size_t>(length));
  mLength = newLength;
  mText[mLength] = 0;
}

void String_ICU::setTo(char const* text, int length) {
  if (!text) {
    clear();
    return;
  }
  StToUTF16 wide(text, length, static_cast<char const*>(nullptr));
  Assign(wide.c_str(), wide.length());
}

void String_ICU::setTo(char16_t const* text, int length) {
  Assign(text, length);
}

void String_ICU::setTo(I_String const& other) {
  if (&other == this) return;
  TextOf o(other);
  Assign(o.text, o.length);
}

int String_ICU::compare(char const* text, int length) const {
  if (!text) return mLength == 0 ? 0 : 1;
  StToUTF16 wide(text, length, static_cast<char const*>(nullptr));
  return CompareTexts(mText, mLength, wide.c_str(), wide.length());
}

int String_ICU::compare(char16_t const* text, int length) const {
  return CompareTexts(mText, mLength, OrEmpty(text), TextLength(text, length));
}

int String_ICU::compare(I_String const& other) const {
  TextOf o(other);
  return CompareTexts(mText, mLength, o.text, o.length);
}

int String_ICU::caseCompare(char const* text, int length, uint32_t options) const {
  if (!text) return mLength == 0 ? 0 : 1;
  StToUTF16 wide(text, length, static_cast<char const*>(nullptr));
  return CaseCompareTexts(mText, mLength, wide.c_str(), wide.length(), options);
}

int String_ICU::caseCompare(char16_t const* text, int length, uint32_t options) const {
  return CaseCompareTexts(mText, mLength, OrEmpty(text), TextLength(text, length), options);
}

int String_ICU::caseCompare(I_String const& other, uint32_t options) const {
  TextOf o(other);
  return CaseCompareTexts(mText, mLength, o.text, o.length, options);
}

bool String_ICU::startsWith(I_String const& other) const {
  TextOf o(other);
  if (o.length >= mLength) return false;
  return o.length == 0 || std::memcmp(mText, o.text, sizeof(char16_t) * static_cast<size_t>(o.length)) == 0;
}

bool String_ICU::endsWith(I_String const& other) const {
  TextOf o(other);
  if (o.length >= mLength) return false;
  return o.length == 0 || std::memcmp(mText + mLength - o.length, o.text,
                                      sizeof(char16_t) * static_cast<size_t>(o.length)) == 0;
}

char16_t* String_ICU::getBuffer(int size) {
  if (size < 0) size = 0;
  if (mText && mCapacity >= size + 1) return mText;
  int32_t capacity = size + 1;
  Units heap;
  char16_t* buffer = SpareBuffer(capacity, heap);
  buffer[0] = 0;
  Install(buffer, std::move(heap), capacity);
  mLength = 0;
  return mText;
}

int String_ICU::releaseBuffer(int newLength) {
  if (!mText) return 0;
  int32_t limit = mCapacity - 1;
  if (newLength < 0) {
    newLength = 0;
    while (newLength < limit && mText[newLength] != 0) ++newLength;
  }
  mLength = std::min<int32_t>(newLength, limit);
  mText[mLength] = 0;
  return mLength;
}

char16_t* String_ICU::getBufferOwnership() {
  // The caller frees what it takes as an array of the heap, which neither
  // the inline room nor a pool block is.
  char16_t* owned = nullptr;
  if (mText) {
    owned = new char16_t[static_cast<size_t>(mCapacity)];
    std::memcpy(owned, mText, sizeof(char16_t) * static_cast<size_t>(mCapacity));
  }
  mHeap = nullptr;
  mText = nullptr;
  mCapacity = 0;
  mLength = 0;
  return owned;
}

char const* String_ICU::getBufferA(char const* encoding) {
  StFromUTF16 narrow(OrEmpty(mText), mLength, encoding);
  auto copy = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(narrow.length()) + 1);
  std::memcpy(copy.get(), narrow.c_str(), static_cast<size_t>(narrow.length()) + 1);
  mNarrow = std::move(copy);
  mNarrowCapacity = narrow.length() + 1;
  return mNarrow.get();
}

char* String_ICU::getBufferA(int size) {
  if (size < 0) size = 0;
  mNarrow = std::make_unique<char[]>(static_cast<size_t>(size) + 1);
  mNarrowCapacity = size + 1;
  return mNarrow.get();
}

void String_ICU::releaseBufferA(int newLength) {
  if (!mNarrow) {
    clear();
    return;
  }
  int32_t limit = mNarrowCapacity - 1;
  if (newLength < 0) newLength = static_cast<int>(strnlen(mNarrow.get(), static_cast<size_t>(limit)));
  newLength = std::min<int32_t>(newLength, limit);
  mNarrow[newLength] = 0;
  StToUTF16 wide(mNarrow.get(), newLength, static_cast<char const*>(nullptr));
  Assign(wide.c_str(), wide.length());
}

char* String_ICU::getBufferOwnershipA() {
  mNarrowCapacity = 0;
  return mNarrow.release();
}

void String_ICU::SetNumberText(char16_t const* text, char16_t const* end, bool append) {
  if (append) {
    Replace(mLength, 0, text, static_cast<int32_t>(end - text));
  } else {
    Assign(text, static_cast<int32_t>(end - text));
  }
}

void String_ICU::SetHexText(char const* text) {
  char16_t wide[24];
  int32_t n = 0;
  for (; text[n] && n < 23; ++n) wide[n] = static_cast<char16_t>(text[n]);
  Assign(wide, n);
}

void String_ICU::setInt(int32_t v) {
  char16_t b[12];
  SetNumberText(b, u_ltou(v, b), false);
}
void String_ICU::setUInt(uint32_t v) {
  char16_t b[12];
  SetNumberText(b, u_ultous(v, b), false);
}
void String_ICU::setLLong(int64_t v) {
  char16_t b[22];
  SetNumberText(b, u_lltou(v, b), false);
}
void String_ICU::setULLong(uint64_t v) {
  char16_t b[22];
  SetNumberText(b, u_ulltous(v, b), false);
}
void String_ICU::setDouble(double v) {
  char16_t b[42];
  SetNumberText(b, u_ftos(v, b), false);
}
void String_ICU::addInt(int32_t v) {
  char16_t b[12];
  SetNumberText(b, u_ltou(v, b), true);
}
void String_ICU::addUInt(uint32_t v) {
  char16_t b[12];
  SetNumberText(b, u_ultous(v, b), true);
}
void String_ICU::addLLong(int64_t v) {
  char16_t b[22];
  SetNumberText(b, u_lltou(v, b), true);
}
void String_ICU::addULLong(uint64_t v) {
  char16_t b[22];
  SetNumberText(b, u_ulltous(v, b), true);
}
void String_ICU::addDouble(double v) {
  char16_t b[42];
  SetNumberText(b, u_ftos(v, b), true);
}

void String_ICU::setIntAsHex(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%" PRIX32, static_cast<uint32_t>(v));
  SetHexText(b);
}

void String_ICU::setLLongAsHex(int64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%" PRIX64, static_cast<uint64_t>(v));
  SetHexText(b);
}

int32_t String_ICU::parseInt() const {
  return u_utol(mText);
}
uint32_t String_ICU::parseUInt() const {
  return u_ustoul(mText);
}
int64_t String_ICU::parseLLong() const {
  return u_utoll(mText);
}
uint64_t String_ICU::parseULLong() const {
  return u_ustoull(mText);
}
double String_ICU::parseDouble() const {
  return u_utof(mText);
}

void String_ICU::append(char16_t ch) {
  if (mText && mLength + 1 < mCapacity) {
    mText[mLength++] = ch;
    mText[mLength] = 0;
    return;
  }
  Replace(mLength, 0, &ch, 1);
}

void String_ICU::append(char const* text, int length) {
  if (!text) return;
  StToUTF16 wide(text, length, static_cast<char const*>(nullptr));
  Replace(mLength, 0, wide.c_str(), wide.length());
}

void String_ICU::append(char16_t const* text, int length) {
  Replace(mLength, 0, text, length);
}

void String_ICU::append(I_String const& other) {
  TextOf o(other);
  Replace(mLength, 0, o.text, o.length);
}

I_String* String_ICU::mid(int start, int count) const {
  auto* result = new String_ICU();
  if (start < 0) start = 0;
  if (start >= mLength || count == 0 || count < -1) return result;
  int32_t n = (count == -1 || count > mLength - start) ? mLength - start : count;
  result->Assign(mText + start, n);
  return result;
}

I_String* String_ICU::left(int count) const {
  auto* result = new String_ICU();
  int32_t n = std::clamp(count, 0, mLength);
  if (n > 0) result->Assign(mText, n);
  return result;
}

I_String* String_ICU::right(int count) const {
  auto* result = new String_ICU();
  int32_t n = std::clamp(count, 0, mLength);
  if (n > 0) result->Assign(mText + mLength - n, n);
  return result;
}

void String_ICU::insert(int position, I_String const& other) {
  TextOf o(other);
  Replace(position, 0, o.text, o.length);
}

void String_ICU::remove(int position, int count) {
  if (count == -1) {
    if (position <= 0) {
      clear();
    } else if (position < mLength) {
      mLength = position;
      mText[mLength] = 0;
    }
    return;
  }
  Replace(position, count, nullptr, 0);
}

void String_ICU::clear() {
  mLength = 0;
  if (mText) mText[0] = 0;
}

void String_ICU::reverse() {
  if (mLength < 2) return;
  bool surrogates = false;
  for (int32_t i = 0, j = mLength - 1; i < j; ++i, --j) {
    surrogates = surrogates || U16_IS_LEAD(mText[i]) || U16_IS_LEAD(mText[j]);
    std::swap(mText[i], mText[j]);
  }
  if (!surrogates) return;
  // Pairs came out trail-first: put each back in order.
  for (int32_t i = 0; i + 1 < mLength; ++i) {
    if (U16_IS_TRAIL(mText[i]) && U16_IS_LEAD(mText[i + 1])) {
      std::swap(mText[i], mText[i + 1]);
      ++i;
    }
  }
}

bool String_ICU::truncate(int length) {
  if (length >= mLength) return false;
  mLength = std::max(length, 0);
  mText[mLength] = 0;
  return true;
}

void String_ICU::trim() {
  if (mLength == 0) return;
  int32_t end = mLength;
  while (end > 0) {
    int32_t i = end;
    UChar32 c;
    U16_PREV(mText, 0, i, c);
    if (!IsWhite(c)) break;
    end = i;
  }
  mLength = end;
  mText[mLength] = 0;
  int32_t start = 0;
  while (start < mLength) {
    int32_t i = start;
    UChar32 c;
    U16_NEXT(mText, i, mLength, c);
    if (!IsWhite(c)) break;
    start = i;
  }
  if (start > 0) Replace(0, start, nullptr, 0);
}

void String_ICU::replace(int position, int count, I_String const& other) {
  TextOf o(other);
  Replace(position, count, o.text, o.length);
}

template <class Map>
void String_ICU::MapCase(Map map) {
  if (mLength == 0) return;
  int32_t capacity = std::max(mCapacity, mLength + 1);
  Units buffer = NewUnits(capacity);
  UErrorCode status = U_ZERO_ERROR;
  int32_t mapped = map(buffer.get(), capacity, mText, mLength, nullptr, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR || mapped >= capacity) {
    capacity = mapped + 1;
    buffer = NewUnits(capacity);
    status = U_ZERO_ERROR;
    mapped = map(buffer.get(), capacity, mText, mLength, nullptr, &status);
  }
  if (U_FAILURE(status)) return;
  buffer[mapped] = 0;
  if (mapped < mCapacity) {
    std::memcpy(mText, buffer.get(), sizeof(char16_t) * static_cast<size_t>(mapped) + sizeof(char16_t));
    mLength = mapped;
    return;
  }
  TakeBuffer(std::move(buffer), capacity, mapped);
}

void String_ICU::toUpper() {
  MapCase(u_strToUpper);
}
void String_ICU::toLower() {
  MapCase(u_strToLower);
}

int String_ICU::find(char16_t const* text, int start) const {
  if (!text || !*text || mLength == 0) return -1;
  start = std::clamp(start, 0, mLength);
  UChar* hit = u_strFindFirst(mText + start, mLength - start, text, -1);
  return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::find(char16_t ch, int start) const {
  if (mLength == 0) return -1;
  if (start < 0) start = 0;
  start = std::min(start, mLength);
  UChar* hit = u_memchr(mText + start, ch, mLength - start);
  return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::reverseFind(char16_t ch) const {
  if (mLength == 0) return -1;
  UChar* hit = u_memrchr(mText, ch, mLength);
  return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::findOneOf(char const* set, int start) const {
  if (!set) return -1;
  StToUTF16 wide(set, -1, static_cast<char const*>(nullptr));
  return findOneOf(wide.c_str(), start);
}

int String_ICU::findOneOf(char16_t const* set, int start) const {
  if (!set || mLength == 0 || start > mLength) return -1;
  UChar* hit = u_strpbrk(mText, set);
  return hit ? static_cast<int>(hit - mText) : -1;
}

int String_ICU::indexOf(I_String const& other) const {
  TextOf o(other);
  if (o.length == 0 || mLength == 0) return -1;
  UChar* hit = u_strFindFirst(mText, mLength, o.text, o.length);
  return hit ? static_cast<int>(hit - mText) : -1;
}

char16_t String_ICU::charAt(int index) const {
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(mLength)) return 0xFFFF;
  return mText[index];
}

void String_ICU::setCharAt(int index, char ch) {
  setCharAt(index, static_cast<char16_t>(static_cast<unsigned char>(ch)));
}

void String_ICU::setCharAt(int index, char16_t ch) {
  if (mLength == 0) return;
  mText[std::clamp(index, 0, mLength - 1)] = ch;
}

void String_ICU::addXmlEncoding() {
  bool needed = false;
  for (int32_t i = 0; i < mLength && !needed; ++i) {
    char16_t c = mText[i];
    needed = c < 0x20 || c == u'"' || c == u'&' || c == u'<' || c == u'>' || (c >= 0x7F && c <= 0x9F);
  }
  if (!needed) return;
  String out;
  AddXmlEncoding_(mText, mText + mLength, out);
  Assign(out.c_str(), out.length());
}

void String_ICU::removeXmlEncoding() {
  if (mLength == 0 || !u_memchr(mText, u'&', mLength)) return;
  String out;
  RemoveXmlEncoding_(mText, mText + mLength, out);
  Assign(out.c_str(), out.length());
}

void String_ICU::addJsonEncoding() {
  int64_t room = 0;
  for (int32_t i = 0; i < mLength; ++i) {
    char16_t c = mText[i];
    if (c < 0x20)
      room += 5;
    else if (c == u'"' || c == u'/' || c == u'\\')
      room += 1;
  }
  if (room == 0) return;
  int64_t capacity = mLength + room + 1;
  if (capacity > INT32_MAX) throw std::bad_alloc();
  Units buffer = NewUnits(static_cast<int32_t>(capacity));
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  int32_t n = 0;
  for (int32_t i = 0; i < mLength; ++i) {
    char16_t c = mText[i];
    if (c < 0x20) {
      buffer[n++] = u'\\';
      buffer[n++] = u'u';
      buffer[n++] = u'0';
      buffer[n++] = u'0';
      buffer[n++] = kHex[c >> 4];
      buffer[n++] = kHex[c & 0xF];
    } else {
      if (c == u'"' || c == u'/' || c == u'\\') buffer[n++] = u'\\';
      buffer[n++] = c;
    }
  }
  buffer[n] = 0;
  TakeBuffer(std::move(buffer), static_cast<int32_t>(capacity), n);
}

void String_ICU::escape(char16_t ch) {
  int32_t occurrences = 0;
  for (int32_t i = 0; i < mLength; ++i) occurrences += mText[i] == ch;
  if (occurrences == 0) return;
  int32_t capacity = mLength + occurrences + 1;
  Units buffer = NewUnits(capacity);
  int32_t n = 0;
  for (int32_t i = 0; i < mLength; ++i) {
    if (mText[i] == ch) buffer[n++] = u'\\';
    buffer[n++] = mText[i];
  }
  buffer[n] = 0;
  TakeBuffer(std::move(buffer), capacity, n);
}

}  // namespace tqr
