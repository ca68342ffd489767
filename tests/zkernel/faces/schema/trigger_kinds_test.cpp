#include "zkernel/faces/schema/trigger_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class FakeTable : public test::Counted<test::TableStub> {
 public:
  String const& get_Name() const override { return mName; }
  smart_ptr<I_Field> CreateField(String const&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) override {
    return {};
  }
  uint16_t get_FieldCount() const override { return 0; }
  smart_ptr<I_Field> get_Field(uint16_t) const override { return {}; }

 private:
  String mName{u"Orders"};
};

class FakeTrigger : public test::Counted<I_Trigger> {
 public:
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return time; }
  uint16_t get_TriggeredEvents() const override { return events; }
  TriggeringObjectType get_TriggeringObjectType() const override { return type; }
  smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(new FakeTable); }
  smart_ptr<I_Database> get_Database() const override {
    return smart_ptr<I_Database>(new test::FakeDatabase(u"shop.zdb"));
  }
  String get_ViewName() const override { return String(u"OpenOrders"); }
  String get_LinkName() const override { return String(u"OrderLines"); }

  TriggeredTime time = kTriggeredTime_Unknown;
  uint16_t events = 0;
  TriggeringObjectType type = kTriggeringObject_Unknown;

 private:
  String mName{u"t1"};
};

TEST(TriggerTexts, EventSetsRunTheirTextsTogether) {
  smart_ptr<FakeTrigger> trigger(new FakeTrigger);
  EXPECT_EQ(Utf8(TriggerEventsToString(trigger)), "Unknown");
  trigger->events = kTriggerEvent_Insert | kTriggerEvent_Delete | kTriggerEvent_Update;
  EXPECT_EQ(Utf8(TriggerEventsToString(trigger)), "Insert Delete Update ");
  trigger->events = kTriggerEvent_UnLink | kTriggerEvent_DB_Logon;
  EXPECT_EQ(Utf8(TriggerEventsToString(trigger)), "DB_Logon UnLink ");
}

TEST(TriggerTexts, OneEventBitOrNothing) {
  EXPECT_EQ(Utf8(TriggerEventToString(0)), "Unknown");
  EXPECT_EQ(Utf8(TriggerEventToString(kTriggerEvent_DDL_Grant)), "DDL_Grant ");
  EXPECT_EQ(Utf8(TriggerEventToString(kTriggerEvent_Insert | kTriggerEvent_Update)), "");
  EXPECT_EQ(Utf8(TriggerEventToString(0x2000)), "");
}

TEST(TriggerTexts, TimesObjectTypesAndObjectNames) {
  smart_ptr<FakeTrigger> trigger(new FakeTrigger);
  EXPECT_EQ(Utf8(TriggeredTimeToString(trigger)), "Unknown");
  EXPECT_EQ(Utf8(TriggeringObjectName(trigger)), "Unknown");
  trigger->time = kTriggeredTime_InsteadOf;
  EXPECT_EQ(Utf8(TriggeredTimeToString(trigger)), "Instead of");
  trigger->time = static_cast<TriggeredTime>(4);
  EXPECT_EQ(Utf8(TriggeredTimeToString(trigger)), "");

  struct Case {
    TriggeringObjectType type;
    char const* typeText;
    char const* name;
  };
  for (Case const c :
       {Case{kTriggeringObject_Table, "Table", "Orders"}, Case{kTriggeringObject_View, "View", "OpenOrders"},
        Case{kTriggeringObject_Database, "Database", "shop.zdb"},
        Case{kTriggeringObject_Link, "Link", "OrderLines"},
        Case{static_cast<TriggeringObjectType>(5), "", ""}}) {
    SCOPED_TRACE(c.typeText);
    trigger->type = c.type;
    EXPECT_EQ(Utf8(TriggeringObjectTypeToString(trigger)), c.typeText);
    EXPECT_EQ(Utf8(TriggeringObjectName(trigger)), c.name);
  }
}

TEST(TriggerEvents, TheLowestUnsupportedEventIsReported) {
  uint16_t const events = kTriggerEvent_Insert | kTriggerEvent_DDL_Drop | kTriggerEvent_DB_Logon;
  try {
    CheckTriggerEvents(events, kEventsUnsupportedByTablesAndViews, String(u"audit"));
    ADD_FAILURE() << "unsupported events were accepted";
  } catch (xTriggerError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TRIGGER_ACTION);
    EXPECT_EQ(Utf8(error.get_Param(1)), "audit");
    EXPECT_EQ(Utf8(error.get_Param(2)), "DB_Logon ");
  }
}

TEST(TriggerEvents, SupportedEventsPass) {
  EXPECT_EQ(CheckTriggerEvents(kTriggerEvent_Insert | kTriggerEvent_Update,
                               kEventsUnsupportedByTablesAndViews, String(u"ok")),
            0);
  EXPECT_EQ(CheckTriggerEvents(0x6000, 0xE000, String(u"high")), 0x6000)
      << "bits past the events pass through";
}

std::vector<uint32_t> Numbers(ArraySet const* set) {
  return set ? std::vector<uint32_t>(set->begin(), set->end()) : std::vector<uint32_t>();
}

