#include "zkernel/catalog/database/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/client_handler_stub.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/notification_center.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/global_caches.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/notifications/notification_queue.h"
#include "zshared/foundation/schema/schema_change_message.h"

namespace tqr {
namespace database_test {
namespace {

using test::NamedTable;
using test::SchemaNotices;
using test::Utf8;

smart_ptr<Database> MakeDatabase(EStorageType type = kStorage_RAM, bool privateCaches = false) {
  smart_ptr<Database> database(new Database(type, privateCaches));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"mem.zdb")));
  return database;
}

// The calling thread works for a client for one scope.
class AsClient {
 public:
  explicit AsClient(uint32_t id) { GetClientContext()->ConnectionId = id; }
  ~AsClient() { ClearCurrentClientContext(); }
  AsClient(AsClient const&) = delete;
  AsClient& operator=(AsClient const&) = delete;
};

// ---- identifiers ----

struct CounterCase {
  char const* name;
  std::function<int32_t(I_DatabaseEx&)> next;
  std::vector<int32_t> expected;
};

class Identifiers : public ::testing::TestWithParam<CounterCase> {};

TEST_P(Identifiers, CountFromOneUpOrFromMinusOneDown) {
  smart_ptr<Database> database = MakeDatabase();
  std::vector<int32_t> got;
  for (size_t i = 0; i < GetParam().expected.size(); ++i) got.push_back(GetParam().next(*database));
  EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Database, Identifiers,
    ::testing::Values(
        CounterCase{"Tables", [](I_DatabaseEx& d) { return d.GetNextTableID(false); }, {1, 2, 3}},
        CounterCase{"TemporaryTables", [](I_DatabaseEx& d) { return d.GetNextTableID(true); }, {-1, -2, -3}},
        CounterCase{"TemporaryIndexes", [](I_DatabaseEx& d) { return d.GetNextIndexID(true); }, {-1, -2}},
        CounterCase{"Links", [](I_DatabaseEx& d) { return d.GetNextLinkID(false); }, {1, 2}},
        CounterCase{
            "TemporaryKeyValues", [](I_DatabaseEx& d) { return d.GetNextKeyValueID(true); }, {-1, -2}},
        CounterCase{
            "TemporarySequences", [](I_DatabaseEx& d) { return d.GetNextSequenceID(true); }, {-1, -2}},
        CounterCase{"Views", [](I_DatabaseEx& d) { return d.GetNextViewID(); }, {1, 2}},
        CounterCase{"Triggers", [](I_DatabaseEx& d) { return d.GetNextTriggerID(); }, {1, 2}},
        CounterCase{"Procedures", [](I_DatabaseEx& d) { return d.GetNextProcedureID(); }, {1, 2}},
        CounterCase{"Aggregates", [](I_DatabaseEx& d) { return d.GetNextUDF_AggrID(); }, {1, 2}},
        CounterCase{"Types", [](I_DatabaseEx& d) { return d.GetNextTypeID(); }, {1, 2}},
        CounterCase{"IndexStyles", [](I_DatabaseEx& d) { return d.GetNextIndStyleID(false); }, {1, 2}},
        CounterCase{
            "TemporaryIndexStylesTakeNothing",
            [](I_DatabaseEx& d) { return d.GetNextIndStyleID(true) * 10 + d.GetNextIndStyleID(false); },
            {1, 2}}),
    [](::testing::TestParamInfo<CounterCase> const& row) { return std::string(row.param.name); });

TEST(Database, CountersAreIndependentAndPeekDoesNotStep) {
  smart_ptr<Database> database = MakeDatabase();
  EXPECT_EQ(database->GetNextTableID(false), 1);
  EXPECT_EQ(database->GetNextTableID(true), -1);
  EXPECT_EQ(database->PeekNextTableID(true), -2);
  EXPECT_EQ(database->PeekNextTableID(true), -2);
  EXPECT_EQ(database->PeekNextTableID(false), 2);
  EXPECT_EQ(database->GetNextTableID(true), -2);
  EXPECT_EQ(database->GetNextLinkID(false), 1) << "another kind keeps its own counter";
}

