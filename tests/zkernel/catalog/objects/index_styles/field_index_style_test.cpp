// A field names the style of its index by the style's ID: the reference is
// stored with the field and found again when the database opens.
#include <gtest/gtest.h>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

class FieldIndexStyle : public ::testing::Test {
 protected:
  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "fields.zdb").c_str())));
    return database;
  }
  static smart_ptr<I_Field> AddField(smart_ptr<I_Table> const& table, char16_t const* name) {
    smart_ptr<I_Field> field = CreateFieldFromProperties(String(name), kTypeLong, 0, nullptr, table.get());
    dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
    dynamic_cast<Table&>(*table).SaveFieldToSchema(*field);
    return field;
  }

  test::TempFolder mFolder;
};

TEST_F(FieldIndexStyle, TheFieldFindsItsStyleAgainAfterReopening) {
  smart_ptr<Database> database = Make();
  database->Create();
  database->CreateIndexStyle(String(u"first"), false);
  smart_ptr<I_IndexStyle> second = database->CreateIndexStyle(String(u"second"), false);
  smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> styled = AddField(table, u"styled");
  AddField(table, u"plain");
  styled->put_IndexStyle(second.get());
  EXPECT_EQ(styled->get_IndexStyle(), second.get());
  database->Close();

  smart_ptr<Database> reopened = Make();
  reopened->Open();
  smart_ptr<I_Table> back = reopened->get_Table(String(u"t"));
  ASSERT_TRUE(back);
  auto* style = dynamic_cast<IndexStyle*>(back->get_Field(1)->get_IndexStyle());
  ASSERT_TRUE(style);
  EXPECT_EQ(style->get_Name(), String(u"second"));
  EXPECT_EQ(style, reopened->get_IndexStyle(String(u"second")).get());
  EXPECT_EQ(back->get_Field(2)->get_IndexStyle(), nullptr);
  reopened->Close();
}

}  // namespace
}  // namespace tqr
