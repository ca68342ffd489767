#include "zkernel/catalog/constraints/primary_key.h"

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

namespace {

// The table's primary-key constraint, or null.
I_Constraint* PrimaryKeyOf(I_Table const* table) {
  auto* constraints =
      table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
  if (constraints == nullptr) return nullptr;
  for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (constraint != nullptr && constraint->get_Kind() == kConstraint_PrimaryKey) return constraint;
  }
  return nullptr;
}

}  // namespace

bool IsPrimaryKey(I_Field const& field) {
  StGlobalEngineLock lock;
  auto const* fieldEx = static_cast<I_FieldEx const*>(field.QueryInterface(kIID_FieldEx));
  if (fieldEx == nullptr) return false;
  I_Constraint const* key = PrimaryKeyOf(fieldEx->get_TablePtr());
  return key != nullptr && key->get_FieldCount() == 1 &&
         static_cast<I_Field const*>(key->get_Field(1)) == static_cast<I_Field const*>(fieldEx);
}

String GetPrimaryKeyFieldNames(I_Table const& table) {
  String names;
  I_Constraint const* key = PrimaryKeyOf(&table);
  if (key == nullptr) return names;
  for (uint16_t i = 1; i <= key->get_FieldCount(); ++i) {
    I_FieldEx const* field = key->get_Field(i);
    if (field == nullptr) continue;
    if (!names.isEmpty()) names += u' ';
    names += field->get_Name();
  }
  return names;
}

String GetPrimaryKeyName(I_Table const& table) {
  I_Constraint const* key = PrimaryKeyOf(&table);
  return key ? key->get_Name() : String();
}

}  // namespace tqr