// ---- faces, counting, caches ----

TEST(Database, AnswersEachFaceFromItsBase) {
  smart_ptr<Database> database = MakeDatabase();
  Database* object = database.get();
  EXPECT_EQ(object->QueryInterface(1), static_cast<I_Database*>(object));
  EXPECT_EQ(object->QueryInterface(401), static_cast<I_Database*>(object));
  EXPECT_EQ(object->QueryInterface(451), static_cast<I_DatabaseEx*>(object));
  EXPECT_EQ(object->QueryInterface(502), static_cast<I_Encryptable*>(object));
  EXPECT_EQ(object->QueryInterface(554), static_cast<I_EncryptableEx*>(object));
  EXPECT_EQ(object->QueryInterface(1004), static_cast<I_Localizable*>(object));
  EXPECT_EQ(object->QueryInterface(1952), static_cast<I_SchemaStorable*>(object));
  EXPECT_EQ(object->QueryInterface(608), static_cast<I_ForeignPlugin*>(object));
  EXPECT_EQ(object->QueryInterface(601), nullptr);
  // Counting through any face counts the one object.
  static_cast<I_Localizable*>(object)->AddRef();
  EXPECT_EQ(database->get_RefsCount(), 2u);
  static_cast<I_Encryptable*>(object)->Release();
  EXPECT_EQ(database->get_RefsCount(), 1u);
}

TEST(Database, LastReleaseDestroysUnderTheEngineLock) {
  bool destroyedLocked = false;
  {
    smart_ptr<Database> database = MakeDatabase();
    database->AddTable(smart_ptr<I_Table>(new NamedTable(u"t", 1, &destroyedLocked)), false);
  }
  EXPECT_TRUE(destroyedLocked) << "the database's tables must go while the engine lock is held";
  EXPECT_FALSE(gIsGlobalLockTaken.Get()) << "the lock must be given back after destruction";
}

TEST(Database, SharedCachesAreTheGlobalOnes) {
  smart_ptr<Database> database = MakeDatabase(kStorage_Disk, false);
  for (int32_t kind = 1; kind <= 4; ++kind)
    EXPECT_EQ(database->get_Cache(kind), GetGlobalCache(static_cast<GlobalCacheKind>(kind)))
        << "kind " << kind;
  EXPECT_EQ(database->get_Cache(0), nullptr);
  EXPECT_EQ(database->get_Cache(5), nullptr);
}

TEST(Database, PrivateCachesHaveTheGlobalSizes) {
  smart_ptr<Database> database = MakeDatabase(kStorage_Disk, true);
  for (int32_t kind = 1; kind <= 4; ++kind) {
    Cache* global = GetGlobalCache(static_cast<GlobalCacheKind>(kind));
    Cache* own = database->get_Cache(kind);
    ASSERT_NE(own, nullptr) << "kind " << kind;
    EXPECT_NE(own, global) << "kind " << kind;
    EXPECT_EQ(own->get_ByteSize(), global->get_ByteSize()) << "kind " << kind;
    EXPECT_EQ(own->get_PageSize(), global->get_PageSize()) << "kind " << kind;
    EXPECT_EQ(static_cast<int32_t>(own->get_CacheType()), kind);
  }
}

TEST(Database, SettingsStartAtTheirDefaults) {
  smart_ptr<Database> database = MakeDatabase();
  EXPECT_FALSE(database->get_IdentsCaseSensitive());
  EXPECT_EQ(database->get_KeyDelimiter(), u'.');
  EXPECT_TRUE(database->get_ReindexMTFlag());
  EXPECT_TRUE(database->get_DiagnoseMTFlag());
  EXPECT_TRUE(Utf8(database->get_ID()).empty());
  EXPECT_FALSE(database->get_IsOpen());
  EXPECT_EQ(database->get_CounterPair(), std::make_pair(0u, 0u));
  EXPECT_EQ(database->get_Statistics()->get_Count(), 26u);
  EXPECT_EQ(Utf8(database->get_Name()), "mem.zdb");
}

