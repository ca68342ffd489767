#include "zkernel/access/indexes/index_page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

bool RecIDSink::Take(uint32_t recID) {
  if (mLimit == 0) return false;
  if (recID == 0 || recID > mMaxRecID) return true;
  mSet->Append(recID);
  --mLimit;
  return mLimit != 0;
}

Index_Page_imp::Index_Page_imp(Index_Imp* index, uint32_t reserved)
    : Page(index, 0),
      mIndex(index),
      mReserved(reserved),
      mValueSize(static_cast<uint16_t>(index->get_KeySize())) {}

INTERFACE_ITEM const* Index_Page_imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Index_Page::kInterfaceId, FaceOffset<I_Index_Page>(this)},
                                          {0, 0}};
  return kTable;
}

bool Index_Page_imp::LoadLogical(uint32_t logical, bool addKeyPoint) {
  Index_Statistics& statistics = mIndex->get_Statistics();
  statistics.IncrementUnshared(Index_Statistics::kPageRequests);
  if (logical != 0 && logical == mLogicalPage) {
    statistics.IncrementUnshared(Index_Statistics::kPageRequestsLoaded);
    if (!mIndex->get_IsPageValid()) {
      mIndex->put_IsPageValid(true);
    } else if (mData != nullptr) {
      // A reader's page held in place serves a writer only as a copy.
      if (!mInPlaceLoads) HoldCopy();
      return true;
    }
  }
  mNoRoomBefore = 0;
  if (logical == 0 || logical > mIndex->get_LogicalPageCount()) return false;
  uint32_t const physical = mIndex->get_IndexInventory()->get_PhysicalPage(logical);
  bool const loaded = LoadPhysicalPage(physical);
  mLogicalPage = loaded ? logical : 0;
  if (!loaded) return false;
  AttachData(mData, false);
  // Most loads are of pages listed already: their first key is not copied.
  if (addKeyPoint && mIndex->get_KeyPoints() && !mIndex->get_KeyPoints()->get_Lists(logical)) {
    std::vector<char> first;
    if (GetFirstKey(first)) mIndex->get_KeyPoints()->Add(logical, first.data());
  }
  return true;
}

void Index_Page_imp::InsertPair(SearchContext& context) {
  if (!context.mNewPage) FindPosition(context);
  // Each split halves the items or opens a fresh page, so the loop ends;
  // the bound guards against a damaged page that never makes room.
  for (int guard = 0; get_FreeSpace() < get_NeededSpace(context); ++guard) {
    if (guard > 4) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    Split(context);
    FindPosition(context);
  }
  InsertAt(context);
}

void Index_Page_imp::RemovePair(SearchContext& context) {
  RemoveAt(context);
  if (!context.mLowerOfKey.empty()) context.mLowerRemoved = RemoveLowerOfKey(context);
  AfterRemove(context);
}

void Index_Page_imp::WalkRange(RangeBounds const& bounds, std::function<uint32_t()> const& entries,
                               std::function<bool(uint32_t from, uint32_t to)> const& take) {
  uint32_t const first = std::max(bounds.mFirstPage, mIndex->get_SpecialPageCount() + 1);
  uint32_t const last = std::min(bounds.mLastPage, mIndex->get_LogicalPageCount());
  for (uint32_t page = first; page <= last && page != 0; ++page) {
    mIndex->LoadPageOrThrow(page, false);
    uint32_t const count = entries();
    uint32_t from = 0, to = count;
    if (bounds.mLeft.mKind == PagePosition::kAt && bounds.mLeft.mPage == page) from = bounds.mLeft.mItem;
    if (bounds.mRight.mKind == PagePosition::kAt && bounds.mRight.mPage == page)
      to = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{bounds.mRight.mItem} + 1, count));
    if (!take(from, to)) return;
  }
}

void Index_Page_imp::FillBounds(RangeBounds& bounds) {
  bounds.mFirstPage =
      bounds.mLeft.mKind == PagePosition::kBefore ? mIndex->get_SpecialPageCount() + 1 : bounds.mLeft.mPage;
  bounds.mLastPage =
      bounds.mRight.mKind == PagePosition::kPast ? mIndex->get_LogicalPageCount() : bounds.mRight.mPage;
}

void Index_Page_imp::DumpPage(I_OStream* stream) {
  stream->put(std::string(79, '-').c_str());
  stream->put("\nLogicalIndex  = ");
  stream->put(mLogicalPage);
  stream->put("\nPhysicalIndex = ");
  stream->put(mPhysicalPage);
  stream->put("\n\n");
}

void Index_Page_imp::OnInsertLogicalPage(uint32_t logical) {
  mNoRoomBefore = 0;
  if (I_KeyPoints* points = mIndex->get_KeyPoints()) points->OnInsertPage(logical);
  mIndex->put_IsPageValid(false);
}

void Index_Page_imp::OnDeleteLogicalPage(uint32_t logical) {
  mNoRoomBefore = 0;
  if (I_KeyPoints* points = mIndex->get_KeyPoints()) points->Remove(logical, true);
  mIndex->put_IsPageValid(false);
}

bool Index_Page_imp::IsAfterLastPage(SearchContext const& context) {
  return mLogicalPage == mIndex->get_LogicalPageCount() && context.mCompare > 0;
}

void Index_Page_imp::InsertPageAfter() {
  uint32_t const next = mLogicalPage + 1;
  OnInsertLogicalPage(next);
  mIndex->MakeNewLogicalPage(next);
  if (!LoadLogical(next, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  std::memset(mData, 0, kPageBytes);
  SetDirty();
  AttachData(mData, false);
}

void Index_Page_imp::Split(SearchContext& context) {
  uint32_t const page = mLogicalPage;
  if (IsAfterLastPage(context)) {
    InsertPageAfter();
    context.mNewPage = true;
    return;
  }
  uint32_t const size = kPageBytes;
  std::vector<char> buffer(mData, mData + size);
  InsertPageAfter();
  MoveUpperPart(buffer.data());
  SetDirty();
  if (!LoadLogical(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  std::memcpy(mData, buffer.data(), size);
  SetDirty();
  AttachData(mData, true);
  Compare(context);
  if (context.mCompare > 0 && context.mCompare != SearchContext::kNotCompared) {
    if (!LoadLogical(page + 1, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  }
}

bool Index_Page_imp::IsUnderfilled(SearchContext const&) {
  return get_FreeSpace() > kPageBytes * 8 / 10 && mLogicalPage > mIndex->get_SpecialPageCount() + 1;
}

bool Index_Page_imp::PreviousPageWithRoom() {
  uint32_t const page = mLogicalPage;
  if (mNoRoomBefore == page) return false;
  if (!LoadLogical(page - 1, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  bool const room = get_FreeSpace() >= kPageBytes * 4 / 10;
  if (!LoadLogical(page, false)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  if (!room) mNoRoomBefore = page;
  return room;
}

void Index_Page_imp::AfterRemove(SearchContext& context) {
  uint32_t const page = mLogicalPage;
  if (get_IsEmptyPage()) {
    OnDeleteLogicalPage(page);
    Clear();
    mIndex->DeleteLogicalPage(page);
    return;
  }
  if (!IsUnderfilled(context) || !PreviousPageWithRoom()) return;
  std::vector<char> buffer(mData, mData + kPageBytes);
  uint32_t const previous = mIndex->get_IndexInventory()->get_PhysicalPage(page - 1);
  AppendFrom(buffer.data(), previous);
  SetDirty();
  OnDeleteLogicalPage(page);
  Clear();
  mIndex->DeleteLogicalPage(page);
}

}  // namespace tqr
