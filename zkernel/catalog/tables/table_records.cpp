// The current record of a table, the moves between records and the record
// changes. A change runs its steps in a fixed order: the preconditions
// (storage open, not read-only, the client's encryption key), the
// statement-level then the row-level before-triggers, the constraints, the
// links, the record id, the field values, the indexes, the record lock, the
// last-added record id and the full-text indexes, then the after-triggers;
// a deletion asks the links first and lets them cascade or clear by their
// rules before the record goes.
#include <algorithm>
#include <bit>
#include <functional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/field_rename_texts.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

I_FieldEx* AsFieldEx(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

constexpr int32_t kMaxNameLength = 128;

bool IsTableName(String const& name) {
  if (name.isEmpty() || name.length() > kMaxNameLength) return false;
  char16_t const first = name.charAt(0);
  if (first == u'_') return true;
  if (pzu_isalpha && pzu_isalpha(first)) return true;
  if (pzu_isdigit && pzu_isdigit(first)) return true;
  return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') ||
         (first >= u'0' && first <= u'9');
}

// The fields a deletion reads from the record buffer, into `keys`; null when
// it may read any field. `fields` is the buffer's list of the table's own.
// A deletion that leaves out the links' rules (`linksWalked` false) reads
// no field for them.
ArrayOfFields const* KeyFieldsOf(Table const& table, std::span<Record_Imp::UserField const> fields,
                                 ArrayOfFields& keys, bool linksWalked) {
  if ((linksWalked && table.get_LinkCount() != 0) || table.get_MethodFieldCount() != 0 ||
      table.get_CompoundIndexCount() != 0)
    return nullptr;
  for (Record_Imp::UserField const& user : fields) {
    I_Field* field = user.field;
    if (!field) continue;
    // A pointer field is a link of its own.
    if (linksWalked && field->get_Type() == kTypeObjectPtr) return nullptr;
    // The kernel's own fields answer from their flags, without the lock
    // the public question takes, at every record deleted.
    bool const keyed = user.own ? user.own->KeepsKeysOnAdd(false) || user.own->KeepsKeysOnAdd(true)
                                : field->get_Indexed() || field->get_Unique();
    if (keyed) keys.AddItem(smart_ptr<I_Field>(field));
  }
  return &keys;
}

}  // namespace

// Every record change passes here: a table known to keep no full-text
// index pays no call for it.
inline void Table::TellFullText(uint32_t recID, uint8_t change) {
  if (mFullText && mFullText->KnownToHaveNone()) return;
  TellFullTextIndexes(recID, change);
}

// ---- the storage's record walks

uint32_t Table::StorageFirst() {
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) return separate->FirstRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->FirstRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->FirstRecordID();
  return 0;
}

uint32_t Table::StorageLast() {
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) return separate->LastRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->LastRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->LastRecordID();
  return 0;
}

uint32_t Table::StorageNext() {
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) return separate->NextRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->NextRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->NextRecordID();
  return 0;
}

uint32_t Table::StoragePrev() {
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) return separate->PrevRecordID();
  if (auto* array = dynamic_cast<TableStorage_ArraySet*>(mStorage.get())) return array->PrevRecordID();
  if (auto* join = dynamic_cast<TableStorage_Join_Array*>(mStorage.get())) return join->PrevRecordID();
  return 0;
}

// ---- the current record

void Table::LoadCurrentRecord() {
  LoadCurrentRecord(nullptr);
}

void Table::LoadCurrentRecord(ArrayOfFields const* fields) {
  if (!mRecord || mRecord->get_RecID() == 0) return;
  ThrowIfNoValidKey();
  mRecord->LoadRecord(fields);
}

bool Table::SetCurrent(uint32_t recID, ArrayOfFields const* fields) {
  mRecord->put_RecID(recID);
  if (recID == 0) return false;
  // A derived table loads its rows its own way.
  if (fields)
    LoadCurrentRecord(fields);
  else
    LoadCurrentRecord();
  return true;
}

bool Table::FirstRecordFields(ArrayOfFields const* fields) {
  if (get_RecordCount() == 0) {
    mRecord->put_RecID(0);
    return false;
  }
  uint32_t const id = StorageFirst();
  return id != 0 && SetCurrent(id, fields);
}

bool Table::LastRecordFields(ArrayOfFields const* fields) {
  if (get_RecordCount() == 0) {
    mRecord->put_RecID(0);
    return false;
  }
  uint32_t const id = StorageLast();
  return id != 0 && SetCurrent(id, fields);
}

