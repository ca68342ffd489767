#include "zkernel/sql/functions/numeric/arithmetic_classes.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/conditional/case_functions.h"
#include "zkernel/sql/functions/conditional/conditional_functions.h"
#include "zkernel/sql/functions/enode_func_cast.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zkernel/sql/functions/numeric/bitwise.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// ---- the builders' makers: a node over the request's operands

// The operand at `index`, taken over; null (a NULL argument) when missing.
smart_ptr<I_ENode> Take(ENodeMakeRequest& request, size_t index) {
  return index < request.mOperands.size() ? std::move(request.mOperands[index]) : nullptr;
}

template <class T>
smart_ptr<I_ENode> Finish(smart_ptr<T> node, ENodeMakeRequest& request) {
  if (request.mDescription) node->put_Description(*request.mDescription);
  return smart_ptr<I_ENode>(node.get());
}

template <class T>
smart_ptr<I_ENode> MakeUnary(ENodeMakeRequest& request) {
  smart_ptr<T> node(new T(Take(request, 0)));
  for (size_t i = 1; i < request.mOperands.size(); ++i) node->AddArgument(Take(request, i));
  return Finish(std::move(node), request);
}

// Two operands, and further ones for the operators that fold more. A class
// that can start without arguments does so for an empty request, as the
// catalogue asks: its arguments come later.
template <class T>
smart_ptr<I_ENode> MakeBinary(ENodeMakeRequest& request) {
  if constexpr (std::is_default_constructible_v<T>) {
    if (request.mOperands.empty()) return Finish(smart_ptr<T>(new T()), request);
  }
  smart_ptr<T> node(new T(Take(request, 0), Take(request, 1)));
  for (size_t i = 2; i < request.mOperands.size(); ++i) node->AddArgument(Take(request, i));
  return Finish(std::move(node), request);
}

smart_ptr<I_ENode> MakeIf(ENodeMakeRequest& request) {
  smart_ptr<ENode_Func_If> node(new ENode_Func_If(Take(request, 0), Take(request, 1), Take(request, 2)));
  for (size_t i = 3; i < request.mOperands.size(); ++i) node->AddArgument(Take(request, i));
  return Finish(std::move(node), request);
}

smart_ptr<I_ENode> MakeCoalesce(ENodeMakeRequest& request) {
  smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes(static_cast<uint32_t>(request.mOperands.size())));
  for (size_t i = 0; i < request.mOperands.size(); ++i) arguments->AddItem(Take(request, i));
  return Finish(smart_ptr<ENode_Func_Coalesce>(new ENode_Func_Coalesce(std::move(arguments))), request);
}

smart_ptr<I_ENode> MakeSimpleCase(ENodeMakeRequest& request) {
  smart_ptr<ENode_Func_SimpleCase> node(new ENode_Func_SimpleCase());
  size_t const count = request.mOperands.size();
  node->put_Switch(Take(request, 0));
  size_t i = 1;
  for (; i + 1 < count; i += 2) node->AddClause(Take(request, i), Take(request, i + 1));
  if (i < count) node->put_Else(Take(request, i));
  return Finish(std::move(node), request);
}

smart_ptr<I_ENode> MakeSearchedCase(ENodeMakeRequest& request) {
  smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase());
  size_t const count = request.mOperands.size();
  size_t i = 0;
  for (; i + 1 < count; i += 2) {
    smart_ptr<I_ENode> condition = Take(request, i);
    auto* predicate = dynamic_cast<ENode_Pred*>(condition.get());
    // A condition is always a predicate; a plain expression must be wrapped first.
    if (condition && predicate == nullptr)
      throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "SearchedCase", std::to_string(i / 2 + 1).c_str());
    node->AddClause(smart_ptr<ENode_Pred>(predicate), Take(request, i + 1));
  }
  if (i < count) node->put_Else(Take(request, i));
  return Finish(std::move(node), request);
}

}  // namespace

void RegisterArithmeticClasses() {
  SetFuncClassMaker("ENode_Func_BitAnd", &MakeForCatalogue<ENode_Func_BitAnd>);
  SetFuncClassMaker("ENode_Func_BitOr", &MakeForCatalogue<ENode_Func_BitOr>);
  SetFuncClassMaker("ENode_Func_BitXor", &MakeForCatalogue<ENode_Func_BitXor>);
  SetFuncClassMaker("ENode_Func_BitNot", &MakeForCatalogue<ENode_Func_BitNot>);
  SetFuncClassMaker("ENode_Func_BitCount", &MakeForCatalogue<ENode_Func_BitCount>);
  SetFuncClassMaker("ENode_Func_Mod", &MakeForCatalogue<ENode_Func_Mod>);
  SetFuncClassMaker("ENode_Func_IfNull", &MakeForCatalogue<ENode_Func_IfNull>);

  SetENodeMaker("ENode_Func_Plus", &MakeBinary<ENode_Func_Plus>);
  SetENodeMaker("ENode_Func_Minus", &MakeBinary<ENode_Func_Minus>);
  SetENodeMaker("ENode_Func_Mult", &MakeBinary<ENode_Func_Mult>);
  SetENodeMaker("ENode_Func_Div", &MakeBinary<ENode_Func_Div>);
  SetENodeMaker("ENode_Func_Mod", &MakeBinary<ENode_Func_Mod>);
  SetENodeMaker("ENode_Func_Neg", &MakeUnary<ENode_Func_Neg>);
  SetENodeMaker("ENode_Func_ShiftLeft", &MakeBinary<ENode_Func_ShiftLeft>);
  SetENodeMaker("ENode_Func_ShiftRight", &MakeBinary<ENode_Func_ShiftRight>);
  SetENodeMaker("ENode_Func_Cast", &MakeBinary<ENode_Func_Cast>);
  SetENodeMaker("ENode_Func_If", &MakeIf);
  SetENodeMaker("ENode_Func_IfNull", &MakeBinary<ENode_Func_IfNull>);
  SetENodeMaker("ENode_Func_NullIf", &MakeBinary<ENode_Func_NullIf>);
  SetENodeMaker("ENode_Func_Coalesce", &MakeCoalesce);
  SetENodeMaker("ENode_Func_SimpleCase", &MakeSimpleCase);
  SetENodeMaker("ENode_Func_SearchedCase", &MakeSearchedCase);
}

}  // namespace tqr
