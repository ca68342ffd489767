// The record-id set contract. A record id is an unsigned 32-bit number from
// 1; 0 is never a member and answers "no record". An empty smart_ptr is "no
// set": the result of an empty or undefined combination, and accepted as an
// argument everywhere. Kinds: 1 bit set, 2 array set, 3 the set of 1..N.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

using ID_TYPE = uint32_t;

enum SetKind : uint32_t { kBitSetKind = 1, kArraySetKind = 2, kBitSet01Kind = 3 };

class I_SetIterator;

class I_Set;

// The operations that a set and the row set that wraps one share, in slot
// order after those of I_Unknown; Clone answers a new Self.
template <class Self>
class I_SetContent : public I_Unknown {
 public:
  // A new set of the same kind: with the items, or empty with the same room.
  virtual smart_ptr<Self> Clone(bool copyItems = true) const = 0;
  virtual uint32_t get_Count() const = 0;
  virtual bool get_IsEmpty() const = 0;
  virtual uint32_t get_Kind() const = 0;
  virtual bool get_IsSorted() const = 0;
  virtual bool IsEqual(smart_ptr<const I_Set> other) const = 0;
  virtual smart_ptr<I_SetIterator> MakeNewIterator() const = 0;
  virtual void Append(ID_TYPE id) = 0;
  virtual bool Include(ID_TYPE id) const = 0;
  virtual void Remove(ID_TYPE id) = 0;
  // The index-th item (1-based) in iteration order.
  virtual ID_TYPE& operator()(uint32_t index) = 0;
  // [first, last), ascending.
  virtual void AppendSorted_123(const ID_TYPE* first, const ID_TYPE* last) = 0;
  // The ids after first up to and including last, taken from last downwards.
  virtual void AppendSorted_321(const ID_TYPE* first, const ID_TYPE* last) = 0;
  virtual void AppendSortedRange(const ID_TYPE* first, const ID_TYPE* last) = 0;
  virtual void Clear() = 0;
  virtual void SetItemsInRange(ID_TYPE from, ID_TYPE to) = 0;
  virtual void Sort() = 0;
  virtual smart_ptr<I_Set> Subset(uint32_t from, uint32_t to) const = 0;

 protected:
  I_SetContent() = default;
  I_SetContent(const I_SetContent&) = default;
  I_SetContent& operator=(const I_SetContent&) = default;
};

class I_Set : public I_SetContent<I_Set> {
 public:
  virtual uint32_t CountInRange(ID_TYPE from, ID_TYPE to) const = 0;

  virtual smart_ptr<I_Set> Union(smart_ptr<const I_Set> other) const = 0;
  virtual smart_ptr<I_Set> Intersection(smart_ptr<const I_Set> other) const = 0;
  virtual smart_ptr<I_Set> Difference(smart_ptr<const I_Set> other) const = 0;
  virtual smart_ptr<I_Set> SymmetricDifference(smart_ptr<const I_Set> other) const = 0;
  virtual void UnionInPlace(smart_ptr<const I_Set> other) = 0;
  virtual void IntersectionInPlace(smart_ptr<const I_Set> other) = 0;
  virtual void DifferenceInPlace(smart_ptr<const I_Set> other) = 0;
  virtual void SymmetricDifferenceInPlace(smart_ptr<const I_Set> other) = 0;

 protected:
  I_Set() = default;
  I_Set(const I_Set&) = default;
  I_Set& operator=(const I_Set&) = default;
};

class I_SetIterator : public I_Unknown {
 public:
  virtual const I_Set* get_Set() const = 0;
  // The current item (of an array set with rows: the row's first id).
  virtual ID_TYPE operator*() const = 0;
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prev() = 0;
  virtual bool GoTo(uint32_t index) = 0;
  virtual ID_TYPE FirstItem() = 0;
  virtual ID_TYPE LastItem() = 0;
  virtual ID_TYPE NextItem() = 0;
  virtual ID_TYPE PrevItem() = 0;

 protected:
  I_SetIterator() = default;
  I_SetIterator(const I_SetIterator&) = default;
  I_SetIterator& operator=(const I_SetIterator&) = default;
};

}  // namespace tqr
