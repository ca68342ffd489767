// Tables and user types made and dropped through the database: names checked
// or chosen, temporary tables told apart, files made and removed, events
// counted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/schema_change_message.h"

namespace tqr {
namespace database_tables_test {
namespace {

using test::ErrorOf;

smart_ptr<Database> OnDisk(std::string const& path) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  return database;
}

I_TableEx* Kernel(smart_ptr<I_Table> const& table) {
  return static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
}

class DatabaseTables : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = OnDisk(mFolder / "tables.zdb");
    mDatabase->Create();
  }
  void TearDown() override { mDatabase->Close(); }

  smart_ptr<I_Table> Make(char16_t const* name, ETableKind kind = kTblPermanent,
                          EStorageType storage = kStorage_Default) {
    return mDatabase->CreateTable(String(name), kind, storage, 0);
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(DatabaseTables, NamelessTablesGetTheNextNumberRepeatedUntilFree) {
  // The system tables hold the IDs 1 and 2.
  EXPECT_EQ(test::Utf8(Make(u"")->get_Name()), "table_3");
  // The next identifier is 4: a link that has table_4 pushes the name on.
  mDatabase->AddLink(smart_ptr<I_Link>(new test::NamedLink(u"table_4", 1)));
  EXPECT_EQ(test::Utf8(Make(u"")->get_Name()), "table_44");
  EXPECT_EQ(test::Utf8(Make(u"", kTblTemporary)->get_Name()), "tmp_table_1");
}

TEST_F(DatabaseTables, BadOrTakenNamesAreRefusedBeforeAnythingChanges) {
  Make(u"taken");
  mDatabase->AddLink(smart_ptr<I_Link>(new test::NamedLink(u"linked", 1)));
  struct Case {
    char const* name;
    String tableName;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"129 units", String(std::u16string(129, u'a').c_str()), ERR_TABLE_BAD_NAME},
      {"leading minus", String(u"-t"), ERR_TABLE_BAD_NAME},
      {"leading space", String(u" t"), ERR_TABLE_BAD_NAME},
      {"a table has it", String(u"taken"), ERR_TABLE_NAME_NOT_UNIQUE},
      {"a link has it", String(u"linked"), ERR_TABLE_NAME_NOT_UNIQUE}};
  int32_t const nextId = mDatabase->PeekNextTableID(false);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { mDatabase->CreateTable(c.tableName, kTblPermanent, kStorage_Default, 0); }),
              c.code);
  }
  EXPECT_EQ(mDatabase->get_TableCount(), 1u);
  EXPECT_EQ(mDatabase->PeekNextTableID(false), nextId);
  EXPECT_EQ(test::Utf8(Make(std::u16string(128, u'b').c_str())->get_Name()).size(), 128u)
      << "128 units are allowed";
  EXPECT_EQ(test::Utf8(Make(u"_under")->get_Name()), "_under");
  EXPECT_EQ(test::Utf8(Make(u"9lives")->get_Name()), "9lives");
}

TEST_F(DatabaseTables, InMemoryAndClientTablesAreTemporary) {
  smart_ptr<I_Table> memory = Make(u"m", kTblPermanent, kStorage_RAM);
  EXPECT_TRUE(Kernel(memory)->get_IsTemporary());
  EXPECT_LT(Kernel(memory)->get_ID(), 0);
  GetClientContext()->ConnectionId = 42;
  smart_ptr<I_Table> own = Make(u"#t");
  ClearCurrentClientContext();
  EXPECT_EQ(test::Utf8(own->get_Name()), "#t_42");
  EXPECT_TRUE(Kernel(own)->get_IsTemporary());
  Statistics* statistics = mDatabase->get_Statistics();
  EXPECT_EQ(statistics->Get(Db_Statistics::kCreateTableTmp), 2);
  EXPECT_EQ(statistics->Get(Db_Statistics::kCreateTable), 0);
}

