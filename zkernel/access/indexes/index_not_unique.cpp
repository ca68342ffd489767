#include "zkernel/access/indexes/index_not_unique.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "zkernel/access/indexes/lock_scope.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

constexpr uint32_t kListPageBytes = Index_Page_imp::kPageBytes;
constexpr uint32_t kWholeListPage = 0xFFFFu;

// The first of `values` entries whose key is not below the searched one, for
// keys of a plain integer type T stored as its value's own bytes (swapped in a
// file of the other byte order), as the value type's index comparison orders
// them; a look-up's binary search compares the numbers in place.
template <class T>
uint32_t IntegerLowerBound(char const* entries, size_t entrySize, uint32_t values, void const* searched,
                           bool swap, bool* equal) {
  using U = std::make_unsigned_t<T>;
  T key;
  std::memcpy(&key, searched, sizeof key);
  auto keyAt = [&](uint32_t n) {
    U raw;
    std::memcpy(&raw, entries + n * entrySize, sizeof raw);
    return static_cast<T>(swap ? SwappedBytes(raw) : raw);
  };
  // Keys added in ascending order land past the last entry: it is asked
  // first.
  if (values != 0 && key > keyAt(values - 1)) {
    *equal = false;
    return values;
  }
  uint32_t lo = 0, hi = values;
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    if (key <= keyAt(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  *equal = hi < values && keyAt(hi) == key;
  return hi;
}

}  // namespace

// ---------------------------------------------------------------- index

Index_NotUnique::Index_NotUnique(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                                 String const& name, uint32_t option)
    : Index_NotUnique(value, field, std::move(file), id, name, option, true) {}

Index_NotUnique::Index_NotUnique(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                                 String const& name, uint32_t option, bool listsSorted)
    : Index_Imp(value, field, std::move(file), id, name, option), mListsSorted(listsSorted) {
  // A page must hold its entry and a few record ids beside it.
  if (get_KeySize() == 0 || get_KeySize() + 4 + 4 + 16 > kPageSize) throw xIndexError(ERR_INDEX_ERROR);
}

smart_ptr<Index_Page_imp> Index_NotUnique::MakeIndexPage() {
  return smart_ptr<Index_Page_imp>(new Index_NotUnique_Page(this, mListsSorted));
}

smart_ptr<IndexIterator_Imp> Index_NotUnique::get_IndexIterator() {
  return smart_ptr<IndexIterator_Imp>(new Index_NotUnique_Iterator(this));
}

namespace {

// The set's record ids, ascending, each once.
std::vector<uint32_t> SortedIds(I_Set const& set) {
  std::vector<uint32_t> ids;
  ids.reserve(set.get_Count());
  smart_ptr<I_SetIterator> items = set.MakeNewIterator();
  for (bool more = items->First(); more; more = items->Next())
    if (**items != 0) ids.push_back(**items);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

void Index_NotUnique::InsertRecords(I_Value const* value, I_Set const* set) {
  if (!set || set->get_IsEmpty()) throw xIndexError(ERR_INDEX_ERROR);
  if (value && !value->get_IsNull() && set->get_Count() > kPageSize / 4 && get_DistinctValueCount() == 0 &&
      get_DataPageCount() == 0) {
    std::vector<uint32_t> const ids = SortedIds(*set);
    if (ids.size() > kPageSize / 4) {
      WriteBigRun(*value, ids);
      return;
    }
  }
  Index_Imp::InsertRecords(value, set);
}

void Index_NotUnique::WriteBigRun(I_Value const& value, std::vector<uint32_t> const& recIDs) {
  // The first record makes the key and its page the ordinary way (counters,
  // key points); the others fill that page and the big pages after it.
  Insert(&value, recIDs.front());
  ChangePages([&] {
    BeginPageChange();
    auto* page = static_cast<Index_NotUnique_Page*>(get_KindPage());
    uint32_t const first = get_SpecialPageCount() + 1;
    LoadPageOrThrow(first, false);
    if (page->get_V() != 1 || page->get_R() != 1) ThrowIndexError(ERR_INDEX_CORRUPTED);
    std::vector<char> const entry(page->EntryAt(0), page->EntryAt(0) + page->get_EntrySize());
    uint32_t const most = page->get_MaxRecIDs();
    get_IndexInventory()->put_Flags(first, Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig);
    size_t next = 1;
    uint32_t onPage = 1;
    for (;;) {
      while (onPage < most && next < recIDs.size()) page->put_SlotAt(onPage++, recIDs[next++]);
      page->put_CountAt(0, onPage);
      page->put_VR(1, onPage);
      if (next == recIDs.size()) break;
      page->InsertPageAfter();
      std::memcpy(page->EntryAt(0), entry.data(), entry.size());
      page->put_VR(1, 0);
      onPage = 0;
    }
    AddToRecordCount(static_cast<int32_t>(recIDs.size() - 1));
  });
}

void Index_NotUnique::InsertValues(I_Set const* set, uint32_t recID) {
  if (!set || set->get_IsEmpty()) return;
  if (recID == 0) throw xIndexError(ERR_INDEX_ERROR);
  if (get_DistinctValueCount() != 0 || get_DataPageCount() != 0) {
    Index_Imp::InsertValues(set, recID);
    return;
  }
  std::vector<uint32_t> const ids = SortedIds(*set);
  bool const plain = BulkKeysAreUnsigned(get_Value()->get_Type());
  // Signed keys come back from their biased form; ids past the sign bit
  // would not keep their order there.
  if (ids.empty() || (!plain && ids.back() > 0x7FFFFFFFu)) {
    Index_Imp::InsertValues(set, recID);
    return;
  }
  MapSet map(static_cast<uint32_t>(ids.size()));
  KeyRecID* pair = map.begin();
  for (uint32_t id : ids) *pair++ = {plain ? id : id ^ 0x80000000u, recID};
  BuildFromSortedMap(map);
}

void Index_NotUnique::RangeToBoundsByPrefix(Range const& range, RangeBounds& bounds) {
  auto* page = static_cast<Index_NotUnique_Page*>(get_KindPage());
  uint32_t const length = bounds.mComparedLength;
  page->put_PositionComparedLength(length);
  try {
    RangeToBounds(range, bounds);
  } catch (...) {
    // The page's compared length must not outlive this search; the error
    // itself goes on to the caller.
    page->put_PositionComparedLength(0);
    throw;
  }
  page->put_PositionComparedLength(0);
  bounds.mComparedLength = length;
}

void Index_NotUnique::RemoveBetween(PagePosition const& first, PagePosition const& last) {
  ChangePages(
      [&] { RemoveEntriesBetween(*this, *static_cast<Index_NotUnique_Page*>(get_KindPage()), first, last); });
}

// ---------------------------------------------------------------- ordered variant

Index_NotUnique_WithOrder::Index_NotUnique_WithOrder(I_Value const* value, I_Field* field,
                                                     smart_ptr<I_File> file, int32_t id, String const& name,
                                                     uint32_t option)
    : Index_NotUnique(value, field, std::move(file), id, name, option, false) {}

void Index_NotUnique_WithOrder::put_Order(I_Value const* value, I_Set const* set) {
  if (!value || value->get_IsNull()) return;
  // On diagnose workers the whole replacement is one step to the others.
  StDiagnoseLock lock;
  EnsureRead();
  std::vector<uint32_t> wanted;
  if (set) {
    std::unordered_set<uint32_t> seen;
    seen.reserve(set->get_Count());
    smart_ptr<I_SetIterator> items = set->MakeNewIterator();
    for (bool more = items->First(); more; more = items->Next())
      if (uint32_t const id = **items; id != 0 && seen.insert(id).second) wanted.push_back(id);
  }
  smart_ptr<I_Value> holder;
  I_Value const& key = *AsKey(*value, holder);
  std::vector<uint32_t> present;
  if (smart_ptr<ArraySet> list = FindAsArraySet(key, 0xFFFFFFFFu))
    for (uint32_t n = 1; n <= list->get_Count(); ++n) present.push_back((*list)(n));
  if (present == wanted) return;
  if (present.empty()) {
    // A new key gets its entry (counters, key points, companion) the
    // ordinary way; the rest of its list is written in place below.
    Insert(&key, wanted.front());
    present.assign(1, wanted.front());
    if (wanted.size() == 1) return;
  }
  ChangePages([&] {
    auto* page = static_cast<Index_NotUnique_Page*>(get_KindPage());
    SearchContext context;
    context.mValue = &key;
    Locate(context, true);
    if (!page->get_IsLoaded() || !page->FindPosition(context)) ThrowIndexError(ERR_INDEX_CORRUPTED);
    BeginPageChange();
    Index_Page_Inventory* inventory = get_IndexInventory();
    uint32_t const loaded = page->get_LogicalPage();
    if (inventory->IsBig(loaded)) {
      uint32_t const start = inventory->FirstPageOfRun(loaded);
      uint32_t const first = start ? start : loaded;
      uint32_t const last = inventory->LastPageOfRun(first);
      if (wanted.size() > page->get_MaxRecIDs())
        WriteRun(first, last, wanted);
      else
        ShrinkRun(first, last, wanted);
    } else {
      ReplaceOnPage(key, context.mPosition, wanted);
    }
    put_IsPageValid(false);
    if (wanted.empty()) AddToDistinctValueCount(-1);
    AddToRecordCount(
        static_cast<int32_t>(static_cast<int64_t>(wanted.size()) - static_cast<int64_t>(present.size())));
  });
  // The companion ranks records by value: only records new to the key are
  // news to it.
  if (smart_ptr<I_SM> map = get_SortMap()) {
    std::sort(present.begin(), present.end());
    for (uint32_t id : wanted) {
      if (std::binary_search(present.begin(), present.end(), id)) continue;
      if (!map->OnValueInserted(id, false, 0)) {
        DropSortMap(get_Field());
        break;
      }
    }
  }
}

void Index_NotUnique_WithOrder::ReplaceOnPage(I_Value const& key, uint32_t position,
                                              std::vector<uint32_t> const& ids) {
  auto* page = static_cast<Index_NotUnique_Page*>(get_KindPage());
  SearchContext after;
  if (ids.empty()) {
    page->DropEntries(position, position);
    page->AfterRemove(after);
    return;
  }
  if (ids.size() > page->get_MaxRecIDs()) {
    // The key takes pages of its own: the entries after it move to a
    // following page, those before it stay, and its list becomes a run.
    uint32_t own = page->get_LogicalPage();
    if (position + 1 < page->get_V()) page->MoveEntriesFrom(position + 1);
    if (position > 0) {
      page->MoveEntriesFrom(position);
      ++own;
    }
    WriteRun(own, own, ids);
    return;
  }
  SearchContext context;
  context.mValue = &key;
  // A longer list splits the page until the key's page has the room; the
  // key never stands alone on a page too small for it, since a page holds
  // one page's worth of record ids beside one entry.
  for (int round = 0;; ++round) {
    if (round > 16) ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    if (!page->FindPosition(context)) ThrowIndexError(ERR_INDEX_CORRUPTED);
    uint32_t const count = page->CountAt(context.mPosition);
    if (ids.size() <= count || page->get_FreeSpace() >= 4 * (ids.size() - count)) break;
    if (page->get_V() == 1) ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    page->Split(context);
  }
  bool const shorter = ids.size() < page->CountAt(context.mPosition);
  page->ReplaceListAt(context.mPosition, ids);
  if (shorter) page->AfterRemove(after);
}

void Index_NotUnique_WithOrder::WriteRun(uint32_t first, uint32_t last, std::vector<uint32_t> const& ids) {
  auto* page = static_cast<Index_NotUnique_Page*>(get_KindPage());
  Index_Page_Inventory* inventory = get_IndexInventory();
  size_t const most = page->get_MaxRecIDs();
  size_t const pages = (ids.size() + most - 1) / most;
  if (pages < 2) ThrowIndexError(ERR_INDEX_ERROR);
  LoadPageOrThrow(first, false);
  std::vector<char> const entry = page->CopyOfEntry(0);
  inventory->put_Flags(first, Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig);
  uint32_t current = first;
  for (size_t k = 0; k < pages; ++k) {
    if (k > 0 && first + k <= last) {
      current = first + static_cast<uint32_t>(k);
      LoadPageOrThrow(current, false);
    } else if (k > 0) {
      LoadPageOrThrow(current, false);
      page->InsertPageAfter();
      ++current;
      inventory->put_Flags(current, Index_Page_Inventory::kBig);
    }
    page->PutSlice(entry, ids, k * most, std::min(ids.size(), (k + 1) * most));
  }
  // The old run's surplus pages go; later pages close up behind them.
  uint32_t const surplus = first + static_cast<uint32_t>(pages);
  for (uint32_t n = surplus; n <= last; ++n) {
    page->OnDeleteLogicalPage(surplus);
    page->Clear();
    DeleteLogicalPage(surplus);
  }
}

void Index_NotUnique_WithOrder::ShrinkRun(uint32_t first, uint32_t last, std::vector<uint32_t> const& ids) {
  auto* page = static_cast<Index_NotUnique_Page*>(get_KindPage());
  LoadPageOrThrow(first, false);
  std::vector<char> const entry = page->CopyOfEntry(0);
  // From the end, so that what is left stays a well-formed run until only
  // its first page remains.
  for (uint32_t n = last; n > first; --n) {
    page->OnDeleteLogicalPage(n);
    page->Clear();
    DeleteLogicalPage(n);
  }
  get_IndexInventory()->put_Flags(first, 0);
  if (ids.empty()) {
    page->OnDeleteLogicalPage(first);
    page->Clear();
    DeleteLogicalPage(first);
    return;
  }
  LoadPageOrThrow(first, false);
  page->PutSlice(entry, ids, 0, ids.size());
  SearchContext after;
  page->AfterRemove(after);
}

void Index_NotUnique::NarrowByCurrentPage(SearchContext& context) {
  NarrowByListPage(*this, context);
}

void Index_NotUnique::SearchPages(SearchContext& context, bool addKeyPoints) {
  SearchListPages<Index_NotUnique_Page>(*this, context, addKeyPoints);
}

void NarrowByListPage(Index_Imp& index, SearchContext& context) {
  uint32_t const current = index.get_KindPage()->get_LogicalPage();
  if (context.mLowPage >= context.mHighPage || current < context.mLowPage || current > context.mHighPage)
    return;
  switch (context.mCompare) {
    case 1:
    case 4:
      context.mLowPage = std::min(context.mHighPage, current + 1);
      break;
    case -1:
    case -4:
      context.mHighPage = std::max(context.mLowPage, current - 1);
      break;
    case 2:
      context.mLowPage = current;
      break;
    case -2:
      context.mHighPage = current;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- page

Index_NotUnique_Page::Index_NotUnique_Page(Index_Imp* index, bool listsSorted)
    : Index_ListPage(index, 4),
      mEntrySize(index->get_KeySize() + 4),
      mMaxRecIDs((kListPageBytes - index->get_KeySize() - 4 - 4) / 4),
      mListsSorted(listsSorted) {}

uint32_t Index_NotUnique_Page::get_V() const {
  if (!mData) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const values = Load16(mData, get_Swap());
  uint32_t const recIDs = Load16(mData + 2, get_Swap());
  // Only what keeps reads inside the page is checked here; a bulk build holds
  // an entry without record ids for a moment, and the diagnosis checks more.
  if (4 + values * mEntrySize + 4 * recIDs > kListPageBytes) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return values;
}

void Index_NotUnique_Page::put_VR(uint32_t values, uint32_t recIDs) {
  Store16(mData, static_cast<uint16_t>(values), get_Swap());
  Store16(mData + 2, static_cast<uint16_t>(recIDs), get_Swap());
  SetDirty();
}

uint32_t Index_NotUnique_Page::CountAt(uint32_t n) const {
  return Load32(EntryAt(n) + mValueSize, get_Swap());
}

uint64_t Index_NotUnique_Page::CountsBefore(uint32_t n) const {
  // A page with as many record ids as keys, whose last key has one, holds
  // one record per key (each count is at least one; only a bulk build
  // leaves its last key without one for a moment): the sum is the position.
  // Indexes over unique or nearly unique values are all such pages.
  uint32_t const values = Load16(mData, get_Swap());
  if (n <= values && values != 0 && Load16(mData + 2, get_Swap()) == values && CountAt(values - 1) == 1)
    return n;
  // A look-up sums the counts of every entry before its key: the loop is the
  // hottest of an index search, so it runs once per byte order and keeps
  // two sums in flight.
  char const* count = mData + 4 + mValueSize;
  size_t const step = mEntrySize;
  uint64_t even = 0;
  uint64_t odd = 0;
  if (get_Swap()) {
    for (; n > 1; n -= 2, count += 2 * step) {
      even += Load32(count, true);
      odd += Load32(count + step, true);
    }
    if (n) even += Load32(count, true);
  } else {
    for (; n > 1; n -= 2, count += 2 * step) {
      even += Load32(count, false);
      odd += Load32(count + step, false);
    }
    if (n) even += Load32(count, false);
  }
  return even + odd;
}

void Index_NotUnique_Page::put_CountAt(uint32_t n, uint32_t count) {
  Store32(EntryAt(n) + mValueSize, count, get_Swap());
  SetDirty();
}

uint32_t Index_NotUnique_Page::get_FreeSpace() const {
  // get_V checks both counts against the page; R is read after it, as
  // get_R reads it.
  uint32_t const values = get_V();
  uint32_t const recIDs = Load16(mData + 2, get_Swap());
  return kListPageBytes - (recIDs * 4 + 4 + values * mEntrySize);
}

int Index_NotUnique_Page::CompareKey(I_Value const& value, uint32_t n, uint32_t comparedLength) const {
  // The key types read the length as the leading parts to compare; fixed
  // keys ignore it.
  return mIndex->get_Value()->CompareToIndexValue(&value, EntryAt(n),
                                                  comparedLength ? comparedLength : mValueSize, get_Swap());
}

void Index_NotUnique_Page::RunOf(uint32_t* first, uint32_t* last) const {
  Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
  uint32_t const start = inventory->FirstPageOfRun(mLogicalPage);
  *first = start ? start : mLogicalPage;
  *last = inventory->LastPageOfRun(*first);
}

void Index_NotUnique_Page::Compare(SearchContext& context) {
  context.mComparedPage = mLogicalPage;
  uint32_t const values = get_V();
  if (values == 0 || !context.mValue) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  // With a compared length several keys can equal the value; the search
  // leans towards the first or the last of them.
  uint32_t const length = context.mRecID == 0 ? context.mComparedLength : 0;
  if (!get_IsBig()) {
    int const low = CompareKey(*context.mValue, 0, length);
    if (low < 0 || (low == 0 && length != 0 && !context.mWantLast)) {
      context.mCompare = -1;
      return;
    }
    int const high = CompareKey(*context.mValue, values - 1, length);
    context.mCompare = high > 0 || (high == 0 && length != 0 && context.mWantLast) ? 1 : 0;
    return;
  }
  if (values != 1) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  int const order = CompareKey(*context.mValue, 0, length);
  if (order != 0) {
    context.mCompare = order < 0 ? -4 : 4;
    return;
  }
  context.mCompare = 0;
  if (length != 0) context.mCompare = context.mWantLast ? 4 : -4;
  if (context.mRecID == 0) return;
  if (!mListsSorted) {
    // An ordered list is not sorted by record id: a new record goes to the
    // run's last page, a removal searches the whole run.
    uint32_t first = 0, last = 0;
    RunOf(&first, &last);
    if (context.mForInsert && mLogicalPage != last) context.mCompare = 2;
    return;
  }
  uint32_t const recIDs = get_R();
  if (recIDs == 0) return;
  if (context.mRecID > SlotAt(recIDs - 1))
    context.mCompare = 2;
  else if (context.mRecID < SlotAt(0) && !get_IsFirstBig())
    context.mCompare = -2;
}

uint32_t Index_NotUnique_Page::get_NeededSpace(SearchContext const& context) const {
  if (context.mNewPage) return mEntrySize + 4;
  return get_IsBig() || context.mFound ? 4 : mEntrySize + 4;
}

bool Index_NotUnique_Page::FindPosition(SearchContext& context) {
  if (!mData || !context.mValue) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const values = get_V();
  uint32_t const length = context.mRecID == 0 ? context.mComparedLength : 0;
  if (get_IsBig()) {
    context.mPosition = 0;
    context.mFound = values == 1 && CompareKey(*context.mValue, 0, length) == 0;
    return context.mFound;
  }
  if (length != 0 && context.mWantLast) {
    // The last entry equal in the compared parts: the one before the first
    // entry above the value.
    uint32_t lo = 0, hi = values;
    while (lo < hi) {
      uint32_t const mid = (lo + hi) / 2;
      if (CompareKey(*context.mValue, mid, length) < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    context.mFound = lo > 0 && CompareKey(*context.mValue, lo - 1, length) == 0;
    context.mPosition = context.mFound ? lo - 1 : lo;
    return context.mFound;
  }
  // Integer keys, a pointer's record id among them, ignore the compared
  // length, as their comparison does.
  if (uint32_t const type = mIndex->get_Value()->get_Type(); context.mValue->get_Type() == type) {
    char const* const entries = EntryAt(0);
    void const* const searched = context.mValue->begin();
    bool const swap = get_Swap();
    bool equal = false;
    uint32_t position = values + 1;
    if (type == kTypeLong && mValueSize == 4)
      position = IntegerLowerBound<int32_t>(entries, mEntrySize, values, searched, swap, &equal);
    else if (type == kTypeLLong && mValueSize == 8)
      position = IntegerLowerBound<int64_t>(entries, mEntrySize, values, searched, swap, &equal);
    else if ((type == kTypeULong || type == kTypeObjectPtr) && mValueSize == 4)
      position = IntegerLowerBound<uint32_t>(entries, mEntrySize, values, searched, swap, &equal);
    if (position <= values) {
      context.mPosition = position;
      context.mFound = equal;
      return equal;
    }
  }
  uint32_t lo = 0, hi = values;
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    if (CompareKey(*context.mValue, mid, length) <= 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  context.mPosition = hi;
  context.mFound = hi < values && CompareKey(*context.mValue, hi, length) == 0;
  return context.mFound;
}

uint32_t Index_NotUnique_Page::FindSlot(uint32_t from, uint32_t count, uint32_t recID, bool* present) const {
  if (!mListsSorted) {
    // An ordered list is searched through; a new record id goes to its end.
    for (uint32_t n = 0; n < count; ++n) {
      if (SlotAt(from + n) == recID) {
        *present = true;
        return from + n;
      }
    }
    *present = false;
    return from + count;
  }
  return Index_ListPage::FindSlot(from, count, recID, present);
}

void Index_NotUnique_Page::OpenSlot(uint32_t slot, uint32_t recID) {
  uint32_t const recIDs = get_R();
  if (slot > recIDs) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  // Slots slot..R-1 lie at the bytes [4096 - 4R, 4096 - 4 slot); one place
  // down the page is 4 bytes lower.
  if (recIDs > slot) {
    char* low = SlotAddress(mData, recIDs - 1);
    std::memmove(low - 4, low, 4 * static_cast<size_t>(recIDs - slot));
  }
  put_SlotAt(slot, recID);
}

void Index_NotUnique_Page::TellFirstKeyChanged() {
  I_KeyPoints* points = mIndex->get_KeyPoints();
  if (!points || get_V() == 0) return;
  points->UpdateRaw(mLogicalPage, EntryAt(0));
}

void Index_NotUnique_Page::InsertPair(SearchContext& context) {
  Index_Page_imp* self = this;
  // Each round either finds room or splits; a split halves the items or
  // starts a run, so a handful of rounds always suffices.
  for (int round = 0;; ++round) {
    if (round > 16) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    if (!context.mNewPage) FindPosition(context);
    if (round == 0 && !mListsSorted && !context.mNewPage && context.mFound && get_IsBig()) {
      // An ordered run may hold the record on any of its pages.
      uint32_t const page = mLogicalPage;
      if (LoadRunPageHolding(context.mRecID)) {
        context.mUnchanged = true;
        return;
      }
      mIndex->LoadPageOrThrow(page, false);
      FindPosition(context);
    }
    if (!context.mNewPage && get_IsBig() && !context.mFound) {
      // Another key never joins a run: it gets a page beside it.
      Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
      uint32_t const first = inventory->FirstPageOfRun(mLogicalPage);
      uint32_t const start = first ? first : mLogicalPage;
      bool const before = CompareKey(*context.mValue, 0) < 0;
      mIndex->AppendFirstPage(context, before ? start : inventory->LastPageOfRun(start) + 1);
      continue;
    }
    if (get_FreeSpace() >= get_NeededSpace(context)) break;
    self->Split(context);
  }
  InsertAt(context);
}

void Index_NotUnique_Page::InsertAt(SearchContext& context) {
  bool const swap = get_Swap();
  if (context.mNewPage) {
    context.mNewPage = false;
    context.mValue->CopyToIndex(EntryAt(0), swap);
    put_CountAt(0, 1);
    put_SlotAt(0, context.mRecID);
    put_VR(1, 1);
    if (!get_IsBig()) {
      context.mDistinctDelta = 1;
      if (I_KeyPoints* points = mIndex->get_KeyPoints()) points->Add(mLogicalPage, EntryAt(0));
    }
    return;
  }
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  uint32_t const position = context.mPosition;
  if (context.mFound) {
    if (mIndex->get_HasUniqueKeys()) mIndex->ThrowIndexError(ERR_INDEX_UNIQUE_VIOLATION);
    uint32_t const from = get_IsBig() ? 0 : ListOffset(position);
    uint32_t const count = CountAt(position);
    bool present = false;
    uint32_t const slot = FindSlot(from, count, context.mRecID, &present);
    if (present) {
      context.mUnchanged = true;
      return;
    }
    OpenSlot(slot, context.mRecID);
    put_CountAt(position, count + 1);
    put_VR(values, recIDs + 1);
    return;
  }
  if (position > values || get_IsBig()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const offset = ListOffset(position);
  std::memmove(EntryAt(position + 1), EntryAt(position), static_cast<size_t>(values - position) * mEntrySize);
  context.mValue->CopyToIndex(EntryAt(position), swap);
  put_CountAt(position, 1);
  OpenSlot(offset, context.mRecID);
  put_VR(values + 1, recIDs + 1);
  if (position == 0) TellFirstKeyChanged();
  context.mDistinctDelta = 1;
}

bool Index_NotUnique_Page::LoadRunPageHolding(uint32_t recID) {
  uint32_t first = 0, last = 0;
  RunOf(&first, &last);
  for (uint32_t page = first; page <= last; ++page) {
    mIndex->LoadPageOrThrow(page, false);
    uint32_t const recIDs = get_R();
    for (uint32_t slot = 0; slot < recIDs; ++slot)
      if (SlotAt(slot) == recID) return true;
  }
  return false;
}

bool Index_NotUnique_Page::PlaceAt(SearchContext& context, uint32_t position) {
  // Keys are distinct on a page and an ordinary key lies on one page only:
  // an ordinary entry equal to the key whose list holds the record id is
  // the pair's, whatever changed since a search named the place.
  if (!mData || !context.mValue || get_IsBig() || position >= get_V() ||
      CompareKey(*context.mValue, position) != 0)
    return false;
  bool present = false;
  uint32_t const slot = FindSlot(ListOffset(position), CountAt(position), context.mRecID, &present);
  if (!present) return false;
  context.mPosition = position;
  context.mFound = true;
  context.mPlaced = true;
  context.mSlot = slot;
  return true;
}

void Index_NotUnique_Page::RemoveAt(SearchContext& context) {
  if (!context.mPlaced) {
    if (!mListsSorted && get_IsBig() && FindPosition(context) && !LoadRunPageHolding(context.mRecID))
      mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    if (!FindPosition(context)) {
      if (get_IsBig()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
      mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    }
  }
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  uint32_t const position = context.mPosition;
  bool const big = !context.mPlaced && get_IsBig();
  uint32_t const count = CountAt(position);
  uint32_t slot = context.mSlot;
  if (!context.mPlaced) {
    bool present = false;
    slot = FindSlot(big ? 0 : ListOffset(position), count, context.mRecID, &present);
    if (!present) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  }
  CloseSlot(slot);
  context.mSlot = slot;
  ShrinkEntry(context, values, recIDs, count, 1, big);
}

void Index_NotUnique_Page::ShrinkEntry(SearchContext& context, uint32_t values, uint32_t recIDs,
                                       uint32_t count, uint32_t taken, bool keepEntry) {
  uint32_t const position = context.mPosition;
  if (count > taken || keepEntry) {
    put_CountAt(position, count - taken);
    put_VR(recIDs - taken == 0 ? 0 : values, recIDs - taken);
    return;
  }
  std::memmove(EntryAt(position), EntryAt(position + 1),
               static_cast<size_t>(values - position - 1) * mEntrySize);
  std::memset(EntryAt(values - 1), 0, mEntrySize);
  put_VR(values - 1, recIDs - taken);
  if (position == 0) TellFirstKeyChanged();
  context.mDistinctDelta = -1;
}

uint32_t Index_NotUnique_Page::RemoveLowerOfKey(SearchContext& context) {
  // An ordered list keeps no record id below another's slot; a removed
  // entry holds none any more.
  if (!mListsSorted || context.mDistinctDelta != 0 || context.mLowerOfKey.empty()) return 0;
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  uint32_t const position = context.mPosition;
  if (values == 0 || position >= values) return 0;
  uint32_t const count = CountAt(position);
  uint32_t const offset = get_IsBig() ? 0 : ListOffset(position);
  // The entry's lower record ids lie in the slots below the one just
  // closed: both run downwards, so one walk finds them all.
  std::vector<uint32_t> gone;
  gone.reserve(context.mLowerOfKey.size());
  uint32_t below = std::min(context.mSlot, offset + count);
  for (uint32_t const recID : context.mLowerOfKey) {
    while (below > offset && SlotAt(below - 1) > recID) --below;
    if (below == offset || SlotAt(below - 1) != recID) break;
    gone.push_back(--below);
  }
  if (gone.empty()) return 0;
  auto const taken = static_cast<uint32_t>(gone.size());
  // The slots from the lowest one gone on close up in one pass; the slots
  // freed at the area's low end are zeroed.
  std::vector<uint32_t> kept;
  kept.reserve(recIDs - gone.back());
  for (uint32_t slot = gone.back(), next = taken; slot < recIDs; ++slot) {
    if (next != 0 && gone[next - 1] == slot) {
      --next;
      continue;
    }
    kept.push_back(SlotAt(slot));
  }
  SetDirty();
  StoreSlots(gone.back(), kept.data(), static_cast<uint32_t>(kept.size()));
  std::memset(SlotAddress(mData, recIDs - 1), 0, 4 * static_cast<size_t>(taken));
  ShrinkEntry(context, values, recIDs, count, taken, get_IsBig());
  return taken;
}

uint32_t Index_NotUnique_Page::DropEntries(uint32_t from, uint32_t to) {
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (from > to || to >= values) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const offset = ListOffset(from);
  uint32_t const end = to + 1 < values ? ListOffset(to + 1) : recIDs;
  uint32_t const entries = to - from + 1;
  uint32_t const slots = end - offset;
  // Entries after the range move down over it, the lists after it move up
  // towards the page end; the freed bytes are zeroed.
  std::memmove(EntryAt(from), EntryAt(to + 1), static_cast<size_t>(values - to - 1) * mEntrySize);
  std::memset(EntryAt(values - entries), 0, static_cast<size_t>(entries) * mEntrySize);
  if (slots != 0) {
    char* low = SlotAddress(mData, recIDs - 1);
    std::memmove(low + 4 * static_cast<size_t>(slots), low, 4 * static_cast<size_t>(recIDs - end));
    std::memset(low, 0, 4 * static_cast<size_t>(slots));
  }
  put_VR(values - entries, recIDs - slots);
  // An emptied page is dropped by its caller, with its key point.
  if (from == 0 && values != entries) TellFirstKeyChanged();
  return entries * mEntrySize;
}

uint32_t Index_NotUnique_Page::RemoveItemsBefore(PagePosition const& position) {
  return RemoveItemsBetween({PagePosition::kAt, position.mPage, 0}, position);
}

uint32_t Index_NotUnique_Page::RemoveItemsBetween(PagePosition const& from, PagePosition const& to) {
  if (!get_IsLoaded()) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const values = get_V();
  uint32_t removed = 0;
  if (values != 0 && from.mItem < values && from.mItem <= to.mItem)
    removed = DropEntries(from.mItem, std::min(to.mItem, values - 1));
  SearchContext context;
  AfterRemove(context);
  return removed;
}

bool Index_NotUnique_Page::IsAfterLastPage(SearchContext const& context) {
  if (get_IsBig()) {
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    uint32_t const first = inventory->FirstPageOfRun(mLogicalPage);
    uint32_t const recIDs = get_R();
    bool const lastOfRun = inventory->LastPageOfRun(first ? first : mLogicalPage) == mLogicalPage;
    // An ordered run grows at its end whatever the record id.
    if (!mListsSorted) return lastOfRun;
    return lastOfRun && recIDs > 0 && context.mRecID > SlotAt(recIDs - 1);
  }
  uint32_t const values = get_V();
  return mLogicalPage == mIndex->get_LogicalPageCount() && values > 0 &&
         CompareKey(*context.mValue, values - 1) > 0;
}

void Index_NotUnique_Page::MoveUpperPart(char* buffer) {
  // The new page is loaded; the buffer holds the full page before it.
  bool const swap = get_Swap();
  uint32_t const values = Load16(buffer, swap);
  uint32_t const recIDs = Load16(buffer + 2, swap);
  if (values == 0 || values > recIDs || 4 + values * mEntrySize + 4 * recIDs > kListPageBytes)
    mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
  uint32_t const newPage = mLogicalPage;
  uint32_t const oldPage = newPage - 1;
  if (values == 1) {
    // One key: the page becomes (or extends) a run.
    uint32_t const moved = recIDs / 2;
    uint32_t const kept = recIDs - moved;
    if (moved == 0) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    std::memcpy(mData + 4, buffer + 4, mEntrySize);
    Store32(mData + 4 + mValueSize, moved, swap);
    for (uint32_t n = 0; n < moved; ++n) std::memcpy(SlotAddress(mData, n), SlotAddress(buffer, kept + n), 4);
    put_VR(1, moved);
    std::memset(SlotAddress(buffer, recIDs - 1), 0, 4 * static_cast<size_t>(moved));
    Store32(buffer + 4 + mValueSize, kept, swap);
    Store16(buffer + 2, static_cast<uint16_t>(kept), swap);
    inventory->put_Flags(newPage, Index_Page_Inventory::kBig);
    if (!inventory->IsBig(oldPage))
      inventory->put_Flags(oldPage, Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig);
    return;
  }
  uint32_t keep = 0, slots = 0;
  uint64_t sum = 0;
  while (keep < values) {
    uint32_t const count = Load32(buffer + 4 + static_cast<size_t>(keep) * mEntrySize + mValueSize, swap);
    sum += mEntrySize + 4ull * count;
    slots += count;
    ++keep;
    if (sum >= kListPageBytes / 2) break;
  }
  if (keep == values) {
    --keep;
    slots -= Load32(buffer + 4 + static_cast<size_t>(keep) * mEntrySize + mValueSize, swap);
  }
  if (slots >= recIDs) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const movedValues = values - keep;
  uint32_t const movedSlots = recIDs - slots;
  std::memcpy(mData + 4, buffer + 4 + static_cast<size_t>(keep) * mEntrySize,
              static_cast<size_t>(movedValues) * mEntrySize);
  std::memcpy(SlotAddress(mData, movedSlots - 1), SlotAddress(buffer, recIDs - 1),
              4 * static_cast<size_t>(movedSlots));
  put_VR(movedValues, movedSlots);
  std::memset(buffer + 4 + static_cast<size_t>(keep) * mEntrySize, 0,
              static_cast<size_t>(movedValues) * mEntrySize);
  std::memset(SlotAddress(buffer, recIDs - 1), 0, 4 * static_cast<size_t>(movedSlots));
  Store16(buffer, static_cast<uint16_t>(keep), swap);
  Store16(buffer + 2, static_cast<uint16_t>(slots), swap);
}

void Index_NotUnique_Page::AppendFrom(char const* buffer, uint32_t physical) {
  bool const swap = get_Swap();
  bool const big = get_IsBig();
  uint32_t const addedValues = Load16(buffer, swap);
  uint32_t const addedSlots = Load16(buffer + 2, swap);
  if (!LoadPhysicalPage(physical)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (4 + (values + addedValues) * mEntrySize + 4 * (recIDs + addedSlots) > kListPageBytes)
    mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  if (big) {
    if (values != 1 || addedValues != 1) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    put_CountAt(0, CountAt(0) + addedSlots);
  } else {
    std::memcpy(EntryAt(values), buffer + 4, static_cast<size_t>(addedValues) * mEntrySize);
  }
  char* to = SlotAddress(mData, recIDs + addedSlots - 1);
  char const* from = buffer + kListPageBytes - 4 * static_cast<size_t>(addedSlots);
  std::memcpy(to, from, 4 * static_cast<size_t>(addedSlots));
  put_VR(big ? 1 : values + addedValues, recIDs + addedSlots);
}

bool Index_NotUnique_Page::FindRange(RecIDSink& sink, RangeBounds const& bounds) {
  WalkRange(
      bounds, [this] { return get_V(); },
      [&](uint32_t from, uint32_t to) {
        if (from >= to) return true;
        // The page's record count and byte order, read once for its lists.
        uint32_t const recIDs = get_R();
        bool const swap = get_Swap();
        uint32_t slot = ListOffset(from);
        for (uint32_t entry = from; entry < to; ++entry) {
          uint32_t const count = CountAt(entry);
          // A count reaching past the page's record ids is a damaged page.
          if (count > recIDs - slot) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
          for (uint32_t n = 0; n < count; ++n)
            if (!sink.Take(LoadOrdered<uint32_t>(
                    reinterpret_cast<uint8_t const*>(SlotAddress(mData, slot + n)), swap)))
              return false;
          slot += count;
        }
        return true;
      });
  return true;
}

PagePosition Index_NotUnique_Page::LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) {
  SearchContext context;
  context.mValue = &value;
  context.mLowPage = lowPage;
  context.mComparedLength = mPositionComparedLength;
  mIndex->Locate(context, true);
  if (!get_IsLoaded()) return PagePosition::Past();
  uint32_t const count = mIndex->get_LogicalPageCount();
  if (get_IsBig()) {
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    uint32_t const start = inventory->FirstPageOfRun(mLogicalPage);
    uint32_t const first = start ? start : mLogicalPage;
    uint32_t const last = inventory->LastPageOfRun(first);
    int const order = CompareKey(value, 0, mPositionComparedLength);
    if (order < 0 || (order == 0 && inclusive)) return {PagePosition::kAt, first, 0};
    if (last + 1 > count) return PagePosition::Past();
    return {PagePosition::kAt, last + 1, 0};
  }
  bool const found = FindPosition(context);
  uint32_t page = mLogicalPage;
  uint32_t item = context.mPosition + (found && !inclusive ? 1 : 0);
  if (item >= get_V()) {
    ++page;
    item = 0;
  }
  if (page > count) return PagePosition::Past();
  return {PagePosition::kAt, page, item};
}

PagePosition Index_NotUnique_Page::RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) {
  SearchContext context;
  context.mValue = &value;
  context.mLowPage = lowPage;
  context.mWantLast = true;
  context.mComparedLength = mPositionComparedLength;
  mIndex->Locate(context, true);
  if (!get_IsLoaded()) return {};
  if (get_IsBig()) {
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    uint32_t const start = inventory->FirstPageOfRun(mLogicalPage);
    uint32_t const first = start ? start : mLogicalPage;
    uint32_t const last = inventory->LastPageOfRun(first);
    int const order = CompareKey(value, 0, mPositionComparedLength);
    if (order > 0 || (order == 0 && inclusive)) return {PagePosition::kAt, last, kWholeListPage};
    return {PagePosition::kAt, first - 1, kWholeListPage};
  }
  bool const found = FindPosition(context);
  int64_t item = context.mPosition;
  if (!(found && inclusive)) --item;
  if (item < 0) return {PagePosition::kAt, mLogicalPage - 1, kWholeListPage};
  return {PagePosition::kAt, mLogicalPage, static_cast<uint32_t>(item)};
}

bool Index_NotUnique_Page::GetFirstKey(std::vector<char>& image) {
  if (!mData || get_V() == 0) return false;
  if (get_IsBig() && !get_IsFirstBig()) return false;
  image.assign(EntryAt(0), EntryAt(0) + mValueSize);
  return true;
}

bool Index_NotUnique_Page::GetLastKey(std::vector<char>& image) {
  if (!mData || get_V() == 0) return false;
  char const* key = EntryAt(get_V() - 1);
  image.assign(key, key + mValueSize);
  return true;
}

bool Index_NotUnique_Page::DiagnoseSelf(I_OStream* stream, int32_t level) {
  bool const verbose = stream && level > kVerbose_Normal;
  auto fail = [&](char const* text) {
    if (verbose) stream->put(text);
    return false;
  };
  if (!mData) return false;
  bool const swap = get_Swap();
  uint32_t const values = Load16(mData, swap);
  uint32_t const recIDs = Load16(mData + 2, swap);
  if (values > mMaxRecIDs) return fail("Corrupted Header (Values Count). ");
  if (recIDs > mMaxRecIDs) return fail("Corrupted Header (RecIDs Count). ");
  if (recIDs < values) return fail("Corrupted Header (Values count < RecID count). ");
  if (4 + values * mEntrySize + 4 * recIDs > kListPageBytes || values == 0)
    return fail("Corrupted Header (RecIDs Count). ");
  if (get_IsBig() && values != 1) return fail("Big page has > 1 values. ");
  uint64_t total = 0;
  I_Value const* model = mIndex->get_Value();
  for (uint32_t n = 0; n < values; ++n) {
    uint32_t const count = CountAt(n);
    if (count == 0) return fail("At least one value counter is wrong. ");
    if (n + 1 < values && model->CompareIndexValues(EntryAt(n), EntryAt(n + 1), swap) >= 0) {
      if (verbose) PutWrongOrder(stream, n, static_cast<uint32_t>(total));
      return false;
    }
    if (total + count > recIDs) return fail("List offset is too big. ");
    for (uint32_t k = 1; mListsSorted && k < count; ++k)
      if (SlotAt(static_cast<uint32_t>(total) + k - 1) >= SlotAt(static_cast<uint32_t>(total) + k))
        return fail("RecID in list have wrong order. ");
    total += count;
  }
  if (total != recIDs) {
    if (verbose) PutCountsWrong(stream, total);
    return false;
  }
  if (verbose) stream->put("OK.");
  return true;
}

// ---------------------------------------------------------------- bulk-build face

void Index_NotUnique_Page::ReadKey(uint32_t n, I_Value& value) const {
  value.CopyFromIndex(EntryAt(n), get_Swap());
}

void Index_NotUnique_Page::AppendEntry(I_Value const& value, uint32_t) {
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  value.CopyToIndex(EntryAt(values), get_Swap());
  put_CountAt(values, 0);
  put_VR(values + 1, recIDs);
}

bool Index_NotUnique_Page::AppendEntryWithRecIDs(I_Value const& value, uint32_t, uint32_t const* recIDs,
                                                 uint32_t count) {
  uint32_t const values = get_V();
  uint32_t const held = Load16(mData + 2, get_Swap());
  if (4 + uint64_t{values + 1} * mEntrySize + 4 * (uint64_t{held} + count) > kListPageBytes) return false;
  SetDirty();
  value.CopyToIndex(EntryAt(values), get_Swap());
  Store32(EntryAt(values) + mValueSize, count, get_Swap());
  StoreSlots(held, recIDs, count);
  put_VR(values + 1, held + count);
  return true;
}

std::vector<char> Index_NotUnique_Page::CopyOfEntry(uint32_t n) const {
  return std::vector<char>(EntryAt(n), EntryAt(n) + mEntrySize);
}

void Index_NotUnique_Page::PutOnlyEntry(std::vector<char> const& entry) {
  std::memcpy(EntryAt(0), entry.data(), entry.size());
  put_CountAt(0, 0);
  put_VR(1, 0);
}

// ---------------------------------------------------------------- list replacement

void Index_NotUnique_Page::ReplaceListAt(uint32_t n, std::vector<uint32_t> const& ids) {
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (n >= values || ids.empty() || get_IsBig()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const offset = ListOffset(n);
  uint32_t const count = CountAt(n);
  uint64_t const grown = uint64_t{recIDs} - count + ids.size();
  if (4 + uint64_t{values} * mEntrySize + 4 * grown > kListPageBytes)
    mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  auto const after = static_cast<uint32_t>(grown);
  // The lists after the entry's move as one block to follow the new list;
  // slots a shorter list frees are zeroed.
  if (uint32_t const tail = recIDs - offset - count; tail != 0)
    std::memmove(SlotAddress(mData, after - 1), SlotAddress(mData, recIDs - 1),
                 4 * static_cast<size_t>(tail));
  if (after < recIDs) std::memset(SlotAddress(mData, recIDs - 1), 0, 4 * static_cast<size_t>(recIDs - after));
  bool const swap = get_Swap();
  for (size_t k = 0; k < ids.size(); ++k)
    Store32(SlotAddress(mData, offset + static_cast<uint32_t>(k)), ids[k], swap);
  put_CountAt(n, static_cast<uint32_t>(ids.size()));
  put_VR(values, after);
}

void Index_NotUnique_Page::MoveEntriesFrom(uint32_t n) {
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (n == 0 || n >= values || get_IsBig()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const offset = ListOffset(n);
  uint32_t const page = mLogicalPage;
  std::vector<char> const buffer(mData, mData + kListPageBytes);
  InsertPageAfter();
  uint32_t const movedValues = values - n;
  uint32_t const movedSlots = recIDs - offset;
  std::memcpy(mData + 4, buffer.data() + 4 + static_cast<size_t>(n) * mEntrySize,
              static_cast<size_t>(movedValues) * mEntrySize);
  if (movedSlots != 0)
    std::memcpy(SlotAddress(mData, movedSlots - 1), SlotAddress(buffer.data(), recIDs - 1),
                4 * static_cast<size_t>(movedSlots));
  put_VR(movedValues, movedSlots);
  mIndex->LoadPageOrThrow(page, false);
  DropEntries(n, values - 1);
}

void Index_NotUnique_Page::PutSlice(std::vector<char> const& entry, std::vector<uint32_t> const& ids,
                                    size_t from, size_t to) {
  if (entry.size() != mEntrySize || from > to || to > ids.size() || to - from > mMaxRecIDs)
    mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  std::memset(mData, 0, kListPageBytes);
  std::memcpy(EntryAt(0), entry.data(), entry.size());
  bool const swap = get_Swap();
  for (size_t k = from; k < to; ++k)
    Store32(SlotAddress(mData, static_cast<uint32_t>(k - from)), ids[k], swap);
  put_CountAt(0, static_cast<uint32_t>(to - from));
  put_VR(1, static_cast<uint32_t>(to - from));
}

}  // namespace tqr
