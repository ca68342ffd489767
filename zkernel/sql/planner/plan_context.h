// The shared record of one search plan: its root node and its table. Every
// node of the plan points to it; it owns the root, so it outlives the nodes.
// A context belongs to exactly one WHERE condition and goes with it; a
// statement run from text makes one each time, from the object pool.
#pragma once

#include "zkernel/base/context/pooled_blocks.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class PNode;

class PlanContext : public PooledBlocks {
 public:
  explicit PlanContext(I_Table* table);
  ~PlanContext();
  PlanContext(PlanContext const&) = delete;
  PlanContext& operator=(PlanContext const&) = delete;

  // Null when the predicate gave no node.
  PNode* get_Root() const { return mRoot.get(); }
  void put_Root(smart_ptr<PNode> root);
  // Not owned: the condition that owns the context holds the table.
  I_Table* get_Table() const { return mTable; }

 private:
  smart_ptr<PNode> mRoot;
  I_Table* mTable;
};

}  // namespace tqr
