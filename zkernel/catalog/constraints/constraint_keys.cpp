#include "zkernel/catalog/constraints/constraint_keys.h"

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

I_TableEx* TableOf(I_FieldEx* field) {
  I_Table* table = field ? field->get_TablePtr() : nullptr;
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

// A search preference that scans the column instead of using its index.
constexpr int32_t kScan = 1;

// The first record of a search's answer; 0 for none.
uint32_t FirstOf(smart_ptr<I_Set> const& found) {
  return found && !found->get_IsEmpty() ? (*found)(1) : 0;
}

// Whether the field is being loaded with its table's schema (its writes are
// suspended meanwhile).
bool IsLoading(I_FieldEx* field) {
  auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kInterfaceId));
  auto* impl = dynamic_cast<I_SchemaStorable_Impl*>(storable);
  return impl && impl->get_IsSchemaWriteSuspended();
}

}  // namespace

// ---- keys in common

Constraint_Key_1::Constraint_Key_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : Constraint_Imp_1(std::move(name), level, field, temporary), DependableFromLink(TableOf(field)) {}

bool Constraint_Key_1::PrepareCheck(uint32_t updated) {
  I_FieldEx* field = Field();
  if (!get_IsEnabled() || !field || field->get_Identity()) return false;
  if (!field->get_IsMethod()) return true;
  // The method computes from the record as it will be: the values not
  // changed in the current record are those of the record updated.
  if (I_TableEx* table = updated ? TableOf(field) : nullptr) {
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
      I_Field* other = table->get_FieldPtr(i);
      auto* otherEx =
          other ? static_cast<I_FieldEx*>(other->QueryInterface(I_FieldEx::kInterfaceId)) : nullptr;
      if (otherEx && otherEx != field && !otherEx->get_IsMethod() && !otherEx->get_IsDirty())
        otherEx->ReadValue(updated);
    }
  }
  field->ReadValue(0);
  return true;
}

uint32_t Constraint_Key_1::FindDuplicate() {
  // A calculated column works the buffer's value out as the checks do.
  if (!PrepareCheck()) return 0;
  I_FieldEx* field = Field();
  smart_ptr<I_Value> value = field->get_Value();
  if (!value || value->get_IsNull() || !field->ValueExists(*value, nullptr, nullptr, 0)) return 0;
  return field->FindSingleValue(*value, nullptr, 0);
}

void Constraint_Key_1::put_IsEnabled(bool enabled) {
  I_FieldEx* field = Field();
  smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
  // An identity column keeps its own index whatever the key's state.
  if (storage && enabled != get_IsEnabled() && !field->get_Identity()) {
    constexpr uint16_t kKeyFlags = kFieldFlagIndexed | kFieldFlagUnique;
    if (enabled) {
      storage->SetFlags(mDisabledFlags);
      try {
        storage->Reindex();
      } catch (xException const&) {
        // Duplicates came in meanwhile: the key stays disabled.
        storage->ClearFlags(kKeyFlags);
        storage->DeleteIndex();
        throw;
      }
    } else {
      // Without its flags the column keeps no index while disabled, so that
      // a record written meanwhile does not build the unique index again.
      mDisabledFlags = static_cast<uint16_t>(storage->get_Flags() & kKeyFlags);
      storage->ClearFlags(kKeyFlags);
      storage->DeleteIndex();
    }
  }
  Constraint_Imp_1::put_IsEnabled(enabled);
}

void Constraint_Key_1::RememberField() {
  I_FieldEx* field = Field();
  mWasNullable = field->get_Nullable();
  mWasIndexed = field->get_Indexed();
  mWasUnique = field->get_Unique();
  mAttached = true;
}

void Constraint_Key_1::MarkColumnUnique() {
  if (smart_ptr<I_FldStorage> storage = Field()->get_Storage())
    storage->SetFlags(kFieldFlagIndexed | kFieldFlagUnique);
}

void Constraint_Key_1::UnmarkColumn() {
  smart_ptr<I_FldStorage> storage = Field()->get_Storage();
  if (!mAttached || !storage) return;
  if (!mWasUnique) storage->ClearFlags(kFieldFlagUnique);
  if (!mWasIndexed) storage->ClearFlags(kFieldFlagIndexed);
}

