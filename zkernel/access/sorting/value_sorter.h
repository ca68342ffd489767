// Value sorters: (value, record id) items of one field, sorted by the value's
// index order, then fed to an index in sorted runs (bulk index builds) or
// listed as record ids (sorting a selection by one field without an index).
// The by-words kind feeds a by-words string index one entry per word, cut by
// the index's own word splitter.
//
// Items lie back to back in one buffer that grows up to the byte budget:
// u32 record id, u8 NULL flag, then the value's index image (CopyToIndex, no
// swap). Order: NULL before every value, then the index order of the images,
// then ascending record id, so the order is total.
//
// A string sorter that feeds an index adds a tail to each item that is not
// NULL, after the image (host order):
//   u16 k      units of the text that follow; 0xFFFF: none follow, the image
//              holds the whole text as it stands (8-bit text)
//   k x u16    UTF-16 units of the text, from the first unit the image does
//              not hold whole
// The image's whole units and the tail make a prefix of the text long enough
// that its key is the text's key, byte for byte: a UTF-16 key cut at 255
// bytes ends inside a unit the image cannot give back, and a key stored in an
// 8-bit encoding depends on more of the text than a UTF-16 image holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/sorting/growing_bytes.h"
#include "zkernel/text/strings/word_splitter.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

class AsciiPrimaryOrder;
class I_Collator;
class I_Value;

// Value sorters for bulk builds (true by default).
extern bool gIndex_Opt3_Allowed;
// The by-words sorter (true by default).
extern bool gIndex_Opt4_Allowed;

class I_ValueSorter : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_ValueSorter;

  virtual void Reserve(uint64_t expectedCount) = 0;
  virtual bool get_NeedsIndexFinish() const = 0;
  // Flushes to the target index first when the item does not fit; without a
  // target a full sorter refuses the item (ERR_INDEX_BUILD).
  virtual void Add(I_Value const& value, uint32_t recID) = 0;
  virtual void PrepareSort() = 0;
  virtual void EndSort() = 0;
  virtual void Sort() = 0;
  // Direction 1 lists ascending, any other the exact reverse. Positions of
  // the out set that start a run of equal values are set in groupStarts
  // (within its size).
  virtual void CopyToArraySet(ArraySet& out, BitSet& groupStarts, uint32_t direction) = 0;
  virtual void FlushToIndex() = 0;
  virtual bool HasRoomFor(I_Value const& value) const = 0;
  virtual void AppendItem(I_Value const& value, uint32_t recID) = 0;
  virtual uint32_t get_SoftLimit() const = 0;
  virtual uint64_t get_MaxItemCount() const = 0;
  virtual bool IsConsistent() const = 0;
  // Items held now.
  virtual uint32_t get_Count() const = 0;
  // Records given to Add since creation.
  virtual uint64_t get_RecordsAdded() const = 0;
};

// The shared state and buffer; the kinds decide budgets and flushing.
class ValueSorter_InPlace : public UnknownImpl<I_ValueSorter> {
 public:
  ValueSorter_InPlace(smart_ptr<I_Index> target, I_Value const& prototype, uint64_t budget);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_NeedsIndexFinish() const override { return false; }
  void Add(I_Value const& value, uint32_t recID) override;
  void PrepareSort() override {}
  void EndSort() override {}
  bool HasRoomFor(I_Value const& value) const override;
  void AppendItem(I_Value const& value, uint32_t recID) override;
  uint32_t get_SoftLimit() const override { return static_cast<uint32_t>(mBudget); }
  uint64_t get_MaxItemCount() const override { return mBudget / mItemSize + 1; }
  bool IsConsistent() const override;
  uint32_t get_Count() const override { return mCount; }
  uint64_t get_RecordsAdded() const override { return mAdded; }

 protected:
  static constexpr uint32_t kHead = 5;  // record id and NULL flag

  // Bytes an item of the value takes at most.
  uint64_t ItemRoom(I_Value const& value) const;
  // Bytes an item may take after the value's image.
  virtual uint32_t TailRoom() const { return 0; }
  // Writes the item's image (and tail) at `at`; returns the bytes written.
  virtual uint32_t WriteImage(I_Value const& value, uint8_t* at) const;
  // AppendItem's steps around the writing of the image: the start of the
  // item's `room` bytes, its head written; then the item taken with the
  // bytes the image took.
  uint8_t* OpenItem(uint64_t room, uint32_t recID, bool isNull);
  void CloseItem(uint64_t room, uint32_t written);
  // Puts the value of the image (and tail) at `at` into the working value.
  virtual void ReadImage(uint8_t const* at);
  uint32_t RecIDAt(uint64_t offset) const;
  bool NullAt(uint64_t offset) const { return mBuffer.data()[offset + 4] != 0; }
  uint8_t const* ImageAt(uint64_t offset) const { return mBuffer.data() + offset + kHead; }
  // Negative, 0 or positive by NULL flag and image; record ids not compared.
  int CompareValues(uint64_t a, uint64_t b) const;
  void Empty();

