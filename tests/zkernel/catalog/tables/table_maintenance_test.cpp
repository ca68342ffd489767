// The whole-table operations: selections of all, none and the other
// records, reindexing (also with indexes that were thrown out), repair of a
// record count that disagrees with the records there, and the check of the
// fields against the schema.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace table_maintenance_test {
namespace {

using test::MadeField;

// Table T of no database with the indexed Long field a and the field b.
struct Fixture {
  smart_ptr<Table> table{new Table(nullptr, String(u"T"), 7, kTableStorage_Separate)};
  smart_ptr<Field_Imp> a;
  smart_ptr<Field_Imp> b;

  Fixture() {
    a = MadeField(*table, u"a", kTypeLong, kFieldFlagIndexed);
    b = MadeField(*table, u"b", kTypeLong, 0);
    table->get_TableStorage()->Create();
  }
  ~Fixture() { table->DropCompoundIndexes(); }
  uint32_t Add(int32_t va, int32_t vb) {
    a->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(va);
    b->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(vb);
    return table->AddRecord();
  }
  std::vector<uint32_t> Rows(smart_ptr<I_RowSet> const& rows) {
    std::vector<uint32_t> ids;
    smart_ptr<I_Set> set = rows ? rows->get_Set() : nullptr;
    smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
    if (walk)
      for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
    return ids;
  }
  std::vector<uint32_t> FindA(int32_t value) {
    I_Index* index = a->get_Storage()->get_Index(true);
    smart_ptr<I_Value> key = a->get_Value()->Clone(false);
    key->put_Long(value);
    smart_ptr<BitSet> found = index ? index->FindValue(*key, table->get_PhysicalRecordCount()) : nullptr;
    std::vector<uint32_t> ids;
    if (found)
      for (uint32_t n = 1; n <= found->get_Count(); ++n) ids.push_back(found->FindNth_1_Bit(n));
    return ids;
  }
};

using Ids = std::vector<uint32_t>;

TEST(TableMaintenanceTest, SelectionsOfAllNoneAndTheOthers) {
  Fixture t;
  EXPECT_TRUE(t.Rows(t.table->SelectNoneRecords()).empty());
  uint32_t const r1 = t.Add(1, 1);
  uint32_t const r2 = t.Add(2, 2);
  uint32_t const r3 = t.Add(3, 3);
  EXPECT_TRUE(t.Rows(t.table->SelectNoneRecords()).empty());
  EXPECT_EQ(t.Rows(t.table->InvertSelection(nullptr)), (Ids{r1, r2, r3}));
  smart_ptr<BitSet> some(new BitSet(3));
  some->Append(r2);
  EXPECT_EQ(t.Rows(t.table->InvertSelection(smart_ptr<I_Set>(some))), (Ids{r1, r3}));
  smart_ptr<I_Set> all = t.table->SelectAllRecords()->get_Set();
  EXPECT_TRUE(t.Rows(t.table->InvertSelection(all)).empty());
}

// Table T of an open database, with the indexed Long field a and the
// Long field b: only such a table is reindexed.
struct DatabaseFixture {
  test::TempFolder folder;
  smart_ptr<Database> database{new Database(kStorage_Disk, false)};
  smart_ptr<I_Table> table;
  Table* native = nullptr;

  DatabaseFixture() {
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "reindex.zdb").c_str())));
    database->Create();
    table = database->CreateTable(String(u"T"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"a"), kTypeLong, kFieldFlagIndexed, nullptr);
    table->CreateField(String(u"b"), kTypeLong, 0, nullptr);
    native = &dynamic_cast<Table&>(*table);
  }
  ~DatabaseFixture() {
    native->DropCompoundIndexes();
    database->Close();
  }
  I_Field* A() const { return table->get_Field(uint16_t{1}).get(); }
  I_Field* B() const { return table->get_Field(uint16_t{2}).get(); }
  uint32_t Add(int32_t va, int32_t vb) {
    native->SetBlank(kValueAccess_ForAdd);
    A()->get_Value()->put_Long(va);
    B()->get_Value()->put_Long(vb);
    return native->AddRecord();
  }
  // The records the index of a finds for the value; none without an index.
  Ids FindA(int32_t value) {
    auto* field = static_cast<I_FieldEx*>(A()->QueryInterface(kIID_FieldEx));
    I_Index* index = field->get_Storage()->get_Index(false);
    smart_ptr<I_Value> key = A()->get_Value()->Clone(false);
    key->put_Long(value);
    smart_ptr<BitSet> found = index ? index->FindValue(*key, native->get_PhysicalRecordCount()) : nullptr;
    Ids ids;
    if (found)
      for (uint32_t n = 1; n <= found->get_Count(); ++n) ids.push_back(found->FindNth_1_Bit(n));
    return ids;
  }
  bool HasIndexOfA() const {
    auto* field = static_cast<I_FieldEx*>(A()->QueryInterface(kIID_FieldEx));
    return field->get_Storage()->get_Index(false) != nullptr;
  }
};

