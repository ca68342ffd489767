// A small concrete field over the common field implementation, and a table in
// memory to put it on: a table stand-in whose storage keeps its files in RAM,
// an optional in-memory schema store, and fields made the way the table's
// own field factory will make them (constructed, completed, registered).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/table_stand_in.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/reporting/kernel_logs.h"
#include "zkernel/schema/schema_in_memory.h"
#include "zkernel/storage/table_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::test {

// A field of any value type whose class masks a test can choose; by default
// those of the common implementation (identity and hash index never set).
class TestField final : public Field_Imp {
 public:
  explicit TestField(String name, uint16_t alwaysOn = 0,
                     uint16_t alwaysOff = kFieldFlagIdentity | kFieldFlagIndexHashed)
      : Field_Imp(std::move(name)), mOn(alwaysOn), mOff(alwaysOff) {}

  uint16_t get_FlagsAlwaysON() const override { return mOn; }
  uint16_t get_FlagsAlwaysOFF() const override { return mOff; }

  // Protected helpers the tests look at.
  using Field_Imp::get_IsClone;

 private:
  uint16_t mOn;
  uint16_t mOff;
};

// A table of id `id` whose files live in memory, with `records` records.
class FieldTable {
 public:
  explicit FieldTable(int32_t id = 3, uint32_t records = 0) {
    mTable = smart_ptr<TableStandIn>(new TableStandIn(id, nullptr, 0));
    mStorage = smart_ptr<TableStorage_Separate>(
        new TableStorage_Separate(mTable.get(), kTblPermanent, kStorage_RAM));
    mTable->mTableStorage = smart_ptr<I_Storage>(mStorage.get());
    mTable->mRecordCount = records;
  }
  FieldTable(FieldTable const&) = delete;
  FieldTable& operator=(FieldTable const&) = delete;
  ~FieldTable() { mTable->mTableStorage = nullptr; }

  TableStandIn& table() { return *mTable; }
  TableStandIn* operator->() { return mTable.get(); }

  // A completed field registered with the table.
  smart_ptr<TestField> Add(const char16_t* name, uint32_t type = kTypeLong, uint16_t flags = 0,
                           smart_ptr<I_PropertyContainer> properties = nullptr,
                           smart_ptr<TestField> field = nullptr) {
    if (!field) field = smart_ptr<TestField>(new TestField(String(name)));
    field->FinishCreate(mTable.get(), type, flags, properties);
    mTable->RegisterField(smart_ptr<I_Field>(field.get()));
    return field;
  }

  // Grows the table by one record and writes the field values given.
  template <class... Fields>
  uint32_t AppendRecord(Fields&... fields) {
    const uint32_t record = ++mTable->mRecordCount;
    (fields.GrowToTable(), ...);
    (fields.WriteValue(record), ...);
    return record;
  }

 private:
  // The table (with the fields in its record buffer) goes before its storage.
  smart_ptr<TableStorage_Separate> mStorage;
  smart_ptr<TableStandIn> mTable;
};

// Collects the warnings logged while it lives ("caption : text" each).
class WarningsCollector {
 public:
  WarningsCollector() : mList(new StringList()) { InitQueryOptions(mList, nullptr, nullptr); }
  ~WarningsCollector() { InitQueryOptions(nullptr, nullptr, nullptr); }
  WarningsCollector(WarningsCollector const&) = delete;
  WarningsCollector& operator=(WarningsCollector const&) = delete;

  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (uint32_t i = 1; i <= mList->get_Count(); ++i)
      entries.emplace_back(mList->get_ItemAt(i).getBufferUtf8());
    return entries;
  }

 private:
  smart_ptr<StringList> mList;
};

}  // namespace tqr::test
