// The non-unique index: each key once per page with the list of the record
// ids that hold it; a key whose list does not fit one page fills a run of
// big pages of its own (marked in the inventory, index_inventory.h).
//
// Data page layout (4096 bytes; K = the key type's allocated size, E = K + 4;
// every number in the file's byte order):
//   bytes 0-1     u16 ValuesCount V: entries (distinct keys) on the page
//   bytes 2-3     u16 RecIDsCount R: record ids on the page (sum of counts)
//   bytes 4 ..    V entries sorted ascending by key, no two keys equal:
//                 K bytes of key image, then u32 count (at least 1) of the
//                 entry's record ids on this page
//   ...           zero
//   4096 - 4R ..  the record-id area, u32 each: slot s (from 0) at byte
//                 4092 - 4s; entry i's list is the slots from the sum of the
//                 counts before it on, ascending by record id, so reading the
//                 area from the page end downwards yields the page's records
//                 in key order.
// A big page holds exactly one entry (the run's key) and a slice of its list
// of at most M = (4096 - E - 4) / 4 record ids; slices follow each other in
// list order across the run.
//
// The ordered variant (kind 8) keeps the same layout, but each list holds its
// record ids in the order its owner gave (put_Order) rather than ascending; a
// record id added on its own goes to the end of its key's list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_page.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class Index_NotUnique : public Index_Imp {
 public:
  Index_NotUnique(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                  String const& name, uint32_t option);

  smart_ptr<IndexIterator_Imp> get_IndexIterator() override;
  bool get_ListsInKeyOrder() const override { return true; }
  // Refuses a missing or empty set. A set of more than 1024 record ids given
  // to an index without keys is written as a run of big pages at once.
  void InsertRecords(I_Value const* value, I_Set const* set) override;
  // Each id n of the set as a key holding the record; an index without keys
  // takes them page by page, in ascending order.
  void InsertValues(I_Set const* set, uint32_t recID);
  void SearchPages(SearchContext& context, bool addKeyPoints) override;
  void NarrowByCurrentPage(SearchContext& context) override;

  // RangeToBounds with the positions comparing only the bounds' leading
  // parts (`bounds.mComparedLength`, 0 for whole keys): the left position
  // takes the first of the keys equal in those parts, the right one the last.
  void RangeToBoundsByPrefix(Range const& range, RangeBounds& bounds);
  // Removes every entry from the first position to the last, both included,
  // with their lists (positions as RangeToBounds gives them); the counters
  // drop by the keys and record ids removed.
  void RemoveBetween(PagePosition const& first, PagePosition const& last);

 protected:
  Index_NotUnique(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                  String const& name, uint32_t option, bool listsSorted);
  smart_ptr<Index_Page_imp> MakeIndexPage() override;
  bool get_AppendsSortedValues() const override { return mListsSorted; }
  bool get_RemovesRunsOfKey() const override { return mListsSorted; }

 private:
  void WriteBigRun(I_Value const& value, std::vector<uint32_t> const& recIDs);

  bool mListsSorted;
};

// Keeps each key's record ids in the order its owner gives.
class Index_NotUnique_WithOrder final : public Index_NotUnique {
 public:
  Index_NotUnique_WithOrder(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                            String const& name, uint32_t option);

  // Replaces the key's list by the set's record ids in the set's order (an
  // empty set drops the key); repeated ids are taken once. The list is
  // rewritten where it lies: the page splits only when a longer list needs
  // the room, a list outgrowing a page becomes a run of big pages, and a run
  // shrinks, grows or turns back into an ordinary entry as the list needs.
  void put_Order(I_Value const* value, I_Set const* set);
  bool get_ListsInKeyOrder() const override { return false; }

 private:
  // Rewrites the run [first, last] (or the one page holding only the key)
  // with `ids`, of more than one page's worth: slices in order, big pages
  // added after the run or surplus ones deleted.
  void WriteRun(uint32_t first, uint32_t last, std::vector<uint32_t> const& ids);
  // The run [first, last] gives way to an ordinary entry holding `ids`
  // (one page's worth at most; none deletes the run).
  void ShrinkRun(uint32_t first, uint32_t last, std::vector<uint32_t> const& ids);
  // Replaces the list of the key at `position` on the loaded ordinary page.
  void ReplaceOnPage(I_Value const& key, uint32_t position, std::vector<uint32_t> const& ids);
};

// The page logic shared by the kinds whose pages follow the non-unique
// layout: the u16 counts V and R at bytes 0-3, the record-id area growing
// down from the page end, and runs of big pages for a key whose list does not
// fit one page. `KindPage` offers get_V, CountAt, SlotAt and get_MaxRecIDs.
template <class KindPage>
class Index_ListPage : public Index_Page_imp {
 public:
  using Index_Page_imp::Index_Page_imp;

