// The schema of a database on disk in its system tables "sysItemDescription"
// and "sysItem": what a new database writes there, record by record, and
// tables with their fields that come back after closing and opening again.
#include "zkernel/catalog/tables/table_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/storage/records/var_char_file.h"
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

// Attribute rows of a table's and a field's item.
constexpr uint32_t kTableNameRow = 58;
constexpr uint32_t kFieldTypeRow = 69;

// Every case in the machine's byte order and in the other one.
class TableSchema : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<Database> OnDisk(char const* name = "schema.zdb") {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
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

TEST_P(TableSchema, ANewDatabaseHoldsTheWholeCatalogueAndItsOwnItemFirst) {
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
  // making counted, then its DbID, which counted once more; on volumes in
  // the other byte order also its storage encoding, which counted again.
  std::string const id = database->get_ID().getBufferUtf8();
  std::vector<std::vector<std::string>> wanted = {
      {"1", "1", "null", "null", "0"},
      {"2", "57", GetParam() ? "'3'" : "'2'", "null", "1"},
      {"3", "56", Quoted(id.c_str()), "null", "1"},
  };
  if (GetParam()) wanted.push_back({"4", "45", "'UTF-16BE'", "null", "1"});
  EXPECT_EQ(Rows(*items), wanted);
  database->Close();
}

TEST_P(TableSchema, TablesAndFieldsComeBackAfterReopening) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> people = database->CreateTable(String(u"people"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_PropertyContainer> length(new PropertyContainer());
  length->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
  AddField(people, u"name", kTypeVarChar, kFieldFlagNullable | kFieldFlagIndexed, length);
  AddField(people, u"age", kTypeLong, kFieldFlagUnique);
  dynamic_cast<I_Localizable&>(Native(people)).put_LocaleName("de_DE");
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
  // The system fields RecID and OID hold the field IDs 1 and 2.
  EXPECT_EQ(dynamic_cast<Field_Imp&>(*more).get_ID(), 5) << "field IDs go on above the stored ones";
  EXPECT_EQ(reopened->get_ID(), database->get_ID()) << "the database's identifier is kept";
  EXPECT_STREQ(dynamic_cast<I_Localizable&>(Native(back)).get_LocaleName(), "de_DE")
      << "the table's own locale comes back";
  Native(back).DropField(name);
  reopened->Close();

  smart_ptr<Database> third = OnDisk();
  third->Open();
  smart_ptr<I_Table> again = third->get_Table(String(u"people"));
  ASSERT_TRUE(again);
  std::vector<std::string> names;
  for (uint16_t i = 1; i <= again->get_FieldCount(); ++i)
    names.push_back(again->get_Field(i)->get_Name().getBufferUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"age", "more"})) << "a dropped field's item goes with it";
  third->Close();
}

TEST_P(TableSchema, AnItemThatFailsToLoadIsSkippedAndKeepsItsIdReserved) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> kept = database->CreateTable(String(u"kept"), kTblPermanent, kStorage_Default, 0);
  AddField(kept, u"a", kTypeLong, 0);
  smart_ptr<I_Field> damaged = AddField(kept, u"b", kTypeLong, 0);
  smart_ptr<I_Table> lost = database->CreateTable(String(u"lost"), kTblPermanent, kStorage_Default, 0);
  ASSERT_EQ(Native(lost).get_ID(), 4);
  smart_ptr<I_Table> twin = database->CreateTable(String(u"twin"), kTblPermanent, kStorage_Default, 0);
  // Damage written behind the objects' backs, as a damaged file would hold it.
  Schema_OnSysTables& store = Store(*database);
  String const noName;
  store.PutString(Native(lost).get_SchemaID(), kTableNameRow, &noName, false);
  String const takenName(u"kept");
  store.PutString(Native(twin).get_SchemaID(), kTableNameRow, &takenName, false);
  store.PutLong(static_cast<uint32_t>(dynamic_cast<Field_Imp&>(*damaged).get_SchemaID()), kFieldTypeRow, 250,
                false);
  database->Close();

  smart_ptr<Database> reopened = OnDisk();
  std::vector<std::string> warnings;
  {
    test::WarningsCollector collector;
    reopened->Open();
    warnings = collector.Entries();
  }
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](std::string const& line) {
                            return line.find("Exception caught during read of system tables.") !=
                                   std::string::npos;
                          }),
            3)
      << "one warning for each item skipped";
  ASSERT_EQ(reopened->get_TableCount(), 1u);
  smart_ptr<I_Table> back = reopened->get_Table(String(u"kept"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->get_FieldCount(), 1u);
  EXPECT_EQ(back->get_Field(1)->get_Name(), String(u"a"));
  // New objects never take the files of the skipped ones.
  smart_ptr<I_Field> added = AddField(back, u"c", kTypeLong, 0);
  EXPECT_EQ(dynamic_cast<Field_Imp&>(*added).get_ID(), 5) << "the skipped field keeps ID 4";
  smart_ptr<I_Table> next = reopened->CreateTable(String(u"next"), kTblPermanent, kStorage_Default, 0);
  EXPECT_EQ(Native(next).get_ID(), 6) << "the skipped tables keep IDs 4 and 5";
  reopened->Close();
}

