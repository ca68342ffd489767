// String and text values: UTF-16 text in a buffer of fixed capacity (2N + 2
// bytes for N characters). Value_string is never NULL, Value_string_null may
// be, and Value_text_null (type Text) also resizes its buffer to each text it
// takes. Texts compare by the locale's collator, or byte-wise (length first)
// for binary compare and remote values. A remote value (the client side of a
// connection) may hold 8-bit text instead of UTF-16. Longer texts are cut to
// the capacity of the fixed classes, never an error, and a cut never splits
// a surrogate pair: a pair that does not fit whole is left out whole.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_Converter;

// How many of `count` UTF-16 units a text cut to at most `maxUnits` keeps:
// all when they fit; otherwise `maxUnits`, less one when the cut would fall
// between the halves of a surrogate pair. A lone half the text holds of its
// own is kept as it stands.
uint32_t UnitsWithinLimit(const char16_t* units, uint32_t count, uint32_t maxUnits);

class Value_string : public UnknownImpl<I_Value, I_Serializable> {
 public:
  Value_string();
  Value_string(int maxLength, smart_ptr<I_Localizable> locale, COMPARE_TYPE compareType = NatureCompare);
  Value_string(const Value_string& other);
  Value_string& operator=(const Value_string&) = delete;

  // I_Value, then I_Serializable.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // I_Value
  smart_ptr<I_Value> Clone(bool copyData) const override;
  uint32_t get_Allocated() const override { return Capacity(); }
  bool put_Allocated(uint32_t size) override;
  uint32_t get_ByteLength() const override;
  void put_ByteLength(uint32_t length) override;
  uint32_t get_ByteLengthForIndex() const override { return KeyBytes() + 1; }
  VALUE_CATEGORY get_Category() const override { return VALUE_CATEGORY::String; }
  bool get_IsNullable() const override { return false; }
  bool get_IsNull() const override { return false; }
  void put_IsNull(bool isNull) override;
  bool get_IsRemote() const override { return mIsRemote; }
  void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }
  uint32_t get_Length() const override;
  uint32_t get_MaxChars() const override { return Capacity() / 2 - 1; }
  uint32_t get_StorageSize() const override;
  uint32_t get_Type() const override;
  String get_TypeString(const char* locale) const override;
  COMPARE_TYPE get_CompareType() const override { return mCompareType; }
  void put_CompareType(COMPARE_TYPE type) override { mCompareType = type; }
  const char* begin() const override { return mBuffer.get(); }
  const char* end() const override { return mTextEnd; }
  void Assign(const I_Value& source) override;
  uint32_t CopyToIndex(void* key, bool swap) const override;
  void CopyFromIndex(const void* key, bool swap) override;
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;
  int CompareToIndexValue(const I_Value* value, const void* key, uint32_t prefix,
                          bool swapped) const override;
  int CompareIndexValues(const void* keyA, const void* keyB, bool swapped) const override;
  // CompareToIndexValue of a UTF-16 value holding these units against a key
  // of this value's own bytes (no key converter).
  int CompareUnitsToIndexValue(const char16_t* units, uint32_t count, const void* key) const;
  int CompareOnlyValueTo(const char*) const override { return 0; }
  char16_t* get_String(char16_t* out, int count) const override;
  char* get_String(char* out, int count) const override;
  String get_String(int maxChars) const override;
  void put_String(const char* first, const char* last) override { put_String(first, last, nullptr); }
  void put_String(const char16_t* first, const char16_t* last) override;
  void put_String(const String& text) override;
  // Room for `bytes` bytes of UTF-16 units in host order that the caller
  // writes in place and hands over with TakeUnits, without put_String's
  // copy; null where the value would change its room for them.
  char16_t* get_UnitsRoom(uint32_t bytes);
  // The first `bytes` bytes written into that room become the text, as
  // put_String makes them the text.
  void TakeUnits(uint32_t bytes);

  void put_Boolean(bool value) override;
  bool get_Boolean() const override;
  void put_Byte(uint8_t value) override;
  uint8_t get_Byte() const override;
  void put_Short(int16_t value) override;
  int16_t get_Short() const override;
  void put_UShort(uint16_t value) override;
  uint16_t get_UShort() const override;
  void put_Medium(int32_t value) override;
  int32_t get_Medium() const override;
  void put_Long(int32_t value) override;
  int32_t get_Long() const override;
  void put_ULong(uint32_t value) override;
  uint32_t get_ULong() const override;
  void put_LLong(int64_t value) override;
  int64_t get_LLong() const override;
  void put_ULLong(uint64_t value) override;
  uint64_t get_ULLong() const override;
  void put_Float(float value) override;
  float get_Float() const override;
  void put_Double(double value) override;
  double get_Double() const override;

  void SwapBytes(const void*, void*) override {}
  void SwapBytes(void*) const override {}
  void SwapBytes() override {}
  uint32_t get_BinaryRepresentationByteLength() const override { return get_ByteLength() + 4; }
  void FromBinaryRepresentation(const char* bytes) override;
  void ToBinaryRepresentation(char* bytes) const override;
  void Init() override;
  void Increment() override;

  // 8-bit text out through the converter (null: the locale's); the caller
  // provides count bytes, the last for the terminator.
  virtual char* get_String(char* out, int count, I_Converter* converter) const;
  // 8-bit text in through the converter (null: the locale's).
  virtual void put_String(const char* first, const char* last, I_Converter* converter);
  // The source's UTF-16 text encoded into this buffer as 8-bit bytes.
  virtual void DoAssignFromUTF16(const Value_string* source, I_Converter* converter);

  // I_Serializable: a remote value (the client side of a connection) uses
  // the client halves, any other value the server halves.
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;
  void From_OnClientSide(I_PacketRcv* packet);
  void From_OnServerSide(I_PacketRcv* packet);
  // The n bytes after the kind byte: UTF-16 from a client that speaks it,
  // in its own byte order when the packet has a converter.
  void From_OnServerSide_U(I_PacketRcv* packet, uint32_t n);
  void To_OnClientSide(I_PacketSnd* packet) const;
  void To_OnServerSide(I_PacketSnd* packet) const;
  // UTF-16 for a client that speaks it, in its own byte order when the
  // packet has a converter.
  void To_OnServerSide_U(I_PacketSnd* packet) const;

  // Index key comparisons under the value's locale and flags: byte lengths
  // compared first, then the bytes; or the collation of character counts.
  // A prefix other than 0 cuts both sides to that many characters.
  int BinaryCompareToIndexValue_(const char16_t* a, unsigned char byteLengthA, const char16_t* b,
                                 unsigned char byteLengthB, unsigned prefix) const;
  int NaturalCompareToIndexValue_(const char16_t* a, int charsA, const char16_t* b, int charsB,
                                  unsigned prefix) const;

  bool get_IsSingleByte() const { return mIsSingleByte; }
  void put_IsSingleByte(bool singleByte) { mIsSingleByte = singleByte; }
  I_Localizable* get_Localizable() const { return mLocale.get(); }
  // Index keys of this value's field hold 8-bit storage-encoded text.
  void SetupConversionFlag();
  bool get_ConversionFlag() const { return mConversion; }
  // The converter of 8-bit index keys: the one put here, else the locale's
  // storage converter when the conversion flag is set, else null (keys are
  // the value's own bytes).
  I_Converter* get_KeyConverter() const;
  // An index that keeps its keys in an encoding of its own gives its key
  // value the converter (null: none), and takes it back before the
  // converter goes. Copies of the value do not take it.
  void put_KeyConverter(I_Converter* converter) { mKeyConverter = converter; }
  // A sort that compares many texts of one column finds their collator
  // once and pins it here while it sorts (null: none pinned; the locale is
  // asked at each comparison). Copies of the value do not take it.
  void put_PinnedCollator(I_Collator* collator) { mPinnedCollator = collator; }
  // For an index of 8-bit keys (a key converter): the key image of `value`
  // (string_format.h), written at `key`, which has room for 256 bytes;
  // answers its bytes. A single-byte text is taken as already encoded; a
  // value that is not a string gives its own image. Inserts and searches
  // both make their keys here, so a text always meets its stored key.
  uint32_t EncodeKeyImage(const I_Value& value, void* key) const;
  // The text of an 8-bit key image as UTF-16 into `out` (room for
  // kMaxKeyUnitsEncoded units), without the bytes of a character that the
  // key's cut divides; answers the units.
  uint32_t DecodeKeyImage(const void* key, char16_t* out) const;
  void LocateEnd();
  // Every text put into the value ends at its first zero, as it ends at the
  // maximal length: a column of fixed-size items ends its texts there, and
  // its own value keeps no more than an item reads back. Copies do not take
  // it.
  void put_EndsAtZero(bool endsAtZero) { mEndsAtZero = endsAtZero; }
  // Trades texts and NULL flags with `other` without copying either; both
  // must hold UTF-16 or both 8-bit text.
  void SwapText(Value_string& other);

 protected:
  // The text class resizes its buffer to the bytes a text needs.
  virtual void NeedBytes(uint32_t) {}
  virtual bool CanGrow() const { return false; }
  // The nullable classes keep a NULL flag; the plain class has none.
  virtual void SetNullFlag(bool) {}
  virtual Value_string* MakeEmptyLike() const;
  // A copy of the same class, so a clone keeps its nullability and type.
  virtual Value_string* MakeCopy() const { return new Value_string(*this); }

  uint32_t Capacity() const { return static_cast<uint32_t>(mCapEnd - mBuffer.get()); }
  // A new zero-filled buffer of bytes (none for 0) in place of the old one;
  // the text is empty.
  void Allocate(uint32_t bytes);
  void EmptyText();
  // The text end at start + bytes, with a terminator when there is room.
  void SetTextBytes(uint32_t bytes);
  // Copies units, cut to the maximal characters (8-bit: capacity - 1 bytes).
  void DoAssign(const char16_t* first, const char16_t* last);
  // 8-bit text converted into the buffer through the converter (null: the
  // locale's), cut to the maximal characters; answers the units kept.
  uint32_t ConvertIn(const char* bytes, uint32_t n, I_Converter* converter);
  void PutNumberText(const char* text, uint32_t growableBytes);
  // Key material of this value: at most 255 bytes.
  uint32_t KeyBytes() const;

 private:
  // Index key material by the value's compare rule.
  int CompareKeyTexts(const char* a, uint32_t bytesA, const char* b, uint32_t bytesB, uint32_t prefix) const;
  // Two 8-bit key images by the texts they hold.
  int CompareEncodedKeys(const void* keyA, const void* keyB, uint32_t prefix) const;
  // Characters in that many bytes of text of the value's width.
  int Chars(uint32_t bytes) const;
  bool IsBinary() const { return mIsRemote || mCompareType == BinaryCompare; }
  const char16_t* Units() const { return reinterpret_cast<const char16_t*>(mBuffer.get()); }
  char16_t* Units() { return reinterpret_cast<char16_t*>(mBuffer.get()); }
  I_Converter* IOConverter(I_Converter* given) const;
  // Reads n text bytes of a packet into the buffer, growing it when allowed.
  void ReadPacketBytes(I_PacketRcv* packet, uint32_t n, uint32_t extra);

  std::unique_ptr<char[]> mBuffer;
  char* mCapEnd = nullptr;
  char* mTextEnd = nullptr;
  // Referenced: a value may outlive the object that chose its locale.
  smart_ptr<I_Localizable> mLocale;
  bool mIsRemote = false;
  bool mIsSingleByte = false;
  bool mConversion = false;
  bool mEndsAtZero = false;
  // Not owned: see put_KeyConverter.
  I_Converter* mKeyConverter = nullptr;
  // Not owned: see put_PinnedCollator.
  I_Collator* mPinnedCollator = nullptr;
  COMPARE_TYPE mCompareType = NatureCompare;
};

