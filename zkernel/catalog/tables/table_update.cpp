// The operations of a table on many records at once: the set-wise update,
// which writes the fields marked changed into every record of a set, the
// truncation, which empties the table with its indexes and stores, and the
// flush.
//
// The set-wise update goes record by record with the row-level triggers
// when a row-level update trigger exists (or a changed field is read by an
// indexed calculated field); then each record is checked after its
// before-trigger ran, so that what the trigger assigns is checked too.
// Without row-level triggers every record of the set is checked before the
// first one is written.
#include <algorithm>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

// The column storage of a stored field; null for others.
FldStorage* ColumnOf(I_Field& field) {
  auto* kernel = dynamic_cast<Field_Imp*>(&field);
  return kernel ? dynamic_cast<FldStorage*>(kernel->get_Storage().get()) : nullptr;
}

// The members of a set of positions, ascending. No iterator: it would take
// a reference to a set that may live on the stack.
std::vector<uint16_t> MembersOf(BitSet const* set) {
  std::vector<uint16_t> members;
  if (!set) return members;
  for (uint32_t n = 1; n <= set->get_Count(); ++n)
    members.push_back(static_cast<uint16_t>(set->FindNth_1_Bit(n)));
  return members;
}

}  // namespace

void Table::FireRowUpdateTrigger(TriggeredTime time, uint32_t recID, std::vector<I_FieldEx*> const& changed) {
  smart_ptr<I_Trigger> const trigger = get_Trigger(kTriggerEvent_Update, time, true);
  if (!trigger || !trigger->get_IsActive()) return;
  // Only a prepared body tells which fields it reads.
  trigger->Prepare();
  ReadyFieldsForRowTrigger(*trigger, recID, changed, time == kTriggeredTime_After);
  FireRowTrigger(*trigger, time, kTriggerEvent_Update, recID, false);
}

void Table::KeepOldCalculatedValues(uint32_t recID, std::vector<I_FieldEx*> const& changed) {
  for (smart_ptr<I_Field> const& calculated : mCalculated)
    if (auto* field =
            static_cast<I_FieldEx*>(calculated ? calculated->QueryInterface(kIID_FieldEx) : nullptr);
        field && std::find(changed.begin(), changed.end(), field) == changed.end())
      field->ReadSavedValue(recID);
}

void Table::ReadyFieldsForRowTrigger(I_Trigger const& trigger, uint32_t recID,
                                     std::vector<I_FieldEx*> const& changed, bool written) {
  // A field of the change holds its new value and, read before the change,
  // its old one; a value the caller assigned but the change does not write
  // is left as it is.
  auto untouched = [&](uint16_t position) -> I_FieldEx* {
    I_FieldEx* field = FieldEx(position);
    if (!field || std::find(changed.begin(), changed.end(), field) != changed.end()) return nullptr;
    return field->get_IsDirty() && !field->get_IsMethod() ? nullptr : field;
  };
  for (uint16_t position : trigger.GetUsedFields(kTriggerReferencing_New))
    if (I_FieldEx* field = untouched(position)) field->ReadValue(recID);
  for (uint16_t position : trigger.GetUsedFields(kTriggerReferencing_Old))
    if (I_FieldEx* field = untouched(position); field && !(written && field->get_IsMethod()))
      field->ReadSavedValue(recID);
  // The record keeps its id through the change: OLD.RecID and OLD.OID read
  // it as NEW's do, not the id a record read before left there.
  if (!trigger.get_FieldReferences(kTriggerReferencing_Old)) return;
  for (uint16_t p = 1; p <= mSystemFieldCount; ++p)
    if (I_Field* system = mRecord->get_Field(p))
      if (auto* field = static_cast<I_FieldEx*>(system->QueryInterface(kIID_FieldEx)))
        field->get_OriginalValue(recID);
}

// ---- the set-wise update

void Table::CheckAllRecordsUpdatable(std::span<uint32_t const> records, BitSet const& changed,
                                     BitSet const& affected) {
  std::vector<uint16_t> const constraints = MembersOf(&affected);
  smart_ptr<BitSet> load = constraints.empty() ? nullptr : FieldsOfConstraints(affected);
  if (load) load->DifferenceInPlace(changed);
  std::vector<uint16_t> const toLoad = MembersOf(load.get());
  smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(records.size())));
  for (uint32_t id : records) set->Append(id);
  for (uint16_t n : constraints) mConstraints[n - 1u]->CheckUpdateAll(set.get());
  uint32_t const previous = mRecord->get_RecID();
  try {
    for (uint32_t id : records) {
      CheckCancellationPeriodically();
      mRecord->put_RecID(id);
      // The constraints compare whole records: what does not change is read
      // from the record.
      for (uint16_t position : toLoad)
        if (I_FieldEx* field = FieldEx(position)) field->ReadValue(id);
      for (uint16_t n : constraints) mConstraints[n - 1u]->CheckUpdate(id);
      CheckLinksOnUpdate(id);
    }
  } catch (...) {
    mRecord->put_RecID(previous);
    throw;
  }
  mRecord->put_RecID(previous);
}