TEST_F(DatabaseTables, ATableGetsItsFilesAndDroppingTakesThemAway) {
  smart_ptr<I_Table> table = Make(u"stored");
  smart_ptr<I_Storage> files = Kernel(table)->get_TableStorage();
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->get_Exists());
  EXPECT_EQ(mDatabase->get_Table(String(u"stored")).get(), table.get());
  mDatabase->DropTable(table);
  EXPECT_FALSE(files->get_Exists());
  EXPECT_FALSE(mDatabase->get_Table(String(u"stored")));
  Statistics* statistics = mDatabase->get_Statistics();
  EXPECT_EQ(statistics->Get(Db_Statistics::kCreateTable), 1);
  EXPECT_EQ(statistics->Get(Db_Statistics::kDropTable), 1);
  mDatabase->DropTable(nullptr);
  EXPECT_EQ(statistics->Get(Db_Statistics::kDropTable), 1) << "a null table is ignored";
}

TEST_F(DatabaseTables, DroppingATableTakesItsConstraintsAndCompoundIndexesWithIt) {
  uint32_t const indexesBefore = mDatabase->get_IndexCount();
  smart_ptr<I_Table> table = Make(u"pairs");
  auto& own = dynamic_cast<Table&>(*table);
  smart_ptr<I_Field> a = table->CreateField(String(u"a"), kTypeLong, kFieldFlagNullable, nullptr);
  smart_ptr<I_Field> b = table->CreateField(String(u"b"), kTypeLong, kFieldFlagNullable, nullptr);
  smart_ptr<I_Index> pair = own.CreateCompoundIndex(String(u"ab"), {a.get(), b.get()}, true);
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(
      smart_ptr<I_Property>(new Prop_Unique(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(a.get())))));
  own.CreateTableConstraint(String(u"a_unique"), kConstraint_Unique, false,
                            smart_ptr<const I_PropertyContainer>(properties.get()));
  ASSERT_EQ(own.get_ConstraintCount(), 2u) << "the compound index's own constraint and a_unique";
  ASSERT_EQ(mDatabase->get_Index(String(u"ab")).get(), pair.get());

  mDatabase->DropTable(table);
  EXPECT_EQ(own.get_ConstraintCount(), 0u);
  EXPECT_EQ(own.get_CompoundIndexCount(), 0u);
  EXPECT_FALSE(mDatabase->get_Index(String(u"ab"))) << "the database lists no index of a dropped table";
  EXPECT_EQ(mDatabase->get_IndexCount(), indexesBefore);
  EXPECT_FALSE(pair->get_IsOpen());
}

TEST_F(DatabaseTables, ARenamedTableIsFoundByItsNewNameAfterReopening) {
  smart_ptr<I_Table> table = Make(u"before");
  table->CreateField(String(u"a"), kTypeLong, kFieldFlagNullable, nullptr);
  dynamic_cast<Table&>(*table).put_Name(String(u"after"));
  EXPECT_EQ(mDatabase->get_Table(String(u"after")).get(), table.get());
  table = nullptr;
  mDatabase->Close();
  mDatabase = OnDisk(mFolder / "tables.zdb");
  mDatabase->Open();
  EXPECT_FALSE(mDatabase->get_Table(String(u"before")));
  smart_ptr<I_Table> back = mDatabase->get_Table(String(u"after"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get_FieldCount(), 1u);
}

// An object that uses a table, as a view does.
class TableUser final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  String get_ConsumerName() const override { return String(u"view 'v'"); }
};

TEST_F(DatabaseTables, ATableInUseIsNotDroppedAndADroppedOneLeavesTheKeyChildren) {
  size_t const children = mDatabase->get_EncryptionChildCount();
  smart_ptr<I_Table> table = Make(u"used");
  EXPECT_EQ(mDatabase->get_EncryptionChildCount(), children + 1);
  smart_ptr<TableUser> user(new TableUser());
  user->RegisterUsed(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(table.get())), 1);
  try {
    mDatabase->DropTable(table);
    ADD_FAILURE() << "a table in use was dropped";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_IN_USE);
    EXPECT_NE(std::string(error.what()).find("view 'v'"), std::string::npos) << error.what();
  }
  EXPECT_EQ(mDatabase->get_Table(String(u"used")).get(), table.get());
  user->DropUsed(1);
  mDatabase->DropTable(table);
  EXPECT_EQ(mDatabase->get_EncryptionChildCount(), children) << "the database would keep a dangling child";
}

