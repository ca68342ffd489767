// The builders the SQL tree walker calls bottom-up with the operand nodes it
// has built: the operators and the functions SQL writes with keywords (unary
// minus, CHAR_LENGTH, UPPER, SUBSTRING, TRIM ...), column names as field
// descriptors, an expression standing as a condition, comparisons and
// BETWEEN. Such nodes are not made by name through the function catalogue:
// an operation code or the builder itself says which class to make.
//
// Each builder makes one node and takes its operands over, also when it makes
// none or throws. The node classes of operators, functions and predicates come
// from the function layer through the node makers (node_makers.h).
#pragma once

#include <cstdint>
#include <span>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/upsert_data_provider.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The operation code the walker hands the one- and two-operand builders.
enum FuncOpKind : int32_t {
  kFuncOp_None = 0,
  kFuncOp_ShiftLeft = 1,
  kFuncOp_ShiftRight = 2,
  kFuncOp_Plus = 3,
  kFuncOp_Minus = 4,
  kFuncOp_Concat = 5,
  kFuncOp_Mult = 6,
  kFuncOp_Div = 7,
  kFuncOp_Mod = 8,
  kFuncOp_Neg = 9,
  kFuncOp_Locate = 10,
  kFuncOp_CharLength = 11,
  kFuncOp_OctetLength = 12,
  kFuncOp_BitLength = 13,
  kFuncOp_NoNode = 14,
  kFuncOp_Upper = 15,
  kFuncOp_Lower = 16,
  kFuncOp_Trim = 17,
  kFuncOp_LTrim = 18,
  kFuncOp_RTrim = 19,
};

// What an operation code makes. A described node gets the description of
// the row from its builder, which keeps its display name in messages and
// printed trees; the other classes describe themselves.
struct FuncOp {
  FuncOpKind mCode;
  char const* mClassName;
  uint8_t mOperandCount;  // 1 or 2
  bool mDescribed;
  char const* mDisplayName;
  uint32_t mCategory;
  char16_t const* mParams;
  char16_t const* mHelp;
};

// Every code that makes a node, in code order.
std::span<FuncOp const> GetFuncOps();
// The row of the code; null for a code that makes no node.
FuncOp const* FindFuncOp(FuncOpKind code);
// The description of a described row: exactly one argument.
FuncInfo DescribeFuncOp(FuncOp const& op);
// The description of the predicate that wraps an expression.
FuncInfo DescribePredExpr();

// A node of the code's one-operand class over the operand; null for a code
// that makes no node or is no one-operand code.
smart_ptr<I_ENode> MakeUnaryFuncNode(FuncOpKind code, smart_ptr<I_ENode> operand);
// A node of the code's two-operand class, left as argument 1 and right as
// argument 2; null for a code that makes no node or is no two-operand code.
smart_ptr<I_ENode> MakeBinaryFuncNode(FuncOpKind code, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);
// SUBSTRING over text and position, and the length when there is one.
smart_ptr<I_ENode> MakeSubStrNode(smart_ptr<I_ENode> text, smart_ptr<I_ENode> position,
                                  smart_ptr<I_ENode> length);

// A column name (node type 5).
smart_ptr<ENode_Field_Desc> MakeFieldDescForName(String name);
// qualifier.name (node type 0).
smart_ptr<ENode_Field_Desc> MakeFieldDescForQualifiedName(String qualifier, String name);
// name[index]: one element of an array column.
smart_ptr<ENode_Field_Desc> MakeFieldDescForElement(String name, smart_ptr<I_ENode> index);
// NEW.name when `isNew`, else OLD.name.
smart_ptr<ENode_Field_Desc> MakeFieldDescForTriggerRow(bool isNew, String name);
// [qualifier.]name->path...; with a descriptor count other than 0 the last
// path name is a link step too. The path is shared, not copied.
smart_ptr<ENode_Field_Desc> MakeFieldDescForPath(String name, smart_ptr<ArrayOfPathNames> path,
                                                 uint32_t descriptorCount, String qualifier);

// The expression as a predicate.
smart_ptr<I_ENode> MakePredExpr(smart_ptr<I_ENode> expression);
// The comparison of the operator code (1 Less ... 9 StarEqualStar), its
// typed class chosen by the comparison factory from the operands.
smart_ptr<I_ENode> MakeCmpPredicateNode(uint32_t operatorCode, smart_ptr<I_ENode> left,
                                        smart_ptr<I_ENode> right);
// The same for a column name (left) compared with an integer literal: while
// the comparison factory is the maker, the provisional integer comparison
// (MakeProvisionalCmpPredicate).
smart_ptr<I_ENode> MakeColumnCmpPredicateNode(uint32_t operatorCode, smart_ptr<I_ENode> column,
                                              smart_ptr<I_ENode> integer);
// value BETWEEN lower AND upper; the flag byte says NOT BETWEEN.
smart_ptr<I_ENode> MakeBetweenPredicate(uint8_t flag, smart_ptr<I_ENode> value, smart_ptr<I_ENode> lower,
                                        smart_ptr<I_ENode> upper);

}  // namespace tqr
