// The files of a database by mode: which exist, their segment sizes, and how
// an open treats files that went missing.
#include "zkernel/storage/volumes/db_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/case_names.h"
#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

class DbStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseKernelStrings(); }
  std::unique_ptr<DbStorage> Make(DbMode mode) {
    auto storage = std::make_unique<DbStorage>(mFolder / "db.zdb", mode);
    storage->put_SegmentSize(4096);
    return storage;
  }
  bool Has(char const* name) const { return fs::exists(mFolder / name); }
  // A mode-4 database whose data volume holds one file with a known byte.
  void CreateWithRecord() {
    auto storage = Make(kDsc_Dat_Blb_Ind);
    storage->Create();
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
    file->Create();
    char const byte = 'Q';
    file->Write(&byte, 0, 1);
    file->Close();
    file = nullptr;
    storage->Close();
  }

  test::TempFolder mFolder;
};

TEST_F(DbStorageTest, ModeOneKeepsEverythingInTheDescriptionFile) {
  auto storage = Make(kDscDatBlbInd);
  storage->Create();
  EXPECT_TRUE(Has("db.zdb"));
  EXPECT_FALSE(Has("db.dat") || Has("db.blb") || Has("db.ind") || Has("db.tmp"));
  storage->Close();
}

// The temporary file lives in the system's temporary folder.
fs::path TemporaryFile(DbStorage const& storage) {
  return NativePath(storage.get_Volume(4)->get_Location()->get_Path());
}

// The system's temporary folder, as the environment names it, set to a
// folder of the test's own for the test's time.
class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    if (char const* old = std::getenv("TMPDIR")) mOld = old;
    ::setenv("TMPDIR", mFolder.path().c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    if (mOld)
      ::setenv("TMPDIR", mOld->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  OwnTemporaryFolder(OwnTemporaryFolder const&) = delete;
  OwnTemporaryFolder& operator=(OwnTemporaryFolder const&) = delete;
  bool Empty() const { return fs::is_empty(mFolder.path()); }
  fs::path Path() const { return mFolder.path(); }

 private:
  test::TempFolder mFolder;
  std::optional<std::string> mOld;
};

// The temporary file has no name in the temporary folder from its creation
// on, so that a process killed while the database is open leaves none; it
// serves until the close all the same, and every open makes a new one.
TEST_F(DbStorageTest, ModeFourMakesFiveFilesAndTheTemporaryOneLeavesNoName) {
  OwnTemporaryFolder temporaries;
  auto storage = Make(kDsc_Dat_Blb_Ind);
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open == 0 ? "created" : "opened");
    if (open == 0)
      storage->Create();
    else
      storage->Open();
    for (char const* name : {"db.zdb", "db.dat", "db.blb", "db.ind"}) EXPECT_TRUE(Has(name)) << name;
    fs::path const temporary = TemporaryFile(*storage);
    EXPECT_EQ(temporary.parent_path(), temporaries.Path());
    EXPECT_TRUE(temporaries.Empty()) << temporary;
    smart_ptr<I_File> file = storage->get_Volume(4)->CreateEmbeddedFile(7);
    file->Create();
    std::string const written(100000, 'T');
    file->Write(written.data(), 0, static_cast<uint32_t>(written.size()));
    storage->Flush();
    std::string read(written.size(), '\0');
    EXPECT_EQ(file->Read(read.data(), 0, static_cast<uint32_t>(read.size())), written.size());
    EXPECT_EQ(read, written);
    file->Close();
    file = nullptr;
    storage->Close();
    EXPECT_TRUE(temporaries.Empty());
    EXPECT_FALSE(Has("db.tmp"));
  }
}

TEST_F(DbStorageTest, SegmentSizesFollowTheMode) {
  auto small = Make(kDsc_Dat_Blb_Ind);
  small->put_SegmentSize(1000);
  small->Create();
  for (uint16_t slot = 0; slot < 4; ++slot)
    EXPECT_EQ(small->get_Volume(slot)->get_SegmentSize(), 4096u) << slot;
  small->Close();
  test::TempFolder other;
  DbStorage wide(other / "wide.zdb", kDscDatBlbInd);
  wide.put_SegmentSize(40000);
  wide.Create();
  EXPECT_EQ(wide.get_Volume(0)->get_SegmentSize(), 40960u);
  wide.Close();
}

