#include "zshared/values/string/value_string.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/string/string_format.h"

namespace tqr {

namespace {

using namespace stringformat;

// A scratch buffer on the stack for small conversions, on the heap beyond.
template <class T>
class ScratchBuffer {
 public:
  explicit ScratchBuffer(size_t count) {
    if (count * sizeof(T) > kStackBufferBytes) {
      mHeap.assign(count, T{});
      mData = mHeap.data();
    } else {
      std::fill(mStack, mStack + sizeof(mStack) / sizeof(T), T{});
    }
  }
  T* data() { return mData; }

 private:
  T mStack[kStackBufferBytes / sizeof(T)];
  std::vector<T> mHeap;
  T* mData = mStack;
};

int Sign(int x) {
  return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

int BinaryOrder(const char* a, uint32_t bytesA, const char* b, uint32_t bytesB) {
  if (bytesA != bytesB) return bytesA < bytesB ? -1 : 1;
  return bytesA ? Sign(std::memcmp(a, b, bytesA)) : 0;
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

uint32_t UnitsWithinLimit(const char16_t* units, uint32_t count, uint32_t maxUnits) {
  if (count <= maxUnits) return count;
  if (maxUnits > 0 && IsHighSurrogate(units[maxUnits - 1]) && IsLowSurrogate(units[maxUnits]))
    return maxUnits - 1;
  return maxUnits;
}

// ---- construction ----

Value_string::Value_string() : mLocale(GetLocalizableSys_Shared()) {}

Value_string::Value_string(int maxLength, smart_ptr<I_Localizable> locale, COMPARE_TYPE compareType)
    : mLocale(locale ? std::move(locale) : GetLocalizableSys_Shared()), mCompareType(compareType) {
  if (maxLength >= 0) Allocate(2 * static_cast<uint32_t>(maxLength) + 2);
}

Value_string::Value_string(const Value_string& other)
    : UnknownImpl(other),
      mLocale(other.mLocale),
      mIsRemote(other.mIsRemote),
      mIsSingleByte(other.mIsSingleByte),
      mConversion(other.mConversion),
      mCompareType(other.mCompareType) {
  Allocate(other.Capacity());
  const auto bytes = static_cast<uint32_t>(other.mTextEnd - other.mBuffer.get());
  if (bytes) std::memcpy(mBuffer.get(), other.mBuffer.get(), bytes);
  SetTextBytes(bytes);
}

const INTERFACE_ITEM* Value_string::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                          {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                          {0, 0}};
  return kTable;
}

Value_string* Value_string::MakeEmptyLike() const {
  return new Value_string(static_cast<int>(get_MaxChars()), mLocale, mCompareType);
}

smart_ptr<I_Value> Value_string::Clone(bool copyData) const {
  Value_string* copy = copyData ? MakeCopy() : MakeEmptyLike();
  smart_ptr<I_Value> result(copy);
  copy->mIsRemote = mIsRemote;
  copy->mIsSingleByte = mIsSingleByte;
  return result;
}

void Value_string::Allocate(uint32_t bytes) {
  mBuffer = bytes ? std::make_unique<char[]>(bytes) : nullptr;
  mCapEnd = mBuffer ? mBuffer.get() + bytes : nullptr;
  mTextEnd = mBuffer.get();
}

// ---- sizes and flags ----

bool Value_string::put_Allocated(uint32_t size) {
  if (size != Capacity()) Allocate(size);
  return true;
}

uint32_t Value_string::get_ByteLength() const {
  const auto bytes = static_cast<uint32_t>(mTextEnd - mBuffer.get());
  return mIsSingleByte ? bytes : bytes & ~1u;
}

void Value_string::put_ByteLength(uint32_t length) {
  mTextEnd = mBuffer.get() + std::min(length, Capacity());
  if (get_Type() == kTypeString && mTextEnd) std::fill(mTextEnd, mCapEnd, '\0');
}

uint32_t Value_string::get_Length() const {
  return mIsSingleByte ? get_ByteLength() : get_ByteLength() / 2;
}

uint32_t Value_string::get_StorageSize() const {
  const uint32_t terminator = mIsSingleByte ? 1 : 2;
  return Capacity() > terminator ? Capacity() - terminator : 0;
}

uint32_t Value_string::get_Type() const {
  return kTypeString;
}
uint32_t Value_text_null::get_Type() const {
  return kTypeText;
}

String Value_string::get_TypeString(const char* locale) const {
  return TypeCode2String(get_Type(), locale);
}

void Value_string::put_IsNull(bool isNull) {
  if (isNull) EmptyText();
}

void Value_string_null::put_IsNull(bool isNull) {
  mIsNull = isNull;
  if (isNull) EmptyText();
}

void Value_string::SwapText(Value_string& other) {
  bool const isNull = get_IsNull();
  bool const otherIsNull = other.get_IsNull();
  std::swap(mBuffer, other.mBuffer);
  std::swap(mCapEnd, other.mCapEnd);
  std::swap(mTextEnd, other.mTextEnd);
  SetNullFlag(otherIsNull);
  other.SetNullFlag(isNull);
}

namespace {

// The units before the first zero among the first `count`. Every text read
// from its record is measured so: four units are tested at a time.
uint32_t UnitsBeforeZero(const char16_t* units, uint32_t count) {
  constexpr uint64_t kLowBits = 0x0001000100010001ULL;
  constexpr uint64_t kHighBits = 0x8000800080008000ULL;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t word = 0;
    std::memcpy(&word, units + i, sizeof word);
    // A top bit survives only if some unit of the word is zero; the
    // units are then looked at one by one.
    if ((word - kLowBits) & ~word & kHighBits) break;
  }
  while (i < count && units[i] != 0) ++i;
  return i;
}

}  // namespace

void Value_string::EmptyText() {
  SetTextBytes(0);
}

void Value_string::SetTextBytes(uint32_t bytes) {
  if (mEndsAtZero && bytes != 0) {
    bytes = mIsSingleByte
                ? static_cast<uint32_t>(std::find(mBuffer.get(), mBuffer.get() + bytes, '\0') - mBuffer.get())
                : 2 * UnitsBeforeZero(Units(), bytes / 2);
  }
  mTextEnd = mBuffer.get() + bytes;
  if (!mBuffer) return;
  if (mIsSingleByte) {
    if (bytes + 1 <= Capacity()) mBuffer[bytes] = 0;
  } else if (bytes + 2 <= Capacity()) {
    mBuffer[bytes] = mBuffer[bytes + 1] = 0;
  }
}

void Value_string::LocateEnd() {
  if (!mBuffer) return;
  if (mIsSingleByte) {
    mTextEnd = std::find(mBuffer.get(), mCapEnd, '\0');
    return;
  }
  mTextEnd = mBuffer.get() + 2 * UnitsBeforeZero(Units(), Capacity() / 2);
}

void Value_string::SetupConversionFlag() {
  mConversion = false;
  if (!mLocale) return;
  const String encoding = mLocale->get_StorageEncoding();
  const char16_t* name = encoding.c_str();
  if (!name || encoding.length() == 0) return;
  mConversion = pzu_stricmp_ua(name, "UTF-16") != 0 && pzu_stricmp_ua(name, "UTF16") != 0;
}

I_Converter* Value_string::IOConverter(I_Converter* given) const {
  if (given) return given;
  if (I_Converter* own = mLocale ? mLocale->get_IOConverter() : nullptr) return own;
  return GetLocalizableSys_Shared()->get_IOConverter();
}

// ---- text in ----

void Value_string::DoAssign(const char16_t* first, const char16_t* last) {
  const uint32_t maxUnits = Capacity() >= 2 ? Capacity() / 2 - 1 : 0;
  const uint32_t count = UnitsWithinLimit(first, static_cast<uint32_t>(last - first), maxUnits);
  if (count) std::memmove(mBuffer.get(), first, 2 * count);
  SetTextBytes(2 * count);
}

uint32_t Value_string::ConvertIn(const char* bytes, uint32_t n, I_Converter* converter) {
  const uint32_t maxUnits = Capacity() >= 2 ? Capacity() / 2 - 1 : 0;
  if (n == 0 || maxUnits == 0) return 0;
  // One unit more than is kept (the terminator's place) tells whether the
  // cut falls inside a pair.
  const uint32_t room = maxUnits + 1;
  char16_t* stop =
      mLocale->ConvertToUTF16(bytes, static_cast<int32_t>(n), Units(), static_cast<int32_t>(room), converter);
  const auto produced = static_cast<uint32_t>(std::clamp<ptrdiff_t>(stop - Units(), 0, room));
  return UnitsWithinLimit(Units(), produced, maxUnits);
}

void Value_string::put_String(const char16_t* first, const char16_t* last) {
  if (!first) {
    put_IsNull(true);
    return;
  }
  if (!last) last = first + std::char_traits<char16_t>::length(first);
  NeedBytes(2 * static_cast<uint32_t>(last - first) + 2);
  // UTF-16 input makes the text UTF-16 again, also on a remote value.
  mIsSingleByte = false;
  DoAssign(first, last);
  SetNullFlag(false);
}

char16_t* Value_string::get_UnitsRoom(uint32_t bytes) {
  return !CanGrow() && mBuffer && Capacity() >= bytes + 2 ? Units() : nullptr;
}

void Value_string::TakeUnits(uint32_t bytes) {
  mIsSingleByte = false;
  SetTextBytes(2 * UnitsWithinLimit(Units(), bytes / 2, Capacity() / 2 - 1));
  SetNullFlag(false);
}

void Value_string::put_String(const String& text) {
  if (text.isSingleByte()) {
    const char* bytes = text.getBufferA();
    put_String(bytes, bytes ? bytes + std::strlen(bytes) : nullptr, nullptr);
    return;
  }
  const char16_t* units = text.c_str();
  put_String(units, units ? units + text.length() : nullptr);
}

void Value_string::put_String(const char* first, const char* last, I_Converter* converter) {
  if (!first) {
    put_IsNull(true);
    return;
  }
  if (!last) last = first + std::strlen(first);
  const auto n = static_cast<uint32_t>(last - first);
  NeedBytes(2 * n + 2);
  if (mIsRemote) {
    mIsSingleByte = true;
    const uint32_t count = Capacity() ? std::min(n, Capacity() - 1) : 0;
    if (count) std::memmove(mBuffer.get(), first, count);
    SetTextBytes(count);
  } else {
    mIsSingleByte = false;
    SetTextBytes(2 * ConvertIn(first, n, IOConverter(converter)));
  }
  SetNullFlag(false);
}

void Value_string::DoAssignFromUTF16(const Value_string* source, I_Converter* converter) {
  if (!source->get_IsNull()) {
    NeedBytes(source->get_ByteLength() + 1);
    if (!converter) converter = mLocale ? mLocale->get_StorageConverter() : nullptr;
    if (!converter) converter = IOConverter(nullptr);
    int32_t status = 0;
    int written = 0;
    if (Capacity() && converter)
      written = converter->FromUnicode(mBuffer.get(), static_cast<int>(Capacity()), source->Units(),
                                       static_cast<int>(source->get_Length()), &status);
    written = std::clamp(written, 0, static_cast<int>(Capacity()));
    mTextEnd = mBuffer.get() + written;
  } else {
    EmptyText();
  }
  SetNullFlag(source->get_IsNull());
}

void Value_string::Assign(const I_Value& source) {
  if (source.get_IsNull()) {
    put_IsNull(true);
    return;
  }
  SetNullFlag(false);
  if (source.get_Type() == get_Type()) {
    const char* first = source.begin();
    const auto* units = reinterpret_cast<const char16_t*>(first);
    if (!first) {
      EmptyText();
      return;
    }
    if (const auto* text = AsValueString(&source); text && text->mIsSingleByte) {
      put_String(first, source.end(), nullptr);
      return;
    }
    mIsSingleByte = false;
    DoAssign(units, units + (source.end() - first) / 2);
    return;
  }
  // A failed conversion must not leave the old text looking like the new one.
  if (!ConvertValue(source.get_Type(), get_Type(), &source, this)) ThrowNotConvertible(source, *this);
}

void Value_text_null::Assign(const I_Value& source) {
  if (!source.get_IsNull()) {
    const uint32_t chars =
        source.get_Category() == VALUE_CATEGORY::String ? source.get_Length() : source.get_MaxChars();
    // A source without a text limit gives no size hint.
    if (chars != 0xFFFFFFFFu) Resize(2 * chars + 2);
  }
  Value_string_null::Assign(source);
}

void Value_text_null::Resize(uint32_t bytes) {
  const uint32_t have = Capacity();
  if (have < bytes || have - bytes > bytes) Allocate(bytes);
}

// ---- text out ----

char16_t* Value_string::get_String(char16_t* out, int count) const {
  if (!out || count <= 0 || !mBuffer) return out;
  const auto limit = std::min<uint32_t>(static_cast<uint32_t>(count), get_Length());
  // A zero unit inside the text is one of its characters, as get_String(int)
  // and the value's length count it: the text runs to its end.
  char16_t* end = out;
  if (mIsSingleByte) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(mBuffer.get());
    end = std::copy(bytes, bytes + limit, out);
  } else {
    const char16_t* units = Units();
    end = std::copy(units, units + limit, out);
  }
  *end = 0;
  return end;
}

char* Value_string::get_String(char* out, int count) const {
  if (!out || count < 1) return out;
  if (mIsRemote) {
    if (!mIsSingleByte) return nullptr;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), get_Length());
    if (n) std::memcpy(out, mBuffer.get(), n);
    out[n] = 0;
    return out + n;
  }
  char* stop = out;
  if (mBuffer && get_Length())
    stop = mLocale->ConvertFromUTF16(Units(), static_cast<int32_t>(get_Length()), out, count,
                                     IOConverter(nullptr));
  *stop = 0;
  return stop;
}

