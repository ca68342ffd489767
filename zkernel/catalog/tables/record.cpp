#include "zkernel/catalog/tables/record.h"

#include <vector>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

namespace {

I_FieldEx* AsFieldEx(I_Field* field) {
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

bool CaseRuleOfTable(I_Table* table) {
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  I_DatabaseEx* database = tableEx ? tableEx->get_DatabaseEx() : nullptr;
  return database && database->get_IdentsCaseSensitive();
}

void* Key(I_Field const* field) {
  return const_cast<I_Field*>(field);
}

}  // namespace

Record_Imp::Record_Imp(I_Table* table) : mTable(table) {}

HashMap& Record_Imp::Names() const {
  // Made on first use rather than in the constructor: a table makes its
  // record while it is itself being made and cannot answer for its
  // database yet.
  if (!mNames) mNames = smart_ptr<HashMap>(new HashMap(CaseRuleOfTable(mTable)));
  if (mNamesDropped) {
    mNamesDropped = false;
    for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
      if (I_Field* field = mFields->get_ItemAt(i).get()) mNames->Add(field->get_Name(), field);
  }
  return *mNames;
}

void Record_Imp::DropNames() {
  if (!mNames || mNamesDropped) return;
  mNames = smart_ptr<HashMap>(new HashMap(mNames->get_CaseSensitive()));
  mNamesDropped = true;
}

INTERFACE_ITEM const* Record_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Record::kInterfaceId, FaceOffset<I_Record>(this)}, {0, 0}};
  return kTable;
}

void Record_Imp::put_IdentsCaseSensitive(bool sensitive) {
  if (sensitive == Names().get_CaseSensitive()) return;
  // Names keep their place by a hash of the name under the case rule: a new
  // rule hashes every name again. Walking backwards keeps the newest-first
  // order of names that share a hash.
  smart_ptr<HashMap> names(new HashMap(sensitive));
  for (uint32_t i = Names().get_Count(); i >= 1; --i) {
    hash_item const* item = Names().get_ItemAt(i);
    names->Add(item->mName, item->mValue);
  }
  mNames = std::move(names);
}

I_Field* Record_Imp::FindField(String const& name) const {
  return static_cast<I_Field*>(Names().Find(name));
}

I_Field* Record_Imp::get_Field(uint16_t position) const {
  if (position == 0 || position > mFields->get_Count()) return nullptr;
  return mFields->get_ItemAt(position).get();
}

void Record_Imp::AddField(smart_ptr<I_Field> field) {
  if (!field || mListed.contains(field.get())) return;
  I_Field* added = field.get();
  // Made again from the fields, a dropped index must not count this one twice.
  HashMap& names = Names();
  mFields->AddItem(std::move(field));
  List(added);
  ForgetUserFields();
  names.Add(added->get_Name(), added);
}

void Record_Imp::InsertFieldAt(smart_ptr<I_Field> field, uint16_t position) {
  if (!field || mListed.contains(field.get())) return;
  I_Field* added = field.get();
  HashMap& names = Names();
  uint32_t const count = mFields->get_Count();
  mFields->InsertItem(std::move(field), position == 0 ? count : position - 1u);
  List(added);
  ForgetUserFields();
  names.Add(added->get_Name(), added);
  Renumber(position == 0 || position > count ? static_cast<uint16_t>(count + 1) : position);
}

void Record_Imp::put_Field(smart_ptr<I_Field> field, uint16_t position) {
  if (position == 0 || position > mFields->get_Count()) return;
  // The field that was there may go with this assignment: keep it until the
  // slot holds its successor.
  smart_ptr<I_Field> previous = mFields->get_ItemAt(position);
  Unlist(previous.get());
  List(field.get());
  mFields->get_ItemAt(position) = std::move(field);
  ForgetUserFields();
}

uint16_t Record_Imp::RemoveFieldAt(uint16_t position) {
  if (position == 0 || position > mFields->get_Count()) return 0;
  smart_ptr<I_Field> const field = mFields->get_ItemAt(position);
  RemoveField(field.get());
  return position;
}

uint16_t Record_Imp::RemoveField(I_Field const* field) {
  if (!field) return 0;
  // Held so that the field outlives its own removal.
  smart_ptr<I_Field> const keep(const_cast<I_Field*>(field));
  // Nothing was indexed while the index was never made (and a table that
  // is going away may no longer answer for its database).
  if (mNames && !mNamesDropped) mNames->Remove(field->get_Name(), Key(field));
  uint16_t const position = get_FieldPosition(field);
  if (position == 0) return 0;
  mFields->RemoveItemAt(position);
  Unlist(field);
  ForgetUserFields();
  Renumber(position);
  return position;
}