TEST_F(DatabaseTables, ResultTablesAreCountedWhileTheyLive) {
  smart_ptr<I_Table> result = Make(u"r", kTblResultTable);
  EXPECT_EQ(mDatabase->get_ResultTableCount(), 1u);
  EXPECT_TRUE(Kernel(result)->get_IsTemporary());
  mDatabase->DropTable(result);
  EXPECT_EQ(mDatabase->get_ResultTableCount(), 0u);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropTableTmp), 1);
}

TEST_F(DatabaseTables, JoinStructuresMakeResultTablesWithoutFiles) {
  for (uint32_t structure : {5u, 6u}) {
    SCOPED_TRACE(structure);
    String name(u"j");
    name << structure;
    smart_ptr<I_Table> join = mDatabase->CreateTable(name, kTblPermanent, kStorage_Default, structure);
    ASSERT_TRUE(join);
    EXPECT_EQ(Kernel(join)->get_StorageKind(), kTableStorage_Join);
    EXPECT_GT(Kernel(join)->get_ID(), 0) << "a permanent request on disk keeps a permanent ID";
    EXPECT_FALSE(Kernel(join)->get_TableStorage()) << "the join storage comes with the sources";
    auto* own = dynamic_cast<Table*>(join.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->get_TableKind(), kTblResultTable) << "whatever kind was asked for";
  }
  EXPECT_EQ(mDatabase->get_ResultTableCount(), 2u);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateTableTmp), 2);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateTable), 0);
}

// A join's table that its holders keep is counted once from its entry
// until it goes, and leaves by itself; one that outlives its database is
// cut off from it when the database goes.
TEST_F(DatabaseTables, HeldResultTablesLeaveByThemselvesAndAreCutOffWhenTheDatabaseGoes) {
  uint32_t const results = mDatabase->get_ResultTableCount();
  int64_t const created = mDatabase->get_Statistics()->Get(Db_Statistics::kCreateTableTmp);
  int64_t const dropped = mDatabase->get_Statistics()->Get(Db_Statistics::kDropTableTmp);
  {
    smart_ptr<Table_Join> join(
        new Table_Join(mDatabase.get(), String(u"j"), mDatabase->GetNextTableID(true)));
    mDatabase->EnterHeldResultTable(join.get());
    mDatabase->EnterHeldResultTable(join.get());
    EXPECT_EQ(mDatabase->get_HeldResultTableCount(), 1u);
    EXPECT_EQ(mDatabase->get_ResultTableCount(), results + 1);
    EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateTableTmp), created + 1);
  }
  EXPECT_EQ(mDatabase->get_HeldResultTableCount(), 0u);
  EXPECT_EQ(mDatabase->get_ResultTableCount(), results);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropTableTmp), dropped + 1);

  smart_ptr<Database> other = OnDisk(mFolder / "other.zdb");
  other->Create();
  smart_ptr<Table_Join> kept(new Table_Join(other.get(), String(u"k"), other->GetNextTableID(true)));
  other->EnterHeldResultTable(kept.get());
  other->Close();
  EXPECT_EQ(other->get_HeldResultTableCount(), 1u) << "closing keeps the tables still held";
  other = nullptr;
  EXPECT_EQ(kept->get_DatabaseEx(), nullptr);
  kept = nullptr;
}

TEST_F(DatabaseTables, StorageTypeAndIdFollowTheDatabase) {
  smart_ptr<I_Table> onDisk = Make(u"on_disk");
  EXPECT_GT(Kernel(onDisk)->get_ID(), 0);
  EXPECT_FALSE(Kernel(onDisk)->get_IsTemporary());

  smart_ptr<Database> memory(new Database(kStorage_RAM, false));
  memory->put_Location(smart_ptr<I_Location>(CreateDiskLocation("memory.zdb")));
  memory->Create();
  for (EStorageType storage : {kStorage_Default, kStorage_Disk}) {
    SCOPED_TRACE(storage);
    String name(u"t");
    name << static_cast<uint32_t>(storage);
    smart_ptr<I_Table> table = memory->CreateTable(name, kTblPermanent, storage, 0);
    EXPECT_LT(Kernel(table)->get_ID(), 0) << "a table of a RAM database is temporary";
    EXPECT_TRUE(Kernel(table)->get_IsTemporary());
  }
  smart_ptr<I_Table> join = memory->CreateTable(String(u"j"), kTblPermanent, kStorage_Default, 5);
  EXPECT_LT(Kernel(join)->get_ID(), 0);
  memory->Close();
}