char* Value_string::get_String(char* out, int count, I_Converter* converter) const {
  if (!out || count <= 0) return out;
  char* stop = out;
  if (mBuffer.get() && get_Length() && count > 1)
    stop = mLocale->ConvertFromUTF16(Units(), static_cast<int32_t>(get_Length()), out, count - 1,
                                     IOConverter(converter));
  *stop = 0;
  return stop;
}

String Value_string::get_String(int maxChars) const {
  const auto length = static_cast<int>(get_Length());
  const int n = (maxChars < 0 || maxChars >= length) ? length : maxChars;
  if (!mBuffer) return String();
  if (mIsSingleByte) return String(mBuffer.get(), n);
  return String(Units(), n);
}

// ---- numbers ----

namespace {

// The first `limit` characters as a zero-terminated UTF-16 text.
struct Head {
  char16_t units[41] = {};
};

}  // namespace

static Head HeadOf(const Value_string& v, bool singleByte, uint32_t limit) {
  Head head;
  const uint32_t n = std::min<uint32_t>({limit, v.get_Length(), 40});
  for (uint32_t i = 0; i < n; ++i)
    head.units[i] = singleByte ? static_cast<unsigned char>(v.begin()[i])
                               : reinterpret_cast<const char16_t*>(v.begin())[i];
  return head;
}

