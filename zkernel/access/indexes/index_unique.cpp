#include "zkernel/access/indexes/index_unique.h"

#include <algorithm>
#include <cstring>

#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

uint32_t CountOf(char const* bytes, bool swap) {
  return LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(bytes), swap);
}

void PutCountOf(char* bytes, uint32_t count, bool swap) {
  StoreOrdered(reinterpret_cast<uint8_t*>(bytes), count, swap);
}

}  // namespace

// ---------------------------------------------------------------- index

Index_Unique::Index_Unique(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                           String const& name, uint32_t option)
    : Index_Imp(value, field, std::move(file), id, name, option) {
  uint32_t const entry = get_KeySize() + 4;
  // Fewer than two entries a page could never split.
  if (get_KeySize() == 0 || (kPageSize - 4) / entry < 2) throw xIndexError(ERR_INDEX_ERROR);
}

smart_ptr<Index_Page_imp> Index_Unique::MakeIndexPage() {
  return smart_ptr<Index_Page_imp>(new Index_Unique_Page(this));
}

smart_ptr<IndexIterator_Imp> Index_Unique::get_IndexIterator() {
  return smart_ptr<IndexIterator_Imp>(new Index_Unique_Iterator(this));
}

uint32_t Index_Unique::FindFirstRecID(I_Value const& value) {
  smart_ptr<I_Value> holder;
  I_Value const* key = AsKey(value, holder);
  if (!ValueExists(*key, nullptr)) return 0;
  smart_ptr<ArraySet> set(new ArraySet(1));
  RecIDSink sink{set.get(), 0xFFFFFFFFu, 1};
  get_KindPage()->FindValue(*key, sink);
  return set->get_IsEmpty() ? 0 : (*set)(1);
}

// ---------------------------------------------------------------- page

Index_Unique_Page::Index_Unique_Page(Index_Imp* index)
    : Index_Page_imp(index, 4),
      mEntrySize(index->get_KeySize() + 4),
      mCapacity((kPageBytes - 4) / (index->get_KeySize() + 4)) {}

bool Index_Unique_Page::get_Swap() const {
  return mIndex->LogicalFile_Imp::get_NeedByteSwap();
}

uint32_t Index_Unique_Page::get_Count() const {
  if (!mData) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const count = CountOf(mData, get_Swap());
  if (count > mCapacity) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return count;
}

void Index_Unique_Page::put_Count(uint32_t count) {
  PutCountOf(mData, count, get_Swap());
  SetDirty();
}

uint32_t Index_Unique_Page::RecIDAt(uint32_t n) const {
  return LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(EntryAt(n) + mValueSize), get_Swap());
}

void Index_Unique_Page::put_RecIDAt(uint32_t n, uint32_t recID) {
  StoreOrdered(reinterpret_cast<uint8_t*>(EntryAt(n) + mValueSize), recID, get_Swap());
  SetDirty();
}

uint32_t Index_Unique_Page::get_FreeSpace() const {
  return kPageBytes - (get_Count() * mEntrySize + 4);
}

void Index_Unique_Page::Compare(SearchContext& context) {
  context.mComparedPage = mLogicalPage;
  uint32_t const count = get_Count();
  if (count == 0 || !context.mValue) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  I_Value const* model = mIndex->get_Value();
  bool const swap = get_Swap();
  if (model->CompareToIndexValue(context.mValue, EntryAt(0), mValueSize, swap) < 0)
    context.mCompare = -1;
  else if (model->CompareToIndexValue(context.mValue, EntryAt(count - 1), mValueSize, swap) > 0)
    context.mCompare = 1;
  else
    context.mCompare = 0;
}

