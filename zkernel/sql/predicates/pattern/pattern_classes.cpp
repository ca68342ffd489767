#include "zkernel/sql/predicates/pattern/pattern_classes.h"

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/predicates/pattern/like_predicates.h"
#include "zkernel/sql/predicates/pattern/regex_predicate.h"

namespace tqr {

namespace {

bool IsNotForm(ENodeMakeRequest const& request) {
  return request.mFlag || request.mCode != 0;
}

template <class Node>
smart_ptr<I_ENode> MakeLikeNode(ENodeMakeRequest& request) {
  smart_ptr<Node> node(new Node(IsNotForm(request)));
  FillFuncNode(*node, request);
  return node;
}

smart_ptr<I_ENode> MakeRegEx(ENodeMakeRequest& request) {
  smart_ptr<ENode_Pred_RegEx> node(new ENode_Pred_RegEx(nullptr, nullptr, IsNotForm(request)));
  FillFuncNode(*node, request);
  return node;
}

}  // namespace

void RegisterPatternPredicateClasses() {
  SetENodeMaker("ENode_Pred_Like", &MakeLikeNode<ENode_Pred_Like>);
  SetENodeMaker("ENode_Pred_ILike", &MakeLikeNode<ENode_Pred_ILike>);
  SetENodeMaker("ENode_Pred_RegEx", &MakeRegEx);
}

}  // namespace tqr
