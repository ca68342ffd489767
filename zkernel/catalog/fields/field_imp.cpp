// Construction and completion of a field, its record I/O, its index keys and
// what its column storage asks of it.
#include "zkernel/catalog/fields/field_imp.h"

#include <typeinfo>

#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/columns/fld_storage_master.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/streams/file_stream.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

Field_Imp::Field_Imp(String name) : mName(std::move(name)) {}

Field_Imp::~Field_Imp() {
  // The column outlives its owner while a clone still shares it.
  if (mStorage && !mClone && mStorage->get_Field() == this) mStorage->put_Field(nullptr);
}

INTERFACE_ITEM const* Field_Imp::GetInterfaceTable() const {
  static auto const kTable = FieldInterfaceItems(this);
  return kTable.data();
}

// ---- completion

void Field_Imp::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                             smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  const uint16_t effective = ComputeFlags(flags, properties.get());
  AttachToTable(table);
  InitValues(type, effective, properties);
  CreateStorage(effective);
  if (properties) ApplyProperties(properties);
  CreateStorageMaster();
  OpenStorage(false);
}

void Field_Imp::FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                              smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  const uint16_t effective = ComputeFlags(flags, properties.get());
  if (auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr) {
    mRecord = tableEx->get_Record();
    // The new column's files are made below: made before the key, they
    // were written plain and read as noise once the database opened again.
    ShareTableKey(*tableEx);
  }
  InitValues(type, effective, properties);
  CreateStorage(effective);
  if (properties) ApplyProperties(properties);
  CreateStorageMaster();
  mFieldID = kConvertFieldID;
  // The data file and the null map only: a conversion target has no index.
  // A BLOB-like column tells NULL by segment 0 and opens no null map: one
  // made here would stay behind its column and keep the next column of the
  // same id from taking the name.
  if (auto* storage = dynamic_cast<FldStorage*>(mStorage.get())) {
    storage->InitDataFile();
    if (get_Nullable() && !dynamic_cast<BLOBStorage*>(storage)) storage->InitNullMap();
  }
}

void Field_Imp::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  AttachToTable(table);
  InitValuesFrom(source, nullptr);
  auto* sourceEx = source ? static_cast<I_FieldEx*>(source->QueryInterface(kIID_FieldEx)) : nullptr;
  if (!sourceEx) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mStorage = sourceEx->get_Storage();
  if (mStorage && get_IsMethod()) {
    const uint32_t sourceType = source->get_Type();
    if (sourceType == kRecIDType || sourceType == kOIDType) {
      I_Table* sourceTable = sourceEx->get_TablePtr();
      mStorage->put_Method(smart_ptr<I_Method>(new RecordIdMethod(sourceType == kOIDType, sourceTable)));
      if (sourceType == kRecIDType) mStorage->SetFlags(kFieldFlagRecIDMethod);
    } else if (smart_ptr<I_Method> method = sourceEx->get_Method()) {
      mStorage->put_Method(method);
    }
  }
  CreateStorageMaster();
  mJoinColumnIndex = sourceEx->get_JoinColumnIndex();
  mForcedNullable = sourceEx->get_ForcedNullable();
  if (auto* own = dynamic_cast<Field_Imp*>(source)) mDeclaredNotNull = own->mDeclaredNotNull;
  mClone = true;
}

void Field_Imp::ForceNullable(bool forced) {
  mForcedNullable = forced;
  // A column of a joined table reads NULL on an outer row that has no record
  // of that table, also where the table's own column holds no NULL: its
  // value must be able to hold one. A type whose values need more than
  // their type code to be made keeps its value.
  if (!forced || !mValue || mValue->get_IsNullable()) return;
  smart_ptr<I_Value> nullable(
      internal::CreateValue(mValue->get_Type(), internal::kValueNullable, nullptr, nullptr, false));
  if (!nullable || !nullable->get_IsNullable() || nullable->get_Type() != mValue->get_Type()) return;
  nullable->Assign(*mValue);
  mValue = nullable;
  mPrevValue = mValue->Clone(false);
}

void Field_Imp::AttachToTable(I_Unknown* table) {
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  if (!tableEx) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mRecord = tableEx->get_Record();
  put_StoredStructure(tableEx->get_StoredStructureFlag());
  mRecord->AddField(smart_ptr<I_Field>(this));
  if (mFieldID == 0) {
    mFieldID = tableEx->TakeNextFieldID();
    mFieldIndex = mRecord->get_FieldCount();
  }
  // The schema face has one implementation, which the table derives.
  if (auto* parent = static_cast<I_SchemaStorable*>(tableEx->QueryInterface(kIID_I_SchemaStorable)))
    put_SchemaParent(static_cast<I_SchemaStorable_Impl*>(parent));
  ShareTableKey(*tableEx);
}

