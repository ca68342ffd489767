#include "zkernel/catalog/value_links/value_link_rules.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

smart_ptr<I_Set> NullIfEmpty(smart_ptr<I_Set> set) {
  return set && !set->get_IsEmpty() ? set : nullptr;
}

// Ends a record change the rule made: the table's current record is the
// one it was before, so the caller's record stays in the buffer.
class KeepCurrentRecord {
 public:
  explicit KeepCurrentRecord(I_TableEx* table) : mTable(table), mSaved(table ? table->get_RecID() : 0) {}
  ~KeepCurrentRecord() {
    if (mTable && mSaved != 0 && mTable->get_RecID() != mSaved && mTable->get_RecordExists(mSaved))
      mTable->put_RecID(mSaved);
  }
  KeepCurrentRecord(KeepCurrentRecord const&) = delete;
  KeepCurrentRecord& operator=(KeepCurrentRecord const&) = delete;

 private:
  I_TableEx* mTable;
  uint32_t mSaved;
};

// Keeps a table's record buffer across updates of other records: the
// current record and the values its caller has changed and not yet stored,
// which the updates would overwrite or write with their own.
class KeptRecordBuffer {
 public:
  explicit KeptRecordBuffer(I_TableEx& table) : mTable(table), mSaved(table.get_RecID()) {
    for (uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i) {
      I_Field* field = table.get_FieldPtr(i);
      if (!field || field->get_IsMethod() || !field->get_IsDirty()) continue;
      mChanged.emplace_back(field, field->get_Value()->Clone(true));
      field->put_IsDirty(false);
    }
  }
  KeptRecordBuffer(KeptRecordBuffer const&) = delete;
  KeptRecordBuffer& operator=(KeptRecordBuffer const&) = delete;

  void Restore() {
    bool const exists = mSaved != 0 && mTable.get_RecordExists(mSaved);
    if (mSaved == 0)
      mTable.put_RecID(0);
    else if (exists && (mTable.get_RecID() != mSaved || !mChanged.empty()))
      mTable.put_RecID(mSaved);
    for (auto const& [field, value] : mChanged) {
      field->put_Value(value);
      // The stored values are the old ones of the change under way.
      if (auto* kernel = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)); kernel && exists)
        kernel->ReadSavedValue(mSaved);
    }
  }

 private:
  I_TableEx& mTable;
  uint32_t mSaved;
  std::vector<std::pair<I_Field*, smart_ptr<I_Value>>> mChanged;
};

}  // namespace

ValueLinkRules::ValueLinkRules(std::vector<smart_ptr<I_Field>> keys, std::vector<smart_ptr<I_Field>> pointers)
    : mKeys(std::move(keys)), mPointers(std::move(pointers)) {}

I_TableEx* ValueLinkRules::KernelTable(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

void ValueLinkRules::ThrowNullTable(char const* function) const {
  ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, function, __LINE__);
}

void ValueLinkRules::ThrowRestrict() const {
  throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, RulesLinkName().c_str());
}

void ValueLinkRules::RequireNullablePointers() const {
  for (uint32_t i = 0; i < mPointers.get_Count(); ++i) {
    I_Field* field = mPointers.get_Field(i);
    if (field->get_Nullable()) continue;
    I_TableEx* table = get_PointerTable();
    throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, field->get_Name().c_str(),
                           table ? table->get_Name().c_str() : u"");
  }
}

// ---- look-ups

smart_ptr<I_Set> ValueLinkRules::FindMatching(ValueSide const& target, ValueSide const& /*source*/,
                                              ValueTuple const& values) const {
  return target.Find(values);
}

bool ValueLinkRules::AnyMatching(ValueSide const& target, ValueSide const& /*source*/,
                                 ValueTuple const& values) const {
  return target.Exists(values);
}

smart_ptr<I_Set> ValueLinkRules::FindNotNulls(ValueSide const& side) const {
  return side.FindNotNulls();
}

