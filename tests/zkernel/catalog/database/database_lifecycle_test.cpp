// A database on disk from its first file to its last: creation in an empty
// folder, the journal and its folder, read-write and read-only reopening,
// and the engines it hands dumps, clones and types to.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace database_lifecycle_test {
namespace {

using test::ErrorOf;

namespace fs = std::filesystem;

smart_ptr<I_Location> Location(std::string const& path) {
  return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

smart_ptr<Database> OnDisk(std::string const& path) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(Location(path));
  return database;
}

std::vector<std::string> FileNames(std::string const& folder) {
  std::vector<std::string> names;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool HasJournalFile(std::string const& folder) {
  for (std::string const& name : FileNames(folder))
    if (name.find("journal") != std::string::npos) return true;
  return false;
}

void MakeReadOnly(std::string const& folder) {
  for (fs::directory_entry const& entry : fs::directory_iterator(folder))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Puts engines in place for one test and restores the old ones.
class EnginesInPlace {
 public:
  EnginesInPlace() : mSaved(GetDatabaseEngines()) {}
  ~EnginesInPlace() { GetDatabaseEngines() = mSaved; }
  EnginesInPlace(EnginesInPlace const&) = delete;
  EnginesInPlace& operator=(EnginesInPlace const&) = delete;

 private:
  DatabaseEngines mSaved;
};

// Limits caller paths to one folder for one test.
class CallerFolder {
 public:
  explicit CallerFolder(std::string const& folder) { SetAllowedCallerFolders({folder}); }
  ~CallerFolder() { SetAllowedCallerFolders({}); }
  CallerFolder(CallerFolder const&) = delete;
  CallerFolder& operator=(CallerFolder const&) = delete;
};

// ---- files and reopening ----

TEST(DatabaseLifecycle, CreatedInAnEmptyFolderGetsItsFilesAndReopensBothWays) {
  test::TempFolder folder;
  std::string const path = folder / "life.zdb";
  smart_ptr<Database> database = OnDisk(path);
  database->put_Mode(kDsc_Dat_Blb_Ind);
  database->Create();
  EXPECT_TRUE(database->get_Journaled()) << "a database on disk is journaled from its creation";
  EXPECT_TRUE(HasJournalFile(folder / ""));
  database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  database->Close();
  EXPECT_FALSE(database->get_Journaled());
  EXPECT_EQ(FileNames(folder / ""),
            (std::vector<std::string>{"life.blb", "life.dat", "life.ind", "life.zdb"}))
      << "the four files stay and the journal goes with the close";

  database->Open();
  EXPECT_FALSE(database->get_IsReadOnly());
  EXPECT_TRUE(database->get_Journaled());
  EXPECT_FALSE(database->get_RolledBack());
  database->Close();

  MakeReadOnly(folder / "");
  database->Open();
  EXPECT_TRUE(database->get_IsReadOnly());
  EXPECT_FALSE(database->get_Journaled()) << "nothing is written, so nothing is journaled";
  int64_t const flushes = database->get_Statistics()->Get(Db_Statistics::kFlush);
  database->Flush();
  EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kFlush), flushes);
  EXPECT_EQ(ErrorOf([&] { database->CreateTable(String(u"u"), kTblPermanent, kStorage_Default, 0); }),
            uint32_t{ERR_DB_READ_ONLY});
  database->Close();
  EXPECT_FALSE(HasJournalFile(folder / ""));
}

struct SegmentCase {
  char const* name;
  uint32_t asked;
  DbMode mode;
  uint32_t first;
  uint32_t others;
};

class SegmentSizes : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentSizes, FirstVolumeAndOthersGetTheirOwnRoundedSize) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "segments.zdb");
  database->put_Mode(GetParam().mode);
  database->put_SegmentSize(GetParam().asked);
  database->Create();
  DbStorage* storage = database->get_Storage();
  EXPECT_EQ(storage->get_Volume(0)->get_SegmentSize(), GetParam().first);
  EXPECT_EQ(storage->get_Volume(1)->get_SegmentSize(), GetParam().others);
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Database, SegmentSizes,
    ::testing::Values(SegmentCase{"SmallInOneFile", 1000, kDscDatBlbInd, 4096, 4096},
                      SegmentCase{"LargeInOneFile", 10000, kDscDatBlbInd, 12288, 12288},
                      SegmentCase{"LargeInTwoFiles", 10000, kDsc_DatBlbInd, 4096, 12288}),
    [](::testing::TestParamInfo<SegmentCase> const& row) { return std::string(row.param.name); });

