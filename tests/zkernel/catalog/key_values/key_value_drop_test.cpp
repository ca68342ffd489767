// Key-value stores a database makes with a key structure and drops again:
// an empty structure is refused before anything is made; a dropped store
// leaves its files, its definition and its name, also across a reopen; the
// stores of a table stay with their table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/factories/quick_values.h"

namespace tqr {
namespace {

using test::ErrorOf;

std::string ErrorTextOf(std::function<void()> const& action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_Param(1).getBufferUtf8();
  }
  return "no error";
}

I_KeyValueEx* Ex(smart_ptr<I_KeyValue> const& store) {
  return static_cast<I_KeyValueEx*>(store->QueryInterface(kIID_KeyValueEx));
}

class KeyValueDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = OnDisk();
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "drop.zdb").c_str())));
    return database;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(KeyValueDrop, AnEmptyKeyStructureIsRefusedBeforeAnythingIsMade) {
  struct Case {
    char const* label;
    std::function<void()> create;
  };
  std::vector<Case> const cases = {
      {"empty text", [&] { mDatabase->CreateKeyValueWithKey(String(u"k"), String(), 0); }},
      {"blank text", [&] { mDatabase->CreateKeyValueWithKey(String(u"k"), String(u"  "), 0); }},
      {"no array", [&] { mDatabase->CreateKeyValueWithKey(String(u"k"), smart_ptr<KeyStructure>(), 0); }},
      {"empty array",
       [&] {
         mDatabase->CreateKeyValueWithKey(String(u"k"), smart_ptr<KeyStructure>(new KeyStructure(1)), 0);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ErrorOf(c.create), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(ErrorTextOf(c.create), "Empty key structure");
  }
  EXPECT_EQ(mDatabase->get_KeyValueCount(), 0u);
  EXPECT_EQ(mDatabase->GetNextKeyValueID(false), 1) << "no identifier was spent";
}

TEST_F(KeyValueDrop, AKeyStructureGivenAsTextOrArrayMakesAKeyedStore) {
  struct Case {
    char const* label;
    std::function<smart_ptr<I_KeyValue>()> create;
  };
  std::vector<Case> const cases = {
      {"codes",
       [&] {
         String text;
         text.setUInt(kTypeULong);
         text += u", ";
         String code;
         code.setUInt(kTypeVarChar);
         text += code;
         return mDatabase->CreateKeyValueWithKey(String(u"byCodes"), text, 0);
       }},
      {"array",
       [&] {
         smart_ptr<KeyStructure> structure(new KeyStructure(2));
         structure->Append(kTypeULong);
         structure->Append(kTypeVarChar);
         return mDatabase->CreateKeyValueWithKey(String(u"byArray"), structure, 0);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    smart_ptr<I_KeyValue> store = c.create();
    ASSERT_TRUE(store);
    EXPECT_EQ(Ex(store)->get_Kind(), kKeyValue_WithKey);
    ASSERT_TRUE(Ex(store)->get_KeyStructure());
    EXPECT_EQ(Ex(store)->get_KeyStructure()->get_Count(), 2u);
    EXPECT_EQ(Ex(store)->get_KeyStructure()->get_ItemAt(1), uint32_t{kTypeULong});
  }
}

TEST_F(KeyValueDrop, ADroppedStoreLeavesItsFilesItsDefinitionAndItsName) {
  smart_ptr<I_KeyValue> kept = mDatabase->CreateKeyValue(String(u"kept"), 0);
  smart_ptr<I_KeyValue> dropped = mDatabase->CreateKeyValue(String(u"gone"), 0);
  smart_ptr<I_Value> const value(toValue_string(String(u"crimson")));
  Ex(dropped)->Insert(String(u"red"), value.get());
  ASSERT_TRUE(Ex(dropped)->get_Exists());
  mDatabase->DropKeyValue(dropped);
  EXPECT_FALSE(Ex(dropped)->get_Exists()) << "its files are gone";
  EXPECT_EQ(mDatabase->get_KeyValueCount(), 1u);
  {
    StWarningsModeSaver const quiet;
    EXPECT_FALSE(mDatabase->get_KeyValue(String(u"gone")));
  }
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropKeyValue), 1);
  mDatabase->DropKeyValue(nullptr);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropKeyValue), 1) << "null is ignored";
  EXPECT_TRUE(mDatabase->CreateKeyValue(String(u"gone"), 0)) << "the name is free again";
  mDatabase->DropKeyValue(mDatabase->get_KeyValue(String(u"gone")));
  kept = nullptr;
  dropped = nullptr;
  mDatabase->Close();

  mDatabase = OnDisk();
  mDatabase->Open();
  ASSERT_EQ(mDatabase->get_KeyValueCount(), 1u) << "the definition went with the store";
  EXPECT_EQ(std::string(Ex(mDatabase->get_KeyValue(1))->get_Name().getBufferUtf8()), "kept");
}

TEST_F(KeyValueDrop, ATemporaryStoreIsDroppedToo) {
  smart_ptr<I_KeyValue> scratch = mDatabase->CreateKeyValue(String(u"scratch"), kKeyValueAttr_Temporary);
  mDatabase->DropKeyValue(scratch);
  EXPECT_EQ(mDatabase->get_KeyValueCount(), 0u);
}

TEST_F(KeyValueDrop, ATablesStoreIsNotDroppedThroughTheDatabase) {
  smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  auto* native = dynamic_cast<Table*>(table.get());
  ASSERT_NE(native, nullptr);
  smart_ptr<I_KeyValue> own = native->CreateKeyValue(String(u"own"));
  ASSERT_TRUE(own);
  auto drop = [&] { mDatabase->DropKeyValue(own); };
  EXPECT_EQ(ErrorOf(drop), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  EXPECT_EQ(ErrorTextOf(drop), "Drop KeyValue_ForTable");
  EXPECT_TRUE(Ex(own)->get_Exists()) << "the store was left as it was";
  EXPECT_EQ(native->get_KeyValueCount(), 1u);
}

TEST_F(KeyValueDrop, AReadOnlyDatabaseKeepsItsStores) {
  smart_ptr<I_KeyValue> store = mDatabase->CreateKeyValue(String(u"kv"), 0);
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { mDatabase->DropKeyValue(store); }), uint32_t{ERR_DB_READ_ONLY});
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(mDatabase->get_KeyValueCount(), 1u);
}

}  // namespace
}  // namespace tqr
