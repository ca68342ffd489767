#include "zkernel/sql/predicates/membership/is_null.h"

#include <utility>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/fields/field_node.h"

namespace tqr {

namespace {

// Whether the node's value for the record is NULL. Texts, arrays, variants
// and the data fields (BLOB and its kin, whose result has no type) are no
// numbers: read as one they could answer NULL for a value.
bool EvaluatesToNull(I_ENode& node, uint32_t record) {
  // A BLOB-like column tells from its reference alone, without its data;
  // read through another node (an outer column) it is read as text.
  if (IsBlobLikeType(node.get_ValueType())) {
    if (auto* blob = dynamic_cast<ENode_BlobField*>(&node)) {
      blob->LoadReference(record);
      return blob->get_IsNull();
    }
    node.get_String(record, -1);
    return node.get_IsNull();
  }
  switch (node.get_ResultType()) {
    case I_ENode::kResult_NULL:
    case I_ENode::kResult_STRING:
      node.get_String(record, -1);
      return node.get_IsNull();
    case I_ENode::kResult_ARRAY:
      return !node.get_Array(record) || node.get_IsNull();
    case I_ENode::kResult_VARIANT:
      return !node.get_Variant(record) || node.get_IsNull();
    default:
      node.get_Long(record);
      return node.get_IsNull();
  }
}

}  // namespace

ENode_Pred_IsNull::ENode_Pred_IsNull(bool isNot) : mIsNot(isNot) {
  Describe(isNot ? "IS NOT NUL" : "IS NULL", kFuncCat_Predicates, 1, 2, u"arg1 [, arg2]", u"");
}

ENode_Pred_IsNull::ENode_Pred_IsNull(smart_ptr<I_ENode> operand, bool isNot)
    : ENode_Pred(std::move(operand)), mIsNot(isNot) {
  Describe(isNot ? "IS NOT NUL" : "IS NULL", kFuncCat_Predicates, 1, 2, u"arg1 [, arg2]", u"");
}

int32_t ENode_Pred_IsNull::get_Long(uint32_t record) {
  I_ENode* const operand = get_Arg(1);
  bool const isNull = operand == nullptr || EvaluatesToNull(*operand, record);
  mIsNull = false;
  return isNull != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_IsNull::Simplify() {
  I_ENode* const operand = get_Arg(1);
  if (operand == nullptr || operand->get_NodeType() != kENode_FieldRef) return nullptr;
  I_Field* const field = operand->FindField();
  // A NOT NULL variant that its row gave no value holds none: NULL.
  if (field == nullptr || field->get_Nullable() || field->get_Type() == kTypeVariant) return nullptr;
  return new ENode_Int(mIsNot ? 1 : 0);
}

smart_ptr<I_ENode> MakeIsNullPredicate(smart_ptr<I_ENode> node, bool negate) {
  return new ENode_Pred_IsNull(std::move(node), negate);
}

}  // namespace tqr
