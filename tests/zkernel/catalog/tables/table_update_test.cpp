// The set-wise update of a table (which records it writes, when the checks
// run, which triggers fire), its truncation (what it refuses and what it
// empties) and its flush. What the full-text indexes are told is in
// table_full_text_calls_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "table_ops_fixture.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace table_update_test {
namespace {

using test::ErrorOf;
using test::FiringLog;
using test::NativeTrigger;
using Fixture = test::TableFixture<test::OpsTable>;
using Records = std::vector<uint32_t>;

constexpr uint16_t kInsert = kTriggerEvent_Insert;
constexpr uint16_t kDelete = kTriggerEvent_Delete;
constexpr uint16_t kUpdate = kTriggerEvent_Update;
constexpr TriggeredTime kBefore = kTriggeredTime_Before;
constexpr TriggeredTime kAfter = kTriggeredTime_After;

// "<field> > <n>" over the table's Long fields, for check constraints.
class GreaterThan final : public UnknownImpl<I_TableExpression> {
 public:
  GreaterThan(I_Field* field, int32_t bound) : mField(field), mBound(bound) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return true; }
  void EvaluateInto(I_Value& value) const override {
    smart_ptr<I_Value> current = mField->get_Value();
    if (current->get_IsNull())
      value.put_IsNull(true);
    else
      value.put_Long(current->get_Long() > mBound ? 1 : 0);
  }

 private:
  I_Field* mField;
  int32_t mBound;
};

smart_ptr<I_TableExpression> CompileGreaterThan(I_Table* table, String const& text,
                                                std::vector<smart_ptr<I_Unknown>>& reads) {
  std::string const source = text.getBufferUtf8();
  size_t const gt = source.find(" > ");
  for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table->get_Field(i);
    if (field->get_Name() != source.substr(0, gt).c_str()) continue;
    reads.push_back(smart_ptr<I_Unknown>(field.get()));
    return smart_ptr<I_TableExpression>(new GreaterThan(field.get(), std::stoi(source.substr(gt + 3))));
  }
  return nullptr;
}

// The compiler above for the life of a test.
struct CheckCompiler {
  TableExpressionCompiler previous = SetTableExpressionCompiler(&CompileGreaterThan);
  ~CheckCompiler() { SetTableExpressionCompiler(previous); }
};

void AddCheck(Fixture& t, char const* text) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(text))));
  t.table->CreateTableConstraint(String(u"ck"), kConstraint_Check, false,
                                 smart_ptr<const I_PropertyContainer>(properties.get()));
}

// The stored values of field `field` of records 1..n.
std::vector<int32_t> Column(Fixture& t, size_t field, uint32_t n) {
  std::vector<int32_t> values;
  for (uint32_t id = 1; id <= n; ++id) values.push_back(t.Stored(id, field));
  return values;
}

using Values = std::vector<int32_t>;

TEST(TableUpdateAllTest, WritesTheChangedFieldsIntoTheSetOnly) {
  Fixture t;
  for (int32_t v : {1, 2, 3, 4}) t.Add({v, 0});
  t.table->DeleteRecord(3);
  smart_ptr<I_Set> set = Fixture::SetOf({1, 3, 4});
  t.Set(1, 7);
  t.table->UpdateAllRecords(set);
  EXPECT_EQ(t.Stored(1, 1), 7);
  EXPECT_EQ(t.Stored(2, 1), 0);
  EXPECT_EQ(t.Stored(4, 1), 7);
  EXPECT_EQ(Column(t, 0, 2), (Values{1, 2})) << "an unchanged field was written";
  EXPECT_FALSE(set->Include(3)) << "the set still names the deleted record";
  EXPECT_EQ(set->get_Count(), 2u);
  EXPECT_FALSE(t.fields[1]->get_IsDirty());
}

TEST(TableUpdateAllTest, AnEmptySetWritesNothingAndNoSetWritesAll) {
  Fixture t;
  for (int32_t v : {1, 2}) t.Add({v, 0});
  t.Set(1, 7);
  t.table->UpdateAllRecords(Fixture::SetOf({}));
  EXPECT_EQ(Column(t, 1, 2), (Values{0, 0})) << "a search that found nothing reached every record";
  t.Set(1, 8);
  t.table->UpdateAllRecords(nullptr);
  EXPECT_EQ(Column(t, 1, 2), (Values{8, 8}));
}