  // R; the corrupted-index error when the page cannot hold V and R.
  uint32_t get_R() const {
    Self().get_V();
    return LoadOrdered<uint16_t>(reinterpret_cast<uint8_t const*>(mData + 2), get_Swap());
  }
  // The first slot of entry n's list. A kind whose entries have one size
  // adds the counts up itself, the byte order read once for them all.
  uint32_t ListOffset(uint32_t entry) const {
    uint64_t offset = 0;
    if constexpr (requires(KindPage const& page) { page.CountsBefore(0u); }) {
      offset = Self().CountsBefore(entry);
    } else {
      for (uint32_t n = 0; n < entry; ++n) offset += Self().CountAt(n);
    }
    if (offset > get_R()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    return static_cast<uint32_t>(offset);
  }
  bool get_IsBig() const { return mLogicalPage != 0 && mIndex->get_IndexInventory()->IsBig(mLogicalPage); }
  bool get_IsFirstBig() const {
    return mLogicalPage != 0 && mIndex->get_IndexInventory()->IsFirstBig(mLogicalPage);
  }

  uint32_t get_RecIDCount() const override { return get_R(); }
  bool get_IsEmptyPage() const override { return get_R() == 0; }

  // Slot s of the record-id area; a slot past R (entry counts of a damaged
  // page can name one) is the corrupted-page error.
  uint32_t SlotAt(uint32_t slot) const {
    if (slot >= get_R()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    return LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(SlotAddress(mData, slot)), get_Swap());
  }
  // A slot that would reach into the entries is the corrupted-page error.
  void put_SlotAt(uint32_t slot, uint32_t recID) {
    if (4ull * (slot + 1ull) > kPageBytes - 4 - uint64_t{Self().get_EntriesSize()})
      mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    StoreOrdered(reinterpret_cast<uint8_t*>(SlotAddress(mData, slot)), recID, get_Swap());
    SetDirty();
  }
  // Slots first..first + count - 1, as put_SlotAt would write them one by one.
  void PutSlots(uint32_t first, uint32_t const* recIDs, uint32_t count) {
    if (4ull * (uint64_t{first} + count) > kPageBytes - 4 - uint64_t{Self().get_EntriesSize()})
      mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    SetDirty();
    StoreSlots(first, recIDs, count);
  }

  void DumpPage(I_OStream* stream) override {
    Index_Page_imp::DumpPage(stream);
    uint32_t const values = Self().get_V();
    stream->put("Header { ValuesCount = ");
    stream->put(values);
    stream->put("; RecIDsCount = ");
    stream->put(get_R());
    stream->put("; IsBig = ");
    stream->put(get_IsBig() ? "YES" : "NO");
    stream->put(" }\n\n");
    smart_ptr<I_Value> key = mIndex->get_Value()->Clone(false);
    uint32_t slot = 0;
    for (uint32_t n = 0; n < values; ++n) {
      uint32_t const count = Self().CountAt(n);
      Self().ReadKey(n, *key);
      stream->put(n + 1);
      stream->put(":\tValueCount = ");
      stream->put(count);
      stream->put("\t Value = ");
      stream->put(key->get_String().getBufferUtf8());
      stream->put("\n");
      for (uint32_t k = 0; k < count; ++k) {
        if (k % 10 == 0) stream->put("\t{ ");
        stream->put(SlotAt(slot + k));
        if (k % 10 != 9 && k + 1 < count) stream->put(",");
        if (k % 10 == 9 || k + 1 == count) stream->put(" } \n");
      }
      slot += count;
      stream->put("\n");
    }
  }

  // The self-check's words for entries n and n + 1 out of order, whose lists
  // start at `offset` and right after it: the first record id of each (0
  // where the page holds no such slot).
  void PutWrongOrder(I_OStream* stream, uint32_t n, uint32_t offset) const {
    uint32_t const recIDs = get_R();
    uint64_t const next = uint64_t{offset} + Self().CountAt(n);
    stream->put("Values have wrong order. LeftRecID, RightRecID = ");
    stream->put(offset < recIDs ? SlotAt(offset) : 0u);
    stream->put(",");
    stream->put(next < recIDs ? SlotAt(static_cast<uint32_t>(next)) : 0u);
  }
  // The self-check's words for counts that do not add up to R.
  void PutCountsWrong(I_OStream* stream, uint64_t total) const {
    stream->put("At least one value counter is wrong. PageHeader.RecIDCount = ");
    stream->put(get_R());
    stream->put(", but calculated TotalPairsOnPage = ");
    stream->put(static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu)));
    stream->put(".");
  }

  bool ValueExists(I_Value const& value, uint32_t* count) override {
    if (count) *count = 0;
    uint32_t first = 0, last = 0, position = 0;
    if (!LocateValue(value, &first, &last, &position)) return false;
    if (!count) return true;
    if (first == last) {
      // A damaged count past the page's record ids would size the caller's
      // result set by it.
      uint32_t const listed = Self().CountAt(position);
      if (listed > get_R()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
      *count = listed;
      return true;
    }
    uint64_t total = 0;
    for (uint32_t page = first; page <= last; ++page) {
      mIndex->LoadPageOrThrow(page, false);
      total += get_R();
    }
    *count = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
    return true;
  }

  void FindValue(I_Value const& value, RecIDSink& sink) override {
    uint32_t first = 0, last = 0, position = 0;
    if (!LocateValue(value, &first, &last, &position)) return;
    // A key on one page: a removal of one of the pairs found (a deletion by
    // key) may start at its entry.
    if constexpr (requires(KindPage const& kind) { kind.get_ListsSorted(); })
      if (first == last && Self().get_ListsSorted()) mIndex->NoteFoundEntry(first, position);
    for (uint32_t page = first; page <= last; ++page) {
      // The located page is still loaded, with the entry found on it.
      if (page != mLogicalPage || !get_IsLoaded() || !mIndex->get_IsPageValid()) {
        mIndex->LoadPageOrThrow(page, false);
        SearchContext context;
        context.mValue = &value;
        if (!FindPosition(context)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
        position = context.mPosition;
      }
      uint32_t const from = ListOffset(position);
      uint32_t const count = Self().CountAt(position);
      for (uint32_t n = 0; n < count; ++n)
        if (!sink.Take(Self().SlotAt(from + n))) return;
    }
  }

  void InsertPageAfter() override {
    bool const big = get_IsBig();
    Index_Page_imp::InsertPageAfter();
    if (big) mIndex->get_IndexInventory()->put_Flags(mLogicalPage, Index_Page_Inventory::kBig);
  }

  // Sized by record ids, never by entries, so that a result set made from
  // the estimate holds every record the range can give.
  void FillBounds(RangeBounds& bounds) override {
    Index_Page_imp::FillBounds(bounds);
    if (bounds.mLastPage < bounds.mFirstPage) {
      bounds.mEstimate = 0;
      return;
    }
    uint64_t const estimate =
        uint64_t{bounds.mLastPage - bounds.mFirstPage + 1} * std::max<uint32_t>(1, Self().get_MaxRecIDs());
    bounds.mEstimate = static_cast<uint32_t>(std::min<uint64_t>(estimate, 0xFFFFFFFFu));
  }

  bool IsUnderfilled(SearchContext const&) override {
    if (mLogicalPage <= mIndex->get_SpecialPageCount() + 1 || get_FreeSpace() <= kPageBytes * 8 / 10)
      return false;
    if (get_IsFirstBig()) return false;
    if (get_IsBig()) return true;
    return !mIndex->get_IndexInventory()->IsBig(mLogicalPage - 1);
  }

 protected:
  // Asked for every number a search or an insert reads: the index's own
  // answer, without the virtual call.
  bool get_Swap() const { return mIndex->LogicalFile_Imp::get_NeedByteSwap(); }

  // Writes slots first..first + count - 1, unchecked: the caller made room.
  void StoreSlots(uint32_t first, uint32_t const* recIDs, uint32_t count) {
    bool const swap = get_Swap();
    for (uint32_t n = 0; n < count; ++n)
      StoreOrdered(reinterpret_cast<uint8_t*>(SlotAddress(mData, first + n)), recIDs[n], swap);
  }

  // Where a record id is or would go among the `count` ascending slots from
  // `from`.
  // The page's counts and byte order are read once for the whole search; each
  // slot read is still held to R, as SlotAt holds it.
  uint32_t FindSlot(uint32_t from, uint32_t count, uint32_t recID, bool* present) const {
    *present = false;
    if (count == 0) return from;
    uint32_t const recIDs = get_R();
    bool const swap = get_Swap();
    auto slotAt = [&](uint32_t slot) {
      if (slot >= recIDs) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
      return LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(SlotAddress(mData, slot)), swap);
    };
    // A record added after every other one of its key, as records are
    // added, goes past the list's end: that end is asked first.
    if (slotAt(from + count - 1) < recID) return from + count;
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
      uint32_t const mid = (lo + hi) / 2;
      if (slotAt(from + mid) < recID)
        lo = mid + 1;
      else
        hi = mid;
    }
    *present = lo < count && slotAt(from + lo) == recID;
    return from + lo;
  }

  // Where slot s of a page image lies.
  static char* SlotAddress(char* page, uint32_t slot) {
    return page + kPageBytes - 4 * (static_cast<size_t>(slot) + 1);
  }
  static char const* SlotAddress(char const* page, uint32_t slot) {
    return page + kPageBytes - 4 * (static_cast<size_t>(slot) + 1);
  }

  // Locates a value for a search and, when it lies in a run, the run; the
  // located page stays loaded, the value's entry on it at `position`.
  bool LocateValue(I_Value const& value, uint32_t* first, uint32_t* last, uint32_t* position) {
    SearchContext context;
    context.mValue = &value;
    mIndex->Locate(context, true);
    if (!get_IsLoaded()) return false;
    // The page search loads its last page without comparing the value with
    // it: a page without record ids there is damage, which must not pass for
    // a page without the value (an index keeps no empty data page).
    if (get_IsEmptyPage()) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    if (!FindPosition(context)) return false;
    *position = context.mPosition;
    *first = *last = mLogicalPage;
    if (get_IsBig()) {
      Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
      uint32_t const start = inventory->FirstPageOfRun(mLogicalPage);
      *first = start ? start : mLogicalPage;
      *last = inventory->LastPageOfRun(*first);
    }
    return true;
  }

  // Closes slot `slot`, moving the slots after it one place up the page.
  void CloseSlot(uint32_t slot) {
    uint32_t const recIDs = get_R();
    if (slot >= recIDs) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    char* low = SlotAddress(mData, recIDs - 1);
    std::memmove(low + 4, low, 4 * static_cast<size_t>(recIDs - 1 - slot));
    std::memset(low, 0, 4);
    SetDirty();
  }

 private:
  KindPage const& Self() const { return static_cast<KindPage const&>(*this); }
};