smart_ptr<I_Set> ValueLinkRules::FindPointing(uint32_t keyRecord) const {
  if (keyRecord == 0) return nullptr;
  return FindMatching(mPointers, mKeys, mKeys.Read(keyRecord));
}

smart_ptr<I_Set> ValueLinkRules::FindKeys(uint32_t pointerRecord) const {
  if (pointerRecord == 0) return nullptr;
  return FindMatching(mKeys, mPointers, mPointers.Read(pointerRecord));
}

uint32_t ValueLinkRules::CountPointing(uint32_t keyRecord) const {
  smart_ptr<I_Set> found = FindPointing(keyRecord);
  return found ? found->get_Count() : 0;
}

uint32_t ValueLinkRules::CountKeys(uint32_t pointerRecord) const {
  smart_ptr<I_Set> found = FindKeys(pointerRecord);
  return found ? found->get_Count() : 0;
}

smart_ptr<I_Set> ValueLinkRules::FindAllPointing() const {
  return FindNotNulls(mPointers);
}

smart_ptr<I_Set> ValueLinkRules::FindAllPointedAt() const {
  I_TableEx* keyTable = get_KeyTable();
  smart_ptr<I_Set> keys = FindNotNulls(mKeys);
  if (!keyTable || !keys) return nullptr;
  smart_ptr<I_Set> found(new BitSet(keyTable->get_PhysicalRecordCount()));
  smart_ptr<I_SetIterator> walk = keys->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    if (AnyMatching(mPointers, mKeys, mKeys.Read(record))) found->Append(record);
  return NullIfEmpty(found);
}

uint32_t ValueLinkRules::CountPairs() const {
  smart_ptr<I_Set> pointing = FindAllPointing();
  return pointing ? pointing->get_Count() : 0;
}

bool ValueLinkRules::IsLinked(uint32_t keyRecord, uint32_t pointerRecord) const {
  I_TableEx* keyTable = get_KeyTable();
  I_TableEx* pointerTable = get_PointerTable();
  if (keyRecord == 0 || pointerRecord == 0 || !keyTable || !pointerTable) return false;
  if (!keyTable->get_RecordExists(keyRecord) || !pointerTable->get_RecordExists(pointerRecord)) return false;
  return TuplesEqual(mPointers.Read(pointerRecord), mKeys.Read(keyRecord));
}

// ---- pairs

void ValueLinkRules::LinkRecordPair(uint32_t keyRecord, uint32_t pointerRecord, bool checkKey,
                                    bool checkPointer, bool checkNotLinked) {
  CheckLinkWritable();
  if (checkKey && keyRecord != 0) get_KeyTable()->CheckRecordExists(keyRecord);
  ValueTuple key = keyRecord != 0 ? mKeys.Read(keyRecord) : mKeys.Current();
  if (NullsOf(key) != kTuple_NoNull)
    throw xLinkError(ERR_LINK_TO_NULL, RulesLinkName().c_str(), DecimalText(pointerRecord).c_str(),
                     DecimalText(keyRecord).c_str());
  if (checkPointer) get_PointerTable()->CheckRecordExists(pointerRecord);
  if (checkNotLinked && IsLinked(keyRecord, pointerRecord))
    throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, RulesLinkName().c_str(),
                     DecimalText(keyRecord).c_str(), DecimalText(pointerRecord).c_str());
  ChangePair(true, keyRecord, pointerRecord, [&] {
    mPointers.Write(pointerRecord, key);
    CheckPointerRecord(pointerRecord);
  });
}

void ValueLinkRules::UnlinkRecordPair(uint32_t keyRecord, uint32_t pointerRecord) {
  CheckLinkWritable();
  if (!IsLinked(keyRecord, pointerRecord))
    throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, RulesLinkName().c_str(), DecimalText(keyRecord).c_str(),
                     DecimalText(pointerRecord).c_str());
  RequireNullablePointers();
  ChangePair(false, keyRecord, pointerRecord, [&] {
    mPointers.Write(pointerRecord, mPointers.Nulls());
    CheckPointerRecord(pointerRecord);
  });
}

