// Index styles and key-value stores made by a database, and the look-ups of
// indexes and index styles: names checked before anything is made, temporary
// objects kept apart, the schema written, the events counted and announced,
// misses warned about with their exact texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/error_of.h"
#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/key_values/key_value_factory.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/schema_change_message.h"

namespace tqr {
namespace database_stores_test {
namespace {

using test::ErrorOf;

using test::Utf8;

// A schema object that knows its name and ID and counts the definitions it
// stored: index styles and key-value stores alike.
template <class Face>
class StoredObject final : public UnknownImpl<Face>, public I_SchemaStorable_Impl, public test::Identity {
 public:
  StoredObject(String const& name, int32_t id) : Identity(name.c_str(), id) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {Face::kInterfaceId, FaceOffset<Face>(this)},
        {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
        {0, 0}};
    return kTable;
  }
  uint32_t mStored = 0;

 protected:
  void StoreDefinition() override { ++mStored; }
};

using StoredStyle = StoredObject<I_IndexStyle>;
using StoredStore = StoredObject<I_KeyValue>;

class DatabaseStores : public ::testing::Test {
 protected:
  void SetUp() override {
    GetDatabaseEngines().mMakeIndexStyle = [](I_DatabaseEx&, String const& name, bool, int32_t id) {
      return smart_ptr<I_IndexStyle>(new StoredStyle(name, id));
    };
    sStores.clear();
    mPreviousStore = SetKeyValueConstructor([](KeyValueDefinition const& store) {
      sStores.push_back(store);
      return smart_ptr<I_KeyValue>(new StoredStore(store.mName, store.mID));
    });
    mDatabase = Open(kStorage_Disk, "stores.zdb");
  }
  void TearDown() override {
    mDatabase->Close();
    SetKeyValueConstructor(mPreviousStore);
    GetDatabaseEngines() = mSavedEngines;
  }
  smart_ptr<Database> Open(EStorageType type, char const* name) {
    smart_ptr<Database> database(new Database(type, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str())));
    database->Create();
    return database;
  }
  static StoredStyle* Style(smart_ptr<I_IndexStyle> const& style) {
    return static_cast<StoredStyle*>(style.get());
  }
  static StoredStore* Store(smart_ptr<I_KeyValue> const& store) {
    return static_cast<StoredStore*>(store.get());
  }
  I_Schema& Schema() const { return *mDatabase->get_Schema(); }

  static inline std::vector<KeyValueDefinition> sStores;
  DatabaseEngines mSavedEngines = GetDatabaseEngines();
  KeyValueConstructor mPreviousStore = nullptr;
  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

// ---- index styles ----

TEST_F(DatabaseStores, AStyleIsListedStoredAndFoundByItsExactName) {
  smart_ptr<I_IndexStyle> style = mDatabase->CreateIndexStyle(String(u"ABC"), false);
  ASSERT_TRUE(style);
  EXPECT_EQ(Style(style)->get_ObjectID(), 1);
  EXPECT_EQ(Style(style)->mStored, 1u) << "written to the schema of the open database";
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u);
  EXPECT_EQ(mDatabase->get_IndexStyle_ByIndex(1u).get(), style.get());
  EXPECT_EQ(mDatabase->get_IndexStyle(String(u"ABC")).get(), style.get());
  EXPECT_EQ(mDatabase->get_IndexStyle(int32_t{1}).get(), style.get());
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateIndexStyle), 1);

  mDatabase->CreateTable(String(u"ABC_table"), kTblPermanent, kStorage_Default, 0);
  test::WarningsCollector warnings;
  EXPECT_FALSE(mDatabase->get_IndexStyle(String(u"abc"))) << "case counts for styles";
  EXPECT_TRUE(mDatabase->FindTable(String(u"abc_TABLE"))) << "unlike tables";
  EXPECT_FALSE(mDatabase->get_IndexStyle_ByIndex(0u));
  EXPECT_FALSE(mDatabase->get_IndexStyle_ByIndex(2u));
  EXPECT_FALSE(mDatabase->get_IndexStyle(int32_t{7}));
  EXPECT_EQ(warnings.Entries(), (std::vector<std::string>{
                                    "Get Index style : No index style with name abc in stores.zdb.",
                                    "Get Index style : No index style with index 0 in stores.zdb.",
                                    "Get Index style : No index style with index 2 in stores.zdb.",
                                    "Get Index style : No index style with ID 7 in stores.zdb.",
                                }));
}

