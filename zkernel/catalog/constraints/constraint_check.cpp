#include "zkernel/catalog/constraints/constraint_check.h"

#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

String ConsumerNameOf(String const& constraintName) {
  String text(u"constraint '");
  text += constraintName;
  text += u"'";
  return text;
}

}  // namespace

// ---- evaluation

bool Constraint_Check_Imp::Holds(uint32_t record, std::vector<I_FieldEx*> const& reads) const {
  // A node reads the stored values of a record itself, and the current
  // record's buffer for record 0.
  if (mExpression.mNode) return TruthOf(*mExpression.mNode, record) != kTruth_False;
  if (!mExpression.mCompiled) return true;
  // A table expression reads the fields' current values.
  if (record != 0)
    for (I_FieldEx* field : reads) field->ReadValue(record);
  smart_ptr<I_Value> truth(internal::CreateValue(kTypeLong, internal::kValueNullable));
  mExpression.mCompiled->EvaluateInto(*truth);
  return truth->get_IsNull() || truth->get_Long() != 0;
}

void Constraint_Check_Imp::Refuse(String const& constraintName) const {
  const String table = mTable ? mTable->get_Name() : String();
  throw xConstraintError(ERR_CONSTRAINT_CHECK_VIOLATION, table.c_str(), constraintName.c_str());
}

void Constraint_Check_Imp::CheckAllRecords(String const& constraintName,
                                           std::vector<I_FieldEx*> const& reads) const {
  if (!mTable) return;
  const uint32_t current = mTable->get_RecID();
  bool refused = false;
  for (uint32_t record = 1; record <= mTable->get_PhysicalRecordCount() && !refused; ++record)
    if (mTable->get_RecordExists(record) && !Holds(record, reads)) refused = true;
  if (mExpression.mCompiled && current != 0)
    for (I_FieldEx* field : reads) field->ReadValue(current);
  if (refused) Refuse(constraintName);
}

void Constraint_Check_Imp::put_CheckText(String const& text) {
  Constraint_Imp& storable = get_Storable();
  storable.ThrowIfSchemaReadOnly();
  mExpression.mText = text;
  if (!storable.get_SchemaContainer()) return;
  if (storable.get_IsStored() && storable.get_IsPersistent())
    storable.WriteSchemaString(kConstraintProp_CheckText, text);
  else
    storable.CountSchemaChange();
}

// ---- one field or none

Constraint_Check::Constraint_Check(String name, EConstraintLevel level, I_FieldEx* field,
                                   CheckExpression expression, I_TableEx* table, bool temporary)
    : UnknownJoined(std::move(name), level, field, temporary),
      Constraint_Check_Imp(std::move(expression), table) {}

INTERFACE_ITEM const* Constraint_Check::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Constraint::kInterfaceId, FaceOffset<I_Constraint>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
      {0, 0}};
  return kTable;
}

std::vector<I_FieldEx*> Constraint_Check::Reads() const {
  std::vector<I_FieldEx*> reads;
  if (Field()) {
    reads.push_back(Field());
  } else if (I_TableEx* table = get_CheckTable()) {
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
      if (auto* field =
              static_cast<I_FieldEx*>(table->get_FieldPtr(i)->QueryInterface(I_FieldEx::kInterfaceId)))
        reads.push_back(field);
  }
  return reads;
}

void Constraint_Check::CheckInsert() {
  if (!Holds(0, {})) Refuse(get_Name());
}

void Constraint_Check::CheckExistingRecords() {
  CheckAllRecords(get_Name(), Reads());
}

bool Constraint_Check::UsesField(I_Field const* field) const {
  return !Field() || Constraint_Imp_1::UsesField(field);
}

String Constraint_Check::get_ConsumerName() const {
  return ConsumerNameOf(get_Name());
}

void Constraint_Check::StoreOwnDefinition() {
  WriteSchemaString(kConstraintProp_CheckText, get_CheckText());
  Constraint_Imp_1::StoreOwnDefinition();
}

// ---- many fields

Constraint_Check_N::Constraint_Check_N(String name, EConstraintLevel level,
                                       std::vector<smart_ptr<I_FieldEx>> fields, CheckExpression expression,
                                       I_TableEx* table, bool temporary)
    : UnknownJoined(std::move(name), level, std::move(fields), temporary),
      Constraint_Check_Imp(std::move(expression), table) {}

INTERFACE_ITEM const* Constraint_Check_N::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Constraint::kInterfaceId, FaceOffset<I_Constraint>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
      {0, 0}};
  return kTable;
}

std::vector<I_FieldEx*> Constraint_Check_N::Reads() const {
  std::vector<I_FieldEx*> reads;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) reads.push_back(get_Field(i));
  return reads;
}

void Constraint_Check_N::CheckInsert() {
  if (!Holds(0, {})) Refuse(get_Name());
}

void Constraint_Check_N::CheckExistingRecords() {
  if (get_FieldCount() == 0) {
    CheckInsert();
    return;
  }
  CheckAllRecords(get_Name(), Reads());
}

String Constraint_Check_N::get_ConsumerName() const {
  return ConsumerNameOf(get_Name());
}

void Constraint_Check_N::StoreOwnDefinition() {
  WriteSchemaString(kConstraintProp_CheckText, get_CheckText());
}

}  // namespace tqr
