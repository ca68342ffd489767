// The face of a record-id set that the kernel hands out: a row set holds one
// set of any kind (or none) and forwards to it, so the holder may exchange
// the set underneath. Copies share the held set. Its packet form is the held
// set's, or the single field 0 without one (set_wire_form.h).
#pragma once

#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_RowSet : public I_SetContent<I_RowSet> {
 public:
  // Sorts a held array set that is not sorted.
  virtual void EnsureSortedSetForRead() = 0;
  virtual smart_ptr<I_Set> get_Set() const = 0;
  virtual smart_ptr<I_RowSet> Union(smart_ptr<const I_RowSet> other) const = 0;
  virtual smart_ptr<I_RowSet> Intersection(smart_ptr<const I_RowSet> other) const = 0;
  virtual smart_ptr<I_RowSet> Difference(smart_ptr<const I_RowSet> other) const = 0;
  virtual smart_ptr<I_RowSet> SymmetricDifference(smart_ptr<const I_RowSet> other) const = 0;
  virtual void UnionInPlace(smart_ptr<const I_RowSet> other) = 0;
  virtual void IntersectionInPlace(smart_ptr<const I_RowSet> other) = 0;
  virtual void DifferenceInPlace(smart_ptr<const I_RowSet> other) = 0;
  virtual void SymmetricDifferenceInPlace(smart_ptr<const I_RowSet> other) = 0;

 protected:
  I_RowSet() = default;
  I_RowSet(const I_RowSet&) = default;
  I_RowSet& operator=(const I_RowSet&) = default;
};

class RowSet : public UnknownImpl<I_RowSet, I_Serializable, ForeignPlugin_imp> {
 public:
  // Shares the held set; the copy has its own count and no attachment.
  RowSet(const RowSet& other) : UnknownImpl(), mSet(other.mSet) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  smart_ptr<I_RowSet> Clone(bool copyItems = true) const override;
  uint32_t get_Count() const override { return mSet ? mSet->get_Count() : 0; }
  bool get_IsEmpty() const override { return mSet ? mSet->get_IsEmpty() : true; }
  uint32_t get_Kind() const override { return mSet ? mSet->get_Kind() : 0; }
  bool get_IsSorted() const override { return mSet ? mSet->get_IsSorted() : false; }
  bool IsEqual(smart_ptr<const I_Set> other) const override { return mSet && mSet->IsEqual(other); }
  smart_ptr<I_SetIterator> MakeNewIterator() const override {
    return mSet ? mSet->MakeNewIterator() : nullptr;
  }
  void Append(ID_TYPE id) override {
    if (mSet) mSet->Append(id);
  }
  bool Include(ID_TYPE id) const override { return mSet && mSet->Include(id); }
  void Remove(ID_TYPE id) override {
    if (mSet) mSet->Remove(id);
  }
  ID_TYPE& operator()(uint32_t index) override;
  void AppendSorted_123(const ID_TYPE* first, const ID_TYPE* last) override {
    if (mSet) mSet->AppendSorted_123(first, last);
  }
  void AppendSorted_321(const ID_TYPE* first, const ID_TYPE* last) override {
    if (mSet) mSet->AppendSorted_321(first, last);
  }
  void AppendSortedRange(const ID_TYPE* first, const ID_TYPE* last) override {
    if (mSet) mSet->AppendSortedRange(first, last);
  }
  void Clear() override {
    if (mSet) mSet->Clear();
  }
  void SetItemsInRange(ID_TYPE from, ID_TYPE to) override {
    if (mSet) mSet->SetItemsInRange(from, to);
  }
  void Sort() override {
    if (mSet) mSet->Sort();
  }
  smart_ptr<I_Set> Subset(uint32_t from, uint32_t to) const override {
    return mSet ? mSet->Subset(from, to) : nullptr;
  }
  void EnsureSortedSetForRead() override;
  smart_ptr<I_Set> get_Set() const override { return mSet; }
  smart_ptr<I_RowSet> Union(smart_ptr<const I_RowSet> other) const override;
  smart_ptr<I_RowSet> Intersection(smart_ptr<const I_RowSet> other) const override;
  smart_ptr<I_RowSet> Difference(smart_ptr<const I_RowSet> other) const override;
  smart_ptr<I_RowSet> SymmetricDifference(smart_ptr<const I_RowSet> other) const override;
  void UnionInPlace(smart_ptr<const I_RowSet> other) override;
  void IntersectionInPlace(smart_ptr<const I_RowSet> other) override;
  void DifferenceInPlace(smart_ptr<const I_RowSet> other) override;
  void SymmetricDifferenceInPlace(smart_ptr<const I_RowSet> other) override;

  // A 1..N set has no packet form: it travels as the bit set of 1..N.
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

 protected:
  explicit RowSet(smart_ptr<I_Set> set) : mSet(std::move(set)) {}
  friend smart_ptr<I_RowSet> MakeNewRowSet(smart_ptr<I_Set> set);

 private:
  smart_ptr<I_Set> mSet;
};

// No row set for no set.
smart_ptr<I_RowSet> MakeNewRowSet(smart_ptr<I_Set> set);
smart_ptr<ArraySet> toArraySet(smart_ptr<I_RowSet> rows);
smart_ptr<const ArraySet> toArraySet(smart_ptr<const I_RowSet> rows);
smart_ptr<BitSet> toBitSet(smart_ptr<I_RowSet> rows);
smart_ptr<const BitSet> toBitSet(smart_ptr<const I_RowSet> rows);
// Appends src's items to dst when both hold array sets.
void Append(smart_ptr<I_RowSet> dst, smart_ptr<I_RowSet> src);
// n ids from `ids` onwards, or backwards (ids, ids - 1, ...) when !forward.
void AppendItems(smart_ptr<I_Set> set, const ID_TYPE* ids, uint32_t n, bool forward);

}  // namespace tqr