static bool IsTrueText(const Head& head) {
  const char16_t* u = head.units;
  auto is = [](char16_t c, char letter) { return c == letter || c == letter + ('a' - 'A'); };
  return is(u[0], 'T') && is(u[1], 'R') && is(u[2], 'U') && is(u[3], 'E');
}

bool Value_string::get_Boolean() const {
  const Head head = HeadOf(*this, mIsSingleByte, 4);
  return head.units[0] == u'1' || IsTrueText(head);
}

uint8_t Value_string::get_Byte() const {
  return static_cast<uint8_t>(u_utol(HeadOf(*this, mIsSingleByte, 11).units));
}

int16_t Value_string::get_Short() const {
  const Head head = HeadOf(*this, mIsSingleByte, 11);
  return IsTrueText(head) ? 1 : static_cast<int16_t>(u_utol(head.units));
}
uint16_t Value_string::get_UShort() const {
  return static_cast<uint16_t>(get_Short());
}

int32_t Value_string::get_Medium() const {
  const Head head = HeadOf(*this, mIsSingleByte, 11);
  return IsTrueText(head) ? 1 : u_utol(head.units);
}
int32_t Value_string::get_Long() const {
  return get_Medium();
}

uint32_t Value_string::get_ULong() const {
  const Head head = HeadOf(*this, mIsSingleByte, 10);
  return IsTrueText(HeadOf(*this, mIsSingleByte, 4)) ? 1 : u_ustoul(head.units);
}