bool Index_Unique_Page::FindPosition(SearchContext& context) {
  if (!mData || !context.mValue) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const count = get_Count();
  I_Value const* model = mIndex->get_Value();
  bool const swap = get_Swap();
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    if (model->CompareToIndexValue(context.mValue, EntryAt(mid), mValueSize, swap) <= 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  context.mPosition = hi;
  context.mFound =
      hi < count && model->CompareToIndexValue(context.mValue, EntryAt(hi), mValueSize, swap) == 0;
  return context.mFound;
}

void Index_Unique_Page::TellFirstKeyChanged() {
  I_KeyPoints* points = mIndex->get_KeyPoints();
  if (!points || get_Count() == 0) return;
  points->UpdateRaw(mLogicalPage, EntryAt(0));
}

void Index_Unique_Page::InsertAt(SearchContext& context) {
  uint32_t const count = get_Count();
  uint32_t position = context.mPosition;
  if (context.mNewPage) {
    position = 0;
    context.mNewPage = false;
  } else if (context.mFound) {
    mIndex->ThrowIndexError(ERR_INDEX_UNIQUE_VIOLATION);
  }
  if (position > count || count >= mCapacity) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  std::memmove(EntryAt(position + 1), EntryAt(position), static_cast<size_t>(count - position) * mEntrySize);
  context.mValue->CopyToIndex(EntryAt(position), get_Swap());
  put_RecIDAt(position, context.mRecID);
  put_Count(count + 1);
  if (position == 0) {
    TellFirstKeyChanged();
    if (I_KeyPoints* points = mIndex->get_KeyPoints(); points && count == 0)
      points->Add(mLogicalPage, EntryAt(0));
  }
  context.mDistinctDelta = 1;
}

void Index_Unique_Page::RemoveAt(SearchContext& context) {
  // A pair that is not stored, or a key stored for another record, is damage:
  // removing the key would drop another record's entry.
  if (!FindPosition(context) || RecIDAt(context.mPosition) != context.mRecID)
    mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const count = get_Count();
  uint32_t const position = context.mPosition;
  std::memmove(EntryAt(position), EntryAt(position + 1),
               static_cast<size_t>(count - position - 1) * mEntrySize);
  std::memset(EntryAt(count - 1), 0, mEntrySize);
  put_Count(count - 1);
  if (position == 0) TellFirstKeyChanged();
  context.mDistinctDelta = -1;
}

void Index_Unique_Page::MoveUpperPart(char* buffer) {
  bool const swap = get_Swap();
  uint32_t const count = CountOf(buffer, swap);
  if (count > mCapacity) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const keep = count / 2;
  uint32_t const moved = count - keep;
  char* from = buffer + 4 + static_cast<size_t>(keep) * mEntrySize;
  std::memcpy(mData + 4, from, static_cast<size_t>(moved) * mEntrySize);
  put_Count(moved);
  std::memset(from, 0, static_cast<size_t>(moved) * mEntrySize);
  PutCountOf(buffer, keep, swap);
}

void Index_Unique_Page::AppendFrom(char const* buffer, uint32_t physical) {
  bool const swap = get_Swap();
  uint32_t const added = CountOf(buffer, swap);
  if (!LoadPhysicalPage(physical)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const count = get_Count();
  if (added > mCapacity || count + added > mCapacity) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  std::memcpy(EntryAt(count), buffer + 4, static_cast<size_t>(added) * mEntrySize);
  put_Count(count + added);
}

bool Index_Unique_Page::ValueExists(I_Value const& value, uint32_t* count) {
  SearchContext context;
  context.mValue = &value;
  mIndex->Locate(context, true);
  bool const found = get_IsLoaded() && FindPosition(context);
  if (count) *count = found ? 1 : 0;
  return found;
}

void Index_Unique_Page::FindValue(I_Value const& value, RecIDSink& sink) {
  SearchContext context;
  context.mValue = &value;
  mIndex->Locate(context, true);
  if (get_IsLoaded() && FindPosition(context)) sink.Take(RecIDAt(context.mPosition));
}

void Index_Unique_Page::FillBounds(RangeBounds& bounds) {
  Index_Page_imp::FillBounds(bounds);
  if (bounds.mLastPage < bounds.mFirstPage) {
    bounds.mEstimate = 0;
    return;
  }
  uint64_t const estimate = uint64_t{mCapacity} * (bounds.mLastPage - bounds.mFirstPage + 1);
  bounds.mEstimate = static_cast<uint32_t>(std::min<uint64_t>(estimate, 0xFFFFFFFFu));
}

bool Index_Unique_Page::FindRange(RecIDSink& sink, RangeBounds const& bounds) {
  WalkRange(
      bounds, [this] { return get_Count(); },
      [&](uint32_t from, uint32_t to) {
        for (uint32_t n = from; n < to; ++n)
          if (!sink.Take(RecIDAt(n))) return false;
        return true;
      });
  return true;
}

PagePosition Index_Unique_Page::LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) {
  SearchContext context;
  context.mValue = &value;
  context.mLowPage = lowPage;
  mIndex->Locate(context, true);
  if (!get_IsLoaded()) return PagePosition::Past();
  bool const found = FindPosition(context);
  uint32_t page = mLogicalPage;
  uint32_t item = context.mPosition + (found && !inclusive ? 1 : 0);
  if (item >= get_Count()) {
    ++page;
    item = 0;
  }
  if (page > mIndex->get_LogicalPageCount()) return PagePosition::Past();
  return {PagePosition::kAt, page, item};
}

PagePosition Index_Unique_Page::RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) {
  SearchContext context;
  context.mValue = &value;
  context.mLowPage = lowPage;
  context.mWantLast = true;
  mIndex->Locate(context, true);
  if (!get_IsLoaded()) return {};
  bool const found = FindPosition(context);
  int64_t item = context.mPosition;
  if (!(found && inclusive)) --item;
  if (item < 0) return {PagePosition::kAt, mLogicalPage - 1, mCapacity + 1};
  return {PagePosition::kAt, mLogicalPage, static_cast<uint32_t>(item)};
}

