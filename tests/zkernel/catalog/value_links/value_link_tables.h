// Two tables of a database on disk for the links on values: "Keys" with the
// key fields "id" and "id2" (indexed, unique) and "Ptrs" with the pointer
// fields "ref" and "ref2" (indexed), all Long and nullable unless a test says
// otherwise (TableShape). A link over one pair joins id and ref; over two pairs also id2
// and ref2 (whose values are ten times the first part's).
//
// The tables do not keep the field indexes themselves yet: every record
// change a test makes directly rebuilds the indexes of the table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// A key or pointer of one or two parts; nullopt is NULL.
using Part = std::optional<int32_t>;

// How the fields are declared; `recursive` puts the pointer fields into the
// key table.
struct TableShape {
  bool pointersNullable = true;
  bool recursive = false;
  bool keysUnique = true;
  bool pointersUnique = false;
};

class ValueLinkTables {
 public:
  // `pointersNullable` false makes ref and ref2 NOT NULL.
  explicit ValueLinkTables(bool pointersNullable = true, bool recursive = false)
      : ValueLinkTables(TableShape{pointersNullable, recursive}) {}
  explicit ValueLinkTables(TableShape shape) {
    const bool pointersNullable = shape.pointersNullable;
    const bool recursive = shape.recursive;
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "links.zdb").c_str())));
    mDatabase->put_SegmentSize(4096);
    mDatabase->Create();
    mKeys = MakeTable(u"Keys");
    const uint16_t kKey = kFieldFlagIndexed | (shape.keysUnique ? kFieldFlagUnique : 0) | kFieldFlagNullable;
    const uint16_t pointer = kFieldFlagIndexed | (pointersNullable ? kFieldFlagNullable : 0) |
                             (shape.pointersUnique ? kFieldFlagUnique : 0);
    mKeyFields = {AddField(mKeys, u"id", kKey), AddField(mKeys, u"id2", kKey)};
    mPtrs = recursive ? mKeys : MakeTable(u"Ptrs");
    mPtrFields = {AddField(mPtrs, u"ref", pointer), AddField(mPtrs, u"ref2", pointer)};
  }
  ~ValueLinkTables() {
    mKeyFields.clear();
    mPtrFields.clear();
    mKeys = nullptr;
    mPtrs = nullptr;
    mDatabase->Close();
  }
  ValueLinkTables(ValueLinkTables const&) = delete;
  ValueLinkTables& operator=(ValueLinkTables const&) = delete;

  Database& database() { return *mDatabase; }
  Table& keys() { return *mKeys; }
  Table& ptrs() { return *mPtrs; }
  // The first `count` key or pointer fields.
  std::vector<smart_ptr<I_Field>> KeyFields(std::size_t count) const {
    return {mKeyFields.begin(), mKeyFields.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  std::vector<smart_ptr<I_Field>> PtrFields(std::size_t count) const {
    return {mPtrFields.begin(), mPtrFields.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  I_Field& KeyField(std::size_t i) const { return *mKeyFields[i]; }
  I_Field& PtrField(std::size_t i) const { return *mPtrFields[i]; }

  // Adds a record of the key table: key (k, 10 k); both NULL for nullopt.
  uint32_t AddKey(Part key) { return Add(*mKeys, mKeyFields, key, key ? Part(*key * 10) : Part()); }
  // A key record whose two parts are given separately.
  uint32_t AddKey2(Part first, Part second) { return Add(*mKeys, mKeyFields, first, second); }
  // Adds a record of the pointer table pointing at (p, 10 p), or NULL.
  uint32_t AddPtr(Part ptr) { return Add(*mPtrs, mPtrFields, ptr, ptr ? Part(*ptr * 10) : Part()); }
  // A pointer record whose two parts are given separately.
  uint32_t AddPtr2(Part first, Part second) { return Add(*mPtrs, mPtrFields, first, second); }
  // In a recursive table: a record of key (k, 10 k) pointing at (p, 10 p).
  uint32_t AddNode(Part key, Part ptr) {
    Set(*mKeyFields[0], key, kValueAccess_ForAdd);
    Set(*mKeyFields[1], key ? Part(*key * 10) : Part(), kValueAccess_ForAdd);
    Set(*mPtrFields[0], ptr, kValueAccess_ForAdd);
    Set(*mPtrFields[1], ptr ? Part(*ptr * 10) : Part(), kValueAccess_ForAdd);
    const uint32_t record = mKeys->AddRecord();
    Reindex();
    return record;
  }

  // Deletes a record as a statement would.
  static void Delete(Table& table, uint32_t record) { table.DeleteRecord(record); }

  // The stored value of a field, nullopt for NULL.
  static Part Stored(I_Field& field, uint32_t record) {
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    Ex(field).ReadValueInto(record, *value);
    return value->get_IsNull() ? Part() : Part(value->get_Long());
  }
  Part Ref(uint32_t record) const { return Stored(*mPtrFields[0], record); }
  Part Ref2(uint32_t record) const { return Stored(*mPtrFields[1], record); }

  // Makes the key record current and gives its key fields new values, as a
  // change of the record does before it is stored.
  void ChangeKey(uint32_t record, Part key) {
    ASSERT_TRUE(mKeys->put_RecID(record));
    Set(*mKeyFields[0], key, kValueAccess_ForUpdate);
    Set(*mKeyFields[1], key ? Part(*key * 10) : Part(), kValueAccess_ForUpdate);
  }
  // Stores the changed current record of the key table.
  void StoreKeyChange() {
    mKeys->UpdateRecord();
    Reindex();
  }
  void SetPointerDefault(int32_t value) {
    for (std::size_t i = 0; i < mPtrFields.size(); ++i) {
      smart_ptr<I_Value> made = mPtrFields[i]->get_Value()->Clone(false);
      made->put_Long(i == 0 ? value : value * 10);
      mPtrFields[i]->put_DefaultValue(made);
    }
  }

  static I_FieldEx& Ex(I_Field& field) {
    return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
  }

  // The pointer field's index holds exactly the stored values: each record
  // is found under its value, and the index has one key per record.
  ::testing::AssertionResult PointerIndexMatches() const {
    for (auto const& field : mPtrFields) {
      I_Index* index = Ex(*field).get_Storage()->get_Index(true);
      uint32_t records = 0;
      smart_ptr<I_Set> all = mPtrs->SelectAllRecordIDs();
      smart_ptr<I_SetIterator> walk = all->MakeNewIterator();
      for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem()) {
        ++records;
        smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        Ex(*field).ReadValueInto(record, *value);
        if (value->get_IsNull()) continue;
        smart_ptr<BitSet> found = index->FindValue(*value, mPtrs->get_PhysicalRecordCount());
        if (!found || !found->Include(record))
          return ::testing::AssertionFailure() << "record " << record << " is missing from the index of "
                                               << field->get_Name().getBufferUtf8();
      }
      if (index->get_KeyCount() != records)
        return ::testing::AssertionFailure()
               << field->get_Name().getBufferUtf8() << " index holds " << index->get_KeyCount()
               << " keys for " << records << " records";
    }
    return ::testing::AssertionSuccess();
  }

 private:
  smart_ptr<Table> MakeTable(const char16_t* name) {
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    return smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
  }
  static smart_ptr<I_Field> AddField(smart_ptr<Table> const& table, const char16_t* name, uint16_t flags) {
    smart_ptr<I_Field> field =
        CreateFieldFromProperties(String(name), kTypeLong, flags, nullptr, table.get());
    Ex(*field).get_Storage()->Create();
    return field;
  }
  static void Set(I_Field& field, Part value, EValueAccess access) {
    I_Value* current = Ex(field).get_ValueForUpdate(access);
    if (value)
      current->put_Long(*value);
    else
      current->put_IsNull(true);
  }
  uint32_t Add(Table& table, std::vector<smart_ptr<I_Field>> const& fields, Part first, Part second) {
    Set(*fields[0], first, kValueAccess_ForAdd);
    Set(*fields[1], second, kValueAccess_ForAdd);
    const uint32_t record = table.AddRecord();
    Reindex();
    return record;
  }
  void Reindex() {
    for (auto const& field : mKeyFields) field->Reindex();
    for (auto const& field : mPtrFields) field->Reindex();
  }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mKeys;
  smart_ptr<Table> mPtrs;
  std::vector<smart_ptr<I_Field>> mKeyFields;
  std::vector<smart_ptr<I_Field>> mPtrFields;
};

}  // namespace tqr::test
