#include "zkernel/access/indexes/index_byte.h"

#include <algorithm>
#include <cstring>

#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

constexpr uint32_t kBytes = Index_Page_imp::kPageBytes;

}  // namespace

// ---------------------------------------------------------------- index

Index_Byte::Index_Byte(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                       String const& name, uint32_t option)
    : Index_Imp(value, field, std::move(file), id, name, option) {}

smart_ptr<Index_Page_imp> Index_Byte::MakeIndexPage() {
  return smart_ptr<Index_Page_imp>(new Index_Byte_Page(this));
}

smart_ptr<IndexIterator_Imp> Index_Byte::get_IndexIterator() {
  return smart_ptr<IndexIterator_Imp>(new Index_Byte_Iterator(this));
}

uint32_t Index_Byte::ByteOf(I_Value const& value) const {
  smart_ptr<I_Value> holder;
  return AsKey(value, holder)->get_Byte();
}

void Index_Byte::InitNewFile() {
  MakeNewLogicalPage(1);
  MakeNewLogicalPage(2);
  SetSpecialPageCount(2);
  std::fill(std::begin(mFirst), std::end(mFirst), 0u);
  std::fill(std::begin(mCount), std::end(mCount), 0u);
  mGroupsChanged = true;
  put_HeaderChanged(true);
}

void Index_Byte::InitOnOpen() {
  Index_Imp::InitOnOpen();
  uint32_t const physical = get_IndexInventory()->get_PhysicalPage(1);
  uint64_t const at = get_PageOffset(physical);
  uint32_t const count = get_LogicalPageCount();
  uint32_t previous = 0;
  bool sound = true;
  for (uint32_t g = 0; g < kGroups; ++g) {
    mFirst[g] = Read_ulong(at + 8ull * g);
    mCount[g] = Read_ulong(at + 8ull * g + 4);
    // Groups that name pages outside the data pages, or out of order, would
    // steer every search; such a file is refused.
    if (mFirst[g] != 0 && (mFirst[g] <= 2 || mFirst[g] > count || mFirst[g] <= previous)) sound = false;
    if (mFirst[g] != 0) previous = mFirst[g];
  }
  mGroupsChanged = false;
  if (!sound) {
    mInventoryPageCount = 0;
    mPhysicalPageCount = 0;
    ThrowIndexError(ERR_INDEX_CORRUPTED);
  }
}

void Index_Byte::WriteGroups() {
  if (!mGroupsChanged || mInventoryPageCount == 0) return;
  uint32_t const physical = get_IndexInventory()->get_PhysicalPage(1);
  uint64_t const at = get_PageOffset(physical);
  for (uint32_t g = 0; g < kGroups; ++g) {
    Write_ulong(at + 8ull * g, mFirst[g]);
    Write_ulong(at + 8ull * g + 4, mCount[g]);
  }
  mGroupsChanged = false;
}

void Index_Byte::Flush() {
  WriteGroups();
  Index_Imp::Flush();
}

void Index_Byte::AddToGroup(uint32_t group, int32_t delta) {
  mCount[group] = static_cast<uint32_t>(static_cast<int64_t>(mCount[group]) + delta);
  mGroupsChanged = true;
}

void Index_Byte::put_FirstPage(uint32_t group, uint32_t page) {
  mFirst[group] = page;
  mGroupsChanged = true;
}

uint32_t Index_Byte::NextGroup(uint32_t group) const {
  for (uint32_t g = group; g < kGroups; ++g)
    if (mFirst[g] != 0) return g;
  return kGroups;
}

uint32_t Index_Byte::LastPageOfGroup(uint32_t group) {
  uint32_t const next = group + 1 < kGroups ? NextGroup(group + 1) : kGroups;
  if (next < kGroups && mFirst[next] > 1) return mFirst[next] - 1;
  return get_LogicalPageCount();
}

uint32_t Index_Byte::GroupOfPage(uint32_t page) const {
  uint32_t found = 0;
  for (uint32_t g = 0; g < kGroups; ++g)
    if (mFirst[g] != 0 && mFirst[g] <= page) found = g;
  return found;
}

void Index_Byte::OnInsertPage(uint32_t page) {
  for (uint32_t g = 0; g < kGroups; ++g)
    if (mFirst[g] >= page && mFirst[g] != 0) ++mFirst[g];
  mGroupsChanged = true;
}