TEST_F(DatabaseTables, TablesMadeBeforeTheSchemaStorageAreSystemTables) {
  smart_ptr<Database> fresh = OnDisk(mFolder / "fresh.zdb");
  ASSERT_FALSE(fresh->get_Schema());
  smart_ptr<I_Table> system = fresh->CreateTableObject(String(u"sysFirst"), kTblSystem, kStorage_Default, 1);
  EXPECT_EQ(fresh->get_TableCount(), 0u) << "not counted among the user's tables";
  EXPECT_EQ(fresh->get_SpecialTablesPtr()->get_Count(), 1u);
  EXPECT_EQ(fresh->FindTable(String(u"sysfirst")), system.get()) << "but found by name";
  EXPECT_FALSE(fresh->TableAt(1u));

  uint32_t const schemaTables = mDatabase->get_SpecialTablesPtr()->get_Count();
  smart_ptr<I_Table> user =
      mDatabase->CreateTableObject(String(u"userTable"), kTblPermanent, kStorage_Default, 0);
  EXPECT_EQ(mDatabase->TableAt(1u), user.get());
  EXPECT_EQ(mDatabase->get_SpecialTablesPtr()->get_Count(), schemaTables) << "only the schema's own";
}

I_EncryptableEx* Keyed(I_Unknown* object) {
  return static_cast<I_EncryptableEx*>(object->QueryInterface(I_EncryptableEx::kInterfaceId));
}

TEST_F(DatabaseTables, TheDatabasesDataKeyReachesItsNewTablesButNotItsSystemTables) {
  char const secret[] = "secret";
  mDatabase->Encrypt(smart_ptr<EncryptionKey>(
      MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(secret), sizeof(secret) - 1)));
  ASSERT_TRUE(mDatabase->get_Encryptor(0));
  smart_ptr<I_Table> table = Make(u"secret_table");
  I_EncryptableEx* keyed = Keyed(table.get());
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->get_Encryptor(0).get(), mDatabase->get_Encryptor(0).get());
  EXPECT_EQ(keyed->get_Encryptor(1).get(), mDatabase->get_Encryptor(1).get());
  EXPECT_EQ(keyed->get_EncryptionParent(), Keyed(static_cast<I_DatabaseEx*>(mDatabase.get())));

  smart_ptr<Database> fresh = OnDisk(mFolder / "plain.zdb");
  smart_ptr<I_Table> system = fresh->CreateTableObject(String(u"sysFirst"), kTblSystem, kStorage_Default, 1);
  EXPECT_EQ(Keyed(system.get())->get_EncryptionParent(), nullptr) << "made before the schema storage";
  mDatabase->Decrypt(smart_ptr<EncryptionKey>(
      MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(secret), sizeof(secret) - 1)));
}

TEST_F(DatabaseTables, AnEmptyTableObjectWaitsForItsNameAndTheExFaceIsTheSameTable) {
  smart_ptr<I_Table> empty = mDatabase->NewTableObject();
  EXPECT_EQ(mDatabase->get_TableCount(), 1u);
  EXPECT_EQ(mDatabase->TableAt(1u), empty.get());
  EXPECT_TRUE(empty->get_Name().isEmpty());
  EXPECT_EQ(Kernel(empty)->get_ID(), 0);
  EXPECT_FALSE(mDatabase->FindTable(String()));
  mDatabase->RegisterTableName(empty.get());
  EXPECT_FALSE(mDatabase->FindTable(String())) << "an empty name is never entered";
  // The schema loader names the table it filled.
  mDatabase->RenameTableInHash(empty.get(), String(u"loaded"));
  EXPECT_EQ(mDatabase->FindTable(String(u"LOADED")), empty.get());

  smart_ptr<I_TableEx> face =
      mDatabase->CreateTableEx(String(u"by_face"), kTblPermanent, kStorage_Default, 0);
  ASSERT_TRUE(face);
  EXPECT_EQ(static_cast<I_Table*>(face.get()), mDatabase->FindTable(String(u"by_face")));
  EXPECT_EQ(mDatabase->get_TableCount(), 2u);
}

