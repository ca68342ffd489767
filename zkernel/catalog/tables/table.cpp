#include "zkernel/catalog/tables/table.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/catalog/tables/field_sort_source.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/header/version_probes.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

namespace {

// The database's schema part, found through its schema face: a cast across
// from the database face searches the whole class tree of the database,
// for every result table a query makes.
I_SchemaStorable_Impl* DatabaseSchemaPart(I_DatabaseEx* database) {
  if (!database) return nullptr;
  auto* face = static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kInterfaceId));
  // The schema face has one implementation, which the face's owner derives.
  if (face) return static_cast<I_SchemaStorable_Impl*>(face);
  return dynamic_cast<I_SchemaStorable_Impl*>(database);
}

}  // namespace

Table::Table(I_DatabaseEx* database, String name, int32_t id, uint32_t storageKind)
    : Table(database, std::move(name), id, storageKind, id < 0 ? kTblTemporary : kTblPermanent) {}

Table::Table(I_DatabaseEx* database, String name, int32_t id, uint32_t storageKind, ETableKind kind,
             EStorageType storageType)
    : Localizable_Imp(false, false, true),
      I_SchemaStorable_Impl(DatabaseSchemaPart(database)),
      mName(std::move(name)),
      mDatabase(database),
      mId(id),
      mKind(kind),
      mStorageKind(static_cast<ETableStorageKind>(storageKind)),
      mStorageType(database ? storageType : kStorage_RAM) {
  if (storageKind < kTableStorage_Separate || storageKind > kTableStorage_Join)
    throw xTableError(ERR_TABLE_ERROR, "unknown table storage kind");
  put_SchemaKind(ESchemaKind::kTable);
  mIsStatic = !database || !database->get_IsOpen();
  // No step may take a counted reference to the table: it has no count yet.
  InitLocale();
  InitStorage(storageKind);
}

Table::~Table() {
  StGlobalEngineLock lock;
  // A spare result table shares this table's fields: it goes while they are whole.
  mSpareResult = nullptr;
  // The full-text manager hands its queue over while the table is whole.
  mFullText.reset();
  // The fields hold the record buffer, not the table: nothing of the table
  // is reached through them once it is gone.
  mCalculated.clear();
  mCompoundIndexes.clear();
  mTransientIndexFiles.clear();
}

INTERFACE_ITEM const* Table::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
      {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
      {I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(this)},
      {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
      {kIID_Localizable, FaceOffset<I_Localizable>(this)},
      {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
      {I_Constrainable::kInterfaceId, FaceOffset<I_Constrainable>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {0, 0}};
  return kTable;
}

void Table::InitLocale() {
  if (!mDatabase) return;
  if (Record_Imp* record = mRecord.get())
    record->put_IdentsCaseSensitive(mDatabase->get_IdentsCaseSensitive());
  if (auto* parent = static_cast<I_Localizable*>(mDatabase->QueryInterface(kIID_Localizable)))
    put_OwnerParent(parent);
  // The system tables hold the schema, which the data key never reaches.
  if (auto* parent = get_IsSystem() ? nullptr
                                    : static_cast<I_EncryptableEx*>(
                                          mDatabase->QueryInterface(I_EncryptableEx::kInterfaceId))) {
    put_EncryptionParent(parent);
    parent->AddEncryptionChild(this);
    // A table loaded from an encrypted database shares the key the opening
    // client gave, before any of its fields opens its files.
    if (parent->get_Encryptor(0) && parent->get_Encryptor(1))
      AcceptParentKey(parent->get_Encryptor(0), parent->get_Encryptor(1));
  }
}

void Table::InitStorage(uint32_t storageKind) {
  mForceRead = false;
  if (!mStorage) mStorage = MakeTableStorage(this, storageKind, mKind, mStorageType);
  if (!mRecord) {
    mRecord = MakeRecord(storageKind, this);
    if (mDatabase && mRecord) mRecord->put_IdentsCaseSensitive(mDatabase->get_IdentsCaseSensitive());
  }
  if (mKind == kTblResultTable || !mRecord) return;
  // The system fields stand first, RecID before OID.
  if (mSystemFieldCount == 0) {
    CreateField(String(u"RecID"), kTypeRecID, 0, nullptr);
    mSystemFieldCount = 1;
  }
  if (mSystemFieldCount == 1) {
    CreateField(String(u"OID"), kTypeOID, 0, nullptr);
    mSystemFieldCount = 2;
  }
}

String Table::get_ConsumerName() const {
  String text(u"table '");
  text << mName;
  text << String(u"'");
  return text;
}

bool Table::get_IsTemporary() const {
  if (!mStorage) return mId < 0;
  return mKind == kTblTemporary || mKind == kTblResultTable;
}

uint64_t Table::get_Size() const {
  StGlobalEngineLock lock;
  return mStorage ? mStorage->get_Size() : 0;
}

void Table::put_IdentsCaseSensitive(bool sensitive) {
  StGlobalEngineLock lock;
  if (mRecord) mRecord->put_IdentsCaseSensitive(sensitive);
  put_LinkNamesCaseSensitive(sensitive);
}

uint32_t Table::get_LastAddedRecID() {
  StGlobalEngineLock lock;
  return SelectClientLastAdded().mLastRecID;
}

void Table::ForgetClientLastAdded(uint32_t connection) {
  mLastAdded.Forget(connection);
}

void Table::ThrowIfStorageNotOpen() const {
  if (mStorage && mStorage->get_IsOpen()) return;
  smart_ptr<I_Database> database(static_cast<I_Database*>(mDatabase));
  throw xOSFileError(ERR_OS_FILE_NOT_OPEN, GetDatabaseName(database).c_str());
}

void Table::ThrowIfReadOnly() const {
  if (mStorage && mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Table::CheckChangePreconditions() const {
  ThrowIfStorageNotOpen();
  ThrowIfReadOnly();
  ThrowIfNoValidKey();
  // A refusal no handler of the body may take: the row would be written
  // from a buffer that the change took over.
  if (mPreparingRow)
    throw zsql::xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Changing table \"" +
                                                            std::string(mName.getBufferUtf8()) +
                                                            "\" in its BEFORE row trigger \"" +
                                                            mPreparingRow->get_Name().getBufferUtf8() + "\"");
}

void Table::ForEachField(std::function<void(I_Field*)> const& function) {
  smart_ptr<I_TableEx> keep(this);
  for (uint16_t i = 1; i <= get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = get_Field(i);
    try {
      function(field.get());
    } catch (xException const&) {  // the walk serves every field: one field's failure is that field's alone
    }
  }
}

// ---- the database and the storage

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

void Table::ReleaseRecordData(uint32_t field, uint32_t record) {
  // Asked for every column of each deleted record: the buffer's list keeps
  // each field's face, which would otherwise be a query of its interfaces.
  I_Field* plain = get_FieldPtr(static_cast<uint16_t>(field));
  if (!plain) return;
  std::span<Record_Imp::UserField const> const listed = mRecord->get_UserFields();
  I_FieldEx* fieldEx = field <= listed.size() && listed[field - 1u].field == plain
                           ? listed[field - 1u].face
                           : FieldEx(static_cast<uint16_t>(field));
  if (!fieldEx) return;
  // The storage asks only once the record is marked deleted: a deletion it
  // could not mark keeps every value of the record, its long items too.
  fieldEx->ClearDeletedValue(record);
  if (mRecord && mRecord->get_RecID() == record) fieldEx->SetCurrentNull();
}

smart_ptr<I_SortSources> Table::get_SortSources() {
  // Made for each sort: the sources hold the table.
  return smart_ptr<I_SortSources>(new TableSortSources(smart_ptr<I_TableEx>(this)));
}

// ---- records

uint32_t Table::get_RecordCount() const {
  StGlobalEngineLock lock;
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) return separate->get_RecordCount();
  if (auto* indirect = dynamic_cast<TableStorage_Indirect*>(mStorage.get()))
    return indirect->get_RecordCount();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->get_RecordCount();
  return 0;
}

uint32_t Table::get_PhysicalRecordCount() const {
  StGlobalEngineLock lock;
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get()))
    return separate->get_PhysicalRecordCount();
  if (auto* indirect = dynamic_cast<TableStorage_Indirect*>(mStorage.get()))
    return indirect->get_PhysicalRecordCount();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->get_RecordCount();
  return 0;
}

