#include "zkernel/access/indexes/index_iterator.h"

#include "zkernel/access/indexes/index_imp.h"

namespace tqr {

IndexIterator_Imp::IndexIterator_Imp(Index_Imp* index) : mIndex(index), mPageObject(nullptr), mSwap(false) {
  // The iterators over sets and record-id files have no index.
  if (!mIndex) return;
  mIndex->EnsureRead();
  mPageObject = mIndex->get_KindPage();
  mSwap = mIndex->get_NeedByteSwap();
}

INTERFACE_ITEM const* IndexIterator_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_IndexIterator::kInterfaceId, FaceOffset<I_IndexIterator>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Value> IndexIterator_Imp::get_Value() {
  if (!mValue && mIndex) mValue = mIndex->get_Value()->Clone(false);
  return mValue;
}

uint32_t IndexIterator_Imp::get_ValuesCount() {
  return mIndex ? mIndex->get_DistinctValueCount() : 0;
}

bool IndexIterator_Imp::get_IsUnique() const {
  return !mIndex || mIndex->get_IsUnique();
}

void IndexIterator_Imp::AppendRun(I_Value const& value, uint32_t const* recIDs, uint32_t count) {
  AppendValue(value, count);
  for (uint32_t n = 0; n < count; ++n) AppendRecID(recIDs[n]);
}

uint32_t IndexIterator_Imp::SeekInPage(I_Value const& /*value*/, SearchContext& context) {
  if (context.mCompare > 0) {
    if (!GoToPage(context.mComparedPage + 1, false)) return 0;
    return get_RecID();
  }
  mPageObject->FindPosition(context);
  return PositionAtFound(context);
}

uint32_t IndexIterator_Imp::SeekForward(I_Value const& value, bool* atEnd) {
  if (get_RecID() == 0 || !get_Value()) {
    if (atEnd) *atEnd = true;
    return 0;
  }
  smart_ptr<I_Value> current = get_Value();
  bool jumped = false;
  for (;;) {
    ReadValue(*current);
    int const order = value.Compare(*current);
    if (order == 0) return get_RecID();
    if (order < 0) {
      if (atEnd) *atEnd = false;
      return 0;
    }
    if (!jumped && mIndex && mIndex->get_IsUnique() && !IsWithinPage(value)) {
      jumped = true;
      SearchContext context;
      context.mValue = &value;
      context.mLowPage = mPage + 1;
      context.mHighPage = mIndex->get_LogicalPageCount();
      if (context.mLowPage > context.mHighPage) {
        mPage = 0;
        if (atEnd) *atEnd = true;
        return 0;
      }
      mIndex->SearchPages(context, false);
      mPageObject->Compare(context);
      uint32_t const found = SeekInPage(value, context);
      if (found == 0) {
        if (atEnd) *atEnd = true;
        return 0;
      }
      continue;
    }
    if (NextValue() == 0) {
      if (atEnd) *atEnd = true;
      return 0;
    }
  }
}

}  // namespace tqr
