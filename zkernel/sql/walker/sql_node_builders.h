// The node builders the walker's rules call for the conditional forms (IF,
// NULLIF, COALESCE, both CASE forms) and for the predicates of a search
// condition. The rules decide the shape; these steps decide which class is
// made and hand the operands over. Every class is made by name through the
// node makers (node_makers.h), so a class the kernel does not have yet is
// refused with xFeatureError naming it.
//
// What each request holds, operands in argument order:
//   ENode_Func_If              condition, value when true, value otherwise
//   ENode_Func_NullIf          first, second
//   ENode_Func_Coalesce        every argument in written order; the request
//                              carries the description CoalesceDescription()
//   ENode_Func_SimpleCase      the CASE operand, then WHEN value and result for
//                              each clause, then the ELSE result if any
//   ENode_Func_SearchedCase    condition (a predicate) and result for each
//                              clause, then the ELSE result if any
//   ENode_Pred_Like, _ILike    value, pattern, then the escape if any; mFlag NOT
//   ENode_Pred_RegEx           value, pattern; mFlag NOT
//   ENode_Pred_IsNull          value; mFlag NOT
//   ENode_Pred_In              value, then the list items in order; mFlag NOT
//   ENode_Pred_Between         (MakeBetweenPredicate) mCode 1 for NOT
//   comparisons of two values  (MakeCmpPredicateNode) mCode the operator
// The row forms take each row as an ENode_Array over its values:
//   ENode_Pred_Row_Cmp         left row, right row; mCode the operator; the
//                              request carries RowCmpDescription()
//   ENode_Pred_Row_IsNull      row; mFlag NOT
//   ENode_Pred_Row_Between     value row, lower row, upper row; mFlag NOT
//   ENode_Pred_Row_In          value row, then the list items; mFlag NOT
//   ENode_Pred_FtsMatch        the fields' row, the search expression
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::zsql {

// Comparison operator codes, as the walker writes them and the comparison
// predicates read them.
enum CompareOp : uint32_t {
  kCompare_Less = 1,
  kCompare_LessEqual = 2,
  kCompare_NotEqual = 3,
  kCompare_GreaterEqual = 4,
  kCompare_Greater = 5,
  kCompare_Equal = 6,
  kCompare_StarEqual = 7,
  kCompare_EqualStar = 8,
  kCompare_StarEqualStar = 9,
};

// Quantifiers of a comparison with a subquery.
enum Quantifier : uint32_t {
  kQuantifier_All = 0,
  kQuantifier_Some = 1,
  kQuantifier_Any = 2,
};

FuncInfo CoalesceDescription();
FuncInfo RowCmpDescription();

// ---- conditional functions

smart_ptr<I_ENode> MakeIfNode(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue,
                              smart_ptr<I_ENode> otherwise);
smart_ptr<I_ENode> MakeNullIfNode(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
// Any number of arguments: the count is checked when the node is prepared.
smart_ptr<I_ENode> MakeCoalesceNode(ArrayOfENodes const& arguments);
// `values` and `results` hold one item per WHEN, in written order; a null
// `otherwise` is a CASE without ELSE.
smart_ptr<I_ENode> MakeSimpleCaseNode(smart_ptr<I_ENode> operand, ArrayOfENodes const& values,
                                      ArrayOfENodes const& results, smart_ptr<I_ENode> otherwise);
smart_ptr<I_ENode> MakeSearchedCaseNode(ArrayOfENodes const& conditions, ArrayOfENodes const& results,
                                        smart_ptr<I_ENode> otherwise);

// ---- predicates over row values: a list of one value is a single value,
// a longer one a row.

// The typed comparison over two single values, else the row comparison.
smart_ptr<I_ENode> CreateComparePredicate(ArrayOfENodes const& left, ArrayOfENodes const& right,
                                          uint32_t operatorCode);
// BETWEEN over the first values when the lower bound is one value, else the
// row form over the three lists.
smart_ptr<I_ENode> CreateBetweenPredicate(bool negated, ArrayOfENodes const& value,
                                          ArrayOfENodes const& lower, ArrayOfENodes const& upper);
// IN over a list. A single value that is missing throws xMethodError
// ERR_METHOD_LEFT_OPERAND_MISSING, a missing list
// ERR_METHOD_RIGHT_OPERAND_MISSING, both naming "In".
smart_ptr<I_ENode> CreateInListPredicate(ArrayOfENodes const& left, ArrayOfENodes const* items, bool negated);
smart_ptr<I_ENode> CreateNullPredicate(ArrayOfENodes const& value, bool negated);
// The pattern predicates exist for a single value only: a row gives null.
smart_ptr<I_ENode> CreateLikePredicate(ArrayOfENodes const& value, smart_ptr<I_ENode> pattern,
                                       smart_ptr<I_ENode> escape, bool negated);
smart_ptr<I_ENode> CreateILikePredicate(ArrayOfENodes const& value, smart_ptr<I_ENode> pattern,
                                        smart_ptr<I_ENode> escape, bool negated);
smart_ptr<I_ENode> CreateRegExPredicate(ArrayOfENodes const& value, smart_ptr<I_ENode> pattern, bool negated);
smart_ptr<I_ENode> CreateFtsMatchPredicate(ArrayOfENodes const& fields, smart_ptr<I_ENode> search);

// The unsigned constant of a number token: the low 32 bits of the number the
// text starts with, the high 32 bits 0.
smart_ptr<I_ENode> MakeUInt32Constant(std::string_view text);

}  // namespace tqr::zsql
