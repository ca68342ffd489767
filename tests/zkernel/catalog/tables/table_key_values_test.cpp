// The key-value stores of a table: made, found and dropped with their rules
// and notices, pairs kept only for records that exist and removed with their
// record, the files of two tables' stores kept apart, the IDs bounded, and
// the stores found again after the database reopens.
#include "zkernel/catalog/tables/table_key_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/named_schema_objects.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/base/context/notification_center.h"
#include "zkernel/catalog/binary_links/install_binary_links.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/key_values/install_key_values.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/notifications/notification_queue.h"
#include "zshared/foundation/schema/schema_change_message.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace table_key_values_test {
namespace {

using test::ErrorOf;
using test::Utf8;

// The text of the error an action raises (its first parameter for a
// refusal of xFeatureError), "" when it raises none.
template <class Action>
std::string ParamOf(Action action) {
  try {
    action();
  } catch (xException const& error) {
    return Utf8(error.get_Param(1));
  }
  return "";
}

I_KeyValueEx& Ex(smart_ptr<I_KeyValue> const& store) {
  return *static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kInterfaceId));
}

smart_ptr<I_Value> Number(uint32_t value) {
  return smart_ptr<I_Value>(toValue_ulong(value));
}

// The key (record, text), made at full size.
smart_ptr<I_Value> KeyOf(I_KeyValueEx& store, uint32_t record, char16_t const* text) {
  smart_ptr<I_Value> key = store.MakeNewKeyHolder();
  auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(record);
  parts->get_SubValue(2)->put_String(String(text));
  return key;
}

void Put(I_KeyValueEx& store, uint32_t record, char16_t const* text, uint32_t value) {
  store.Insert(KeyOf(store, record, text).get(), Number(value).get());
}

// 0 when the pair is absent.
uint32_t NumberAt(I_KeyValueEx& store, uint32_t record, char16_t const* text) {
  smart_ptr<I_Value> value = store.Get(KeyOf(store, record, text).get());
  return value ? value->get_ULong() : 0;
}

class TableKeyValues : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallKeyValueStores();
    InstallTableKeyValues();
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "stores.zdb").c_str())));
    mDatabase->Create();
    // The texts of keys below join their parts with a colon.
    mDatabase->put_KeyDelimiter(u':');
    mItems = MakeTable(u"items");
  }
  void TearDown() override {
    mItems = nullptr;
    mDatabase->Close();
  }

  Table* MakeTable(char16_t const* name, ETableKind kind = kTblPermanent) {
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kind, kStorage_Default, 0);
    for (int i = 0; i < 6; ++i) table->AddRecord();
    return dynamic_cast<Table*>(table.get());
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  Table* mItems = nullptr;
};

TEST_F(TableKeyValues, AStoreIsFoundByPositionNameAndIDAndDropped) {
  smart_ptr<I_KeyValue> colours = mItems->CreateKeyValue(String(u"ABC"));
  smart_ptr<I_KeyValue> sizes = mItems->CreateKeyValue(String(u"sizes"), kKeyValueAttr_Compressed);
  EXPECT_EQ(mItems->get_KeyValueCount(), 2u);
  EXPECT_EQ(mItems->get_KeyValue(String(u"abc")).get(), colours.get()) << "names compare without case";
  EXPECT_EQ(mItems->get_KeyValue(2).get(), sizes.get());
  EXPECT_EQ(mItems->GetKeyValueByID(2).get(), sizes.get());
  EXPECT_EQ(Ex(colours).get_ID(), 1);
  EXPECT_EQ(Ex(colours).get_Kind(), kKeyValue_ForTable);
  EXPECT_TRUE(Ex(sizes).get_Compressed());
  auto* owned = static_cast<I_KeyValue_ForTable*>(colours->QueryInterface(kIID_KeyValue_ForTable));
  ASSERT_TRUE(owned);
  EXPECT_EQ(owned->get_Table().get(), static_cast<I_Table*>(mItems));
  EXPECT_EQ(mItems->get_Statistics()->Get(Table_Statistics::kCreateKeyValue), 2);

  mItems->DropKeyValue(colours);
  EXPECT_EQ(mItems->get_KeyValueCount(), 1u);
  EXPECT_EQ(mItems->get_KeyValue(1).get(), sizes.get());
  EXPECT_FALSE(Ex(colours).get_IsOpen()) << "the dropped store's files are gone";
  EXPECT_EQ(mItems->get_Statistics()->Get(Table_Statistics::kDropKeyValue), 1);
  mItems->DropKeyValue(nullptr);
  mItems->DropKeyValue(colours);
  EXPECT_EQ(mItems->get_KeyValueCount(), 1u) << "a store not listed is left alone";
  smart_ptr<I_KeyValue> own = mDatabase->CreateKeyValue(String(u"own"), 0);
  EXPECT_EQ(ParamOf([&] { mItems->DropKeyValue(own); }), "Drop KeyValue_ForDatabase");
}