TEST_F(DatabaseStores, ATakenStyleNameIsRefusedExceptWhileTheSchemaLoads) {
  smart_ptr<I_IndexStyle> style = mDatabase->CreateIndexStyle(String(u"s"), false);
  test::WarningsCollector warnings;
  EXPECT_EQ(ErrorOf([&] { mDatabase->CreateIndexStyle(String(u"s"), false); }),
            uint32_t{ERR_INDEXPREFS_NAME_NOT_UNIQUE});
  EXPECT_TRUE(warnings.Entries().empty()) << "the look-up of the name is quiet";
  {
    StSchemaWriteSuspender loading(*mDatabase);
    EXPECT_EQ(mDatabase->CreateIndexStyle(String(u"s"), false).get(), style.get());
  }
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u);
  EXPECT_EQ(mDatabase->GetNextIndStyleID(false), 2) << "no ID was spent on the refusals";
}

TEST_F(DatabaseStores, ATemporaryStyleIsTheCallersOnly) {
  uint64_t const changes = Schema().get_ChangeCounter();
  smart_ptr<I_IndexStyle> temporary = mDatabase->CreateIndexStyle(String(u"t"), true);
  ASSERT_TRUE(temporary);
  EXPECT_EQ(Style(temporary)->get_ObjectID(), 0);
  EXPECT_EQ(Style(temporary)->mStored, 0u);
  EXPECT_EQ(Schema().get_ChangeCounter(), changes + 1) << "only counted as a change";
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 0u);
  {
    StWarningsModeSaver const quiet;
    EXPECT_FALSE(mDatabase->get_IndexStyle(String(u"t")));
  }
  EXPECT_EQ(mDatabase->GetNextIndStyleID(true), 0);
  EXPECT_EQ(mDatabase->GetNextIndStyleID(false), 1) << "the counter was left alone";
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateIndexStyle), 0);

  smart_ptr<I_IndexStyle> kept = mDatabase->CreateIndexStyle(String(u"kept"), false);
  mDatabase->DropIndexStyle(temporary);
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 1u) << "dropping a style not listed leaves the list";
  mDatabase->DropIndexStyle(kept);
  EXPECT_EQ(mDatabase->get_IndexStyleCount(), 0u);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropIndexStyle), 2);
  mDatabase->DropIndexStyle(nullptr);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropIndexStyle), 2) << "null does nothing";
}

TEST_F(DatabaseStores, AReadOnlyDatabaseMakesOnlyTemporaryStyles) {
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { mDatabase->CreateIndexStyle(String(u"p"), false); }), uint32_t{ERR_DB_READ_ONLY});
  EXPECT_TRUE(mDatabase->CreateIndexStyle(String(u"t"), true));
  EXPECT_EQ(ErrorOf([&] { mDatabase->CreateKeyValue(String(u"kv"), 4); }), uint32_t{ERR_DB_READ_ONLY})
      << "a key-value store, even a temporary one, is refused";
  EXPECT_TRUE(sStores.empty());
  mDatabase->put_IsReadOnly(false);
}

// ---- key-value stores ----

TEST_F(DatabaseStores, KeyValueNamesAreCheckedBeforeAnythingIsMade) {
  struct Case {
    char const* label;
    String name;
    uint32_t code;
  };
  mDatabase->CreateKeyValue(String(u"taken"), 0);
  std::vector<Case> const cases = {
      {"empty", String(), ERR_KEYVALUE_BAD_NAME},
      {"129 units", String(std::u16string(129, u'k').c_str()), ERR_KEYVALUE_BAD_NAME},
      {"leading hyphen", String(u"-k"), ERR_KEYVALUE_BAD_NAME},
      {"taken in another case", String(u"TAKEN"), ERR_KEYVALUE_NAME_NOT_UNIQUE},
  };
  test::WarningsCollector warnings;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorOf([&] { mDatabase->CreateKeyValue(c.name, 0); }), c.code);
  }
  EXPECT_TRUE(warnings.Entries().empty());
  EXPECT_EQ(sStores.size(), 1u);
  EXPECT_EQ(mDatabase->get_KeyValueCount(), 1u);
  EXPECT_TRUE(mDatabase->CreateKeyValue(String(std::u16string(128, u'k').c_str()), 0)) << "128 units";
  EXPECT_TRUE(mDatabase->CreateKeyValue(String(u"_under"), 0));
  EXPECT_TRUE(mDatabase->CreateKeyValue(String(u"7days"), 0));
}

