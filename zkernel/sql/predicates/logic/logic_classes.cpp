#include "zkernel/sql/predicates/logic/logic_classes.h"

#include <utility>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/predicates/fulltext/fts_match.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/membership/between.h"
#include "zkernel/sql/predicates/membership/in_list.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zkernel/sql/predicates/subquery/row_predicates.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// The NOT form: the SQL walker sets the request's flag, callers that pass a
// flag byte set its code.
bool IsNotForm(ENodeMakeRequest const& request) {
  return request.mFlag || request.mCode != 0;
}

smart_ptr<I_ENode> MakeIsNull(ENodeMakeRequest& request) {
  smart_ptr<ENode_Pred_IsNull> node(new ENode_Pred_IsNull(IsNotForm(request)));
  FillFuncNode(*node, request);
  return node;
}

smart_ptr<I_ENode> MakeBetween(ENodeMakeRequest& request) {
  smart_ptr<ENode_Pred_Between> node(new ENode_Pred_Between(static_cast<uint8_t>(IsNotForm(request))));
  FillFuncNode(*node, request);
  return node;
}

smart_ptr<I_ENode> MakeIn(ENodeMakeRequest& request) {
  std::vector<smart_ptr<I_ENode>> operands = std::move(request.mOperands);
  if (operands.empty() || !operands.front()) throw xMethodError(ERR_METHOD_LEFT_OPERAND_MISSING, "In");
  if (operands.size() < 2) throw xMethodError(ERR_METHOD_RIGHT_OPERAND_MISSING, "In");
  smart_ptr<ArrayOfENodes> items(new ArrayOfENodes(static_cast<uint32_t>(operands.size() - 1)));
  for (size_t i = 1; i < operands.size(); ++i) items->AddItem(std::move(operands[i]));
  smart_ptr<ENode_Pred_In> node(
      new ENode_Pred_In(std::move(operands.front()), std::move(items), IsNotForm(request)));
  if (request.mDescription) node->put_Description(*request.mDescription);
  return node;
}

// The catalogue's "not" row: made without its operand, which the row's
// caller adds.
smart_ptr<I_FuncNode> MakeCatalogueNot() {
  return smart_ptr<I_FuncNode>(new ENode_Pred_Not());
}

}  // namespace

void RegisterLogicalPredicateClasses() {
  SetFuncClassMaker("ENode_Pred_Not", &MakeCatalogueNot);
  SetENodeMaker("ENode_Pred_Not", &MakeFuncNodeOf<ENode_Pred_Not>);
  SetENodeMaker("ENode_Pred_And", &MakeFuncNodeOf<ENode_Pred_And>);
  SetENodeMaker("ENode_Pred_Or", &MakeFuncNodeOf<ENode_Pred_Or>);
  SetENodeMaker("ENode_Pred_IsNull", &MakeIsNull);
  SetENodeMaker("ENode_Pred_Between", &MakeBetween);
  SetENodeMaker("ENode_Pred_In", &MakeIn);
  zsql::RegisterRowPredicateClasses();
  zsql::RegisterFtsMatchClass();
}

}  // namespace tqr
