#include "zkernel/catalog/tables/table_key_values.h"

#include <utility>

#include "zkernel/catalog/database/schema_notices.h"
#include "zkernel/catalog/key_values/install_key_values.h"
#include "zkernel/catalog/key_values/key_value_factory.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

smart_ptr<KeyStructure> StructureOf(std::initializer_list<uint32_t> codes) {
  smart_ptr<KeyStructure> structure(new KeyStructure());
  for (uint32_t code : codes) structure->Append(code);
  return structure;
}

}  // namespace

// ---- the store of a table

KeyValue_ForTable::KeyValue_ForTable(I_Database* database, int32_t id, String name, bool inMemory,
                                     I_TableEx* table)
    : UnknownJoined(database, id, std::move(name), inMemory), mTable(table) {
  if (mTable) put_FileOwner(kKeyValueFileClass_Table, mTable->get_ID());
  InitKeyStructure(nullptr);
}

INTERFACE_ITEM const* KeyValue_ForTable::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_KeyValue_ForTable, FaceOffset<I_KeyValue_ForTable>(this)},
                                          {kIID_KeyValue, FaceOffset<I_KeyValue>(this)},
                                          {kIID_KeyValueEx, FaceOffset<I_KeyValueEx>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_Table> KeyValue_ForTable::get_Table() const {
  return smart_ptr<I_Table>(mTable);
}

void KeyValue_ForTable::InitKeyStructure(smart_ptr<KeyStructure> structure) {
  StGlobalEngineLock engine;
  if (!mTable || mTable->get_IsSystem())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for system table");
  RefuseKeyStructure(structure.get(), "Custom key structure for KEYVALUE FOR TABLE");
  InitDefaultKeyStructure();
}

void KeyValue_ForTable::InitDefaultKeyStructure() {
  KeyValue_WithKey_imp::InitKeyStructure(StructureOf({kTypeULong, kTypeVarChar}));
}

bool KeyValue_ForTable::IsKeyOfStructure(I_Value const* key) {
  bool const fits = KeyValue_WithKey_imp::IsKeyOfStructure(key);
  if (!fits) return false;
  smart_ptr<I_Value const> record = KeyPartsOf(key)->get_SubValue(1);
  uint32_t const recID = record ? record->get_ULong() : 0;
  if (!mTable->get_RecordExists(recID))
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, DecimalText(recID).c_str(), mTable->get_Name().c_str());
  return true;
}

void KeyValue_ForTable::CheckKeyMask(I_Value const* mask) {
  I_ValueCompound const* parts = KeyPartsOf(mask);
  if (parts && parts->get_SubValueCount() == 2) {
    smart_ptr<I_Value const> record = parts->get_SubValue(1);
    if (record && !record->get_IsNull() && record->get_ULong() != 0 && IsEmptyKeyText(parts->get_SubValue(2)))
      return;
  }
  RefuseKeyMask(mask, get_KeyDelimiter());
}

// ---- the store of several tables

KeyValue_ForTables::KeyValue_ForTables(I_Database* database, int32_t id, String name, bool inMemory)
    : UnknownJoined(database, id, std::move(name), inMemory) {
  InitKeyStructure(nullptr);
}

INTERFACE_ITEM const* KeyValue_ForTables::GetInterfaceTable() const {
  return KeyValueInterfaceTable(this);
}

void KeyValue_ForTables::InitKeyStructure(smart_ptr<KeyStructure> structure) {
  StGlobalEngineLock engine;
  RefuseKeyStructure(
      structure.get(),
      "KEYVALUE FOR TABLES cannot be inited by Key with structure, because it has own strict key.");
  InitDefaultKeyStructure();
}

void KeyValue_ForTables::InitDefaultKeyStructure() {
  KeyValue_WithKey_imp::InitKeyStructure(StructureOf({kTypeULong, kTypeULong, kTypeVarChar}));
}

// ---- the constructors behind the factory

namespace {

bool InMemory(KeyValueDefinition const& definition) {
  return (definition.mAttributes & kKeyValueAttr_RAM) != 0;
}

smart_ptr<I_KeyValue> ConstructForTable(KeyValueDefinition const& definition) {
  I_Unknown* owner = definition.mOwner.get();
  auto* table = owner ? static_cast<I_TableEx*>(owner->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  smart_ptr<KeyValue_ForTable> store(new KeyValue_ForTable(definition.mDatabase, definition.mID,
                                                           definition.mName, InMemory(definition), table));
  // A new store holds nothing yet: compression needs no rewriting.
  if (definition.mAttributes & kKeyValueAttr_Compressed) store->put_Compressed(true);
  return smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(static_cast<I_KeyValueEx*>(store.get())));
}

smart_ptr<I_KeyValue> ConstructForTables(KeyValueDefinition const& definition) {
  smart_ptr<KeyValue_ForTables> store(
      new KeyValue_ForTables(definition.mDatabase, definition.mID, definition.mName, InMemory(definition)));
  // A new store holds nothing yet: compression needs no rewriting.
  if (definition.mAttributes & kKeyValueAttr_Compressed) store->put_Compressed(true);
  return smart_ptr<I_KeyValue>(static_cast<I_KeyValue*>(static_cast<I_KeyValueEx*>(store.get())));
}

}  // namespace

void InstallTableKeyValues() {
  StGlobalEngineLock engine;
  SetKeyValueKindConstructor(kKeyValue_ForTable, &ConstructForTable);
  SetKeyValueKindConstructor(kKeyValue_ForTables, &ConstructForTables);
}

