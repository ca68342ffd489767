// What the tests of a table's triggers, set-wise updates, truncation and
// record locks share: a table of no database with Long fields, and a native
// trigger that notes every firing and may run a body.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/made_field.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::test {

// Every firing of every trigger, as "<name>:<record id>".
using FiringLog = std::vector<std::string>;

class NativeTrigger final : public UnknownImpl<I_Trigger> {
 public:
  NativeTrigger(char const* name, TriggeredTime time, uint16_t events, bool forEachRow, FiringLog* log)
      : mName(String(name)), mTime(time), mEvents(events), mForEachRow(forEachRow), mLog(log) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Trigger::kInterfaceId, FaceOffset<I_Trigger>(this)}, {0, 0}};
    return kTable;
  }
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return mTime; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Table; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }
  bool get_IsForEachRow() const override { return mForEachRow; }
  void Fire(uint32_t recID, bool prepare) override {
    if (mLog) mLog->push_back(std::string(mName.getBufferUtf8()) + ":" + std::to_string(recID));
    if (prepare) ++mPrepares;
    if (mBody) mBody(recID);
  }
  void Prepare() override { ++mPrepares; }
  std::vector<uint16_t> GetUsedFields(ETriggerReferencing kind) const override {
    return kind == kTriggerReferencing_New   ? mNewFields
           : kind == kTriggerReferencing_Old ? mOldFields
                                             : std::vector<uint16_t>{};
  }
  bool get_IsActive() const override { return mActive; }
  void put_IsActive(bool active) override {
    mActive = active;
    ++mActiveCalls;
  }

  std::function<void(uint32_t)> mBody;
  int mActiveCalls = 0;
  // Each preparation of the body, by Prepare or by Fire.
  int mPrepares = 0;
  // The positions of the fields the body reads as NEW and as OLD.
  std::vector<uint16_t> mNewFields;
  std::vector<uint16_t> mOldFields;

 private:
  String mName;
  TriggeredTime mTime;
  uint16_t mEvents;
  bool mForEachRow;
  FiringLog* mLog;
  bool mActive = true;
};

// A table of no database with the Long fields a, b, c, ... (flags per field).
template <class TableClass>
struct TableFixture {
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<TableClass> table{new TableClass()};
  std::vector<smart_ptr<Field_Imp>> fields;
  FiringLog log;

  explicit TableFixture(std::vector<uint16_t> const& flags = {0, 0}) {
    schema->CreateSystemTables();
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    char16_t name[2] = {u'a', 0};
    for (uint16_t f : flags) {
      smart_ptr<Field_Imp> field =
          MadeField(*table, name, kTypeLong, static_cast<uint16_t>(f | kFieldFlagNullable));
      fields.push_back(field);
      ++name[0];
    }
    table->get_TableStorage()->Create();
  }
  ~TableFixture() = default;
  TableFixture(TableFixture const&) = delete;
  TableFixture& operator=(TableFixture const&) = delete;

  uint32_t Add(std::vector<int32_t> const& values) {
    for (size_t i = 0; i < values.size(); ++i)
      fields[i]->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(values[i]);
    try {
      return table->AddRecord();
    } catch (xException const&) {
      for (auto const& field : fields) field->put_IsDirty(false);
      throw;
    }
  }
  // Marks a field changed with a new value, as an UPDATE sets it.
  void Set(size_t field, int32_t value) {
    fields[field]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(value);
  }
  // The stored value of a field of a record.
  int32_t Stored(uint32_t recID, size_t field) {
    smart_ptr<I_Value> value = fields[field]->get_Value()->Clone(false);
    fields[field]->ReadValueInto(recID, *value);
    return value->get_Long();
  }
  smart_ptr<NativeTrigger> Trigger(char const* name, TriggeredTime time, uint16_t events, bool row) {
    smart_ptr<NativeTrigger> trigger(new NativeTrigger(name, time, events, row, &log));
    table->CheckTrigger(*trigger);
    table->AddTrigger(smart_ptr<I_Trigger>(trigger.get()));
    return trigger;
  }
  static smart_ptr<I_Set> SetOf(std::vector<uint32_t> const& ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (uint32_t id : ids) set->Append(id);
    return smart_ptr<I_Set>(set.get());
  }
};

// The plain table the fixtures use.
class OpsTable : public Table {
 public:
  OpsTable() : Table(nullptr, String(u"T"), 7, kTableStorage_Separate) {}
};

}  // namespace tqr::test