void Record_Imp::List(I_Field const* field) {
  if (field) ++mListed[field];
}

void Record_Imp::Unlist(I_Field const* field) {
  auto const it = mListed.find(field);
  if (it != mListed.end() && --it->second == 0) mListed.erase(it);
}

void Record_Imp::Renumber(uint16_t position) {
  for (uint32_t i = position; i <= mFields->get_Count(); ++i) {
    // Fields that keep no index (0) have nothing to renumber.
    I_FieldEx* field = AsFieldEx(mFields->get_ItemAt(i).get());
    if (field && field->get_FieldIndex() != 0 && field->get_FieldIndex() != i)
      field->put_FieldIndex(static_cast<uint16_t>(i));
  }
}

void Record_Imp::ReplaceField(I_Field* oldField, smart_ptr<I_Field> newField) {
  uint16_t const position = get_FieldPosition(oldField);
  if (position == 0 || !newField) return;
  smart_ptr<I_Field> const keepOld(oldField);
  I_FieldEx* oldEx = AsFieldEx(oldField);
  I_FieldEx* newEx = AsFieldEx(newField.get());
  if (oldEx && newEx && oldEx->get_FieldIndex() != 0) newEx->put_FieldIndex(oldEx->get_FieldIndex());
  I_Field* added = newField.get();
  HashMap& names = Names();
  put_Field(std::move(newField), position);
  names.Remove(oldField->get_Name(), oldField);
  names.Add(added->get_Name(), added);
}

uint16_t Record_Imp::get_FieldPosition(I_Field const* field) const {
  auto const listed = mListed.find(field);
  if (listed == mListed.end()) return 0;
  uint32_t const count = mFields->get_Count();
  // A field in one slot is sought from the end, where a table letting its
  // fields go takes each: thousands of them go without a walk apiece.
  if (listed->second == 1) {
    for (uint32_t i = count; i >= 1; --i)
      if (mFields->get_ItemAt(i).get() == field) return static_cast<uint16_t>(i);
    return 0;
  }
  for (uint32_t i = 1; i <= count; ++i)
    if (mFields->get_ItemAt(i).get() == field) return static_cast<uint16_t>(i);
  return 0;
}

void Record_Imp::SortFields() {
  uint32_t const count = mFields->get_Count();
  smart_ptr<ArrayOfFields> sorted(new ArrayOfFields(count == 0 ? 1 : count));
  sorted->SetItemsCount(count);
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Field> const& field = mFields->get_ItemAt(i);
    I_FieldEx* fieldEx = AsFieldEx(field.get());
    uint32_t const index = fieldEx ? fieldEx->get_FieldIndex() : 0;
    if (index == 0 || index > count) return;
    sorted->get_ItemAt(index) = field;
  }
  // Two fields with one index would leave a slot empty and drop a field:
  // the order stays as it was.
  for (uint32_t i = 1; i <= count; ++i)
    if (!sorted->get_ItemAt(i)) return;
  mFields = std::move(sorted);
  ForgetUserFields();
}

bool Record_Imp::RenameField(I_Field const* field, String const& newName) {
  // A field of another buffer never enters this one's index.
  if (get_FieldPosition(field) == 0) return false;
  String const& current = field->get_Name();
  if (!current.isEmpty() && !Names().Remove(current, Key(field))) return false;
  Names().Add(newName, Key(field));
  return true;
}

void Record_Imp::CheckFieldNamesUnique(bool caseSensitive) const {
  // Every name against every other: equal names need not be neighbours in
  // the index, whose order follows its own case rule.
  if (void* duplicate = Names().FindDuplicate(caseSensitive))
    throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, static_cast<I_Field*>(duplicate)->get_Name().c_str());
}

uint16_t Record_Imp::get_SystemFieldCount() const {
  uint16_t count = 0;
  while (count < 2 && count < mFields->get_Count()) {
    I_Field const* field = mFields->get_ItemAt(count + 1u).get();
    uint32_t const type = field ? field->get_Type() : 0;
    if (type != kRecIDType && type != kOIDType) break;
    ++count;
  }
  return count;
}