  smart_ptr<I_Index> mTarget;
  smart_ptr<I_Value> mWork;
  uint32_t mValueSize;
  uint32_t mItemSize;
  uint32_t mOverhead = 0;
  uint64_t mBudget;
  uint32_t mCapacity = 0;
  GrowingBytes mBuffer;  // grows up to the budget
  uint64_t mUsed = 0;
  uint32_t mCount = 0;
  uint64_t mAdded = 0;
  std::vector<uint64_t> mItems;  // item offsets, in buffer order until sorted
};

class ValueSorter_Indirect : public ValueSorter_InPlace {
 public:
  using ValueSorter_InPlace::ValueSorter_InPlace;
  void Reserve(uint64_t expectedCount) override;
  void Sort() override;
  // Instead of Sort when only the first `count` items that CopyToArraySet
  // lists in `direction` are wanted: the others go, and those lists come out
  // as the head of the full sort's, ties included. `tiesAscending` lists the
  // ties of a descending order by ascending record id instead.
  void SortFirst(uint64_t count, uint32_t direction, bool tiesAscending = false);
  // From now on the items added are kept only while they may stand among
  // the first `count` that SortFirst, given the same arguments, lists: the
  // sorter holds a bounded number of them, however many are added, and
  // SortFirst then lists what it lists after adding every one. 0: all kept.
  void KeepFirst(uint64_t count, uint32_t direction, bool tiesAscending = false);
  // Whether KeepFirst would drop an item of the value at once, as listed
  // after the last of the first ones held: such an item need not be added.
  bool IsPastFirst(I_Value const& value, uint32_t recID);
  // The items KeepFirst holds at most before it drops those past the first.
  uint64_t get_KeptAtMost() const { return mKeep == 0 ? 0 : mKeep + std::max<uint64_t>(mKeep, kKeptSlack); }
  void AppendItem(I_Value const& value, uint32_t recID) override;
  void CopyToArraySet(ArraySet& out, BitSet& groupStarts, uint32_t direction) override;
  void FlushToIndex() override;
  uint32_t get_SoftLimit() const override { return static_cast<uint32_t>(mBudget / 10 * 9); }
  uint64_t get_MaxItemCount() const override { return mBudget / (mItemSize + 4) + 1; }

 protected:
  // Negative, 0 or positive as the value, not NULL, ranks against the image
  // at `image`, as CompareValues ranks the value's own item against it.
  virtual int CompareToImage(I_Value const& value, uint8_t const* image);
  // How the index being filled ranks the key of the item at `item` against
  // that of the item at `before`, next to it in the sorted order, where the
  // sort tells it without the values; Index_Imp::SortedValues::kOrderUnknown
  // where it does not.
  virtual int KeyOrderOf(uint64_t before, uint64_t item) const;
  // KeyOrderOf the sorted items n - 1 and n (n at least 1).
  virtual int KeyOrderAtSorted(size_t n) const { return KeyOrderOf(mItems[n - 1], mItems[n]); }
  // The key image the index being filled stores for the item at `item`,
  // where the item holds it as it stands; empty where it does not.
  virtual std::span<uint8_t const> KeyImageOf(uint64_t item) const {
    (void)item;
    return {};
  }
  // Whether KeepFirst has told the last of the first ones held, the bound.
  bool get_HasBound() const { return mKeep != 0 && mHasBound; }
  uint64_t get_Bound() const { return mBound; }
  // How many bounds were told so far: a new count, a new bound.
  uint64_t get_BoundsTold() const { return mBoundsTold; }
  // Whether an item that ranks `order` against the bound and has that
  // record id is listed after it.
  bool IsPastBound(int order, uint32_t recID) const {
    return !ListedBefore(order, recID, RecIDAt(mBound), mKeepDirection, mKeepTiesAscending);
  }

 private:
  // The sorted items as an index's bulk build reads them.
  class SortedItems;

  // Until the first drop no row is weighed, and a drop weighs every item
  // held: a few more than the first ones, or as many again, keep both short
  // while each drop still frees room for many rows.
  static constexpr uint64_t kKeptSlack = 64;
  // Whether SortFirst in that direction lists the item at `a` before the
  // one at `b`: by value, then by record id.
  bool ListedBefore(uint64_t a, uint64_t b, uint32_t direction, bool tiesAscending) const;
  // The same, given how a's value ranks against b's and the record ids.
  static bool ListedBefore(int order, uint32_t recA, uint32_t recB, uint32_t direction, bool tiesAscending);
  // Keeps the first mKeep items alone, moved to the front of the buffer in
  // buffer order, and makes the last of them the bound.
  void DropPastFirst();

  uint64_t mKeep = 0;
  uint32_t mKeepDirection = 1;
  bool mKeepTiesAscending = false;
  // The offset of the last item of the first ones; none until they were told.
  bool mHasBound = false;
  uint64_t mBound = 0;
  uint64_t mBoundsTold = 0;
  std::vector<uint8_t> mProbe;  // the image CompareToImage weighs, written aside
  // Whether the index being filled holds the items' images as its keys.
  bool mImagesAreKeys = false;
};

