#include "zkernel/tables/table.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/database/i_database_ex.h"
#include "zkernel/fields/i_field_ex.h"
#include "zkernel/storage/indirect_storage.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

namespace {

I_FieldEx* AsFieldEx(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

// A field as the sorters see it: its values read by record id. The fields
// of these tables keep no index the sorters may walk, so every sort goes
// through the values.
class FieldSortSource final : public UnknownImpl<I_SortSource> {
 public:
  explicit FieldSortSource(I_FieldEx* field) : mField(field) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }

  smart_ptr<I_Value> get_ValueModel() const override { return mField->get_Value(); }
  bool get_Nullable() const override { return mField->get_Nullable(); }
  uint32_t get_PhysicalRecordCount() const override {
    I_Table* table = mField->get_TablePtr();
    auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
    return tableEx ? tableEx->get_PhysicalRecordCount() : 0;
  }
  void ReadRecordValue(uint32_t recID, I_Value& value) override { mField->ReadValueInto(recID, value); }
  smart_ptr<BitSet> FindNulls() override {
    uint32_t const physical = get_PhysicalRecordCount();
    smart_ptr<BitSet> nulls(new BitSet(physical));
    smart_ptr<I_Value> work = mField->get_Value()->Clone(false);
    for (uint32_t r = 1; r <= physical; ++r) {
      mField->ReadValueInto(r, *work);
      if (work->get_IsNull()) nulls->Append(r);
    }
    return nulls->get_IsEmpty() ? nullptr : nulls;
  }
  bool get_Indexed() const override { return false; }
  bool EnsureIndex() override { return false; }
  void Reindex() override {}
  smart_ptr<I_KeyWalk> MakeKeyWalk() override { return nullptr; }
  uint64_t get_IndexChangeStamp() const override { return 0; }
  smart_ptr<I_SM> get_SortMap() const override { return nullptr; }
  void put_SortMap(smart_ptr<I_SM>) override {}
  int32_t get_StorageMode() const override { return 0; }
  bool get_IsTemporary() const override { return true; }
  bool get_IsReadOnly() const override { return false; }
  smart_ptr<I_LogicalFile> get_ColumnFile() const override { return nullptr; }
  smart_ptr<I_LogicalFile> MakeSortMapFile() override { return nullptr; }

 private:
  // The field's table keeps it alive while the sort runs.
  I_FieldEx* mField;
};

class TableSortSources final : public UnknownImpl<I_SortSources> {
 public:
  explicit TableSortSources(Table* table) : mTable(table) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_SortSource> FieldSource(I_Field* field) override {
    I_FieldEx* fieldEx = AsFieldEx(field);
    return fieldEx ? smart_ptr<I_SortSource>(new FieldSortSource(fieldEx)) : nullptr;
  }
  I_Field* StorageField(I_Field* field) override {
    I_FieldEx* fieldEx = AsFieldEx(field);
    if (!fieldEx || !fieldEx->get_Storage()) return field;
    smart_ptr<I_FieldEx> owner = fieldEx->get_StorageOwner();
    return owner ? static_cast<I_Field*>(owner.get()) : field;
  }
  uint32_t JoinColumn(I_Field* field) override {
    I_FieldEx* fieldEx = AsFieldEx(field);
    int32_t const column = fieldEx ? fieldEx->get_JoinColumnIndex() : 0;
    return column > 0 ? static_cast<uint32_t>(column) : 0;
  }
  // Compound indexes are not offered to the sorters yet: their items sort
  // field by field.
  uint32_t get_CompoundIndexCount() override { return 0; }
  std::vector<I_Field*> CompoundIndexFields(uint32_t) override { return {}; }
  smart_ptr<I_SortSource> CompoundIndexSource(uint32_t) override { return nullptr; }

 private:
  Table* mTable;
};

}  // namespace