TEST(DatabaseLifecycle, ThrowOutLeavesTheFolderEmpty) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "gone.zdb");
  database->put_Mode(kDsc_Dat_Blb_Ind);
  database->Create();
  database->ThrowOut();
  EXPECT_EQ(FileNames(folder / ""), std::vector<std::string>{});
}

// The two system tables take the table IDs 1 and 2 of every new database.
TEST(DatabaseLifecycle, CreateAfterUseHandsOutIdentifiersFromOneAgain) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "again.zdb");
  database->Create();
  database->CreateTable(String(u"a"), kTblPermanent, kStorage_Default, 0);
  database->CreateTable(String(u"#b"), kTblPermanent, kStorage_Default, 0);
  String const firstId = database->get_ID();
  database->Close();
  database->Create();
  EXPECT_EQ(database->get_TableCount(), 0u);
  EXPECT_FALSE(database->get_ID() == firstId) << "a new database gets a new identifier";
  EXPECT_EQ(database->GetNextTableID(false), 3);
  EXPECT_EQ(database->GetNextTableID(true), -1);
  database->Close();
}

// Each create and open makes the database a new schema: the count of schema
// changes a statement checks is always the schema's own, never one a schema
// dropped before kept.
TEST(DatabaseLifecycle, SchemaChangesCountIsTheCurrentSchemasThroughCreateCloseAndOpen) {
  test::TempFolder folder;
  smart_ptr<Database> onDisk = OnDisk(folder / "count.zdb");
  smart_ptr<Database> inMemory(new Database(kStorage_RAM, false));
  inMemory->put_Location(Location(folder / "memory.zdb"));
  for (Database* database : {onDisk.get(), inMemory.get()}) {
    SCOPED_TRACE(database == onDisk.get() ? "on disk" : "in memory");
    auto const matchesSchema = [&](char const* when) {
      smart_ptr<I_Schema> const schema = database->get_Schema();
      ASSERT_TRUE(schema) << when;
      EXPECT_EQ(database->get_SchemaChangesCounter(true), schema->get_ChangeCounter()) << when;
    };
    EXPECT_EQ(database->get_SchemaChangesCounter(true), 0u) << "before any schema";
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      database->Create();
      matchesSchema("created");
      uint64_t const before = database->get_SchemaChangesCounter(true);
      database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
      EXPECT_GT(database->get_SchemaChangesCounter(true), before) << "a new table counts";
      matchesSchema("after a table");
      database->Close();
      if (database == onDisk.get()) {
        database->Open();
        matchesSchema("reopened");
        database->Close();
      }
    }
  }
}

// On the disk itself the old files move aside and go once the new ones
// are in place: nothing of them is left beside the new database.
TEST(DatabaseLifecycle, CreateOverAClosedDatabaseLeavesOnlyTheNewFiles) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "over.zdb");
  database->put_Mode(kDsc_Dat_Blb_Ind);
  database->Create();
  database->CreateTable(String(u"old"), kTblPermanent, kStorage_Default, 0);
  database->Close();
  database->Create();
  EXPECT_EQ(database->get_TableCount(), 0u);
  database->Close();
  EXPECT_EQ(FileNames(folder / ""),
            (std::vector<std::string>{"over.blb", "over.dat", "over.ind", "over.zdb"}));
  database->Open();
  EXPECT_EQ(database->get_TableCount(), 0u);
  database->Close();
}

TEST(DatabaseLifecycle, CreateOverAnOpenDatabaseChangesNothing) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "open.zdb");
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"kept"), kTblPermanent, kStorage_Default, 0);
  String const id = database->get_ID();
  EXPECT_THROW(database->Create(), xInternalError);
  EXPECT_TRUE(database->get_ID() == id);
  EXPECT_EQ(database->get_Table(String(u"kept")).get(), table.get());
  EXPECT_TRUE(database->get_IsOpen());
  database->Close();
}

TEST(DatabaseLifecycle, ASwappedDatabaseStoresItsUtf16TextBigEndian) {
  test::TempFolder folder;
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "native order");
    smart_ptr<Database> database = OnDisk(folder / (swapped ? "swapped.zdb" : "native.zdb"));
    database->put_StorageEncoding("UTF-16");
    // Big-endian volumes are the swapped ones on this machine, little-endian on the other kind.
    bool const machineIsLittle = std::endian::native == std::endian::little;
    database->put_BigEndian(swapped == machineIsLittle);
    database->Create();
    EXPECT_EQ(test::Utf8(database->get_StorageEncoding()), swapped ? "UTF-16BE" : "UTF-16");
    database->Close();
  }
}

