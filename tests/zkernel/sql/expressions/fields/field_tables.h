// Test support: an in-memory database with real tables whose fields the field
// nodes read, the environment of a statement over some of them, and a
// trigger whose description a test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// A table of no database.
inline smart_ptr<I_Table> StandaloneTable(char16_t const* name) {
  smart_ptr<Table> table(new Table(nullptr, String(name), 5, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  return smart_ptr<I_Table>(table.get());
}

class FieldTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_RAM, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "fields.zdb").c_str())));
    mDatabase->Create();
  }
  void TearDown() override {
    mEnvironment.reset();
    mDatabase->Close();
  }

  smart_ptr<I_Table> NewTable(char16_t const* name) {
    return mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
  }
  static I_FieldEx* AddField(I_Table& table, char16_t const* name, uint32_t type,
                             smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> field =
        table.CreateField(String(name), type, kFieldFlagNullable, std::move(properties));
    return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  static smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    return properties;
  }
  static I_TableEx& Ex(I_Table& table) {
    return *static_cast<I_TableEx*>(table.QueryInterface(kIID_TableEx));
  }

  // An environment over the tables, in join order, with the aliases given
  // (empty: none).
  Environment& StatementOver(std::vector<smart_ptr<I_Table>> const& tables,
                             std::vector<char16_t const*> const& aliases = {}) {
    mEnvironment = std::make_unique<Environment>(smart_ptr<I_Database>(mDatabase.get()), nullptr, nullptr);
    for (size_t i = 0; i < tables.size(); ++i) {
      String alias = i < aliases.size() && aliases[i] ? String(aliases[i]) : String();
      mEnvironment->get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(tables[i], alias)));
    }
    return *mEnvironment;
  }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  std::unique_ptr<Environment> mEnvironment;
};

// A trigger that a test describes; it keeps the fields its body reads as NEW or OLD.
class TestTrigger final : public UnknownImpl<I_Trigger> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Trigger::kInterfaceId, FaceOffset<I_Trigger>(this)}, {0, 0}};
    return kTable;
  }
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return mTime; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override { return mObject; }
  smart_ptr<I_Table> get_Table() const override { return mTable; }
  smart_ptr<I_Database> get_Database() const override { return mDatabase; }
  String get_ViewName() const override { return String(); }
  String get_LinkName() const override { return mLinkName; }
  bool get_IsForEachRow() const override { return mForEachRow; }
  void AddFieldReference(uint16_t fieldId, ETriggerReferencing kind) override { mFields.Add(fieldId, kind); }
  ArraySet const* get_FieldReferences(ETriggerReferencing kind) const override {
    return mFields.get_Set(kind);
  }
  // The numbers of one kind, in the order told.
  std::vector<uint16_t> FieldsOf(ETriggerReferencing kind) const {
    ArraySet const* set = mFields.get_Set(kind);
    return set ? std::vector<uint16_t>(set->begin(), set->end()) : std::vector<uint16_t>();
  }

  String mName{u"trg"};
  TriggeredTime mTime = kTriggeredTime_Before;
  uint16_t mEvents = kTriggerEvent_Update;
  TriggeringObjectType mObject = kTriggeringObject_Table;
  smart_ptr<I_Table> mTable;
  // Of a link trigger.
  smart_ptr<I_Database> mDatabase;
  String mLinkName;
  bool mForEachRow = true;
  TriggerFieldReferences mFields;
};

}  // namespace tqr::test
