// The storage of a database object: named by a disk location, answering its
// counted face, and walking the database's tables, links and key-value
// stores when it flushes and closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/case_names.h"
#include "support/fake_schema.h"
#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/schema_object_storages.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

// Counts what the database storage asks of a storage; `Faces` are the
// object's other faces, answered beside I_Storage.
template <class... Faces>
class StorageLog : public UnknownImpl<I_Storage, Faces...> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{Faces::kInterfaceId, FaceOffset<Faces>(this)}...,
                                            {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                            {0, 0}};
    return kTable;
  }
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return mOpen; }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool) override {}
  uint64_t get_Size() const override { return 0; }
  void Create() override {}
  void Open() override {}
  void Close() override { mOpen = false; }
  void Flush() override { ++mFlushes; }
  void ThrowOut() override {}

  bool mOpen = true;
  int mFlushes = 0;
};

class LinkStandIn final : public StorageLog<I_Link>, public I_LinkEx {
 public:
  explicit LinkStandIn(bool isStatic) : mStatic(isStatic) {}
  bool get_IsStatic() const override { return mStatic; }
  ELinkKind get_Kind() const override { return kLink_BinaryLink; }
  String const& get_LinkName() const override { return mName; }

  bool mStatic;
  String mName{u"L"};
};

using KeyValueStandIn = StorageLog<I_KeyValue>;

// A table whose files a soft close of the database leaves open: no table of
// the kernel asks for that yet, so the flag is the test's own.
class KeptOpenTable final : public Table {
 public:
  using Table::Table;
  uint8_t get_StorageFlag() const override { return 1; }
};

class OwningDatabase final : public test::FakeDatabase, public I_DatabaseStorageOwner {
 public:
  OwningDatabase() : test::FakeDatabase(u"owner.zdb") {}
  Cache* get_StorageCache(GlobalCacheKind kind) const override {
    return kind == GlobalCacheKind::kData        ? &mData
           : kind == GlobalCacheKind::kTemporary ? &mTemporary
                                                 : nullptr;
  }
  // The walks the database object makes when its storage asks.
  void FlushSchemaObjects() override { FlushSchemaObjectStorages(*this); }
  void CloseSchemaObjects(bool all) override { CloseSchemaObjectStorages(*this, all); }
  void Reset() override { ++mResets; }

  mutable Cache mData{64 * 4096, 4096, Cache::kDataCache};
  mutable Cache mTemporary{64 * 4096, 4096, Cache::kTemporaryCache};
  int mResets = 0;
};

smart_ptr<I_Location> At(std::string const& path) {
  return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
}

class DbStorageOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseKernelStrings(); }
  bool Has(char const* name) const { return fs::exists(mFolder / name); }

  test::TempFolder mFolder;
};

TEST_F(DbStorageOwnerTest, AnswersItsCountedFaces) {
  smart_ptr<DbStorage> storage(new DbStorage(nullptr, kStorage_Default));
  EXPECT_EQ(storage->QueryInterface(452), static_cast<I_DatabaseStorage*>(storage.get()));
  EXPECT_EQ(storage->QueryInterface(I_Storage::kInterfaceId), static_cast<I_Storage*>(storage.get()));
  EXPECT_EQ(storage->get_StorageType(), kStorage_Disk) << "the default storage is on disk";
  EXPECT_FALSE(storage->get_Exists()) << "nothing exists before a location";
  EXPECT_FALSE(storage->get_Database());
  storage->put_Extra(1, 2, 3, 0xFFFFFFFFu);
  EXPECT_EQ(storage->get_Extra(), (std::array<uint32_t, 4>{1, 2, 3, 0xFFFFFFFFu}));
}

TEST_F(DbStorageOwnerTest, EveryOperationNeedingFilesRefusesAStorageWithoutLocation) {
  DbStorage storage(nullptr, kStorage_Disk);
  for (auto const& step : {+[](DbStorage& s) { s.Create(); }, +[](DbStorage& s) { s.Open(); },
                           +[](DbStorage& s) { s.ThrowOut(); }}) {
    try {
      step(storage);
      ADD_FAILURE() << "no error";
    } catch (xDBError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_DB_LOCATION);
    }
  }
}

