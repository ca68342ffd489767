// Backups of open databases made by the kernel's own database object.
#include "zkernel/maintenance/backup/database_backup_volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "support/crash_database.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/maintenance/backup/database_backuper.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

// Locations write their paths with backslashes.
std::string Native(String const& path) {
  std::string text = path.getBufferUtf8();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::set<std::string> FileNames(fs::path const& folder) {
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string FileNameOf(VolumeOnFile* volume) {
  return fs::path(Native(volume->get_Location()->get_Path())).filename().string();
}

smart_ptr<Database> CreateOnDisk(std::string const& path, DbMode mode) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->put_Mode(mode);
  database->Create();
  return database;
}

struct ModeCase {
  char const* name;
  DbMode mode;
  std::set<uint16_t> copiedSlots;
};

void PrintTo(ModeCase const& row, std::ostream* out) {
  *out << row.name;
}

class OpenDatabaseBackup : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OpenDatabaseBackup, CopiesTheVolumesOfItsModeByteForByte) {
  test::TempFolder folder;
  smart_ptr<Database> database = CreateOnDisk(folder / "db.zdb", GetParam().mode);
  DbStorage* const storage = database->get_Storage();
  std::set<std::string> expected;
  for (uint16_t slot : GetParam().copiedSlots) expected.insert(FileNameOf(storage->get_Volume(slot)));
  ASSERT_EQ(expected.size(), GetParam().copiedSlots.size()) << "each copied slot has a file of its own";

  fs::path copies;
  {
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();
    copies = Native(backuper.get_BackupFolder()->get_Path());
  }
  EXPECT_EQ(copies.parent_path().parent_path(), fs::path(folder / "Backup"));
  EXPECT_EQ(FileNames(copies), expected);
  database->Close();
  for (std::string const& name : expected)
    EXPECT_EQ(test::ReadBytes(copies / name), test::ReadBytes(folder / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Database, OpenDatabaseBackup,
                         ::testing::Values(ModeCase{"OneFile", kDscDatBlbInd, {0}},
                                           ModeCase{"DataApart", kDsc_DatBlbInd, {0, 1}},
                                           ModeCase{"IndexesApartLeftOut", kDsc_DatBlb_Ind, {0, 1}},
                                           ModeCase{"EveryPartApart", kDsc_Dat_Blb_Ind, {0, 1, 2}},
                                           ModeCase{"DescriptionWithRecordsAndIndexes", kDscDatBlb_Ind, {0}},
                                           ModeCase{"BlobsApart", kDscDat_Blb_Ind, {0, 2}},
                                           ModeCase{"BlobsApartIndexesWithRecords", kDscDatInd_Blb, {0, 2}},
                                           ModeCase{"DataWithIndexesBlobsApart", kDsc_DatInd_Blb, {0, 1, 2}}),
                         [](::testing::TestParamInfo<ModeCase> const& row) {
                           return std::string(row.param.name);
                         });

TEST(DatabaseBackupVolumes, WritersOfAHeldVolumeWaitForTheBackuperToEnd) {
  test::TempFolder folder;
  smart_ptr<Database> database = CreateOnDisk(folder / "db.zdb", kDscDatBlbInd);
  VolumeOnFile* const volume = database->get_Storage()->get_Volume(0);
  std::atomic<bool> written{false};
  std::thread writer;
  {
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();
    writer = std::thread([&] {
      std::lock_guard lock(volume->MainLock());
      written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written) << "a writer got the volume while the backup held it";
  }
  writer.join();
  EXPECT_TRUE(written);
  database->Close();
}

// The files a table's making and dropping add and take away wait in the
// volume's header for the next write-back: the copy, taken before any, counts
// them all the same and opens with the tables as they are.
TEST(DatabaseBackupVolumes, ACopyTakenRightAfterTablesAreMadeAndDroppedCountsTheirFiles) {
  test::TempFolder folder;
  smart_ptr<Database> database = CreateOnDisk(folder / "db.zdb", kDscDatBlbInd);
  for (char16_t const* name : {u"kept", u"gone"}) {
    smart_ptr<I_Table> table = database->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed, nullptr);
    table->CreateField(String(u"s"), kTypeString, kFieldFlagNullable, nullptr);
  }
  database->DropTable(database->get_Table(String(u"gone")));
  fs::path copies;
  {
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();
    copies = Native(backuper.get_BackupFolder()->get_Path());
  }
  database->Close();

  smart_ptr<Database> copy(new Database(kStorage_Disk, false));
  copy->put_Location(smart_ptr<I_Location>(CreateDiskLocation((copies / "db.zdb").c_str())));
  copy->Open();
  EXPECT_EQ(test::FileCountMismatch(*copy), "");
  EXPECT_TRUE(copy->get_Table(String(u"kept")));
  EXPECT_FALSE(copy->get_Table(String(u"gone")));
  copy->Close();
}

TEST(DatabaseBackupVolumes, AnInMemoryDatabaseHasNoVolumeToCopy) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "mem.zdb").c_str())));
  database->Create();
  smart_ptr<I_Location> root(CreateDiskLocation((folder / "").c_str()));
  DatabaseBackuper backuper(database.get(), root);
  EXPECT_THROW(backuper.Execute(), xInternalError);
  EXPECT_EQ(FileNames(folder.path()), std::set<std::string>{}) << "nothing is made for a failed backup";
  database->Close();
}

TEST(DatabaseBackupVolumes, AClosedStorageLendsNothing) {
  test::TempFolder folder;
  smart_ptr<Database> database = CreateOnDisk(folder / "db.zdb", kDscDatBlbInd);
  database->Close();
  std::unique_ptr<I_BackupVolumes> volumes = MakeDatabaseBackupVolumes(*database);
  EXPECT_THROW(volumes->HoldVolumeShared(0), xInternalError);
}

}  // namespace
}  // namespace tqr
