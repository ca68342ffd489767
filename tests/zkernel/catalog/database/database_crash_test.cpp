// A schema change of a database on a disk that loses every write not yet
// synced: whatever write the crash falls on, the database opens again with
// the old schema or the new one, never with a mixture or not at all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

// The schema version in the header and the second table (its item in the
// system tables and its files) change in
// the same run: each state has both or neither.
constexpr uint16_t kOldVersion = 1;
constexpr uint16_t kNewVersion = 2;
// The system tables hold the IDs 1 and 2.
constexpr int32_t kFirstId = 3;
constexpr int32_t kSecondId = 4;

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
    return test::MakeCrashDatabase(mDisk, "crash.zdb", GetParam().mMode, GetParam().mSwapped);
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
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      if (GetParam().mCreates)
        database.CreateTable(String(u"second"), kTblPermanent, kStorage_Default, 0);
      else
        database.DropTable(database.get_Table(String(u"second")));
      database.put_SchemaVersion(kNewVersion);
    });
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
    if (std::string const miscount = test::FileCountMismatch(*database); !miscount.empty())
      state = where + miscount;
    uint16_t const version = database->get_SchemaVersion();
    // The schema and the files agree: a table is listed exactly when its files exist.
    StWarningsModeSaver quiet;
    bool const first = database->get_Table(String(u"first")) && TableFilesExist(*database, kFirstId);
    bool const second = database->get_Table(String(u"second")) != nullptr;
    if (second != TableFilesExist(*database, kSecondId))
      state = where + "the second table's item and its files disagree (item " +
              (second ? "present" : "absent") + ", schema version " + std::to_string(version) +
              (database->get_RolledBack() ? ", rolled back)" : ")");
    for (std::string const& warning : warnings)
      if (!state.empty()) state += "\n  " + warning;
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

// Writes into the folder the files of a database that a crash left with an
// interrupted change in its journal.
void WriteInterruptedDatabase(test::TempFolder const& folder) {
  test::CrashDisk disk;
  auto onDisk = [&disk] {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    test::UseCrashFiles(*database, disk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("crash.zdb")));
    database->put_SegmentSize(4096);
    return database;
  };
  {
    smart_ptr<Database> database = onDisk();
    database->Create();
    database->CreateTable(String(u"first"), kTblPermanent, kStorage_Default, 0);
    database->Close();
  }
  disk.Restart();
  test::CrashDisk::Images const base = disk.Durable();
  // The first crash after which the journal holds pages to put back.
  bool pending = false;
  for (uint64_t crashAt = 1; crashAt < 10000 && !pending; ++crashAt) {
    disk.Load(base);
    disk.PlanCrashAt(crashAt);
    {
      smart_ptr<Database> database = onDisk();
      database->Open();
      database->CreateTable(String(u"second"), kTblPermanent, kStorage_Default, 0);
      database->Flush();
      database->Close();
    }
    if (!disk.get_Crashed()) break;
    disk.Restart();
    // Past its header and first service page the journal holds page images.
    pending = onDisk()->CheckRollback() && disk.Exists("crash.zdb_journal") &&
              disk.Bytes("crash.zdb_journal").size() > 2 * kJournalPageSize;
  }
  ASSERT_TRUE(pending) << "no crash left page images to play back";
  for (auto const& [name, image] : disk.Durable()) {
    if (!image.mExists) continue;
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<char const*>(image.mBytes.data()),
              static_cast<std::streamsize>(image.mBytes.size()));
  }
}

smart_ptr<Database> DatabaseIn(test::TempFolder const& folder) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "crash.zdb").c_str())));
  return database;
}

uint32_t OpenError(Database& database) {
  try {
    database.Open();
  } catch (xException const& error) {
    return error.get_ErrorCode();
  }
  database.Close();
  return 0;
}

// Every file of the folder, with its bytes.
std::map<std::string, std::vector<unsigned char>> FolderBytes(test::TempFolder const& folder) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (std::filesystem::directory_entry const& entry : std::filesystem::directory_iterator(folder / ""))
    files[entry.path().filename().string()] = test::ReadBytes(entry.path().string());
  return files;
}