int64_t Value_string::get_LLong() const {
  const Head head = HeadOf(*this, mIsSingleByte, 20);
  return IsTrueText(head) ? 1 : u_utoll(head.units);
}

uint64_t Value_string::get_ULLong() const {
  const Head head = HeadOf(*this, mIsSingleByte, 20);
  return IsTrueText(head) ? 1 : u_ustoull(head.units);
}

double Value_string::get_Double() const {
  const Head head = HeadOf(*this, mIsSingleByte, 40);
  return IsTrueText(head) ? 1 : u_utof(head.units);
}
float Value_string::get_Float() const {
  return static_cast<float>(get_Double());
}

void Value_string::PutNumberText(const char* text, uint32_t growableBytes) {
  NeedBytes(growableBytes);
  SetNullFlag(false);
  mIsSingleByte = false;
  const uint32_t maxUnits = Capacity() >= 2 ? Capacity() / 2 - 1 : 0;
  const auto count = std::min<uint32_t>(static_cast<uint32_t>(std::strlen(text)), maxUnits);
  char16_t* units = Units();
  for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<unsigned char>(text[i]);
  SetTextBytes(2 * count);
}

void Value_string::put_Boolean(bool value) {
  NeedBytes(16);
  if (get_MaxChars() >= 2 && mBuffer.get()) {
    PutNumberText(value ? "1" : "0", 16);
  } else {
    SetNullFlag(false);
    EmptyText();
  }
}

namespace {
template <class... A>
std::string Print(const char* format, A... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}
}  // namespace

