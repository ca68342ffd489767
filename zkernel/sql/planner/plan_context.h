// The shared record of one search plan: its root node and its table. Every
// node of the plan points to it; it owns the root, so it outlives the nodes.
// A context belongs to exactly one WHERE condition and goes with it; a
// statement run from text makes one each time, from the object pool.
#pragma once

#include <cstdint>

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

  // How many records of the node's answer its caller reads: 0 for all. The
  // caller of the resolution asks it of the root (one that reads only
  // whether a record exists), and a node whose answer is its operand's own
  // hands it on; any other operand is asked for all.
  uint32_t RecordsWantedOf(PNode const* node) const { return node == mWantedNode ? mWanted : 0; }
  void put_RecordsWanted(PNode const* node, uint32_t count) {
    mWantedNode = count != 0 ? node : nullptr;
    mWanted = count;
  }

 private:
  smart_ptr<PNode> mRoot;
  I_Table* mTable;
  PNode const* mWantedNode = nullptr;
  uint32_t mWanted = 0;
};

// Asks the node for the first `count` records of its answer (0: all) while
// it lives, and for all again when it goes, also on failure.
class StRecordsWanted {
 public:
  StRecordsWanted(PlanContext& context, PNode const* node, uint32_t count) : mContext(context) {
    mContext.put_RecordsWanted(node, count);
  }
  ~StRecordsWanted() { mContext.put_RecordsWanted(nullptr, 0); }
  StRecordsWanted(StRecordsWanted const&) = delete;
  StRecordsWanted& operator=(StRecordsWanted const&) = delete;

 private:
  PlanContext& mContext;
};

}  // namespace tqr
