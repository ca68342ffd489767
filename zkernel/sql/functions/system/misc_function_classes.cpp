#include "zkernel/sql/functions/system/misc_function_classes.h"

#include <utility>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/datetime/enode_func_now.h"
#include "zkernel/sql/functions/links/enode_link.h"
#include "zkernel/sql/functions/links/enode_link_aggregates.h"
#include "zkernel/sql/functions/numeric/enode_func_round.h"
#include "zkernel/sql/functions/system/enode_func_current_userid.h"
#include "zkernel/sql/functions/system/enode_func_sleep.h"

namespace tqr {

namespace {

template <class Node>
smart_ptr<I_FuncNode> MakeFunc() {
  return smart_ptr<I_FuncNode>(new Node());
}

smart_ptr<I_ENode> MakeNowFromOperands(ENodeMakeRequest& request) {
  smart_ptr<ENode_Func_Now> node(new ENode_Func_Now());
  if (request.mDescription) node->put_Description(*request.mDescription);
  // Operands stay, so that preprocessing refuses their count.
  for (smart_ptr<I_ENode>& operand : request.mOperands) node->AddArgument(std::move(operand));
  request.mOperands.clear();
  return smart_ptr<I_ENode>(node.get());
}

smart_ptr<I_ENode> MakeLinkCarrier(smart_ptr<I_Link> link) {
  return smart_ptr<I_ENode>(new ENode_Link(std::move(link)));
}

}  // namespace

void RegisterMiscFunctionClasses() {
  SetFuncClassMaker("ENode_Func_Round", &MakeFunc<ENode_Func_Round>);
  SetFuncClassMaker("ENode_Func_Now", &MakeFunc<ENode_Func_Now>);
  SetENodeMaker("ENode_Func_Now", &MakeNowFromOperands);
  SetFuncClassMaker("ENode_Func_Sleep", &MakeFunc<ENode_Func_Sleep>);
  SetFuncClassMaker("ENode_Func_Current_UserID", &MakeFunc<ENode_Func_Current_UserID>);
  SetFuncClassMaker("ENode_Link_Count", &MakeFunc<ENode_Link_Count>);
  SetFuncClassMaker("ENode_Link_Sum", &MakeFunc<ENode_Link_Sum>);
  SetFuncClassMaker("ENode_Link_Min", &MakeFunc<ENode_Link_Min>);
  SetFuncClassMaker("ENode_Link_Max", &MakeFunc<ENode_Link_Max>);
  SetFuncClassMaker("ENode_Link_Avg", &MakeFunc<ENode_Link_Avg>);

  // Only the link maker is this family's; the other hooks stay as they are.
  FieldDescriptorHooks hooks = SetFieldDescriptorHooks(FieldDescriptorHooks{});
  hooks.makeLinkNode = &MakeLinkCarrier;
  SetFieldDescriptorHooks(hooks);
}

}  // namespace tqr