class Index_NotUnique_Page : public Index_ListPage<Index_NotUnique_Page> {
 public:
  explicit Index_NotUnique_Page(Index_Imp* index, bool listsSorted = true);

  // The most record ids a page holds beside its one entry.
  uint32_t get_MaxRecIDs() const { return mMaxRecIDs; }
  uint32_t get_EntrySize() const { return mEntrySize; }
  // V; the corrupted-index error when the page cannot hold V and R.
  uint32_t get_V() const;
  void put_VR(uint32_t values, uint32_t recIDs);
  char* EntryAt(uint32_t n) const { return mData + 4 + static_cast<size_t>(n) * mEntrySize; }
  // Bytes of the entries (from byte 4).
  uint32_t get_EntriesSize() const { return get_V() * mEntrySize; }
  uint32_t CountAt(uint32_t n) const;
  // The sum of the counts of the entries before entry n.
  uint64_t CountsBefore(uint32_t n) const;
  void put_CountAt(uint32_t n, uint32_t count);
  // False for the ordered variant, whose lists keep their owner's order.
  bool get_ListsSorted() const { return mListsSorted; }
  // Leading parts that LeftPosition and RightPosition compare; 0 for whole keys.
  void put_PositionComparedLength(uint32_t length) { mPositionComparedLength = length; }

