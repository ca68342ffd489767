// Value_Numeric: the value class of booleans, integers of every width, object
// pointers and the payload of the money, floating-point, date, time and
// date-time values. One payload of the primitive type T lives in the object.
// Comparisons, index keys (the payload bytes, big-endian when swapped), the
// binary representation (little-endian payload) and the packet form (one
// parameter of T's width) are common to every user of the template; the
// families override text and accessors where their types differ.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_text.h"
#include "zshared/values/numeric/numeric_parse.h"
#include "zshared/values/numeric/numeric_text.h"
#include "zshared/values/numeric/policies.h"

static_assert(std::endian::native == std::endian::little,
              "binary representations are the little-endian payload bytes");

namespace tqr {

// Whether a payload of type T travels as the wire word W: the packet
// operation follows the payload's width and signedness rather than its
// spelling, so that a `long long` payload goes as the 64-bit integer it is.
template <class T, class W>
inline constexpr bool kTravelsAs = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                   sizeof(T) == sizeof(W) && std::is_signed_v<T> == std::is_signed_v<W>;

template <uint32_t Code, VALUE_CATEGORY Category, class Policy>
class Value_Numeric : public UnknownImpl<I_Value, I_Serializable>, public Policy {
 public:
  using policy_type = Policy;
  using T = typename Policy::value_type;
  static constexpr bool kSigned = std::is_signed_v<T> || std::is_floating_point_v<T>;

  Value_Numeric() = default;
  explicit Value_Numeric(T value) : Policy(value) {}
  // A copy starts with its own count and a cleared remote flag.
  Value_Numeric(const Value_Numeric& other) : UnknownImpl(other), Policy(other) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                            {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                            {0, 0}};
    return kTable;
  }

  smart_ptr<I_Value> Clone(bool copyData) const override { return CloneAs<Value_Numeric>(copyData); }