bool Table::get_RecordExists(uint32_t record) const {
  StGlobalEngineLock lock;
  if (record == 0) return false;
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get()))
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

smart_ptr<I_Set> Table::SelectAllRecordIDs() const {
  StGlobalEngineLock lock;
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) {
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

smart_ptr<ArraySet> Table::Sort(smart_ptr<I_Set> set, smart_ptr<SortOrder> order, bool) {
  StGlobalEngineLock lock;
  if (!set) set = SelectAllRecordIDs();
  smart_ptr<I_TableSorter> sorter = MakeNewTableSorter(smart_ptr<I_TableEx>(this), MakeNewRowSet(set), order,
                                                       false, true, false, get_SortSources());
  sorter->Sort();
  mStatistics.Increment(Table_Statistics::kSort);
  if (smart_ptr<ArraySet> sorted = sorter->get_Result()) return sorted;
  // Nothing to order by (or nothing to order): the set in its own order.
  smart_ptr<ArraySet> same(new ArraySet(set->get_Count()));
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) same->Append(**walk);
  return same;
}

smart_ptr<ArraySet> Table::SortByField(smart_ptr<I_Set> set, I_Field* field, bool ascending) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  SortItem item;
  item.mpField = field;
  item.mAscending = ascending;
  order->AddSortItem(item);
  return Sort(std::move(set), order, false);
}

void Table::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  // The database goes: nothing of it may stay reachable from the table. Its
  // files go with it, and so does the storage over them: a table held
  // longer answers as one without records and refuses every change as one
  // whose storage is not open.
  mSpareResult = nullptr;
  Fts_ReleaseStore();
  mStorage = nullptr;
  put_OwnerParent(nullptr);
  if (I_EncryptableEx* parent = get_EncryptionParent()) {
    parent->RemoveEncryptionChild(this);
    put_EncryptionParent(nullptr);
  }
  if (mRecord) mRecord->put_RecID(0);
  ForEachField([](I_Field* field) { field->OnDatabaseDestroy(); });
  mDatabase = nullptr;
}

// The enumerations of the table's enum fields are the database's types.
smart_ptr<I_Type> Table::get_TypeByID(uint32_t typeId) const {
  return mDatabase ? mDatabase->GetTypeByID(static_cast<int32_t>(typeId)) : nullptr;
}

}  // namespace tqr