  // Range removals on the loaded page, each followed by the merge or drop of
  // an under-full or empty page: the entries from the first up to and
  // including the position's entry, or from one position's entry to the
  // other's. They answer the entry bytes removed; the index's counters are
  // the caller's.
  uint32_t RemoveItemsBefore(PagePosition const& position);
  uint32_t RemoveItemsBetween(PagePosition const& from, PagePosition const& to);
  // Removes entries [from, to] of the loaded page and their lists, nothing
  // more; the entry bytes removed.
  uint32_t DropEntries(uint32_t from, uint32_t to);
  // The entry at the context's position gives up `taken` of its `count`
  // record ids (their slots already closed; the page held `values` entries
  // and `recIDs` ids before): its count shrinks, or, with none left and
  // `keepEntry` false, the entry itself goes.
  void ShrinkEntry(SearchContext& context, uint32_t values, uint32_t recIDs, uint32_t count, uint32_t taken,
                   bool keepEntry);

  uint32_t get_FreeSpace() const override;
  uint32_t get_ValueCount() const override { return get_V(); }
  void put_ValueCount(uint32_t count) override { put_VR(count, get_R()); }
  void InsertPair(SearchContext& context) override;
  void Compare(SearchContext& context) override;
  uint32_t get_NeededSpace(SearchContext const& context) const override;
  bool FindRange(RecIDSink& sink, RangeBounds const& bounds) override;
  PagePosition LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  PagePosition RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  bool GetFirstKey(std::vector<char>& image) override;
  bool GetLastKey(std::vector<char>& image) override;
  bool DiagnoseSelf(I_OStream* stream, int32_t level) override;

  void InsertAt(SearchContext& context) override;
  void RemoveAt(SearchContext& context) override;
  uint32_t RemoveLowerOfKey(SearchContext& context) override;
  bool FindPosition(SearchContext& context) override;
  bool PlaceAt(SearchContext& context, uint32_t position) override;
  bool IsAfterLastPage(SearchContext const& context) override;
  void MoveUpperPart(char* buffer) override;
  void AppendFrom(char const* buffer, uint32_t physical) override;

  // Compares a key with entry n of the loaded page, in its first
  // `comparedLength` parts (0: the whole key).
  int CompareKey(I_Value const& value, uint32_t n, uint32_t comparedLength = 0) const;

  // The bulk build's face (Index_ListIterator): entry n's key into the
  // value; the bytes of the value's entry; the value's entry with no record
  // ids after the last one; a copy of entry n; the page made to hold only
  // that entry, with no record ids.
  void ReadKey(uint32_t n, I_Value& value) const;
  uint32_t NewEntrySize(I_Value const&) const { return mEntrySize; }
  uint32_t EntrySizeFor(SearchContext const&) const { return mEntrySize; }
  void AppendEntry(I_Value const& value, uint32_t entrySize);
  // The value's entry with its `count` record ids (at least one) after the
  // last one, as AppendEntry and then each record id would leave them; false,
  // the page untouched, where they do not all fit.
  bool AppendEntryWithRecIDs(I_Value const& value, uint32_t entrySize, uint32_t const* recIDs,
                             uint32_t count);
  std::vector<char> CopyOfEntry(uint32_t n) const;
  void PutOnlyEntry(std::vector<char> const& entry);

  // The list replacement's face (ordered variant). Entry n's list on the
  // loaded ordinary page becomes `ids`, the lists after it closing up or
  // moving down; the page must have room for a longer list.
  void ReplaceListAt(uint32_t n, std::vector<uint32_t> const& ids);
  // Entries from n (at least 1) to the last, with their lists, move to a new
  // page inserted after the loaded one, which stays loaded.
  void MoveEntriesFrom(uint32_t n);
  // The loaded page holds only `entry` with the slice [from, to) of `ids`.
  void PutSlice(std::vector<char> const& entry, std::vector<uint32_t> const& ids, size_t from, size_t to);