TEST(DatabaseLifecycle, CompactFlushesFirstAndGivesBackWhatDroppedTablesHeld) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "compact.zdb");
  database->put_Mode(kDscDatBlbInd);
  database->Create();
  std::vector<smart_ptr<I_Table>> tables;
  for (int i = 0; i < 40; ++i) {
    String name(u"t");
    name << int32_t{i};
    tables.push_back(database->CreateTable(name, kTblPermanent, kStorage_Default, 0));
  }
  database->Flush();
  uint64_t const full = database->get_Size();
  for (int i = 1; i < 40; ++i) database->DropTable(tables[static_cast<size_t>(i)]);
  int64_t const flushes = database->get_Statistics()->Get(Db_Statistics::kFlush);
  database->Compact();
  EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kFlush), flushes + 1);
  EXPECT_LT(database->get_Size(), full);
  EXPECT_TRUE(database->get_Storage()->Diagnose(nullptr, kVerbose_None));
  database->Close();
  database->Compact();  // closed: nothing to do
  EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kFlush), flushes + 2) << "only the close flushed";
}

// ---- built-in types ----

class ProbeType final : public test::Counted<I_Type> {
 public:
  const String& get_TypeName() const override { return mTypeName; }
  uint32_t get_MaxChars() const override { return 0; }
  const String& get_DefaultValue() const override { return mTypeName; }
  String mTypeName;
};

TEST(DatabaseLifecycle, CreateAndOpenMakeTheNineBuiltInTypesInOrder) {
  EnginesInPlace engines;
  std::vector<std::pair<int32_t, uint32_t>> made;
  GetDatabaseEngines().mMakeType = [&](I_DatabaseEx&, int32_t id, uint32_t category, String const&) {
    made.emplace_back(id, category);
    return smart_ptr<I_Type>(new ProbeType());
  };
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "types.zdb");
  std::vector<std::pair<int32_t, uint32_t>> const expected = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                                              {6, 6}, {7, 7}, {8, 8}, {9, 12}};
  database->Create();
  EXPECT_EQ(made, expected);
  EXPECT_EQ(database->get_BuiltInTypeCount(), 9u);
  EXPECT_EQ(database->get_TypeCount(), 9u);
  database->Close();
  made.clear();
  database->Open();
  EXPECT_EQ(made, expected) << "an open makes them afresh, numbered from 1 again";
  EXPECT_EQ(database->get_TypeCount(), 9u);
  database->Close();
}

// ---- journal ----

TEST(DatabaseLifecycle, JournalFolderMustBeAnExistingFolder) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "j.zdb");
  struct Case {
    char const* name;
    smart_ptr<I_Location> location;
    std::string param;
  };
  std::string const missing = folder / "missing";
  std::vector<Case> const cases = {{"no location", nullptr, "null"},
                                   {"missing folder", Location(missing), missing}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      database->put_JournalFolder(c.location);
      ADD_FAILURE() << "accepted";
    } catch (xOSFileError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_OS_FOLDER_NOT_FOUND});
      EXPECT_EQ(NativePath(error.get_Param(1)), c.param);
    }
    EXPECT_FALSE(database->get_JournalFolder());
  }
}

TEST(DatabaseLifecycle, TheJournalGoesToItsFolderAndCanBeSwitchedOffAndOn) {
  test::TempFolder folder;
  test::TempFolder journals;
  smart_ptr<Database> database = OnDisk(folder / "j.zdb");
  database->put_JournalFolder(Location(journals / ""));
  database->Create();
  EXPECT_TRUE(HasJournalFile(journals / ""));
  EXPECT_FALSE(HasJournalFile(folder / ""));
  database->put_Journaled(false);
  EXPECT_FALSE(database->get_Journaled());
  EXPECT_FALSE(HasJournalFile(journals / "")) << "switching off deletes the journal file";
  database->put_Journaled(true);
  EXPECT_TRUE(database->get_Journaled());
  EXPECT_TRUE(HasJournalFile(journals / ""));
  database->Close();
  EXPECT_FALSE(HasJournalFile(journals / ""));
}