void Table::FollowUpCheckedSetUpdate(uint32_t recID, CheckedSetKeys const& keysOfSet) {
  BitSet const& positions = keysOfSet.mPositions;
  smart_ptr<BitSet> const& affected = keysOfSet.mAffected;
  if (!affected) return;
  // The refusals ran for the whole set; keys still carry their referential
  // actions.
  std::vector<uint16_t> keys;
  for (uint16_t n : MembersOf(affected.get())) {
    EConstraintKind const kind = mConstraints[n - 1u]->get_Kind();
    if (kind == kConstraint_PrimaryKey || kind == kConstraint_Unique) keys.push_back(n);
  }
  if (keys.empty()) return;
  if (smart_ptr<BitSet> load = FieldsOfConstraints(*affected)) {
    load->DifferenceInPlace(positions);
    for (uint16_t position : MembersOf(load.get()))
      if (I_FieldEx* field = FieldEx(position)) field->ReadValue(recID);
  }
  for (uint16_t n : keys) mConstraints[n - 1u]->CascadeUpdate(recID);
}

void Table::UpdateAllRecords(smart_ptr<I_Set> set) {
  StGlobalEngineLock lock;
  UpdateAllRecordsOf(std::move(set), ChangedFields());
}

void Table::UpdateAllRecordsOf(smart_ptr<I_Set> set, std::vector<I_FieldEx*> const& changed) {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  auto const missing = [this, &set](uint32_t id) {
    if (get_RecordExists(id)) return false;
    // The caller's set names only what was written.
    if (set) set->Remove(id);
    return true;
  };
  // An update by key mostly finds one record: its list takes no heap block.
  uint32_t one = 0;
  std::vector<uint32_t> many;
  std::span<uint32_t const> records;
  if (auto const* list = set ? ExactCast<ArraySet const>(set.get()) : nullptr;
      list && list->get_Count() == 1) {
    one = list->begin()[0];
    if (!missing(one)) records = {&one, 1};
  } else {
    many = RecordIDsOf(set);
    std::erase_if(many, missing);
    records = many;
  }
  // A cancel stops the update before its first record is written, and
  // later only while a journal notes each record, so that the statement can
  // put back what it wrote.
  CheckCancellation();
  bool const cancellable = ChangeJournal::Current() != nullptr;
  // What a trigger assigned for a record that was not written goes too.
  if (changed.empty() || records.empty()) {
    FireTrigger(kTriggerEvent_Update, kTriggeredTime_Before, false, 0);
    ClearChangeMarks();
    FireTrigger(kTriggerEvent_Update, kTriggeredTime_After, false, 0);
    return;
  }
  bool const beforeRow = get_HasTrigger(kTriggerEvent_Update, kTriggeredTime_Before, true);
  bool oneByOne = beforeRow || get_HasTrigger(kTriggerEvent_Update, kTriggeredTime_After, true);
  // Without calculated fields no formula reads a changed one.
  if (!mCalculated.empty())
    for (I_FieldEx* field : changed)
      if (!oneByOne && IsFieldUsedByMethods(field, true)) oneByOne = true;
  // What a before-trigger assigns is only known once it ran: such records
  // are checked one by one, each after its trigger. Most updates write no
  // field of a constraint or a link: they make no set of positions.
  bool const checked = !beforeRow && (get_LinkCount() != 0 || DirtyFieldsHaveConstraints());
  CheckedSetKeys keysOfSet{BitSet(checked ? get_FieldCount() : 0u), nullptr};
  if (checked) {
    ChangedFields(&keysOfSet.mPositions);
    keysOfSet.mAffected = ConstraintsOfFields(keysOfSet.mPositions);
    if (keysOfSet.mAffected || get_LinkCount() != 0)
      CheckAllRecordsUpdatable(records, keysOfSet.mPositions,
                               keysOfSet.mAffected ? *keysOfSet.mAffected : BitSet(0));
  }
  // A trigger (of the statement or of a row), a cascade of a link or what a
  // constraint's action sets off may run statements on this table: they
  // may take a record of the set before its turn, and they load records
  // into the fields' values, which hold the caller's. Without any of them
  // the set checked above stands and the values stay.
  bool const othersRun = get_LinkCount() != 0 || get_TriggerCount() > 0 || keysOfSet.mAffected;
  // Every record starts from the caller's values, whatever a trigger or
  // another statement made of them before.
  std::vector<smart_ptr<I_Value>> given;
  if (othersRun)
    for (I_FieldEx* field : changed) {
      smart_ptr<I_Value> value = field->get_Value();
      given.push_back(value ? value->Clone(true) : nullptr);
    }
  FireTrigger(kTriggerEvent_Update, kTriggeredTime_Before, false, 0);
  try {
    for (uint32_t id : records) {
      if (cancellable) CheckCancellationPeriodically();
      if (othersRun && !get_RecordExists(id)) continue;
      for (size_t i = 0; i < changed.size(); ++i) {
        if (i < given.size() && given[i])
          if (smart_ptr<I_Value> value = changed[i]->get_Value()) {
            AssignAsGiven(*value, *given[i]);
          }
        changed[i]->put_IsDirty(true);
      }
      UpdateRecordCore(id, changed, oneByOne ? nullptr : &keysOfSet);
    }
  } catch (...) {
    ClearChangeMarks();
    throw;
  }
  ClearChangeMarks();
  FireTrigger(kTriggerEvent_Update, kTriggeredTime_After, false, 0);
}