TEST_F(DatabaseTables, OnlyPermanentTablesAreAnnounced) {
  test::SchemaNotices notices;
  notices.Subscribe();
  Make(u"in_memory", kTblPermanent, kStorage_RAM);
  Make(u"kept");
  EXPECT_EQ(notices.Next(30000),
            test::Utf8(CreateMessage(kCreateActionType, kTableObjectType, String(u"kept"))))
      << "the table in memory is temporary and goes unannounced";
}

// ---- links ----

// Puts engines in place for one test and restores the old ones.
struct EnginesInPlace {
  EnginesInPlace() : mSaved(GetDatabaseEngines()) {}
  ~EnginesInPlace() { GetDatabaseEngines() = mSaved; }
  DatabaseEngines mSaved;
};

// The link classes live with the links: a binary-link constructor that only
// counts what it was asked for stands in for them.
class DatabaseLinks : public DatabaseTables {
 protected:
  void SetUp() override {
    DatabaseTables::SetUp();
    sMade = 0;
    mPrevious =
        SetLinkConstructors({[](BinaryLinkDefinition const& link) {
                               ++sMade;
                               sLast = link;
                               return smart_ptr<I_Link>(new test::NamedLink(link.mName.c_str(), link.mID));
                             },
                             nullptr, nullptr});
    mLeft = Make(u"left_side");
    mRight = Make(u"right_side");
  }
  void TearDown() override {
    SetLinkConstructors(mPrevious);
    DatabaseTables::TearDown();
  }
  smart_ptr<PropertyContainer> Binary(int32_t storageType = kStorage_Default) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_LeftTable(smart_ptr<I_Unknown>(mLeft.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_RightTable(smart_ptr<I_Unknown>(mRight.get()))));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(String(u"StorageType"), storageType)));
    return properties;
  }
  smart_ptr<I_Link> MakeLink(String const& name, bool withProperties = true) {
    return mDatabase->CreateLink(name, kLink_BinaryLink, withProperties ? Binary() : nullptr, false, 0);
  }

  static inline uint32_t sMade = 0;
  static inline BinaryLinkDefinition sLast;
  LinkConstructors mPrevious;
  smart_ptr<I_Table> mLeft;
  smart_ptr<I_Table> mRight;
};

TEST_F(DatabaseLinks, NamesAndPropertiesAreCheckedBeforeTheLinkIsMade) {
  Make(u"table");
  struct Case {
    char const* name;
    String linkName;
    bool properties;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"empty name", String(), true, ERR_LINK_BAD_NAME},
      {"leading minus", String(u"-l"), true, ERR_LINK_BAD_NAME},
      {"129 units", String(std::u16string(129, u'l').c_str()), true, ERR_LINK_BAD_NAME},
      {"no properties", String(u"l"), false, ERR_INTERNAL_INVALID_PARAMETER},
      {"a table has the name", String(u"table"), true, ERR_LINK_NAME_NOT_UNIQUE}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { MakeLink(c.linkName, c.properties); }), c.code);
  }
  EXPECT_EQ(sMade, 0u);
  EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
  smart_ptr<I_Link> link = MakeLink(String(u"l"));
  EXPECT_EQ(mDatabase->get_Link(String(u"l")).get(), link.get());
  EXPECT_EQ(ErrorOf([&] { MakeLink(String(u"l")); }), uint32_t{ERR_LINK_NAME_NOT_UNIQUE});
  EXPECT_EQ(ErrorOf([&] { Make(u"l"); }), uint32_t{ERR_TABLE_NAME_NOT_UNIQUE}) << "nor may a table take it";
}

TEST_F(DatabaseLinks, AClosedDatabaseAnnouncesTheLinkButCountsNothing) {
  mDatabase->Close();
  test::SchemaNotices notices;
  notices.Subscribe();
  MakeLink(String(u"closed_link"));
  EXPECT_EQ(notices.Next(30000),
            test::Utf8(CreateMessage(kCreateActionType, kLinkObjectType, String(u"closed_link"))));
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateLink), 0);
  mDatabase->Open();
  MakeLink(String(u"open_link"));
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateLink), 1);
}

