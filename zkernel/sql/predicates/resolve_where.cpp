#include "zkernel/sql/predicates/resolve_where.h"

#include <vector>

#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// The operands a top-level AND joins, or the condition alone.
std::vector<I_ENode*> Conjuncts(I_ENode& condition) {
  auto const* predicate = dynamic_cast<ENode_Pred const*>(&condition);
  if (!predicate || predicate->GetPredicateKind() != kPred_And) return {&condition};
  std::vector<I_ENode*> operands;
  for (uint32_t i = 1; i <= condition.get_ArgCount(); ++i)
    if (I_ENode* operand = condition.get_Arg(i)) operands.push_back(operand);
  return operands;
}

// A field reference of `table` that reads the stored record.
I_FieldEx* TableField(I_ENode* node, I_Table* table) {
  auto* reference = dynamic_cast<ENode_Field*>(node);
  if (!reference || reference->get_Referencing() != kTriggerReferencing_None) return nullptr;
  I_FieldEx* field = reference->get_BoundField();
  return field && field->get_TablePtr() == table ? field : nullptr;
}

// The index search is only as exact as the equality when both sides read
// alike: the same kind of result, and for fractions the same type (a float
// constant would be rounded into a double field's key otherwise).
bool IndexServes(I_Field& field, I_Value const& constant) {
  const uint32_t fieldType = field.get_Type();
  const uint32_t constantType = constant.get_Type();
  const I_ENode::ResultType kind = FieldTypeToResultType(fieldType);
  if (kind != FieldTypeToResultType(constantType)) return false;
  switch (kind) {
    case I_ENode::kResult_INT:
    case I_ENode::kResult_STRING:
    case I_ENode::kResult_DATE:
    case I_ENode::kResult_TIME:
    case I_ENode::kResult_DATETIME:
      return true;
    case I_ENode::kResult_DOUBLE:
      return fieldType == constantType;
    default:
      return false;
  }
}

// The value of `conjunct` when it is an equality of an indexed field of the
// table with a constant that is not NULL; its field in `field`.
smart_ptr<I_Value> IndexedEquality(I_ENode& conjunct, I_Table* table, I_FieldEx*& field) {
  auto const* predicate = dynamic_cast<ENode_Pred const*>(&conjunct);
  if (!predicate || predicate->GetPredicateKind() != kPred_Equal || conjunct.get_ArgCount() != 2)
    return nullptr;
  for (uint32_t side = 1; side <= 2; ++side) {
    I_FieldEx* candidate = TableField(conjunct.get_Arg(side), table);
    I_ENode* other = conjunct.get_Arg(side == 1 ? 2 : 1);
    if (!candidate || !candidate->get_Indexed() || !other || other->get_HasFieldReference() ||
        other->get_Stability() != kStability_Constant)
      continue;
    // A NULL constant is left to the equality: the index would answer the
    // records that hold NULL.
    smart_ptr<I_Value> value = other->get_Value();
    if (!value || value->get_IsNull() || other->get_IsNull() || !IndexServes(*candidate, *value)) continue;
    field = candidate;
    return value;
  }
  return nullptr;
}

// The field of `conjunct` when it is `field IS NOT NULL` over a field of the
// table, which the field's own search answers.
I_FieldEx* NotNullTest(I_ENode& conjunct, I_Table* table) {
  auto const* test = dynamic_cast<ENode_Pred_IsNull const*>(&conjunct);
  if (!test || !test->get_IsNot() || conjunct.get_ArgCount() != 1) return nullptr;
  return TableField(conjunct.get_Arg(1), table);
}

}  // namespace

smart_ptr<I_RowSet> ResolveWhere(I_Table* table, I_ENode* condition) {
  StGlobalEngineLock lock;
  auto* kernel = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  if (!kernel || !condition) return nullptr;

  // The candidates: what the indexed equalities leave, each searching only
  // among the records the ones before it found; every record without one.
  smart_ptr<I_Set> candidates;
  bool narrowed = false;
  for (I_ENode* conjunct : Conjuncts(*condition)) {
    I_FieldEx* field = nullptr;
    if (smart_ptr<I_Value> value = IndexedEquality(*conjunct, table, field))
      candidates = field->FindValue(*value, smart_ptr<const I_Set>(candidates.get()), 0);
    else if ((field = NotNullTest(*conjunct, table)) != nullptr)
      candidates = field->FindNotNulls(smart_ptr<const I_Set>(candidates.get()), 0);
    else
      continue;
    narrowed = true;
    if (!candidates || candidates->get_IsEmpty()) return nullptr;
  }
  if (!narrowed) {
    smart_ptr<I_RowSet> all = kernel->SelectAllRecords();
    candidates = all ? all->get_Set() : nullptr;
  }
  if (!candidates || candidates->get_IsEmpty()) return nullptr;

  smart_ptr<I_Set> found(new BitSet(kernel->get_PhysicalRecordCount()));
  smart_ptr<I_SetIterator> walk = candidates->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    if (TruthOf(*condition, record) == kTruth_True) found->Append(record);
  return found->get_IsEmpty() ? nullptr : MakeNewRowSet(std::move(found));
}

}  // namespace tqr
