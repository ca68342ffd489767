// Tables and user types made and dropped through the database: names checked
// or chosen, temporary tables told apart, files made and removed, events
// counted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/context/client_context.h"
#include "zkernel/database/database.h"
#include "zkernel/database/database_engines.h"
#include "zkernel/tables/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/schema_change_message.h"

namespace tqr {
namespace {

smart_ptr<Database> OnDisk(std::string const& path) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  return database;
}

template <class Action>
uint32_t CodeOf(Action action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_ErrorCode();
  }
  return 0;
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
    EXPECT_EQ(CodeOf([&] { mDatabase->CreateTable(c.tableName, kTblPermanent, kStorage_Default, 0); }),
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

TEST_F(DatabaseTables, ResultTablesAreCountedWhileTheyLive) {
  smart_ptr<I_Table> result = Make(u"r", kTblResultTable);
  EXPECT_EQ(mDatabase->get_ResultTableCount(), 1u);
  EXPECT_TRUE(Kernel(result)->get_IsTemporary());
  mDatabase->DropTable(result);
  EXPECT_EQ(mDatabase->get_ResultTableCount(), 0u);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropTableTmp), 1);
}

TEST_F(DatabaseTables, JoinTablesWaitForTheirSources) {
  for (uint32_t tableClass : {5u, 6u}) {
    SCOPED_TRACE(tableClass);
    EXPECT_EQ(
        CodeOf([&] { mDatabase->CreateTable(String(u"j"), kTblPermanent, kStorage_Default, tableClass); }),
        uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  }
  EXPECT_EQ(mDatabase->get_TableCount(), 0u);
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

class DatabaseLinks : public DatabaseTables {
 protected:
  void SetUp() override {
    DatabaseTables::SetUp();
    GetDatabaseEngines().mMakeLink = [this](I_DatabaseEx&, String const& name, uint32_t, PropertyContainer&,
                                            uint32_t, bool temporary) {
      ++mMade;
      return smart_ptr<I_Link>(new test::NamedLink(name.c_str(), temporary ? -1 : 1));
    };
  }
  smart_ptr<I_Link> MakeLink(String const& name, bool withProperties = true) {
    return mDatabase->CreateLink(
        name, 0, withProperties ? smart_ptr<PropertyContainer>(new PropertyContainer()) : nullptr, false, 0);
  }

  EnginesInPlace mEngines;
  uint32_t mMade = 0;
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
    EXPECT_EQ(CodeOf([&] { MakeLink(c.linkName, c.properties); }), c.code);
  }
  EXPECT_EQ(mMade, 0u);
  EXPECT_EQ(mDatabase->get_LinkCount(), 0u);
  smart_ptr<I_Link> link = MakeLink(String(u"l"));
  EXPECT_EQ(mDatabase->get_Link(String(u"l")).get(), link.get());
  EXPECT_EQ(CodeOf([&] { MakeLink(String(u"l")); }), uint32_t{ERR_LINK_NAME_NOT_UNIQUE});
  EXPECT_EQ(CodeOf([&] { Make(u"l"); }), uint32_t{ERR_TABLE_NAME_NOT_UNIQUE}) << "nor may a table take it";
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
  EXPECT_EQ(CodeOf([&] { database->CreateType(String(u"-bad"), 1); }),
            uint32_t{ERR_TYPE_HAS_INTERNAL_CATEGORY})
      << "the category is checked before the name";
  EXPECT_EQ(CodeOf([&] { database->CreateType(String(u"-bad"), 11); }), uint32_t{ERR_TYPE_BAD_NAME});
  EXPECT_EQ(CodeOf([&] { database->CreateType(String(u"scalar"), 9); }), uint32_t{ERR_TYPE_ERROR})
      << "the factory makes no scalar type";
  smart_ptr<I_Type> colour = database->CreateType(String(u"colour"), 11);
  ASSERT_TRUE(colour);
  EXPECT_EQ(database->get_Type(String(u"colour")).get(), colour.get());
  EXPECT_EQ(CodeOf([&] { database->CreateType(String(u"colour"), 11); }), uint32_t{ERR_TYPE_NAME_NOT_UNIQUE});
  EXPECT_EQ(CodeOf([&] { database->DropType(smart_ptr<I_Type>(new PlainType())); }),
            uint32_t{ERR_TYPE_HAS_INTERNAL_CATEGORY});
  database->DropType(colour);
  EXPECT_EQ(database->get_TypeCount(), builtIn);
  database->Close();
}

}  // namespace
}  // namespace tqr