  // Sizes
  uint32_t get_Allocated() const override { return sizeof(T); }
  bool put_Allocated(uint32_t) override { return false; }
  uint32_t get_ByteLength() const override { return sizeof(T); }
  void put_ByteLength(uint32_t) override {}
  uint32_t get_ByteLengthForIndex() const override { return sizeof(T) < 255 ? sizeof(T) : 255; }
  uint32_t get_StorageSize() const override { return get_Allocated(); }
  uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLength(); }
  uint32_t get_Length() const override { return static_cast<uint32_t>(get_String(-1).length()); }
  uint32_t get_MaxChars() const override { return numtext::MaxChars(Code); }

  // Identity and flags
  VALUE_CATEGORY get_Category() const override { return Category; }
  uint32_t get_Type() const override { return Code; }
  String get_TypeString(const char* locale) const override { return TypeCode2String(get_Type(), locale); }
  bool get_IsNullable() const override { return false; }
  bool get_IsNull() const override { return false; }
  void put_IsNull(bool isNull) override {
    if (isNull) this->mValue = T{};
  }
  bool get_IsRemote() const override { return mIsRemote; }
  void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }
  COMPARE_TYPE get_CompareType() const override { return BinaryCompare; }
  void put_CompareType(COMPARE_TYPE) override {}

  const char* begin() const override { return reinterpret_cast<const char*>(this->get_ValuePtr()); }
  const char* end() const override { return begin() + get_Allocated(); }

  void Assign(const I_Value& source) override {
    if (source.get_IsNull()) {
      put_IsNull(true);
      return;
    }
    // A value of this very class whose code converts into itself by copying
    // its payload (the plain numbers) is copied without the conversion's
    // look-up: every value written to a column or bound to a statement may
    // pass here.
    if constexpr (Code >= kTypeByte && Code <= kTypeDouble) {
      if (typeid(source) == typeid(*this)) {
        put_IsNull(false);
        this->mValue = static_cast<const Value_Numeric&>(source).mValue;
        return;
      }
    }
    // Convert in place, restoring the old state when the conversion fails.
    const T saved = this->mValue;
    const bool wasNull = get_IsNull();
    put_IsNull(false);
    try {
      if (!ConvertValue(source.get_Type(), get_Type(), &source, this)) ThrowNotConvertible(source, *this);
    } catch (...) {
      this->mValue = saved;
      if (wasNull) put_IsNull(true);
      throw;
    }
  }

  // Index keys and comparisons
  uint32_t CopyToIndex(void* key, bool swap) const override {
    std::memcpy(key, this->get_ValuePtr(), sizeof(T));
    if (swap) Policy::SwapPayload(key);
    return sizeof(T);
  }
  void CopyFromIndex(const void* key, bool swap) override {
    SetNotNull();
    this->mValue = Load(key);
    if (swap) this->SwapOwnPayload();
  }
  int Compare(const I_Value& other, COMPARE_TYPE = NatureCompare) const override {
    if (other.get_IsNull()) return 1;
    if (other.get_Type() != get_Type()) return CompareConverted(other);
    return Order(this->mValue, Load(other.begin()));
  }
  int CompareToIndexValue(const I_Value* value, const void* key, uint32_t, bool swapped) const override {
    return Order(Load(value->begin()), LoadKey(key, swapped));
  }
  int CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const override {
    return Order(LoadKey(keyA, swapped), LoadKey(keyB, swapped));
  }
  int CompareOnlyValueTo(const char* raw) const override { return Order(this->mValue, Load(raw)); }

  // Text
  String get_String(int limit) const override {
    char text[numtext::kTextBuffer];
    return ValueTextToString(text, FormatText(text), limit);
  }
  char16_t* get_String(char16_t* buffer, int max) const override {
    char text[numtext::kTextBuffer];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
  }
  char* get_String(char* buffer, int max) const override {
    char text[numtext::kTextBuffer];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
  }
  void put_String(const char* text, const char* = nullptr) override {
    SetNotNull();
    if (!text) {
      if (!get_IsNullable()) this->mValue = T{};
      return;
    }
    ParseText(text);
  }
  void put_String(const char16_t* text, const char16_t* = nullptr) override {
    SetNotNull();
    if (!text) {
      if (!get_IsNullable()) this->mValue = T{};
      return;
    }
    ParseWideText(text);
  }
  void put_String(const String& text) override { put_String(text.c_str(), nullptr); }

  // Primitive accessors
  void put_Boolean(bool v) override { Store(v ? 1 : 0); }
  bool get_Boolean() const override { return this->mValue != T{}; }
  void put_Byte(uint8_t v) override { Store(v); }
  uint8_t get_Byte() const override { return static_cast<uint8_t>(AsInt32()); }
  void put_Short(int16_t v) override { Store(v); }
  int16_t get_Short() const override { return static_cast<int16_t>(AsInt32()); }
  void put_UShort(uint16_t v) override { Store(v); }
  uint16_t get_UShort() const override { return static_cast<uint16_t>(AsInt32()); }
  void put_Medium(int32_t v) override { Store(v); }
  int32_t get_Medium() const override { return AsInt32(); }
  void put_Long(int32_t v) override { Store(v); }
  int32_t get_Long() const override { return AsInt32(); }
  void put_ULong(uint32_t v) override { Store(v); }
  uint32_t get_ULong() const override { return static_cast<uint32_t>(AsInt64()); }
  void put_LLong(int64_t v) override { Store(v); }
  int64_t get_LLong() const override { return AsInt64(); }
  void put_ULLong(uint64_t v) override { Store(v); }
  uint64_t get_ULLong() const override {
    if constexpr (std::is_floating_point_v<T>)
      return numparse::TruncToUInt64(this->mValue);
    else
      return static_cast<uint64_t>(this->mValue);
  }
  void put_Float(float v) override { StoreReal(v); }
  float get_Float() const override { return static_cast<float>(this->mValue); }
  void put_Double(double v) override { StoreReal(v); }
  double get_Double() const override { return static_cast<double>(this->mValue); }

  // Byte order
  void SwapBytes(const void* source, void* target) override { Policy::SwapPayload(source, target); }
  void SwapBytes(void* block) const override { Policy::SwapPayload(block); }
  void SwapBytes() override { this->SwapOwnPayload(); }
  void FromBinaryRepresentation(const char* bytes) override {
    SetNotNull();
    this->mValue = Load(bytes);
  }
  void ToBinaryRepresentation(char* bytes) const override {
    std::memcpy(bytes, this->get_ValuePtr(), sizeof(T));
  }

  // Counters
  void Init() override {
    SetNotNull();
    this->mValue = T(1);
  }
  void Increment() override {
    if constexpr (std::is_same_v<T, bool>)
      this->mValue = true;
    else if constexpr (std::is_floating_point_v<T>)
      this->mValue += T(1);
    else
      this->mValue = static_cast<T>(static_cast<std::make_unsigned_t<T>>(this->mValue) + 1u);
  }

  // Packets: the payload only; the is-null flag is not on the wire.
  void To(I_PacketSnd* packet, bool) const override {
    const T v = this->mValue;
    if constexpr (std::is_same_v<T, bool>)
      packet->put_BoolParam(v);
    else if constexpr (kTravelsAs<T, uint8_t>)
      packet->put_ByteParam(v);
    else if constexpr (kTravelsAs<T, int16_t>)
      packet->put_ShortParam(v);
    else if constexpr (kTravelsAs<T, uint16_t>)
      packet->put_UShortParam(v);
    else if constexpr (kTravelsAs<T, int32_t>)
      packet->put_LongParam(v);
    else if constexpr (kTravelsAs<T, uint32_t>)
      packet->put_ULongParam(v);
    else if constexpr (kTravelsAs<T, int64_t>)
      packet->put_LLongParam(v);
    else if constexpr (kTravelsAs<T, uint64_t>)
      packet->put_ULLongParam(v);
    else if constexpr (std::is_same_v<T, float>)
      packet->put_FloatParam(v);
    else
      packet->put_DoubleParam(v);
  }
  void From(I_PacketRcv* packet, bool) override {
    if constexpr (std::is_same_v<T, bool>)
      this->mValue = packet->get_BoolParam();
    else if constexpr (kTravelsAs<T, uint8_t>)
      this->mValue = packet->get_ByteParam();
    else if constexpr (kTravelsAs<T, int16_t>)
      this->mValue = packet->get_ShortParam();
    else if constexpr (kTravelsAs<T, uint16_t>)
      this->mValue = packet->get_UShortParam();
    else if constexpr (kTravelsAs<T, int32_t>)
      this->mValue = packet->get_LongParam();
    else if constexpr (kTravelsAs<T, uint32_t>)
      this->mValue = packet->get_ULongParam();
    else if constexpr (kTravelsAs<T, int64_t>)
      this->mValue = packet->get_LLongParam();
    else if constexpr (kTravelsAs<T, uint64_t>)
      this->mValue = packet->get_ULLongParam();
    else if constexpr (std::is_same_v<T, float>)
      this->mValue = packet->get_FloatParam();
    else
      this->mValue = packet->get_DoubleParam();
  }

  T get_Payload() const { return this->mValue; }

 protected:
  // A copy as the class D that *this is; without copyData it holds the
  // type's empty value. The remote flag follows either way.
  template <class D>
  smart_ptr<I_Value> CloneAs(bool copyData) const {
    auto* copy = new D(static_cast<const D&>(*this));
    if (!copyData) copy->put_IsNull(true);
    copy->put_IsRemote(mIsRemote);
    return smart_ptr<I_Value>(copy);
  }

  // Nullable classes clear their flag here; the plain classes have none.
  virtual void SetNotNull() {}

  // The full text of the payload; returns its length.
  virtual int FormatText(char* out) const {
    if constexpr (std::is_same_v<T, bool>)
      return numtext::FormatBoolean(this->mValue, out);
    else if constexpr (std::is_floating_point_v<T>)
      return numtext::FormatG(this->mValue, static_cast<int>(get_MaxChars()), out);
    else if constexpr (std::is_signed_v<T>)
      return numtext::FormatSigned(this->mValue, out);
    else
      return numtext::FormatUnsigned(this->mValue, out);
  }

  // Stored bytes may be damaged: a Boolean takes any byte but 0 as true
  // rather than holding a byte that is neither.
  static T Load(const void* raw) {
    if constexpr (std::is_same_v<T, bool>) return *static_cast<const uint8_t*>(raw) != 0;
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }
  static T LoadKey(const void* key, bool swapped) {
    T v = Load(key);
    if (swapped) Policy::SwapPayload(&v);
    return v;
  }
  // A NaN sorts above every number and equal to another NaN, as ORDER BY
  // and the aggregates place it: without that the comparison is no order,
  // and an index or a sort that meets a NaN puts the numbers around it out
  // of order too.
  static int Order(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
      if (a != a || b != b) return (a != a) == (b != b) ? 0 : (a != a ? 1 : -1);
    }
    return a == b ? 0 : (a < b ? -1 : 1);
  }

  // A value of another type is first converted into this one's: a number
  // straight through its conversion cell, anything else (texts, money,
  // enumerations) into a value of this class.
  int CompareConverted(const I_Value& other) const {
    if (const auto number = ConvertNumberPayload<PayloadCellType<T>>(other, get_Type()))
      return Order(this->mValue, static_cast<T>(*number));
    smart_ptr<I_Value> converted = Clone(false);
    converted->Assign(other);
    return Order(this->mValue, Load(converted->begin()));
  }

  template <typename A>
  void Store(A v) {
    SetNotNull();
    if constexpr (std::is_same_v<T, bool>)
      this->mValue = (v != 0);
    else
      this->mValue = static_cast<T>(v);
  }
  void StoreReal(double v) {
    SetNotNull();
    if constexpr (std::is_same_v<T, bool>)
      this->mValue = (v != 0);
    else if constexpr (std::is_floating_point_v<T>)
      this->mValue = static_cast<T>(v);
    else if constexpr (std::is_same_v<T, uint64_t>)
      this->mValue = numparse::TruncToUInt64(v);
    else if constexpr (sizeof(T) < 4 || std::is_same_v<T, int32_t>)
      this->mValue = static_cast<T>(numparse::TruncToInt32(v));
    else
      this->mValue = static_cast<T>(numparse::TruncToInt64(v));
  }
  int32_t AsInt32() const {
    if constexpr (std::is_floating_point_v<T>)
      return numparse::TruncToInt32(this->mValue);
    else
      return static_cast<int32_t>(this->mValue);
  }
  int64_t AsInt64() const {
    if constexpr (std::is_floating_point_v<T>)
      return numparse::TruncToInt64(this->mValue);
    else
      return static_cast<int64_t>(this->mValue);
  }

  // Parses UTF-16 text by the type's reader (the TRUE rule first).
  void ParseWideText(const char16_t* text) {
    if constexpr (std::is_same_v<T, bool> || Code == kTypeByte) {
      char narrow[numparse::kUnitsAtol + 1];
      NarrowValueText(text, nullptr, numparse::kUnitsAtol, narrow);
      ParseText(narrow);
    } else if (numparse::StartsWithTrue(text)) {
      this->mValue = T(1);
    } else {
      if constexpr (std::is_floating_point_v<T>)
        this->mValue = static_cast<T>(u_utof(text));
      else if constexpr (std::is_same_v<T, uint64_t>)
        this->mValue = u_ustoull(text);
      else if constexpr (std::is_same_v<T, int64_t>)
        this->mValue = u_utoll(text);
      else if constexpr (std::is_same_v<T, uint32_t>)
        this->mValue = u_ustoul(text);
      else
        this->mValue = static_cast<T>(u_utol(text));
    }
  }

  // Parses 8-bit text by the type's reader (the TRUE rule first).
  void ParseText(const char* text) {
    if constexpr (std::is_same_v<T, bool>) {
      this->mValue = text[0] == '1' || numparse::StartsWithTrue(text);
    } else if constexpr (Code == kTypeByte) {
      this->mValue = static_cast<T>(numparse::Atol(text));
    } else {
      if (numparse::StartsWithTrue(text)) {
        this->mValue = T(1);
        return;
      }
      if constexpr (std::is_floating_point_v<T>)
        this->mValue = static_cast<T>(numparse::Atof(text));
      else if constexpr (std::is_same_v<T, uint64_t>)
        numparse::ScanULLong(text, this->mValue);
      else if constexpr (std::is_same_v<T, int64_t>)
        this->mValue = numparse::Atoi64(text);
      else if constexpr (std::is_same_v<T, uint32_t>)
        this->mValue = numparse::Strtoul(text);
      else
        this->mValue = static_cast<T>(numparse::Atol(text));
    }
  }

  bool mIsRemote = false;
};

// The instances of the numeric family.
using Value_bool = Value_Numeric<kTypeBoolean, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<bool>>>;
using Value_byte = Value_Numeric<kTypeByte, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint8_t>>>;
using Value_short = Value_Numeric<kTypeShort, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int16_t>>>;
using Value_ushort =
    Value_Numeric<kTypeUShort, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint16_t>>>;
using Value_medium = Value_Numeric<kTypeMedium, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int32_t>>>;
using Value_umedium =
    Value_Numeric<kTypeUMedium, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint32_t>>>;
using Value_long = Value_Numeric<kTypeLong, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int32_t>>>;
using Value_ulong = Value_Numeric<kTypeULong, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint32_t>>>;
using Value_llong = Value_Numeric<kTypeLLong, VALUE_CATEGORY::Integer, policyInPlace<type_traits<int64_t>>>;
using Value_ullong =
    Value_Numeric<kTypeULLong, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint64_t>>>;
using Value_objectptr =
    Value_Numeric<kTypeObjectPtr, VALUE_CATEGORY::UInteger, policyInPlace<type_traits<uint32_t>>>;

}  // namespace tqr
