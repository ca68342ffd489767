// The base of every parsed node, also of SQL statement nodes: the reference
// count and the default print. Each class gives its own Clone. A statement
// makes and drops dozens of nodes, so they come from the object pool.
#pragma once

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/faces/nodes/i_node.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class Node : public UnknownImpl<I_Node>, public PooledBlocks {
 public:
  // Writes the line "Dummy Node (ops?)": a class that prints nothing of its own.
  void Print(I_OStream& stream) override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

 protected:
  Node() = default;
  Node(Node const&) = default;
  Node& operator=(Node const&) = delete;
};

}  // namespace tqr