bool Table::NextRecordFields(ArrayOfFields const* fields) {
  uint32_t const current = mRecord->get_RecID();
  // The last record id in use has nothing behind it: the storage is not asked.
  if (current == 0 || current == get_PhysicalRecordCount()) return false;
  uint32_t const id = StorageNext();
  return id != 0 && SetCurrent(id, fields);
}

bool Table::PrevRecordFields(ArrayOfFields const* fields) {
  uint32_t const current = mRecord->get_RecID();
  if (current == 0 || current == 1) return false;
  uint32_t const id = StoragePrev();
  return id != 0 && SetCurrent(id, fields);
}

bool Table::put_RecIDFields(uint32_t recID, ArrayOfFields const* fields) {
  if (recID == 0) {
    mRecord->put_RecID(0);
    return false;
  }
  // A record that does not exist leaves the current record as it was.
  if (!get_RecordExists(recID)) return false;
  return LoadExistingRecord(recID, fields);
}

bool Table::LoadExistingRecord(uint32_t recID, ArrayOfFields const* fields) {
  if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get())) separate->GoToRecordID(recID);
  return SetCurrent(recID, fields);
}

bool Table::FirstRecord() {
  StGlobalEngineLock lock;
  return FirstRecordFields(nullptr);
}

bool Table::LastRecord() {
  StGlobalEngineLock lock;
  return LastRecordFields(nullptr);
}

bool Table::NextRecord() {
  StGlobalEngineLock lock;
  return NextRecordFields(nullptr);
}

bool Table::PrevRecord() {
  StGlobalEngineLock lock;
  return PrevRecordFields(nullptr);
}

bool Table::put_RecID(uint32_t recID) {
  StGlobalEngineLock lock;
  return put_RecIDFields(recID, nullptr);
}

bool Table::get_BOF() const {
  StGlobalEngineLock lock;
  if (get_RecordCount() == 0) return true;
  auto* separate = ExactCast<TableStorage_Separate>(mStorage.get());
  if (!separate) return get_RecID() == 0;
  // The first record in use is the lowest id with its bit set.
  smart_ptr<BitSet> records = separate->get_Records();
  smart_ptr<I_SetIterator> walk = records ? records->MakeNewIterator() : nullptr;
  return walk && walk->First() && **walk == get_RecID();
}

bool Table::get_EOF() const {
  StGlobalEngineLock lock;
  if (get_RecordCount() == 0) return true;
  auto* separate = ExactCast<TableStorage_Separate>(mStorage.get());
  if (!separate) return false;
  // The last record in use is the physical count.
  return get_RecID() == separate->get_PhysicalRecordCount();
}

uint64_t Table::get_OID() const {
  return (static_cast<uint64_t>(static_cast<uint32_t>(mId)) << 32) | mRecord->get_RecID();
}

bool Table::put_OID(uint64_t) {
  StGlobalEngineLock lock;
  mRecord->put_RecID(0);
  return false;
}

void Table::SetBlank(EValueAccess access) {
  StGlobalEngineLock lock;
  if (mRecord) mRecord->SetBlank(access);
}

// ---- the name

void Table::put_Name(const String& name) {
  StGlobalEngineLock lock;
  if (!get_IsTemporary() && mDatabase && mDatabase->get_IsOpen()) ThrowIfReadOnly();
  if (!IsTableName(name)) throw xTableError(ERR_TABLE_BAD_NAME, name.c_str());
  bool const caseSensitive = mDatabase && mDatabase->get_IdentsCaseSensitive();
  if (StringCompare(name, mName, caseSensitive) == 0) return;
  if (mDatabase) CheckTableNameIsUnique(*mDatabase, name);
  // The stored texts of the checks and formulas that qualify a field by the
  // table's name follow it to the new name, or they would not compile when
  // the database opens.
  FieldRenameInTexts texts(*this, caseSensitive);
  String const oldName = mName;
  // The new texts are compiled against the table already answering to its
  // new name.
  mName = name;
  try {
    texts.Prepare(oldName, name);
  } catch (...) {
    mName = oldName;
    throw;
  }
  // All or nothing: every text was made and checked above; a store that
  // fails now puts back what was stored, so that the schema never holds the
  // new name beside a text that still qualifies by the old one (which would
  // not compile when the database opens).
  try {
    if (mDatabase) StoreName(name);
    texts.Commit();
  } catch (xException const&) {
    mName = oldName;
    // The old texts compile again only under the old name.
    texts.Restore();
    if (mDatabase) {
      try {
        StoreName(oldName);
      } catch (xException const&) {
        // The failure that stopped the rename goes on below and says why
        // the schema could not be written.
      }
    }
    throw;
  }
  // The database finds the entry to move under the name the table has now.
  mName = oldName;
  if (mDatabase) mDatabase->RenameTable(this, name);
  mName = name;
  RenameConstraintsOfFieldFlags();
  NotifyGoods();
  // A view names the table in its text: it no longer reads this table, and
  // must not keep it from being dropped.
  ResetViewConsumers();
}

