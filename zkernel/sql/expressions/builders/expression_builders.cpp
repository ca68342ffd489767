#include "zkernel/sql/expressions/builders/expression_builders.h"

#include <array>
#include <utility>

#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

constexpr FuncOp Made(FuncOpKind code, char const* className, uint8_t operands) {
  return {code, className, operands, false, nullptr, 0, nullptr, nullptr};
}
constexpr FuncOp Described(FuncOpKind code, char const* className, char const* displayName, uint32_t category,
                           char16_t const* params, char16_t const* help) {
  return {code, className, 1, true, displayName, category, params, help};
}

// Codes 0 and 14 make no node.
constexpr auto kFuncOps = std::to_array<FuncOp>({
    Made(kFuncOp_ShiftLeft, "ENode_Func_ShiftLeft", 2),
    Made(kFuncOp_ShiftRight, "ENode_Func_ShiftRight", 2),
    Made(kFuncOp_Plus, "ENode_Func_Plus", 2),
    Made(kFuncOp_Minus, "ENode_Func_Minus", 2),
    Made(kFuncOp_Concat, "ENode_Func_Concat", 2),
    Made(kFuncOp_Mult, "ENode_Func_Mult", 2),
    Made(kFuncOp_Div, "ENode_Func_Div", 2),
    Made(kFuncOp_Mod, "ENode_Func_Mod", 2),
    Made(kFuncOp_Neg, "ENode_Func_Neg", 1),
    Made(kFuncOp_Locate, "ENode_Func_Locate", 2),
    Described(kFuncOp_CharLength, "ENode_Func_Length", "Char_Length", kFuncCat_Bitwise, u"Str",
              u"Returns the length of the string str."),
    Described(kFuncOp_OctetLength, "ENode_Func_OctetLength", "Octet_Length", kFuncCat_Trigonometry, u"arg1",
              u""),
    Described(kFuncOp_BitLength, "ENode_Func_BitLength", "Bit_Length", kFuncCat_Trigonometry, u"arg1", u""),
    Described(kFuncOp_Upper, "ENode_Func_Upper", "UPPER", kFuncCat_String, u"Str",
              u"Returns the string str with all characters changed to upper case."),
    Described(kFuncOp_Lower, "ENode_Func_Lower", "LOWER", kFuncCat_String, u"Str",
              u"Returns the string str with all characters changed to lower case."),
    Made(kFuncOp_Trim, "ENode_Func_Trim", 2),
    Made(kFuncOp_LTrim, "ENode_Func_LTrim", 2),
    Made(kFuncOp_RTrim, "ENode_Func_RTrim", 2),
});

constexpr char const* kSubStrClass = "ENode_Func_SubStr";
constexpr char const* kPredExprClass = "ENode_Pred_Expr";
constexpr char const* kBetweenClass = "ENode_Pred_Between";

FuncInfo ExactlyOneArgument(char const* displayName, uint32_t category, char16_t const* params,
                            char16_t const* help) {
  FuncInfo description;
  description.mName = displayName;
  description.mCategory = category;
  description.mHelp = String(help);
  description.mMinArgs = 1;
  description.mMaxArgs = 1;
  description.mParams = String(params);
  return description;
}

// A request over operands moved in, not copied through a list: these
// builders make a node for nearly every operator and comparison a statement
// writes.
template <typename... Operands>
ENodeMakeRequest RequestOf(uint32_t code, Operands... operands) {
  ENodeMakeRequest request;
  request.mOperands.reserve(sizeof...(operands));
  (request.mOperands.push_back(std::move(operands)), ...);
  request.mCode = code;
  return request;
}

// The row of a code that the builder of `operands` operands handles, or null.
FuncOp const* OpOfArity(FuncOpKind code, uint8_t operands) {
  FuncOp const* op = FindFuncOp(code);
  return op && op->mOperandCount == operands ? op : nullptr;
}

}  // namespace

std::span<FuncOp const> GetFuncOps() {
  return kFuncOps;
}

FuncOp const* FindFuncOp(FuncOpKind code) {
  for (FuncOp const& op : kFuncOps)
    if (op.mCode == code) return &op;
  return nullptr;
}

FuncInfo DescribeFuncOp(FuncOp const& op) {
  return ExactlyOneArgument(op.mDisplayName ? op.mDisplayName : "", op.mCategory, op.mParams, op.mHelp);
}

FuncInfo DescribePredExpr() {
  return ExactlyOneArgument("Pred_Expr", kFuncCat_Predicates, u"arg1", u"");
}

