// The set of kind 2: a growable array of 32-bit ids in the order they were
// added, with a flag telling whether they ascend. Repeats are kept. Joins keep
// rows of several ids side by side; ArraySetIterator steps over them with a
// column count. The merges with another array set sort both operands in place
// first (and mark them sorted), although they take them as operands. A room
// of a few ids lives inside the set itself: a look-up of one key fills a set
// without a block of its own.
#pragma once

#include <atomic>
#include <memory>

#include "zshared/values/sets/set.h"

namespace tqr {

class BitSet;

class ArraySet : public Set {
 public:
  explicit ArraySet(uint32_t capacity = 0) { InitSelf(capacity); }
  ArraySet(const ArraySet& other) : Set(other) { InitSelfWithArraySet(other); }
  ArraySet(ArraySet&& other) noexcept;
  ArraySet(const BitSet& bits, uint32_t maxCount) { InitSelfWithBitSet(bits, maxCount); }
  // No set: empty; a bit set or an array set: its ids; another kind: empty.
  ArraySet(smart_ptr<const I_Set> set, uint32_t maxCount);
  ~ArraySet() override { Free(); }
  ArraySet& operator=(const ArraySet& other);
  ArraySet& operator=(ArraySet&& other) noexcept;

  // I_Set
  smart_ptr<I_Set> Clone(bool copyItems = true) const override;
  uint32_t get_Count() const override { return mCount; }
  bool get_IsEmpty() const override { return mCount == 0; }
  uint32_t get_Kind() const override { return kArraySetKind; }
  bool get_IsSorted() const override { return mIsSorted; }
  bool IsEqual(smart_ptr<const I_Set> other) const override;
  smart_ptr<I_SetIterator> MakeNewIterator() const override;
  void Append(ID_TYPE id) override;
  bool Include(ID_TYPE id) const override;
  void Remove(ID_TYPE id) override;
  ID_TYPE& operator()(uint32_t index) override { return mItems[index - 1]; }
  void AppendSorted_123(const ID_TYPE* first, const ID_TYPE* last) override;
  void AppendSorted_321(const ID_TYPE* first, const ID_TYPE* last) override;
  void AppendSortedRange(const ID_TYPE* first, const ID_TYPE* last) override;
  void Clear() override { Resize(0); }
  // Holds no id but keeps its room: a set refilled key after key allocates
  // once.
  void Empty() {
    mCount = 0;
    mIsSorted = true;
  }
  void SetItemsInRange(ID_TYPE from, ID_TYPE to) override;
  void Sort() override;
  smart_ptr<I_Set> Subset(uint32_t from, uint32_t to) const override;
  uint32_t CountInRange(ID_TYPE from, ID_TYPE to) const override;

  // I_Serializable
  void From(I_PacketRcv* packet, bool flag) override;
  void To(I_PacketSnd* packet, bool flag) const override;

  ID_TYPE* begin() { return mItems; }
  ID_TYPE* end() { return mItems + mCount; }
  const ID_TYPE* begin() const { return mItems; }
  const ID_TYPE* end() const { return mItems + mCount; }
  ID_TYPE front() const { return mCount != 0 ? mItems[0] : 0; }
  ID_TYPE back() const { return mCount != 0 ? mItems[mCount - 1] : 0; }

  bool IsEqual(const ArraySet& other) const;
  bool IsEqual(const BitSet& bits) const;

  // Sorted merges; no set when the result is empty.
  smart_ptr<ArraySet> UnionWithArraySet(const ArraySet* other) const;
  smart_ptr<ArraySet> IntersectionWithArraySet(const ArraySet* other) const;
  smart_ptr<ArraySet> DifferenceWithArraySet(const ArraySet* other) const;
  smart_ptr<ArraySet> SymmetricDifferenceWithArraySet(const ArraySet* other) const;
  static smart_ptr<ArraySet> MakeOperation(const ArraySet& a, SetOperation op, const ArraySet* b);
  // With a bit set, whose ids 1..MaxValue are all that take part: the
  // result ascends without repeats and has room for exactly its ids (an
  // empty result is an empty set), except the intersection, which is the
  // merge with b's ids: a is sorted in place, the room is the smaller count,
  // and an empty result is no set.
  static smart_ptr<ArraySet> MakeOperation(const ArraySet& a, SetOperation op, const BitSet& b);