void Table::CheckWritable() const {
  if (mStorage && mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY, mName.getBufferUtf8());
}

// ---- the links' steps

void Table::CheckLinksOnAdd() {
  CheckLinksAllowUpdate(0);
}

void Table::CheckLinksOnUpdate(uint32_t recID) {
  CheckLinksAllowUpdate(recID);
}

void Table::CheckLinksOnDelete(uint32_t recID) {
  CheckLinksAllowDeletion(recID);
}

void Table::DeleteLinkedRecordsOf(uint32_t recID) {
  DeleteLinkedRecordsOfLinks(recID);
}

void Table::UpdateLinkedRecordsOf(uint32_t recID) {
  UpdateLinkedRecordsOfLinks(recID);
}

void Table::DeleteAllLinkedRecordsOf() {
  DeleteAllLinkedRecordsOfLinks();
}

// ---- adding

uint32_t Table::AddRecord() {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  FireTrigger(kTriggerEvent_Insert, kTriggeredTime_Before, false, 0);
  uint32_t const recID = AddRecordWithRowTriggers();
  FireTrigger(kTriggerEvent_Insert, kTriggeredTime_After, false, 0);
  mStatistics.Increment(Table_Statistics::kAddRecord);
  return recID;
}

uint32_t Table::AddRecordWithRowTriggers() {
  if (mOccupiedSlots == 0) return AddRecordNoTriggers();
  // The new record has no id yet.
  FireTrigger(kTriggerEvent_Insert, kTriggeredTime_Before, true, 0);
  uint32_t const recID = AddRecordNoTriggers();
  if (get_HasTrigger(kTriggerEvent_Insert, kTriggeredTime_After, true)) {
    try {
      CheckWritable();
      FireTrigger(kTriggerEvent_Insert, kTriggeredTime_After, true, recID);
    } catch (...) {
      // The caller learns that nothing was added, so the record must not
      // stay behind its failed trigger.
      if (get_RecordExists(recID)) DeleteRecordNoTriggers(recID, false);
      throw;
    }
  }
  return recID;
}

uint32_t Table::AddRecordBare() {
  return AddRecordBareAt(0);
}

uint32_t Table::AddRecordBareAt(uint32_t wanted) {
  auto* separate = ExactCast<TableStorage_Separate>(mStorage.get());
  if (!separate) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "AddRecord for this table");
  // The id is taken first so that every field's column reaches it.
  uint32_t const recID = wanted != 0 ? wanted : separate->FindFreeRecordID();
  separate->AddRecordID(recID);
  NoteDataChange();
  uint32_t const previous = mRecord->get_RecID();
  uint32_t const physical = separate->get_PhysicalRecordCount();
  try {
    for (Record_Imp::UserField const& user : mRecord->get_UserFields())
      if (user.stored) user.face->GrowForNewRecord(physical);
    mRecord->put_RecID(recID);
    mRecord->StoreNewRecord();
  } catch (...) {
    // A record whose values could not all be written is no record.
    separate->DeleteRecordID(recID);
    mRecord->CancelNewRecord();
    mRecord->put_RecID(previous);
    throw;
  }
  try {
    for (smart_ptr<I_Field> const& calculated : mCalculated)
      if (I_FieldEx* field = AsFieldEx(calculated.get())) field->ReadValue(recID);
  } catch (...) {
    // A formula that fails over the stored values leaves no record behind:
    // nothing has noted it yet, so no undo of the statement would find it.
    separate->DeleteRecordID(recID);
    mRecord->put_RecID(previous);
    throw;
  }
  separate->GoToRecordID(recID);
  return recID;
}