TEST(TriggerFieldSets, EachFieldIsKeptOncePerKindInTheOrderTold) {
  TriggerFieldReferences fields;
  struct Told {
    uint16_t field;
    ETriggerReferencing kind;
  };
  for (Told const told :
       {Told{7, kTriggerReferencing_New}, Told{3, kTriggerReferencing_Old}, Told{2, kTriggerReferencing_New},
        Told{7, kTriggerReferencing_New}, Told{7, kTriggerReferencing_Old}, Told{3, kTriggerReferencing_Old}})
    fields.Add(told.field, told.kind);
  EXPECT_EQ(Numbers(fields.get_Set(kTriggerReferencing_New)), (std::vector<uint32_t>{7, 2}));
  EXPECT_EQ(Numbers(fields.get_Set(kTriggerReferencing_Old)), (std::vector<uint32_t>{3, 7}));
  EXPECT_FALSE(fields.get_Set(kTriggerReferencing_None));
  EXPECT_FALSE(fields.get_Set(static_cast<ETriggerReferencing>(3)));
  fields.Clear();
  ASSERT_TRUE(fields.get_Set(kTriggerReferencing_New));
  EXPECT_TRUE(fields.get_Set(kTriggerReferencing_New)->get_IsEmpty());
  EXPECT_TRUE(fields.get_Set(kTriggerReferencing_Old)->get_IsEmpty());
  fields.Add(0xFFFF, kTriggerReferencing_Old);
  EXPECT_EQ(Numbers(fields.get_Set(kTriggerReferencing_Old)), std::vector<uint32_t>{0xFFFF})
      << "the whole 16-bit range";
}

TEST(TriggerFieldSets, OnlyNewOrOldIsAKindOfUse) {
  TriggerFieldReferences fields;
  for (ETriggerReferencing kind : {kTriggerReferencing_None, static_cast<ETriggerReferencing>(3)}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(test::ErrorOf([&] { fields.Add(1, kind); }), uint32_t{ERR_INTERNAL_INVALID_PARAMETER});
  }
  EXPECT_TRUE(fields.get_Set(kTriggerReferencing_New)->get_IsEmpty());
  EXPECT_TRUE(fields.get_Set(kTriggerReferencing_Old)->get_IsEmpty());
}

TEST(TriggerFieldSets, ATriggerThatKeepsNoneRefusesAUse) {
  smart_ptr<FakeTrigger> trigger(new FakeTrigger);
  EXPECT_EQ(test::ErrorOf([&] { trigger->AddFieldReference(1, kTriggerReferencing_New); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_FALSE(trigger->get_FieldReferences(kTriggerReferencing_New));
  EXPECT_FALSE(trigger->get_FieldReferences(kTriggerReferencing_Old));
}

// A trigger of a real table that keeps the fields its body reads.
class KeepingTrigger : public test::Counted<I_Trigger> {
 public:
  explicit KeepingTrigger(smart_ptr<I_Table> table) : mTable(std::move(table)) {}
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return kTriggeredTime_Before; }
  uint16_t get_TriggeredEvents() const override { return kTriggerEvent_Update; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Table; }
  smart_ptr<I_Table> get_Table() const override { return mTable; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }
  void AddFieldReference(uint16_t fieldId, ETriggerReferencing kind) override { mFields.Add(fieldId, kind); }
  ArraySet const* get_FieldReferences(ETriggerReferencing kind) const override {
    return mFields.get_Set(kind);
  }

 private:
  String mName{u"kept"};
  smart_ptr<I_Table> mTable;
  TriggerFieldReferences mFields;
};

// The positions follow the table's order, not the field numbers, which a
// dropped field leaves with a gap.
TEST(TriggerFieldSets, UsedFieldsAreTheTablesPositionsOfTheKeptFields) {
  test::RealTable table(test::RealTable::kNoDatabase);
  smart_ptr<Field_Imp> a = table.Add(u"a");
  smart_ptr<Field_Imp> b = table.Add(u"b");
  smart_ptr<Field_Imp> c = table.Add(u"c");
  table->DropField(smart_ptr<I_Field>(b.get()));
  ASSERT_NE(c->get_ID(), 2u) << "the field numbers must differ from the positions";
  smart_ptr<KeepingTrigger> trigger(new KeepingTrigger(table.get()));
  EXPECT_TRUE(trigger->GetUsedFields(kTriggerReferencing_New).empty()) << "nothing kept yet";
  trigger->AddFieldReference(c->get_ID(), kTriggerReferencing_New);
  trigger->AddFieldReference(a->get_ID(), kTriggerReferencing_New);
  trigger->AddFieldReference(c->get_ID(), kTriggerReferencing_Old);
  auto position = [&](Field_Imp const* field) {
    for (uint16_t p = 1; p <= table->get_FieldCount(); ++p)
      if (table->get_FieldPtr(p) == field) return p;
    return uint16_t{0};
  };
  ASSERT_EQ(position(c.get()), position(a.get()) + 1);
  EXPECT_EQ(trigger->GetUsedFields(kTriggerReferencing_New),
            (std::vector<uint16_t>{position(a.get()), position(c.get())}));
  EXPECT_EQ(trigger->GetUsedFields(kTriggerReferencing_Old), std::vector<uint16_t>{position(c.get())});
  EXPECT_TRUE(trigger->GetUsedFields(kTriggerReferencing_None).empty());
  // Without a table nothing is known of positions.
  smart_ptr<KeepingTrigger> loose(new KeepingTrigger(nullptr));
  loose->AddFieldReference(1, kTriggerReferencing_New);
  EXPECT_TRUE(loose->GetUsedFields(kTriggerReferencing_New).empty());
}

}  // namespace
}  // namespace tqr