std::span<Record_Imp::UserField const> Record_Imp::ListUserFields() const {
  mUserFields.clear();
  for (uint32_t i = get_SystemFieldCount() + 1u; i <= mFields->get_Count(); ++i) {
    I_Field* field = mFields->get_ItemAt(i).get();
    I_FieldEx* face = AsFieldEx(field);
    bool const stored = face && !field->get_IsMethod();
    auto const* own = dynamic_cast<Field_Imp const*>(face);
    mUserFields.push_back({field, face, stored, own, stored && own ? own->get_ChangeMark() : nullptr});
  }
  mUserFieldsKnown = true;
  return mUserFields;
}

void Record_Imp::SetBlank(EValueAccess access) {
  for (uint32_t i = get_SystemFieldCount() + 1u; i <= mFields->get_Count(); ++i)
    if (I_Field* field = mFields->get_ItemAt(i).get()) field->SetBlank(access);
}

bool Record_Imp::get_ForceRead() const {
  return mTable && mTable->get_ForceRead();
}

bool Record_Imp::ReadField(I_Field* field, uint32_t recID, bool forceRead, bool saved) const {
  return ReadField(field, AsFieldEx(field), recID, forceRead, saved);
}

namespace {

void ReadInto(I_FieldEx& field, uint32_t recID, bool saved) {
  if (saved)
    field.ReadSavedValue(recID);
  else
    field.ReadValue(recID);
}

bool ReadOrBlank(I_Field& field, I_FieldEx& face, uint32_t recID, bool saved) {
  try {
    ReadInto(face, recID, saved);
  } catch (...) {
    // Asked for by the table: a value that cannot be read shows as blank
    // and the rest of the record still loads. A default expression is not
    // worked out for it: a read draws no sequence's value, nor fails again
    // on what the expression reads; NULL stands in for it.
    if (field.get_DefaultExpression().isEmpty())
      field.SetBlank(kValueAccess_ForUpdate);
    else
      field.put_IsNull(true, kValueAccess_ForUpdate);
    return false;
  }
  return true;
}

}  // namespace

bool Record_Imp::ReadField(I_Field* field, I_FieldEx* fieldEx, uint32_t recID, bool forceRead,
                           bool saved) const {
  if (!fieldEx) return false;
  if (forceRead) return ReadOrBlank(*field, *fieldEx, recID, saved);
  ReadInto(*fieldEx, recID, saved);
  return true;
}

// ---- separate columns

void Record_Separate::LoadRecord(ArrayOfFields const* fields) {
  uint32_t const recID = get_RecID();
  if (recID == 0) return;
  bool const forceRead = get_ForceRead();
  // Every row a cursor reads loads here: the common read goes without the
  // guard of a forced one.
  auto load = [&](I_Field* field, I_FieldEx* face) {
    if (!field || !face) return;
    if (forceRead && !ReadOrBlank(*field, *face, recID, false)) return;
    if (!forceRead) face->ReadValue(recID);
    field->put_IsDirty(false);
  };
  if (fields) {
    for (uint32_t i = 1; i <= fields->get_Count(); ++i) {
      I_Field* field = fields->get_ItemAt(i).get();
      load(field, AsFieldEx(field));
    }
    return;
  }
  // The record's own fields load on every row a cursor reads: the kept
  // faces of the fields behind the pseudo-fields, not a look-up of each.
  std::span<UserField const> const users = get_UserFields();
  ArrayOfFields const& list = get_Fields();
  uint32_t const leading = list.get_Count() - static_cast<uint32_t>(users.size());
  for (uint32_t i = 1; i <= leading; ++i) {
    I_Field* field = list.get_ItemAt(i).get();
    load(field, AsFieldEx(field));
  }
  for (UserField const& user : users) load(user.field, user.face);
}

void Record_Separate::LoadOldValues(ArrayOfFields const* fields) {
  if (get_RecID() == 0) return;
  ArrayOfFields const& list = fields ? *fields : get_Fields();
  bool const forceRead = get_ForceRead();
  // A changed field already holds its value from before the change.
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    if (I_Field* field = list.get_ItemAt(i).get(); field && !field->get_IsDirty())
      ReadField(field, get_RecID(), forceRead, true);
}

void Record_Separate::StoreNewRecord() {
  for (UserField const& user : get_UserFields()) {
    if (!user.face) continue;
    // A calculated field keeps nothing of its own to write, but the blank
    // record marked it changed too: left marked, it would answer that
    // value, not the stored record's, as the record's value before the
    // next change.
    if (user.stored) user.face->WriteValue(get_RecID());
    user.field->put_IsDirty(false);
  }
}