uint32_t Table::AddRecordNoTriggers() {
  if (mHasDeclaredNotNull) RefuseDeclaredNulls(nullptr);
  CheckConstraintsOnAdd();
  CheckLinksOnAdd();
  uint32_t const recID = AddRecordBare();
  NoteAddedRecord(recID);
  IndexAddedRecord(recID);
  put_LastAddedRecIDs({recID, recID});
  TellFullText(recID, kFtsChange_Add);
  return recID;
}

namespace {
// The database's last added record is a user's: the rows the schema keeps
// in system tables and the rows of query results are no one's inserts.
bool CountsForDatabase(I_DatabaseEx const* database, ETableKind kind) {
  return database && (kind == kTblPermanent || kind == kTblTemporary);
}
}  // namespace

LastAddedRecIDs Table::get_LastAddedRecIDs() {
  StGlobalEngineLock lock;
  return {SelectClientLastAdded().mLastRecID,
          CountsForDatabase(mDatabase, mKind) ? mDatabase->get_LastInserted_RecID() : 0};
}

void Table::put_LastAddedRecIDs(LastAddedRecIDs ids) {
  SelectClientLastAdded().mLastRecID = ids.table;
  if (CountsForDatabase(mDatabase, mKind)) mDatabase->put_LastInserted_RecID(ids.database);
}

bool Table::PutBackRecord(uint32_t recID) {
  StGlobalEngineLock lock;
  if (recID == 0 || get_RecordExists(recID)) return false;
  CheckWritable();
  AddRecordBareAt(recID);
  IndexAddedRecord(recID);
  TellFullText(recID, kFtsChange_Add);
  return true;
}

void Table::IndexAddedRecord(uint32_t recID) {
  try {
    // The lock words live in the temporary file, which may fail to grow
    // like any other.
    if (auto* separate = ExactCast<TableStorage_Separate>(mStorage.get()))
      if (smart_ptr<Lock_File> locks = separate->get_LockFile(false)) locks->WriteLockWord(recID, 0);
    UpdateIndexesOnAdd(recID);
  } catch (...) {
    // A record that is not locked and indexed like the others would be
    // found by some searches and not by others: it goes again, and the
    // caller learns that nothing was added.
    MarkRecordDeleted(recID);
    mRecord->put_RecID(0);
    throw;
  }
}

void Table::WriteBackRecord(uint32_t recID) {
  StGlobalEngineLock lock;
  if (recID == 0) recID = mRecord->get_RecID();
  if (!get_RecordExists(recID)) return;
  std::vector<I_FieldEx*> const changed = ChangedFields();
  if (changed.empty()) return;
  uint32_t const previous = mRecord->get_RecID();
  mRecord->put_RecID(recID);
  try {
    for (I_FieldEx* field : changed) field->ReadSavedValue(recID);
    WriteChangedValues(recID, changed);
  } catch (...) {
    mRecord->put_RecID(previous);
    throw;
  }
  mRecord->put_RecID(previous);
  TellFullText(recID, kFtsChange_Update);
}

// ---- changing

std::vector<I_FieldEx*> Table::ChangedFields(BitSet* positions) const {
  std::vector<I_FieldEx*> changed;
  uint16_t const count = get_FieldCount();
  changed.reserve(count);
  // Every change of a record asks: the buffer's list of the table's own
  // fields, in their positions, knows each one's face and whether it keeps
  // a value, so only the marks are asked, those of the kernel's own field
  // class without a call.
  std::span<Record_Imp::UserField const> const listed =
      mRecord ? mRecord->get_UserFields() : std::span<Record_Imp::UserField const>();
  if (listed.size() == count) {
    for (size_t i = 0; i < listed.size(); ++i)
      if (Record_Imp::UserField const& user = listed[i];
          user.stored && (user.own ? user.own->HoldsChange() : user.field->get_IsDirty())) {
        changed.push_back(user.face);
        if (positions) positions->Append(static_cast<uint32_t>(i + 1));
      }
    return changed;
  }
  for (uint16_t i = 1; i <= count; ++i) {
    // The kernel face only of a field that changed.
    I_Field* plain = get_FieldPtr(i);
    if (!plain || !plain->get_IsDirty() || plain->get_IsMethod()) continue;
    if (I_FieldEx* field = AsFieldEx(plain)) {
      changed.push_back(field);
      if (positions) positions->Append(i);
    }
  }
  return changed;
}