struct BadLocation {
  char const* name;
  smart_ptr<I_Location> (*make)();
};

class DbStorageBadLocationTest : public DbStorageOwnerTest,
                                 public ::testing::WithParamInterface<BadLocation> {};

TEST_P(DbStorageBadLocationTest, IsRefusedAndForgotten) {
  DbStorage storage(nullptr, kStorage_Disk);
  try {
    storage.put_Location(GetParam().make());
    ADD_FAILURE() << "no error";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_LOCATION);
  }
  EXPECT_THROW(storage.Create(), xDBError);
}

INSTANTIATE_TEST_SUITE_P(Locations, DbStorageBadLocationTest,
                         ::testing::Values(BadLocation{"none", [] { return smart_ptr<I_Location>(); }},
                                           BadLocation{"empty path", [] { return At(""); }}),
                         [](::testing::TestParamInfo<BadLocation> const& row) {
                           return test::CaseName(row.index, row.param.name);
                         });

struct ModeLayout {
  DbMode mode;
  char const* files;  // the lasting files by extension, in slot order
  std::array<bool, 6> shared;
};

class DbStorageModeTest : public DbStorageOwnerTest, public ::testing::WithParamInterface<ModeLayout> {};

TEST_P(DbStorageModeTest, MakesTheModesFilesAndATemporaryOneElsewhere) {
  ModeLayout const& row = GetParam();
  DbStorage storage(nullptr, kStorage_Disk);
  storage.put_Location(At(mFolder / "db.zdb"));
  storage.put_Mode(row.mode);
  storage.put_SegmentSize(4096);
  bool const swapped = row.mode % 2 == 0;  // both byte orders across the modes
  storage.put_ByteOrderFlag(swapped);
  storage.Create();
  std::string files;
  for (char const* extension : {".zdb", ".dat", ".blb", ".ind", ".tmp"})
    if (Has((std::string("db") + extension).c_str())) files += extension;
  EXPECT_EQ(files, row.files);
  for (uint16_t slot = 0; slot < 6; ++slot) EXPECT_EQ(storage.get_IsShared(slot), row.shared[slot]) << slot;
  EXPECT_EQ(storage.get_Volume(5), storage.get_Volume(4));
  fs::path const temporary = NativePath(storage.get_Volume(4)->get_Location()->get_Path());
  EXPECT_FALSE(fs::exists(temporary)) << "the open temporary file keeps no name";
  EXPECT_NE(temporary.parent_path(), fs::path(mFolder / "db.zdb").parent_path());
  storage.Close();
  EXPECT_FALSE(fs::exists(temporary)) << "no temporary file outlives a close";
  storage.put_ByteOrderFlag(!swapped);
  storage.put_Mode(row.mode == kDscDatBlbInd ? kDsc_Dat_Blb_Ind : kDscDatBlbInd);
  storage.Open();
  EXPECT_EQ(storage.get_Mode(), row.mode) << "the description file's mode wins";
  EXPECT_EQ(storage.get_ByteOrderFlag(), swapped) << "and so does its byte order";
  for (VolumeOnFile* volume : storage.DistinctVolumes())
    if (volume) {
      EXPECT_EQ(volume->get_SwappedByteOrder(), swapped) << volume->get_Index();
    }
  storage.Close();
  storage.ThrowOut();
  EXPECT_FALSE(Has("db.zdb"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DbStorageModeTest,
    ::testing::Values(ModeLayout{kDscDatBlbInd, ".zdb", {false, true, true, true, false, true}},
                      ModeLayout{kDsc_DatBlbInd, ".zdb.dat", {false, false, true, true, false, true}},
                      ModeLayout{kDsc_DatBlb_Ind, ".zdb.dat.ind", {false, false, true, false, false, true}},
                      ModeLayout{
                          kDsc_Dat_Blb_Ind, ".zdb.dat.blb.ind", {false, false, false, false, false, true}},
                      ModeLayout{kDscDatBlb_Ind, ".zdb.ind", {false, true, true, false, false, true}},
                      ModeLayout{kDscDat_Blb_Ind, ".zdb.blb.ind", {false, true, false, false, false, true}},
                      ModeLayout{kDscDatInd_Blb, ".zdb.blb", {false, true, false, true, false, true}},
                      ModeLayout{kDsc_DatInd_Blb, ".zdb.dat.blb", {false, false, false, true, false, true}}),
    [](::testing::TestParamInfo<ModeLayout> const& row) {
      return test::CaseName(row.index, DatabaseMode2String(row.param.mode));
    });

TEST_F(DbStorageOwnerTest, CreatingOverAnOpenStorageIsRefusedAndOpeningItAgainChangesNothing) {
  DbStorage storage(nullptr, kStorage_Disk);
  storage.put_Location(At(mFolder / "db.zdb"));
  storage.put_Mode(kDsc_Dat_Blb_Ind);
  storage.Create();
  smart_ptr<I_File> file = storage.get_Volume(1)->CreateEmbeddedFile(5);
  file->Create();
  file->Close();
  file = nullptr;
  VolumeOnFile* data = storage.get_Volume(1);
  EXPECT_THROW(storage.Create(), xInternalError);
  storage.Open();
  EXPECT_EQ(storage.get_Volume(1), data) << "the open volumes stay";
  EXPECT_FALSE(storage.get_IsEmpty()) << "the data volume keeps its file";
  storage.Close();
}

TEST_F(DbStorageOwnerTest, AnUnknownModeOnAClosedStorageBecomesModeFour) {
  DbStorage storage(nullptr, kStorage_Disk);
  storage.put_Location(At(mFolder / "db.zdb"));
  storage.put_Mode(static_cast<DbMode>(12));
  EXPECT_EQ(storage.get_Mode(), kDsc_Dat_Blb_Ind);
  EXPECT_EQ(storage.Header().get_Mode(), kDsc_Dat_Blb_Ind);
}

TEST_F(DbStorageOwnerTest, AZeroSegmentSizeStillGivesWholePages) {
  DbStorage storage(nullptr, kStorage_Disk);
  storage.put_Location(At(mFolder / "db.zdb"));
  storage.put_Mode(kDsc_Dat_Blb_Ind);
  storage.put_SegmentSize(0);
  storage.Create();
  for (uint16_t slot = 0; slot < 4; ++slot)
    EXPECT_EQ(storage.get_Volume(slot)->get_SegmentSize(), 4096u) << slot;
  storage.Close();
}

class DbStorageWalkTest : public DbStorageOwnerTest {
 protected:
  void SetUp() override {
    DbStorageOwnerTest::SetUp();
    mDatabase = smart_ptr<OwningDatabase>(new OwningDatabase());
    mStorage = smart_ptr<DbStorage>(new DbStorage(mDatabase.get(), kStorage_Disk));
    mStorage->put_Location(At(mFolder / "db.zdb"));
    mStorage->put_Mode(kDsc_Dat_Blb_Ind);
    mStorage->Create();
    mPermanent = AddTable(1, false);
    mTemporary = AddTable(-1, false);
    mFlagged = AddTable(2, true);
    mStatic = smart_ptr<LinkStandIn>(new LinkStandIn(true));
    mDynamic = smart_ptr<LinkStandIn>(new LinkStandIn(false));
    mDatabase->links().AddItem(smart_ptr<I_Link>(mStatic.get()));
    mDatabase->links().AddItem(smart_ptr<I_Link>(mDynamic.get()));
    mKeyValue = smart_ptr<KeyValueStandIn>(new KeyValueStandIn());
    mDatabase->keyValues().AddItem(smart_ptr<I_KeyValue>(mKeyValue.get()));
  }
  void TearDown() override {
    mStorage->Close();
    mDatabase->tables().Clear();
    mDatabase->links().Clear();
    mDatabase->keyValues().Clear();
  }
  // A table of the kernel (temporary for a negative id) whose storage, all
  // that the walks ask of it, logs what they do.
  smart_ptr<StorageLog<>> AddTable(int32_t id, bool keptOpen) {
    // The table's own fields need the value classes; the program does not
    // start the kernel, whose start would register them.
    static bool const kValues = (internal::RegisterStandardValues(), true);
    (void)kValues;
    String const name = String(u"t") << id;
    smart_ptr<Table> table(keptOpen ? new KeptOpenTable(nullptr, name, id, kTableStorage_Separate)
                                    : new Table(nullptr, name, id, kTableStorage_Separate));
    EXPECT_EQ(table->get_IsTemporary(), id < 0);
    smart_ptr<StorageLog<>> log(new StorageLog<>());
    table->put_Storage(smart_ptr<I_Storage>(log.get()));
    mDatabase->tables().AddItem(smart_ptr<I_Table>(static_cast<I_TableEx*>(table.get())));
    return log;
  }

  smart_ptr<OwningDatabase> mDatabase;
  smart_ptr<DbStorage> mStorage;
  smart_ptr<StorageLog<>> mPermanent, mTemporary, mFlagged;
  smart_ptr<LinkStandIn> mStatic, mDynamic;
  smart_ptr<KeyValueStandIn> mKeyValue;
};

TEST_F(DbStorageWalkTest, VolumesWorkThroughTheDatabasesCaches) {
  EXPECT_EQ(mStorage->get_Volume(1)->get_DataCache(), &mDatabase->mData);
  EXPECT_EQ(mStorage->get_Volume(4)->get_DataCache(), &mDatabase->mTemporary);
  EXPECT_EQ(mStorage->get_Database().get(), static_cast<I_Database*>(mDatabase.get()));
}

TEST_F(DbStorageWalkTest, FlushReachesLastingTablesLinksAndKeyValues) {
  mStorage->Flush();
  EXPECT_EQ(mPermanent->mFlushes, 1);
  EXPECT_EQ(mFlagged->mFlushes, 1);
  EXPECT_EQ(mTemporary->mFlushes, 0) << "a temporary table's data never need to reach the disk";
  EXPECT_EQ(mStatic->mFlushes, 1);
  EXPECT_EQ(mDynamic->mFlushes, 1);
  EXPECT_EQ(mKeyValue->mFlushes, 1);
}

TEST_F(DbStorageWalkTest, CloseClosesEverythingThenResetsTheDatabase) {
  mStorage->Close();
  EXPECT_FALSE(mStorage->get_IsOpen());
  for (StorageLog<>* log : {mPermanent.get(), mTemporary.get(), mFlagged.get()}) EXPECT_FALSE(log->mOpen);
  EXPECT_FALSE(mStatic->mOpen);
  EXPECT_FALSE(mDynamic->mOpen);
  EXPECT_FALSE(mKeyValue->mOpen);
  EXPECT_EQ(mDatabase->mResets, 1);
}

TEST_F(DbStorageWalkTest, SoftCloseLeavesStaticLinksAndFlaggedTablesOpen) {
  mStorage->CloseSoft();
  EXPECT_FALSE(mStorage->get_IsOpen());
  EXPECT_FALSE(mPermanent->mOpen);
  EXPECT_FALSE(mTemporary->mOpen);
  EXPECT_TRUE(mFlagged->mOpen);
  EXPECT_TRUE(mStatic->mOpen);
  EXPECT_FALSE(mDynamic->mOpen);
  EXPECT_FALSE(mKeyValue->mOpen);
  EXPECT_EQ(mDatabase->mResets, 1);
}

TEST_F(DbStorageOwnerTest, AStorageInMemoryLeavesTheSchemaObjectsAlone) {
  smart_ptr<OwningDatabase> database(new OwningDatabase());
  smart_ptr<StorageLog<>> log(new StorageLog<>());
  smart_ptr<KeyValueStandIn> keyValue(new KeyValueStandIn());
  database->keyValues().AddItem(smart_ptr<I_KeyValue>(keyValue.get()));
  {
    DbStorage storage(database.get(), kStorage_RAM);
    storage.put_Location(At(mFolder / "db.zdb"));
    storage.Create();
    EXPECT_FALSE(Has("db.zdb")) << "nothing goes to the disk";
    storage.Close();
  }
  EXPECT_TRUE(keyValue->mOpen) << "their data live only in memory";
  EXPECT_EQ(database->mResets, 0);
  database->keyValues().Clear();
}

}  // namespace
}  // namespace tqr