// An update by key mostly names one record: that set is written, checked
// and trimmed like a longer one.
TEST(TableUpdateAllTest, ASetOfOneRecordWritesItOrNothing) {
  struct Case {
    char const* name;
    uint32_t id;
    int32_t value;
    Values stored;  // of records 1, 2 and 4
    uint32_t kept;  // in the set afterwards
    uint32_t refusal;
  };
  Case const cases[] = {
      {"an existing record", 2, 7, {5, 7, 5}, 1, 0},
      {"a deleted record", 3, 7, {5, 5, 5}, 0, 0},
      {"an id past the last", 9, 7, {5, 5, 5}, 0, 0},
      {"a value the check refuses", 2, -1, {5, 5, 5}, 1, ERR_CONSTRAINT_CHECK_VIOLATION},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CheckCompiler compiler;
    Fixture t;
    for (int32_t v : {1, 2, 3, 4}) t.Add({v, 5});
    t.table->DeleteRecord(3);
    AddCheck(t, "b > 0");
    smart_ptr<I_Set> set = Fixture::SetOf({c.id});
    t.Set(1, c.value);
    EXPECT_EQ(ErrorOf([&] { t.table->UpdateAllRecords(set); }), c.refusal);
    EXPECT_EQ((Values{t.Stored(1, 1), t.Stored(2, 1), t.Stored(4, 1)}), c.stored);
    EXPECT_EQ(set->get_Count(), c.kept);
    EXPECT_EQ(Column(t, 0, 2), (Values{1, 2})) << "an unchanged field was written";
    t.fields[1]->put_IsDirty(false);
  }
}

TEST(TableUpdateAllTest, WithoutAChangedFieldOnlyTheStatementTriggersFire) {
  Fixture t;
  for (int32_t v : {1, 2}) t.Add({v, 0});
  t.Trigger("bus", kBefore, kUpdate, false);
  t.Trigger("aus", kAfter, kUpdate, false);
  t.Trigger("aur", kAfter, kUpdate, true);
  t.table->UpdateAllRecords(nullptr);
  EXPECT_EQ(t.log, (FiringLog{"bus:0", "aus:0"}));
}

TEST(TableUpdateAllTest, RowTriggersFireOncePerRecordWithItsID) {
  Fixture t;
  for (int32_t v : {1, 2, 3}) t.Add({v, 0});
  t.Trigger("bus", kBefore, kUpdate, false);
  t.Trigger("aus", kAfter, kUpdate, false);
  t.Trigger("aur", kAfter, kUpdate, true);
  t.Set(1, 5);
  t.table->UpdateAllRecords(Fixture::SetOf({3, 1}));
  EXPECT_EQ(t.log, (FiringLog{"bus:0", "aur:1", "aur:3", "aus:0"}));
  EXPECT_EQ(Column(t, 1, 3), (Values{5, 0, 5}));
}