// ---- the table's stores

uint32_t Table::get_KeyValueCount() const {
  StGlobalEngineLock engine;
  return mKeyValues.get_Count();
}

smart_ptr<I_KeyValue> Table::get_KeyValue(uint32_t position) const {
  StGlobalEngineLock engine;
  return mKeyValues.At(position, mName);
}

smart_ptr<I_KeyValue> Table::get_KeyValue(const String& name) const {
  StGlobalEngineLock engine;
  return mKeyValues.ByName(name, mName);
}

smart_ptr<I_KeyValue> Table::GetKeyValueByID(int32_t id) const {
  StGlobalEngineLock engine;
  return mKeyValues.ByID(id, mName);
}

int32_t Table::MakeKeyValueID(bool temporary) {
  return mKeyValues.MakeID(temporary);
}

smart_ptr<I_KeyValue> Table::CreateKeyValue(const String& name) {
  return CreateKeyValue(name, kKeyValueAttr_None);
}

smart_ptr<I_KeyValue> Table::CreateKeyValue(const String& name, uint64_t attributes) {
  StGlobalEngineLock engine;
  CheckKeyValueName(name);
  ThrowIfStorageNotOpen();
  ThrowIfReadOnly();
  // A temporary table's storage takes changes on a read-only database, but
  // its stores keep their files in the database's own volume, as a link's do.
  if (I_Database* database = get_DatabasePtr(); database && database->get_IsReadOnly())
    throw xDBError(ERR_DB_READ_ONLY);
  if (mKeyValues.ByName(name, mName)) throw xKeyValueError(ERR_KEYVALUE_NAME_NOT_UNIQUE, name.c_str());
  bool const temporary = (attributes & kKeyValueAttr_Temporary) != 0;
  if (get_IsSystem()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create KeyValue for system table");
  if (get_IsTemporary() && !temporary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create persistent KeyValue for tmp table");
  if (!get_IsTemporary() && temporary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Create tmp KeyValue for persistent table");
  int32_t const id = MakeKeyValueID(temporary);
  // The files are named by the table's ID and the store's: an ID that cannot
  // name them (0 once the IDs are used up) is refused.
  CheckKeyValueFileID(kKeyValueFileClass_Table, id, name);
  bool const inMemory = (attributes & kKeyValueAttr_RAM) != 0 || mStorageType == kStorage_RAM;
  uint32_t const made =
      (static_cast<uint32_t>(attributes) & ~kKeyValueAttr_RAM) | (inMemory ? kKeyValueAttr_RAM : 0u);
  smart_ptr<I_KeyValue> store = MakeKeyValueForTable(smart_ptr<I_Table>(this), name, made, id);
  I_KeyValueEx* face = KeyValueExOf(store.get());
  if (!face) throw xKeyValueError(ERR_KEYVALUE_ERROR, name.c_str());
  if ((attributes & kKeyValueAttr_Compressed) != 0 && !face->get_Compressed()) face->put_Compressed(true);
  mKeyValues.Append(store);
  face->Create();
  if (!temporary && !inMemory)
    if (auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(face); stored && get_IsStored()) {
      stored->put_SchemaKind(ESchemaKind::kKeyValue);
      stored->put_SchemaParent(this);
      stored->SaveToSchema(0, 0);
    }
  mStatistics.Increment(Table_Statistics::kCreateKeyValue);
  PostSchemaChange(kCreateActionType, kKeyValueObjectType, name);
  return store;
}

void Table::DropKeyValue(smart_ptr<I_KeyValue> keyValue) {
  StGlobalEngineLock engine;
  if (!keyValue) return;
  ThrowIfStorageNotOpen();
  ThrowIfReadOnly();
  I_KeyValueEx* face = KeyValueExOf(keyValue.get());
  if (!face) throw xKeyValueError(ERR_KEYVALUE_ERROR);
  CheckDropKind(*face, kKeyValue_ForTable);
  // The name outlives the store's files for the notice.
  String const name = face->get_Name();
  bool const temporary = face->get_IsTemporary();
  if (!mKeyValues.Remove(keyValue.get())) return;
  face->ThrowOut();
  if (smart_ptr<I_Schema> schema = get_SchemaContainer(); schema && get_IsStored()) {
    auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(face);
    if (stored && !temporary && stored->get_SchemaID() != 0)
      schema->RemoveDefinition(*stored);
    else
      schema->IncrementChangeCounter();
  }
  mStatistics.Increment(Table_Statistics::kDropKeyValue);
  PostSchemaChange(kDeleteActionType, kKeyValueObjectType, name);
}

void Table::DropKeyValues() {
  while (mKeyValues.get_Count() != 0) DropKeyValue(mKeyValues.get_Items().back());
}

void Table::DeleteRecordKeyValues(uint32_t recID) {
  mKeyValues.DeleteByOwnerKey({recID});
}

void Table::CloseKeyValues() {
  StGlobalEngineLock engine;
  for (smart_ptr<I_KeyValue> const& store : mKeyValues.get_Items())
    if (I_KeyValueEx* face = KeyValueExOf(store.get()); face && face->get_IsOpen()) face->Close();
}

void Table::LoadKeyValues() {
  mKeyValues.LoadStored(*this, kKeyValueFileClass_Table, mName, [this](String const& name, int32_t id) {
    return MakeKeyValueForTable(smart_ptr<I_Table>(this), name, 0, id);
  });
}

}  // namespace tqr
