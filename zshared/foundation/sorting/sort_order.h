// The ordered list of sort keys that a table sort, an index choice or an
// ORDER BY hands to the kernel's sorter. Positions count from 1. Up to ten
// items live inside the object; longer orders move to one heap block.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/sorting/sort_item.h"

namespace tqr {

class I_Field;
class I_Table;

class SortOrder : public UnknownImpl<I_Unknown> {
 public:
  static constexpr uint32_t kInnerCapacity = 10;

  SortOrder() = default;
  SortOrder(SortOrder const&) = delete;
  SortOrder& operator=(SortOrder const&) = delete;

  uint32_t GetSortItemCount() const { return mCount; }
  // No range check: the caller passes 1 to the count.
  SortItem& GetSortItem(uint32_t position) { return mpItems[position - 1]; }
  const SortItem& GetSortItem(uint32_t position) const { return mpItems[position - 1]; }

  void AddSortItem(const SortItem& item);
  void AddSortItem(SortItem&& item) { AddSortItem(static_cast<const SortItem&>(item)); }
  // Position 0 or beyond the count changes nothing.
  void RemoveSortItem(uint32_t position);

  // True when some item names this very field object (identity, not name);
  // a null field is never included.
  bool Include(const smart_ptr<I_Field>& field) const;
  // Fills the missing field pointers from the table by each item's position.
  void ResolveFieldsByIndex(const I_Table* table);

  SortItem* begin() { return mpItems; }
  SortItem* end() { return mpItems + mCount; }
  const SortItem* begin() const { return mpItems; }
  const SortItem* end() const { return mpItems + mCount; }

  // Room for items before the next growth; for tests of the growth rule.
  uint32_t get_Capacity() const { return mCapacity; }

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  void Grow();

  SortItem mInner[kInnerCapacity];
  std::unique_ptr<SortItem[]> mHeap;
  SortItem* mpItems = mInner;
  uint32_t mCount = 0;
  uint32_t mCapacity = kInnerCapacity;
};

smart_ptr<SortOrder> makeNewSortOrder();

}  // namespace tqr