void Constraint_Key_1::UndoAttach() {
  I_FieldEx* field = Field();
  smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
  if (!mAttached || !storage) return;
  mAttached = false;
  if (!mWasIndexed) {
    storage->RemoveIndexing();
  } else if (!mWasUnique) {
    storage->ClearFlags(kFieldFlagUnique);
    storage->Reindex();
  }
  if (!mWasUnique) storage->ClearFlags(kFieldFlagUnique);
  if (mWasNullable && !field->get_Nullable()) field->put_Nullable(true);
}

bool Constraint_Key_1::OtherKeyUsesField(EConstraintKind kind) const {
  I_TableEx* table = TableOf(Field());
  auto* constrainable =
      table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
  if (!constrainable) return false;
  for (uint16_t i = 1; i <= constrainable->get_ConstraintCount(); ++i) {
    I_Constraint* other = constrainable->get_ConstraintAt(i);
    if (other && other != this && other->get_Kind() == kind && !other->get_IsCompound() &&
        other->UsesField(Field()))
      return true;
  }
  return false;
}

// ---- primary key

void Constraint_PrimaryKey_1::Violation() const {
  throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, TableName().c_str(), get_Name().c_str());
}

void Constraint_PrimaryKey_1::CheckInsert() {
  if (!PrepareCheck()) return;
  smart_ptr<I_Value> value = Field()->get_Value();
  if (value->get_IsNull() || Field()->ValueExists(*value, nullptr, nullptr, 0)) Violation();
}

void Constraint_PrimaryKey_1::CheckUpdate(uint32_t recID) {
  if (!PrepareCheck(recID)) return;
  smart_ptr<I_Value> value = Field()->get_Value();
  // A key never becomes NULL, whatever the column allows.
  if (value->get_IsNull()) Violation();
  const uint32_t first = FirstOf(Field()->FindValueAsArraySet(*value, nullptr, 1, 0));
  if (first == 0)
    CheckUpdateAllowed(recID);
  else if (first != recID)
    Violation();
}

void Constraint_PrimaryKey_1::CheckUpdateAll(I_Set const* records) {
  if (!records || records->get_IsEmpty() || !PrepareCheck()) return;
  if (records->get_Count() > 1) Violation();
  CheckUpdate((*const_cast<I_Set*>(records))(1));
}

void Constraint_PrimaryKey_1::CheckExistingRecords() {
  I_FieldEx* field = Field();
  I_TableEx* table = TableOf(field);
  if (!field || !table || field->get_Identity()) return;
  UnmarkColumn();
  try {
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    for (uint32_t record = 1; record <= table->get_PhysicalRecordCount(); ++record) {
      if (!table->get_RecordExists(record)) continue;
      field->ReadValueInto(record, *value);
      uint32_t count = 0;
      if (value->get_IsNull()) Violation();
      // A scan: the column's unique index is not built yet.
      field->ValueExists(*value, nullptr, &count, kScan);
      if (count > 1) Violation();
    }
    field->put_Nullable(false);
  } catch (xException const&) {
    UndoAttach();
    throw;
  }
  try {
    field->ApplyUnique(true);
  } catch (xException const& error) {
    UndoAttach();
    // Only records that share a value break the key; any other failure (a
    // write the disk refused, say) is reported as it is.
    if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION) throw;
    throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, QualifiedFieldName().c_str(),
                           get_Name().c_str());
  }
}

void Constraint_PrimaryKey_1::OnAttach() {
  I_FieldEx* field = Field();
  if (!field || field->get_Identity()) return;
  RememberField();
  if (IsLoading(field)) {
    if (smart_ptr<I_FldStorage> storage = field->get_Storage()) storage->ClearFlags(kFieldFlagNullable);
  } else {
    field->put_Nullable(false);
  }
  MarkColumnUnique();
}

void Constraint_PrimaryKey_1::OnDetach() {
  RefuseIfReferenced(get_Name());
  if (Field() && !OtherKeyUsesField(kConstraint_Unique)) Field()->ApplyUnique(false);
}

// ---- unique

void Constraint_Unique::Violation() const {
  throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, QualifiedFieldName().c_str(), get_Name().c_str());
}

void Constraint_Unique::CheckInsert() {
  if (!PrepareCheck()) return;
  smart_ptr<I_Value> value = Field()->get_Value();
  if (!value->get_IsNull() && Field()->ValueExists(*value, nullptr, nullptr, 0)) Violation();
}