TEST_F(DbStorageTest, OpenTakesTheModeTheDescriptionFileRecords) {
  CreateWithRecord();
  auto storage = Make(kDscDatBlbInd);
  storage->Open();
  EXPECT_EQ(storage->get_Mode(), kDsc_Dat_Blb_Ind);
  EXPECT_NE(storage->get_Volume(1), storage->get_Volume(0)) << "the data file is used again";
  storage->put_Mode(kDscDatBlbInd);
  EXPECT_EQ(storage->get_Mode(), kDsc_Dat_Blb_Ind) << "an open storage keeps its mode";
  storage->Close();
}

TEST_F(DbStorageTest, AMissingIndexFileIsMadeAnewAndEmpty) {
  CreateWithRecord();
  fs::remove(mFolder / "db.ind");
  auto storage = Make(kDsc_Dat_Blb_Ind);
  storage->Open();
  EXPECT_TRUE(Has("db.ind"));
  EXPECT_EQ(storage->get_Volume(3)->get_SegmentSize(), 32768u);
  smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
  file->Open();
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 0, 1), 1u);
  EXPECT_EQ(byte, 'Q') << "the records are untouched";
  file->Close();
  file = nullptr;
  storage->Close();
}

TEST_F(DbStorageTest, ThrowOutDeletesEveryFileOfAClosedDatabaseOnly) {
  auto storage = Make(kDsc_Dat_Blb_Ind);
  storage->Create();
  EXPECT_THROW(storage->ThrowOut(), xInternalError) << "an open database keeps its files";
  EXPECT_TRUE(Has("db.dat"));
  storage->Close();
  storage->ThrowOut();
  for (char const* name : {"db.zdb", "db.dat", "db.blb", "db.ind", "db.tmp"}) EXPECT_FALSE(Has(name)) << name;
  EXPECT_FALSE(storage->get_Exists());
}

// A refusal of commits lasts until the storage closes: one raised on a
// closed storage (a take-back that failed after the close) is no part of
// the next opening, whose changes commit and close as any.
TEST_F(DbStorageTest, CommitsRefusedWhileClosedAreNotRefusedOnceOpenedAgain) {
  CreateWithRecord();
  auto storage = Make(kDsc_Dat_Blb_Ind);
  storage->RefuseCommits();
  storage->Open(true);
  EXPECT_FALSE(storage->get_RefusesCommits());
  smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
  file->Open();
  char const byte = 'R';
  file->Write(&byte, 0, 1);
  file->Close();
  file = nullptr;
  EXPECT_NO_THROW(storage->Flush());
  EXPECT_NO_THROW(storage->Close());
  storage->Open(true);
  file = storage->get_Volume(1)->CreateEmbeddedFile(5);
  file->Open();
  char read = 0;
  file->Read(&read, 0, 1);
  EXPECT_EQ(read, 'R');
  file->Close();
  file = nullptr;
  storage->Close();
}

TEST_F(DbStorageTest, SizeEmptinessAndDiagnosisCoverTheLastingVolumes) {
  auto storage = Make(kDsc_Dat_Blb_Ind);
  storage->Create();
  EXPECT_TRUE(storage->get_Exists());
  EXPECT_TRUE(storage->get_IsEmpty());
  uint64_t const lasting = storage->get_Volume(0)->get_Size() + storage->get_Volume(1)->get_Size() +
                           storage->get_Volume(2)->get_Size() + storage->get_Volume(3)->get_Size();
  EXPECT_EQ(storage->get_Size(), lasting) << "the temporary volume is not counted";
  smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
  file->Create();
  file->Close();
  file = nullptr;
  EXPECT_FALSE(storage->get_IsEmpty());
  EXPECT_TRUE(storage->Diagnose(nullptr, kVerbose_None));
  storage->CompactVolumes();
  storage->put_IsReadOnly(true);
  EXPECT_TRUE(storage->get_IsReadOnly());
  EXPECT_TRUE(storage->get_Volume(1)->get_IsReadOnly());
  EXPECT_FALSE(storage->get_Volume(4)->get_IsReadOnly()) << "temporary data stay writable";
  EXPECT_EQ(storage->get_Volume(3, true), storage->get_Volume(4))
      << "indexes of a read-only database go to the temporary file";
  storage->put_IsReadOnly(false);
  storage->Close();
}