// ---- life cycle through the storage ----

TEST(Database, CreateNeedsALocationOnDisk) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  try {
    database->Create();
    FAIL() << "a database without a location must not be made";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_LOCATION);
  }
  EXPECT_FALSE(database->get_IsOpen());
}

TEST(Database, CreateRegistersAndDestroyingAnOpenDatabaseClosesIt) {
  uint32_t const before = DatabaseManager::get_DatabaseManager()->get_DatabaseCount();
  {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    EXPECT_TRUE(database->get_IsOpen());
    EXPECT_EQ(Utf8(database->get_ID()).size(), 36u);
    EXPECT_EQ(DatabaseManager::get_DatabaseManager()->get_DatabaseCount(), before + 1);
  }
  EXPECT_EQ(DatabaseManager::get_DatabaseManager()->get_DatabaseCount(), before);
}

// A table storage that refuses to close.
class StubbornStorage final : public UnknownImpl<I_Storage> {
 public:
  explicit StubbornStorage(bool* destroyed) : mDestroyed(destroyed) {}
  ~StubbornStorage() override { *mDestroyed = true; }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1, FaceOffset<I_Storage>(this)}, {0, 0}};
    return table;
  }
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return true; }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool) override {}
  uint64_t get_Size() const override { return 0; }
  void Create() override {}
  void Open() override {}
  void Close() override { throw xDBError(ERR_DB_ERROR, u"cannot close"); }
  void Flush() override {}
  void ThrowOut() override {}

 private:
  bool* mDestroyed;
};

TEST(Database, DestroyingAnOpenDatabaseGoesOnWhenClosingThrows) {
  test::TempFolder folder;
  std::string const path = folder / "stubborn.zdb";
  uint32_t const before = DatabaseManager::get_DatabaseManager()->get_DatabaseCount();
  bool storageDestroyed = false;
  {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    database->Create();
    // A table of the database whose storage, not yet made, is replaced by
    // one that cannot close.
    auto* table = new Table(database.get(), String(u"stubborn"), database->GetNextTableID(false),
                            kTableStorage_Separate);
    table->put_Storage(smart_ptr<I_Storage>(new StubbornStorage(&storageDestroyed)));
    database->AddTable(smart_ptr<I_Table>(static_cast<I_TableEx*>(table)), false);
    EXPECT_THROW(database->Close(), xDBError);
  }
  EXPECT_TRUE(storageDestroyed) << "the database and what it held must be gone";
  EXPECT_EQ(DatabaseManager::get_DatabaseManager()->get_DatabaseCount(), before)
      << "a destroyed database must not stay registered";
}

TEST(Database, CreateAgainAfterCloseStartsEmpty) {
  smart_ptr<Database> database = MakeDatabase();
  database->Create();
  database->AddTable(smart_ptr<I_Table>(new NamedTable(u"t", database->GetNextTableID(false))), false);
  database->GetNextTableID(true);
  database->Close();
  database->Create();
  EXPECT_EQ(database->get_TableCount(), 0u);
  EXPECT_EQ(database->FindTable(String(u"t")), nullptr);
  EXPECT_EQ(database->GetNextTableID(false), 1);
  EXPECT_EQ(database->GetNextTableID(true), -1);
  database->Close();
}

TEST(Database, OpensWhatItMadeOnDisk) {
  test::TempFolder folder;
  std::string const path = folder / "disk.zdb";
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->Create();
  EXPECT_TRUE(database->get_Exists());
  EXPECT_GT(database->get_SegmentSize(), 0u);
  database->Close();
  EXPECT_FALSE(database->get_IsOpen());
  database->Open();
  EXPECT_TRUE(database->get_IsOpen());
  EXPECT_GT(database->get_Size(), 0u);
  database->Close();
}