void Value_string::put_Byte(uint8_t v) {
  PutNumberText(Print("%u", unsigned{v}).c_str(), 8);
}
void Value_string::put_Short(int16_t v) {
  PutNumberText(Print("%d", int{v}).c_str(), 14);
}
void Value_string::put_UShort(uint16_t v) {
  PutNumberText(Print("%u", unsigned{v}).c_str(), 12);
}
void Value_string::put_Medium(int32_t v) {
  PutNumberText(Print("%" PRId32, v).c_str(), 24);
}
void Value_string::put_Long(int32_t v) {
  PutNumberText(Print("%" PRId32, v).c_str(), 24);
}
void Value_string::put_ULong(uint32_t v) {
  PutNumberText(Print("%" PRIu32, v).c_str(), 22);
}
void Value_string::put_LLong(int64_t v) {
  PutNumberText(Print("%" PRId64, v).c_str(), 42);
}
void Value_string::put_ULLong(uint64_t v) {
  PutNumberText(Print("%" PRIu64, v).c_str(), 42);
}
void Value_string::put_Float(float v) {
  PutNumberText(Print("%G", static_cast<double>(v)).c_str(), 42);
}
void Value_string::put_Double(double v) {
  PutNumberText(Print("%G", v).c_str(), 82);
}

// ---- comparison ----

int Value_string::BinaryCompareToIndexValue_(const char16_t* a, unsigned char byteLengthA, const char16_t* b,
                                             unsigned char byteLengthB, unsigned prefix) const {
  uint32_t bytesA = byteLengthA, bytesB = byteLengthB;
  if (prefix) {
    const uint32_t cut = mIsSingleByte ? prefix : 2 * prefix;
    bytesA = std::min(bytesA, cut);
    bytesB = std::min(bytesB, cut);
  }
  return BinaryOrder(reinterpret_cast<const char*>(a), bytesA, reinterpret_cast<const char*>(b), bytesB);
}

int Value_string::NaturalCompareToIndexValue_(const char16_t* a, int charsA, const char16_t* b, int charsB,
                                              unsigned prefix) const {
  if (prefix) {
    charsA = std::min(charsA, static_cast<int>(prefix));
    charsB = std::min(charsB, static_cast<int>(prefix));
  }
  I_Collator* const collator = mPinnedCollator ? mPinnedCollator
                               : mLocale       ? mLocale->get_Collator()
                                               : nullptr;
  // A collator found is asked straight, as the collation hook asks it; the
  // hook finds the process's one when there is none here.
  if (collator) {
    int32_t status = 0;
    return Sign(collator->Compare(a, charsA, b, charsB, &status));
  }
  return Sign(pzu_strcoll_uu(a, charsA, b, charsB, nullptr));
}

int Value_string::Chars(uint32_t bytes) const {
  return static_cast<int>(mIsSingleByte ? bytes : bytes / 2);
}

int Value_string::CompareKeyTexts(const char* a, uint32_t bytesA, const char* b, uint32_t bytesB,
                                  uint32_t prefix) const {
  const auto* unitsA = reinterpret_cast<const char16_t*>(a);
  const auto* unitsB = reinterpret_cast<const char16_t*>(b);
  if (!IsBinary()) return NaturalCompareToIndexValue_(unitsA, Chars(bytesA), unitsB, Chars(bytesB), prefix);
  // Keys of the value's own bytes hold at most 255 of them.
  const auto byteLength = [](uint32_t bytes) { return static_cast<unsigned char>(std::min(bytes, 255u)); };
  return BinaryCompareToIndexValue_(unitsA, byteLength(bytesA), unitsB, byteLength(bytesB), prefix);
}

int Value_string::CompareEncodedKeys(const void* keyA, const void* keyB, uint32_t prefix) const {
  char16_t a[kMaxKeyUnitsEncoded];
  char16_t b[kMaxKeyUnitsEncoded];
  const uint32_t unitsA = DecodeKeyImage(keyA, a);
  const uint32_t unitsB = DecodeKeyImage(keyB, b);
  if (!IsBinary())
    return NaturalCompareToIndexValue_(a, static_cast<int>(unitsA), b, static_cast<int>(unitsB), prefix);
  uint32_t bytesA = 2 * unitsA, bytesB = 2 * unitsB;
  if (prefix) {
    bytesA = std::min(bytesA, 2 * prefix);
    bytesB = std::min(bytesB, 2 * prefix);
  }
  return BinaryOrder(reinterpret_cast<const char*>(a), bytesA, reinterpret_cast<const char*>(b), bytesB);
}

int Value_string::Compare(const I_Value& other, COMPARE_TYPE type) const {
  if (!IsBinary()) {
    if (type == NatureCompare)
      return NaturalCompareToIndexValue_(Units(), Chars(get_ByteLength()),
                                         reinterpret_cast<const char16_t*>(other.begin()),
                                         Chars(2 * other.get_Length()), 0);
    if (type != BinaryCompare) return 0;
  }
  return BinaryOrder(mBuffer.get(), get_ByteLength(), other.begin(), other.get_ByteLength());
}

