// The schema of a database on disk in its system tables "sysItemDescription"
// and "sysItem": what a new database writes there, record by record, and
// tables with their fields that come back after closing and opening again.
#include "zkernel/tables/table_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/database/database.h"
#include "zkernel/factories/field_factory.h"
#include "zkernel/fields/field_imp.h"
#include "zkernel/schema/schema_catalogue.h"
#include "zkernel/schema/sys_tables_schema.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

// A stored value as text: "null", a number, or the text in quotes.
std::string Text(I_Field& field) {
  smart_ptr<I_Value> value = field.get_Value();
  if (value->get_IsNull()) return "null";
  std::string text = value->get_String().getBufferUtf8();
  uint32_t const type = field.get_Type();
  return type == kTypeVarChar || type == kTypeString || type == kTypeText ? "'" + text + "'" : text;
}

// Every record of a table, each as the texts of its fields in order.
std::vector<std::vector<std::string>> Rows(I_Table& face) {
  auto& table = dynamic_cast<Table&>(face);
  std::vector<std::vector<std::string>> rows;
  for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
    std::vector<std::string> row{std::to_string(table.get_RecID())};
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) row.push_back(Text(*table.get_Field(i)));
    rows.push_back(row);
  }
  return rows;
}

std::string Quoted(char const* text) {
  return std::string("'") + text + "'";
}

class TableSchema : public ::testing::Test {
 protected:
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "schema.zdb").c_str())));
    return database;
  }

  static Table& Native(smart_ptr<I_Table> const& table) {
    auto* native = dynamic_cast<Table*>(table.get());
    if (!native) throw xTableError(ERR_TABLE_ERROR, "not a native table");
    return *native;
  }

  // A field as a table operation makes it: its column files and its item.
  static smart_ptr<I_Field> AddField(smart_ptr<I_Table> const& table, char16_t const* name, uint32_t type,
                                     uint16_t flags, smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> field = CreateFieldFromProperties(String(name), type, flags, properties, table.get());
    dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
    Native(table).SaveFieldToSchema(*field);
    return field;
  }

  static Schema_OnSysTables& Store(Database& database) {
    return dynamic_cast<SysTablesSchema&>(*database.get_Schema()).get_Store();
  }

  test::TempFolder mFolder;
};

TEST_F(TableSchema, ANewDatabaseHoldsTheWholeCatalogueAndItsOwnItemFirst) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> description = database->get_Table(String(u"sysItemDescription"));
  smart_ptr<I_Table> items = database->get_Table(String(u"sysItem"));
  ASSERT_TRUE(description && items);
  EXPECT_EQ(database->get_TableCount(), 0u) << "system tables are not the user's";
  EXPECT_EQ(Native(description).get_ID(), kSysItemDescriptionTableId);
  EXPECT_EQ(Native(items).get_ID(), kSysItemTableId);

  // Fields in creation order with their types and flags.
  using Shape = std::tuple<std::string, uint32_t, bool, bool, bool>;
  auto shape = [](I_Table& table) {
    std::vector<Shape> fields;
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
      smart_ptr<I_Field> field = table.get_Field(i);
      fields.emplace_back(field->get_Name().getBufferUtf8(), field->get_Type(), field->get_Nullable(),
                          field->get_Indexed(), field->get_Unique());
    }
    return fields;
  };
  EXPECT_EQ(shape(*description), (std::vector<Shape>{{"Kind", kTypeLong, false, true, true},
                                                     {"ColumnName", kTypeString, false, true, false},
                                                     {"ColumnType", kTypeByte, false, false, false},
                                                     {"ParentPtr", kTypeObjectPtr, false, true, false}}));
  EXPECT_EQ(shape(*items), (std::vector<Shape>{{"ItemDescrPtr", kTypeObjectPtr, false, true, false},
                                               {"Value", kTypeString, true, false, false},
                                               {"TextValue", kTypeText, true, false, false},
                                               {"ParentPtr", kTypeObjectPtr, false, true, false}}));

  // Row r of the catalogue is record r + 1, its parent the record of its kind row.
  std::vector<std::vector<std::string>> expected;
  std::span<CatalogueRow const> catalogue = SchemaCatalogue();
  for (uint32_t r = 0; r < catalogue.size(); ++r)
    expected.push_back({std::to_string(r + 1), std::to_string(catalogue[r].id), Quoted(catalogue[r].name),
                        std::to_string(catalogue[r].columnType), std::to_string(catalogue[r].parent)});
  EXPECT_EQ(Rows(*description), expected);
  ASSERT_EQ(Rows(*description).size(), 201u);

  // The database's item (kind Database, record 1), the change counter its
  // making counted, then its DbID, which counted once more.
  std::string const id = database->get_ID().getBufferUtf8();
  EXPECT_EQ(Rows(*items), (std::vector<std::vector<std::string>>{
                              {"1", "1", "null", "null", "0"},
                              {"2", "57", "'2'", "null", "1"},
                              {"3", "56", Quoted(id.c_str()), "null", "1"},
                          }));
  database->Close();
}

TEST_F(TableSchema, TablesAndFieldsComeBackAfterReopening) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> people = database->CreateTable(String(u"people"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_PropertyContainer> length(new PropertyContainer());
  length->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
  AddField(people, u"name", kTypeVarChar, kFieldFlagNullable | kFieldFlagIndexed, length);
  AddField(people, u"age", kTypeLong, kFieldFlagUnique);
  smart_ptr<I_Table> empty = database->CreateTable(String(u"empty"), kTblPermanent, kStorage_Default, 0);
  people->SetBlank(kValueAccess_ForAdd);
  dynamic_cast<Field_Imp&>(*people->get_Field(1)).get_Value(kValueAccess_ForAdd)->put_String(String(u"Ann"));
  dynamic_cast<Field_Imp&>(*people->get_Field(2)).get_Value(kValueAccess_ForAdd)->put_Long(41);
  people->AddRecord();
  EXPECT_EQ(Rows(*people), (std::vector<std::vector<std::string>>{{"1", "'Ann'", "41"}}));
  database->Close();

  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  ASSERT_EQ(reopened->get_TableCount(), 2u);
  smart_ptr<I_Table> back = reopened->get_Table(String(u"people"));
  ASSERT_TRUE(back);
  EXPECT_EQ(Native(back).get_ID(), 3);
  EXPECT_EQ(Native(reopened->get_Table(String(u"empty"))).get_ID(), 4);
  ASSERT_EQ(back->get_FieldCount(), 2u);
  smart_ptr<I_Field> name = back->get_Field(1);
  smart_ptr<I_Field> age = back->get_Field(2);
  EXPECT_EQ(name->get_Name(), String(u"name"));
  EXPECT_TRUE(name->get_Nullable());
  EXPECT_TRUE(name->get_Indexed());
  EXPECT_EQ(age->get_Name(), String(u"age"));
  EXPECT_EQ(age->get_Type(), kTypeLong);
  EXPECT_TRUE(age->get_Unique());
  EXPECT_EQ(Rows(*back), (std::vector<std::vector<std::string>>{{"1", "'Ann'", "41"}}));
  EXPECT_EQ(reopened->GetNextTableID(false), 5) << "table IDs go on above the stored ones";
  smart_ptr<I_Field> more = AddField(back, u"more", kTypeLong, 0);
  EXPECT_EQ(dynamic_cast<Field_Imp&>(*more).get_ID(), 3) << "field IDs go on above the stored ones";
  reopened->Close();
}

}  // namespace
}  // namespace tqr