TEST(Database, ModeChangesOnlyWhileClosed) {
  test::TempFolder folder;
  std::string const path = folder / "mode.zdb";
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->put_Mode(kDsc_Dat_Blb_Ind);
  EXPECT_EQ(database->get_Mode(), kDsc_Dat_Blb_Ind);
  database->Create();
  database->put_Mode(kDscDatBlbInd);
  EXPECT_EQ(database->get_Mode(), kDsc_Dat_Blb_Ind) << "an open database keeps its mode";
  database->Close();
}

TEST(Database, ThrowOutClosesAndDeletesTheFiles) {
  test::TempFolder folder;
  std::string const path = folder / "gone.zdb";
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->Create();
  ASSERT_TRUE(std::filesystem::exists(path));
  database->ThrowOut();
  EXPECT_FALSE(database->get_IsOpen());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(database->get_Exists());
}

TEST(Database, FlushCountsOnlyWhenWritable) {
  test::TempFolder folder;
  std::string const path = folder / "flush.zdb";
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->Create();
  Statistics* statistics = database->get_Statistics();
  int64_t const start = statistics->Get(23);
  database->Flush();
  EXPECT_EQ(statistics->Get(23), start + 1);
  database->put_IsReadOnly(true);
  EXPECT_EQ(statistics->Get(23), start + 2) << "switching to read-only flushes first";
  EXPECT_TRUE(database->get_IsReadOnly());
  database->Flush();
  EXPECT_EQ(statistics->Get(23), start + 2) << "a read-only database writes and counts nothing";
  database->put_IsReadOnly(false);
  database->Close();
}

TEST(Database, ObjectsBelowAReadOnlyDatabaseRefuseChanges) {
  test::TempFolder folder;
  std::string const path = folder / "readonly.zdb";
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->Create();
  I_SchemaStorable_Impl table(static_cast<I_SchemaStorable_Impl*>(database.get()));
  I_SchemaStorable_Impl field(&table);
  EXPECT_NO_THROW(field.ThrowIfSchemaReadOnly());
  database->put_IsReadOnly(true);
  EXPECT_TRUE(database->get_Schema()->get_IsReadOnly());
  try {
    field.ThrowIfSchemaReadOnly();
    FAIL() << "a change below a read-only database must be refused";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_DB_READ_ONLY);
  }
  database->put_IsReadOnly(false);
  database->Close();
}

TEST(Database, ASchemaHeldLongerDoesNotAskTheGoneDatabase) {
  smart_ptr<I_Schema> schema;
  {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    schema = database->get_Schema();
  }
  ASSERT_TRUE(schema);
  EXPECT_FALSE(schema->get_IsReadOnly());
}

// The process's notices for one scope: the queue starts and ends empty.
TEST(Database, DroppingATablePostsANoticeOnlyWhileSomeoneListens) {
  smart_ptr<Database> database = MakeDatabase();
  SchemaNotices notices;
  smart_ptr<I_Table> quiet(new NamedTable(u"quiet", 1));
  database->AddTable(quiet, false);
  database->DropTable(quiet);
  EXPECT_EQ(notices.Next(200), "");
  notices.Subscribe();
  smart_ptr<I_Table> heard(new NamedTable(u"heard", 2));
  database->AddTable(heard, false);
  database->DropTable(heard);
  EXPECT_EQ(notices.Next(30000), Utf8(CreateMessage(kDeleteActionType, kTableObjectType, String(u"heard"))));
  EXPECT_EQ(database->get_TableCount(), 0u);
}

// ---- per-client state ----