void Constraint_Unique::CheckUpdate(uint32_t recID) {
  if (!PrepareCheck(recID)) return;
  smart_ptr<I_Value> value = Field()->get_Value();
  if (!value->get_IsNull()) {
    const uint32_t first = FirstOf(Field()->FindValueAsArraySet(*value, nullptr, 1, 0));
    if (first == recID) return;
    if (first != 0) Violation();
  }
  CheckUpdateAllowed(recID);
}

void Constraint_Unique::CheckUpdateAll(I_Set const* records) {
  if (!records || records->get_IsEmpty() || !PrepareCheck()) return;
  const bool many = records->get_Count() > 1;
  if (Field()->get_IsMethod()) {
    if (many) Violation();
  } else {
    if (Field()->get_Value()->get_IsNull()) return;
    if (many) Violation();
  }
  CheckUpdate((*const_cast<I_Set*>(records))(1));
}

void Constraint_Unique::CheckExistingRecords() {
  I_FieldEx* field = Field();
  if (!field || field->get_Identity()) return;
  try {
    field->ApplyUnique(true);
  } catch (xException const& error) {
    UndoAttach();
    // As a primary key's: only a shared value is a violation.
    if (error.get_ErrorCode() != ERR_INDEX_UNIQUE_VIOLATION) throw;
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, QualifiedFieldName().c_str(), get_Name().c_str());
  }
}

void Constraint_Unique::OnAttach() {
  I_FieldEx* field = Field();
  if (!field || field->get_Identity()) return;
  RememberField();
  MarkColumnUnique();
}

void Constraint_Unique::OnDetach() {
  RefuseIfReferenced(get_Name());
  if (Field() && !OtherKeyUsesField(kConstraint_PrimaryKey)) Field()->ApplyUnique(false);
}

// ---- index

void Constraint_Index::CheckExistingRecords() {
  if (Field()) Field()->ApplyIndexed(true);
}

void Constraint_Index::OnDetach() {
  // A key of the field reads its values through the same index, which
  // stays for it: the next open makes it again from the key.
  if (Field() && !Field()->get_Unique()) Field()->ApplyIndexed(false);
}

// ---- foreign key

Constraint_ForeignKey::Constraint_ForeignKey(String name, EConstraintLevel level, I_FieldEx* pointerField,
                                             smart_ptr<I_ReferentialLink> link,
                                             smart_ptr<I_Constraint> referenced, bool temporary)
    : Constraint_Imp_1(std::move(name), level, pointerField, temporary),
      mLink(std::move(link)),
      mReferenced(std::move(referenced)) {
  I_FieldEx* key = mReferenced ? mReferenced->get_Field(1) : nullptr;
  mSelfReference = key && pointerField && key->get_TablePtr() == pointerField->get_TablePtr();
}

DependableFromLink* Constraint_ForeignKey::Referenced() const {
  return dynamic_cast<DependableFromLink*>(mReferenced.get());
}

void Constraint_ForeignKey::CheckInsert() {
  if (mLink && !mLink->IsUpdateAllowedFor(Field() ? Field()->get_TablePtr() : nullptr, 0))
    throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, TableName().c_str(), get_Name().c_str());
}

void Constraint_ForeignKey::CheckUpdate(uint32_t) {
  CheckInsert();
}

bool Constraint_ForeignKey::UsesLink(I_Link const* link) const {
  return link && static_cast<I_Link const*>(mLink.get()) == link;
}

smart_ptr<I_Link> Constraint_ForeignKey::get_Link() const {
  return smart_ptr<I_Link>(mLink.get());
}

void Constraint_ForeignKey::OnAttach() {
  if (DependableFromLink* key = Referenced(); key && mLink) key->AddDependentLink(mLink);
}

void Constraint_ForeignKey::OnDetach() {
  if (DependableFromLink* key = Referenced(); key && mLink) key->RemoveDependentLink(mLink.get());
}

void Constraint_ForeignKey::StoreDefinition() {
  // The definition is the link's own, stored with the link.
  if (!mLink || mLink->get_IsTemporary()) return;
  if (auto* storable = static_cast<I_SchemaStorable*>(mLink->QueryInterface(I_SchemaStorable::kInterfaceId)))
    storable->SaveToSchema(0, 0);
}

}  // namespace tqr
