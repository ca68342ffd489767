// A raw bit array of record ids 1..MaxValue with a running count of the ids
// present. Id n is bit (n - 1) % 8 of byte (n - 1) / 8. The storage is whole
// 32-bit words and always at least one byte longer than the ids need; the
// bits above MaxValue ("spare" bits) may be set by the word-wise operations
// but never count and are never reported. Large fills, copies and counts are
// split over the global thread pool when it exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace tqr {

class Bits {
 public:
  static const uint8_t sMasks[8];
  static const uint32_t sBitsCount[256];
  static const uint32_t sFirstBitIndex[256];

  explicit Bits(uint32_t maxValue = 0) { InitSelf(maxValue); }
  Bits(const Bits& other);
  Bits(Bits&& other) noexcept;
  ~Bits();

  // Copies the bytes of the shorter storage into this one (no reallocation),
  // then recounts.
  Bits& operator=(const Bits& other);
  // Sets id i for every character at 1-based position i that is not '0'.
  Bits& operator=(const char* text);

  void InitSelf(uint32_t maxValue);
  void Swap(Bits& other) noexcept {
    std::swap(mMaxValue, other.mMaxValue);
    std::swap(mSize, other.mSize);
    std::swap(mWords, other.mWords);
    std::swap(mCount_1, other.mCount_1);
  }

  uint32_t get_MaxValue() const { return mMaxValue; }
  uint32_t get_Size() const { return mSize; }
  uint32_t get_BytesInArray() const { return mSize; }
  uint8_t* get_ArrayPtr() { return Bytes(); }
  const uint8_t* get_ArrayPtr() const { return Bytes(); }
  uint32_t get_Count() const { return mCount_1; }
  uint32_t get_Bits_1_Count() const { return mCount_1; }
  uint32_t get_Bits_0_Count() const { return mMaxValue - mCount_1; }
  bool get_IsEmpty() const { return mCount_1 == 0; }
  // Only within the storage: a value above 8 * Size is clamped to it.
  void put_MaxValue(uint32_t value);
  void put_Count_1(uint32_t value) { mCount_1 = value; }

  void SetBit(uint8_t* byte, uint8_t mask) {
    if (!(*byte & mask)) {
      *byte |= mask;
      ++mCount_1;
    }
  }
  void ClearBit(uint8_t* byte, uint8_t mask) {
    if (*byte & mask) {
      *byte &= static_cast<uint8_t>(~mask);
      --mCount_1;
    }
  }

  void Append(uint32_t id) {
    if (id != 0 && id <= mMaxValue) SetBit(Bytes() + Loc(id - 1), Mask(id - 1));
  }
  bool Include(uint32_t id) const {
    return mCount_1 != 0 && id != 0 && id <= mMaxValue && (Bytes()[Loc(id - 1)] & Mask(id - 1));
  }
  void Remove(uint32_t id) {
    if (id != 0 && id <= mMaxValue) ClearBit(Bytes() + Loc(id - 1), Mask(id - 1));
  }
  void AppendSorted_123(const uint32_t* first, const uint32_t* last);
  void AppendSorted_321(const uint32_t* first, const uint32_t* last);

  void SetItemsInRange(uint32_t from, uint32_t to) { SetBits(from, to); }
  void SetBits(uint32_t from, uint32_t to);
  void ClearBits(uint32_t from, uint32_t to);
  void SetAll();
  void ClearAll();
  void Invert();

  bool IsEqual(const Bits& other) const;

  // Word by word over the common length; the intersection also zeroes the
  // rest of this storage.
  void UnionInPlace(const Bits& other);
  void IntersectionInPlace(const Bits& other);
  void DifferenceInPlace(const Bits& other);
  void SymmetricDifferenceInPlace(const Bits& other);

  // Writes the ids present, ascending, at most `limit` of them; answers how
  // many were written.
  uint32_t CopyIds(uint32_t* out, uint32_t limit) const;

  uint32_t FindFirst_1_Bit() const;
  uint32_t FindNth_1_Bit(uint32_t n) const;
  uint32_t CountBits_1() const;
  void RefreshCount_1() { mCount_1 = CountBits_1(); }
  uint32_t CountInRange(uint32_t from, uint32_t to) const;

  // Nearest present (or absent, when `present` is false) id at or above
  // `from` / at or below `from`, within 1..MaxValue; 0 when none.
  uint32_t FindNext(uint32_t from, bool present) const;
  uint32_t FindPrev(uint32_t from, bool present) const;

  // 0-based indexes of the first and last non-zero 32-bit word; an empty
  // range (first > last) when every word is 0.
  void get_NonZeroBounds(uint32_t& first, uint32_t& last) const;

