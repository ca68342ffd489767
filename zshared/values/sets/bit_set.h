// The set of kind 1: one bit per possible id 1..MaxValue (a Bits array), always
// sorted, with word-wise algebra. The operations that take an array set sort
// that array set in place first when they need it ascending.
#pragma once

#include "zshared/values/sets/bits.h"
#include "zshared/values/sets/set.h"

namespace tqr {

class ArraySet;

class BitSet : public Set {
 public:
  explicit BitSet(uint32_t maxValue = 0) : mBits(maxValue) {}
  // Adds every item of `items` that lies in 1..maxValue.
  BitSet(uint32_t maxValue, smart_ptr<const ArraySet> items);
  BitSet(uint32_t maxValue, const ArraySet& items);
  BitSet(const BitSet& other) : Set(other), mBits(other.mBits) {}
  BitSet(BitSet&& other) noexcept : Set(other), mBits(std::move(other.mBits)) {}
  BitSet& operator=(const BitSet& other) {
    mBits = other.mBits;
    return *this;
  }
  BitSet& operator=(const char* text) {
    mBits = text;
    return *this;
  }

  // I_Set
  smart_ptr<I_Set> Clone(bool copyItems = true) const override;
  uint32_t get_Count() const override { return mBits.get_Count(); }
  bool get_IsEmpty() const override { return mBits.get_IsEmpty(); }
  uint32_t get_Kind() const override { return kBitSetKind; }
  bool get_IsSorted() const override { return true; }
  bool IsEqual(smart_ptr<const I_Set> other) const override;
  smart_ptr<I_SetIterator> MakeNewIterator() const override;
  void Append(ID_TYPE id) override { mBits.Append(id); }
  bool Include(ID_TYPE id) const override { return mBits.Include(id); }
  void Remove(ID_TYPE id) override { mBits.Remove(id); }
  ID_TYPE& operator()(uint32_t index) override { return mScratch = mBits.FindNth_1_Bit(index); }
  void AppendSorted_123(const ID_TYPE* first, const ID_TYPE* last) override {
    mBits.AppendSorted_123(first, last);
  }
  void AppendSorted_321(const ID_TYPE* first, const ID_TYPE* last) override {
    mBits.AppendSorted_321(first, last);
  }
  void AppendSortedRange(const ID_TYPE* first, const ID_TYPE* last) override {
    mBits.AppendSorted_123(first, last);
  }
  void Clear() override { mBits.ClearAll(); }
  void SetItemsInRange(ID_TYPE from, ID_TYPE to) override { mBits.SetBits(from, to); }
  void Sort() override {}
  smart_ptr<I_Set> Subset(uint32_t, uint32_t) const override { return nullptr; }
  uint32_t CountInRange(ID_TYPE from, ID_TYPE to) const override { return mBits.CountInRange(from, to); }
  using Set::DifferenceInPlace;
  using Set::IntersectionInPlace;
  using Set::SymmetricDifferenceInPlace;
  using Set::UnionInPlace;

  // I_Serializable
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

  Bits& get_Bits() { return mBits; }
  const Bits& get_Bits() const { return mBits; }
  uint8_t* get_ArrayPtr() { return mBits.get_ArrayPtr(); }
  uint32_t get_MaxValue() const { return mBits.get_MaxValue(); }
  void put_MaxValue(uint32_t value) { mBits.put_MaxValue(value); }
  uint32_t get_Size() const { return mBits.get_Size(); }
  uint32_t get_BytesInArray() const { return mBits.get_BytesInArray(); }
  uint32_t get_Bits_1_Count() const { return mBits.get_Bits_1_Count(); }
  uint32_t get_Bits_0_Count() const { return mBits.get_Bits_0_Count(); }
  void put_Count_1(uint32_t value) { mBits.put_Count_1(value); }
  void get_NonZeroBounds(uint32_t& first, uint32_t& last) const { mBits.get_NonZeroBounds(first, last); }
  bool IsEqual(const BitSet& other) const { return mBits.IsEqual(other.mBits); }
  void Invert() { mBits.Invert(); }
  void UnionInPlace(const BitSet& other) { mBits.UnionInPlace(other.mBits); }
  void IntersectionInPlace(const BitSet& other) { mBits.IntersectionInPlace(other.mBits); }
  void DifferenceInPlace(const BitSet& other) { mBits.DifferenceInPlace(other.mBits); }
  void SymmetricDifferenceInPlace(const BitSet& other) { mBits.SymmetricDifferenceInPlace(other.mBits); }
  uint32_t CountBits_1() const { return mBits.CountBits_1(); }
  uint32_t FindNth_1_Bit(uint32_t n) const { return mBits.FindNth_1_Bit(n); }
  void RefreshCount_1() { mBits.RefreshCount_1(); }
  void ClearAll() { mBits.ClearAll(); }
  void SetAll() { mBits.SetAll(); }
  void ClearBits(uint32_t from, uint32_t to) { mBits.ClearBits(from, to); }
  void SetBits(uint32_t from, uint32_t to) { mBits.SetBits(from, to); }
  static uint32_t get_TotalSize() { return Bits::get_TotalSize(); }

  // With an array set. Equality is membership both ways: every item of the
  // array set is present here and every id present here is an item of it.
  bool IsEqual(const ArraySet& items) const;
  void UnionInPlace(const ArraySet& items);
  void IntersectionInPlace(const ArraySet& items);
  void DifferenceInPlace(const ArraySet& items);
  void SymmetricDifferenceInPlace(const ArraySet& items);

 protected:
  void CombineInPlace(SetOperation op, smart_ptr<const I_Set> other) override;

 private:
  Bits mBits;
  ID_TYPE mScratch = 0;
};

class BitSetIterator : public SetIterator {
 public:
  explicit BitSetIterator(BitSet* set) : mSet(set), mCursor(set->get_Bits()) {}

  const I_Set* get_Set() const override { return mSet.get(); }
  ID_TYPE operator*() const override { return mCursor.GetPosition(); }
  bool First() override { return mCursor.FirstBit_1(); }
  bool Last() override { return mCursor.LastBit_1(); }
  bool Next() override { return mCursor.NextBit_1(); }
  bool Prev() override { return mCursor.PrevBit_1(); }
  bool GoTo(uint32_t index) override { return mCursor.GoTo(index); }
  ID_TYPE FirstItem() override { return mCursor.FirstItem(); }
  ID_TYPE LastItem() override { return mCursor.LastItem(); }
  ID_TYPE NextItem() override { return mCursor.NextItem(); }
  ID_TYPE PrevItem() override { return mCursor.PrevItem(); }

  BitsIterator& get_Cursor() { return mCursor; }

 private:
  smart_ptr<BitSet> mSet;
  BitsIterator mCursor;
};

}  // namespace tqr