 private:
  // Opens slot `slot`, moving the slots from it on one place down the page.
  void OpenSlot(uint32_t slot, uint32_t recID);
  // Where a record id is or would go among `count` slots from `from`; an
  // ordered list is searched through.
  uint32_t FindSlot(uint32_t from, uint32_t count, uint32_t recID, bool* present) const;
  void TellFirstKeyChanged();
  // The first and last pages of the run holding the loaded big page.
  void RunOf(uint32_t* first, uint32_t* last) const;
  // Loads the page of the loaded run that holds the record id (an ordered
  // list may have it anywhere in the run); false when none does.
  bool LoadRunPageHolding(uint32_t recID);

  uint32_t mEntrySize;
  uint32_t mMaxRecIDs;
  bool mListsSorted;
  uint32_t mPositionComparedLength = 0;
};

// Narrows a page search by the loaded page, for the kinds whose pages follow
// the non-unique layout (a comparison of 2 or -2 keeps the loaded page, 4 or
// -4 steps beside it as 1 or -1 do).
void NarrowByListPage(Index_Imp& index, SearchContext& context);

// The page search of the kinds whose pages follow the non-unique layout: a
// binary search that steps over whole runs of big pages when no record id is
// given; for an insert, a key beside a run goes to the neighbouring ordinary
// page or a new page of its own, and a single key filling its page keeps it
// to itself. `KindPage` offers Compare, get_IsBig, get_V, get_FreeSpace and
// EntrySizeFor (the bytes the context's key takes as an entry).
template <class KindPage>
void SearchListPages(Index_Imp& index, SearchContext& context, bool addKeyPoints) {
  auto* page = static_cast<KindPage*>(index.get_KindPage());
  Index_Page_Inventory* inventory = index.get_IndexInventory();
  uint32_t const count = index.get_LogicalPageCount();
  uint32_t lo = context.mLowPage, hi = context.mHighPage;
  bool located = false;
  while (lo < hi) {
    uint32_t const probe = (lo + hi) / 2 + 1;
    index.LoadPageOrThrow(probe, addKeyPoints);
    page->Compare(context);
    if (context.mCompare == 0) {
      lo = hi = probe;
      located = true;
      break;
    }
    if (context.mRecID == 0 && inventory->IsBig(probe)) {
      uint32_t const first = inventory->FirstPageOfRun(probe);
      uint32_t const last = inventory->LastPageOfRun(first ? first : probe);
      if (context.mCompare < 0)
        hi = first > lo ? first - 1 : lo;
      else
        lo = last + 1;
    } else if (context.mCompare < 0) {
      hi = probe - 1;
    } else {
      lo = probe;
    }
  }
  // A search past a final run would name a page beyond the file: the last
  // page holds the answer then.
  lo = std::min(lo, count);
  if (lo < context.mLowPage) lo = context.mLowPage;
  context.mLowPage = context.mHighPage = lo;
  index.LoadPageOrThrow(lo, addKeyPoints);
  if (located || !context.mForInsert) return;
  // The page compared last is often this one (a key added past the end of
  // the last page was compared with it before the search): its answer
  // stands, nothing having changed since.
  if (context.mComparedPage != lo || context.mCompare == SearchContext::kNotCompared) page->Compare(context);
  if (page->get_IsBig()) {
    if (context.mCompare != -4 && context.mCompare != 4) return;
    uint32_t const first = inventory->FirstPageOfRun(lo);
    uint32_t const last = inventory->LastPageOfRun(first ? first : lo);
    // The key belongs beside the run: on the neighbouring page when that is
    // an ordinary one, else on a new page of its own.
    uint32_t const neighbour = context.mCompare < 0 ? (first ? first : lo) - 1 : last + 1;
    bool const usable =
        neighbour > index.get_SpecialPageCount() && neighbour <= count && !inventory->IsBig(neighbour);
    if (usable) {
      index.LoadPageOrThrow(neighbour, addKeyPoints);
    } else {
      index.AppendFirstPage(context, context.mCompare < 0 ? (first ? first : lo) : last + 1);
    }
    return;
  }
  // A single key filling its page keeps it to itself.
  if (page->get_V() == 1 && context.mCompare != 0 && page->get_FreeSpace() < page->EntrySizeFor(context) + 4)
    index.AppendFirstPage(context, context.mCompare > 0 ? lo + 1 : lo);
}

