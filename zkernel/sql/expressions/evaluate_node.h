// Evaluating an expression node into a value of any type: the getter that
// suits the value's category gives the result, and a NULL result (the node's
// is-NULL flag after the getter) marks the value NULL.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

// Fills `target` from the node's result for `record` by the target's
// category; a null node makes it NULL. Text goes into a date, time or
// date-time target through the target's own format; a date-time node gives a
// date target its date and a time target its time. With `grow`, a text or
// binary target too small for the result is enlarged first, and an array
// target takes exactly the items of an array literal, as variants. Errors of
// the node's getters and of the target's setters (a text that is not a date,
// say) pass to the caller; the target is then as the setter left it.
void EvaluateNodeIntoValue(I_Value& target, I_ENode* node, uint32_t record, bool grow);

// The same with `grow`, for callers that have the node.
void EvaluateNodeIntoValue(I_ENode& node, I_Value& value, uint32_t record);

class StringFunctionNode;

// One node evaluated into values record after record, as the function above
// with `grow` does: whether the node is a string function is found once, where
// a cast per record cost a seventh of the evaluation of LEFT(s, 3).
class NodeEvaluation {
 public:
  explicit NodeEvaluation(I_ENode* node);
  void Into(I_Value& value, uint32_t record) const;

 private:
  I_ENode* mNode;
  StringFunctionNode* mTextFunction;
};

// A new nullable value by the node's value type code (binary and picture
// codes keep the node's bytes); other codes go by MakeValueByNodeKind.
smart_ptr<I_Value> MakeValueFromNode(I_ENode& node, uint32_t record);
// A new nullable value by the node's result type; null for a result that no
// value type stands for (NULL and unknown kinds).
smart_ptr<I_Value> MakeValueByNodeKind(I_ENode& node, uint32_t record);
// The node's value for the record as a variant: a VARIANT node's own, any
// other's value (MakeValueFromNode) held in a new variant, so that it keeps
// its own type. Null for NULL; the node's null mark is its evaluation's.
smart_ptr<I_Value> MakeVariantFromNode(I_ENode& node, uint32_t record);

// `value` as a new value of the type and size of `like`, where the
// conversion between the two types has no way of its own, as the same value
// given directly to a column of that type goes in: a text into bytes as its
// UTF-16 units, cut to the size (none give empty bytes, not NULL); a date or
// a time, or bytes a VARIANT holds, into MONEY as so many units as its
// number, beyond money's range xDataSQLError ERR_NUMERIC_VALUE_OUT_OF_RANGE.
// A VARIANT gives the value it holds. Null for NULL, for every other pair,
// and for bytes themselves into MONEY, which spell no number.
smart_ptr<I_Value> ValueAsGivenDirectly(I_Value const& like, smart_ptr<I_Value> const& value);

// The value's text as a column of it reads: LiteralTextOfReal's for a real,
// an array's items' (Array2String_Bare), else the value's own; cut to
// maxLength units unless it is negative.
String ColumnTextOf(I_Value& value, int32_t maxLength);

// The Variant and Array paths of EvaluateNodeIntoValue.
void AssignNodeToVariant(I_Value& target, I_ENode& node, uint32_t record);
// An array constructor's items are each filled by `fill` (a column's own
// checks of its item type, say); by EvaluateNodeIntoValue when none.
using ArrayItemFill = void (*)(I_Value& item, I_ENode* node, uint32_t record, bool grow);
void AssignNodeToArray(I_Value& target, I_ENode& node, uint32_t record, bool grow,
                       ArrayItemFill fill = nullptr);
// `source` into a target that grows to it, as a result column's value does:
// an array target takes the array as it is, its size and items type with
// it, where an assignment converts it to the target's own.
void AssignGrowing(I_Value& target, I_Value const& source);
// Whether AssignNodeToArray fills the items from the node's elements or
// arguments (an array constructor), rather than taking the array it holds.
bool BuildsArrayItems(I_ENode& node);
// The array that a node which does not build its items holds for the
// record; null for NULL.
smart_ptr<I_Value> HeldArrayOf(I_ENode& node, uint32_t record);
// Whether the node's value for `record` is other than NULL, whatever its
// kind: it is evaluated (as its text) once.
bool GivesValue(I_ENode& node, uint32_t record = 0);
// Whether the node gives a BLOB's bytes, of no bound, under a binary type
// of its own: a BLOB column, a query in parentheses or a conditional of
// one. Known once the node is prepared.
bool GivesBlobBytes(I_ENode& node);

}  // namespace tqr
