// The database and method factories.
#include "zkernel/catalog/database/object_factories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"

namespace tqr {
namespace {

TEST(DatabaseFactory, TheDefaultStorageIsTheDisk) {
  struct Case {
    EStorageType asked;
    EStorageType made;
    bool privateCaches;
  };
  const Case cases[] = {{kStorage_Default, kStorage_Disk, false},
                        {kStorage_Disk, kStorage_Disk, true},
                        {kStorage_RAM, kStorage_RAM, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.asked) * 10 + (c.privateCaches ? 1 : 0));
    smart_ptr<I_Database> database = CreateDatabase(c.asked, c.privateCaches);
    auto* made = dynamic_cast<Database*>(database.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_StorageType(), c.made);
    EXPECT_EQ(made->get_PrivateCaches(), c.privateCaches);
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(database->get_RefsCount(), 1u);
  }
}

TEST(DatabaseFactory, InstalledEnginesGiveANewDatabaseItsBuiltInTypes) {
  DatabaseEngines const saved = GetDatabaseEngines();
  InstallDatabaseEngines();
  test::TempFolder folder;
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "types.zdb").c_str())));
  database->Create();
  const char16_t* const names[] = {u"Integer", u"UInteger", u"Real",   u"String", u"Date",
                                   u"Time",    u"DateTime", u"Binary", u"Money"};
  ASSERT_EQ(database->get_TypeCount(), 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(database->get_Type(i + 1)->get_TypeName(), String(names[i]));
  }
  // Of the user categories only enumerations are made; the database refuses the others.
  smart_ptr<I_Type> colour = database->CreateType(String(u"Colour"), vcEnumeratedType);
  ASSERT_TRUE(colour);
  EXPECT_TRUE(colour->QueryInterface(I_Type_Enumerated::kInterfaceId));
  EXPECT_EQ(database->get_TypeCount(), 10u);
  EXPECT_THROW(database->CreateType(String(u"Composite"), vcCompositeType), xTypeError);
  database->Close();
  GetDatabaseEngines() = saved;
}

class MethodFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    sTexts.clear();
    mPrevious = SetFieldMethodFactory([](I_Table* table, String const& text) -> smart_ptr<I_Method> {
      sTexts.emplace_back(text.getBufferUtf8());
      return smart_ptr<I_Method>(new RecordIdMethod(false, table));
    });
  }
  void TearDown() override { SetFieldMethodFactory(mPrevious); }

  static inline std::vector<std::string> sTexts;
  FieldMethodFactory mPrevious = nullptr;
  test::RealTable mTable{test::RealTable::kNoDatabase};
};

TEST_F(MethodFactory, OnlySqlMethodPropertiesMakeAMethod) {
  smart_ptr<I_Table> table = mTable.get();
  EXPECT_TRUE(CreateMethod(table, smart_ptr<const I_Property>(new Prop_MethodSql(u"a + 1"))));
  EXPECT_EQ(sTexts, std::vector<std::string>{"a + 1"});
  EXPECT_FALSE(CreateMethod(table, smart_ptr<const I_Property>(new Prop_Method(u"a + 2", 2))));
  EXPECT_FALSE(CreateMethod(table, smart_ptr<const I_Property>(new Prop_Method(u"a + 3", 3))));
  EXPECT_FALSE(CreateMethod(table, smart_ptr<const I_Property>(new Prop_ArrayItemCount(3))));
  EXPECT_FALSE(CreateMethod(table, nullptr));
  EXPECT_EQ(sTexts.size(), 1u) << "only the SQL text reaches the compiler";
}

}  // namespace
}  // namespace tqr