// Removes the entries from the first position to the last, both included,
// with their lists, from the pages of a kind whose pages follow the
// non-unique layout (`KindPage` offers get_V, get_R, ListOffset, DropEntries
// and the page base); pages wholly inside the range are deleted, and the
// index's counters drop by the keys and record ids removed.
template <class KindPage>
void RemoveEntriesBetween(Index_Imp& index, KindPage& kindPage, PagePosition const& first,
                          PagePosition const& last) {
  constexpr uint32_t kWholePage = 0xFFFFu;
  index.EnsureRead();
  KindPage* page = &kindPage;
  if (first.mKind == PagePosition::kPast || last.mKind == PagePosition::kBefore) return;
  Index_Page_Inventory* inventory = index.get_IndexInventory();
  uint32_t const count = index.get_LogicalPageCount();
  uint32_t const f = first.mKind == PagePosition::kBefore ? index.get_SpecialPageCount() + 1 : first.mPage;
  uint32_t const fItem = first.mKind == PagePosition::kBefore ? 0 : first.mItem;
  uint32_t const l = last.mKind == PagePosition::kPast ? count : last.mPage;
  uint32_t const lItem = last.mKind == PagePosition::kPast ? kWholePage : last.mItem;
  if (f <= index.get_SpecialPageCount() || l > count || l < f || (f == l && fItem > lItem)) return;
  // The counters drop by what the range holds, counted before any page
  // moves: a key of a run counts once, on the run's first page.
  int64_t records = 0, keys = 0;
  for (uint32_t n = f; n <= l; ++n) {
    index.LoadPageOrThrow(n, false);
    uint32_t const values = page->get_V();
    if (values == 0) continue;
    uint32_t const from = n == f ? fItem : 0;
    uint32_t const to = n == l ? std::min(lItem, values - 1) : values - 1;
    if (from > to || from >= values) continue;
    uint32_t const offset = page->ListOffset(from);
    uint32_t const end = to + 1 < values ? page->ListOffset(to + 1) : page->get_R();
    records += end - offset;
    keys += to - from + 1;
    if (inventory->IsBig(n) && !inventory->IsFirstBig(n)) keys -= to - from + 1;
  }
  index.BeginPageChange();
  // Pages wholly inside the range go first; page l becomes page f + 1.
  for (uint32_t n = f + 1; n < l; ++n) {
    page->OnDeleteLogicalPage(f + 1);
    page->Clear();
    index.DeleteLogicalPage(f + 1);
  }
  // The first page is cut before the last one can merge into it, so that
  // the merged entries are not taken for the first page's tail; a first page
  // left empty goes at once, so that nothing merges into it.
  index.LoadPageOrThrow(f, false);
  if (uint32_t const values = page->get_V(); fItem < values)
    page->DropEntries(fItem, f == l ? std::min(lItem, values - 1) : values - 1);
  SearchContext context;
  if (f != l) {
    uint32_t lastPage = f + 1;
    bool const firstEmpty = page->get_V() == 0;
    if (firstEmpty) {
      page->OnDeleteLogicalPage(f);
      page->Clear();
      index.DeleteLogicalPage(f);
      lastPage = f;
    }
    index.LoadPageOrThrow(lastPage, false);
    if (uint32_t const values = page->get_V(); values > 0) page->DropEntries(0, std::min(lItem, values - 1));
    page->AfterRemove(context);
    if (!firstEmpty) {
      index.LoadPageOrThrow(f, false);
      page->AfterRemove(context);
    }
  } else {
    page->AfterRemove(context);
  }
  index.AddToRecordCount(static_cast<int32_t>(-records));
  index.AddToDistinctValueCount(static_cast<int32_t>(-keys));
  index.put_IsPageValid(false);
}

// The walk in key order shared by the kinds whose pages follow the
// non-unique layout. `KindPage` offers, beside the page base, get_V, get_R,
// CountAt, put_CountAt, SlotAt, put_SlotAt, put_VR, ListOffset, CompareKey,
// get_FreeSpace, and for the bulk build ReadKey, NewEntrySize, AppendEntry,
// CopyOfEntry and PutOnlyEntry; `Derived` is the kind's iterator, built from
// a `KindIndex*`.
template <class Derived, class KindIndex, class KindPage>
class Index_ListIterator : public IndexIterator_Imp {
 public:
  explicit Index_ListIterator(KindIndex* index) : IndexIterator_Imp(index) {}

  void ReadValue(I_Value& value) override {
    if (!Reload()) return;
    Page()->ReadKey(static_cast<uint32_t>(mEntry), value);
  }

  uint32_t get_ValueRecIDsCount() override {
    return Reload() ? Page()->CountAt(static_cast<uint32_t>(mEntry)) : 0;
  }

  uint32_t get_RecID() override {
    if (!Reload()) return 0;
    uint32_t const slot = mOffset + mInList;
    if (slot >= Page()->get_R()) return 0;
    return Page()->SlotAt(slot);
  }

  smart_ptr<I_IndexIterator> Clone() override {
    smart_ptr<Derived> copy(new Derived(static_cast<KindIndex*>(mIndex)));
    copy->mPage = mPage;
    copy->mEntry = mEntry;
    copy->mOffset = mOffset;
    copy->mInList = mInList;
    return copy;
  }

  bool Assign(I_IndexIterator const& other) override {
    auto const* same = dynamic_cast<Derived const*>(&other);
    if (!same || same->mIndex != mIndex) return false;
    mPage = same->mPage;
    mEntry = same->mEntry;
    mOffset = same->mOffset;
    mInList = same->mInList;
    return true;
  }

  uint32_t First() override { return ForwardFrom(mIndex->get_SpecialPageCount()); }
  uint32_t Last() override { return BackwardFrom(mIndex->get_LogicalPageCount() + 1); }