TEST_P(TableSchema, DroppingATableRemovesItsItemWithItsFieldsItems) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> items = database->get_Table(String(u"sysItem"));
  smart_ptr<I_Table> table = database->CreateTable(String(u"gone"), kTblPermanent, kStorage_Default, 0);
  AddField(table, u"a", kTypeLong, kFieldFlagIndexed);
  AddField(table, u"b", kTypeVarChar, kFieldFlagNullable);
  ASSERT_GT(Rows(*items).size(), 3u);
  database->DropTable(table);
  std::vector<std::string> left;
  for (auto const& row : Rows(*items)) left.push_back(row[0]);
  std::vector<std::string> stay = {"1", "2", "3"};
  if (GetParam()) stay.push_back("4");
  EXPECT_EQ(left, stay) << "the database's item, counter, DbID and (in the other byte order) encoding stay";
  database->Close();
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  EXPECT_EQ(reopened->get_TableCount(), 0u);
  reopened->Close();
}

// A field counts its changes in memory while it is made and writes the
// stored counter once it is made or refused: what the record holds then
// steps as the live count does, and reads back after a reopen.
TEST_P(TableSchema, TheStoredCounterStepsWithEveryFieldMadeOrRefused) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> items = database->get_Table(String(u"sysItem"));
  constexpr uint32_t kCounterRow = 56;
  auto stored = [&]() -> uint64_t {
    for (auto const& row : Rows(*items))
      if (row[1] == std::to_string(kCounterRow + 1) && row[4] == "1")
        return std::stoull(row[2].substr(1, row[2].size() - 2));
    return 0;
  };
  smart_ptr<I_Table> table = database->CreateTable(String(u"counted"), kTblPermanent, kStorage_Default, 0);
  uint64_t const live = database->get_SchemaChangesCounter(true), before = stored();
  ASSERT_GT(before, 0u);
  table->CreateField(String(u"a"), kTypeLong, kFieldFlagIndexed, nullptr);
  uint64_t const one = database->get_SchemaChangesCounter(true) - live;
  EXPECT_GT(one, 1u);
  EXPECT_EQ(stored(), before + one) << "a field made";
  for (int i = 0; i < 2; ++i) {
    table->SetBlank(kValueAccess_ForAdd);
    table->AddRecord();
  }
  EXPECT_THROW(table->CreateField(String(u"a"), kTypeLong, 0, nullptr), xException) << "a name taken";
  // Refused once its item is written: both records would hold 0.
  EXPECT_THROW(table->CreateField(String(u"u"), kTypeLong, kFieldFlagUnique, nullptr), xException);
  EXPECT_EQ(table->get_FieldCount(), 1u);
  table->CreateField(String(u"c"), kTypeVarChar, kFieldFlagNullable, nullptr);
  uint64_t const all = database->get_SchemaChangesCounter(true) - live;
  EXPECT_EQ(stored(), before + all) << "after fields refused and one more made";
  EXPECT_EQ(database->get_SchemaChangesCounter(false), before + all);
  database->Close();
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  EXPECT_EQ(reopened->get_SchemaChangesCounter(false), before + all);
  reopened->Close();
}

VarCharFile& ValueFile(I_Table& items) {
  auto& value = dynamic_cast<Field_Imp&>(*items.get_Field(SysItem::kValue + 1));
  auto* storage = dynamic_cast<VarCharStorage*>(value.get_Storage().get());
  VarCharFile* file = storage ? storage->get_VarCharFile() : nullptr;
  if (!file) throw xTableError(ERR_TABLE_ERROR, "no value file");
  return *file;
}