// The keys computed from the record go before it takes its new values;
// a failure puts the old values back with the keys they stand for.
void Table::WriteChangedValues(uint32_t recID, std::vector<I_FieldEx*> const& changed) {
  NoteWrittenValues(recID, changed);
  // One pointer to the whole state keeps the callable inside std::function
  // (a capture of several references would take a heap block per record).
  struct Write {
    Table& table;
    std::vector<I_FieldEx*> const& changed;
    uint32_t recID;
  } const state{*this, changed, recID};
  auto const write = [&state] {
    for (I_FieldEx* field : state.changed) field->WriteValue(state.recID);
    for (smart_ptr<I_Field> const& calculated : state.table.mCalculated)
      if (I_FieldEx* field = AsFieldEx(calculated.get())) field->ReadValue(state.recID);
    // The marks say which fields changed until the change ends.
    for (I_FieldEx* field : state.changed) field->put_IsDirty(true);
  };
  // Most changes move no key: their values are written as they are, and
  // the old ones put back when a write fails, without the walk over every
  // field of the table that the index upkeep makes.
  if (WriteMovesKeys(changed)) {
    UpdateIndexesOnUpdate(recID, write);
  } else {
    try {
      write();
    } catch (...) {
      for (I_FieldEx* field : changed) field->RestorePrevious(recID);
      throw;
    }
  }
  for (I_FieldEx* field : changed) field->put_IsDirty(false);
}

void Table::UpdateRecordCore(uint32_t recID, std::vector<I_FieldEx*> const& changed) {
  UpdateRecordCore(recID, changed, nullptr);
}

void Table::UpdateRecordCore(uint32_t recID, std::vector<I_FieldEx*> const& given,
                             CheckedSetKeys const* checkedSet) {
  uint32_t const previous = mRecord->get_RecID();
  mRecord->put_RecID(recID);
  // The caller's list, unless a before-trigger lengthened it: a record of a
  // set copies no list.
  std::vector<I_FieldEx*> assigned;
  std::vector<I_FieldEx*> const* list = &given;
  try {
    // The stored values become the old ones: the index upkeep takes the old
    // keys from them, and a failed write puts them back.
    for (I_FieldEx* field : given) field->ReadSavedValue(recID);
    if (get_HasTrigger(kTriggerEvent_Update, kTriggeredTime_Before, true)) {
      FireRowUpdateTrigger(kTriggeredTime_Before, recID, given);
      // The trigger may have assigned further fields: they are written and
      // checked with the others.
      assigned = ChangedFields();
      for (I_FieldEx* field : assigned)
        if (std::find(given.begin(), given.end(), field) == given.end()) field->ReadSavedValue(recID);
      list = &assigned;
    }
    std::vector<I_FieldEx*> const& changed = *list;
    if (get_HasTrigger(kTriggerEvent_Update, kTriggeredTime_After, true))
      KeepOldCalculatedValues(recID, changed);
    if (mHasDeclaredNotNull) RefuseDeclaredNulls(&changed);
    if (checkedSet) {
      FollowUpCheckedSetUpdate(recID, *checkedSet);
    } else {
      CheckConstraintsOnUpdate(recID);
      CheckLinksOnUpdate(recID);
    }
    UpdateLinkedRecordsOf(recID);
    WriteChangedValues(recID, changed);
  } catch (...) {
    mRecord->put_RecID(previous);
    throw;
  }
  mRecord->put_RecID(previous);
  TellFullText(recID, kFtsChange_Update);
  FireRowUpdateTrigger(kTriggeredTime_After, recID, *list);
}

void Table::UpdateRecord(uint32_t recID) {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  FireTrigger(kTriggerEvent_Update, kTriggeredTime_Before, false, 0);
  UpdateRecordWithRowTriggers(recID);
  FireTrigger(kTriggerEvent_Update, kTriggeredTime_After, false, 0);
  mStatistics.Increment(Table_Statistics::kUpdateRecord);
}

void Table::UpdateRecordWithRowTriggers(uint32_t recID) {
  if (recID == 0) recID = mRecord->get_RecID();
  if (!get_RecordExists(recID)) return;
  std::vector<I_FieldEx*> const changed = ChangedFields();
  if (!changed.empty()) UpdateRecordCore(recID, changed, nullptr);
}