// ---- operators and keyword functions

smart_ptr<I_ENode> MakeUnaryFuncNode(FuncOpKind code, smart_ptr<I_ENode> operand) {
  FuncOp const* op = OpOfArity(code, 1);
  if (!op) return nullptr;
  ENodeMakeRequest request = RequestOf(0, std::move(operand));
  if (op->mDescribed) request.mDescription = DescribeFuncOp(*op);
  return MakeENodeOfClass(op->mClassName, std::move(request));
}

smart_ptr<I_ENode> MakeBinaryFuncNode(FuncOpKind code, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) {
  FuncOp const* op = OpOfArity(code, 2);
  if (!op) return nullptr;
  return MakeENodeOfClass(op->mClassName, RequestOf(0, std::move(left), std::move(right)));
}

smart_ptr<I_ENode> MakeSubStrNode(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position,
                                  smart_ptr<I_ENode> length) {
  if (length)
    return MakeENodeOfClass(kSubStrClass,
                            RequestOf(0, std::move(text), std::move(position), std::move(length)));
  return MakeENodeOfClass(kSubStrClass, RequestOf(0, std::move(text), std::move(position)));
}

// ---- field descriptors

smart_ptr<ENode_Field_Desc> MakeFieldDescForName(String name) {
  return smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(std::move(name)));
}

smart_ptr<ENode_Field_Desc> MakeFieldDescForQualifiedName(String qualifier, String name) {
  return smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(std::move(qualifier), std::move(name)));
}

smart_ptr<ENode_Field_Desc> MakeFieldDescForElement(String name, smart_ptr<I_ENode> index) {
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(std::move(name)));
  descriptor->put_Element(std::move(index));
  return descriptor;
}

smart_ptr<ENode_Field_Desc> MakeFieldDescForTriggerRow(bool isNew, String name) {
  return smart_ptr<ENode_Field_Desc>(
      new ENode_Field_Desc(std::move(name), isNew ? kTriggerReferencing_New : kTriggerReferencing_Old));
}

smart_ptr<ENode_Field_Desc> MakeFieldDescForPath(String name, smart_ptr<ArrayOfPathNames> path,
                                                 uint32_t descriptorCount, String qualifier) {
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(std::move(qualifier), std::move(name)));
  descriptor->put_Path(std::move(path));
  descriptor->put_DescriptorCount(descriptorCount);
  return descriptor;
}

// ---- predicates

smart_ptr<I_ENode> MakePredExpr(smart_ptr<I_ENode> expression) {
  ENodeMakeRequest request = RequestOf(0, std::move(expression));
  request.mDescription = DescribePredExpr();
  return MakeENodeOfClass(kPredExprClass, std::move(request));
}

smart_ptr<I_ENode> MakeCmpPredicateNode(uint32_t operatorCode, smart_ptr<I_ENode> left,
                                        smart_ptr<I_ENode> right) {
  // The comparison factory's last flag stays false for comparisons the SQL text writes. While the
  // factory is the maker, the operands go to it straight: a request, its list and the maker's call cost
  // more than the node itself, for every comparison of every statement. A maker installed in its place
  // gets the request.
  if (FindENodeMaker(kCmpPredicateMaker) == &MakeCmpPredicateOfRequest)
    return MakeCmpPredicate(std::move(left), std::move(right), static_cast<int32_t>(operatorCode));
  return MakeENodeOfClass(kCmpPredicateMaker, RequestOf(operatorCode, std::move(left), std::move(right)));
}

smart_ptr<I_ENode> MakeColumnCmpPredicateNode(uint32_t operatorCode, smart_ptr<I_ENode> column,
                                              smart_ptr<I_ENode> integer) {
  if (FindENodeMaker(kCmpPredicateMaker) == &MakeCmpPredicateOfRequest)
    return MakeProvisionalCmpPredicate(std::move(column), std::move(integer),
                                       static_cast<int32_t>(operatorCode));
  return MakeENodeOfClass(kCmpPredicateMaker, RequestOf(operatorCode, std::move(column), std::move(integer)));
}

smart_ptr<I_ENode> MakeBetweenPredicate(uint8_t flag, smart_ptr<I_ENode> value, smart_ptr<I_ENode> lower,
                                        smart_ptr<I_ENode> upper) {
  return MakeENodeOfClass(kBetweenClass,
                          RequestOf(flag, std::move(value), std::move(lower), std::move(upper)));
}

}  // namespace tqr