TEST_F(DatabaseStores, AStoreIsStoredUnlessTemporaryOrInMemory) {
  struct Case {
    char const* name;
    uint64_t attributes;
    bool positiveId;
    bool stored;
  };
  // The attribute word is 64 bits wide, as for the stores of tables and
  // links; its flags are those of the low half.
  std::vector<Case> const cases = {
      {"plain", 0, true, true},
      {"compressed", 2, true, true},
      {"temporary", 4, false, false},
      {"in_memory", 8, true, false},
      {"temporary_in_memory", 12, false, false},
      {"high_half_set", (uint64_t{1} << 40) | 4, false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_KeyValue> store = mDatabase->CreateKeyValue(String(c.name), c.attributes);
    ASSERT_TRUE(store);
    EXPECT_EQ(Store(store)->get_ObjectID() > 0, c.positiveId);
    EXPECT_EQ(Store(store)->mStored, c.stored ? 1u : 0u);
    EXPECT_EQ(Store(store)->get_SchemaParent(), c.stored ? mDatabase.get() : nullptr);
    EXPECT_EQ(sStores.back().mAttributes, static_cast<uint32_t>(c.attributes))
        << "the factory hears the flags";
    EXPECT_EQ(mDatabase->get_KeyValue(String(c.name)).get(), store.get());
  }
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateKeyValue), 6);
}

TEST_F(DatabaseStores, AStoreOfARamDatabaseLivesInMemoryWithAPositiveId) {
  smart_ptr<Database> memory = Open(kStorage_RAM, "memory.zdb");
  smart_ptr<I_KeyValue> store = memory->CreateKeyValue(String(u"cache"), 0);
  ASSERT_TRUE(store);
  EXPECT_EQ(sStores.back().mAttributes, 8u) << "made in memory";
  EXPECT_GT(Store(store)->get_ObjectID(), 0);
  EXPECT_EQ(Store(store)->mStored, 0u);
  memory->Close();
}

TEST_F(DatabaseStores, ANewStoreIsAnnounced) {
  test::SchemaNotices notices;
  notices.Subscribe();
  mDatabase->CreateKeyValue(String(u"announced"), 0);
  EXPECT_EQ(notices.Next(30000),
            Utf8(CreateMessage(kCreateActionType, kKeyValueObjectType, String(u"announced"))));
}

// ---- indexes ----

smart_ptr<I_Index> NamedIndex(char16_t const* name) {
  IndexCreation creation;
  creation.mFile = smart_ptr<I_File>(new File_RAM());
  creation.mName = String(name);
  return smart_ptr<I_Index>(new test::IndexStandIn(creation));
}

TEST_F(DatabaseStores, IndexesByPositionLeaveTheSchemasOwnOutButByNameFindThem) {
  // A memory database keeps its schema in memory, where the count of the
  // schema's own indexes can be set.
  smart_ptr<Database> memory = Open(kStorage_RAM, "ram/stores.zdb");
  auto& schema = static_cast<Schema_InMemory&>(*memory->get_Schema());
  schema.put_SystemCounts(2, 0);
  std::vector<smart_ptr<I_Index>> indexes;
  for (char16_t const* name : {u"sysItem_ID", u"sysItem_Name", u"Orders_Date", u"Orders_Sum"}) {
    indexes.push_back(NamedIndex(name));
    memory->AddIndex(indexes.back());
  }
  EXPECT_EQ(memory->get_Index(1u).get(), indexes[2].get());
  EXPECT_EQ(memory->get_Index(2u).get(), indexes[3].get());
  EXPECT_EQ(memory->get_Index(String(u"SYSITEM_NAME")).get(), indexes[1].get()) << "any case, system too";
  test::WarningsCollector warnings;
  EXPECT_FALSE(memory->get_Index(0u));
  EXPECT_FALSE(memory->get_Index(3u));
  EXPECT_FALSE(memory->get_Index(String(u"Orders")));
  EXPECT_FALSE(memory->get_Index(String()));
  EXPECT_EQ(warnings.Entries(), (std::vector<std::string>{
                                    "get_Index() : No Index with index 0 in stores.zdb.",
                                    "get_Index() : No Index with index 3 in stores.zdb.",
                                    "Get Index : No index with name Orders in stores.zdb.",
                                    "Get Index : No index with name  in stores.zdb.",
                                }));
  schema.put_SystemCounts(0, 0);
  memory->Close();
}

}  // namespace
}  // namespace database_stores_test
}  // namespace tqr
