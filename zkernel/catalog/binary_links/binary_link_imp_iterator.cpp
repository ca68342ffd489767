// The walk of one side of a binary link in the record order of that side's
// table. A side that keeps an index gives the index's own iterator: each
// key is a record of the side's table, each record id its partner. A side
// that keeps a column gives the column read as an index of ULong keys: each
// record id is a record of the side's table (a position of the column), each
// key its partner; records without a partner are passed over.
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterators_plain.h"
#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/binary_links/binary_link_storage.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

smart_ptr<I_IndexIterator> Binary_Link_Imp::MakeLinkIterator(I_Table* table, uint32_t side) {
  StGlobalEngineLock lock;
  if (!table || !get_IsOpen()) return nullptr;
  smart_ptr<I_Table> left = get_Table(1);
  smart_ptr<I_Table> right = get_Table(2);
  BinaryLinkSide* storage = nullptr;
  // In a link of a table to itself the side says which half is walked.
  if (left.get() == right.get())
    storage = table == left.get() ? (side == 1 ? get_LeftStorage() : get_RightStorage()) : nullptr;
  else if (table == left.get())
    storage = get_LeftStorage();
  else if (table == right.get())
    storage = get_RightStorage();
  if (auto* column = dynamic_cast<LinkColumn*>(storage))
    return smart_ptr<I_IndexIterator>(new IndexIterator_Ulong(smart_ptr<I_LogicalFile>(&column->get_File())));
  if (auto* index = dynamic_cast<LinkIndex*>(storage))
    if (auto* paged = dynamic_cast<Index_Imp*>(&index->get_Index()))
      return smart_ptr<I_IndexIterator>(paged->get_IndexIterator().get());
  return nullptr;
}

}  // namespace tqr