int Value_string_null::Compare(const I_Value& other, COMPARE_TYPE type) const {
  const bool otherNull = other.get_IsNull();
  if (mIsNull || otherNull) return mIsNull == otherNull ? 0 : (mIsNull ? -1 : 1);
  return Value_string::Compare(other, type);
}

uint32_t Value_string::KeyBytes() const {
  const uint32_t bytes = get_ByteLength();
  if (bytes <= 255) return bytes;
  return mIsSingleByte ? kMaxKeyBytesSingleByte : kMaxKeyBytesUtf16;
}

uint32_t Value_string::CopyToIndex(void* key, bool) const {
  auto* out = static_cast<uint8_t*>(key);
  const uint32_t n = KeyBytes();
  out[0] = static_cast<uint8_t>(n);
  if (n) std::memcpy(out + 1, mBuffer.get(), n);
  return n + 1;
}

void Value_string::CopyFromIndex(const void* key, bool) {
  const auto* in = static_cast<const uint8_t*>(key);
  const uint32_t n = std::min<uint32_t>(in[0], Capacity());
  if (n) std::memcpy(mBuffer.get(), in + 1, n);
  SetTextBytes(n);
  SetNullFlag(false);
}

I_Converter* Value_string::get_KeyConverter() const {
  if (mKeyConverter) return mKeyConverter;
  return mConversion && mLocale ? mLocale->get_StorageConverter() : nullptr;
}

uint32_t Value_string::EncodeKeyImage(const I_Value& value, void* key) const {
  auto* out = static_cast<uint8_t*>(key);
  const auto* text = dynamic_cast<const Value_string*>(&value);
  I_Converter* converter = get_KeyConverter();
  if (!text || !converter) return value.CopyToIndex(key, false);
  const char* encoded = text->mBuffer.get();
  uint32_t bytes = text->get_ByteLength();
  // The leading units that settle the key, encoded whole: no room runs out
  // inside a character, so the key never depends on a buffer's size.
  char stack[kUnitsSettlingEncodedKey * 4];
  std::vector<char> heap;
  if (!text->mIsSingleByte) {
    const uint32_t units = std::min(text->get_Length(), kUnitsSettlingEncodedKey);
    const uint32_t room = units * static_cast<uint32_t>(std::max(1, converter->get_MaxCharSize()));
    char* buffer = stack;
    if (room > sizeof stack) {
      heap.resize(room);
      buffer = heap.data();
    }
    int32_t status = 0;
    const int written = units ? converter->FromUnicode(buffer, static_cast<int>(room), text->Units(),
                                                       static_cast<int>(units), &status)
                              : 0;
    encoded = buffer;
    bytes = static_cast<uint32_t>(std::clamp(written, 0, static_cast<int>(room)));
  }
  const uint32_t n = bytes <= kMaxKeyBytesUtf16 ? bytes : kMaxKeyBytesSingleByte;
  out[0] = static_cast<uint8_t>(n);
  if (n) std::memcpy(out + 1, encoded, n);
  return n + 1;
}

uint32_t Value_string::DecodeKeyImage(const void* key, char16_t* out) const {
  const auto* in = static_cast<const uint8_t*>(key);
  I_Converter* converter = get_KeyConverter();
  if (!converter || in[0] == 0) return 0;
  const auto* bytes = reinterpret_cast<const char*>(in + 1);
  // A whole conversion would end a divided character with a substitute,
  // which neither sorts like the character nor tells two cuts apart. Without
  // the end of input the converter keeps those bytes back; the resets on
  // either side (an empty whole conversion) start it clean and drop them.
  int32_t status = 0;
  converter->ToUnicode(out, 0, bytes, 0, &status);
  char16_t* target = out;
  const char* source = bytes;
  status = 0;
  converter->ToUnicodeStream(&target, out + kMaxKeyUnitsEncoded, &source, bytes + in[0], false, &status);
  const auto units = static_cast<uint32_t>(std::clamp<ptrdiff_t>(target - out, 0, kMaxKeyUnitsEncoded));
  status = 0;
  converter->ToUnicode(out, 0, bytes, 0, &status);
  return units;
}

int Value_string::CompareToIndexValue(const I_Value* value, const void* key, uint32_t prefix, bool) const {
  if (get_KeyConverter()) {
    // The searched text meets the stored key in the form the index stored.
    uint8_t image[1 + kMaxKeyBytesUtf16];
    EncodeKeyImage(*value, image);
    return CompareEncodedKeys(image, key, prefix);
  }
  const auto* in = static_cast<const uint8_t*>(key);
  const uint32_t searchBytes = value->get_ByteLengthForIndex() - 1;
  return CompareKeyTexts(value->begin(), searchBytes, reinterpret_cast<const char*>(in + 1), in[0], prefix);
}

