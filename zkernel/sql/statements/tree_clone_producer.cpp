#include "zkernel/sql/statements/tree_clone_producer.h"

#include "zkernel/faces/nodes/i_node.h"
#include "zkernel/faces/nodes/node_registry.h"

namespace tqr::zsql {

smart_ptr<SqlTreeCloneProducer> SqlTreeCloneProducer::MakeProducer(bool cloneNow,
                                                                   smart_ptr<I_SqlNode> source) {
  if (!source) return nullptr;
  if (!cloneNow) return smart_ptr<SqlTreeCloneProducer>(new SqlTreeCloneProducer(std::move(source)));
  return smart_ptr<SqlTreeCloneProducer>(new SqlTreeCloneProducer(CloneOf(*source)));
}

INTERFACE_ITEM const* SqlTreeCloneProducer::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
  return kTable;
}

smart_ptr<I_SqlNode> SqlTreeCloneProducer::CloneTree() const {
  return mSource ? CloneOf(*mSource) : nullptr;
}

smart_ptr<I_SqlNode> SqlTreeCloneProducer::CloneOf(I_SqlNode const& source) {
  auto* root = static_cast<I_Node*>(source.QueryInterface(I_Node::kInterfaceId));
  if (!root) return nullptr;
  // Statement kinds whose nodes point sideways at other nodes of the tree
  // (blocks, REFERENCES clauses) name their pointers when they exist.
  smart_ptr<I_Node> clone = GetNodeCloneRegistries().ClonePass(*root, SidePointers{}, SidePointers{});
  if (!clone) return nullptr;
  return smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(clone->QueryInterface(I_SqlNode::kInterfaceId)));
}

}  // namespace tqr::zsql
