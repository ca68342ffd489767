#include "zkernel/sql/walker/sql_node_builders.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/walker/tree_parser_base.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

namespace {

using Operands = std::vector<smart_ptr<I_ENode>>;

smart_ptr<I_ENode> Make(std::string_view className, Operands operands, uint32_t code = 0, bool flag = false,
                        std::optional<FuncInfo> description = std::nullopt) {
  ENodeMakeRequest request;
  request.mOperands = std::move(operands);
  request.mCode = code;
  request.mFlag = flag;
  request.mDescription = std::move(description);
  return MakeENodeOfClass(className, std::move(request));
}

void Append(Operands& operands, ArrayOfENodes const& items) {
  for (uint32_t i = 1; i <= items.get_Count(); ++i) operands.push_back(items.get_ItemAt(i));
}

// The row as one operand; the array node shares the list.
smart_ptr<I_ENode> Row(ArrayOfENodes const& values) {
  smart_ptr<ArrayOfENodes> copy(new ArrayOfENodes());
  for (uint32_t i = 1; i <= values.get_Count(); ++i) copy->AddItem(values.get_ItemAt(i));
  return smart_ptr<I_ENode>(new ENode_Array(std::move(copy)));
}

bool IsSingle(ArrayOfENodes const& values) {
  return values.get_Count() == 1;
}

smart_ptr<I_ENode> First(ArrayOfENodes const& values) {
  return values.get_Count() ? values.get_ItemAt(1) : nullptr;
}

FuncInfo Describe(char const* name, uint32_t category, uint16_t minArgs, uint16_t maxArgs,
                  char16_t const* params) {
  FuncInfo description;
  description.mName = name;
  description.mCategory = category;
  description.mMinArgs = minArgs;
  description.mMaxArgs = maxArgs;
  description.mParams = String(params);
  return description;
}

smart_ptr<I_ENode> PatternPredicate(std::string_view className, ArrayOfENodes const& value,
                                    smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool negated) {
  if (!IsSingle(value)) return nullptr;
  Operands operands{value.get_ItemAt(1), std::move(pattern)};
  if (escape) operands.push_back(std::move(escape));
  return Make(className, std::move(operands), 0, negated);
}

}  // namespace

FuncInfo CoalesceDescription() {
  return Describe("Coalesce", kFuncCat_Service, 2, kUnlimitedArgs, u"arg1, arg2 [, ... , argN]");
}

FuncInfo RowCmpDescription() {
  return Describe("Row_Cmp", kFuncCat_Predicates, 3, 3, u"arg1, arg2, arg3");
}

// ---- conditional functions

smart_ptr<I_ENode> MakeIfNode(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue,
                              smart_ptr<I_ENode> otherwise) {
  return Make("ENode_Func_If", {std::move(condition), std::move(whenTrue), std::move(otherwise)});
}

smart_ptr<I_ENode> MakeNullIfNode(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second) {
  return Make("ENode_Func_NullIf", {std::move(first), std::move(second)});
}

smart_ptr<I_ENode> MakeCoalesceNode(ArrayOfENodes const& arguments) {
  Operands operands;
  Append(operands, arguments);
  return Make("ENode_Func_Coalesce", std::move(operands), 0, false, CoalesceDescription());
}

namespace {

// The clauses pairwise, then the ELSE result when there is one.
Operands CaseClauses(Operands operands, ArrayOfENodes const& whens, ArrayOfENodes const& results,
                     smart_ptr<I_ENode> otherwise) {
  // The rules append a WHEN and its result together.
  if (whens.get_Count() != results.get_Count())
    TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "CASE clauses without their results");
  for (uint32_t i = 1; i <= whens.get_Count(); ++i) {
    operands.push_back(whens.get_ItemAt(i));
    operands.push_back(results.get_ItemAt(i));
  }
  if (otherwise) operands.push_back(std::move(otherwise));
  return operands;
}

}  // namespace

smart_ptr<I_ENode> MakeSimpleCaseNode(smart_ptr<I_ENode> operand, ArrayOfENodes const& values,
                                      ArrayOfENodes const& results, smart_ptr<I_ENode> otherwise) {
  Operands operands;
  operands.push_back(std::move(operand));
  return Make("ENode_Func_SimpleCase",
              CaseClauses(std::move(operands), values, results, std::move(otherwise)));
}