bool Index_Unique_Page::GetFirstKey(std::vector<char>& image) {
  if (!mData || get_Count() == 0) return false;
  image.assign(EntryAt(0), EntryAt(0) + mValueSize);
  return true;
}

bool Index_Unique_Page::GetLastKey(std::vector<char>& image) {
  if (!mData || get_Count() == 0) return false;
  char const* key = EntryAt(get_Count() - 1);
  image.assign(key, key + mValueSize);
  return true;
}

bool Index_Unique_Page::DiagnoseSelf(I_OStream* stream, int32_t level) {
  bool const verbose = stream && level > kVerbose_Normal;
  if (!mData) return false;
  uint32_t const count = CountOf(mData, get_Swap());
  if (count > mCapacity || count == 0) {
    if (verbose) stream->put("Corrupted Header. ");
    return false;
  }
  I_Value const* model = mIndex->get_Value();
  for (uint32_t n = 0; n + 1 < count; ++n)
    if (model->CompareIndexValues(EntryAt(n), EntryAt(n + 1), get_Swap()) >= 0) {
      if (verbose) stream->put("Values have wrong order! ");
      return false;
    }
  if (verbose) stream->put("OK.");
  return true;
}

// ---------------------------------------------------------------- iterator

Index_Unique_Iterator::Index_Unique_Iterator(Index_Unique* index) : IndexIterator_Imp(index) {}

bool Index_Unique_Iterator::Reload() {
  if (mPage == 0) return false;
  if (!Page()->LoadLogical(mPage, false)) {
    mPage = 0;
    mCurrent = mLast = -1;
    return false;
  }
  mLast = static_cast<int64_t>(Page()->get_Count()) - 1;
  if (mCurrent > mLast) mCurrent = mLast;
  return true;
}

bool Index_Unique_Iterator::GoToPage(uint32_t logical, bool atEnd) {
  mPage = 0;
  mCurrent = mLast = -1;
  if (logical <= mIndex->get_SpecialPageCount() || !Page()->LoadLogical(logical, false)) return false;
  mPage = logical;
  mLast = static_cast<int64_t>(Page()->get_Count()) - 1;
  mCurrent = atEnd ? mLast : (mLast >= 0 ? 0 : -1);
  return true;
}

uint32_t Index_Unique_Iterator::get_RecID() {
  if (!Reload() || mCurrent < 0) return 0;
  return Page()->RecIDAt(static_cast<uint32_t>(mCurrent));
}

void Index_Unique_Iterator::ReadValue(I_Value& value) {
  if (!Reload() || mCurrent < 0) return;
  value.CopyFromIndex(Page()->EntryAt(static_cast<uint32_t>(mCurrent)), mSwap);
}