int Value_string::CompareUnitsToIndexValue(const char16_t* units, uint32_t count, const void* key) const {
  // The value's key bytes, as KeyBytes cuts a UTF-16 text.
  const uint32_t bytes = 2 * count <= 255 ? 2 * count : kMaxKeyBytesUtf16;
  const auto* in = static_cast<const uint8_t*>(key);
  // A collator pinned for a sort of many texts is asked straight, as the
  // collation hook asks a collator it is given.
  if (mPinnedCollator && !IsBinary()) {
    int32_t status = 0;
    return Sign(mPinnedCollator->Compare(units, Chars(bytes), reinterpret_cast<const char16_t*>(in + 1),
                                         Chars(in[0]), &status));
  }
  return CompareKeyTexts(reinterpret_cast<const char*>(units), bytes, reinterpret_cast<const char*>(in + 1),
                         in[0], 0);
}

int Value_string::CompareIndexValues(const void* keyA, const void* keyB, bool) const {
  if (get_KeyConverter()) return CompareEncodedKeys(keyA, keyB, 0);
  const auto* a = static_cast<const uint8_t*>(keyA);
  const auto* b = static_cast<const uint8_t*>(keyB);
  return CompareKeyTexts(reinterpret_cast<const char*>(a + 1), a[0], reinterpret_cast<const char*>(b + 1),
                         b[0], 0);
}

// ---- disk form ----

void Value_string::ToBinaryRepresentation(char* bytes) const {
  const uint32_t n = get_ByteLength();
  std::memcpy(bytes, &n, kDiskLengthBytes);
  if (n) std::memcpy(bytes + kDiskLengthBytes, mBuffer.get(), n);
}

void Value_string::FromBinaryRepresentation(const char* bytes) {
  uint32_t n = 0;
  std::memcpy(&n, bytes, kDiskLengthBytes);
  // A count past any text's size means damaged bytes; it must not wrap the
  // room for the terminator either.
  if (n > kMaxDiskTextBytes) throw xValueError(ERR_VALUE_INVALID, "stored text longer than any text");
  if (Capacity() < n + 2) Allocate(n + 2);
  if (n) std::memcpy(mBuffer.get(), bytes + kDiskLengthBytes, n);
  SetTextBytes(n);
  SetNullFlag(false);
}

// ---- sample texts ----

void Value_string::Init() {
  const uint32_t m = Capacity() >= 2 ? get_MaxChars() : 0;
  if (m == 0) {
    put_IsNull(true);
    return;
  }
  SetNullFlag(false);
  if (mIsSingleByte) {
    std::fill(mBuffer.get(), mBuffer.get() + m, 'a');
    SetTextBytes(m);
    return;
  }
  std::fill(Units(), Units() + m / 2, u'a');
  SetTextBytes(2 * (m / 2));
}

void Value_string::Increment() {
  if (!mBuffer) return;
  const uint32_t length = get_Length();
  if (mIsSingleByte) {
    const char c = mBuffer[0];
    std::fill(mBuffer.get(), mBuffer.get() + length, c > 'y' ? 'a' : static_cast<char>(c + 1));
    return;
  }
  const char16_t c = Units()[0];
  std::fill(Units(), Units() + length, c > u'y' ? u'a' : static_cast<char16_t>(c + 1));
}

// ---- wire forms ----

void Value_string::To(I_PacketSnd* packet, bool) const {
  OneParameter one(packet);
  if (mIsRemote)
    To_OnClientSide(packet);
  else
    To_OnServerSide(packet);
}

void Value_string::To_OnClientSide(I_PacketSnd* packet) const {
  const uint32_t n = get_ByteLength();
  packet->put_ULongParam(n);
  if (n == 0) return;
  packet->put_ByteParam(mIsSingleByte ? kKindSingleByte : kKindUtf16);
  packet->put_BinaryParam(mBuffer.get(), n);
}

void Value_string::To_OnServerSide(I_PacketSnd* packet) const {
  const uint32_t n = get_ByteLength();
  I_Converter* converter = packet->get_Converter();
  if (n == 0 || !converter || !converter->get_IsNotUTF16()) {
    To_OnServerSide_U(packet);
    return;
  }
  if (mIsSingleByte) {
    packet->put_ULongParam(n);
    packet->put_ByteParam(kKindSingleByte);
    packet->put_BinaryParam(mBuffer.get(), n);
    return;
  }
  // Room for the longest encoding of every unit, so no text is cut.
  const uint32_t room = 4 * get_Length();
  ScratchBuffer<char> buffer(room);
  I_Converter* io = mLocale && mLocale->get_IOConverter() ? mLocale->get_IOConverter() : converter;
  char* stop = mLocale->ConvertFromUTF16(Units(), static_cast<int32_t>(get_Length()), buffer.data(),
                                         static_cast<int32_t>(room), io);
  const auto m = static_cast<uint32_t>(stop - buffer.data());
  packet->put_ULongParam(m);
  if (m == 0) return;
  packet->put_ByteParam(kKindSingleByte);
  packet->put_BinaryParam(buffer.data(), m);
}