void Field_Imp::ShareTableKey(I_TableEx& table) {
  // Until it is given a key of its own, a field shares its table's: its files
  // are enciphered with it from the moment they are made or opened.
  if (auto* keyed = static_cast<I_EncryptableEx*>(table.QueryInterface(I_EncryptableEx::kInterfaceId));
      keyed && !get_HasOwnKey()) {
    keyed->AddEncryptionChild(this);
    if (keyed->get_Encryptor(0) && keyed->get_Encryptor(1))
      AcceptParentKey(keyed->get_Encryptor(0), keyed->get_Encryptor(1));
  }
}

void Field_Imp::InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer>) {
  smart_ptr<I_Value> value(internal::CreateValue(
      type, static_cast<uint16_t>(flags & internal::kValueNullable), nullptr, nullptr, false));
  if (!value) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  mValue = value;
  mPrevValue = mValue->Clone(false);
}

void Field_Imp::CreateStorage(uint16_t flags) {
  if (mStorage) return;
  I_TableEx* table = get_TableEx();
  smart_ptr<I_Storage> tableStorage = table ? table->get_TableStorage() : nullptr;
  mStorage = smart_ptr<I_FldStorage>(
      new FldStorage(this, dynamic_cast<TableStorage_Imp*>(tableStorage.get()), flags));
}

void Field_Imp::CreateStorageMaster() {
  mStorageMaster = MakeFldStorageMaster(mValue ? mValue->get_Type() : get_Type(), get_Nullable(),
                                        get_IsMethod(), dynamic_cast<FldStorage*>(mStorage.get()));
}

void Field_Imp::OpenStorage(bool forCreate) {
  auto* storage = dynamic_cast<FldStorage*>(mStorage.get());
  if (!storage) return;
  if (!get_IsMethod()) storage->InitDataFile();
  if (HasFlags(kFieldFlagNullable)) storage->InitNullMap();
  if (HasFlags(kFieldFlagIndexed)) storage->InitIndex(false, forCreate ? 1 : 0);
}

// ---- plain accessors

