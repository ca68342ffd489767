// The set of kind 3: empty, or exactly the ids 1..N, held as a state and N.
// It never changes after construction: every changing operation raises the
// internal error ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED. In the algebra it takes part as the full bit set
// of 1..N.
#pragma once

#include "zshared/values/sets/i_set.h"
#include "zshared/values/sets/set.h"

namespace tqr {

class BitSet;

class BitSet_01 : public UnknownImpl<I_Set> {
 public:
  enum EKind : uint32_t { kRange = 0, kEmpty = 1 };

  BitSet_01(EKind state, uint32_t n) : mState(state), mN(n) {}
  BitSet_01(const BitSet_01& other) : UnknownImpl(), mState(other.mState), mN(other.mN) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  smart_ptr<I_Set> Clone(bool = true) const override { return new BitSet_01(*this); }
  uint32_t get_Count() const override { return HasItems() ? mN : 0; }
  bool get_IsEmpty() const override { return !HasItems(); }
  uint32_t get_Kind() const override { return kBitSet01Kind; }
  bool get_IsSorted() const override { return true; }
  uint32_t get_MaxValue() const { return mN; }
  EKind get_State() const { return mState; }
  bool IsEqual(smart_ptr<const I_Set> other) const override;
  smart_ptr<I_SetIterator> MakeNewIterator() const override;
  void Append(ID_TYPE id) override;
  bool Include(ID_TYPE id) const override { return HasItems() && id >= 1 && id <= mN; }
  void Remove(ID_TYPE id) override;
  // The index-th item is the index itself within 1..N.
  ID_TYPE& operator()(uint32_t index) override { return mScratch = Include(index) ? index : 0; }
  void AppendSorted_123(const ID_TYPE*, const ID_TYPE*) override { DoNotCallThisMethod(); }
  void AppendSorted_321(const ID_TYPE*, const ID_TYPE*) override { DoNotCallThisMethod(); }
  void AppendSortedRange(const ID_TYPE*, const ID_TYPE*) override { DoNotCallThisMethod(); }
  void Clear() override { DoNotCallThisMethod(); }
  void SetItemsInRange(ID_TYPE, ID_TYPE) override { DoNotCallThisMethod(); }
  void Sort() override { DoNotCallThisMethod(); }
  smart_ptr<I_Set> Subset(uint32_t, uint32_t) const override { DoNotCallThisMethod(); }
  uint32_t CountInRange(ID_TYPE from, ID_TYPE to) const override;
  smart_ptr<I_Set> Union(smart_ptr<const I_Set> other) const override {
    return Combine(SetOperation::kUnion, other);
  }
  smart_ptr<I_Set> Intersection(smart_ptr<const I_Set> other) const override {
    return Combine(SetOperation::kIntersection, other);
  }
  smart_ptr<I_Set> Difference(smart_ptr<const I_Set> other) const override {
    return Combine(SetOperation::kDifference, other);
  }
  smart_ptr<I_Set> SymmetricDifference(smart_ptr<const I_Set> other) const override {
    return Combine(SetOperation::kSymmetricDifference, other);
  }
  void UnionInPlace(smart_ptr<const I_Set>) override { DoNotCallThisMethod(); }
  void IntersectionInPlace(smart_ptr<const I_Set>) override { DoNotCallThisMethod(); }
  void DifferenceInPlace(smart_ptr<const I_Set>) override { DoNotCallThisMethod(); }
  void SymmetricDifferenceInPlace(smart_ptr<const I_Set>) override { DoNotCallThisMethod(); }

  // The same ids as a bit set of MaxValue N.
  smart_ptr<BitSet> ToBitSet() const;

 private:
  bool HasItems() const { return mState == kRange && mN >= 1; }
  smart_ptr<I_Set> Combine(SetOperation op, smart_ptr<const I_Set> other) const {
    return internal::Combine(op, *this, std::move(other));
  }
  [[noreturn]] static void DoNotCallThisMethod();

  EKind mState;
  uint32_t mN;
  ID_TYPE mScratch = 0;
};

class BitSetIterator_01 : public SetIterator {
 public:
  explicit BitSetIterator_01(const BitSet_01* set) : mSet(set), mHasItems(!set->get_IsEmpty()) {}

  const I_Set* get_Set() const override { return mSet.get(); }
  ID_TYPE operator*() const override { return mPos; }
  bool First() override { return mHasItems && (mPos = 1); }
  bool Last() override { return mHasItems && (mPos = mSet->get_MaxValue()); }
  bool Next() override { return mHasItems && mPos < mSet->get_MaxValue() && ++mPos; }
  bool Prev() override { return mHasItems && mPos > 1 && (--mPos, true); }
  bool GoTo(uint32_t n) override { return mHasItems && n >= 1 && n <= mSet->get_MaxValue() && (mPos = n); }
  ID_TYPE FirstItem() override { return First() ? mPos : 0; }
  ID_TYPE LastItem() override { return Last() ? mPos : 0; }
  ID_TYPE NextItem() override { return Next() ? mPos : 0; }
  ID_TYPE PrevItem() override { return Prev() ? mPos : 0; }

 private:
  smart_ptr<const BitSet_01> mSet;
  bool mHasItems;
  uint32_t mPos = 1;
};

}  // namespace tqr
