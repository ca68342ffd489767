// A table whose creation fails on a file error leaves no trace: whatever
// write of the creation fails (while its files are made or while its item
// is written), the database keeps neither files nor schema records of it,
// in the session and after it is opened again, and the name can be used at
// once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

struct Layout {
  char const* mName;
  DbMode mMode;
};

void PrintTo(Layout const& layout, std::ostream* out) {
  *out << layout.mName;
}

// What the database holds of its tables: the schema's table items, every
// record of the system tables and the files of the failing table.
struct Trace {
  size_t mTableItems = 0;
  std::vector<uint32_t> mSystemRecords;
  bool mFilesOfFailing = false;
  bool mListed = false;

  bool operator==(Trace const&) const = default;
};

void PrintTo(Trace const& trace, std::ostream* out) {
  *out << trace.mTableItems << " table items, system records";
  for (uint32_t count : trace.mSystemRecords) *out << " " << count;
  *out << (trace.mFilesOfFailing ? ", files of the failed table" : "")
       << (trace.mListed ? ", the failed table listed" : "");
}

Trace TraceOf(Database& database, int32_t failingId) {
  Trace trace;
  Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store();
  trace.mTableItems = store.StoredChildren(kDatabaseItem, ESchemaKind::kTable).size();
  smart_ptr<ArrayOfTables> system = database.get_SpecialTablesPtr();
  for (uint32_t i = 1; i <= system->get_Count(); ++i)
    trace.mSystemRecords.push_back(dynamic_cast<Table&>(*system->get_ItemAt(i)).get_RecordCount());
  smart_ptr<Table> probe(new Table(&database, String(u"probe"), failingId, kTableStorage_Separate));
  trace.mFilesOfFailing = probe->get_TableStorage()->get_Exists();
  StWarningsModeSaver const quiet;
  trace.mListed = database.get_Table(String(u"failing")) != nullptr;
  return trace;
}

class DatabaseCreateFailure : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> MakeDatabase() { return test::MakeCrashDatabase(mDisk, "fail.zdb", GetParam().mMode); }

  smart_ptr<I_Table> CreateFailing(Database& database) {
    return database.CreateTable(String(u"failing"), kTblPermanent, kStorage_Default, 0);
  }

  test::CrashDisk mDisk;
};

TEST_P(DatabaseCreateFailure, AFailedCreateTableLeavesNoFilesAndNoSchemaRecords) {
  // With one or two tables before it, the new table's item starts on a page
  // of the system tables already in the journal, or begins a new one.
  uint32_t partlyWritten = 0;
  for (int32_t tablesBefore : {1, 2}) {
    SCOPED_TRACE(std::to_string(tablesBefore) + " tables before");
    // The system tables hold the IDs 1 and 2.
    int32_t const failingId = 3 + tablesBefore;
    test::CrashDisk::Images base;
    {
      smart_ptr<Database> database = MakeDatabase();
      database->Create();
      for (int32_t n = 1; n <= tablesBefore; ++n)
        database->CreateTable(String(("before_" + std::to_string(n)).c_str()), kTblPermanent,
                              kStorage_Default, 0);
      base = test::CloseAndKeepBase(*database, mDisk);
    }
    Trace before;
    uint64_t changesBefore = 0;
    uint64_t writes = 0;
    {
      smart_ptr<Database> database = MakeDatabase();
      database->Open();
      before = TraceOf(*database, failingId);
      changesBefore = database->get_SchemaChangesCounter(true);
      mDisk.PlanFailureAt(0);
      ASSERT_TRUE(CreateFailing(*database));
      writes = mDisk.get_Attempts();
      database->Close();
    }
    ASSERT_GT(writes, 0u);
    for (uint64_t k = 1; k <= writes; ++k) {
      SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
      mDisk.Load(base);
      {
        smart_ptr<Database> database = MakeDatabase();
        database->Open();
        mDisk.PlanFailureAt(k);
        EXPECT_EQ(ErrorOf([&] { CreateFailing(*database); }), static_cast<uint32_t>(ERR_OS_FILE));
        mDisk.PlanFailureAt(0);
        // Every record the schema adds or removes counts a change.
        if (database->get_SchemaChangesCounter(true) != changesBefore) ++partlyWritten;
        EXPECT_EQ(TraceOf(*database, failingId), before) << "in the session";
        EXPECT_EQ(ErrorOf([&] { database->Close(); }), 0u);
      }
      smart_ptr<Database> reopened = MakeDatabase();
      {
        test::WarningsCollector warnings;
        reopened->Open();
        EXPECT_EQ(warnings.Entries(), std::vector<std::string>{}) << "nothing half made is skipped";
      }
      EXPECT_EQ(TraceOf(*reopened, failingId), before) << "after opening again";
      EXPECT_TRUE(reopened->get_Storage()->Diagnose(nullptr, kVerbose_None));
      EXPECT_TRUE(CreateFailing(*reopened)) << "the name is free";
      reopened->Close();
    }
  }
  // The item's pages stay in the cache and their old contents in the
  // journal's memory until the commit, in either layout: no write of the
  // creation falls between two parts of the item.
  EXPECT_EQ(partlyWritten, 0u) << "a failure fell inside the item that the cache should hold";
}

INSTANTIATE_TEST_SUITE_P(Database, DatabaseCreateFailure,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"FourFiles", kDsc_Dat_Blb_Ind}),
                         [](::testing::TestParamInfo<Layout> const& row) { return row.param.mName; });

}  // namespace
}  // namespace tqr
