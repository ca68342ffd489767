#include "zkernel/catalog/tables/table_field_helpers.h"

#include <algorithm>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

smart_ptr<PropertyContainer> WithMethod(const String& methodText) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  if (!methodText.isEmpty()) properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(methodText)));
  return properties;
}

I_FieldEx* FieldExAt(I_TableEx const& table, uint16_t position) {
  I_Field* field = table.get_FieldPtr(position);
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

}  // namespace

smart_ptr<I_Field> MakeNumericField(I_Table* table, const String& name, uint32_t type, uint16_t flags,
                                    const String& methodText) {
  return CreateFieldFromProperties(name, type, flags, WithMethod(methodText), table);
}

smart_ptr<I_Field> MakeVarCharField(I_Table* table, const String& name, uint32_t maxLength, uint16_t flags,
                                    const String& methodText) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
  if (!methodText.isEmpty()) properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(methodText)));
  return CreateFieldFromProperties(name, kTypeVarChar, flags, properties, table);
}

smart_ptr<I_Field> MakeTextField(I_Table* table, const String& name, uint32_t segmentSize, uint16_t flags,
                                 const String& methodText) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)));
  if (!methodText.isEmpty()) properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(methodText)));
  return CreateFieldFromProperties(name, kTypeText, flags, properties, table);
}

smart_ptr<I_Field> MakeObjectPtrField(I_Table* table, const String& name, I_Table* target,
                                      EOnDeletion onDeletion, uint16_t flags) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(target))));
  properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
  return CreateFieldFromProperties(name, kTypeObjectPtr, flags, properties, table);
}

void CheckFieldNameIsUnique(ArrayOfFields const& fields, const String& name) {
  for (uint32_t i = 1; i <= fields.get_Count(); ++i) {
    smart_ptr<I_Field> const& field = fields.get_ItemAt(i);
    if (field && StringCompare(field->get_Name(), name, false) == 0)
      throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
  }
}

smart_ptr<ArrayOfFields> GetDumpFields(I_TableEx const& table) {
  std::vector<I_Field*> kept;
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    if (I_Field* field = table.get_FieldPtr(i); field && !field->get_IsTemporary()) kept.push_back(field);
  if (GetCurrentDumpSortOrder() == kSorted)
    std::stable_sort(kept.begin(), kept.end(),
                     [](I_Field const* a, I_Field const* b) { return a->get_Name() < b->get_Name(); });
  smart_ptr<ArrayOfFields> result(new ArrayOfFields(static_cast<uint32_t>(kept.size())));
  for (I_Field* field : kept) result->AddItem(smart_ptr<I_Field>(field));
  return result;
}

smart_ptr<BitSet> CollectChangedFields(I_TableEx& table, bool forUpdate, bool strict) {
  smart_ptr<BitSet> changed;
  uint16_t const count = table.get_FieldCount();
  for (uint16_t i = 1; i <= count; ++i) {
    I_FieldEx* field = FieldExAt(table, i);
    if (field == nullptr || !field->get_IsDirty()) continue;
    if (forUpdate && !field->get_IsMethod()) {
      if (strict && field->get_ChangeKind() != kChange_WithPrevious)
        throw xFieldError(ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE, field->get_Name().c_str());
      I_Value const* current = field->get_CurrentValue();
      smart_ptr<I_Value> original = field->get_OriginalValue(field->get_RecID());
      if (current != nullptr && original && current->Compare(*original, BinaryCompare) == 0) {
        field->put_IsDirty(false);
        continue;
      }
    }
    if (!changed) changed = new BitSet(count);
    changed->Append(i);
  }
  return changed;
}

void LoadRecordIntoFields(BitSet const& positions, uint32_t record, I_TableEx& table) {
  uint16_t const count = table.get_FieldCount();
  for (uint16_t i = 1; i <= count; ++i)
    if (positions.Include(i))
      if (I_FieldEx* field = FieldExAt(table, i)) field->ReadValue(record);
}

void LoadVertical_Table(I_TableEx& table) {
  StGlobalEngineLock lock;
  uint32_t const last = table.get_PhysicalRecordCount();
  std::vector<uint32_t> records;
  for (uint32_t id = 1; id <= last; ++id)
    if (table.get_RecordExists(id)) records.push_back(id);
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
    I_FieldEx* field = FieldExAt(table, i);
    if (field == nullptr) continue;
    smart_ptr<I_Value> scratch = field->get_Value()->Clone(false);
    for (uint32_t id : records) field->ReadValueInto(id, *scratch);
  }
}

}  // namespace tqr