TEST_F(TableKeyValues, NamesAreCheckedBeforeAnIDIsTaken) {
  mItems->CreateKeyValue(String(u"taken"));
  struct Case {
    std::u16string name;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {u"1st", 0},
      {u"_under", 0},
      {std::u16string(128, u'k'), 0},
      {std::u16string(129, u'k'), ERR_KEYVALUE_BAD_NAME},
      {u"-x", ERR_KEYVALUE_BAD_NAME},
      {u"", ERR_KEYVALUE_BAD_NAME},
      {u"TAKEN", ERR_KEYVALUE_NAME_NOT_UNIQUE},
  };
  int32_t next = 2;
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.name.c_str())));
    smart_ptr<I_KeyValue> made;
    EXPECT_EQ(ErrorOf([&] { made = mItems->CreateKeyValue(String(c.name.c_str())); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(Ex(made).get_ID(), next++) << "a refused name takes no ID";
    }
  }
}

TEST_F(TableKeyValues, TemporaryStoresBelongToTemporaryTablesOnly) {
  EXPECT_EQ(ParamOf([&] { mItems->CreateKeyValue(String(u"t"), kKeyValueAttr_Temporary); }),
            "Create tmp KeyValue for persistent table");
  Table* scratch = MakeTable(u"scratch", kTblTemporary);
  EXPECT_EQ(ParamOf([&] { scratch->CreateKeyValue(String(u"p")); }),
            "Create persistent KeyValue for tmp table");
  EXPECT_EQ(Ex(scratch->CreateKeyValue(String(u"a"), kKeyValueAttr_Temporary)).get_ID(), -1);
  EXPECT_EQ(Ex(scratch->CreateKeyValue(String(u"b"), kKeyValueAttr_Temporary)).get_ID(), -2);
  EXPECT_EQ(scratch->GetKeyValueByID(-2).get(), scratch->get_KeyValue(2).get());
}

TEST_F(TableKeyValues, AStoreInMemoryIsNotStoredInTheSchema) {
  smart_ptr<I_KeyValue> memory = mItems->CreateKeyValue(String(u"memory"), kKeyValueAttr_RAM);
  smart_ptr<I_KeyValue> disk = mItems->CreateKeyValue(String(u"disk"));
  EXPECT_EQ(Ex(memory).get_ID(), 1) << "a persistent ID all the same";
  auto schemaIdOf = [](smart_ptr<I_KeyValue> const& store) {
    return dynamic_cast<I_SchemaStorable_Impl*>(&Ex(store))->get_SchemaID();
  };
  EXPECT_EQ(schemaIdOf(memory), 0);
  EXPECT_NE(schemaIdOf(disk), 0);
}

TEST_F(TableKeyValues, AReadOnlyDatabaseRefusesNewAndDroppedStores) {
  smart_ptr<I_KeyValue> store = mItems->CreateKeyValue(String(u"kept"));
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { mItems->CreateKeyValue(String(u"more")); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { mItems->DropKeyValue(store); }), ERR_DB_READ_ONLY);
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(mItems->get_KeyValueCount(), 1u);
}

TEST_F(TableKeyValues, PairsBelongToRecordsThatExist) {
  I_KeyValueEx& store = Ex(mItems->CreateKeyValue(String(u"colours")));
  Put(store, 5, u"colour", 1);
  Put(store, 5, u"size", 2);
  Put(store, 6, u"colour", 3);
  EXPECT_EQ(ErrorOf([&] { Put(store, 40, u"colour", 4); }), ERR_TABLE_RECORD_NOT_FOUND);
  EXPECT_EQ(Utf8(store.KeyToString(KeyOf(store, 5, u"colour").get())), "5:colour");

  mItems->DeleteRecord(5);
  EXPECT_EQ(NumberAt(store, 5, u"colour"), 0u) << "the record's pairs went with it";
  EXPECT_EQ(NumberAt(store, 5, u"size"), 0u);
  EXPECT_EQ(NumberAt(store, 6, u"colour"), 3u);
  EXPECT_EQ(ErrorOf([&] { Put(store, 5, u"colour", 1); }), ERR_TABLE_RECORD_NOT_FOUND);
  EXPECT_EQ(store.get_PairCount(), 1u);
}