I_TableEx* Field_Imp::get_TableEx() const {
  I_Table* table = mRecord ? mRecord->get_Table() : nullptr;
  // A field's owner is nearly always a table of its own records: its exact
  // class answers without the walk of its interface table.
  if (Table* stored = ExactCast<Table>(table)) return stored;
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

I_Database* Field_Imp::get_DatabasePtr() const {
  I_TableEx* table = get_TableEx();
  return table ? table->get_DatabasePtr() : nullptr;
}

bool Field_Imp::get_IsDatabaseOpen() const {
  I_Database* database = get_DatabasePtr();
  return database && database->get_IsOpen();
}

bool Field_Imp::get_IdentsCaseSensitive() const {
  I_Database* database = get_DatabasePtr();
  auto* kernelSide =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
  return kernelSide && kernelSide->get_IdentsCaseSensitive();
}

I_Table* Field_Imp::get_TablePtr() const {
  return mRecord ? mRecord->get_Table() : nullptr;
}

smart_ptr<I_Table> Field_Imp::get_Table() const {
  StGlobalEngineLock lock;
  return get_TablePtr();
}

smart_ptr<I_Record> Field_Imp::get_Record() const {
  return mRecord;
}

uint16_t Field_Imp::get_ID() const {
  StGlobalEngineLock lock;
  return mFieldID;
}

const String& Field_Imp::get_Name() const {
  StGlobalEngineLock lock;
  return mName;
}

uint32_t Field_Imp::get_Type() const {
  StGlobalEngineLock lock;
  return mValue ? mValue->get_Type() : 0;
}

uint32_t Field_Imp::get_MaxLength() const {
  StGlobalEngineLock lock;
  if (!mValue) return 0;
  // A date's text grows with the digits of its year: the field's length is
  // its type's, not that of whichever record is current (a reopen has none).
  if (VALUE_CATEGORY const category = mValue->get_Category();
      category == VALUE_CATEGORY::Date || category == VALUE_CATEGORY::DateTime)
    return mValue->Clone(false)->get_MaxChars();
  return mValue->get_MaxChars();
}

String Field_Imp::get_TypeString(const char* locale) const {
  StGlobalEngineLock lock;
  return mValue ? mValue->get_TypeString(locale) : String();
}

bool Field_Imp::get_IsMethod() const {
  StGlobalEngineLock lock;
  return HasFlags(kFieldFlagMethod);
}

bool Field_Imp::get_IsTemporary() const {
  StGlobalEngineLock lock;
  if (HasFlags(kFieldFlagTemporary)) return true;
  I_TableEx* table = get_TableEx();
  return table && table->get_IsTemporary();
}

bool Field_Imp::get_Nullable() const {
  StGlobalEngineLock lock;
  return mForcedNullable || (HasFlags(kFieldFlagNullable) && !mDeclaredNotNull);
}

bool Field_Imp::get_Indexed() const {
  StGlobalEngineLock lock;
  return HasFlags(kFieldFlagIndexed);
}

bool Field_Imp::get_Unique() const {
  StGlobalEngineLock lock;
  return HasFlags(kFieldFlagUnique);
}

bool Field_Imp::get_Identity() const {
  StGlobalEngineLock lock;
  return HasFlags(kFieldFlagIdentity);
}

bool Field_Imp::get_IndexHashed() const {
  StGlobalEngineLock lock;
  return HasFlags(kFieldFlagIndexHashed);
}

uint32_t Field_Imp::get_RecID() const {
  StGlobalEngineLock lock;
  return mRecord ? mRecord->get_RecID() : 0;
}

uint64_t Field_Imp::get_Size() const {
  StGlobalEngineLock lock;
  return mStorage ? mStorage->get_Size() : 0;
}

bool Field_Imp::get_IsNull() const {
  StGlobalEngineLock lock;
  return mValue && mValue->get_IsNull();
}

smart_ptr<I_Method> Field_Imp::get_Method() const {
  return mStorage ? mStorage->get_Method() : nullptr;
}

smart_ptr<I_FieldEx> Field_Imp::get_StorageOwner() const {
  if (!mStorage) return nullptr;
  if (!mClone) return smart_ptr<I_FieldEx>(const_cast<Field_Imp*>(this));
  I_FldStorageOwner* owner = mStorage->get_Field();
  I_Field* face = owner ? owner->get_FieldFace() : nullptr;
  return face ? static_cast<I_FieldEx*>(face->QueryInterface(kIID_FieldEx)) : nullptr;
}

// ---- record I/O

void Field_Imp::ReadValueInto(uint32_t recID, I_Value& value) {
  mStatistics.Increment(kFieldCounter_Read);
  if (mStorageMaster) mStorageMaster->ReadColumnValue(recID, value);
}

uint32_t Field_Imp::ReadValue(uint32_t recID) {
  const uint32_t bytes = mStorageMaster ? mStorageMaster->ReadColumnValue(recID, *mValue) : 0;
  mChangeKind = kChange_None;
  mStatistics.Increment(kFieldCounter_Read);
  return bytes;
}

// A column is written by the engine lock's holder alone (its reads may run on
// several threads at once): every field class counts its writes without a
// locked add, which each row added or changed would pay for every column.
void Field_Imp::WriteValueFrom(uint32_t recID, const I_Value& value) {
  ThrowIfNoValidKey();
  if (mStorageMaster) mStorageMaster->WriteColumnValue(recID, value);
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void Field_Imp::WriteValue(uint32_t recID) {
  ThrowIfNoValidKey();
  if (mStorageMaster) mStorageMaster->WriteColumnValue(recID, *mValue);
  mChangeKind = kChange_None;
  mStatistics.IncrementUnshared(kFieldCounter_Write);
}

void Field_Imp::SetCurrentNull() {
  mValue->put_IsNull(true);
}

void Field_Imp::ThrowIfTableCountPastBits() const {
  // Each record added asks every field: a plain table answers without the
  // walk of a dynamic cast.
  I_TableEx const* const owner = get_TableEx();
  auto const* table = owner && typeid(*owner) == typeid(Table) ? static_cast<Table const*>(owner)
                                                               : dynamic_cast<Table const*>(owner);
  if (table) table->ThrowIfCountPastBits();
}

void Field_Imp::GrowToTable() {
  if (HasFlags(kFieldFlagMethod) || !mStorage) return;
  ThrowIfTableCountPastBits();
  mStorage->SetRecordCount(get_TablePhysicalRecordCount());
  mChangeKind = kChange_Changed;
}

void Field_Imp::GrowForNewRecord(uint32_t count) {
  if (!mStorage) return;
  // The new record's NULL mark is the one its write is about to give. A
  // plain column whose item the storage master writes leaves the item to
  // that write (the field classes that write otherwise keep storages of
  // their own). The field's flags are its storage's: the plain column
  // answers them without a dispatch, once for each field of every row.
  if (mStorageMaster)
    if (auto* column = ExactCast<FldStorage>(mStorage.get())) {
      if (column->HasFlags(kFieldFlagMethod)) return;
      column->GrowForWrittenRecord(count, mValue->get_IsNull());
      mChangeKind = kChange_Changed;
      return;
    }
  if (HasFlags(kFieldFlagMethod)) return;
  mStorage->GrowForNewRecord(count, mValue->get_IsNull());
  mChangeKind = kChange_Changed;
}

void Field_Imp::AppendNull(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return;
  GrowToTable();
  SetCurrentNull();
  WriteValueFrom(recID, *mValue);
}

void Field_Imp::RestorePrevious(uint32_t recID) {
  WriteValueFrom(recID, *mPrevValue);
  mChangeKind = kChange_WithPrevious;
}

void Field_Imp::ReadSavedValue(uint32_t recID) {
  ReadValueInto(recID, *mPrevValue);
  mStatistics.Increment(kFieldCounter_Read);
}

I_Value* Field_Imp::get_ValueForUpdate(EValueAccess access) {
  if (access == kValueAccess_ForUpdate) {
    if (!mDirty) mPrevValue->Assign(*mValue);
    mChangeKind = kChange_WithPrevious;
  } else {
    mChangeKind = kChange_Changed;
  }
  mDirty = true;
  return mValue.get();
}

bool Field_Imp::get_IsChanged() const {
  return mValue->Compare(*mPrevValue) != 0;
}

smart_ptr<I_Value> Field_Imp::get_OriginalValue(uint32_t recID) {
  I_TableEx* table = get_TableEx();
  if (!mDirty && recID != 0 && table && table->get_RecordExists(recID)) {
    if (HasFlags(kFieldFlagMethod)) {
      if (smart_ptr<I_Method> method = get_Method()) {
        struct Evaluating {
          I_Method& method;
          explicit Evaluating(I_Method& m) : method(m) { method.put_IsEvaluating(true); }
          ~Evaluating() { method.put_IsEvaluating(false); }
          Evaluating(Evaluating const&) = delete;
          Evaluating& operator=(Evaluating const&) = delete;
        } evaluating(*method);
        method->CalculateValue(recID, *mPrevValue);
      }
    } else {
      ReadValueInto(recID, *mPrevValue);
    }
  }
  return mPrevValue;
}

// ---- index keys

void Field_Imp::InsertIntoIndex(uint32_t recID, bool usePrevious) {
  if (!mStorage || !HasFlags(kFieldFlagIndexed)) return;
  I_Index* index = mStorage->get_Index(false);
  if (!index) {
    // Made now, the index is filled from the column, this record included.
    mStorage->get_Index(true);
    return;
  }
  I_Value& value = usePrevious ? *mPrevValue : *mValue;
  if (HasFlags(kFieldFlagMethod))
    if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(recID, value);
  index->InsertKey(value, recID);
}

I_Index* Field_Imp::InsertKeyIfIndexed(uint32_t recID, bool usePrevious, bool uniqueOnly) {
  if (!KeepsKeysOnAdd(uniqueOnly)) return nullptr;
  bool const existed = mStorage->get_Index(false) != nullptr;
  InsertIntoIndex(recID, usePrevious);
  return existed ? mStorage->get_Index(false) : nullptr;
}

void Field_Imp::RemoveFromIndex(uint32_t recID, bool usePrevious) {
  if (!mStorage || !HasFlags(kFieldFlagIndexed)) return;
  I_Value& value = usePrevious ? *mPrevValue : *mValue;
  if (HasFlags(kFieldFlagMethod))
    if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(recID, value);
  if (I_Index* index = mStorage->get_Index(true)) index->RemoveKey(value, recID);
}

int32_t Field_Imp::get_IndexKind(bool forceNotUnique) const {
  return forceNotUnique || !HasFlags(kFieldFlagUnique) ? kIndexKind_NonUnique : kIndexKind_Unique;
}

void Field_Imp::DropIndexing() {
  put_IndexHashed(false);
  put_Indexed(false);
  put_Unique(false);
  // A primary key would index the field again: it goes too.
  if (I_Constraint* key = FindOwnConstraint(kConstraint_PrimaryKey))
    if (I_TableEx* table = get_TableEx())
      static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId))
          ->RemoveConstraint(key);
}

