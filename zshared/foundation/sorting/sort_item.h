// One key of a sort order: a plain record copied bit for bit. It holds no
// references: the field's table keeps the field alive, and the index words
// belong to the kernel's sorter.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tqr {

class I_Field;

struct SortItem {
  // The field to sort on; null while only its position is known.
  I_Field* mpField = nullptr;
  // 1-based position of the field in its table, used when mpField is null.
  uint16_t mFieldIndex = 0;
  // Set together by the kernel's sorter when it replaces a run of keys by one
  // compound index; null from every other producer.
  void* mpIndex = nullptr;
  void* mpIndexCompanion = nullptr;
  bool mAscending = true;
  uint32_t mReserved = 0;
  // Carried over unchanged from the ORDER BY expression.
  uint32_t mExtra = 0;
};

static_assert(std::is_trivially_copyable_v<SortItem>);

}  // namespace tqr
