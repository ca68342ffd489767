// A parsed node: every node of a parsed SQL tree (statements, clauses and
// expressions) prints itself as indented text and clones itself. Clones of
// whole trees go through the clone registries (node_registry.h), so that a
// node reached from several parents is cloned once.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_OStream;

class I_Node : public virtual I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Node;

  // One line per node (the stream's indentation, the text, a line feed);
  // children one level deeper.
  virtual void Print(I_OStream& stream) = 0;
  // A new node of the same class and state; child nodes are cloned too.
  virtual smart_ptr<I_Node> Clone() const = 0;
};

}  // namespace tqr