void ValueLinkRules::ClearPointers(uint32_t keyRecord, I_Set const& pointing) {
  smart_ptr<I_SetIterator> walk = pointing.MakeNewIterator();
  ValueTuple const nulls = mPointers.Nulls();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem()) {
    ChangePair(false, keyRecord, record, [&] {
      mPointers.Write(record, nulls);
      CheckPointerRecord(record);
    });
  }
}

void ValueLinkRules::UnlinkKeyRecord(uint32_t keyRecord, I_Table* table) {
  if (!table || KernelTable(table) != get_KeyTable()) return;
  smart_ptr<I_Set> pointing = FindPointing(keyRecord);
  if (!pointing) return;
  RequireNullablePointers();
  ClearPointers(keyRecord, *pointing);
}

// ---- referential rules

bool ValueLinkRules::IsUpdateAllowed(I_Table* table, uint32_t recID, char const* function) {
  I_TableEx* subject = KernelTable(table);
  if (!subject || (subject != get_KeyTable() && subject != get_PointerTable())) ThrowNullTable(function);
  // No record is asked about when one is being added: nothing points at a key
  // that has no record yet, whichever record the table holds as its current.
  const uint32_t record = recID;
  const bool exists = record != 0 && subject->get_RecordExists(record);

  // The new key and pointer: the current values of a side whose fields
  // were changed.
  const bool keyTable = subject == get_KeyTable();
  const bool pointerTable = subject == get_PointerTable();
  ValueTuple newKey;
  if (keyTable && mKeys.get_IsDirty()) newKey = mKeys.Current();
  ValueTuple newPointer;
  if (pointerTable && mPointers.get_IsDirty()) newPointer = mPointers.Current();

  if (keyTable && !newKey.empty() && exists && RulesOnUpdate() == kOnUpdate_Restrict) {
    // A key that keeps its value refers to the same records.
    smart_ptr<I_Set> pointing = TuplesEqual(newKey, mKeys.Read(record)) ? nullptr : FindPointing(record);
    if (pointing && get_IsOneTable()) pointing->Remove(record);
    if (pointing && !pointing->get_IsEmpty()) return false;
  }
  if (!pointerTable || newPointer.empty() || NullsOf(newPointer) != kTuple_NoNull) return true;
  // A record of a recursive link may point at itself by its new key.
  if (keyTable && TuplesEqual(newPointer, newKey.empty() ? mKeys.Current() : newKey)) return true;
  return KeyExistsAfterChange(newPointer);
}

bool ValueLinkRules::KeyExistsAfterChange(ValueTuple const& pointer) const {
  if (!mKeyChange) return AnyMatching(mKeys, mPointers, pointer);
  if (mKeyChange->everyKey) return false;
  if (!mKeyChange->newKey.empty() && TuplesEqual(pointer, mKeyChange->newKey)) return true;
  smart_ptr<I_Set> keys = FindMatching(mKeys, mPointers, pointer);
  if (keys) keys->Remove(mKeyChange->record);
  return keys && !keys->get_IsEmpty();
}

void ValueLinkRules::UpdatePointers(I_Set const& records, ValueTuple const& tuple, KeyChange change,
                                    uint32_t origin, bool unlinking) {
  I_TableEx* table = get_PointerTable();
  if (!table) return;
  uint32_t const keyRecord = change.record;
  std::vector<uint32_t> ids;
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    ids.push_back(record);
  struct Scope {
    std::optional<KeyChange>& slot;
    std::optional<KeyChange> outer;
    ~Scope() { slot = std::move(outer); }
  } const scope{mKeyChange, std::exchange(mKeyChange, std::move(change))};
  for (uint32_t record : ids) {
    if (record == origin) {
      mPointers.Write(record, tuple);
      CheckOriginRecord(record);
      continue;
    }
    if (!table->get_RecordExists(record)) continue;
    auto const update = [&] {
      KeptRecordBuffer kept(*table);
      try {
        if (table->put_RecID(record)) {
          mPointers.PutCurrent(tuple);
          table->UpdateRecord();
        }
      } catch (...) {
        kept.Restore();
        throw;
      }
      kept.Restore();
    };
    if (unlinking)
      ChangePair(false, keyRecord, record, update);
    else
      update();
  }
}