// ---- what the column storage asks

bool Field_Imp::get_IsEncrypted() const {
  return Encryptable_Imp::get_IsEncrypted();
}

bool Field_Imp::get_IsKeyUsable() const {
  return get_IsKeyValid();
}

void Field_Imp::ApplyEncryptionToFile(I_File* file) {
  if (!file || !get_IsEncrypted()) return;
  // Only a file inside a volume is encrypted by the page cache; a file in
  // memory keeps its bytes as they are.
  auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
  if (!embedded) return;
  embedded->put_UserFlag(true);
  embedded->put_Encryptor(get_Encryptor(0), 0);
  embedded->put_Encryptor(get_Encryptor(1), 1);
}

void Field_Imp::DetachFromUsed() {
  DropUsed(kDefaultExpressionUse);
}

I_Localizable* Field_Imp::get_Localizable() const {
  return static_cast<I_Localizable*>(QueryInterface(kIID_Localizable));
}

uint32_t Field_Imp::get_ColumnItemSize() const {
  // get_CurrentValue is the value get_Value hands out, in every field class.
  I_Value* value = get_CurrentValue();
  return value ? value->get_StorageSize() : 0;
}

String Field_Imp::get_TableName() const {
  I_Table* table = get_TablePtr();
  return table ? table->get_Name() : String();
}