TEST(TableUpdateAllTest, WithoutRowTriggersEveryRecordIsCheckedBeforeTheFirstIsWritten) {
  CheckCompiler compiler;
  Fixture t;
  for (int32_t v : {1, 2, 3}) t.Add({v, 5});
  AddCheck(t, "b > 0");
  t.Set(1, 0);
  EXPECT_EQ(ErrorOf([&] { t.table->UpdateAllRecords(nullptr); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(Column(t, 1, 3), (Values{5, 5, 5}));
  t.fields[1]->put_IsDirty(false);
}

TEST(TableUpdateAllTest, WhatARowTriggerAssignsIsCheckedWithItsRecord) {
  CheckCompiler compiler;
  Fixture t;
  for (int32_t v : {1, 2, 3}) t.Add({v, 5});
  AddCheck(t, "b > 0");
  // The trigger assigns a value the check refuses for record 2 only.
  smart_ptr<NativeTrigger> trigger = t.Trigger("bur", kBefore, kUpdate, true);
  trigger->mBody = [&](uint32_t recID) {
    if (recID == 2) t.Set(1, -1);
  };
  t.Set(0, 9);
  EXPECT_EQ(ErrorOf([&] { t.table->UpdateAllRecords(nullptr); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(t.Stored(2, 1), 5) << "a value the check refuses was written";
  EXPECT_EQ(t.Stored(2, 0), 2);
  EXPECT_EQ(t.Stored(1, 0), 9) << "the records before the refusal stay written";
  EXPECT_EQ(t.Stored(3, 0), 3) << "the update went on past the refusal";
  for (auto const& field : t.fields) EXPECT_FALSE(field->get_IsDirty());
}

TEST(TableUpdateAllTest, EveryRecordStartsFromTheGivenValues) {
  Fixture t;
  for (int32_t v : {1, 2, 3}) t.Add({v, 0});
  // The trigger changes the given value of record 1 and stamps field b.
  smart_ptr<NativeTrigger> trigger = t.Trigger("bur", kBefore, kUpdate, true);
  trigger->mBody = [&](uint32_t recID) {
    if (recID == 1) t.Set(0, 100);
    t.Set(1, static_cast<int32_t>(recID) * 10);
  };
  t.Set(0, 7);
  t.table->UpdateAllRecords(nullptr);
  EXPECT_EQ(Column(t, 0, 3), (Values{100, 7, 7}));
  EXPECT_EQ(Column(t, 1, 3), (Values{10, 20, 30}));
}

TEST(TableUpdateAllTest, IndexesFollowBothPaths) {
  for (bool rowTrigger : {false, true}) {
    SCOPED_TRACE(rowTrigger ? "record by record" : "set-wise");
    Fixture t({kFieldFlagIndexed, 0});
    for (int32_t v : {1, 2, 3}) t.Add({v, 0});
    if (rowTrigger) t.Trigger("aur", kAfter, kUpdate, true);
    t.Set(0, 2);
    t.table->UpdateAllRecords(Fixture::SetOf({1, 3}));
    I_Index* index = t.fields[0]->get_Storage()->get_Index(false);
    ASSERT_NE(index, nullptr);
    smart_ptr<I_Value> key = t.fields[0]->get_Value()->Clone(false);
    key->put_Long(2);
    smart_ptr<BitSet> found = index->FindValue(*key, t.table->get_PhysicalRecordCount());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_Count(), 3u);
    key->put_Long(1);
    found = index->FindValue(*key, t.table->get_PhysicalRecordCount());
    EXPECT_TRUE(!found || found->get_Count() == 0u) << "an old key stayed";
  }
}

// ---- truncation

// A link of the table with a number of linked pairs.
class CountedLink final : public UnknownImpl<I_Link>, public I_LinkEx {
 public:
  CountedLink(I_Table* table, uint32_t pairs) : mTable(table), mPairs(pairs) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)}, {0, 0}};
    return kTable;
  }
  bool get_IsStatic() const override { return false; }
  ELinkKind get_Kind() const override { return kLink_BinaryLink; }
  String const& get_LinkName() const override { return mName; }
  smart_ptr<I_Table> get_Table(uint32_t side) const override {
    return side == 1 ? smart_ptr<I_Table>(mTable) : nullptr;
  }
  uint32_t get_Count() const override { return mPairs; }

 private:
  String mName{u"pairs"};
  I_Table* mTable;
  uint32_t mPairs;
};

std::string TextOf(std::function<void()> const& action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_Param(1).getBufferUtf8();
  }
  return "no error";
}

TEST(TableTruncateTest, RefusesLinkedPairsAndDeleteTriggersBeforeAnyChange) {
  struct Case {
    char const* what;
    std::function<void(Fixture&)> arrange;
    char const* refusal;
  };
  std::vector<Case> const cases = {
      {"a link with pairs",
       [](Fixture& t) {
         t.table->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(new CountedLink(t.table.get(), 1))));
       },
       "Truncate with not-empty links"},
      {"a link without pairs",
       [](Fixture& t) {
         t.table->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(new CountedLink(t.table.get(), 0))));
       },
       nullptr},
      {"a statement-level after-delete trigger", [](Fixture& t) { t.Trigger("ads", kAfter, kDelete, false); },
       "Truncate with OnDelete triggers"},
      {"a row-level before-delete trigger", [](Fixture& t) { t.Trigger("bdr", kBefore, kDelete, true); },
       "Truncate with OnDelete triggers"},
      {"insert and update triggers",
       [](Fixture& t) {
         t.Trigger("bir", kBefore, kInsert | kUpdate, true);
         t.Trigger("ais", kAfter, kInsert, false);
       },
       nullptr}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    for (int32_t v : {1, 2}) t.Add({v, 0});
    c.arrange(t);
    t.log.clear();
    if (c.refusal) {
      EXPECT_EQ(TextOf([&] { t.table->Truncate(); }), c.refusal);
      EXPECT_EQ(t.table->get_RecordCount(), 2u);
    } else {
      t.table->Truncate();
      EXPECT_EQ(t.table->get_RecordCount(), 0u);
      EXPECT_EQ(t.log, FiringLog{}) << "truncation fires no trigger";
    }
    while (t.table->get_LinkCount() != 0) t.table->RemoveLink(t.table->get_Link(1u).get());
  }
}