void Index_Byte::OnDeletePage(uint32_t page) {
  uint32_t const group = GroupOfPage(page);
  if (mFirst[group] == page && mCount[group] == 0) mFirst[group] = 0;
  for (uint32_t g = 0; g < kGroups; ++g)
    if (mFirst[g] > page) --mFirst[g];
  mGroupsChanged = true;
}

void Index_Byte::QuickLocate(SearchContext& context, bool addKeyPoints) {
  EnsureRead();
  uint32_t const group = ByteOf(*context.mValue);
  context.mPosition = group;
  if (mFirst[group] == 0) {
    // A search for a value without records loads nothing; only an insert
    // makes the value's group and its first page.
    if (!context.mForInsert) return;
    uint32_t const next = group + 1 < kGroups ? NextGroup(group + 1) : kGroups;
    uint32_t const page = next < kGroups ? mFirst[next] : get_LogicalPageCount() + 1;
    AppendFirstPage(context, page);
    put_FirstPage(group, page);
    context.mLowPage = context.mHighPage = page;
    return;
  }
  context.mLowPage = mFirst[group];
  context.mHighPage = LastPageOfGroup(group);
  Index_Page_imp* page = get_KindPage();
  uint32_t const loaded = page->get_LogicalPage();
  if (gIndex_Opt1_Allowed && page->get_IsLoaded() && get_IsPageValid() && loaded >= context.mLowPage &&
      loaded <= context.mHighPage) {
    page->Compare(context);
    if (context.mCompare == 0) {
      context.mLowPage = context.mHighPage = loaded;
      LoadPageOrThrow(loaded, addKeyPoints);
      return;
    }
    NarrowByCurrentPage(context);
  }
  SearchPages(context, addKeyPoints);
}

bool Index_Byte::Diagnose_Pages(I_OStream* stream, int32_t level) {
  bool const verbose = stream && level > kVerbose_Normal;
  bool sound = true;
  uint64_t total = 0;
  for (uint32_t g = 0; g < kGroups; ++g) total += mCount[g];
  if (total > get_RecordCount()) {
    if (verbose) stream->put("Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n");
    sound = false;
  }
  uint32_t reference = mFirst[0];
  for (uint32_t g = 1; g < kGroups; ++g) {
    if (mFirst[g] > reference || mFirst[g] == 0) {
      reference = mFirst[g];
    } else {
      if (verbose) {
        stream->put("GROUPS PAGE is broken in the ");
        stream->put(g);
        stream->put(" group.\n");
      }
      sound = false;
    }
  }
  return Index_Imp::Diagnose_Pages(stream, level) && sound;
}

// ---------------------------------------------------------------- page

uint32_t Index_Byte_Page::get_Count() const {
  if (!mData) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const count =
      LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(mData), mIndex->get_NeedByteSwap());
  if (count > kCapacity) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return count;
}

void Index_Byte_Page::put_Count(uint32_t count) {
  StoreOrdered(reinterpret_cast<uint8_t*>(mData), count, mIndex->get_NeedByteSwap());
  SetDirty();
}

uint32_t Index_Byte_Page::RecIDAt(uint32_t n) const {
  return LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(mData + 4 + 4 * static_cast<size_t>(n)),
                               mIndex->get_NeedByteSwap());
}

void Index_Byte_Page::put_RecIDAt(uint32_t n, uint32_t recID) {
  StoreOrdered(reinterpret_cast<uint8_t*>(mData + 4 + 4 * static_cast<size_t>(n)), recID,
               mIndex->get_NeedByteSwap());
  SetDirty();
}

uint32_t Index_Byte_Page::Find(uint32_t recID, bool* present) const {
  uint32_t const count = get_Count();
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    if (RecIDAt(mid) < recID)
      lo = mid + 1;
    else
      hi = mid;
  }
  *present = lo < count && RecIDAt(lo) == recID;
  return lo;
}

void Index_Byte_Page::Compare(SearchContext& context) {
  context.mComparedPage = mLogicalPage;
  uint32_t const count = get_Count();
  if (count == 0 || context.mRecID > RecIDAt(count - 1))
    context.mCompare = 1;
  else if (context.mRecID < RecIDAt(0))
    context.mCompare = -1;
  else
    context.mCompare = 0;
}