void Value_string::To_OnServerSide_U(I_PacketSnd* packet) const {
  const uint32_t n = get_ByteLength();
  packet->put_ULongParam(n);
  if (n == 0) return;
  packet->put_ByteParam(kKindUtf16);
  I_Converter* converter = packet->get_Converter();
  if (!converter) {
    packet->put_BinaryParam(mBuffer.get(), n);
    return;
  }
  // Units for a client of the other byte order.
  ScratchBuffer<char> buffer(n);
  int32_t status = 0;
  converter->FromUnicode(buffer.data(), static_cast<int>(n), Units(), static_cast<int>(n / 2), &status);
  if (status > 0)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::Value_string::To_OnServerSide_U", __LINE__);
  packet->put_BinaryParam(buffer.data(), n);
}

void Value_string::ReadPacketBytes(I_PacketRcv* packet, uint32_t n, uint32_t extra) {
  // The length comes from the peer: it must fit the packet, and a fixed
  // string never grows past its own capacity.
  if (n > packet->get_RemainingBytes()) throw xValueError(ERR_VALUE_INVALID, "string longer than its packet");
  if (Capacity() < n + extra && CanGrow()) Allocate(n + extra);
  uint32_t keep = Capacity() > extra ? std::min(n, Capacity() - extra) : 0;
  if (!mIsSingleByte) keep &= ~1u;
  if (keep) packet->get_BinaryParam(mBuffer.get(), keep);
  if (n > keep) packet->get_BinaryParam(nullptr, n - keep);
  SetTextBytes(keep);
}

void Value_string::From(I_PacketRcv* packet, bool) {
  if (mIsRemote)
    From_OnClientSide(packet);
  else
    From_OnServerSide(packet);
}

void Value_string::From_OnClientSide(I_PacketRcv* packet) {
  const uint32_t n = packet->get_ULongParam();
  SetNullFlag(false);
  if (n == 0) {
    mIsSingleByte = packet->get_IsSingleByteEncoding();
    EmptyText();
    return;
  }
  mIsSingleByte = packet->get_ByteParam() == kKindSingleByte;
  ReadPacketBytes(packet, n, 2);
}

void Value_string::From_OnServerSide(I_PacketRcv* packet) {
  const uint32_t n = packet->get_ULongParam();
  SetNullFlag(false);
  mIsSingleByte = false;
  if (n == 0) {
    EmptyText();
    return;
  }
  const uint8_t kind = packet->get_ByteParam();
  if (n > packet->get_RemainingBytes()) throw xValueError(ERR_VALUE_INVALID, "string longer than its packet");
  I_Converter* converter = packet->get_Converter();
  if (kind == kKindSingleByte) {
    if (CanGrow() && Capacity() < 2 * n + 2) Allocate(2 * n + 2);
    ScratchBuffer<char> bytes(n);
    packet->get_BinaryParam(bytes.data(), n);
    I_Converter* io = mLocale && mLocale->get_IOConverter() ? mLocale->get_IOConverter() : converter;
    SetTextBytes(2 * ConvertIn(bytes.data(), n, io));
    return;
  }
  From_OnServerSide_U(packet, n);
}

void Value_string::From_OnServerSide_U(I_PacketRcv* packet, uint32_t n) {
  ReadPacketBytes(packet, n, 2);
  I_Converter* converter = packet->get_Converter();
  if (!converter || get_ByteLength() == 0) return;
  // Units of a client of the other byte order.
  const uint32_t bytes = get_ByteLength();
  ScratchBuffer<char> copy(bytes);
  std::memcpy(copy.data(), mBuffer.get(), bytes);
  int32_t status = 0;
  converter->ToUnicode(Units(), static_cast<int>(bytes / 2), copy.data(), static_cast<int>(bytes), &status);
  if (status > 0)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::Value_string::From_OnServerSide_U", __LINE__);
}

// ---- the nullable and text classes ----

Value_string* Value_string_null::MakeEmptyLike() const {
  return new Value_string_null(static_cast<int>(get_MaxChars()), smart_ptr<I_Localizable>(get_Localizable()),
                               get_CompareType());
}

Value_string* Value_text_null::MakeEmptyLike() const {
  auto* copy = new Value_text_null(smart_ptr<I_Localizable>(get_Localizable()));
  copy->put_Allocated(Capacity());
  copy->put_CompareType(get_CompareType());
  return copy;
}

}  // namespace tqr
