#include "zkernel/sql/statements/sql_node.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"

namespace tqr::zsql {

INTERFACE_ITEM const* SqlNode::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Node::kInterfaceId, FaceOffset<I_Node>(this)},
                                          {I_SqlNode::kInterfaceId, FaceOffset<I_SqlNode>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Node> SqlNode::Clone() const {
  return new SqlNode(*this);
}

smart_ptr<I_SqlNode> SqlNode::CloneSqlNode() const {
  // A clone asked for outside a pass is a pass of its own, so that the
  // nodes its tree shares are shared by the clone too.
  StClonePass pass;
  smart_ptr<I_Node> copy = Clone();
  if (!copy) return nullptr;
  return smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(copy->QueryInterface(I_SqlNode::kInterfaceId)));
}

void PrintParsedNode(I_OStream& stream, I_Unknown const* node) {
  if (!node) return;
  if (auto* parsed = static_cast<I_Node*>(node->QueryInterface(I_Node::kInterfaceId))) parsed->Print(stream);
}

void Node_EmptyExpr::Print(I_OStream& stream) {
  PrintNodeText(stream, "Empty statement");
}

}  // namespace tqr::zsql