smart_ptr<I_ENode> MakeSearchedCaseNode(ArrayOfENodes const& conditions, ArrayOfENodes const& results,
                                        smart_ptr<I_ENode> otherwise) {
  return Make("ENode_Func_SearchedCase", CaseClauses({}, conditions, results, std::move(otherwise)));
}

// ---- predicates

smart_ptr<I_ENode> CreateComparePredicate(ArrayOfENodes const& left, ArrayOfENodes const& right,
                                          uint32_t operatorCode) {
  if (IsSingle(left) && IsSingle(right))
    return MakeCmpPredicateNode(operatorCode, left.get_ItemAt(1), right.get_ItemAt(1));
  return Make("ENode_Pred_Row_Cmp", {Row(left), Row(right)}, operatorCode, false, RowCmpDescription());
}

smart_ptr<I_ENode> CreateBetweenPredicate(bool negated, ArrayOfENodes const& value,
                                          ArrayOfENodes const& lower, ArrayOfENodes const& upper) {
  if (IsSingle(lower))
    return MakeBetweenPredicate(negated ? 1 : 0, First(value), lower.get_ItemAt(1), First(upper));
  return Make("ENode_Pred_Row_Between", {Row(value), Row(lower), Row(upper)}, 0, negated);
}

smart_ptr<I_ENode> CreateInListPredicate(ArrayOfENodes const& left, ArrayOfENodes const* items,
                                         bool negated) {
  if (left.get_Count() <= 1) {
    smart_ptr<I_ENode> value = First(left);
    if (!value) throw xMethodError(ERR_METHOD_LEFT_OPERAND_MISSING, "In");
    if (!items) throw xMethodError(ERR_METHOD_RIGHT_OPERAND_MISSING, "In");
    Operands operands{std::move(value)};
    Append(operands, *items);
    return Make("ENode_Pred_In", std::move(operands), 0, negated);
  }
  if (!items) throw xMethodError(ERR_METHOD_RIGHT_OPERAND_MISSING, "In");
  Operands operands{Row(left)};
  Append(operands, *items);
  return Make("ENode_Pred_Row_In", std::move(operands), 0, negated);
}

smart_ptr<I_ENode> CreateNullPredicate(ArrayOfENodes const& value, bool negated) {
  if (IsSingle(value)) return Make("ENode_Pred_IsNull", {value.get_ItemAt(1)}, 0, negated);
  return Make("ENode_Pred_Row_IsNull", {Row(value)}, 0, negated);
}

smart_ptr<I_ENode> CreateLikePredicate(ArrayOfENodes const& value, smart_ptr<I_ENode> pattern,
                                       smart_ptr<I_ENode> escape, bool negated) {
  return PatternPredicate("ENode_Pred_Like", value, std::move(pattern), std::move(escape), negated);
}

smart_ptr<I_ENode> CreateILikePredicate(ArrayOfENodes const& value, smart_ptr<I_ENode> pattern,
                                        smart_ptr<I_ENode> escape, bool negated) {
  return PatternPredicate("ENode_Pred_ILike", value, std::move(pattern), std::move(escape), negated);
}

smart_ptr<I_ENode> CreateRegExPredicate(ArrayOfENodes const& value, smart_ptr<I_ENode> pattern,
                                        bool negated) {
  if (!IsSingle(value)) return nullptr;
  return Make("ENode_Pred_RegEx", {value.get_ItemAt(1), std::move(pattern)}, 0, negated);
}

smart_ptr<I_ENode> CreateFtsMatchPredicate(ArrayOfENodes const& fields, smart_ptr<I_ENode> search) {
  return Make("ENode_Pred_FtsMatch", {Row(fields), std::move(search)});
}

smart_ptr<I_ENode> MakeUInt32Constant(std::string_view text) {
  auto const low = static_cast<uint32_t>(static_cast<uint64_t>(SignedDecimal(text)));
  return smart_ptr<I_ENode>(new ENode_UInt(uint64_t{low}));
}

}  // namespace tqr::zsql
