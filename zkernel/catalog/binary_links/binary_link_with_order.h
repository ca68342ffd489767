// The ordered binary links: a one-to-many, many-to-one or many-to-many link
// whose side of many partners per record (left for one-to-many and
// many-to-many, right for many-to-one) keeps its index as kind 8, so that
// each record's partners come back in the order they were given. Everything
// else is the plain class of the same cardinality.
#pragma once

#include <cstdint>

#include "zkernel/catalog/binary_links/binary_link_imp.h"
#include "zkernel/catalog/binary_links/i_link2_with_order.h"

namespace tqr {

class Binary_Link_1M_WithOrder final : public UnknownJoined<I_Link2_WithOrder, Binary_Link_1M> {
 public:
  explicit Binary_Link_1M_WithOrder(BinaryLinkSettings settings);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // x is a left record, the list holds right records.
  void LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) override;

 protected:
  int32_t IndexKindOf(bool left) const override;
};

class Binary_Link_M1_WithOrder final : public UnknownJoined<I_Link2_WithOrder, Binary_Link_M1> {
 public:
  explicit Binary_Link_M1_WithOrder(BinaryLinkSettings settings);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // x is a right record, the list holds left records.
  void LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) override;

 protected:
  int32_t IndexKindOf(bool left) const override;
};

class Binary_Link_MM_WithOrder final : public UnknownJoined<I_Link2_WithOrder, Binary_Link_MM> {
 public:
  explicit Binary_Link_MM_WithOrder(BinaryLinkSettings settings);

  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // x is a left record, the list holds right records.
  void LinkRecords_RecToOrderedSet(uint32_t x, I_Set const* list) override;

 protected:
  int32_t IndexKindOf(bool left) const override;
};

}  // namespace tqr