void Table::UpdateFieldOfCurrentRecord(I_Field* field, bool skipChecks, bool skipCalculated,
                                       bool skipIndexes) {
  I_FieldEx* fieldEx = AsFieldEx(field);
  if (!fieldEx) return;
  uint32_t const recID = mRecord->get_RecID();
  // Only a record that exists has values to read for the trigger.
  bool const exists = get_RecordExists(recID);
  if (exists)
    FireRowUpdateTrigger(kTriggeredTime_Before, recID, {fieldEx});
  else
    FireTrigger(kTriggerEvent_Update, kTriggeredTime_Before, true, recID);
  if (!exists) {
    field->put_IsDirty(false);
    return;
  }
  if (!field->get_IsDirty()) return;
  if (!field->get_IsMethod()) {
    if (fieldEx->get_ChangeKind() != kChange_WithPrevious)
      throw xFieldError(ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE, field->get_Name().c_str());
    if (!fieldEx->get_IsChanged()) {
      field->put_IsDirty(false);
      return;
    }
  }
  // The steps read the change marks: only this field's counts meanwhile.
  std::vector<I_Field*> others;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* other = get_FieldPtr(i); other && other != field && other->get_IsDirty()) {
      other->put_IsDirty(false);
      others.push_back(other);
    }
  auto restoreMarks = [&others] {
    for (I_Field* other : others) other->put_IsDirty(true);
  };
  try {
    if (mHasDeclaredNotNull) {
      std::vector<I_FieldEx*> const written{fieldEx};
      RefuseDeclaredNulls(&written);
    }
    if (!skipChecks) {
      CheckConstraintsOnUpdate(recID);
      CheckLinksOnUpdate(recID);
    }
    UpdateLinkedRecordsOf(recID);
    NoteWrittenValues(recID, {fieldEx});
    auto write = [&] {
      fieldEx->WriteValue(recID);
      if (!skipCalculated)
        for (smart_ptr<I_Field> const& calculated : mCalculated)
          if (I_FieldEx* calculatedEx = AsFieldEx(calculated.get())) calculatedEx->ReadValue(recID);
      field->put_IsDirty(true);
    };
    if (!skipIndexes) {
      // The keys computed from the record go before it takes its new value;
      // a failure puts the old value back with the keys it stands for.
      UpdateIndexesOnUpdate(recID, write);
    } else {
      try {
        write();
      } catch (...) {
        fieldEx->RestorePrevious(recID);
        throw;
      }
    }
  } catch (...) {
    restoreMarks();
    throw;
  }
  field->put_IsDirty(false);
  restoreMarks();
  FireRowUpdateTrigger(kTriggeredTime_After, recID, {fieldEx});
  TellFullText(recID, kFtsChange_Update);
}

// ---- deleting

uint32_t Table::MarkRecordDeleted(uint32_t recID) {
  auto* separate = ExactCast<TableStorage_Separate>(mStorage.get());
  if (!separate) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DeleteRecord for this table");
  NoteDataChange();
  return separate->DeleteRecordID(recID);
}

uint32_t Table::DeleteRecordNoTriggers(uint32_t recID) {
  return DeleteRecordNoTriggers(recID, true);
}

uint32_t Table::DeleteRecordNoTriggers(uint32_t recID, bool withLinkedRecords, bool known) {
  // The record buffer gives the keys that leave the indexes (and go back to
  // them when the deletion fails); nothing else of the deletion reads it,
  // unless a link rule or a calculated or compound key reaches further
  // fields. A change journal keeps its own copy of the whole record.
  bool loaded = false;
  // The same fields are the only ones whose keys leave the indexes: their
  // flags are asked once. A list is known only where no link rule runs
  // between the load and the removal, so nothing there drops a field.
  I_Field* keys[8];
  size_t keyCount = 0;
  bool keysKnown = false;
  {
    // The list holds the fields only while they load, whatever the load
    // throws.
    struct EmptiedAfterLoad {
      ArrayOfFields& keys;
      ~EmptiedAfterLoad() { keys.Clear(); }
    } const emptied{mDeletionKeys};
    ArrayOfFields const* const list =
        KeyFieldsOf(*this, mRecord ? mRecord->get_UserFields() : std::span<Record_Imp::UserField const>(),
                    mDeletionKeys, withLinkedRecords);
    if (list && list->get_Count() <= std::size(keys)) {
      keysKnown = true;
      for (uint32_t i = 1; i <= list->get_Count(); ++i) keys[keyCount++] = list->get_ItemAt(i).get();
    }
    loaded = known && recID != 0 ? LoadExistingRecord(recID, list) : put_RecIDFields(recID, list);
  }
  if (withLinkedRecords) DeleteLinkedRecordsOf(recID);
  // Loaded means there; since then only a cascade of a link can have taken it.
  if (!loaded || (withLinkedRecords && get_LinkCount() != 0 && !get_RecordExists(recID))) return 0;
  NoteGoingRecord(recID);
  {
    struct KeysForRemoval {
      std::span<I_Field* const>& known;
      ~KeysForRemoval() { known = {}; }
    } const removal{mDeletionKeyFields};
    if (keysKnown) mDeletionKeyFields = std::span<I_Field* const>(keys, keyCount);
    UpdateIndexesOnDelete(recID);
  }
  uint32_t next = 0;
  try {
    next = MarkRecordDeleted(recID);
  } catch (xException const&) {
    // A record the storage kept keeps its keys too: they go back from the
    // record buffer, which still holds its values, or searches by an index
    // would no longer find it.
    if (get_RecordExists(recID)) {
      if (mDeletionBatch && mDeletionBatch->last == recID)
        mDeletionBatch->DropLast();
      else
        UpdateIndexesOnAdd(recID);
    }
    throw;
  }
  TrimLockWords();
  DeleteRecordKeyValues(recID);
  TellFullText(recID, kFtsChange_Delete);
  return next;
}