TEST_F(DatabaseLinks, DroppingALinkTakesItAwayAndCountsIt) {
  smart_ptr<I_Link> link = MakeLink(String(u"gone"));
  mDatabase->DropLink(link);
  EXPECT_FALSE(mDatabase->get_Link(String(u"gone")));
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropLink), 1);
  mDatabase->DropLink(nullptr);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropLink), 1) << "a null link is ignored";
}

TEST_F(DatabaseLinks, ANamelessLinkIsNamedAfterItsIdUntilTheNameIsFree) {
  smart_ptr<I_Link> first = mDatabase->CreateLinkOfKind(String(), kLink_BinaryLink, Binary(), 1, false);
  ASSERT_TRUE(first);
  // The schema's own pointers took the first link ids.
  int32_t const id = sLast.mID;
  std::string const named = "Link_" + std::to_string(id);
  EXPECT_EQ(test::Utf8(sLast.mName), named);
  EXPECT_EQ(mDatabase->get_Link(String(named.c_str())).get(), first.get()) << "the link is registered";
  std::string const next = "Link_" + std::to_string(id + 1);
  Make(std::u16string(next.begin(), next.end()).c_str());
  mDatabase->CreateLinkOfKind(String(), kLink_BinaryLink, Binary(), 1, false);
  EXPECT_EQ(test::Utf8(sLast.mName), next + std::to_string(id + 1)) << "a table has " << next;
  EXPECT_EQ(mDatabase->get_LinkCount(), 2u);
}

TEST_F(DatabaseLinks, KindsTheFactoryDoesNotMakeGiveNoLinkAndNoError) {
  for (uint32_t kind : {uint32_t{kLink_ObjectsPtr}, uint32_t{kLink_PredicateLink}, 9u}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(mDatabase->CreateLinkOfKind(String(u"none"), kind, Binary(), 1, false));
  }
  EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
}

TEST_F(DatabaseLinks, ALinkInARamDatabaseIsTemporaryWhateverItAsks) {
  smart_ptr<Database> memory(new Database(kStorage_RAM, false));
  memory->put_Location(smart_ptr<I_Location>(CreateDiskLocation("links_memory.zdb")));
  memory->Create();
  mLeft = memory->CreateTable(String(u"l"), kTblPermanent, kStorage_Default, 0);
  mRight = memory->CreateTable(String(u"r"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<PropertyContainer> properties = Binary(kStorage_Disk);
  smart_ptr<I_Link> link =
      memory->CreateLinkOfKind(String(u"in_memory"), kLink_BinaryLink, properties, 1, false);
  ASSERT_TRUE(link);
  EXPECT_EQ(properties->get_Property(u"StorageType")->get_Long(), int32_t{kStorage_RAM}) << "rewritten";
  EXPECT_EQ(sLast.mStorageType, int32_t{kStorage_RAM});
  EXPECT_LT(sLast.mID, 0) << "a temporary ID";
  EXPECT_FALSE(sLast.mTemporary) << "the factory hears what the caller asked for";
  mLeft = nullptr;
  mRight = nullptr;
  memory->Close();
}

TEST_F(DatabaseLinks, TheStorageTypeOfADiskDatabaseIsKeptOrFilledIn) {
  smart_ptr<PropertyContainer> asked = Binary(kStorage_Default);
  mDatabase->CreateLinkOfKind(String(u"on_disk"), kLink_BinaryLink, asked, 1, false);
  EXPECT_EQ(asked->get_Property(u"StorageType")->get_Long(), int32_t{kStorage_Disk});
  EXPECT_GT(sLast.mID, 0);
  smart_ptr<PropertyContainer> inMemory = Binary(kStorage_RAM);
  mDatabase->CreateLinkOfKind(String(u"in_ram"), kLink_BinaryLink, inMemory, 1, false);
  EXPECT_EQ(inMemory->get_Property(u"StorageType")->get_Long(), int32_t{kStorage_RAM});
  EXPECT_LT(sLast.mID, 0) << "a link in RAM is temporary";
}

// ---- user types ----

class EnumType final : public UnknownImpl<I_Type, I_Type_Enumerated> {
 public:
  explicit EnumType(String name) : mName(std::move(name)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
        {I_Type_Enumerated::kInterfaceId, FaceOffset<I_Type_Enumerated>(this)},
        {0, 0}};
    return table;
  }
  const String& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 0; }
  const String& get_DefaultValue() const override { return mName; }
  void put_MaxIdentCount(uint16_t) override {}
  uint16_t get_MaxIdentCount() const override { return 255; }
  void AddIdent(const String&) override {}
  const String& get_IdentAsString(uint16_t) const override { return mName; }
  String get_LocaleIdentAsString(const String&, uint16_t) const override { return {}; }
  uint16_t get_IdentAsLong(const String&) const override { return 0; }
  uint16_t get_LocaleIdentAsLong(const String&, const String&) const override { return 0; }

 private:
  String mName;
};

