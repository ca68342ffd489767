// One search of a table's compound index for the equalities of an AND that
// cover every field of it: the key is the fields' constants in the index's
// field order. The AND that finds such a group puts this node among its
// operands and switches the covered equalities off for the plan's life.
//
// A search that fails with an index error rebuilds the index from the
// records and is tried again, three times in all; the last failure leaves
// after the rebuild. Any other error leaves at once, the index untouched.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/planner/plan_node.h"

namespace tqr {

class I_Index;
class Table;

class PNode_CompoundIndex : public PNode {
 public:
  ~PNode_CompoundIndex() override;

  bool get_IsIndexed() const override { return true; }
  bool get_IsUnique() const override;
  I_Index* get_Index() const { return mIndex.get(); }
  I_Value* get_Key() const { return mKey.get(); }

 protected:
  PNode_CompoundIndex(PlanContext* context, smart_ptr<Table> table, smart_ptr<I_Index> index,
                      smart_ptr<I_Value> key);

  // The records holding the key, as a set of `size` bits; null for none.
  smart_ptr<BitSet> FindWithRetry(uint32_t size);

  smart_ptr<Table> mTable;
  smart_ptr<I_Index> mIndex;
  smart_ptr<I_Value> mKey;
};

class PNode_CompoundIndex_FindAsBitSet final : public PNode_CompoundIndex {
 public:
  PNode_CompoundIndex_FindAsBitSet(PlanContext* context, smart_ptr<Table> table, smart_ptr<I_Index> index,
                                   smart_ptr<I_Value> key);
  // "PNode_CompoundIndex_FindAsBitSet".
  void PrintSelf(I_OStream& stream) override;
  // The EXPLAIN entry "CompoundIndex" with the index's name tells the key.
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;
};

// For each compound index of the table whose every field an active
// equality among `operands` compares with a constant (a field of at most 127
// units and a constant of at most 127 bytes; the first equality on a field
// counts), switches those equalities off and appends one compound search.
// Answers how many were appended.
uint32_t AddCompoundIndexNodes(PlanContext* context, std::vector<smart_ptr<PNode>>& operands);

}  // namespace tqr