TEST(Database, LastInsertedRecordIdIsPerClient) {
  smart_ptr<Database> database = MakeDatabase();
  database->put_LastInserted_RecID(3);
  EXPECT_EQ(database->get_LastInserted_RecID(), 3u) << "a local program alone keeps one value";
  {
    AsClient five(5);
    EXPECT_EQ(database->get_LastInserted_RecID(), 0u);
    database->put_LastInserted_RecID(10);
  }
  {
    AsClient seven(7);
    database->put_LastInserted_RecID(20);
  }
  {
    AsClient five(5);
    EXPECT_EQ(database->get_LastInserted_RecID(), 10u);
  }
  // A thread without a connection works for the one selected last, as the
  // tables' holders do.
  EXPECT_EQ(database->get_LastInserted_RecID(), 10u);
  database->put_LastInserted_RecID(11);
  {
    AsClient five(5);
    EXPECT_EQ(database->get_LastInserted_RecID(), 11u);
  }
  {
    AsClient seven(7);
    EXPECT_EQ(database->get_LastInserted_RecID(), 20u);
  }
  database->OnClientDestroy(5);
  AsClient five(5);
  EXPECT_EQ(database->get_LastInserted_RecID(), 0u) << "a client that went away starts afresh";
}

TEST(Database, ClientDestroyDropsThatClientsTemporaryTablesNotTheCallers) {
  smart_ptr<Database> database = MakeDatabase();
  for (char16_t const* name : {u"#t_5", u"#u_5_3", u"#t_9", u"#t_50", u"t_5", u"#t_x5"})
    database->AddTable(smart_ptr<I_Table>(new NamedTable(name, database->GetNextTableID(true))), false);
  smart_ptr<test::NamedSequence> sequence(new test::NamedSequence(u"s", 1));
  database->AddSequence(smart_ptr<Sequence>(sequence.get()));
  {
    AsClient caller(9);  // the thread of another client reports the going
    database->OnClientDestroy(5);
  }
  std::vector<std::string> left;
  for (uint32_t i = 1; i <= database->get_TableCount(); ++i)
    left.push_back(Utf8(database->FindTable(i)->get_Name()));
  EXPECT_EQ(left, (std::vector<std::string>{"#t_9", "#t_50", "t_5", "#t_x5"}));
  EXPECT_EQ(sequence->lastGoneClient, 5u);
}

// The server reports a connection's end once, to the kernel; every open
// database hears of it, closed ones are not registered and do not.
TEST(Database, AConnectionsEndReachesEveryRegisteredDatabase) {
  smart_ptr<Database> open = MakeDatabase();
  smart_ptr<Database> closed = MakeDatabase();
  open->Create();
  smart_ptr<test::NamedSequence> heard(new test::NamedSequence(u"s", 1));
  smart_ptr<test::NamedSequence> unheard(new test::NamedSequence(u"s", 1));
  open->AddSequence(smart_ptr<Sequence>(heard.get()));
  closed->AddSequence(smart_ptr<Sequence>(unheard.get()));
  OnClientDestroy(12);
  EXPECT_EQ(heard->lastGoneClient, 12u);
  EXPECT_EQ(unheard->lastGoneClient, 0u);
}

