#include "zkernel/maintenance/backup/database_backuper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/header/fake_volume.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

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

std::vector<fs::path> SubFolders(fs::path const& folder) {
  std::vector<fs::path> folders;
  if (fs::exists(folder))
    for (auto const& entry : fs::directory_iterator(folder))
      if (entry.is_directory()) folders.push_back(entry.path());
  return folders;
}

// A registered-nowhere database whose files the test makes.
class DiskDatabase : public test::FakeDatabase {
 public:
  explicit DiskDatabase(std::string const& path)
      : FakeDatabase(u"db.zdb"), mLocation(CreateDiskLocation(path.c_str())) {}
  smart_ptr<I_Location> get_Location() const override { return mLocation; }

 private:
  smart_ptr<I_Location> mLocation;
};

class Backup : public ::testing::Test {
 protected:
  // The description file with the mode in its header, and a file of
  // `fillers` bytes for each extension given.
  std::string MakeDatabase(DbMode mode, std::vector<std::string> const& others, size_t fillers = 5000) {
    std::string const path = mFolder / "db.zdb";
    DatabaseHeader header;
    header.put_Mode(mode);
    test::FakeVolume volume(path);
    volume.put_HeaderCustom(&header);
    volume.Create(false, 4096);
    volume.Close();
    for (std::string const& extension : others) {
      std::string bytes(fillers, '\0');
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + extension.size());
      test::WriteBytes(mFolder / ("db" + extension), bytes);
    }
    return path;
  }

  test::TempFolder mFolder;
};

TEST_F(Backup, AClosedDatabaseCopiesTheFilesItsModeKeeps) {
  struct Case {
    DbMode mode;
    std::set<std::string> copied;
  };
  for (Case const& c :
       {Case{kDscDatBlbInd, {"db.zdb"}}, Case{kDsc_DatBlb_Ind, {"db.zdb", "db.dat"}},
        Case{kDscDat_Blb_Ind, {"db.zdb", "db.blb"}}, Case{kDsc_DatInd_Blb, {"db.zdb", "db.dat", "db.blb"}}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    fs::remove_all(mFolder.path());
    fs::create_directories(mFolder.path());
    std::string const path = MakeDatabase(c.mode, {".dat", ".blb", ".ind"});
    smart_ptr<DiskDatabase> database(new DiskDatabase(path));
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();

    fs::path const copies = Native(backuper.get_BackupFolder()->get_Path());
    EXPECT_EQ(copies.parent_path().parent_path(), fs::path(mFolder / "Backup"));
    EXPECT_EQ(FileNames(copies), c.copied);
    for (std::string const& name : c.copied)
      EXPECT_EQ(test::ReadBytes(copies / name), test::ReadBytes(mFolder / name)) << name;
  }
}

TEST_F(Backup, AClosedDatabaseWithAnUnknownModeCopiesTheFilesItsOpenUses) {
  // The open takes a header mode outside 1 to 8 as separate files.
  for (int32_t mode : {0, 9, 0xFFFF}) {
    SCOPED_TRACE(mode);
    fs::remove_all(mFolder.path());
    fs::create_directories(mFolder.path());
    std::string const path = MakeDatabase(static_cast<DbMode>(mode), {".dat", ".blb", ".ind"});
    smart_ptr<DiskDatabase> database(new DiskDatabase(path));
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();
    fs::path const copies = Native(backuper.get_BackupFolder()->get_Path());
    EXPECT_EQ(FileNames(copies), (std::set<std::string>{"db.zdb", "db.dat", "db.blb"}));
    EXPECT_EQ(test::ReadBytes(copies / "db.blb"), test::ReadBytes(mFolder / "db.blb"));
  }
}

TEST_F(Backup, AMissingFileTheModeNeedsFailsTheBackup) {
  std::string const path = MakeDatabase(kDsc_Dat_Blb_Ind, {".dat"});
  smart_ptr<DiskDatabase> database(new DiskDatabase(path));
  DatabaseBackuper backuper(database.get(), String());
  try {
    backuper.Execute();
    ADD_FAILURE() << "a backup without the BLOB file succeeded";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_FOUND);
    EXPECT_NE(Native(error.get_Param(1)).find("db.blb"), std::string::npos);
  }
  EXPECT_TRUE(SubFolders(mFolder / "Backup").empty());
}

TEST_F(Backup, EveryBackupGetsAFolderOfItsOwn) {
  std::string const path = MakeDatabase(kDsc_DatBlbInd, {".dat"}, 0);
  smart_ptr<DiskDatabase> database(new DiskDatabase(path));
  std::set<std::string> folders;
  for (int i = 0; i < 3; ++i) {
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();
    folders.insert(Native(backuper.get_BackupFolder()->get_Path()));
  }
  EXPECT_EQ(folders.size(), 3u);
  for (std::string const& folder : folders) {
    EXPECT_EQ(FileNames(folder), (std::set<std::string>{"db.zdb", "db.dat"})) << folder;
    EXPECT_EQ(fs::file_size(fs::path(folder) / "db.dat"), 0u) << "an empty file gives an empty copy";
  }
}