Table::Table(I_DatabaseEx* database, String name, int32_t id, uint32_t storageKind)
    : I_SchemaStorable_Impl(dynamic_cast<I_SchemaStorable_Impl*>(database)),
      mName(std::move(name)),
      mDatabase(database),
      mId(id),
      mStorageKind(static_cast<ETableStorageKind>(storageKind)),
      mStorageType(database ? kStorage_Default : kStorage_RAM) {
  if (storageKind < kTableStorage_Separate || storageKind > kTableStorage_Join)
    throw xTableError(ERR_TABLE_ERROR, "unknown table storage kind");
  put_SchemaKind(ESchemaKind::kTable);
  mRecord = MakeRecord(storageKind, this);
  mStorage = MakeTableStorage(this, storageKind, id < 0 ? kTblTemporary : kTblPermanent, mStorageType);
}

Table::~Table() {
  StGlobalEngineLock lock;
  // The fields hold the record buffer, not the table: nothing of the table
  // is reached through them once it is gone.
  mSortSources = nullptr;
  mCalculated.clear();
  mCompoundIndexes.clear();
}

INTERFACE_ITEM const* Table::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
      {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {0, 0}};
  return kTable;
}

// ---- fields

smart_ptr<I_Field> Table::CreateField(const String&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CreateField for this table");
}

uint16_t Table::get_FieldCount() const {
  return mRecord->get_FieldCount();
}

smart_ptr<I_Field> Table::get_Field(uint16_t position) const {
  return get_FieldPtr(position);
}

I_Field* Table::get_FieldPtr(uint16_t position) const {
  if (position == 0 || position > mRecord->get_FieldCount()) return nullptr;
  return mRecord->get_Fields().get_ItemAt(position).get();
}

I_FieldEx* Table::FieldEx(uint16_t position) const {
  return AsFieldEx(get_FieldPtr(position));
}

void Table::RegisterField(smart_ptr<I_Field> field) {
  // A field's item is a child of the table's: it may be written while the field is made.
  if (auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(field.get()); stored && !stored->get_SchemaKind())
    stored->put_SchemaKind(ESchemaKind::kField);
  mRecord->AddField(std::move(field));
}

void Table::UnregisterField(I_Field const* field) {
  RemoveCalculatedField(field);
  mRecord->RemoveField(field);
}

void Table::CheckFieldModification(I_Field const*) const {}

void Table::CheckFieldNameIsUnique(const String& name) const {
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i); field && StringCompare(field->get_Name(), name, false) == 0)
      throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
}

I_Database* Table::get_DatabasePtr() const {
  return mDatabase;
}

smart_ptr<I_Database> Table::get_Database() const {
  return smart_ptr<I_Database>(mDatabase);
}

DbStorage* Table::get_DbStorage() const {
  return mDatabase ? mDatabase->get_Storage() : nullptr;
}

I_ColumnStorage* Table::get_ColumnStorage(uint32_t field) {
  I_FieldEx* fieldEx = FieldEx(static_cast<uint16_t>(field));
  return fieldEx ? fieldEx->get_Storage().get() : nullptr;
}

void Table::AddCalculatedField(smart_ptr<I_Field> field) {
  if (field && std::find(mCalculated.begin(), mCalculated.end(), field) == mCalculated.end())
    mCalculated.push_back(std::move(field));
}

void Table::RemoveCalculatedField(I_Field const* field) {
  std::erase_if(mCalculated, [field](smart_ptr<I_Field> const& known) { return known.get() == field; });
}

smart_ptr<I_Index> Table::get_CompoundIndex(uint32_t position) const {
  if (position == 0 || position > mCompoundIndexes.size()) return nullptr;
  return mCompoundIndexes[position - 1];
}

void Table::AddCompoundIndex(smart_ptr<I_Index> index) {
  if (index) mCompoundIndexes.push_back(std::move(index));
}

void Table::RemoveCompoundIndex(I_Index const* index) {
  std::erase_if(mCompoundIndexes, [index](smart_ptr<I_Index> const& known) { return known.get() == index; });
}

smart_ptr<I_SortSources> Table::get_SortSources() {
  if (!mSortSources) mSortSources = smart_ptr<I_SortSources>(new TableSortSources(this));
  return mSortSources;
}

// ---- records

