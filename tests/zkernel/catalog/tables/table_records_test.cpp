// The current record of a table, its moves and the record changes: the
// order in which a change runs the constraint, link and index steps, and
// what a refusal leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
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
  // The storage cannot mark a record deleted (and keeps it).
  bool mMarkFails = false;

 protected:
  void CheckConstraintsOnAdd() override { Note("constraints add"); }
  void CheckConstraintsOnUpdate(uint32_t recID) override { Note("constraints update", recID); }
  void CheckConstraintsOnDelete(uint32_t recID) override { Note("constraints delete", recID); }
  void UpdateIndexesOnAdd(uint32_t recID) override { Note("indexes add", recID); }
  void UpdateIndexesOnUpdate(uint32_t recID, std::function<void()> const& write) override {
    Note("indexes update", recID);
    if (write) write();
  }
  // Every write goes through the index upkeep above, which notes it.
  bool WriteMovesKeys(std::vector<I_FieldEx*> const&) const override { return true; }
  void UpdateIndexesOnDelete(uint32_t recID) override { Note("indexes delete", recID); }
  void CheckLinksOnAdd() override { Note("links add"); }
  void CheckLinksOnUpdate(uint32_t recID) override { Note("links update", recID); }
  void CheckLinksOnDelete(uint32_t recID) override { Note("links delete", recID); }
  void DeleteLinkedRecordsOf(uint32_t recID) override { Note("linked delete", recID); }
  void UpdateLinkedRecordsOf(uint32_t recID) override { Note("linked update", recID); }
  void DeleteAllLinkedRecordsOf() override { Note("linked delete all"); }
  uint32_t MarkRecordDeleted(uint32_t recID) override {
    if (!mMarkFails) return Table::MarkRecordDeleted(recID);
    Note("storage refuses", recID);
    throw xOSFileError(ERR_OS_FILE, "steps");
  }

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
  for (std::string const step : {"constraints add", "links add", "indexes add"}) {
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

TEST_F(TableRecordsTest, FailedIndexUpkeepPutsTheOldValueBack) {
  Add(5);
  table->mRefuse = "indexes update";
  field->get_Value()->put_Long(50);
  field->put_IsDirty(true);
  EXPECT_THROW(table->UpdateRecord(1), xConstraintError);
  field->put_IsDirty(false);
  ASSERT_TRUE(table->put_RecID(1));
  EXPECT_EQ(Current(), 5) << "the record holds a value its keys do not stand for";
}

TEST_F(TableRecordsTest, OneFieldOfTheCurrentRecordIsWrittenAlone) {
  smart_ptr<I_Field> other = table->CreateField(String(u"w"), kTypeLong, 1, nullptr);
  field->get_Value()->put_Long(5);
  other->get_Value()->put_Long(1);
  table->AddRecord();
  ASSERT_TRUE(table->put_RecID(1));
  other->get_Value()->put_Long(2);
  other->put_IsDirty(true);
  // A value set without preparing it for update has no old value to go by.
  field->get_Value()->put_Long(6);
  field->put_IsDirty(true);
  try {
    table->UpdateFieldOfCurrentRecord(field.get(), false, false, false);
    FAIL() << "an unprepared value was written";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE);
  }
  ASSERT_TRUE(table->put_RecID(1));
  auto* fieldEx = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  fieldEx->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(6);
  other->get_Value()->put_Long(2);
  other->put_IsDirty(true);
  table->mSteps.clear();
  table->UpdateFieldOfCurrentRecord(field.get(), false, false, false);
  EXPECT_EQ(table->mSteps,
            (Steps{"constraints update 1", "links update 1", "linked update 1", "indexes update 1"}));
  EXPECT_FALSE(field->get_IsDirty());
  EXPECT_TRUE(other->get_IsDirty()) << "another field's change mark was lost";
  other->put_IsDirty(false);
  ASSERT_TRUE(table->put_RecID(1));
  EXPECT_EQ(Current(), 6);
  EXPECT_EQ(other->get_Value()->get_Long(), 1) << "the other field was written too";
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

// A record the storage cannot mark deleted stays, and so do its index keys:
// they go back after the storage's error, which goes on to the caller.
TEST_F(TableRecordsTest, ARecordTheStorageKeepsGetsItsKeysBack) {
  Add(5);
  Add(6);
  table->mSteps.clear();
  table->mMarkFails = true;
  EXPECT_THROW(table->DeleteRecord(2), xOSFileError);
  EXPECT_EQ(table->mSteps, (Steps{"constraints delete 2", "links delete 2", "linked delete 2",
                                  "indexes delete 2", "storage refuses 2", "indexes add 2"}));
  EXPECT_TRUE(table->get_RecordExists(2));
  EXPECT_EQ(table->get_RecordCount(), 2u);
  table->mMarkFails = false;
  table->DeleteRecord(2);
  EXPECT_FALSE(table->get_RecordExists(2));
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
  table->mSteps.clear();
  table->DeleteAllRecords(nullptr);
  EXPECT_EQ(table->mSteps,
            (Steps{"constraints delete 1", "links delete 1", "constraints delete 2", "links delete 2",
                   "constraints delete 3", "links delete 3", "linked delete all", "indexes delete 1",
                   "indexes delete 2", "indexes delete 3"}));
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(table->get_RecID(), 0u);
}

TEST_F(TableRecordsTest, DeleteAllWithAnArraySetActsAsWithTheEqualBitSet) {
  for (int32_t v : {5, 6, 7, 8}) Add(v);
  smart_ptr<ArraySet> some(new ArraySet(0));
  // As many ids as records, two of them of no record: not every record.
  for (uint32_t id : {4u, 2u, 9u, 10u}) some->Append(id);
  table->mSteps.clear();
  table->DeleteAllRecords(smart_ptr<I_Set>(some.get()));
  EXPECT_EQ(std::count(table->mSteps.begin(), table->mSteps.end(), "linked delete all"), 0);
  EXPECT_EQ(std::count(table->mSteps.begin(), table->mSteps.end(), "linked delete 2"), 1);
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

TEST(TableIndexedRecordsTest, DuplicateKeyLeavesNoRecordBehind) {
  smart_ptr<Table> table(new Table(nullptr, String(u"u"), 9, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  smart_ptr<I_Field> field =
      table->CreateField(String(u"k"), kTypeLong, kFieldFlagIndexed | kFieldFlagUnique, nullptr);
  field->get_Value()->put_Long(4);
  table->AddRecord();
  field->get_Value()->put_Long(4);
  EXPECT_ANY_THROW(table->AddRecord());
  EXPECT_EQ(table->get_RecordCount(), 1u) << "a record was kept without its key";
  field->get_Value()->put_Long(5);
  EXPECT_EQ(table->AddRecord(), 2u) << "the refused record's id is free again";
}

TEST(TableSortTest, SortsByOneFieldBothWays) {
  smart_ptr<Table> table(new Table(nullptr, String(u"s"), 9, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  smart_ptr<I_Field> field = table->CreateField(String(u"k"), kTypeLong, 0, nullptr);
  for (int32_t v : {7, 3, 5}) {
    field->get_Value()->put_Long(v);
    table->AddRecord();
  }
  smart_ptr<ArraySet> up = table->SortByField(nullptr, field.get(), true);
  EXPECT_EQ(std::vector<uint32_t>(up->begin(), up->end()), (std::vector<uint32_t>{2, 3, 1}));
  smart_ptr<ArraySet> down = table->SortByField(nullptr, field.get(), false);
  EXPECT_EQ(std::vector<uint32_t>(down->begin(), down->end()), (std::vector<uint32_t>{1, 3, 2}));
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

TEST(TableRenameTest, DatabaseFindsTheTableUnderItsNewName) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"rename.zdb")));
  database->Create();
  smart_ptr<I_Table> first = database->CreateTable(String(u"first"), kTblPermanent, kStorage_Default, 0);
  database->CreateTable(String(u"second"), kTblPermanent, kStorage_Default, 0);
  auto* table = static_cast<I_TableEx*>(first->QueryInterface(I_TableEx::kInterfaceId));
  try {
    table->put_Name(String(u"SECOND"));
    FAIL() << "two tables share a name";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_NAME_NOT_UNIQUE);
  }
  table->put_Name(String(u"renamed"));
  EXPECT_EQ(database->get_Table(String(u"renamed")).get(), first.get());
  EXPECT_EQ(database->get_Table(String(u"first")).get(), nullptr);
  database->Close();
}

// A deleted record's large values give their segments back: the next
// record of the same size reuses them instead of growing the file.
TEST(TableRecordData, DeletingARecordFreesTheChainsOfItsLargeValues) {
  for (uint32_t type : {kTypeBLOB, kTypeText}) {
    SCOPED_TRACE(type == kTypeBLOB ? "BLOB" : "Text");
    test::TempFolder folder;
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "data.zdb").c_str())));
    database->Create();
    smart_ptr<I_Table> made = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<Table> table(&dynamic_cast<Table&>(*made));
    made = nullptr;
    smart_ptr<I_Field> large = table->CreateField(String(u"large"), type, kFieldFlagNullable, nullptr);
    auto& blob = dynamic_cast<ZBlob&>(*large);
    auto add = [&] {
      table->SetBlank(kValueAccess_ForAdd);
      std::string const data(6000, 'x');
      blob.WriteData(data.data(), static_cast<uint32_t>(data.size()));
      return table->AddRecord();
    };
    add();
    uint32_t const second = add();
    uint32_t const segments = blob.get_SegmentFile()->get_SegmentCount();
    ASSERT_GT(segments, 2u);
    table->DeleteRecord(second);
    EXPECT_NE(blob.get_SegmentFile()->get_DeletedHead(), 0u) << "the chain went to the deleted list";
    add();
    EXPECT_EQ(blob.get_SegmentFile()->get_SegmentCount(), segments) << "the new record took the freed chain";
    large = nullptr;
    table = nullptr;
    database->Close();
  }
}