  void AppendItems(const ID_TYPE* ids, uint32_t n);
  void AppendItemsReverse(const ID_TYPE* ids, uint32_t n);
  void AppendBitSetPositions(const BitSet& bits);
  // Before the 0-based index; the block must have a free place.
  void InsertItem(uint32_t index, ID_TYPE id);
  void RemoveAt(uint32_t position, uint32_t n = 1);
  // Position of the first match counted from `from` (which is 1), or 0.
  uint32_t FindIndex(ID_TYPE id, uint32_t from = 0, uint32_t to = 0) const;
  void Resize(uint32_t capacity);
  void SetItemsCount(uint32_t n) {
    mCount = n;
    mIsSorted = false;
  }
  void CommitAfterAppend(uint32_t n) {
    mCount += n;
    mIsSorted = false;
  }
  void Tune(uint32_t n);
  uint32_t get_MaxCount() const { return mCapacity; }
  uint32_t get_Size() const { return mCapacity * 4; }
  static uint32_t get_TotalSize() { return sTotalSize.load(std::memory_order_relaxed); }

  void InitSelf(uint32_t capacity);
  void InitSelfWithArraySet(const ArraySet& source);
  void InitSelfWithBitSet(const BitSet& bits, uint32_t maxCount);
  void InitSelf_BySeq_1N(uint32_t n);

  // An occurrence of id in an unsorted array (pieces over the pool above
  // GetMinCountToUseMT items), or null.
  const ID_TYPE* FindItem_NotSorted(ID_TYPE id) const;

 protected:
  // Takes the content of the new set of the same operation (room for
  // exactly its items); empties this set when that is no set.
  void CombineInPlace(SetOperation op, smart_ptr<const I_Set> other) override;
  void put_IsSorted(bool sorted) { mIsSorted = sorted; }
  const ID_TYPE* FindItem_NotSorted_ST_alg(ID_TYPE id) const;
  const ID_TYPE* FindItem_NotSorted_MT_alg(ID_TYPE id) const;
  static uint32_t GetMinCountToUseMT();

 private:
  void Free();
  // A block of that many items left unfilled, count 0, sorted: for callers
  // that write the items and then ZeroTail the room they leave.
  void Allocate(uint32_t capacity);
  void ZeroTail();
  void Grow(uint32_t extra);  // room for `extra` more, exactly
  // Sorts an operand in place although it is taken as const.
  static void SortOperand(const ArraySet& set) { const_cast<ArraySet&>(set).Sort(); }

  // The room kept inside the set; a larger one is a block of its own.
  static constexpr uint32_t kInlineRoom = 4;

  // Room for `capacity` items, left unfilled: the inner room when it is
  // enough, a new block otherwise. Counts nothing and frees nothing.
  ID_TYPE* RoomFor(uint32_t capacity) { return capacity <= kInlineRoom ? mInline : new ID_TYPE[capacity]; }
  void FreeRoom(ID_TYPE* items) {
    if (items != mInline) delete[] items;
  }
  // Takes the items of a set moved from; that set is left empty.
  void TakeItemsOf(ArraySet& other) noexcept;

  static std::atomic<uint32_t> sTotalSize;

  // Null without room, mInline while the room fits there.
  ID_TYPE* mItems = nullptr;
  uint32_t mCount = 0;
  uint32_t mCapacity = 0;
  bool mIsSorted = true;
  ID_TYPE mInline[kInlineRoom];
};

// Rows of `width` items: a new array set of the rows of src that `rows` lists
// (1-based row numbers); n is the number of rows listed, 0xFFFFFFFF to count.
smart_ptr<ArraySet> CopyItemsExcept(const ArraySet& src, smart_ptr<const I_Set> rows, uint32_t width,
                                    uint32_t n = 0xFFFFFFFF);
// Keeps only the listed rows; answers src itself when nothing changes.
smart_ptr<ArraySet> RemoveItemsExcept(smart_ptr<ArraySet> src, smart_ptr<const I_Set> rows, uint32_t width);
void Append(smart_ptr<ArraySet> dst, smart_ptr<ArraySet> src);

class ArraySetIterator : public SetIterator {
 public:
  ArraySetIterator() = default;
  explicit ArraySetIterator(const ArraySet* set) : mSet(set) {}

  uint32_t get_ColumnCount() const { return mColumns; }
  void put_ColumnCount(uint32_t columns) { mColumns = columns == 0 ? 1 : columns; }
  const I_Set* get_Set() const override { return mSet.get(); }
  ID_TYPE operator*() const override { return mSet->begin()[mPos]; }
  void ReadRow(ID_TYPE* out) const;
  bool First() override;
  bool Last() override;
  bool Next() override;
  bool Prev() override;
  bool GoTo(uint32_t row) override;
  ID_TYPE FirstItem() override { return First() ? **this : 0; }
  ID_TYPE LastItem() override { return Last() ? **this : 0; }
  ID_TYPE NextItem() override { return Next() ? **this : 0; }
  ID_TYPE PrevItem() override { return Prev() ? **this : 0; }

 private:
  smart_ptr<const ArraySet> mSet;
  uint32_t mPos = 0;  // index of the current item
  uint32_t mColumns = 1;
};

}  // namespace tqr