TEST(DatabaseLifecycle, JournalingAClosedDatabaseOnlyWarns) {
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "closed.zdb");
  {
    StWarningsModeSaver quiet(0);
    database->put_Journaled(true);
  }
  std::vector<std::string> warnings;
  {
    test::WarningsCollector collector;
    database->put_Journaled(false);
    warnings = collector.Entries();
  }
  EXPECT_FALSE(database->get_Journaled());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Db is closed, put_Journaled() call ignored."), std::string::npos)
      << warnings[0];
  EXPECT_EQ(FileNames(folder / ""), std::vector<std::string>{});
}

// A folder that notes whether the engine lock was held when its last reference went.
class WatchedFolder final : public Location {
 public:
  WatchedFolder(char16_t const* path, bool* lockedAtEnd) : Location(path), mLockedAtEnd(lockedAtEnd) {}

 protected:
  void OnFinalRelease() const override { *mLockedAtEnd = gIsGlobalLockTaken.Get(); }

 private:
  bool* mLockedAtEnd;
};

TEST(DatabaseLifecycle, ReplacingTheJournalFolderLetsTheOldOneGoUnderTheLock) {
  test::TempFolder one;
  test::TempFolder two;
  smart_ptr<Database> database = OnDisk(one / "shared.zdb");
  bool lockedAtEnd = false;
  std::u16string const path = String((one / "").c_str()).c_str();
  database->put_JournalFolder(smart_ptr<I_Location>(new WatchedFolder(path.c_str(), &lockedAtEnd)));
  ASSERT_FALSE(gIsGlobalLockTaken.Get());
  database->put_JournalFolder(Location(two / ""));
  EXPECT_TRUE(lockedAtEnd) << "another thread may be copying the reference that goes";
  EXPECT_EQ(NativePath(database->get_JournalFolder()->get_Path()).rfind(two / "", 0), 0u);
}

// ---- caller paths, dumps and clones ----

TEST(DatabaseLifecycle, DumpsAndClonesReachOnlyTheAllowedFolders) {
  EnginesInPlace engines;
  std::vector<std::string> calls;
  GetDatabaseEngines().mLoadXmlDump = [&](I_DatabaseEx&, I_File&, std::string const& encoding) {
    calls.push_back("dump " + encoding);
  };
  GetDatabaseEngines().mCloneToLocation = [&](I_DatabaseEx&, I_Location&, bool) { calls.push_back("clone"); };
  test::TempFolder allowed;
  test::TempFolder outside;
  std::ofstream(allowed / "in.xml") << "<x/>";
  std::ofstream(outside / "out.xml") << "<x/>";
  smart_ptr<Database> database = OnDisk(allowed / "db.zdb");
  database->Create();
  CallerFolder limit(allowed / "");

  struct Case {
    char const* name;
    std::function<void()> action;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"dump outside", [&] { database->LoadDump(Location(outside / "out.xml"), nullptr, 2, "UTF-8"); },
       ERR_INVALID_PATH},
      {"clone outside", [&] { database->CloneDB(Location(outside / "copy.zdb"), false); }, ERR_INVALID_PATH},
      {"dump through a link out",
       [&] {
         database->LoadDump(
             Location(allowed / "../" + fs::path(outside / "").filename().string() + "/out.xml"), nullptr, 2,
             "UTF-8");
       },
       ERR_INVALID_PATH},
      {"dump inside", [&] { database->LoadDump(Location(allowed / "in.xml"), nullptr, 2, "UTF-8"); }, 0},
      {"clone inside", [&] { database->CloneDB(Location(allowed / "copy.zdb"), false); }, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.code);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"dump UTF-8", "clone"})) << "refused paths reach no engine";
  database->Close();
}

TEST(DatabaseLifecycle, DumpAndCloneWithoutAnEngineAreRefused) {
  EnginesInPlace engines;
  GetDatabaseEngines() = DatabaseEngines{};
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "db.zdb");
  database->Create();
  try {
    database->LoadDump(Location(folder / "dump.xml"), nullptr, 2, "UTF-8");
    FAIL() << "an XML dump without its loader must be refused";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(test::Utf8(error.get_Param(1)), "LoadDump for XML dump.");
  }
  EXPECT_EQ(ErrorOf([&] { database->CloneDB(Location(folder / "copy.zdb"), false); }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  database->Close();
}

}  // namespace
}  // namespace database_lifecycle_test
}  // namespace tqr