// The ids of a map of bits come ascending, each once: none, the first and
// the last an 8-bit step holds, ids on both sides of a step, a long run and
// a map whose end was cut short of an id it still holds, which is left out.
TEST(TableIDsOf, AMapOfBitsGivesItsIdsAscendingUpToItsEnd) {
  struct Row {
    char const* name;
    uint32_t size;
    std::vector<uint32_t> ids;
    uint32_t cutTo;  // 0: not cut
    std::vector<uint32_t> expected;
  };
  std::vector<uint32_t> run(150);
  for (uint32_t n = 0; n < run.size(); ++n) run[n] = 40 + n;
  Row const rows[] = {
      {"none", 64, {}, 0, {}},
      {"first and last of a step", 64, {1, 8, 9, 16, 64}, 0, {1, 8, 9, 16, 64}},
      {"a long run", 300, run, 0, run},
      {"cut short", 40, {3, 10, 11, 37}, 10, {3, 10}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    smart_ptr<BitSet> bits(new BitSet(row.size));
    for (uint32_t id : row.ids) bits->Append(id);
    if (row.cutTo != 0) bits->get_Bits().put_MaxValue(row.cutTo);
    EXPECT_EQ(Table::IDsOf(smart_ptr<I_Set>(bits)), row.expected);
  }
}

}  // namespace
}  // namespace tqr