uint32_t Table::DeleteOneRecord(uint32_t recID) {
  if (recID == 0) recID = mRecord->get_RecID();
  if (recID == 0) throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::string("0"), mName.getBufferUtf8());
  FireTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, true, recID);
  CheckConstraintsOnDelete(recID);
  CheckLinksOnDelete(recID);
  uint32_t const next = DeleteRecordNoTriggers(recID);
  mRecord->put_RecID(next);
  if (next != 0) LoadCurrentRecord();
  // The record that became current, not the deleted one.
  FireTrigger(kTriggerEvent_Delete, kTriggeredTime_After, true, next);
  return next;
}

void Table::LoadGoingRecord(uint32_t recID) {
  put_RecIDFields(recID, nullptr);
  // The row triggers read OLD from the old values, which a change before
  // left with another record's.
  if (mRecord) mRecord->LoadOldValues(nullptr);
}

void Table::DeleteRecord(uint32_t recID) {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  if (recID != 0 && !get_RecordExists(recID)) CheckRecordExists(recID);
  // Row triggers see the values of the record that goes, as NEW and OLD.
  if (uint32_t const going = recID != 0 ? recID : mRecord->get_RecID();
      (get_HasTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, true) ||
       get_HasTrigger(kTriggerEvent_Delete, kTriggeredTime_After, true)) &&
      going != 0 && get_RecordExists(going))
    LoadGoingRecord(going);
  FireTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, false, 0);
  DeleteOneRecord(recID);
  FireTrigger(kTriggerEvent_Delete, kTriggeredTime_After, false, 0);
  mStatistics.Increment(Table_Statistics::kDeleteRecord);
}

void Table::DeleteRecordsWithTheirDependents(std::span<uint32_t const> records) {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  if (get_TriggerCount() != 0)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "records deleted past the triggers of their table");
  // Each record's rules were met by the caller's list: asking the links
  // again would search each record's dependents and load it twice more.
  DeletionKeys batch;
  mDeletionBatch = &batch;
  try {
    for (uint32_t const id : records) {
      if (!get_RecordExists(id)) continue;
      DeleteRecordNoTriggers(id, false, true);
      mStatistics.Increment(Table_Statistics::kDeleteRecord);
    }
  } catch (...) {
    // The records gone so far take their keys with them.
    mDeletionBatch = nullptr;
    RemoveBatchedKeys(batch);
    throw;
  }
  mDeletionBatch = nullptr;
  RemoveBatchedKeys(batch);
  mRecord->put_RecID(0);
}

std::vector<uint32_t> Table::RecordIDsOf(smart_ptr<I_Set> const& set) const {
  // An empty set selects nothing: a search that found no record must not
  // reach every record. The caller's set is read where it is, uncopied.
  if (set) return IDsOf(set);
  return IDsOf(SelectAllRecordIDs());
}