  uint32_t Next(bool* keyChanged) override {
    if (keyChanged) *keyChanged = true;
    if (!Reload()) return 0;
    uint32_t const count = Page()->CountAt(static_cast<uint32_t>(mEntry));
    if (mInList + 1 < count) {
      ++mInList;
      if (keyChanged) *keyChanged = false;
      return get_RecID();
    }
    if (mEntry + 1 < static_cast<int64_t>(Page()->get_V())) {
      mOffset += count;
      ++mEntry;
      mInList = 0;
      return get_RecID();
    }
    bool const same = ContinuesRun(mPage);
    uint32_t const recID = ForwardFrom(mPage);
    if (keyChanged && recID != 0) *keyChanged = !same;
    return recID;
  }

  uint32_t Prev(bool* keyChanged) override {
    if (keyChanged) *keyChanged = true;
    if (!Reload()) return 0;
    if (mInList > 0) {
      --mInList;
      if (keyChanged) *keyChanged = false;
      return get_RecID();
    }
    if (mEntry > 0) {
      --mEntry;
      uint32_t const count = Page()->CountAt(static_cast<uint32_t>(mEntry));
      mOffset -= count;
      mInList = count ? count - 1 : 0;
      return get_RecID();
    }
    bool const same = mPage > 1 && ContinuesRun(mPage - 1);
    uint32_t const recID = BackwardFrom(mPage);
    if (keyChanged && recID != 0) *keyChanged = !same;
    return recID;
  }

  uint32_t NextValue() override {
    if (!Reload()) return 0;
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    if (inventory->IsBig(mPage)) {
      uint32_t const start = inventory->FirstPageOfRun(mPage);
      return ForwardFrom(inventory->LastPageOfRun(start ? start : mPage));
    }
    if (mEntry + 1 < static_cast<int64_t>(Page()->get_V())) {
      mOffset += Page()->CountAt(static_cast<uint32_t>(mEntry));
      ++mEntry;
      mInList = 0;
      return get_RecID();
    }
    return ForwardFrom(mPage);
  }

  bool GoToPage(uint32_t logical, bool atEnd) override {
    mPage = 0;
    mEntry = -1;
    if (logical <= mIndex->get_SpecialPageCount() || !Page()->LoadLogical(logical, false)) return false;
    mPage = logical;
    uint32_t const values = Page()->get_V();
    if (values == 0) return true;
    if (atEnd) {
      mEntry = values - 1;
      mOffset = Page()->ListOffset(values - 1);
      uint32_t const count = Page()->CountAt(values - 1);
      mInList = count ? count - 1 : 0;
    } else {
      mEntry = 0;
      mOffset = 0;
      mInList = 0;
    }
    return true;
  }

  uint32_t BulkReadAllPairs(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count,
                            BitSet const* filter) override {
    uint32_t written = 0;
    if (count == 0 || (filter && filter->get_IsEmpty())) return 0;
    // Whether the current key gave a record yet: a key continued from the
    // run's earlier pages keeps it, so that a filter that passed none of its
    // records there still marks its first passing one.
    bool keyTaken = false;
    for (uint32_t page = mIndex->get_SpecialPageCount() + 1; written < count && GoToPage(page, false);
         ++page) {
      bool const continues = page > 1 && ContinuesRun(page - 1);
      uint32_t const values = Page()->get_V();
      uint32_t slot = 0;
      for (uint32_t entry = 0; entry < values && written < count; ++entry) {
        uint32_t const entries = Page()->CountAt(entry);
        if (entry != 0 || !continues) keyTaken = false;
        for (uint32_t n = 0; n < entries && written < count; ++n) {
          uint32_t const recID = Page()->SlotAt(slot + n);
          if (filter && (recID == 0 || !filter->Include(recID))) continue;
          recIDs[written] = recID;
          if (!keyTaken) keyStarts[written / 32] |= 1u << (written % 32);
          keyTaken = true;
          ++written;
        }
        slot += entries;
      }
    }
    return written;
  }