TEST_F(TableKeyValues, AMaskSelectsAllPairsOfOneRecord) {
  I_KeyValueEx& store = Ex(mItems->CreateKeyValue(String(u"colours")));
  Put(store, 2, u"a", 1);
  Put(store, 2, u"b", 2);
  Put(store, 3, u"a", 3);
  struct Case {
    char const* name;
    uint32_t record;
    char16_t const* text;
    char const* refusal;
  };
  for (Case const& c : {Case{"a record and a text", 2, u"a", "Key mask: \"2:a\""},
                        Case{"record 0", 0, u"", "Key mask: \"0:\""}}) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Value> mask = KeyOf(store, c.record, c.text);
    EXPECT_EQ(ParamOf([&] { store.DeleteByKeyMask(mask.get()); }), c.refusal);
  }
  smart_ptr<I_Value> mask = store.MakeNewKeyByStructure();
  static_cast<I_ValueCompound*>(mask->QueryInterface(kIID_ValueCompound))->get_SubValue(1)->put_ULong(2);
  EXPECT_EQ(store.DeleteByKeyMask(mask.get()), 2u);
  EXPECT_EQ(NumberAt(store, 3, u"a"), 3u);
}

// Two tables' first stores share an ID but never a file.
TEST_F(TableKeyValues, StoresOfTwoTablesKeepTheirPairsApart) {
  Table* others = MakeTable(u"others");
  I_KeyValueEx& mine = Ex(mItems->CreateKeyValue(String(u"notes")));
  I_KeyValueEx& theirs = Ex(others->CreateKeyValue(String(u"notes")));
  ASSERT_EQ(mine.get_ID(), theirs.get_ID());
  Put(mine, 1, u"x", 10);
  Put(theirs, 1, u"x", 20);
  EXPECT_EQ(NumberAt(mine, 1, u"x"), 10u);
  EXPECT_EQ(NumberAt(theirs, 1, u"x"), 20u);
  mItems->DropKeyValue(mItems->get_KeyValue(1));
  EXPECT_EQ(NumberAt(theirs, 1, u"x"), 20u) << "dropping one store deletes only its own files";
}

TEST_F(TableKeyValues, IDsStopAtTheLimitOfTheFileNames) {
  while (mItems->MakeKeyValueID(false) != OwnedKeyValues::kLastID - 1) {
  }
  EXPECT_EQ(mItems->MakeKeyValueID(false), 0);
  EXPECT_EQ(mItems->MakeKeyValueID(false), 0) << "the counter stays";
  EXPECT_EQ(ErrorOf([&] { mItems->CreateKeyValue(String(u"late")); }), ERR_KEYVALUE_ID_LIMIT);
  EXPECT_EQ(mItems->get_KeyValueCount(), 0u);
}

TEST_F(TableKeyValues, MissesAreWarnedAboutWithTheirExactTexts) {
  mItems->CreateKeyValue(String(u"one"));
  test::WarningsCollector warnings;
  EXPECT_FALSE(mItems->get_KeyValue(0));
  EXPECT_FALSE(mItems->get_KeyValue(2));
  EXPECT_FALSE(mItems->get_KeyValue(String(u"two")));
  EXPECT_FALSE(mItems->GetKeyValueByID(-7));
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_NE(entries[0].find("No KeyValue at 0 in table items."), std::string::npos) << entries[0];
  EXPECT_NE(entries[1].find("No KeyValue at 2 in table items."), std::string::npos) << entries[1];
  EXPECT_NE(entries[2].find("No KeyValue with name two in table items."), std::string::npos) << entries[2];
  EXPECT_NE(entries[3].find("No KeyValue with ID -7 in table items."), std::string::npos) << entries[3];
  EXPECT_NE(entries[3].find("GetKeyValueByID()"), std::string::npos) << entries[3];
}

TEST_F(TableKeyValues, ANewStoreIsAnnounced) {
  smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
  while (GetLocalNotificationQueue()->GetNotification()) {
  }
  center->Subscribe(String(u"schemaChanges"));
  mItems->CreateKeyValue(String(u"announced"));
  smart_ptr<Notification> got = GetLocalNotificationQueue()->WaitForNotification(30000);
  center->UnSubscribe(String(u"schemaChanges"));
  ASSERT_TRUE(got);
  EXPECT_EQ(Utf8(got->get_Message()),
            Utf8(CreateMessage(kCreateActionType, kKeyValueObjectType, String(u"announced"))));
  while (GetLocalNotificationQueue()->GetNotification()) {
  }
}