uint32_t Table::get_RecordCount() const {
  StGlobalEngineLock lock;
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get()))
    return separate->get_RecordCount();
  if (auto* indirect = dynamic_cast<TableStorage_Indirect*>(mStorage.get()))
    return indirect->get_RecordCount();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->get_RecordCount();
  return 0;
}

uint32_t Table::get_PhysicalRecordCount() const {
  StGlobalEngineLock lock;
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get()))
    return separate->get_PhysicalRecordCount();
  if (auto* indirect = dynamic_cast<TableStorage_Indirect*>(mStorage.get()))
    return indirect->get_PhysicalRecordCount();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->get_RecordCount();
  return 0;
}

bool Table::get_RecordExists(uint32_t record) const {
  StGlobalEngineLock lock;
  if (record == 0) return false;
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get()))
    return separate->get_RecordExists(record);
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get()))
    return array->get_RecordExists(record);
  if (auto* bits = dynamic_cast<TableStorage_BitSet*>(mStorage.get())) return bits->get_RecordExists(record);
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get()))
    return join->get_RecordExists(record);
  return false;
}

void Table::CheckRecordExists(uint32_t recID) const {
  if (!get_RecordExists(recID))
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(recID), std::string(mName.getBufferUtf8()));
}

void Table::RegisterDependent(bool add) {
  StGlobalEngineLock lock;
  if (add)
    ++mDependents;
  else if (mDependents > 0)
    --mDependents;
}

void Table::CheckWritable() const {
  if (mStorage && mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY, mName.getBufferUtf8());
}

smart_ptr<I_Set> Table::SelectAllRecordIDs() const {
  StGlobalEngineLock lock;
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get())) {
    smart_ptr<BitSet> records = separate->get_Records();
    return records ? smart_ptr<I_Set>(records) : smart_ptr<I_Set>(new BitSet(0));
  }
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) {
    smart_ptr<ArraySet> items = array->get_Records();
    return items ? items->Clone(true) : smart_ptr<I_Set>(new ArraySet(0));
  }
  if (auto* bits = dynamic_cast<TableStorage_BitSet*>(mStorage.get())) {
    smart_ptr<BitSet> records = bits->get_Records();
    return records ? smart_ptr<I_Set>(records) : smart_ptr<I_Set>(new BitSet(0));
  }
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) {
    smart_ptr<BitSet> rows = join->get_Records();
    return rows ? smart_ptr<I_Set>(rows) : smart_ptr<I_Set>(new BitSet(0));
  }
  return smart_ptr<I_Set>(new BitSet(0));
}

void Table::LoadCurrentRecord() {
  uint32_t const recID = mRecord->get_RecID();
  if (recID == 0) return;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_FieldEx* field = FieldEx(i)) field->ReadValue(recID);
}

bool Table::SetCurrent(uint32_t recID) {
  mRecord->put_RecID(recID);
  if (recID == 0) return false;
  LoadCurrentRecord();
  return true;
}

uint32_t Table::StorageFirst() {
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get())) return separate->FirstRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->FirstRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->FirstRecordID();
  return 0;
}

uint32_t Table::StorageLast() {
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get())) return separate->LastRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->LastRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->LastRecordID();
  return 0;
}

uint32_t Table::StorageNext() {
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get())) return separate->NextRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->NextRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->NextRecordID();
  return 0;
}

uint32_t Table::StoragePrev() {
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get())) return separate->PrevRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->PrevRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->PrevRecordID();
  return 0;
}

bool Table::FirstRecord() {
  StGlobalEngineLock lock;
  return SetCurrent(StorageFirst());
}

bool Table::LastRecord() {
  StGlobalEngineLock lock;
  return SetCurrent(StorageLast());
}

bool Table::NextRecord() {
  StGlobalEngineLock lock;
  if (mRecord->get_RecID() == 0) return false;
  uint32_t const next = StorageNext();
  return next != 0 && SetCurrent(next);
}

bool Table::PrevRecord() {
  StGlobalEngineLock lock;
  if (mRecord->get_RecID() == 0) return false;
  uint32_t const prev = StoragePrev();
  return prev != 0 && SetCurrent(prev);
}

