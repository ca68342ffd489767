// A table whose fields keep their columns in a database of files on disk, in
// the machine's byte order or the other one, so that a column can be closed
// and opened again and find its values where it left them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "support/kernel_strings.h"
#include "support/table_stand_in.h"
#include "support/temp_folder.h"
#include "zkernel/columns/fld_storage.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/volumes/db_storage.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

// The stand-in table with the database's user types, found by id.
class TypedTableStandIn final : public TableStandIn {
 public:
  TypedTableStandIn(int32_t id, DbStorage* storage) : TableStandIn(id, storage, 0) {}
  smart_ptr<I_Type> get_TypeByID(uint32_t typeId) const override {
    auto found = mTypes.find(typeId);
    return found == mTypes.end() ? nullptr : found->second;
  }
  std::map<uint32_t, smart_ptr<I_Type>> mTypes;
};

class DiskFieldTable {
 public:
  explicit DiskFieldTable(bool swapped) {
    UseKernelStrings();
    static bool const kValues = (internal::RegisterStandardValues(), true);
    (void)kValues;
    mDb = std::make_unique<DbStorage>(mFolder / "fields.zdb", kDsc_Dat_Blb_Ind);
    mDb->put_SegmentSize(4096);
    mDb->put_SwappedByteOrder(swapped);
    mDb->Create();
    mTable = smart_ptr<TypedTableStandIn>(new TypedTableStandIn(5, mDb.get()));
    mStorage = smart_ptr<TableStorage_Separate>(
        new TableStorage_Separate(mTable.get(), kTblPermanent, kStorage_Default));
    mStorage->Create();
    mTable->mTableStorage = smart_ptr<I_Storage>(mStorage.get());
  }
  ~DiskFieldTable() {
    for (auto const& field : mFields)
      if (auto* storage = dynamic_cast<FldStorage*>(field->get_Storage().get())) storage->Close();
    mFields.clear();
    mTable->mTableStorage = nullptr;
    if (mStorage->get_IsOpen()) mStorage->Close();
    mStorage = nullptr;
    mTable = nullptr;
    mDb->Close();
  }
  DiskFieldTable(DiskFieldTable const&) = delete;
  DiskFieldTable& operator=(DiskFieldTable const&) = delete;

  TypedTableStandIn& table() { return *mTable; }

  // Completes and registers a field of any class.
  template <class Field>
  smart_ptr<Field> Complete(smart_ptr<Field> field, uint32_t type, uint16_t flags = 0,
                            smart_ptr<I_PropertyContainer> properties = nullptr) {
    field->FinishCreate(mTable.get(), type, flags, properties);
    CreateColumn(*field);
    return field;
  }
  // Registers a field completed elsewhere (loaded from a schema) and creates
  // its column files.
  void CreateColumn(Field_Imp& field) {
    mTable->RegisterField(smart_ptr<I_Field>(&field));
    mFields.push_back(smart_ptr<Field_Imp>(&field));
    field.get_Storage()->Create();
  }

  // Grows the table by one record and writes the field's current value,
  // with its key into the index as a table's new record would.
  uint32_t AppendRecord(Field_Imp& field) {
    const uint32_t record = ++mTable->mRecordCount;
    field.GrowToTable();
    field.WriteValue(record);
    if (field.get_Indexed()) field.InsertIntoIndex(record, false);
    return record;
  }

  // Closes the field's column files and opens them again.
  static void ReopenColumn(Field_Imp& field) {
    field.get_Storage()->Close();
    field.get_Storage()->Open();
  }

 private:
  TempFolder mFolder;
  std::unique_ptr<DbStorage> mDb;
  smart_ptr<TypedTableStandIn> mTable;
  smart_ptr<TableStorage_Separate> mStorage;
  std::vector<smart_ptr<Field_Imp>> mFields;
};

}  // namespace tqr::test
