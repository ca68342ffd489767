#include "zshared/foundation/sorting/sort_order.h"

#include <bit>
#include <cstring>
#include <memory>

#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

const INTERFACE_ITEM* SortOrder::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

// The next power of two above the old capacity plus 2: 10 -> 16 -> 32 -> 64.
void SortOrder::Grow() {
  uint32_t capacity = std::bit_ceil(mCapacity + 3);
  auto items = std::make_unique_for_overwrite<SortItem[]>(capacity);
  std::memcpy(static_cast<void*>(items.get()), mpItems, mCount * sizeof(SortItem));
  mHeap = std::move(items);
  mpItems = mHeap.get();
  mCapacity = capacity;
}

void SortOrder::AddSortItem(const SortItem& item) {
  // Copy first: the item may live inside the block that Grow frees.
  SortItem copy = item;
  if (mCount == mCapacity) Grow();
  mpItems[mCount++] = copy;
}

void SortOrder::RemoveSortItem(uint32_t position) {
  if (position == 0 || position > mCount) return;
  std::memmove(static_cast<void*>(mpItems + position - 1), mpItems + position,
               (mCount - position) * sizeof(SortItem));
  --mCount;
}

bool SortOrder::Include(const smart_ptr<I_Field>& field) const {
  if (!field) return false;
  for (const SortItem& item : *this)
    if (item.mpField == field.get()) return true;
  return false;
}

void SortOrder::ResolveFieldsByIndex(const I_Table* table) {
  for (SortItem& item : *this)
    if (!item.mpField) item.mpField = table->get_Field(item.mFieldIndex).get();
}

smart_ptr<SortOrder> makeNewSortOrder() {
  return smart_ptr<SortOrder>(new SortOrder);
}

}  // namespace tqr