void Record_Separate::CancelNewRecord() {
  ArrayOfFields const& list = get_Fields();
  for (uint32_t i = get_SystemFieldCount() + 1u; i <= list.get_Count(); ++i) {
    I_Field* field = list.get_ItemAt(i).get();
    I_FieldEx* fieldEx = AsFieldEx(field);
    // Still changed: not written, so its storage may hold a partial value.
    if (!fieldEx || !field->get_IsDirty()) continue;
    fieldEx->GrowToTable();
    field->put_IsDirty(true);
  }
}

// ---- whole records in one file

void Record_Solid::ResizeBuffer(uint32_t size) {
  mBuffer = size ? std::make_unique<uint8_t[]>(size) : nullptr;
  mBufferSize = size;
}

uint64_t Record_Solid::RecordOffset() const {
  if (!mDataFile || !mBuffer)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "solid record without its data file or buffer");
  return uint64_t{get_RecID() - 1} * mBufferSize;
}

void Record_Solid::LoadRecord(ArrayOfFields const* fields) {
  if (get_RecID() == 0) return;
  uint64_t const offset = RecordOffset();
  if (offset + mBufferSize > mDataFile->get_Length() ||
      mDataFile->Read(mBuffer.get(), offset, mBufferSize) != mBufferSize)
    TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "solid record lies beyond the end of its data file");
  ArrayOfFields const& list = fields ? *fields : get_Fields();
  bool const forceRead = get_ForceRead();
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    if (I_Field* field = list.get_ItemAt(i).get()) ReadField(field, get_RecID(), forceRead, false);
}

void Record_Solid::StoreNewRecord() {
  uint64_t const offset = RecordOffset();
  ArrayOfFields const& list = get_Fields();
  for (uint32_t i = 1; i <= list.get_Count(); ++i)
    if (I_FieldEx* fieldEx = AsFieldEx(list.get_ItemAt(i).get())) fieldEx->WriteValue(get_RecID());
  if (mDataFile->Write(mBuffer.get(), offset, mBufferSize) != mBufferSize)
    TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "solid record not written whole");
}

// ---- join rows

void Record_Join::put_JoinStorage(smart_ptr<TableStorage_Join_Array> storage) {
  mJoin = std::move(storage);
}

void Record_Join::put_RecID(uint32_t record) {
  if (mJoin) mJoin->GoToRecordID(record);
  Record_Imp::put_RecID(record);
}

void Record_Join::LoadRecord(ArrayOfFields const* fields) {
  if (!mJoin || get_RecID() == 0) return;
  uint32_t const tables = mJoin->get_TableCount();
  // One record id per source table; 0 where the row has none (an outer join).
  std::vector<uint32_t> recIDs(tables, 0);
  if (tables != 0 && get_RecID() <= mJoin->get_RecordCount()) mJoin->ReadRow(recIDs.data());
  ArrayOfFields const& list = fields ? *fields : get_Fields();
  for (uint32_t i = 1; i <= list.get_Count(); ++i) {
    I_Field* field = list.get_ItemAt(i).get();
    I_FieldEx* fieldEx = AsFieldEx(field);
    if (!fieldEx) continue;
    int32_t const source = fieldEx->get_JoinColumnIndex();
    uint32_t const recID =
        source > 0 && static_cast<uint32_t>(source) <= tables ? recIDs[static_cast<uint32_t>(source) - 1] : 0;
    bool const calculated = field->get_IsMethod();
    if (source > 0 && recID != 0) {
      fieldEx->ReadValue(recID);
    } else if (calculated && (source <= 0 || fieldEx->get_StorageOwner().get() == fieldEx)) {
      // The calculation computes the value of the join's own row.
      fieldEx->ReadValue(get_RecID());
    } else if (source > 0) {
      field->put_IsNull(true, kValueAccess_ForUpdate);
      field->put_IsDirty(false);
    }
  }
}

smart_ptr<Record_Imp> MakeRecord(uint32_t storageKind, I_Table* table) {
  switch (storageKind) {
    case kTableStorage_Separate:
    case kTableStorage_BitSet:
    case kTableStorage_ArraySet:
      return smart_ptr<Record_Imp>(new Record_Separate(table));
    case kTableStorage_Solid:
      return smart_ptr<Record_Imp>(new Record_Solid(table));
    case kTableStorage_Join:
      return smart_ptr<Record_Imp>(new Record_Join(table));
    default:
      return nullptr;
  }
}

}  // namespace tqr