TEST(Database, KernelTablesAreFoundByTheirIdAndForgetAGoneClient) {
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "ids.zdb").c_str())));
  database->Create();
  smart_ptr<I_Table> permanent = database->CreateTable(String(u"p"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Table> temporary = database->CreateTable(String(u"t"), kTblTemporary, kStorage_Default, 0);
  auto& permanentEx = dynamic_cast<Table&>(*permanent);
  auto& temporaryEx = dynamic_cast<Table&>(*temporary);
  ASSERT_GT(permanentEx.get_ID(), 0);
  ASSERT_LT(temporaryEx.get_ID(), 0);
  EXPECT_EQ(database->GetTableByID(temporaryEx.get_ID()).get(), temporary.get());
  EXPECT_EQ(database->GetTableByID(permanentEx.get_ID()).get(), permanent.get());
  EXPECT_FALSE(database->GetTableByID(permanentEx.get_ID() + 1));
  EXPECT_FALSE(database->GetTableByID(temporaryEx.get_ID() - 1));
  // Each table keeps the record a client added last, until the client goes.
  for (uint32_t client : {4u, 5u}) {
    AsClient as(client);
    for (I_Table* table : {permanent.get(), temporary.get()}) {
      table->SetBlank(kValueAccess_ForAdd);
      table->AddRecord();
    }
  }
  database->OnClientDestroy(4);
  for (Table* table : {&permanentEx, &temporaryEx}) {
    SCOPED_TRACE(Utf8(table->get_Name()));
    {
      AsClient four(4);
      EXPECT_EQ(table->get_LastAddedRecID(), 0u) << "the gone client's record is forgotten";
    }
    AsClient five(5);
    EXPECT_EQ(table->get_LastAddedRecID(), 2u);
  }
  permanent = nullptr;
  temporary = nullptr;
  database->Close();
}

TEST(Database, ClientsOwnTemporaryTableIsFoundByItsShortName) {
  smart_ptr<Database> database = MakeDatabase();
  database->AddTable(smart_ptr<I_Table>(new NamedTable(u"#tmp_12", -1)), false);
  EXPECT_FALSE(database->get_Table(String(u"#tmp")));
  AsClient twelve(12);
  smart_ptr<I_Table> found = database->get_Table(String(u"#tmp"));
  ASSERT_TRUE(found);
  EXPECT_EQ(Utf8(found->get_Name()), "#tmp_12");
}

struct FormatCase {
  char const* name;
  std::function<void(I_Database&)> put;
  std::function<bool(DTFormat const&)> holds;
};

class DateTimeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateTimeFormat, EachSetterChangesItsOwnMember) {
  smart_ptr<Database> database = MakeDatabase();
  DTFormat const before = database->get_DateTimeFormat();
  GetParam().put(*database);
  DTFormat const after = database->get_DateTimeFormat();
  EXPECT_TRUE(GetParam().holds(after));
  int changed = (before.DateSep != after.DateSep) + (before.TimeSep != after.TimeSep) +
                (before.DateFormat != after.DateFormat) + (before.CenturyBound != after.CenturyBound) +
                (before.Century1 != after.Century1) + (before.Century2 != after.Century2);
  EXPECT_EQ(changed, 1) << "one setter must change one member";
}

INSTANTIATE_TEST_SUITE_P(
    Database, DateTimeFormat,
    ::testing::Values(FormatCase{"DateSep", [](I_Database& d) { d.put_DateSep(u'#'); },
                                 [](DTFormat const& f) { return f.DateSep == u'#'; }},
                      FormatCase{"TimeSep", [](I_Database& d) { d.put_TimeSep(u'!'); },
                                 [](DTFormat const& f) { return f.TimeSep == u'!'; }},
                      FormatCase{"CenturyBound", [](I_Database& d) { d.put_CenturyBound(77); },
                                 [](DTFormat const& f) { return f.CenturyBound == 77; }},
                      FormatCase{"Century1", [](I_Database& d) { d.put_Century1(1700); },
                                 [](DTFormat const& f) { return f.Century1 == 1700; }},
                      FormatCase{"Century2", [](I_Database& d) { d.put_Century2(2100); },
                                 [](DTFormat const& f) { return f.Century2 == 2100; }}),
    [](::testing::TestParamInfo<FormatCase> const& row) { return std::string(row.param.name); });

TEST(Database, ByteOrderAndFileCodesGoToTheStorage) {
  smart_ptr<Database> database = MakeDatabase();
  database->put_BigEndian(true);
  EXPECT_TRUE(database->get_BigEndian());
  EXPECT_TRUE(database->get_Storage()->get_ByteOrderFlag());
  database->SetMacTypes(1, 2, 3, 4);
  EXPECT_EQ(database->get_Storage()->get_Extra(), (std::array<uint32_t, 4>{1, 2, 3, 4}));
}

TEST(Database, SchemaVersionIsKeptInTheHeader) {
  smart_ptr<Database> database = MakeDatabase();
  database->put_SchemaVersion(7);
  EXPECT_EQ(database->get_SchemaVersion(), 7);
  EXPECT_TRUE(database->get_Storage()->Header().get_IsDirty());
}

TEST(Database, CreatesValuesOfKnownTypeCodesOnly) {
  smart_ptr<Database> database = MakeDatabase();
  smart_ptr<I_Value> value = database->CreateValue(9, 1, nullptr);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), 9u);
  EXPECT_FALSE(database->CreateValue(60000, 0, nullptr));
}