bool Table::put_RecID(uint32_t recID) {
  StGlobalEngineLock lock;
  if (recID == 0 || !get_RecordExists(recID)) {
    mRecord->put_RecID(0);
    return false;
  }
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get())) separate->GoToRecordID(recID);
  return SetCurrent(recID);
}

void Table::SetBlank(EValueAccess access) {
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i)) field->SetBlank(access);
}

uint32_t Table::AddRecord() {
  StGlobalEngineLock lock;
  CheckWritable();
  auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get());
  if (!separate) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "AddRecord for this table");
  uint32_t const recID = separate->FindFreeRecordID();
  separate->AddRecordID(recID);
  try {
    for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
      I_FieldEx* field = FieldEx(i);
      if (!field || field->get_IsMethod()) continue;
      field->GrowToTable();
      field->WriteValue(recID);
      field->put_IsDirty(false);
    }
  } catch (xException const&) {
    // A record whose values could not all be written is no record.
    separate->DeleteRecordID(recID);
    throw;
  }
  separate->GoToRecordID(recID);
  mRecord->put_RecID(recID);
  return recID;
}

void Table::UpdateRecord(uint32_t recID) {
  StGlobalEngineLock lock;
  CheckWritable();
  if (recID == 0) recID = mRecord->get_RecID();
  CheckRecordExists(recID);
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    I_FieldEx* field = FieldEx(i);
    if (!field || field->get_IsMethod() || !field->get_IsDirty()) continue;
    field->WriteValue(recID);
    field->put_IsDirty(false);
  }
}

void Table::DeleteRecord(uint32_t recID) {
  StGlobalEngineLock lock;
  CheckWritable();
  if (recID == 0) recID = mRecord->get_RecID();
  CheckRecordExists(recID);
  auto* separate = dynamic_cast<TableStorage_Separate*>(mStorage.get());
  if (!separate) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DeleteRecord for this table");
  separate->DeleteRecordID(recID);
  if (mRecord->get_RecID() == recID) mRecord->put_RecID(0);
}

void Table::DeleteAllRecords(smart_ptr<I_Set> set) {
  StGlobalEngineLock lock;
  CheckWritable();
  if (!set || set->get_IsEmpty()) set = SelectAllRecordIDs();
  std::vector<uint32_t> ids;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
  for (uint32_t id : ids)
    if (get_RecordExists(id)) DeleteRecord(id);
}

void Table::UpdateAllRecords(smart_ptr<I_Set> set) {
  StGlobalEngineLock lock;
  CheckWritable();
  if (!set || set->get_IsEmpty()) set = SelectAllRecordIDs();
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (!walk) return;
  for (bool more = walk->First(); more; more = walk->Next()) {
    uint32_t const id = **walk;
    if (!get_RecordExists(id)) continue;
    for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
      I_FieldEx* field = FieldEx(i);
      if (field && !field->get_IsMethod() && field->get_IsDirty()) field->WriteValue(id);
    }
  }
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_FieldEx* field = FieldEx(i)) field->put_IsDirty(false);
}

void Table::Truncate() {
  DeleteAllRecords(nullptr);
}

smart_ptr<ArraySet> Table::Sort(smart_ptr<I_Set> set, smart_ptr<SortOrder> order, bool) {
  StGlobalEngineLock lock;
  if (!set) set = SelectAllRecordIDs();
  smart_ptr<I_TableSorter> sorter = MakeNewTableSorter(smart_ptr<I_TableEx>(this), MakeNewRowSet(set), order,
                                                       false, true, false, get_SortSources());
  sorter->Sort();
  if (smart_ptr<ArraySet> sorted = sorter->get_Result()) return sorted;
  // Nothing to order by (or nothing to order): the set in its own order.
  smart_ptr<ArraySet> same(new ArraySet(set->get_Count()));
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) same->Append(**walk);
  return same;
}

void Table::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  mDatabase = nullptr;
}

}  // namespace tqr