int32_t Field_Imp::get_TableID() const {
  I_TableEx* table = get_TableEx();
  return table ? table->get_ID() : 0;
}

uint32_t Field_Imp::get_TableRecordCount() const {
  I_TableEx* table = get_TableEx();
  return table ? table->get_RecordCount() : 0;
}

uint32_t Field_Imp::get_TablePhysicalRecordCount() const {
  // Asked on every key search: a table of its own records answers without
  // the virtual call.
  if (Table* stored = ExactCast<Table>(mRecord ? mRecord->get_Table() : nullptr))
    return stored->Table::get_PhysicalRecordCount();
  I_TableEx* table = get_TableEx();
  return table ? table->get_PhysicalRecordCount() : 0;
}

smart_ptr<BitSet> Field_Imp::SelectAllTableRecords() const {
  I_TableEx* table = get_TableEx();
  const uint32_t physical = table ? table->get_PhysicalRecordCount() : 0;
  if (physical == 0) return nullptr;
  smart_ptr<BitSet> records(new BitSet(physical));
  auto const* stored = dynamic_cast<Table const*>(table);
  if (stored && typeid(*stored) == typeid(Table)) {
    // A table of its own records hands out their map in one read, where a
    // question per record costs a call and a lock each. The map is copied:
    // the answer is the caller's to change.
    smart_ptr<I_Set> all = stored->SelectAllRecordIDs();
    if (all && all->get_Kind() == kBitSetKind &&
        static_cast<BitSet const&>(*all).get_MaxValue() == physical) {
      records->UnionInPlace(static_cast<BitSet const&>(*all));
    } else if (all) {
      smart_ptr<I_SetIterator> ids = all->MakeNewIterator();
      for (ID_TYPE id = ids ? ids->FirstItem() : 0; id != 0; id = ids->NextItem()) records->Append(id);
    }
  } else {
    for (uint32_t record = 1; record <= physical; ++record)
      if (table->get_RecordExists(record)) records->Append(record);
  }
  return records->get_IsEmpty() ? nullptr : records;
}

bool Field_Imp::get_TableRecordExists(uint32_t recID) const {
  I_TableEx* table = get_TableEx();
  return table && recID != 0 && recID <= get_TablePhysicalRecordCount() && table->get_RecordExists(recID);
}

bool Field_Imp::get_TableIndexChanges() const {
  // A table that leaves its non-unique indexes to a later rebuild must not
  // have one built meanwhile: it would miss the records added after it.
  I_TableEx* table = get_TableEx();
  auto const* stored = dynamic_cast<Table const*>(table);
  return table != nullptr && (!stored || stored->get_IndexChanges() || get_Unique());
}

uint32_t Field_Imp::get_RecordFieldPosition() const {
  return mRecord ? mRecord->get_FieldPosition(this) : 0;
}

namespace {

I_DatabaseEx* KernelSideOf(I_Database* database) {
  return database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
}

}  // namespace