smart_ptr<I_IndexIterator> Index_Unique_Iterator::Clone() {
  smart_ptr<Index_Unique_Iterator> copy(new Index_Unique_Iterator(static_cast<Index_Unique*>(mIndex)));
  copy->mPage = mPage;
  copy->mCurrent = mCurrent;
  copy->mLast = mLast;
  return copy;
}

bool Index_Unique_Iterator::Assign(I_IndexIterator const& other) {
  auto const* same = dynamic_cast<Index_Unique_Iterator const*>(&other);
  if (!same || same->mIndex != mIndex) return false;
  mPage = same->mPage;
  mCurrent = same->mCurrent;
  mLast = same->mLast;
  return true;
}

uint32_t Index_Unique_Iterator::First() {
  for (uint32_t page = mIndex->get_SpecialPageCount() + 1; GoToPage(page, false); ++page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

uint32_t Index_Unique_Iterator::Last() {
  for (uint32_t page = mIndex->get_LogicalPageCount(); GoToPage(page, true); --page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

uint32_t Index_Unique_Iterator::Next(bool* keyChanged) {
  if (keyChanged) *keyChanged = true;
  if (!Reload()) return 0;
  if (mCurrent < mLast) {
    ++mCurrent;
    return get_RecID();
  }
  for (uint32_t page = mPage + 1; GoToPage(page, false); ++page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

uint32_t Index_Unique_Iterator::Prev(bool* keyChanged) {
  if (keyChanged) *keyChanged = true;
  if (!Reload()) return 0;
  if (mCurrent > 0) {
    --mCurrent;
    return get_RecID();
  }
  for (uint32_t page = mPage - 1; GoToPage(page, true); --page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

uint32_t Index_Unique_Iterator::BulkReadAllPairs(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count,
                                                 BitSet const* filter) {
  uint32_t written = 0;
  if (count == 0) return 0;
  if (filter && filter->get_IsEmpty()) return 0;
  for (uint32_t page = mIndex->get_SpecialPageCount() + 1; written < count && GoToPage(page, false); ++page) {
    for (int64_t n = 0; n <= mLast && written < count; ++n) {
      uint32_t const recID = Page()->RecIDAt(static_cast<uint32_t>(n));
      if (filter && (recID == 0 || !filter->Include(recID))) continue;
      recIDs[written] = recID;
      keyStarts[written / 32] |= 1u << (written % 32);
      ++written;
    }
  }
  return written;
}

void Index_Unique_Iterator::AppendValue(I_Value const& value, uint32_t) {
  if (!Reload() || mLast + 1 >= static_cast<int64_t>(Page()->get_Capacity())) {
    uint32_t const page = mIndex->get_LogicalPageCount() + 1;
    Page()->OnInsertLogicalPage(page);
    mIndex->MakeNewLogicalPage(page);
    if (!GoToPage(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  }
  uint32_t const entry = static_cast<uint32_t>(mLast + 1);
  value.CopyToIndex(Page()->EntryAt(entry), mSwap);
  Page()->put_Count(entry + 1);
  mLast = mCurrent = entry;
}

void Index_Unique_Iterator::AppendRecID(uint32_t recID) {
  if (!Reload() || mCurrent < 0) mIndex->ThrowIndexError(ERR_INDEX_ERROR);
  Page()->put_RecIDAt(static_cast<uint32_t>(mCurrent), recID);
}

bool Index_Unique_Iterator::get_HasNextOnPage() {
  return Reload() && mCurrent < mLast;
}

bool Index_Unique_Iterator::IsWithinPage(I_Value const& value) {
  if (!Reload() || mLast < 0) return false;
  return mIndex->get_Value()->CompareToIndexValue(&value, Page()->EntryAt(static_cast<uint32_t>(mLast)),
                                                  mIndex->get_KeySize(), mSwap) <= 0;
}

uint32_t Index_Unique_Iterator::PositionAtFound(SearchContext const& context) {
  mPage = Page()->get_LogicalPage();
  if (!Reload()) return 0;
  mCurrent = context.mPosition;
  if (mCurrent > mLast) {
    for (uint32_t page = mPage + 1; GoToPage(page, false); ++page)
      if (mCurrent >= 0) return get_RecID();
    return 0;
  }
  return get_RecID();
}

}  // namespace tqr