class PlainType final : public test::Counted<I_Type> {
 public:
  const String& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 0; }
  const String& get_DefaultValue() const override { return mName; }
  String mName{u"plain"};
};

TEST(DatabaseTypes, OnlyUserCategoriesAreMadeAndOnlyEnumerationsDropped) {
  EnginesInPlace engines;
  GetDatabaseEngines().mMakeType = [](I_DatabaseEx&, int32_t, uint32_t category, String const& name) {
    return category == 11 ? smart_ptr<I_Type>(new EnumType(name)) : smart_ptr<I_Type>();
  };
  test::TempFolder folder;
  smart_ptr<Database> database = OnDisk(folder / "types.zdb");
  database->Create();
  uint32_t const builtIn = database->get_TypeCount();
  EXPECT_EQ(ErrorOf([&] { database->CreateType(String(u"-bad"), 1); }),
            uint32_t{ERR_TYPE_HAS_INTERNAL_CATEGORY})
      << "the category is checked before the name";
  EXPECT_EQ(ErrorOf([&] { database->CreateType(String(u"-bad"), 11); }), uint32_t{ERR_TYPE_BAD_NAME});
  EXPECT_EQ(ErrorOf([&] { database->CreateType(String(u"scalar"), 9); }), uint32_t{ERR_TYPE_ERROR})
      << "the factory makes no scalar type";
  smart_ptr<I_Type> colour = database->CreateType(String(u"colour"), 11);
  ASSERT_TRUE(colour);
  EXPECT_EQ(database->get_Type(String(u"colour")).get(), colour.get());
  EXPECT_EQ(ErrorOf([&] { database->CreateType(String(u"colour"), 11); }),
            uint32_t{ERR_TYPE_NAME_NOT_UNIQUE});
  EXPECT_EQ(ErrorOf([&] { database->DropType(smart_ptr<I_Type>(new PlainType())); }),
            uint32_t{ERR_TYPE_HAS_INTERNAL_CATEGORY});
  database->DropType(colour);
  EXPECT_EQ(database->get_TypeCount(), builtIn);
  database->Close();
}

// Values of Date, Time, DateTime and Array fields name their database (for its
// date format and the items' database) without keeping it alive: once closed,
// the last owner frees the database with its tables.
TEST(DatabaseRelease, FieldsWhoseValuesNameTheDatabaseDoNotKeepItAlive) {
  struct Case {
    char const* name;
    uint32_t type;
  };
  for (Case const& c : {Case{"Date", kTypeDate}, Case{"Time", kTypeTime}, Case{"DateTime", kTypeDateTime},
                        Case{"Array", kTypeArray}}) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    smart_ptr<Database> database = OnDisk(folder / "release.zdb");
    database->Create();
    smart_ptr<I_Value> outliving;
    {
      smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
      smart_ptr<PropertyContainer> options(new PropertyContainer());
      if (c.type == kTypeArray) {
        options->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeDate)));
        options->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
      }
      smart_ptr<I_Field> field = table->CreateField(String(u"f"), c.type, kFieldFlagNullable, options);
      outliving = field->get_Value()->Clone(true);
    }
    database->Close();
    EXPECT_EQ(database->get_RefsCount(), 1u) << "something still holds the closed database";
    database = nullptr;
    // A value that outlives its database reads without it.
    EXPECT_TRUE(outliving->get_IsNull());
    if (c.type != kTypeArray) {
      EXPECT_EQ(test::Utf8(outliving->get_String(-1)), "");
    }
  }
}

}  // namespace
}  // namespace database_tables_test
}  // namespace tqr