TEST(Database, CloseKeepsTheCollectionsAndACreateAfterwardsEmptiesThem) {
  smart_ptr<Database> database = MakeDatabase();
  database->Create();
  database->AddTable(smart_ptr<I_Table>(new NamedTable(u"kept", 1)), false);
  database->Close();
  EXPECT_EQ(database->get_TableCount(), 1u);
  EXPECT_EQ(Utf8(database->get_Name()), "mem.zdb") << "a reset keeps the location";
  database->Reset();
  EXPECT_EQ(database->get_TableCount(), 0u);
  EXPECT_EQ(Utf8(database->get_Name()), "mem.zdb") << "a reset keeps the location";
}

TEST(Database, ResetDoesNothingWhileOpenAndRestoresTheSettings) {
  smart_ptr<Database> database = MakeDatabase(kStorage_RAM, true);
  database->Create();
  database->AddTable(smart_ptr<I_Table>(new NamedTable(u"t", 1)), false);
  database->put_IdentsCaseSensitive(true);
  database->Reset();
  EXPECT_EQ(database->get_TableCount(), 1u);
  database->Close();
  database->Reset();
  EXPECT_FALSE(database->get_IdentsCaseSensitive());
  EXPECT_FALSE(database->get_Schema());
  ASSERT_NE(database->get_Cache(1), nullptr);
  EXPECT_NE(database->get_Cache(1), GetGlobalCache(GlobalCacheKind::kData));
}

// A server connection that keeps its own date settings for every database.
class Connection final : public test::ClientHandlerStub {
 public:
  explicit Connection(EDateFormat format) { mFormat.DateFormat = format; }
  DTFormat* GetDateTimeFormat(I_Database const*, bool) override { return &mFormat; }

  DTFormat mFormat;
};

using test::Serving;

TEST(Database, ServerConnectionsReadAndWriteTheirOwnDateSettings) {
  smart_ptr<Database> database = MakeDatabase();
  database->put_DateFormat(kDMY);
  Connection first(kYMD);
  Connection second(kMDY);
  {
    Serving serving(&first);
    EXPECT_EQ(database->get_DateFormat(), kYMD);
    database->put_DateSep(u'-');
  }
  {
    Serving serving(&second);
    EXPECT_EQ(database->get_DateFormat(), kMDY);
    EXPECT_EQ(database->get_DateSep(), u'/');
  }
  EXPECT_EQ(first.mFormat.DateSep, u'-');
  EXPECT_EQ(database->get_DateFormat(), kDMY) << "a local program reads the database's own";
  EXPECT_NE(database->get_DateSep(), u'-');
}

TEST(Database, CaseRuleAndKeyDelimiterAreKeptInTheSchema) {
  test::TempFolder folder;
  std::string const path = folder / "kept.zdb";
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  database->Create();
  database->put_IdentsCaseSensitive(true);
  database->put_KeyDelimiter(u':');
  EXPECT_EQ(database->ReadSchemaInt(46), 1);
  EXPECT_EQ(database->ReadSchemaInt(57), static_cast<int32_t>(u':'));
  database->Close();
  database->put_IdentsCaseSensitive(false);  // closed: not stored
  database->Open();
  EXPECT_TRUE(database->get_IdentsCaseSensitive());
  EXPECT_EQ(database->get_KeyDelimiter(), u':');
  database->Close();
}

TEST(Database, DateFormatIsTheDatabasesOwnForALocalProgram) {
  smart_ptr<Database> database = MakeDatabase();
  database->put_DateFormat(kYMD);
  EXPECT_EQ(database->get_DateFormat(), kYMD);
  EXPECT_EQ(database->get_DTFormat()->DateFormat, kYMD);
  EXPECT_EQ(database->get_OwnDateTimeFormat().DateFormat, kYMD);
}

}  // namespace
}  // namespace database_test
}  // namespace tqr
