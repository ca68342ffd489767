// A schema change of a database on a disk that loses every write not yet
// synced: whatever write the crash falls on, the database opens again with
// the old schema or the new one, never with a mixture or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/database/database.h"
#include "zkernel/tables/table.h"
#include "zkernel/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

// The schema version in the header and the second table's files change in
// the same run: each state has both or neither.
constexpr uint16_t kOldVersion = 1;
constexpr uint16_t kNewVersion = 2;

struct Change {
  char const* mName;
  DbMode mMode;
  // Creates the second table, or drops it.
  bool mCreates;
  // Volumes in the order of the other kind of machine.
  bool mSwapped = false;
};

void PrintTo(Change const& change, std::ostream* out) {
  *out << change.mName;
}

class DatabaseCrash : public ::testing::TestWithParam<Change> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_FileFactory(
        [this](std::string const& path) { return smart_ptr<I_File>(new test::CrashFile(mDisk, path)); });
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("crash.zdb")));
    database->put_Mode(GetParam().mMode);
    database->put_SegmentSize(4096);
    if (GetParam().mSwapped) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  // Whether the files of the table with the identifier exist.
  static bool TableFilesExist(Database& database, int32_t id) {
    smart_ptr<Table> probe(new Table(&database, String(u"probe"), id, kTableStorage_Separate));
    return probe->get_TableStorage()->get_Exists();
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    database->CreateTable(String(u"first"), kTblPermanent, kStorage_Default, 0);
    if (!GetParam().mCreates) database->CreateTable(String(u"second"), kTblPermanent, kStorage_Default, 0);
    database->put_SchemaVersion(kOldVersion);
    database->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  void Transaction() {
    smart_ptr<Database> database = MakeDatabase();
    database->Open();
    // Tables are not loaded from the schema yet: the first one's identifier
    // is taken by hand so that a new table gets the next one, and a table to
    // drop is put back by hand.
    database->GetNextTableID(false);
    if (GetParam().mCreates) {
      database->CreateTable(String(u"second"), kTblPermanent, kStorage_Default, 0);
    } else {
      smart_ptr<I_Table> second(static_cast<I_TableEx*>(new Table(
          database.get(), String(u"second"), database->GetNextTableID(false), kTableStorage_Separate)));
      database->AddTable(second, false);
      database->DropTable(second);
    }
    database->put_SchemaVersion(kNewVersion);
    database->Flush();
    database->Close();
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (crashAt != 0 && database->CheckRollback()) ++mPendingRollbacks;
    std::vector<std::string> warnings;
    try {
      test::WarningsCollector collector;
      database->Open();
      warnings = collector.Entries();
    } catch (xException const& error) {
      return where + "does not open: " + error.what();
    }
    bool const toldOfRollback = std::any_of(warnings.begin(), warnings.end(), [](std::string const& line) {
      return line.find("Rollback from journal is SUCCESSFUL.") != std::string::npos;
    });
    if (toldOfRollback != database->get_RolledBack()) return where + "the rollback was not logged as it ran";
    std::string state;
    if (!database->get_Storage()->Diagnose(nullptr, kVerbose_None)) state = where + "volumes do not check";
    uint16_t const version = database->get_SchemaVersion();
    bool const first = TableFilesExist(*database, 1);
    bool const second = TableFilesExist(*database, 2);
    if (database->get_RolledBack()) ++mRollbacks;
    database->Close();
    if (!state.empty()) return state;
    if (!first) return where + "the table made before is lost";
    bool const created = GetParam().mCreates;
    if (version == kOldVersion && second != created) return "before";
    if (version == kNewVersion && second == created) return "after";
    return where + "schema version " + std::to_string(version) + " with the second table " +
           (second ? "present" : "absent");
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  uint32_t mRollbacks = 0;
  uint32_t mPendingRollbacks = 0;
};

TEST_P(DatabaseCrash, ASchemaChangeLeavesTheOldSchemaOrTheNew) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); });
  EXPECT_GT(mRollbacks, 0u) << "some crash must have needed the journal";
  EXPECT_GE(mPendingRollbacks, mRollbacks) << "a closed database tells of the rollback it will need";
}

INSTANTIATE_TEST_SUITE_P(Database, DatabaseCrash,
                         ::testing::Values(Change{"CreateInOneFile", kDscDatBlbInd, true},
                                           Change{"CreateInFourFiles", kDsc_Dat_Blb_Ind, true},
                                           Change{"DropInOneFile", kDscDatBlbInd, false},
                                           Change{"DropInFourFiles", kDsc_Dat_Blb_Ind, false},
                                           Change{"CreateSwapped", kDsc_Dat_Blb_Ind, true, true}),
                         [](::testing::TestParamInfo<Change> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