namespace {

std::vector<I_Constraint*> ChecksOverFields(I_TableEx& table, std::span<smart_ptr<I_Field> const> fields) {
  std::vector<I_Constraint*> checks;
  auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kInterfaceId));
  if (!constraints) return checks;
  for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (!constraint || constraint->get_Kind() != kConstraint_Check) continue;
    for (auto const& field : fields)
      if (constraint->UsesField(field.get())) {
        checks.push_back(constraint);
        break;
      }
  }
  return checks;
}

}  // namespace

void CheckRecordsOverFields(I_TableEx& table, std::span<smart_ptr<I_Field> const> fields,
                            std::span<uint32_t const> records) {
  std::vector<I_Constraint*> const checks = ChecksOverFields(table, fields);
  if (checks.empty()) return;
  // The checks read the table's current record: each written one is loaded
  // for them, and the caller's record and its unsaved values come back.
  KeptRecordBuffer kept(table);
  try {
    for (uint32_t record : records)
      if (table.put_RecID(record))
        for (I_Constraint* check : checks) check->CheckUpdate(record);
  } catch (...) {
    kept.Restore();
    throw;
  }
  kept.Restore();
}

void ValueLinkRules::CheckOriginRecord(uint32_t record) const {
  I_TableEx* table = get_PointerTable();
  if (!table || table->get_RecID() != record) return;
  for (I_Constraint* check : ChecksOverFields(*table, mPointers.get_Fields())) check->CheckUpdate(record);
}

void ValueLinkRules::CheckPointerRecord(uint32_t record) const {
  if (I_TableEx* table = get_PointerTable())
    CheckRecordsOverFields(*table, mPointers.get_Fields(), {&record, 1});
}

bool ValueLinkRules::IsDeletionAllowed(I_Table* table, uint32_t recID, char const* function) {
  I_TableEx* subject = KernelTable(table);
  if (!subject) ThrowNullTable(function);
  if (recID == 0) return false;
  if (subject != get_KeyTable()) return subject == get_PointerTable();
  if (RulesOnDelete() != kOnDelete_Restrict) return true;
  smart_ptr<I_Set> pointing = FindPointing(recID);
  // A record that points only at itself goes with its pointer.
  if (pointing && get_IsOneTable()) pointing->Remove(recID);
  return !pointing || pointing->get_IsEmpty();
}

void ValueLinkRules::UpdateLinked(uint32_t recID, I_Table* table, bool noCheck, char const* function) {
  I_TableEx* subject = KernelTable(table);
  if (!subject) ThrowNullTable(function);
  if (subject != get_KeyTable() || !mKeys.get_IsDirty()) return;
  if (!noCheck && !IsUpdateAllowed(table, recID, function)) return;
  const uint32_t record = recID != 0 ? recID : subject->get_RecID();
  if (record == 0 || !subject->get_RecordExists(record)) return;
  ValueTuple const newKey = mKeys.Current();
  ValueTuple const oldKey = mKeys.Read(record);
  // A key that changed only as its collation sees it still changed: the
  // referring values follow what it stores.
  if (TuplesSame(newKey, oldKey)) return;
  smart_ptr<I_Set> pointing = FindMatching(mPointers, mKeys, oldKey);
  if (!pointing) return;

  ValueTuple value;
  switch (RulesOnUpdate()) {
    case kOnUpdate_SetNull:
      RequireNullablePointers();
      value = mPointers.Nulls();
      break;
    case kOnUpdate_Cascade:
      // A key that became NULL names nothing to follow.
      if (NullsOf(newKey) != kTuple_NoNull) return;
      value = newKey;
      break;
    case kOnUpdate_Restrict:
      ThrowRestrict();
    case kOnUpdate_Default:
      value = mPointers.Defaults();
      if (NullsOf(value) != kTuple_NoNull) RequireNullablePointers();
      break;
    default:
      throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, RulesLinkName().c_str());
  }
  UpdatePointers(*pointing, value, KeyChange{record, newKey, false}, get_IsOneTable() ? record : 0, false);
}