TEST(TableTruncateTest, EmptiesRecordsIndexesAndLocksAndTheTableWorksOn) {
  Fixture t({kFieldFlagIndexed, 0});
  for (int32_t v : {1, 2, 3}) t.Add({v, v});
  ASSERT_EQ(t.table->LockRecord(2, kLockRead, 0), nullptr);
  t.table->put_RecID(2);
  t.table->Truncate();
  EXPECT_EQ(t.table->get_RecordCount(), 0u);
  EXPECT_EQ(t.table->get_PhysicalRecordCount(), 0u);
  EXPECT_EQ(t.table->get_RecID(), 0u);
  EXPECT_FALSE(t.table->get_HasRecordLocks());

  EXPECT_EQ(t.Add({2, 20}), 1u) << "record ids start again";
  EXPECT_EQ(t.Stored(1, 1), 20);
  I_Index* index = t.fields[0]->get_Storage()->get_Index(false);
  ASSERT_NE(index, nullptr) << "the field lost its index";
  smart_ptr<I_Value> key = t.fields[0]->get_Value()->Clone(false);
  key->put_Long(2);
  smart_ptr<BitSet> found = index->FindValue(*key, t.table->get_PhysicalRecordCount());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->get_Count(), 1u) << "the index kept a key of a truncated record";
  key->put_Long(3);
  found = index->FindValue(*key, t.table->get_PhysicalRecordCount());
  EXPECT_TRUE(!found || found->get_Count() == 0u);
}

TEST(TableTruncateTest, AClosedTableIsNotTruncated) {
  Fixture t;
  t.Add({1, 0});
  t.table->get_TableStorage()->Close();
  EXPECT_EQ(ErrorOf([&] { t.table->Truncate(); }), ERR_OS_FILE_NOT_OPEN);
}

TEST(TableTruncateTest, ATableOfADatabaseStartsAgainEmptyAndFlushes) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"truncate.zdb")));
  database->Create();
  smart_ptr<I_Table> made = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  auto* table = static_cast<Table*>(static_cast<I_TableEx*>(made->QueryInterface(I_TableEx::kInterfaceId)));
  smart_ptr<I_Field> field = table->CreateField(String(u"v"), kTypeLong, kFieldFlagIndexed, nullptr);
  for (int32_t v : {4, 5, 6}) {
    field->get_Value()->put_Long(v);
    table->AddRecord();
  }
  table->Truncate();
  EXPECT_EQ(table->get_RecordCount(), 0u);
  field->get_Value()->put_Long(5);
  EXPECT_EQ(table->AddRecord(), 1u);
  table->Flush();
  smart_ptr<I_Value> key = field->get_Value()->Clone(false);
  key->put_Long(5);
  smart_ptr<I_Set> found = field->FindValue(*key, nullptr, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->get_Count(), 1u);
  key->put_Long(4);
  found = field->FindValue(*key, nullptr, 0);
  EXPECT_TRUE(!found || found->get_Count() == 0u);
  database->Close();
}

TEST(TableFlushTest, FlushIsCounted) {
  Fixture t;
  t.Add({1, 0});
  Statistics* statistics = t.table->get_Statistics();
  int64_t const before = statistics->Get(Table_Statistics::kFlush);
  t.table->Flush();
  EXPECT_EQ(statistics->Get(Table_Statistics::kFlush), before + 1);
}

}  // namespace
}  // namespace table_update_test
}  // namespace tqr