TEST_F(Backup, AGivenFolderMustExist) {
  std::string const path = MakeDatabase(kDscDatBlbInd, {});
  smart_ptr<DiskDatabase> database(new DiskDatabase(path));
  std::string const missing = mFolder / "nowhere";
  DatabaseBackuper backuper(database.get(), String(missing.c_str()));
  try {
    backuper.Execute();
    ADD_FAILURE() << "a backup into a missing folder succeeded";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_FOUND);
  }
  EXPECT_FALSE(fs::exists(missing));

  std::string const given = mFolder / "given";
  fs::create_directories(given);
  DatabaseBackuper into(database.get(), String(given.c_str()));
  into.Execute();
  EXPECT_EQ(SubFolders(given).size(), 1u);
}

// An open database whose volumes are files the test gives; records the order
// in which the holds are released.
class OpenDatabase : public DiskDatabase, public I_BackupVolumes {
 public:
  class Hold : public VolumeHold {
   public:
    Hold(OpenDatabase* owner, uint16_t index) : mOwner(owner), mIndex(index) {}
    ~Hold() override { mOwner->released.push_back(mIndex); }
    I_File* get_File() const override { return mOwner->files[mIndex].get(); }
    smart_ptr<I_Disk_Location> get_Location() const override { return mOwner->locations[mIndex]; }

   private:
    OpenDatabase* mOwner;
    uint16_t mIndex;
  };

  OpenDatabase(std::string const& path, DbMode mode) : DiskDatabase(path), mMode(mode) {}
  bool get_IsOpen() const override { return true; }
  void Flush() override { ++flushes; }
  DbMode get_Mode() const override { return mMode; }
  std::unique_ptr<VolumeHold> HoldVolumeShared(uint16_t index) override {
    return std::make_unique<Hold>(this, index);
  }

  smart_ptr<I_File> files[3];
  smart_ptr<I_Disk_Location> locations[3];
  std::vector<uint16_t> released;
  int flushes = 0;

 private:
  DbMode mMode;
};

// Reads half of what it is asked for.
class ShortReadFile : public File_RAM {
 protected:
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override {
    return File_RAM::DoRead(buffer, position, count / 2);
  }
};

TEST_F(Backup, AnOpenDatabaseIsFlushedCopiedAndReleasedInReverseOrder) {
  std::string const path = MakeDatabase(kDsc_Dat_Blb_Ind, {".dat", ".blb"}, 250000);
  smart_ptr<OpenDatabase> database(new OpenDatabase(path, kDsc_Dat_Blb_Ind));
  char const* const names[3] = {"db.zdb", "db.dat", "db.blb"};
  for (int i = 0; i < 3; ++i) {
    database->locations[i] = smart_ptr<I_Disk_Location>(CreateDiskLocation((mFolder / names[i]).c_str()));
    database->files[i] = smart_ptr<I_File>(CreateFile(smart_ptr<I_Location>(database->locations[i])));
    database->files[i]->Open();
  }
  fs::path copies;
  {
    DatabaseBackuper backuper(database.get(), String());
    backuper.Execute();
    copies = Native(backuper.get_BackupFolder()->get_Path());
    EXPECT_TRUE(database->released.empty()) << "the volumes were released before the backuper ended";
  }
  EXPECT_EQ(database->flushes, 1);
  EXPECT_EQ(database->released, (std::vector<uint16_t>{2, 1, 0}));
  for (char const* name : names)
    EXPECT_EQ(test::ReadBytes(copies / name), test::ReadBytes(mFolder / name)) << name;
  for (auto& file : database->files) file->Close();
}

TEST_F(Backup, AShortReadFailsTheBackup) {
  std::string const path = MakeDatabase(kDscDatBlbInd, {});
  smart_ptr<OpenDatabase> database(new OpenDatabase(path, kDscDatBlbInd));
  database->locations[0] = smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str()));
  smart_ptr<ShortReadFile> file(new ShortReadFile);
  file->Create();
  std::vector<char> bytes(10000, 'x');
  file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  database->files[0] = file;
  DatabaseBackuper backuper(database.get(), String());
  try {
    backuper.Execute();
    ADD_FAILURE() << "a short read went unnoticed";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_EOF);
  }
}

TEST(BackupModes, AModeOutsideOneToEightIsRefused) {
  for (int32_t mode : {0, 9, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_THROW(BackedUpVolumesOfMode(mode), xInternalError);
  }
}

}  // namespace
}  // namespace tqr
