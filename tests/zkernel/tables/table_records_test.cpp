// The current record of a table, its moves and the record changes: the
// order in which a change runs the constraint, link and index steps, and
// what a refusal leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using Steps = std::vector<std::string>;

// Notes every step of a record change; a named step may refuse.
class StepTable final : public Table {
 public:
  StepTable() : Table(nullptr, String(u"steps"), 6, kTableStorage_Separate) { get_TableStorage()->Create(); }

  Steps mSteps;
  std::string mRefuse;

 protected:
  void CheckConstraintsOnAdd() override { Note("constraints add"); }
  void CheckConstraintsOnUpdate(uint32_t recID) override { Note("constraints update", recID); }
  void CheckConstraintsOnDelete(uint32_t recID) override { Note("constraints delete", recID); }
  void UpdateIndexesOnAdd(uint32_t recID) override { Note("indexes add", recID); }
  void UpdateIndexesOnUpdate(uint32_t recID) override { Note("indexes update", recID); }
  void UpdateIndexesOnDelete(uint32_t recID) override { Note("indexes delete", recID); }
  void CheckLinksOnAdd() override { Note("links add"); }
  void CheckLinksOnUpdate(uint32_t recID) override { Note("links update", recID); }
  void CheckLinksOnDelete(uint32_t recID) override { Note("links delete", recID); }
  void DeleteLinkedRecordsOf(uint32_t recID) override { Note("linked delete", recID); }
  void UpdateLinkedRecordsOf(uint32_t recID) override { Note("linked update", recID); }

 private:
  void Note(std::string step, uint32_t recID = 0) {
    if (recID != 0) step += " " + std::to_string(recID);
    mSteps.push_back(step);
    if (!mRefuse.empty() && step.rfind(mRefuse, 0) == 0)
      throw xConstraintError(ERR_CONSTRAINT_VIOLATION, step);
  }
};

class TableRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { field = table->CreateField(String(u"v"), kTypeLong, 1, nullptr); }

  uint32_t Add(int32_t value) {
    field->get_Value()->put_Long(value);
    return table->AddRecord();
  }
  int32_t Current() const { return field->get_Value()->get_Long(); }

  smart_ptr<StepTable> table{new StepTable()};
  smart_ptr<I_Field> field;
};

TEST_F(TableRecordsTest, AddRunsTheChecksBeforeTheRecordAndTheIndexesAfterIt) {
  EXPECT_EQ(Add(5), 1u);
  EXPECT_EQ(table->mSteps, (Steps{"constraints add", "links add", "indexes add 1"}));
  EXPECT_EQ(table->get_RecID(), 1u) << "the new record is current";
}

TEST_F(TableRecordsTest, RefusedAddLeavesNoRecord) {
  for (std::string const step : {"constraints add", "links add"}) {
    SCOPED_TRACE(step);
    table->mRefuse = step;
    EXPECT_THROW(Add(5), xConstraintError);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 0u);
  }
}

TEST_F(TableRecordsTest, UpdateChecksThenWritesThenKeepsIndexes) {
  Add(5);
  Add(6);
  ASSERT_TRUE(table->put_RecID(1));
  table->mSteps.clear();
  field->get_Value()->put_Long(50);
  field->put_IsDirty(true);
  table->UpdateRecord(0);
  EXPECT_EQ(table->mSteps,
            (Steps{"constraints update 1", "links update 1", "linked update 1", "indexes update 1"}));
  ASSERT_TRUE(table->put_RecID(1));
  EXPECT_EQ(Current(), 50);
  ASSERT_TRUE(table->put_RecID(2));
  EXPECT_EQ(Current(), 6);
}

TEST_F(TableRecordsTest, RefusedUpdateWritesNothing) {
  Add(5);
  ASSERT_TRUE(table->put_RecID(1));
  table->mRefuse = "links update";
  field->get_Value()->put_Long(50);
  field->put_IsDirty(true);
  EXPECT_THROW(table->UpdateRecord(1), xConstraintError);
  ASSERT_TRUE(table->put_RecID(1));
  EXPECT_EQ(Current(), 5);
}

TEST_F(TableRecordsTest, UpdateWithoutChangedFieldWritesNothing) {
  Add(5);
  table->mSteps.clear();
  table->UpdateRecord(1);
  EXPECT_TRUE(table->mSteps.empty());
}

