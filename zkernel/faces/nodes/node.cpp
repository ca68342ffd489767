#include "zkernel/faces/nodes/node.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

void Node::Print(I_OStream& stream) {
  PrintNodeText(stream, "Dummy Node (ops?)");
}

INTERFACE_ITEM const* Node::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Node::kInterfaceId, FaceOffset<I_Node>(this)}, {0, 0}};
  return kTable;
}

}  // namespace tqr