// A database left with an interrupted change is refused read-only, where the
// change could not be undone and would show half done; once it has been
// opened writable (and rolled back) it opens read-only again.
TEST(DatabaseCrashReadOnly, APendingRollbackIsRefusedUntilOpenedWritable) {
  test::TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(WriteInterruptedDatabase(folder));
  namespace fs = std::filesystem;
  auto setWritable = [&](bool writable) {
    for (fs::directory_entry const& entry : fs::directory_iterator(folder / ""))
      fs::permissions(entry.path(), fs::perms::owner_write,
                      writable ? fs::perm_options::add : fs::perm_options::remove);
  };
  auto atFolder = [&] { return DatabaseIn(folder); };

  setWritable(false);
  smart_ptr<Database> readOnly = atFolder();
  try {
    readOnly->Open();
    ADD_FAILURE() << "a read-only open showed an interrupted change";
    readOnly->Close();
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_OS_FILE_READ_ONLY});
  }
  EXPECT_FALSE(readOnly->get_IsOpen());

  setWritable(true);
  smart_ptr<Database> writable = atFolder();
  writable->Open();
  EXPECT_TRUE(writable->get_RolledBack());
  writable->Close();

  setWritable(false);
  smart_ptr<Database> again = atFolder();
  again->Open();
  EXPECT_TRUE(again->get_IsReadOnly());
  EXPECT_TRUE(again->get_Storage()->Diagnose(nullptr, kVerbose_None));
  again->Close();
  setWritable(true);
}

// Asked to read only before it opens, a database with an interrupted change
// is refused as one in files that cannot be written, and stays as it was.
// Records in a journal that another open writes (another process's change
// at work) are no interrupted change: that database is in use, whether the
// open asked to read or met the writer's files.
TEST(DatabaseCrashReadOnly, AJournalAnotherProcessWritesIsInUseNotInterrupted) {
  test::TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(WriteInterruptedDatabase(folder));
  auto const before = FolderBytes(folder);
  auto readOnly = [&] {
    smart_ptr<Database> database = DatabaseIn(folder);
    database->put_IsReadOnly(true);
    return database;
  };
  EXPECT_EQ(OpenError(*readOnly()), uint32_t{ERR_OS_FILE_READ_ONLY});
  EXPECT_TRUE(FolderBytes(folder) == before) << "the read-only open wrote a file";
  {
    // Another process holds the files and the journal for writing, as a
    // writer at work does, until the pipe closes.
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    pid_t const writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      smart_ptr<I_File> description(CreateFile(String((folder / "crash.zdb").c_str()).c_str()));
      smart_ptr<I_File> journal(CreateFile(String((folder / "crash.zdb_journal").c_str()).c_str()));
      description->Open();
      journal->Open();
      char const held = journal->get_IsReadOnly() || description->get_IsReadOnly() ? 'r' : 'w';
      char end = 0;
      if (::write(ready[1], &held, 1) == 1) (void)::read(hold[0], &end, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'w') << "the other process holds the files for writing";
    EXPECT_EQ(OpenError(*readOnly()), uint32_t{ERR_OS_FILE_BUSY});
    EXPECT_EQ(OpenError(*DatabaseIn(folder)), uint32_t{ERR_OS_FILE_BUSY}) << "an open beside the writer";
    ::close(hold[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(FolderBytes(folder) == before) << "an open beside the writer wrote a file";
  smart_ptr<Database> writable = DatabaseIn(folder);
  writable->Open();
  EXPECT_TRUE(writable->get_RolledBack());
  writable->Close();
}

// A read-only open refused writing, as an interrupted change waits in the
// journal, stays a reader: once it closes, a writer opens to undo it.
TEST(DatabaseCrashReadOnly, AReaderRefusedWritingLeavesTheUndoToAWriter) {
  test::TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(WriteInterruptedDatabase(folder));
  auto const interrupted = FolderBytes(folder);
  {
    smart_ptr<Database> undo = DatabaseIn(folder);
    undo->Open();
    undo->Close();
  }
  smart_ptr<Database> reader = DatabaseIn(folder);
  reader->put_IsReadOnly(true);
  reader->Open();
  // A writer beside it crashes with the same change under way.
  for (auto const& [name, bytes] : interrupted) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  uint32_t refused = 0;
  try {
    reader->put_IsReadOnly(false);
  } catch (xException const& error) {
    refused = error.get_ErrorCode();
  }
  EXPECT_EQ(refused, uint32_t{ERR_OS_FILE_READ_ONLY});
  EXPECT_TRUE(reader->get_IsReadOnly());
  // It holds the files as a reader only: another open beside it finds the
  // interrupted change, not a writer holding the files.
  uint32_t beside = 0;
  try {
    smart_ptr<Database> other = DatabaseIn(folder);
    other->put_IsReadOnly(true);
    other->Open();
    other->Close();
  } catch (xException const& error) {
    beside = error.get_ErrorCode();
  }
  EXPECT_EQ(beside, uint32_t{ERR_OS_FILE_READ_ONLY}) << "the refused reader kept a writer's lock";
  reader->Close();
  smart_ptr<Database> writable = DatabaseIn(folder);
  writable->Open();
  EXPECT_FALSE(writable->get_IsReadOnly());
  EXPECT_TRUE(writable->get_RolledBack());
  writable->Close();
}

}  // namespace
}  // namespace tqr
