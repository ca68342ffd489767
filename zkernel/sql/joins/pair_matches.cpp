#include "zkernel/sql/joins/pair_matches.h"

#include <vector>

#include "zkernel/catalog/value_links/link_on_values_2.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

PairMatches::PairMatches(JoinPair const& pair) : mPair(pair) {
  I_Table* first = pair.mFirst.mTable.get();
  I_Table* second = pair.mSecond.mTable.get();
  if (pair.mKey && pair.mKey->FindsInto(pair.mSecond)) {
    mLookup.emplace(*pair.mKey, pair.mFirst, pair.mSecond);
    return;
  }
  mLink = LinkExOf(pair.mLink.get());
  if (mLink || !pair.mKey) return;
  auto* table = dynamic_cast<I_TableEx*>(first);
  I_Field* firstField = pair.mKey->FieldOf(pair.mFirst);
  I_Field* secondField = pair.mKey->FieldOf(pair.mSecond);
  if (!table || !firstField || !secondField) return;
  smart_ptr<Link_On_Values_2> made =
      MakeTemporaryLinkOnValues(table->get_Database().get(), first, second, {smart_ptr<I_Field>(firstField)},
                                {smart_ptr<I_Field>(secondField)});
  made->Open();
  mMadeLink = smart_ptr<I_Link>(static_cast<I_Link*>(made->QueryInterface(kIID_Link)));
  mLink = LinkExOf(mMadeLink.get());
}

smart_ptr<I_Set> PairMatches::Of(uint32_t record) {
  if (record == 0) return nullptr;
  if (mLookup) return mLookup->Find(record);
  if (!mLink) return nullptr;
  smart_ptr<I_RowSet> linked =
      mLink->FindLinked(record, mPair.mFirst.mTable.get(), mPair.mSecond.mTable.get(), mPair.mDirection);
  smart_ptr<I_Set> set = linked ? linked->get_Set() : nullptr;
  if (!set || set->get_IsEmpty()) return nullptr;
  return set;
}

}  // namespace tqr