class Value_string_null : public Value_string {
 public:
  Value_string_null() { mIsNull = true; }
  Value_string_null(int maxLength, smart_ptr<I_Localizable> locale, COMPARE_TYPE compareType = NatureCompare)
      : Value_string(maxLength, std::move(locale), compareType) {
    mIsNull = true;
  }
  Value_string_null(const Value_string_null& other) = default;

  bool get_IsNullable() const override { return true; }
  bool get_IsNull() const override { return mIsNull; }
  void put_IsNull(bool isNull) override;
  int Compare(const I_Value& other, COMPARE_TYPE type) const override;

 protected:
  void SetNullFlag(bool isNull) override { mIsNull = isNull; }
  Value_string* MakeEmptyLike() const override;
  Value_string* MakeCopy() const override { return new Value_string_null(*this); }

 private:
  bool mIsNull = false;
};

// The value as a text value, by its exact class first: the cast searches the
// class tree, and every text assigned or read back from a column asks.
[[gnu::always_inline]] inline const Value_string* AsValueString(const I_Value* value) {
  if (!value) return nullptr;
  const std::type_info& type = typeid(*value);
  if (type == typeid(Value_string_null)) return static_cast<const Value_string_null*>(value);
  if (type == typeid(Value_string)) return static_cast<const Value_string*>(value);
  return dynamic_cast<const Value_string*>(value);
}
[[gnu::always_inline]] inline Value_string* AsValueString(I_Value* value) {
  return const_cast<Value_string*>(AsValueString(static_cast<const I_Value*>(value)));
}

class Value_text_null : public Value_string_null {
 public:
  Value_text_null() = default;
  explicit Value_text_null(smart_ptr<I_Localizable> locale) : Value_string_null(128, std::move(locale)) {}
  Value_text_null(const Value_text_null& other) = default;

  uint32_t get_Type() const override;
  void Assign(const I_Value& source) override;

  // A new zero-filled buffer of bytes when the capacity is smaller, or more
  // than twice the need; the text is then lost.
  void Resize(uint32_t bytes);
  void ResizeChars(int chars) { Resize(2 * static_cast<uint32_t>(chars) + 2); }

 protected:
  void NeedBytes(uint32_t bytes) override { Resize(bytes); }
  bool CanGrow() const override { return true; }
  Value_string* MakeEmptyLike() const override;
  Value_string* MakeCopy() const override { return new Value_text_null(*this); }
};

}  // namespace tqr
