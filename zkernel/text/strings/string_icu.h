// The kernel's string implementation: a growable, zero-terminated UTF-16
// buffer whose comparisons, case mapping and searches use ICU. An empty
// string may have no buffer at all; every operation accepts that state.
// A short text (names, keys, numbers: most strings a statement makes) lives
// in the object itself, in the room its pool block has beyond the members;
// a longer one (a statement's text, a long value) in a buffer of its own,
// which the pool serves too and sends on to the heap when it is large.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/base/context/pooled_blocks.h"
#include "zshared/foundation/strings/string_interfaces.h"

namespace tqr {

// Every String owns one: they come from the pool.
class String_ICU final : public I_String, public PooledBlocks {
 public:
  // Units held inside the object, the terminator included: what the pool's
  // smallest block holds beside the members.
  static constexpr int32_t kInlineUnits = 10;

  // A buffer of units of its own, given back to the pool that made it.
  struct UnitsDeleter {
    void operator()(char16_t* units) const noexcept;
  };
  using Units = std::unique_ptr<char16_t[], UnitsDeleter>;
  // Room for `capacity` units, not yet set.
  static Units NewUnits(int32_t capacity);

  String_ICU() = default;
  // Takes over a buffer of `capacity` units holding `length` units and a terminator.
  String_ICU(Units buffer, int32_t capacity, int32_t length)
      : mHeap(std::move(buffer)), mText(mHeap.get()), mCapacity(capacity), mLength(length) {}
  // A copy of `length` units of text.
  String_ICU(char16_t const* text, int32_t length);
  // The inline buffer cannot move with a copy: copies go through Clone.
  String_ICU(String_ICU const&) = delete;
  String_ICU& operator=(String_ICU const&) = delete;

  I_String* Clone() const override;

  void setTo(char const* text, int length) override;
  void setTo(char16_t const* text, int length) override;
  void setTo(I_String const& other) override;

  int compare(char const* text, int length) const override;
  int compare(char16_t const* text, int length) const override;
  int compare(I_String const& other) const override;
  int caseCompare(char const* text, int length, uint32_t options) const override;
  int caseCompare(char16_t const* text, int length, uint32_t options) const override;
  int caseCompare(I_String const& other, uint32_t options) const override;
  bool startsWith(I_String const& other) const override;
  bool endsWith(I_String const& other) const override;

  int getCapacity() const override { return mCapacity; }
  int length() const override { return mLength; }
  bool isEmpty() const override { return mLength == 0; }

  char16_t const* getBuffer() const override { return mText; }
  char16_t* getBuffer(int size) override;
  int releaseBuffer(int newLength) override;
  char16_t* getBufferOwnership() override;
  char const* getBufferA(char const* encoding) override;
  char* getBufferA(int size) override;
  void releaseBufferA(int newLength) override;
  char* getBufferOwnershipA() override;

  void setInt(int32_t v) override;
  void setUInt(uint32_t v) override;
  void setLLong(int64_t v) override;
  void setULLong(uint64_t v) override;
  void setIntAsHex(int32_t v) override;
  void setLLongAsHex(int64_t v) override;
  void setDouble(double v) override;
  void addInt(int32_t v) override;
  void addUInt(uint32_t v) override;
  void addLLong(int64_t v) override;
  void addULLong(uint64_t v) override;
  void addDouble(double v) override;
  int32_t parseInt() const override;
  uint32_t parseUInt() const override;
  int64_t parseLLong() const override;
  uint64_t parseULLong() const override;
  double parseDouble() const override;

  void append(char16_t ch) override;
  void append(char const* text, int length) override;
  void append(char16_t const* text, int length) override;
  void append(I_String const& other) override;

  I_String* mid(int start, int count) const override;
  I_String* left(int count) const override;
  I_String* right(int count) const override;
  void insert(int position, I_String const& other) override;
  void remove(int position, int count) override;
  void clear() override;
  void reverse() override;
  bool truncate(int length) override;
  void trim() override;
  void replace(int position, int count, I_String const& other) override;
  void toUpper() override;
  void toLower() override;

  int find(char16_t const* text, int start) const override;
  int find(char16_t ch, int start) const override;
  int reverseFind(char16_t ch) const override;
  int findOneOf(char const* set, int start) const override;
  int findOneOf(char16_t const* set, int start) const override;
  int indexOf(I_String const& other) const override;
  char16_t charAt(int index) const override;
  void setCharAt(int index, char ch) override;
  void setCharAt(int index, char16_t ch) override;

  void addXmlEncoding() override;
  void removeXmlEncoding() override;
  void addJsonEncoding() override;
  void escape(char16_t ch) override;
  bool isSingleByte() const override { return false; }

  // The replace primitive: every insertion, removal and append goes through it.
  void Replace(int32_t start, int32_t count, char16_t const* text, int32_t length);
  // Assignment of UTF-16 text; reuses the buffer when it is large enough.
  void Assign(char16_t const* text, int32_t length);

 private:
  void SetNumberText(char16_t const* text, char16_t const* end, bool append);
  void SetHexText(char const* text);
  void TakeBuffer(Units buffer, int32_t capacity, int32_t length);
  // A buffer for at least `capacity` units that is not the current one: the
  // inline one when it is free and large enough, else a new heap block, which
  // `heap` then owns. `capacity` is set to what the buffer holds.
  char16_t* SpareBuffer(int32_t& capacity, Units& heap);
  // Makes the buffer from SpareBuffer the current one, freeing the old one.
  void Install(char16_t* buffer, Units heap, int32_t capacity);
  template <class Map>
  void MapCase(Map map);

  // The buffer of its own, when the text is not inline.
  Units mHeap;
  // mInline, mHeap's block, or null.
  char16_t* mText = nullptr;
  int32_t mCapacity = 0;
  int32_t mLength = 0;
  std::unique_ptr<char[]> mNarrow;
  int32_t mNarrowCapacity = 0;
  char16_t mInline[kInlineUnits];
};

static_assert(sizeof(String_ICU) <= 64, "a string takes the pool's smallest block");

// Measured length for -1, 0 for a null text or any other negative length.
int32_t TextLength(char16_t const* text, int32_t length);

}  // namespace tqr