struct MissingFile {
  char const* name;
};

class DbStorageMissingTest : public DbStorageTest, public ::testing::WithParamInterface<MissingFile> {};

TEST_P(DbStorageMissingTest, AMissingRecordFileStopsTheOpen) {
  CreateWithRecord();
  fs::remove(mFolder / GetParam().name);
  auto storage = Make(kDsc_Dat_Blb_Ind);
  EXPECT_THROW(storage->Open(), xOSFileError);
  EXPECT_FALSE(storage->get_IsOpen());
  EXPECT_FALSE(storage->get_Volume(0)->get_IsOpen()) << "nothing stays half open";
  EXPECT_FALSE(Has(GetParam().name)) << "no empty file takes its place";
}

INSTANTIATE_TEST_SUITE_P(Files, DbStorageMissingTest,
                         ::testing::Values(MissingFile{"db.dat"}, MissingFile{"db.blb"}),
                         [](::testing::TestParamInfo<MissingFile> const& row) {
                           return test::CaseName(row.index, row.param.name);
                         });

smart_ptr<I_File> ReaderOf(std::string const& path) {
  smart_ptr<I_File> file(CreateFile(path.c_str()));
  file->put_IsReadOnly(true);
  return file;
}

struct HeldFile {
  char const* name;
};

class DbStorageHeldTest : public DbStorageTest, public ::testing::WithParamInterface<HeldFile> {
 protected:
  std::map<std::string, std::vector<unsigned char>> Bytes() const {
    std::map<std::string, std::vector<unsigned char>> files;
    for (fs::directory_entry const& entry : fs::directory_iterator(mFolder / ""))
      files[entry.path().filename().string()] = test::ReadBytes(entry.path().string());
    return files;
  }
};

// One file that another open reads keeps the whole database from writing:
// every lasting volume opens for reading, none keeps a writer's lock that
// would shut other readers out, and nothing is written.
TEST_P(DbStorageHeldTest, OneFileHeldForReadingMakesTheWholeDatabaseRead) {
  CreateWithRecord();
  auto const before = Bytes();
  smart_ptr<I_File> held = ReaderOf(mFolder / GetParam().name);
  held->Open();
  auto storage = Make(kDsc_Dat_Blb_Ind);
  storage->Open();
  EXPECT_TRUE(storage->get_IsReadOnly());
  for (uint16_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(storage->get_Volume(slot)->get_IsReadOnly());
  }
  EXPECT_FALSE(storage->get_Volume(4)->get_IsReadOnly()) << "temporary data stay writable";
  for (char const* name : {"db.zdb", "db.dat", "db.blb", "db.ind"}) {
    SCOPED_TRACE(name);
    smart_ptr<I_File> reader = ReaderOf(mFolder / name);
    EXPECT_NO_THROW(reader->Open()) << "a writer's lock is kept";
    reader->Close();
  }
  smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
  file->Open();
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 0, 1), 1u);
  EXPECT_EQ(byte, 'Q');
  file->Close();
  file = nullptr;
  storage->Close();
  held->Close();
  EXPECT_TRUE(Bytes() == before) << "the database only read wrote a file";
}

// Read whole, a database whose index file is lost makes none.
TEST_F(DbStorageTest, ALostIndexFileIsNotMadeWhileAnotherFileIsHeld) {
  CreateWithRecord();
  fs::remove(mFolder / "db.ind");
  smart_ptr<I_File> held = ReaderOf(mFolder / "db.dat");
  held->Open();
  auto storage = Make(kDsc_Dat_Blb_Ind);
  EXPECT_THROW(storage->Open(), xOSFileError);
  EXPECT_FALSE(storage->get_IsOpen());
  EXPECT_FALSE(Has("db.ind"));
  held->Close();
}

INSTANTIATE_TEST_SUITE_P(Files, DbStorageHeldTest,
                         ::testing::Values(HeldFile{"db.zdb"}, HeldFile{"db.dat"}, HeldFile{"db.blb"},
                                           HeldFile{"db.ind"}),
                         [](::testing::TestParamInfo<HeldFile> const& row) {
                           return test::CaseName(row.index, row.param.name);
                         });

}  // namespace
}  // namespace tqr