void Index_Byte_Page::InsertAt(SearchContext& context) {
  context.mNewPage = false;
  bool present = false;
  uint32_t const at = Find(context.mRecID, &present);
  if (present) {
    context.mUnchanged = true;
    return;
  }
  uint32_t const count = get_Count();
  if (count >= kCapacity) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  std::memmove(mData + 4 + 4 * (static_cast<size_t>(at) + 1), mData + 4 + 4 * static_cast<size_t>(at),
               4 * static_cast<size_t>(count - at));
  put_RecIDAt(at, context.mRecID);
  put_Count(count + 1);
  uint32_t const group = context.mPosition;
  if (mByteIndex->get_GroupCount(group) == 0) context.mDistinctDelta = 1;
  mByteIndex->AddToGroup(group, 1);
}

void Index_Byte_Page::RemoveAt(SearchContext& context) {
  bool present = false;
  uint32_t const at = Find(context.mRecID, &present);
  if (!present) throw xIndexError(ERR_INDEX_BYTE_RECLIST_CORRUPTED);
  uint32_t const count = get_Count();
  std::memmove(mData + 4 + 4 * static_cast<size_t>(at), mData + 4 + 4 * (static_cast<size_t>(at) + 1),
               4 * static_cast<size_t>(count - at - 1));
  put_RecIDAt(count - 1, 0);
  put_Count(count - 1);
  uint32_t const group = context.mPosition;
  mByteIndex->AddToGroup(group, -1);
  if (mByteIndex->get_GroupCount(group) == 0) context.mDistinctDelta = -1;
}

void Index_Byte_Page::MoveUpperPart(char* buffer) {
  bool const swap = mIndex->get_NeedByteSwap();
  uint32_t const count = LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(buffer), swap);
  if (count > kCapacity) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const keep = count / 2;
  std::memcpy(mData + 4, buffer + 4 + 4 * static_cast<size_t>(keep), 4 * static_cast<size_t>(count - keep));
  put_Count(count - keep);
  std::memset(buffer + 4 + 4 * static_cast<size_t>(keep), 0, 4 * static_cast<size_t>(count - keep));
  StoreOrdered(reinterpret_cast<uint8_t*>(buffer), keep, swap);
}

void Index_Byte_Page::AppendFrom(char const* buffer, uint32_t physical) {
  uint32_t const added =
      LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(buffer), mIndex->get_NeedByteSwap());
  if (!LoadPhysicalPage(physical)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const count = get_Count();
  if (added > kCapacity || count + added > kCapacity) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  std::memcpy(mData + 4 + 4 * static_cast<size_t>(count), buffer + 4, 4 * static_cast<size_t>(added));
  put_Count(count + added);
}

bool Index_Byte_Page::IsUnderfilled(SearchContext const& context) {
  if (mLogicalPage == mByteIndex->get_FirstPage(context.mPosition)) return false;
  return mLogicalPage > mIndex->get_SpecialPageCount() + 1 && get_FreeSpace() > kBytes * 8 / 10;
}

void Index_Byte_Page::OnInsertLogicalPage(uint32_t logical) {
  Index_Page_imp::OnInsertLogicalPage(logical);
  mByteIndex->OnInsertPage(logical);
}

void Index_Byte_Page::OnDeleteLogicalPage(uint32_t logical) {
  Index_Page_imp::OnDeleteLogicalPage(logical);
  mByteIndex->OnDeletePage(logical);
}

bool Index_Byte_Page::ReadSpan(uint32_t first, uint32_t last, RecIDSink& sink) {
  bool added = false;
  last = std::min(last, mIndex->get_LogicalPageCount());
  for (uint32_t page = std::max(first, mIndex->get_SpecialPageCount() + 1); page <= last; ++page) {
    mIndex->LoadPageOrThrow(page, false);
    uint32_t const count = get_Count();
    for (uint32_t n = 0; n < count; ++n) {
      added = true;
      if (!sink.Take(RecIDAt(n))) return added;
    }
  }
  return added;
}

bool Index_Byte_Page::ValueExists(I_Value const& value, uint32_t* count) {
  uint32_t const records = mByteIndex->get_GroupCount(mByteIndex->ByteOf(value));
  if (count) *count = records;
  return records != 0;
}