void ValueLinkRules::DeleteLinked(uint32_t recID, I_Table* table, bool onDeletion, char const* function) {
  I_TableEx* subject = KernelTable(table);
  if (!subject) ThrowNullTable(function);
  if (subject == get_KeyTable()) {
    smart_ptr<I_Set> pointing = FindPointing(recID);
    if (pointing && get_IsOneTable()) pointing->Remove(recID);
    if (!pointing || pointing->get_IsEmpty()) return;
    switch (RulesOnDelete()) {
      case kOnDelete_Restrict:
        ThrowRestrict();
      case kOnDelete_SetNull:
        RequireNullablePointers();
        UpdatePointers(*pointing, mPointers.Nulls(), KeyChange{recID, {}, mDeletingEveryKey}, 0, true);
        return;
      case kOnDelete_Cascade:
        CascadeDelete(*pointing, get_IsOneTable() ? recID : 0);
        return;
      case kOnDelete_Default: {
        ValueTuple const value = mPointers.Defaults();
        if (NullsOf(value) != kTuple_NoNull) RequireNullablePointers();
        UpdatePointers(*pointing, value, KeyChange{recID, {}, mDeletingEveryKey}, 0, false);
        return;
      }
      default:
        throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, RulesLinkName().c_str());
    }
  }
  // Deleting a pointing record asks nothing of the key table; only an
  // explicit request (not the table's own deletion) removes the record.
  if (subject == get_PointerTable() && !onDeletion && subject->get_RecordExists(recID)) {
    CheckLinkWritable();
    KeepCurrentRecord keep(subject);
    if (subject->put_RecID(recID)) subject->DeleteRecord();
  }
}

void ValueLinkRules::CascadeDelete(I_Set const& records, uint32_t origin) {
  smart_ptr<I_SetIterator> walk = records.MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    mCascadePending.push_back(record);
  if (mCascading) return;  // the loop below, further up the stack, takes them

  struct Draining {
    ValueLinkRules& rules;
    explicit Draining(ValueLinkRules& r) : rules(r) { rules.mCascading = true; }
    ~Draining() {
      rules.mCascading = false;
      rules.mCascadePending.clear();
    }
    Draining(Draining const&) = delete;
    Draining& operator=(Draining const&) = delete;
  } draining(*this);

  I_TableEx* pointerTable = get_PointerTable();
  KeepCurrentRecord keep(pointerTable);
  while (!mCascadePending.empty()) {
    const uint32_t record = mCascadePending.front();
    mCascadePending.pop_front();
    if (record == origin || !pointerTable->get_RecordExists(record) || !pointerTable->put_RecID(record))
      continue;
    pointerTable->DeleteRecord();
  }
}

void ValueLinkRules::DeleteAllLinked(I_Table* table, bool /*onDeletion*/, char const* function) {
  I_TableEx* subject = KernelTable(table);
  if (!subject) ThrowNullTable(function);
  if (subject != get_KeyTable()) return;
  if (get_IsOneTable()) {
    // Every record goes at once, the pointing ones with their keys: only
    // Restrict has something to refuse.
    if (RulesOnDelete() == kOnDelete_Restrict && FindAllPointedAt()) ThrowRestrict();
    return;
  }
  I_TableEx* pointerTable = get_PointerTable();
  if (!pointerTable || pointerTable->get_RecordCount() == 0) return;
  smart_ptr<I_Set> keys = FindAllPointedAt();
  if (!keys) return;
  if (RulesOnDelete() == kOnDelete_Restrict) ThrowRestrict();
  StRestoreValue<bool> const everyKey(mDeletingEveryKey, true);
  smart_ptr<I_SetIterator> walk = keys->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    DeleteLinked(record, table, false, function);
}

}  // namespace tqr