// A value read aside leaves the value file as its read does: the next new
// value finds no last page held, and is packed by that. After each of many
// values added and a read of the first, whether the last page is held to
// take the next value and the page count and, at the end, where every page
// starts are the same.
TEST_P(TableSchema, AValueReadAsideLeavesTheValueFileAsItsRead) {
  enum class Before { kRead, kReadAside, kNothing };
  auto packed = [&](Before before, char const* name) {
    smart_ptr<Database> database = OnDisk(name);
    database->Create();
    I_SysTable& face = Store(*database).get_SysItem().get_Table();
    VarCharFile& file = ValueFile(*database->get_Table(String(u"sysItem")));
    auto add = [&](size_t length) {
      return face.AddRecord({int64_t{1}, std::u16string(length, u'v'), std::monostate{}, int64_t{1}});
    };
    uint32_t const first = add(3);
    // Each step's last page held for the next value and page count, then
    // the page count and each page's first record.
    std::vector<uint32_t> seen;
    for (size_t n = 0; n < 150; ++n) {
      uint32_t const added = add(37 * n % 503 + 1);
      if (before == Before::kRead) face.ReadValue(first, SysItem::kValue);
      if (before == Before::kReadAside) face.ReadValueAside(first, SysItem::kValue);
      seen.insert(seen.end(), {file.HeldLastEndsWith(added) ? 1u : 0u, file.get_LogicalPageCount()});
    }
    EXPECT_GT(file.get_LogicalPageCount(), 10u) << "values over many pages";
    seen.push_back(file.get_LogicalPageCount());
    for (uint32_t page = 0; page < file.get_LogicalPageCount(); ++page)
      seen.push_back(file.get_RefFile()->Read_ulong(4ull * page));
    EXPECT_EQ(std::get<std::u16string>(face.ReadValue(first, SysItem::kValue)), u"vvv");
    database->Close();
    return seen;
  };
  std::vector<uint32_t> const read = packed(Before::kRead, "read.zdb");
  EXPECT_EQ(packed(Before::kReadAside, "aside.zdb"), read);
  EXPECT_NE(packed(Before::kNothing, "unread.zdb"), read) << "the read moves the page held";
}

TEST_P(TableSchema, AttributesOverTheNativeTablesKeepOneRecordEach) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  Schema_OnSysTables& store = Store(*database);
  constexpr uint32_t kRow = 29;  // the database's DateCentury1
  uint64_t const changes = database->get_SchemaChangesCounter(false);
  String const first(u"19"), second(u"20");
  store.PutString(1, kRow, &first, true);
  store.PutString(1, kRow, &second, true);
  // The attribute records of the row below the database's item.
  smart_ptr<I_Table> items = database->get_Table(String(u"sysItem"));
  auto records = [&] {
    std::vector<std::vector<std::string>> found;
    for (auto const& row : Rows(*items))
      if (row[1] == std::to_string(kRow + 1) && row[4] == "1") found.push_back(row);
    return found;
  };
  EXPECT_EQ(records().size(), 1u) << "a rewrite finds the record through the indexes";
  EXPECT_EQ(store.GetString(1, kRow), second);
  EXPECT_EQ(database->get_SchemaChangesCounter(false), changes + 2);

  // 503 characters fit "Value"; one more goes to "TextValue".
  for (int length : {503, 504}) {
    SCOPED_TRACE(length);
    String text;
    for (int i = 0; i < length; ++i) text << String(u"x");
    store.PutLongText(1, kRow, text, true);
    bool found = false;
    EXPECT_EQ(store.GetString(1, kRow, &found).length(), length == 503 ? 503 : 0);
    EXPECT_EQ(store.GetText(1, kRow).length(), length == 503 ? 0 : 504);
    EXPECT_EQ(store.GetLongText(1, kRow), text);
    EXPECT_EQ(records().size(), 1u);
  }
  database->Close();
}

// A rewrite of one column of a record writes that value alone, whichever
// record is current: the record's other columns and every other record
// stay as they were, in the session and after the database opens again.
TEST_P(TableSchema, AColumnRewriteWritesThatValueAlone) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  Schema_OnSysTables& store = Store(*database);
  constexpr uint32_t kRow = 29;  // the database's DateCentury1
  String const first(u"19");
  store.PutString(1, kRow, &first, true);
  I_SysTable& face = store.get_SysItem().get_Table();
  uint32_t const record = store.get_SysItem().FindItems(1, CatalogueRowAt(kRow).id).front();
  smart_ptr<I_Table> items = database->get_Table(String(u"sysItem"));
  std::vector<std::vector<std::string>> expected = Rows(*items);
  auto const at = std::find_if(expected.begin(), expected.end(),
                               [&](auto const& row) { return row[0] == std::to_string(record); });
  ASSERT_NE(at, expected.end());
  ASSERT_NE(at, expected.begin()) << "another record is current while it is written";
  uint32_t const current = static_cast<uint32_t>(std::stoul(expected.front()[0]));
  struct Write {
    SysItem::Column column;
    SysValue value;
    char const* shown;
  };
  Write const writes[] = {
      {SysItem::kValue, SysValue(std::u16string(u"20")), "'20'"},
      {SysItem::kTextValue, SysValue(std::u16string(u"long")), "'long'"},
      {SysItem::kValue, SysValue(std::u16string(u"20")), "'20'"},
      {SysItem::kValue, SysValue(std::monostate{}), "null"},
      {SysItem::kTextValue, SysValue(std::u16string(u"longer")), "'longer'"},
      {SysItem::kParentPtr, SysValue(int64_t{2}), "2"},
  };
  for (Write const& write : writes) {
    SCOPED_TRACE(std::string("column ") + std::to_string(write.column) + " := " + write.shown);
    Native(items).put_RecID(current);
    uint64_t const changes = face.get_Changes();
    face.UpdateValue(record, write.column, write.value);
    (*at)[write.column + 1] = write.shown;
    EXPECT_EQ(Rows(*items), expected);
    EXPECT_EQ(face.ReadValue(record, write.column), write.value);
    EXPECT_GE(face.get_Changes(), changes);
  }
  EXPECT_EQ(face.FindValue(SysItem::kParentPtr, SysValue(int64_t{2})), std::vector<uint32_t>{record})
      << "a pointer's key moves with it";
  database->Close();
  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  EXPECT_EQ(Rows(*reopened->get_Table(String(u"sysItem"))), expected);
  reopened->Close();
}

