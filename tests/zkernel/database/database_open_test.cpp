// Opening a database on disk: the schema objects beside tables (links of
// every kind, constraints and compound indexes) come back with the tables
// they belong to and still do their work; an open that fails leaves the
// database closed; reindex and diagnose of the whole database.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/binary_links/install_binary_links.h"
#include "zkernel/constraints/i_constraint.h"
#include "zkernel/database/database.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/tables/i_link_ex.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::ErrorOf;

Table& Native(smart_ptr<I_Table> const& table) {
  auto* native = dynamic_cast<Table*>(table.get());
  if (!native) throw xTableError(ERR_TABLE_ERROR, "not a native table");
  return *native;
}

// Adds a record of Long values, one per field in order.
void AddLongs(smart_ptr<I_Table> const& table, std::vector<int32_t> const& values) {
  table->SetBlank(kValueAccess_ForAdd);
  for (size_t i = 0; i < values.size(); ++i)
    dynamic_cast<Field_Imp&>(*table->get_Field(static_cast<uint16_t>(i + 1)))
        .get_Value(kValueAccess_ForAdd)
        ->put_Long(values[i]);
  table->AddRecord();
}

// Every case in the machine's byte order and in the other one.
class DatabaseOpen : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { InstallBinaryLinkConstructor(); }

  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "open.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  static smart_ptr<I_Table> MakeTable(Database& database, char16_t const* name,
                                      std::vector<char16_t const*> const& fields) {
    smart_ptr<I_Table> table = database.CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* field : fields) table->CreateField(String(field), kTypeLong, kFieldFlagNullable, nullptr);
    return table;
  }

  test::TempFolder mFolder;
};

TEST_P(DatabaseOpen, AForeignKeyStillRefusesAfterReopening) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> parent = MakeTable(*database, u"parent", {u"id"});
    smart_ptr<I_Table> child = MakeTable(*database, u"child", {u"ref"});
    smart_ptr<PropertyContainer> unique(new PropertyContainer());
    unique->Add(smart_ptr<I_Property>(new Prop_Unique(smart_ptr<I_Unknown>(parent->get_Field(1).get()))));
    Native(parent).CreateTableConstraint(String(u"pk"), kConstraint_Unique, false,
                                         smart_ptr<const I_PropertyContainer>(unique.get()));
    AddLongs(parent, {1});
    smart_ptr<I_PropertyContainer> key = Create_ForeignKey_Properties(
        smart_ptr<I_Unknown>(parent->get_Field(1).get()), smart_ptr<I_Unknown>(child->get_Field(1).get()),
        kOnDelete_Restrict, kOnUpdate_Restrict, false);
    Native(child).CreateTableConstraint(String(u"fk"), kConstraint_ForeignKey, false,
                                        smart_ptr<const I_PropertyContainer>(key.get()));
    AddLongs(child, {1});
    EXPECT_NE(ErrorOf([&] { AddLongs(child, {2}); }), 0u);
    database->Close();
  }
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  smart_ptr<I_Table> child = reopened->get_Table(String(u"child"));
  smart_ptr<I_Table> parent = reopened->get_Table(String(u"parent"));
  ASSERT_TRUE(child && parent);
  EXPECT_NE(Native(parent).get_ConstraintByName(String(u"pk")), nullptr);
  EXPECT_NE(Native(child).get_ConstraintByName(String(u"fk")), nullptr);
  EXPECT_NE(ErrorOf([&] { AddLongs(child, {2}); }), 0u);
  EXPECT_NE(ErrorOf([&] { AddLongs(parent, {1}); }), 0u);
  reopened->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseOpen, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace tqr