TEST_F(TableRecordsTest, DeleteAsksTheLinksBeforeTheRecordGoes) {
  Add(5);
  Add(6);
  Add(7);
  table->mSteps.clear();
  table->DeleteRecord(2);
  EXPECT_EQ(table->mSteps,
            (Steps{"constraints delete 2", "links delete 2", "linked delete 2", "indexes delete 2"}));
  EXPECT_EQ(table->get_RecID(), 3u) << "the next record becomes current";
  EXPECT_EQ(Current(), 7);
  table->DeleteRecord(3);
  table->DeleteRecord(1);
  EXPECT_EQ(table->get_RecID(), 0u) << "an empty table has no current record";
}

TEST_F(TableRecordsTest, RefusedDeleteKeepsTheRecord) {
  Add(5);
  table->mRefuse = "links delete";
  EXPECT_THROW(table->DeleteRecord(1), xConstraintError);
  EXPECT_TRUE(table->get_RecordExists(1));
}

TEST_F(TableRecordsTest, DeleteOfNoCurrentRecordNamesRecordZero) {
  try {
    table->DeleteRecord(0);
    FAIL() << "nothing to delete was deleted";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(error.get_Param(1), String(u"0"));
  }
}

TEST_F(TableRecordsTest, DeleteAllChecksEveryRecordBeforeTheFirstGoes) {
  for (int32_t v : {5, 6, 7}) Add(v);
  table->mRefuse = "links delete 3";
  EXPECT_THROW(table->DeleteAllRecords(nullptr), xConstraintError);
  EXPECT_EQ(table->get_RecordCount(), 3u);
  table->mRefuse.clear();
  table->DeleteAllRecords(nullptr);
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(table->get_RecID(), 0u);
}

TEST_F(TableRecordsTest, DeleteAllWithAnArraySetActsAsWithTheEqualBitSet) {
  for (int32_t v : {5, 6, 7, 8}) Add(v);
  smart_ptr<ArraySet> some(new ArraySet(0));
  for (uint32_t id : {4u, 2u}) some->Append(id);
  table->DeleteAllRecords(smart_ptr<I_Set>(some.get()));
  EXPECT_TRUE(table->get_RecordExists(1));
  EXPECT_FALSE(table->get_RecordExists(2));
  EXPECT_TRUE(table->get_RecordExists(3));
  EXPECT_FALSE(table->get_RecordExists(4));
}

TEST_F(TableRecordsTest, MovesStopAtTheEnds) {
  EXPECT_FALSE(table->FirstRecord());
  EXPECT_EQ(table->get_RecID(), 0u);
  EXPECT_TRUE(table->get_BOF());
  EXPECT_TRUE(table->get_EOF());
  for (int32_t v : {5, 6, 7}) Add(v);
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_TRUE(table->get_BOF());
  EXPECT_FALSE(table->PrevRecord()) << "record 1 has nothing before it";
  ASSERT_TRUE(table->LastRecord());
  EXPECT_TRUE(table->get_EOF());
  EXPECT_FALSE(table->NextRecord()) << "the physical count has nothing behind it";
  EXPECT_EQ(Current(), 7);
}

TEST_F(TableRecordsTest, MissingRecordKeepsTheCurrentOne) {
  for (int32_t v : {5, 6}) Add(v);
  ASSERT_TRUE(table->put_RecID(2));
  EXPECT_FALSE(table->put_RecID(9));
  EXPECT_EQ(table->get_RecID(), 2u);
  EXPECT_EQ(Current(), 6);
  EXPECT_FALSE(table->put_RecID(0));
  EXPECT_EQ(table->get_RecID(), 0u);
}

TEST_F(TableRecordsTest, OIDJoinsTableIdAndRecord) {
  Add(5);
  ASSERT_TRUE(table->put_RecID(1));
  EXPECT_EQ(table->get_OID(), (uint64_t{6} << 32) | 1u);
  EXPECT_FALSE(table->put_OID((uint64_t{6} << 32) | 1u));
  EXPECT_EQ(table->get_RecID(), 0u);
}

TEST(TableRenameTest, BadNamesAreRefusedAndGoodOnesTaken) {
  smart_ptr<Table> table(new Table(nullptr, String(u"old"), 3, kTableStorage_Separate));
  for (char16_t const* bad : {u"", u"-x", u"#x"}) {
    SCOPED_TRACE(String(bad).getBufferUtf8());
    try {
      table->put_Name(String(bad));
      FAIL() << "a bad name was taken";
    } catch (xTableError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_BAD_NAME);
    }
  }
  EXPECT_EQ(table->get_Name(), String(u"old"));
  table->put_Name(String(u"_new"));
  EXPECT_EQ(table->get_Name(), String(u"_new"));
}

}  // namespace
}  // namespace tqr