TEST_P(TableSchema, ClosingAndOpeningTheSameObjectKeepsEachTableOnce) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"once"), kTblPermanent, kStorage_Default, 0);
  AddField(table, u"n", kTypeLong, kFieldFlagIndexed);
  table->SetBlank(kValueAccess_ForAdd);
  dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Value(kValueAccess_ForAdd)->put_Long(7);
  table->AddRecord();
  database->Close();
  database->Open();
  EXPECT_EQ(database->get_TableCount(), 1u);
  smart_ptr<I_Table> back = database->get_Table(String(u"once"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get_FieldCount(), 1u);
  EXPECT_EQ(Rows(*back), (std::vector<std::vector<std::string>>{{"1", "7"}}));
  database->Close();
}

TEST_P(TableSchema, OpeningAppendsTheCatalogueRowsAnOlderFileLacks) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  // An older build knew no aggregates: their kind row (21) and its
  // attribute rows (189 to 200) are missing from its file.
  I_SysTable& description = Store(*database).get_SysItem().get_Description().get_Table();
  for (uint32_t row = 200; row >= 189; --row) description.DeleteRecord(row + 1);
  description.DeleteRecord(22);
  smart_ptr<I_Table> table = database->get_Table(String(u"sysItemDescription"));
  std::vector<std::vector<std::string>> const older = Rows(*table);
  ASSERT_EQ(older.size(), 188u);
  database->Close();

  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  std::vector<std::vector<std::string>> const now = Rows(*reopened->get_Table(String(u"sysItemDescription")));
  ASSERT_EQ(now.size(), 201u);
  // Freed record ids may be taken again: rows are matched by their RecID.
  for (auto const& row : older)
    EXPECT_NE(std::find(now.begin(), now.end(), row), now.end()) << "row " << row[0] << " stays as it was";
  // Each added row names its kind record by its real RecID.
  std::span<CatalogueRow const> catalogue = SchemaCatalogue();
  std::string kindRecord;
  for (auto const& row : now)
    if (row[1] == std::to_string(catalogue[21].id)) kindRecord = row[0];
  ASSERT_FALSE(kindRecord.empty());
  for (uint32_t r : {21u, 189u, 200u}) {
    SCOPED_TRACE(r);
    auto found = std::find_if(now.begin(), now.end(),
                              [&](auto const& row) { return row[1] == std::to_string(catalogue[r].id); });
    ASSERT_NE(found, now.end());
    EXPECT_EQ((*found)[2], Quoted(catalogue[r].name));
    EXPECT_EQ((*found)[4], r == 21 ? "0" : kindRecord);
  }
  reopened->Close();
}

TEST_P(TableSchema, FieldsMadeByTheTableAreStoredAtOnce) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"made"), kTblPermanent, kStorage_Default, 0);
  table->CreateField(String(u"id"), kTypeLong, kFieldFlagUnique, nullptr);
  table->CreateField(String(u"note"), kTypeText, kFieldFlagNullable, nullptr);
  table->SetBlank(kValueAccess_ForAdd);
  dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_Value(kValueAccess_ForAdd)->put_Long(9);
  dynamic_cast<Field_Imp&>(*table->get_Field(2))
      .get_Value(kValueAccess_ForAdd)
      ->put_String(String(u"a note"));
  table->AddRecord();
  database->Close();

  smart_ptr<Database> reopened = OnDisk();
  reopened->Open();
  smart_ptr<I_Table> back = reopened->get_Table(String(u"made"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->get_FieldCount(), 2u);
  EXPECT_EQ(back->get_Field(1)->get_Name(), String(u"id"));
  EXPECT_TRUE(back->get_Field(1)->get_Unique());
  EXPECT_EQ(back->get_Field(2)->get_Type(), kTypeText);
  EXPECT_TRUE(back->get_Field(2)->get_Nullable());
  EXPECT_EQ(Rows(*back), (std::vector<std::vector<std::string>>{{"1", "9", "'a note'"}}));
  reopened->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableSchema, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace tqr