void Field_Imp::RegisterIndex(I_Index* index) {
  if (I_DatabaseEx* database = KernelSideOf(get_DatabasePtr())) database->AddIndex(index);
}

void Field_Imp::UnregisterIndex(I_Index* index) {
  if (I_DatabaseEx* database = KernelSideOf(get_DatabasePtr())) database->RemoveIndex(index);
}

String Field_Imp::MakeUniqueIndexName(String const& name) {
  I_DatabaseEx* database = KernelSideOf(get_DatabasePtr());
  const ArrayOfIndexes* indexes = database ? database->get_Indexes() : nullptr;
  if (!indexes) return name;
  const bool exact = get_IdentsCaseSensitive();
  auto taken = [&](String const& candidate) {
    for (uint32_t i = 1; i <= indexes->get_Count(); ++i) {
      I_Index* index = indexes->get_ItemAt(i).get();
      if (index && StringCompare(index->get_IndexFileName(), candidate, exact) == 0) return true;
    }
    return false;
  };
  String candidate = name;
  for (uint32_t number = 1; taken(candidate); ++number) {
    candidate = name;
    candidate.addUInt(number);
  }
  return candidate;
}

uint32_t Field_Imp::get_NextTemporaryNumber() {
  // The database's counter of temporary objects runs down from -1.
  if (I_DatabaseEx* database = KernelSideOf(get_DatabasePtr()))
    return static_cast<uint32_t>(-static_cast<int64_t>(database->GetNextIndexID(true)));
  static uint32_t sWithoutDatabase = 0;
  return ++sWithoutDatabase;
}

// ---- encryption and consumers

void Field_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
  StGlobalEngineLock lock;
  if (mStorage) mStorage->Close();
  Encryptable_Imp::UseEncryptionKey(std::move(key));
  if (mStorage) mStorage->Open();
}

String Field_Imp::get_ConsumerName() const {
  String name(u"field '");
  if (I_Table* table = get_TablePtr()) {
    name += table->get_Name();
    name += u".";
  }
  name += mName;
  name += u"'";
  return name;
}

void Field_Imp::OnUsedReady() {
  if (!mDefaultExpression.isEmpty() && !mDefaultExpressionTree) {
    try {
      CompileDefaultExpression();
    } catch (xException const&) {
      // Reported when the default is used; the text stays for the next try.
    }
  }
  Consumer_Imp::OnUsedReady();
}

// ---- diagnosis

bool Field_Imp::DiagnoseToLocation(smart_ptr<I_Location> location, uint32_t level, Node_Explain* explain) {
  smart_ptr<I_OStream> stream;
  if (location) {
    // The report's path comes from the caller: it may lead only where callers may write.
    CheckCallerPath(location.get());
    smart_ptr<I_File> file = CreateOrOpenTextFile(location);
    smart_ptr<I_IStream> text(CreateTextStreamOnFile(file));
    if (text) stream = static_cast<I_OStream*>(text->QueryInterface(kIID_OStream));
  }
  return DiagnoseToStream(stream.get(), level, explain);
}

bool Field_Imp::DiagnoseToStream(I_OStream* stream, uint32_t level, Node_Explain* explain) {
  StExplainStep step(explain, DiagnoseEntryKind(), mName, DiagnoseEntryAction());
  return DiagnoseCommon(stream, level, step.get());
}

bool Field_Imp::DiagnoseCommon(I_OStream* stream, uint32_t level, Node_Explain* entry) {
  if (!DiagnoseHeader(stream, mValue ? mValue->get_TypeString("en_US") : String())) return true;
  return DiagnoseIndex(stream, level, entry);
}

String const& Field_Imp::DiagnoseEntryKind() {
  static String const kind(u"Field");
  return kind;
}

String const& Field_Imp::DiagnoseEntryAction() {
  static String const action(u"Diagnose");
  return action;
}

bool Field_Imp::DiagnoseHeader(I_OStream* stream, String const& typeName) {
  if (stream) {
    String header(u"Field: ");
    header += mName;
    header += u" , type ";
    header += typeName;
    stream->put(header.getBufferUtf8(), -1);
    stream->put('\n');
  }
  if (get_IsKeyValid()) return true;
  if (stream) {
    String warning(u"Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"");
    warning += mName;
    warning += u"\".";
    stream->put(warning.getBufferUtf8(), -1);
    stream->put('\n');
  }
  return false;
}

}  // namespace tqr