// Indexes that were thrown out (as a missing key or a corrupted file
// leaves them) come back complete.
TEST(TableMaintenanceTest, ReindexRebuildsEveryIndex) {
  DatabaseFixture t;
  uint32_t const r1 = t.Add(5, 1);
  uint32_t const r2 = t.Add(5, 2);
  smart_ptr<I_Index> ab =
      t.native->CreateCompoundIndex(String(u"ab"), std::vector<I_Field*>{t.A(), t.B()}, false);
  static_cast<I_FieldEx*>(t.A()->QueryInterface(kIID_FieldEx))->get_Storage()->DeleteIndex();
  t.native->ThrowOutCompoundIndexes();
  ASSERT_FALSE(t.HasIndexOfA());
  t.native->Reindex();
  EXPECT_EQ(t.FindA(5), (Ids{r1, r2}));
  EXPECT_EQ(ab->get_KeyCount(), 2u);
  t.native->Compact();
  t.native->Defragment();
  EXPECT_EQ(t.FindA(5), (Ids{r1, r2}));
}

// A table whose database is closed, or that has no database, rebuilds
// nothing and says why.
TEST(TableMaintenanceTest, ReindexWithoutAnOpenDatabaseOnlyWarns) {
  {
    SCOPED_TRACE("closed database");
    test::TempFolder folder;
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "closed.zdb").c_str())));
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"T"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"a"), kTypeLong, kFieldFlagIndexed, nullptr);
    database->Close();
    test::WarningsCollector warnings;
    EXPECT_NO_THROW(dynamic_cast<Table&>(*table).Reindex());
    EXPECT_EQ(warnings.Entries(),
              std::vector<std::string>{"Can not reindex table - database is not open : T"});
  }
  {
    SCOPED_TRACE("no database");
    Fixture t;
    t.Add(5, 1);
    smart_ptr<I_Index> ab =
        t.table->CreateCompoundIndex(String(u"ab"), std::vector<I_Field*>{t.a.get(), t.b.get()}, false);
    t.table->ThrowOutCompoundIndexes();
    ASSERT_FALSE(ab->get_IsOpen());
    test::WarningsCollector warnings;
    EXPECT_NO_THROW(t.table->Reindex());
    EXPECT_FALSE(ab->get_IsOpen()) << "the thrown-out index stays out";
    EXPECT_EQ(warnings.Entries(),
              std::vector<std::string>{"Can not reindex table - database is not open : T"});
  }
}

TEST(TableMaintenanceTest, RepairSetsTheRecordCountOfTheRecordsThere) {
  Fixture t;
  t.Add(1, 1);
  t.Add(2, 2);
  auto& storage = dynamic_cast<TableStorage_Separate&>(*t.table->get_TableStorage());
  storage.put_RecordCount(7);
  t.table->RepairTable(true);
  EXPECT_EQ(storage.get_RecordCount(), 7u);
  t.table->Repair();
  EXPECT_EQ(storage.get_RecordCount(), 2u);
  EXPECT_EQ(t.table->get_RecordCount(), 2u);
}

TEST(TableMaintenanceTest, FieldsAgainstTheSchema) {
  Fixture t;
  auto codeOf = [](std::function<void()> const& action) -> uint32_t {
    try {
      action();
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  };
  EXPECT_EQ(codeOf([&] { t.table->CheckFieldsAgainstSchema(3); }), ERR_INTERNAL_ERROR);
  EXPECT_EQ(codeOf([&] { t.table->CheckFieldsAgainstSchema(2); }), 0u);
  // The schema lists fewer fields: each must have its schema item, which
  // fields of a table of no schema do not.
  EXPECT_EQ(codeOf([&] { t.table->CheckFieldsAgainstSchema(0); }), ERR_INTERNAL_ERROR);
}

}  // namespace
}  // namespace table_maintenance_test
}  // namespace tqr