  void AppendValue(I_Value const& value, uint32_t recIDCount) override {
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    uint32_t const entrySize = Page()->NewEntrySize(value);
    uint64_t const needed = uint64_t{entrySize} + 4ull * recIDCount;
    bool const room = mPage != 0 && Page()->LoadLogical(mPage, false) && !inventory->IsBig(mPage) &&
                      Page()->get_FreeSpace() >= needed;
    if (!room) {
      uint32_t const page = mIndex->get_LogicalPageCount() + 1;
      Page()->OnInsertLogicalPage(page);
      mIndex->MakeNewLogicalPage(page);
      if (!GoToPage(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
      // A list that does not fit one page beside its entry starts a run.
      if (4 + needed > Index_Page_imp::kPageBytes)
        inventory->put_Flags(page, Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig);
    }
    uint32_t const values = Page()->get_V();
    uint32_t const recIDs = Page()->get_R();
    Page()->AppendEntry(value, entrySize);
    mEntry = values;
    mOffset = recIDs;
    mInList = 0;
  }

  void AppendRecID(uint32_t recID) override {
    if (mPage == 0 || !Page()->LoadLogical(mPage, false) || mEntry < 0)
      mIndex->ThrowIndexError(ERR_INDEX_ERROR);
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    if (Page()->get_FreeSpace() < 4) {
      if (!inventory->IsBig(mPage)) mIndex->ThrowIndexError(ERR_INDEX_BUILD);
      std::vector<char> const entry = Page()->CopyOfEntry(0);
      uint32_t const page = mIndex->get_LogicalPageCount() + 1;
      Page()->OnInsertLogicalPage(page);
      mIndex->MakeNewLogicalPage(page);
      if (!GoToPage(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
      inventory->put_Flags(page, Index_Page_Inventory::kBig);
      Page()->PutOnlyEntry(entry);
      mEntry = 0;
      mOffset = 0;
    }
    uint32_t const values = Page()->get_V();
    uint32_t const recIDs = Page()->get_R();
    uint32_t const count = Page()->CountAt(static_cast<uint32_t>(mEntry));
    Page()->put_SlotAt(recIDs, recID);
    Page()->put_CountAt(static_cast<uint32_t>(mEntry), count + 1);
    Page()->put_VR(values, recIDs + 1);
    mInList = count;
  }

  void AppendRun(I_Value const& value, uint32_t const* recIDs, uint32_t count) override {
    // Most runs fit on the page being filled: its counts are read once for
    // the entry and its whole list.
    if (count != 0 && mPage != 0 && Page()->LoadLogical(mPage, false) &&
        !mIndex->get_IndexInventory()->IsBig(mPage) &&
        Page()->AppendEntryWithRecIDs(value, Page()->NewEntrySize(value), recIDs, count)) {
      mEntry = static_cast<int64_t>(Page()->get_V()) - 1;
      mOffset = Page()->get_R() - count;
      mInList = count - 1;
      return;
    }
    AppendValue(value, count);
    // The page stays loaded from AppendValue on: its counts are read and
    // written once for all the record ids it takes, not once for each.
    while (count != 0) {
      uint32_t const room = Page()->get_FreeSpace() / 4;
      if (room == 0) {
        // The next page of the key's run, as AppendRecID opens it.
        AppendRecID(*recIDs++);
        --count;
        continue;
      }
      uint32_t const taken = std::min(room, count);
      uint32_t const values = Page()->get_V();
      uint32_t const held = Page()->get_R();
      uint32_t const listed = Page()->CountAt(static_cast<uint32_t>(mEntry));
      Page()->PutSlots(held, recIDs, taken);
      Page()->put_CountAt(static_cast<uint32_t>(mEntry), listed + taken);
      Page()->put_VR(values, held + taken);
      mInList = listed + taken - 1;
      recIDs += taken;
      count -= taken;
    }
  }

  bool get_HasNextOnPage() override { return Reload() && mEntry + 1 < static_cast<int64_t>(Page()->get_V()); }

  bool IsWithinPage(I_Value const& value) override {
    if (mPage == 0 || !Page()->LoadLogical(mPage, false)) return false;
    uint32_t const values = Page()->get_V();
    return values > 0 && Page()->CompareKey(value, values - 1) <= 0;
  }

  uint32_t PositionAtFound(SearchContext const& context) override {
    mPage = Page()->get_LogicalPage();
    if (mPage == 0) return 0;
    uint32_t const values = Page()->get_V();
    if (context.mPosition >= values) return ForwardFrom(mPage);
    mEntry = context.mPosition;
    mOffset = Page()->ListOffset(context.mPosition);
    mInList = 0;
    return get_RecID();
  }

 protected:
  KindPage* Page() const { return static_cast<KindPage*>(mPageObject); }

 private:
  bool Reload() {
    if (mPage == 0) return false;
    if (!Page()->LoadLogical(mPage, false)) {
      mPage = 0;
      mEntry = -1;
      return false;
    }
    if (mEntry >= static_cast<int64_t>(Page()->get_V())) mEntry = -1;
    return mEntry >= 0;
  }

  // Moves on to the first (or last) record of the pages after (before) `page`.
  uint32_t ForwardFrom(uint32_t page) {
    for (uint32_t next = page + 1; GoToPage(next, false); ++next)
      if (mEntry >= 0) return get_RecID();
    return 0;
  }

  uint32_t BackwardFrom(uint32_t page) {
    for (uint32_t previous = page - 1; GoToPage(previous, true); --previous)
      if (mEntry >= 0) return get_RecID();
    return 0;
  }

  // The next page continues the run of the current one.
  bool ContinuesRun(uint32_t page) {
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    return page < mIndex->get_LogicalPageCount() && inventory->IsBig(page) && inventory->IsBig(page + 1) &&
           !inventory->IsFirstBig(page + 1);
  }

  int64_t mEntry = -1;   // entry on the page, -1 none
  uint32_t mOffset = 0;  // list offset of the entry
  uint32_t mInList = 0;  // position in the entry's list
};

class Index_NotUnique_Iterator final
    : public Index_ListIterator<Index_NotUnique_Iterator, Index_NotUnique, Index_NotUnique_Page> {
 public:
  explicit Index_NotUnique_Iterator(Index_NotUnique* index) : Index_ListIterator(index) {}
};

}  // namespace tqr