void Table::ClearChangeMarks() {
  // Twice in every set-wise update: the buffer's list of the table's own
  // fields is walked, without a look-up by position for each.
  if (!mRecord) return;
  for (Record_Imp::UserField const& user : mRecord->get_UserFields())
    if (user.field) user.field->put_IsDirty(false);
}

// ---- truncation

void Table::Truncate() {
  StGlobalEngineLock lock;
  CheckChangePreconditions();
  // Every refusal comes before the first change.
  for (uint32_t i = 1; i <= get_LinkCount(); ++i) {
    smart_ptr<I_Link> link = get_Link(i);
    // A compound link on values counts no pairs: ask it whether it links any.
    if (LinkExOf(link.get()) && LinkHasPairs(*link))
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with not-empty links");
  }
  for (TriggeredTime time : {kTriggeredTime_Before, kTriggeredTime_After})
    for (bool row : {true, false})
      if (get_HasTrigger(kTriggerEvent_Delete, time, row))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with OnDelete triggers");
  auto* storage = dynamic_cast<TableStorage_Imp*>(mStorage.get());
  if (!storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for this table");
  std::vector<I_Storage*> keyValues;
  for (uint32_t i = 1; i <= get_KeyValueCount(); ++i) {
    smart_ptr<I_KeyValue> keyValue = get_KeyValue(i);
    auto* keyValueStorage =
        keyValue ? static_cast<I_Storage*>(keyValue->QueryInterface(I_Storage::kInterfaceId)) : nullptr;
    if (!keyValueStorage)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with this key-value store");
    keyValues.push_back(keyValueStorage);
  }
  // A full-text catalog that cannot be read refuses too: its definitions
  // must come back after the emptying.
  FtsCatalog(mStorage).LoadEntries();

  // The indexes go with the files: which fields had one, made with which
  // option, is asked first; the new index is made with the same option.
  std::vector<std::pair<I_Field*, uint32_t>> indexed;
  for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    if (I_Field* field = get_FieldPtr(i); field && field->get_Indexed()) {
      I_Index* index = ColumnOf(*field) ? ColumnOf(*field)->get_Index(false) : nullptr;
      indexed.emplace_back(field, index ? index->get_CreationOption() : 0);
    }

  for (I_Storage* keyValue : keyValues) {
    keyValue->ThrowOut();
    keyValue->Create();
  }
  // The full-text indexes are emptied and keep their definitions; the
  // records' files go with every field's values, long values and index.
  ClearFtsIndexes(static_cast<I_TableEx*>(this));
  NoteDataChange();
  storage->DropFiles();
  storage->Create();
  TrimLockWords();
  mRecord->put_RecID(0);
  for (auto const& [field, option] : indexed) {
    field->Reindex();
    FldStorage* column = ColumnOf(*field);
    if (I_Index* index = column ? column->get_Index(false) : nullptr;
        index && index->get_CreationOption() != option)
      column->RebuildIndexWithOption(option);
  }
  ReindexCompoundIndexes();
  ResetAndRebuildTableFullText(static_cast<I_TableEx*>(this));
}

// ---- flushing

void Table::Flush() {
  StGlobalEngineLock lock;
  if (mStorage) mStorage->Flush();
  if (DbStorage* storage = get_DbStorage()) storage->Flush();
  // The queued full-text changes go to the engine after the storages.
  FlushTableFullText(static_cast<I_TableEx*>(this));
  mStatistics.Increment(Table_Statistics::kFlush);
}

}  // namespace tqr