void Index_Byte_Page::FindValue(I_Value const& value, RecIDSink& sink) {
  uint32_t const group = mByteIndex->ByteOf(value);
  if (mByteIndex->get_FirstPage(group) == 0) return;
  ReadSpan(mByteIndex->get_FirstPage(group), mByteIndex->LastPageOfGroup(group), sink);
}

void Index_Byte_Page::FillBounds(RangeBounds& bounds) {
  Index_Page_imp::FillBounds(bounds);
  bounds.mEstimate = bounds.mLastPage < bounds.mFirstPage
                         ? 0
                         : static_cast<uint32_t>(std::min<uint64_t>(
                               uint64_t{bounds.mLastPage - bounds.mFirstPage + 1} * kCapacity, 0xFFFFFFFFu));
}

bool Index_Byte_Page::FindRange(RecIDSink& sink, RangeBounds const& bounds) {
  return ReadSpan(bounds.mFirstPage, bounds.mLastPage, sink);
}

PagePosition Index_Byte_Page::LeftPosition(I_Value const& value, bool inclusive, uint32_t) {
  uint32_t group = mByteIndex->ByteOf(value);
  if (!inclusive) {
    if (group == 255) return PagePosition::Past();
    ++group;
  }
  uint32_t const next = mByteIndex->NextGroup(group);
  uint32_t const page =
      next < Index_Byte::kGroups ? mByteIndex->get_FirstPage(next) : mIndex->get_LogicalPageCount() + 1;
  if (page > mIndex->get_LogicalPageCount()) return PagePosition::Past();
  return {PagePosition::kAt, page, 0};
}

PagePosition Index_Byte_Page::RightPosition(I_Value const& value, bool inclusive, uint32_t) {
  uint32_t group = mByteIndex->ByteOf(value);
  if (!inclusive) {
    if (group == 0) return {};
    --group;
  }
  uint32_t const page = mByteIndex->LastPageOfGroup(group);
  if (page == 0) return {};
  return {PagePosition::kAt, page, 0};
}

bool Index_Byte_Page::DiagnoseSelf(I_OStream* stream, int32_t level) {
  bool const verbose = stream && level > kVerbose_Normal;
  if (!mData) return false;
  uint32_t const count =
      LoadOrdered<uint32_t>(reinterpret_cast<uint8_t const*>(mData), mIndex->get_NeedByteSwap());
  bool sound = true;
  if (count > kCapacity) {
    if (verbose) stream->put("Corrupted Header. ");
    sound = false;
  }
  for (uint32_t n = 1; n < std::min(count, kCapacity); ++n)
    if (RecIDAt(n - 1) >= RecIDAt(n)) {
      if (verbose) stream->put("Corrupted Record List. ");
      sound = false;
      break;
    }
  if (sound && verbose) stream->put("OK.");
  return sound;
}

// ---------------------------------------------------------------- iterator

bool Index_Byte_Iterator::Reload() {
  if (mPage == 0) return false;
  if (!Page()->LoadLogical(mPage, false)) {
    mPage = 0;
    mCurrent = -1;
    return false;
  }
  if (mCurrent >= static_cast<int64_t>(Page()->get_Count())) mCurrent = -1;
  return mCurrent >= 0;
}

bool Index_Byte_Iterator::GoToPage(uint32_t logical, bool atEnd) {
  mPage = 0;
  mCurrent = -1;
  if (logical <= mIndex->get_SpecialPageCount() || !Page()->LoadLogical(logical, false)) return false;
  mPage = logical;
  mGroup = mByteIndex->GroupOfPage(logical);
  int64_t const count = Page()->get_Count();
  mCurrent = count == 0 ? -1 : (atEnd ? count - 1 : 0);
  return true;
}

uint32_t Index_Byte_Iterator::get_RecID() {
  return Reload() ? Page()->RecIDAt(static_cast<uint32_t>(mCurrent)) : 0;
}

void Index_Byte_Iterator::ReadValue(I_Value& value) {
  value.put_Byte(static_cast<uint8_t>(mGroup));
}

uint32_t Index_Byte_Iterator::get_ValueRecIDsCount() {
  return mPage ? mByteIndex->get_GroupCount(mGroup) : 0;
}

