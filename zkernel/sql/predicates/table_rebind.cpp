#include "zkernel/sql/predicates/table_rebind.h"

#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr {

bool IsSameFieldIdentity(I_Field const* fieldA, I_Field const* fieldB) {
  if (fieldA == nullptr || fieldB == nullptr) return false;
  if (fieldA == fieldB) return true;
  return fieldA->get_Type() == fieldB->get_Type() &&
         StringCompare(fieldA->get_Name(), fieldB->get_Name(), false) == 0;
}

smart_ptr<I_Field> FindMatchingField(I_Table* table, I_ENode* fieldRef) {
  auto* reference = dynamic_cast<ENode_Field*>(fieldRef);
  if (table == nullptr || reference == nullptr) return nullptr;
  I_Field const* const own = reference->get_BoundField();
  if (own == nullptr) return nullptr;
  for (uint16_t position = 1, count = table->get_FieldCount(); position <= count; ++position) {
    smart_ptr<I_Field> candidate = table->get_Field(position);
    if (candidate && candidate->get_ID() == own->get_ID() && IsSameFieldIdentity(candidate.get(), own))
      return candidate;
  }
  return nullptr;
}

I_ENode* RebindFieldToTable(I_Table* table, I_ENode* fieldRef) {
  smart_ptr<I_Field> const match = FindMatchingField(table, fieldRef);
  if (!match) return nullptr;
  auto* field = static_cast<I_FieldEx*>(match->QueryInterface(kIID_FieldEx));
  if (field == nullptr) return nullptr;
  // The table keeps its field: the reference borrows it as it did its own.
  static_cast<ENode_Field*>(fieldRef)->put_BoundField(field);
  return fieldRef;
}

void RebindNodeToTable(I_Table* table, I_ENode* node, I_ENode* /*parent*/) {
  if (node == nullptr) return;
  if (dynamic_cast<ENode_Field*>(node) != nullptr) {
    RebindFieldToTable(table, node);
  } else if (auto* predicate = dynamic_cast<ENode_Pred*>(node)) {
    if (predicate->RebindToTable(table)) predicate->ResetSearchState();
  }
  for (uint32_t i = 1, count = node->get_ArgCount(); i <= count; ++i)
    RebindNodeToTable(table, node->get_Arg(i), node);
}

}  // namespace tqr