  uint32_t get_BinaryRepresentationByteLength() const { return mSize + 8; }
  void ToBinaryRepresentation(uint8_t* out) const;
  // Reads the form of bits_binary_form.h from `available` bytes; a form that
  // is cut short or whose maximum does not fit its storage throws
  // xValueError ERR_VALUE_INVALID and leaves this array unchanged.
  void FromBinaryRepresentation(const uint8_t* in, uint32_t available);

  static uint32_t get_TotalSize() { return sTotalSize.load(std::memory_order_relaxed); }

  // The index-th 32-bit word of the storage (ids index * 32 + 1 upwards, in
  // ascending bit order); the caller keeps within the storage and Count_1.
  uint32_t LoadWord(uint32_t index) const {
    uint32_t word;
    std::memcpy(&word, Bytes() + uint64_t{index} * 4, 4);
    return word;
  }
  void StoreWord(uint32_t index, uint32_t word) { std::memcpy(Bytes() + uint64_t{index} * 4, &word, 4); }

  static uint32_t Loc(uint32_t bit) { return bit >> 3; }
  static uint8_t Mask(uint32_t bit) { return static_cast<uint8_t>(1u << (bit & 7)); }
  // Bytes of storage for ids 1..maxValue.
  static uint32_t StorageSizeFor(uint32_t maxValue);

 private:
  uint32_t WordCount() const { return mSize / 4; }
  // Sets (or clears) the ids from..to, keeping Count_1 right.
  void ChangeBits(uint32_t from, uint32_t to, bool set);
  // word := f(word, other's word) over the common length, then a recount.
  template <class F>
  void CombineInPlace(const Bits& other, F f);
  void Free();

  static std::atomic<uint32_t> sTotalSize;

  // Whole words, so that the storage can be read word by word.
  uint8_t* Bytes() const { return reinterpret_cast<uint8_t*>(mWords.get()); }
  void AllocateWords(uint32_t size) { mWords = std::make_unique_for_overwrite<uint32_t[]>(size / 4); }

  uint32_t mMaxValue = 0;
  uint32_t mSize = 0;
  std::unique_ptr<uint32_t[]> mWords;
  uint32_t mCount_1 = 0;
};

// Number of 1-bits in `size` bytes, split into pool jobs of
// kBitCountPiece bytes when the pool exists and the block is longer.
inline constexpr uint32_t kBitCountPiece = 1024000;
uint32_t CountBitsInBlock(const uint8_t* bytes, uint32_t size);

// A cursor over the positions of a bit array (borrowed: it must not outlive
// the array, nor its storage being replaced).
class BitsIterator_RO {
 public:
  explicit BitsIterator_RO(const Bits& bits) : mBits(&bits) {}
  BitsIterator_RO(const BitsIterator_RO&) = default;
  virtual ~BitsIterator_RO() = default;

  void FirstBit() { mPos = 1; }
  void LastBit() { mPos = mBits->get_MaxValue(); }
  bool NextBit();
  bool PrevBit();
  bool GoToBit(uint32_t id);
  bool is_1() const { return mBits->Include(mPos); }
  uint32_t GetPosition() const { return mPos; }

  bool FirstBit_1() { return First(true); }
  bool FirstBit_0() { return First(false); }
  bool LastBit_1() { return Last(true); }
  bool LastBit_0() { return Last(false); }
  bool NextBit_1() { return mPos < mBits->get_MaxValue() && Step(mPos + 1, true, true); }
  bool NextBit_0() { return mPos < mBits->get_MaxValue() && Step(mPos + 1, false, true); }
  bool PrevBit_1() { return mPos > 1 && Step(mPos - 1, true, false); }
  bool PrevBit_0() { return mPos > 1 && Step(mPos - 1, false, false); }

  uint32_t FirstItem() { return FirstBit_1() ? mPos : 0; }
  uint32_t LastItem() { return LastBit_1() ? mPos : 0; }
  uint32_t NextItem() { return NextBit_1() ? mPos : 0; }
  uint32_t PrevItem() { return PrevBit_1() ? mPos : 0; }
  bool GoTo(uint32_t n);

 protected:
  bool First(bool present);
  bool Last(bool present);
  bool Step(uint32_t from, bool present, bool up);

  const Bits* mBits;
  uint32_t mPos = 1;
};

class BitsIterator : public BitsIterator_RO {
 public:
  explicit BitsIterator(Bits& bits) : BitsIterator_RO(bits) {}
  BitsIterator(const BitsIterator&) = default;
  void SetCurrentBitTo(bool present) {
    Bits& bits = const_cast<Bits&>(*mBits);
    present ? bits.Append(mPos) : bits.Remove(mPos);
  }
};

}  // namespace tqr