std::vector<uint32_t> Table::IDsOf(smart_ptr<I_Set> const& set) {
  std::vector<uint32_t> ids;
  if (!set) return ids;
  // A search by key gives a list of ids, read in place: an iterator would
  // take a heap block for each statement.
  if (auto const* list = ExactCast<ArraySet const>(set.get())) {
    ids.assign(list->begin(), list->begin() + list->get_Count());
  } else if (auto const* bits = ExactCast<BitSet const>(set.get())) {
    // A map of bits is read in place, ascending and once each already, a
    // byte at a time: byte n holds ids 8n + 1 to 8n + 8, the lowest bit
    // first. An iterator's step for each id cost more than the rest of a
    // search that finds thousands.
    Bits const& map = bits->get_Bits();
    ids.reserve(map.get_Count());
    uint8_t const* const bytes = map.get_ArrayPtr();
    uint32_t const last = map.get_MaxValue();
    for (uint32_t n = 0; n < map.get_Size(); ++n)
      for (unsigned byte = bytes[n]; byte != 0; byte &= byte - 1) {
        uint32_t const id = 8 * n + static_cast<uint32_t>(std::countr_zero(byte)) + 1;
        if (id > last) return ids;
        ids.push_back(id);
      }
    return ids;
  } else if (smart_ptr<I_SetIterator> walk = set->MakeNewIterator()) {
    for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
  }
  // A search by key mostly finds one record.
  if (ids.size() < 2) return ids;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void Table::CheckRecordsDeletable(std::vector<uint32_t> const& records) {
  // The records were there when the caller listed them: only its statement
  // trigger, which ran since, can have taken one; the checks take none.
  bool const mayHaveGone = get_HasTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, false);
  for (uint32_t id : records) {
    CheckCancellationPeriodically();
    if (mayHaveGone && !get_RecordExists(id)) continue;
    CheckConstraintsOnDelete(id);
    CheckLinksOnDelete(id);
  }
}

void Table::DeleteAllRecords(smart_ptr<I_Set> set) {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  std::vector<uint32_t> ids = RecordIDsOf(set);
  std::erase_if(ids, [this](uint32_t id) { return !get_RecordExists(id); });
  // A cancel stops the deletion before its first record goes, and later
  // only while a journal notes each record, so that the statement can put
  // back what went.
  CheckCancellation();
  bool const cancellable = ChangeJournal::Current() != nullptr;
  if (get_HasTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, true) ||
      get_HasTrigger(kTriggerEvent_Delete, kTriggeredTime_After, true)) {
    // Record by record, each between its row triggers.
    FireTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, false, 0);
    for (uint32_t id : ids) {
      if (cancellable) CheckCancellationPeriodically();
      // A trigger or a cascade may have taken it already.
      if (!get_RecordExists(id)) continue;
      LoadGoingRecord(id);
      DeleteOneRecord(id);
    }
    mRecord->put_RecID(0);
    FireTrigger(kTriggerEvent_Delete, kTriggeredTime_After, false, 0);
    return;
  }
  FireTrigger(kTriggerEvent_Delete, kTriggeredTime_Before, false, 0);
  // Every record may refuse before the first one goes.
  CheckRecordsDeletable(ids);
  // All of them: each link applies its rule to the whole table at once.
  bool const all = ids.size() == get_RecordCount();
  if (all) DeleteAllLinkedRecordsOf();
  // A cascade of a link over the table itself may have taken a record
  // already, and so may the statement trigger, which ran since the records
  // were listed; without either only the deletion of its own record takes
  // one, and the list holds each record once.
  bool const linked = get_LinkCount() != 0;
  bool const listedStand = !linked && get_TriggerCount() == 0;
  for (uint32_t id : ids) {
    if (cancellable) CheckCancellationPeriodically();
    if (listedStand)
      DeleteRecordNoTriggers(id, !all, true);
    else if (!linked || get_RecordExists(id))
      DeleteRecordNoTriggers(id, !all, linked);
  }
  mRecord->put_RecID(0);
  FireTrigger(kTriggerEvent_Delete, kTriggeredTime_After, false, 0);
}

void Table::MoveEmptyResultTo(EStorageType type) {
  StGlobalEngineLock lock;
  if (type == mStorageType) return;
  auto* storage = dynamic_cast<TableStorage_Imp*>(mStorage.get());
  if (mKind != kTblResultTable || !storage || get_RecordCount() != 0)
    throw xTableError(ERR_TABLE_ERROR, "only an empty result table moves its files");
  storage->MoveFilesTo(type);
  mStorageType = type;
  mRecord->put_RecID(0);
}

}  // namespace tqr