TEST_F(TableKeyValues, StoresAndPairsAreFoundAgainAfterAReopening) {
  Put(Ex(mItems->CreateKeyValue(String(u"first"))), 2, u"a", 7);
  mItems->CreateKeyValue(String(u"second"), kKeyValueAttr_Compressed);
  mItems->CreateKeyValue(String(u"memory"), kKeyValueAttr_RAM);
  // The same database object keeps its tables, and they their stores.
  mDatabase->Close();
  mDatabase->Open();
  EXPECT_EQ(mItems->get_KeyValueCount(), 3u);
  I_KeyValueEx& kept = Ex(mItems->get_KeyValue(String(u"first")));
  EXPECT_EQ(NumberAt(kept, 2, u"a"), 7u);
  Put(kept, 3, u"b", 8);
  mDatabase->Close();
  mItems = nullptr;

  // A new database object reads them from the schema.
  mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
  mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "stores.zdb").c_str())));
  mDatabase->Open();
  mItems = dynamic_cast<Table*>(mDatabase->get_Table(String(u"items")).get());
  ASSERT_TRUE(mItems);
  ASSERT_EQ(mItems->get_KeyValueCount(), 2u) << "the store in memory is not stored";
  I_KeyValueEx& first = Ex(mItems->get_KeyValue(String(u"first")));
  EXPECT_EQ(first.get_ID(), 1);
  EXPECT_EQ(first.get_Kind(), kKeyValue_ForTable);
  EXPECT_EQ(NumberAt(first, 2, u"a"), 7u);
  EXPECT_EQ(NumberAt(first, 3, u"b"), 8u);
  EXPECT_TRUE(Ex(mItems->get_KeyValue(String(u"second"))).get_Compressed());
  EXPECT_EQ(Ex(mItems->CreateKeyValue(String(u"third"))).get_ID(), 3)
      << "the IDs go on above the stored ones";
}

TEST_F(TableKeyValues, DroppingTheTableDropsItsStores) {
  Table* others = MakeTable(u"others");
  I_KeyValueEx& theirs = Ex(others->CreateKeyValue(String(u"notes")));
  Put(theirs, 1, u"x", 20);
  Put(Ex(mItems->CreateKeyValue(String(u"notes"))), 1, u"x", 10);
  mDatabase->DropTable(smart_ptr<I_Table>(static_cast<I_Table*>(mItems)));
  mItems = nullptr;
  EXPECT_EQ(NumberAt(theirs, 1, u"x"), 20u);
}

TEST_F(TableKeyValues, AStoreOfSeveralTablesHasItsOwnStrictKey) {
  smart_ptr<KeyValue_ForTables> store(new KeyValue_ForTables(mDatabase.get(), 5, String(u"pairs"), true));
  EXPECT_EQ(store->get_Kind(), kKeyValue_ForTables);
  smart_ptr<KeyStructure> structure = store->get_KeyStructure();
  ASSERT_TRUE(structure);
  ASSERT_EQ(structure->get_Count(), 3u);
  EXPECT_EQ(structure->get_ItemAt(1), kTypeULong);
  EXPECT_EQ(structure->get_ItemAt(2), kTypeULong);
  EXPECT_EQ(structure->get_ItemAt(3), kTypeVarChar) << "a part that a key can have";
  smart_ptr<KeyStructure> given(new KeyStructure());
  given->Append(kTypeULong);
  EXPECT_EQ(ParamOf([&] { store->InitKeyStructure(given); }),
            "KEYVALUE FOR TABLES cannot be inited by Key with structure, because it has own strict key.");
  EXPECT_EQ(store->get_KeyStructure()->get_Count(), 3u) << "a refused structure changes nothing";
  store->Create();
  smart_ptr<I_Value> key = store->MakeNewKeyHolder();
  auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(1);
  parts->get_SubValue(2)->put_ULong(2);
  parts->get_SubValue(3)->put_String(String(u"x"));
  store->Insert(key.get(), Number(5).get());
  EXPECT_EQ(store->get_PairCount(), 1u);
  store->Close();
}

TEST_F(TableKeyValues, ATableStoreTakesNoOtherKey) {
  I_KeyValueEx& store = Ex(mItems->CreateKeyValue(String(u"colours")));
  smart_ptr<KeyStructure> given(new KeyStructure());
  given->Append(kTypeULong);
  EXPECT_EQ(ParamOf([&] { store.InitKeyStructure(given); }), "Custom key structure for KEYVALUE FOR TABLE");
  EXPECT_EQ(store.get_KeyStructure()->get_Count(), 2u);
  EXPECT_EQ(ParamOf([&] { KeyValue_ForTable orphan(mDatabase.get(), 9, String(u"x"), true, nullptr); }),
            "KeyValue for system table");
}

}  // namespace
}  // namespace table_key_values_test
}  // namespace tqr