class ValueSorter_Indirect_Str : public ValueSorter_Indirect {
 public:
  ValueSorter_Indirect_Str(smart_ptr<I_Index> target, I_Value const& prototype, uint64_t budget);
  void Reserve(uint64_t expectedCount) override;
  void Sort() override;
  bool IsConsistent() const override;
  // Whether IsPastFirst may be given a text's UTF-16 units in place of its
  // value: its images are the texts' own units.
  bool get_WeighsUnits() const { return mText && !mText->get_KeyConverter() && !mText->get_IsSingleByte(); }
  // IsPastFirst of a value, not NULL, holding these units.
  using ValueSorter_Indirect::IsPastFirst;
  bool IsPastFirst(char16_t const* units, uint32_t count, uint32_t recID);
  // Whether AddUnits may stand for Add: a sorter that feeds an index with
  // items of the texts' own images.
  virtual bool get_TakesUnits() const { return mTarget != nullptr; }
  // Add of a text value, not NULL, holding these UTF-16 units, made
  // without the value.
  void AddUnits(char16_t const* units, uint32_t count, uint32_t recID);

 protected:
  uint32_t TailRoom() const override;
  uint32_t WriteImage(I_Value const& value, uint8_t* at) const override;
  void ReadImage(uint8_t const* at) override;
  int CompareToImage(I_Value const& value, uint8_t const* image) override;
  int KeyOrderOf(uint64_t before, uint64_t item) const override;
  int KeyOrderAtSorted(size_t n) const override;
  std::span<uint8_t const> KeyImageOf(uint64_t item) const override;

 private:
  // Sorts an index build's items as CompareValues and then record ids order
  // them, the images' units weighed by the collator straight; false, the
  // items untouched, where the text does not weigh their units by the
  // collator alone.
  bool SortByKeyUnits(Value_string const& text, I_Collator const& collator);
  // Whether the target index weighs its keys' images as SortByKeyUnits
  // weighed the items' under that collator: the same units, by it alone.
  bool TargetWeighsAsSorted(I_Collator const& collator) const;

  // Whether the item is a text, not NULL, whose image holds its UTF-16
  // units (an 8-bit text's holds its bytes), with a tail after it.
  bool HoldsUnits(uint64_t item) const;
  // Writes the tail of an image of `whole` units after it, at `tail`, for a
  // text of these units; returns the bytes written.
  uint32_t WriteTail(char16_t const* units, uint32_t count, uint32_t whole, uint8_t* tail) const;

  // The ranks of the collator that weighs a selection's texts, looked for
  // once, at the first row weighed against the bound; null where none.
  AsciiPrimaryOrder const* RanksOfSelection();

  // Units of a text an item keeps (image and tail); 0: items have no tail.
  uint32_t mKeptUnits = 0;
  // The working value of a selection's sort, whose images are its texts'
  // own first bytes.
  Value_string* mText = nullptr;
  std::u16string mUnits;  // the text read back, reused
  // The collator a selection's sort pinned; the rows it expects (Reserve).
  I_Collator* mSelectionCollator = nullptr;
  uint64_t mExpected = 0;
  bool mSelectionRanksSought = false;
  std::shared_ptr<AsciiPrimaryOrder const> mSelectionRanks;
  // The leading units of the bound that have ranks, for the bound told
  // (get_BoundsTold) when they were counted.
  int32_t mBoundRanked = 0;
  uint64_t mBoundRankedOf = 0;
  // Set by the last sort where its target weighs keys as it weighed the
  // items: the collator and the ranks it asked.
  I_Collator const* mKeyCollator = nullptr;
  std::shared_ptr<AsciiPrimaryOrder const> mKeyRanks;
  // By the same sort, for each sorted item whether the ranks told its key
  // below the one before it; empty where the sort kept no such word.
  std::vector<bool> mBelowPrevious;
};

class ValueSorter_Indirect_StrByWords final : public ValueSorter_Indirect_Str {
 public:
  ValueSorter_Indirect_StrByWords(smart_ptr<I_Index> target, I_Value const& prototype, uint64_t budget,
                                  WordSplitter const& splitter);
  void Reserve(uint64_t expectedCount) override;
  bool get_NeedsIndexFinish() const override { return true; }
  // Each text goes to the word map, split.
  bool get_TakesUnits() const override { return false; }
  void Add(I_Value const& value, uint32_t recID) override;
  void Sort() override {}
  void CopyToArraySet(ArraySet&, BitSet&, uint32_t) override {}
  void FlushToIndex() override;
  // Distinct words held now.
  size_t get_WordCount() const { return mWords.size(); }

 private:
  using Less = std::function<bool(std::u16string const&, std::u16string const&)>;

  WordSplitter const& mSplitter;
  std::map<std::u16string, std::vector<uint32_t>, Less> mWords;
};

// A sorter for the prototype's type feeding `target` (may be null); null when
// sorters are switched off or the type has none.
smart_ptr<I_ValueSorter> MakeNewValueSorter(I_Value const& prototype, smart_ptr<I_Index> target);

}  // namespace tqr