smart_ptr<I_IndexIterator> Index_Byte_Iterator::Clone() {
  smart_ptr<Index_Byte_Iterator> copy(new Index_Byte_Iterator(mByteIndex));
  copy->Assign(*this);
  return copy;
}

bool Index_Byte_Iterator::Assign(I_IndexIterator const& other) {
  auto const* same = dynamic_cast<Index_Byte_Iterator const*>(&other);
  if (!same || same->mIndex != mIndex) return false;
  mPage = same->mPage;
  mCurrent = same->mCurrent;
  mGroup = same->mGroup;
  return true;
}

uint32_t Index_Byte_Iterator::First() {
  for (uint32_t page = mIndex->get_SpecialPageCount() + 1; GoToPage(page, false); ++page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

uint32_t Index_Byte_Iterator::Last() {
  for (uint32_t page = mIndex->get_LogicalPageCount(); GoToPage(page, true); --page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

uint32_t Index_Byte_Iterator::Next(bool* keyChanged) {
  if (!Reload()) return 0;
  if (keyChanged) *keyChanged = false;
  if (mCurrent + 1 < static_cast<int64_t>(Page()->get_Count())) {
    ++mCurrent;
    return get_RecID();
  }
  uint32_t const group = mGroup;
  for (uint32_t page = mPage + 1; GoToPage(page, false); ++page)
    if (mCurrent >= 0) {
      if (keyChanged) *keyChanged = mGroup != group;
      return get_RecID();
    }
  if (keyChanged) *keyChanged = true;
  return 0;
}

uint32_t Index_Byte_Iterator::Prev(bool* keyChanged) {
  if (!Reload()) return 0;
  if (keyChanged) *keyChanged = false;
  if (mCurrent > 0) {
    --mCurrent;
    return get_RecID();
  }
  uint32_t const group = mGroup;
  for (uint32_t page = mPage - 1; GoToPage(page, true); --page)
    if (mCurrent >= 0) {
      if (keyChanged) *keyChanged = mGroup != group;
      return get_RecID();
    }
  if (keyChanged) *keyChanged = true;
  return 0;
}

uint32_t Index_Byte_Iterator::NextValue() {
  if (!Reload() || mGroup >= 255) return 0;
  uint32_t const next = mByteIndex->NextGroup(mGroup + 1);
  if (next >= Index_Byte::kGroups) return 0;
  for (uint32_t page = mByteIndex->get_FirstPage(next); GoToPage(page, false); ++page)
    if (mCurrent >= 0) return get_RecID();
  return 0;
}

void Index_Byte_Iterator::AppendValue(I_Value const& value, uint32_t recIDCount) {
  uint32_t const page = mIndex->get_LogicalPageCount() + 1;
  uint32_t const group = mByteIndex->ByteOf(value);
  mIndex->MakeNewLogicalPage(page);
  mByteIndex->put_FirstPage(group, page);
  mByteIndex->AddToGroup(
      group, static_cast<int32_t>(recIDCount) - static_cast<int32_t>(mByteIndex->get_GroupCount(group)));
  if (!GoToPage(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
}

void Index_Byte_Iterator::AppendRecID(uint32_t recID) {
  if (mPage == 0 || !Page()->LoadLogical(mPage, false)) mIndex->ThrowIndexError(ERR_INDEX_ERROR);
  if (Page()->get_Count() >= Index_Byte_Page::kCapacity) {
    uint32_t const page = mIndex->get_LogicalPageCount() + 1;
    mIndex->MakeNewLogicalPage(page);
    if (!GoToPage(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  }
  SearchContext context;
  context.mRecID = recID;
  context.mPosition = mGroup;
  // The group's count was set by AppendValue; the page only takes the id.
  uint32_t const before = mByteIndex->get_GroupCount(mGroup);
  Page()->InsertAt(context);
  mByteIndex->AddToGroup(
      mGroup, static_cast<int32_t>(before) - static_cast<int32_t>(mByteIndex->get_GroupCount(mGroup)));
  mCurrent = static_cast<int64_t>(Page()->get_Count()) - 1;
}

bool Index_Byte_Iterator::IsWithinPage(I_Value const& value) {
  return mPage != 0 && mByteIndex->ByteOf(value) == mGroup;
}

}  // namespace tqr
