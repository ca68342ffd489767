// What a database on disk keeps of its tables beside their fields, and gets
// back after closing and opening again: the record structure of each table,
// the own properties of its objects, the database's locale settings and the
// fixed settings of the system tables. Also the tables' static flag, the
// notice of a schema change, and the calculated fields on a locale change.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/formula_hooks.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/schema/sys_item.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_schema_settings_test {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : text.getBufferUtf8();
}

constexpr uint32_t kTableStructureRow = 60;

// Every case in the machine's byte order and in the other one.
class TableSchemaSettings : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "settings.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  void Create() {
    mDatabase = OnDisk();
    mDatabase->Create();
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
  }
  static Table& Native(smart_ptr<I_Table> const& table) {
    auto* native = dynamic_cast<Table*>(table.get());
    if (!native) throw xTableError(ERR_TABLE_ERROR, "not a native table");
    return *native;
  }
  smart_ptr<I_Table> NewTable(char16_t const* name, uint32_t structure = 0) {
    return mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, structure);
  }
  // A field with its column files and its item.
  static Field_Imp& AddField(smart_ptr<I_Table> const& table, char16_t const* name, uint32_t type,
                             smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> field = table->CreateField(String(name), type, kFieldFlagNullable, properties);
    return dynamic_cast<Field_Imp&>(*field);
  }
  static void AddLong(smart_ptr<I_Table> const& table, Field_Imp& field, int32_t value) {
    table->SetBlank(kValueAccess_ForAdd);
    field.get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
    table->AddRecord();
  }
  static std::vector<int32_t> Longs(smart_ptr<I_Table> const& table, uint16_t position) {
    auto& field = dynamic_cast<Field_Imp&>(*table->get_Field(position));
    std::vector<int32_t> values;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
      values.push_back(field.get_Value()->get_Long());
    return values;
  }
  Schema_OnSysTables& Store() const {
    return dynamic_cast<SysTablesSchema&>(*mDatabase->get_Schema()).get_Store();
  }
  I_Localizable& Locale() const {
    return *static_cast<I_Localizable*>(mDatabase->QueryInterface(kIID_Localizable));
  }
  I_SchemaStorable_Impl& DatabaseItem() const { return dynamic_cast<I_SchemaStorable_Impl&>(*mDatabase); }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_P(TableSchemaSettings, EachTableComesBackWithItsRecordStructure) {
  Create();
  std::vector<uint32_t> const structures = {kTableStorage_Separate, kTableStorage_Solid, kTableStorage_BitSet,
                                            kTableStorage_ArraySet};
  auto nameOf = [](uint32_t structure) {
    String name(u"t");
    name << structure;
    return name;
  };
  for (uint32_t structure : structures) {
    smart_ptr<I_Table> table = NewTable(nameOf(structure).c_str(), structure);
    ASSERT_EQ(static_cast<uint32_t>(Native(table).get_StorageKind()), structure);
  }
  smart_ptr<I_Table> records = mDatabase->get_Table(nameOf(kTableStorage_Separate));
  Field_Imp& n = AddField(records, u"n", kTypeLong);
  for (int32_t value : {7, 8, 9}) AddLong(records, n, value);
  records = nullptr;
  Reopen();
  for (uint32_t structure : structures) {
    SCOPED_TRACE(structure);
    smart_ptr<I_Table> table = mDatabase->get_Table(nameOf(structure));
    ASSERT_TRUE(table);
    EXPECT_EQ(static_cast<uint32_t>(Native(table).get_StorageKind()), structure);
  }
  EXPECT_EQ(Longs(mDatabase->get_Table(nameOf(kTableStorage_Separate)), 1), (std::vector<int32_t>{7, 8, 9}));
}

TEST_P(TableSchemaSettings, AStoredStructureWithoutAStorageClassIsRefusedAndSkipped) {
  Create();
  smart_ptr<I_Table> kept = NewTable(u"kept");
  AddField(kept, u"n", kTypeLong);
  for (int32_t stored : {0, 5, 9, -1}) {
    SCOPED_TRACE(stored);
    smart_ptr<I_Table> odd = NewTable(u"odd");
    AddField(odd, u"n", kTypeLong);
    uint32_t const item = Native(odd).get_SchemaID();
    ASSERT_NE(item, 0u);
    odd = nullptr;
    Store().PutLong(item, kTableStructureRow, stored, false);
    std::vector<std::string> warnings;
    {
      test::WarningsCollector collector;
      Reopen();
      warnings = collector.Entries();
    }
    EXPECT_TRUE(mDatabase->get_Table(String(u"kept")));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("Exception caught during read of system tables."), std::string::npos)
        << warnings.front();
    std::string const refusal = "\"Table structure " + std::to_string(stored) + "\" is not supported.";
    EXPECT_NE(warnings.front().find(refusal), std::string::npos) << warnings.front();
    EXPECT_FALSE(mDatabase->get_Table(String(u"odd")));
    // The item stays; the next round stores another table of that name.
    Store().RemoveObject(item);
  }
}

TEST_P(TableSchemaSettings, AnItemWithoutAStructureHoldsSeparateRecords) {
  Create();
  smart_ptr<I_Table> table = NewTable(u"older");
  Field_Imp& n = AddField(table, u"n", kTypeLong);
  AddLong(table, n, 3);
  uint32_t const item = Native(table).get_SchemaID();
  table = nullptr;
  Store().RemoveAttribute(item, kTableStructureRow);
  Reopen();
  table = mDatabase->get_Table(String(u"older"));
  ASSERT_TRUE(table);
  EXPECT_EQ(Native(table).get_StorageKind(), kTableStorage_Separate);
  EXPECT_EQ(Longs(table, 1), std::vector<int32_t>{3});
}

TEST_P(TableSchemaSettings, OwnPropertiesOfTheDatabaseTablesAndFieldsComeBack) {
  Create();
  smart_ptr<I_Table> table = NewTable(u"people");
  Field_Imp& field = AddField(table, u"name", kTypeLong);
  smart_ptr<I_Schema> schema = mDatabase->get_Schema();
  String const owner(u"accounts"), note(u"checked"), hint(u"sorted");
  schema->WriteString(DatabaseItem(), String(u"Owner"), &owner);
  schema->WriteString(Native(table), String(u"Note"), &note);
  schema->WriteString(field, String(u"Hint"), &hint);
  table = nullptr;
  Reopen();
  table = mDatabase->get_Table(String(u"people"));
  ASSERT_TRUE(table);
  auto& back = dynamic_cast<Field_Imp&>(*table->get_Field(1));
  struct Case {
    char const* object;
    smart_ptr<I_PropertyContainer> container;
    char16_t const* name;
    char const* value;
  };
  for (Case const& expected : {Case{"database", DatabaseItem().get_SchemaProperties(), u"Owner", "accounts"},
                               Case{"table", Native(table).get_SchemaProperties(), u"Note", "checked"},
                               Case{"field", back.get_SchemaProperties(), u"Hint", "sorted"}}) {
    SCOPED_TRACE(expected.object);
    EXPECT_EQ(expected.container->get_Count(), 1u);
    smart_ptr<I_Property> property = expected.container->get_Property(expected.name);
    ASSERT_TRUE(property);
    EXPECT_EQ(Utf8(property->get_String()), expected.value);
  }
}

TEST_P(TableSchemaSettings, AnIndexTheKernelChoseIsForgottenWhenDroppedAfterReopening) {
  Create();
  smart_ptr<I_Table> table = NewTable(u"t");
  Field_Imp& field = AddField(table, u"n", kTypeLong);
  field.ForceIndexed();
  ASSERT_TRUE(field.get_Indexed());
  table = nullptr;
  Reopen();
  table = mDatabase->get_Table(String(u"t"));
  ASSERT_TRUE(table);
  auto& back = dynamic_cast<Field_Imp&>(*table->get_Field(1));
  ASSERT_TRUE(back.get_SchemaProperties()->get_Property(u"FORCE_INDEXED"));
  back.put_Indexed(false);
  EXPECT_FALSE(back.get_SchemaProperties()->get_Property(u"FORCE_INDEXED"));
  bool found = true;
  mDatabase->get_Schema()->ReadInt(back, String(u"FORCE_INDEXED"), &found);
  EXPECT_FALSE(found) << "the stored mark went with the index";
  table = nullptr;
  Reopen();
  table = mDatabase->get_Table(String(u"t"));
  ASSERT_TRUE(table);
  EXPECT_FALSE(
      dynamic_cast<Field_Imp&>(*table->get_Field(1)).get_SchemaProperties()->get_Property(u"FORCE_INDEXED"));
}

TEST_P(TableSchemaSettings, TheDatabasesLocaleSettingsComeBack) {
  Create();
  constexpr int32_t kStrength = 5;
  Locale().put_LocaleName("de_DE");
  Locale().put_CollationAttribute(kStrength, 0);
  Reopen();
  EXPECT_STREQ(Locale().get_LocaleName(), "de_DE");
  EXPECT_EQ(Locale().get_CollationAttribute(kStrength), 0);
  EXPECT_TRUE(Locale().get_HasOwnCollationAttribute(kStrength));
}

TEST_P(TableSchemaSettings, SystemTablesKeepTheirOwnSettings) {
  Create();
  std::string const expected = GetParam() ? "UTF-16BE" : "UTF-16";
  auto check = [&](char const* when) {
    SCOPED_TRACE(when);
    for (I_SysTable* face :
         {static_cast<I_SysTable*>(&Store().get_SysItem().get_Table()),
          static_cast<I_SysTable*>(&Store().get_SysItem().get_Description().get_Table())}) {
      Table& table = dynamic_cast<NativeSysTable&>(*face).get_Table();
      SCOPED_TRACE(Utf8(table.get_Name()));
      EXPECT_TRUE(table.get_HasOwnStorageConverter());
      EXPECT_TRUE(table.get_HasOwnLocale());
      EXPECT_STREQ(table.get_LocaleName(), "en_US");
      if (std::endian::native == std::endian::little) {
        EXPECT_EQ(Utf8(table.get_StorageEncoding()), expected);
      }
    }
  };
  check("created");
  // The database's own text encoding does not reach the schema's tables.
  Locale().put_StorageEncoding("UTF-8");
  check("after the database's encoding changed");
  NewTable(u"Grüße");
  Reopen();
  check("reopened");
  EXPECT_TRUE(mDatabase->get_Table(String(u"Grüße"))) << "the name was stored in the schema's own encoding";
}

// The schema's tables are read before the database's collation is: their
// order keeps to their own locale, whatever the database sets above it, so
// that their indexes stay sound after the change and after reopening.
TEST_P(TableSchemaSettings, TheDatabasesCollationLeavesTheSchemasOrderAlone) {
  Create();
  smart_ptr<I_PropertyContainer> length(new PropertyContainer());
  length->Add(smart_ptr<I_Property>(new Prop_MaxLen(10)));
  smart_ptr<I_Table> table = NewTable(u"u");
  auto& text = dynamic_cast<Field_Imp&>(
      *table->CreateField(String(u"s"), kTypeVarChar, kFieldFlagNullable | kFieldFlagIndexed, length));
  for (char16_t const* value : {u"abc", u"ABC", u"\u00E0bc"}) {
    table->SetBlank(kValueAccess_ForAdd);
    text.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(value));
    table->AddRecord();
  }
  auto schemaOrder = [&] {
    std::vector<CollationAttributes> orders;
    for (I_SysTable* face : {static_cast<I_SysTable*>(&Store().get_SysItem().get_Table()),
                             static_cast<I_SysTable*>(&Store().get_SysItem().get_Description().get_Table())})
      orders.push_back(AttributesOf(dynamic_cast<NativeSysTable&>(*face).get_Table().get_Collator()));
    return orders;
  };
  std::vector<CollationAttributes> const created = schemaOrder();
  constexpr int32_t kCaseFirst = 2;
  constexpr int32_t kStrength = 5;
  struct Setting {
    char const* mName;
    int32_t mAttribute;
    int32_t mValue;
  };
  for (Setting const& setting :
       {Setting{"primary", kStrength, kColAttr_Primary}, Setting{"secondary", kStrength, kColAttr_Secondary},
        Setting{"identical", kStrength, kColAttr_Identical},
        Setting{"upper first", kCaseFirst, kColAttr_UpperFirst}}) {
    SCOPED_TRACE(setting.mName);
    Locale().put_CollationAttribute(setting.mAttribute, setting.mValue);
    EXPECT_TRUE(schemaOrder() == created);
    EXPECT_TRUE(mDatabase->Diagnose(nullptr, kVerbose_Low));
    Reopen();
    EXPECT_EQ(Locale().get_CollationAttribute(setting.mAttribute), setting.mValue);
    EXPECT_TRUE(schemaOrder() == created);
    EXPECT_TRUE(mDatabase->Diagnose(nullptr, kVerbose_Low)) << "reopened";
  }
}

TEST_P(TableSchemaSettings, TablesMadeBeforeTheOpenAreStatic) {
  Create();
  smart_ptr<I_Table> made = NewTable(u"made");
  EXPECT_FALSE(Native(made).get_IsStatic()) << "made in an open database";
  made = nullptr;
  Reopen();
  made = mDatabase->get_Table(String(u"made"));
  ASSERT_TRUE(made);
  EXPECT_FALSE(Native(made).get_IsStatic()) << "loaded from the schema";
  smart_ptr<Table> loose(new Table(nullptr, String(u"loose"), 1, kTableStorage_Separate));
  EXPECT_TRUE(loose->get_IsStatic()) << "no database";
  made = nullptr;
  mDatabase->Close();
  mDatabase = OnDisk();
  smart_ptr<I_Table> declared = NewTable(u"made");
  ASSERT_TRUE(declared);
  EXPECT_TRUE(Native(declared).get_IsStatic()) << "declared before the open";
  mDatabase->Open();
  EXPECT_TRUE(Native(declared).get_IsStatic()) << "declared and found in the schema";
  EXPECT_EQ(mDatabase->get_Table(String(u"made")).get(), declared.get());
}

struct Notices {
  static inline int count = 0;
  static inline I_Database* last = nullptr;
  static void Count(I_Database& database) {
    ++count;
    last = &database;
  }
};

// Puts the hooks back as they were, also when a test stops early.
struct HooksRestorer {
  SchemaChangeListener listener = SetSchemaChangeListener(nullptr);
  test::FormulaHooks formulas;
  HooksRestorer() = default;
  HooksRestorer(HooksRestorer const&) = delete;
  HooksRestorer& operator=(HooksRestorer const&) = delete;
  ~HooksRestorer() { SetSchemaChangeListener(listener); }
};

TEST_P(TableSchemaSettings, SchemaChangesReachTheInstalledListener) {
  HooksRestorer const restorer;
  Create();
  SetSchemaChangeListener(&Notices::Count);
  Notices::count = 0;
  Notices::last = nullptr;
  smart_ptr<I_Table> table = NewTable(u"t");
  AddField(table, u"n", kTypeLong);
  EXPECT_GT(Notices::count, 0);
  EXPECT_EQ(Notices::last, static_cast<I_Database*>(mDatabase.get()));
  SetSchemaChangeListener(nullptr);
  int const seen = Notices::count;
  AddField(table, u"m", kTypeLong);
  EXPECT_EQ(Notices::count, seen) << "no listener, no call";
}

TEST_P(TableSchemaSettings, CalculatedFieldsCompileAgainOnALocaleChange) {
  HooksRestorer const restorer;
  SetExpressionTextParser(&test::CountingParser::Parse);
  SetFieldMethodFactory(&MakeSqlMethod);
  Create();
  smart_ptr<I_Table> table = NewTable(u"t");
  Field_Imp& n = AddField(table, u"n", kTypeLong);
  smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
  formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n")));
  Field_Imp& copy = AddField(table, u"copy", kTypeLong, formula);
  AddLong(table, n, 4);
  EXPECT_EQ(Longs(table, 2), std::vector<int32_t>{4});
  auto& method = dynamic_cast<Method_SQL&>(*copy.get_Method());
  ASSERT_NE(method.get_Expression(), nullptr);
  struct Case {
    char const* change;
    void (*apply)(I_Localizable&);
  };
  Case const cases[] = {
      {"the database's locale", [](I_Localizable& locale) { locale.put_LocaleName("fr_FR"); }},
      {"a collation attribute", [](I_Localizable& locale) { locale.put_CollationAttribute(5, 1); }},
  };
  for (Case const& change : cases) {
    SCOPED_TRACE(change.change);
    // Held, so that a new tree cannot take the old one's address.
    smart_ptr<I_ENode> const before(method.get_Expression());
    int const parses = test::CountingParser::parses;
    change.apply(Locale());
    EXPECT_EQ(test::CountingParser::parses, parses + 1);
    EXPECT_NE(method.get_Expression(), nullptr);
    EXPECT_NE(method.get_Expression(), before.get()) << "a new tree";
    EXPECT_EQ(Longs(table, 2), std::vector<int32_t>{4});
  }
  // Without the SQL layer the text cannot compile again: the tree stays.
  SetExpressionTextParser(nullptr);
  I_ENode const* kept = method.get_Expression();
  Locale().put_LocaleName("it_IT");
  EXPECT_EQ(method.get_Expression(), kept);
  EXPECT_EQ(Longs(table, 2), std::vector<int32_t>{4});
  table = nullptr;
  mDatabase->Close();
}

// A dropped table's item goes with every record below it, in one pass over
// the records the walk gathered, its indexes' flags unwritten: the other
// records stay, each key of the two indexed pointer columns with them, and
// the table that stays comes back with its index.
TEST_P(TableSchemaSettings, ADroppedTablesItemTakesEveryRecordBelowItAndNoOther) {
  Create();
  smart_ptr<I_Table> gone = NewTable(u"gone");
  for (char16_t const* name : {u"a", u"b", u"c"}) AddField(gone, name, kTypeLong).put_Indexed(true);
  smart_ptr<I_Table> kept = NewTable(u"kept");
  Field_Imp& n = AddField(kept, u"n", kTypeLong);
  AddField(kept, u"m", kTypeLong).put_Indexed(true);
  AddLong(kept, n, 5);
  ASSERT_EQ(Native(gone).get_ConstraintCount(), 3u);
  // A field added later puts the dropped item's records on both sides of
  // those of "kept".
  AddField(gone, u"d", kTypeLong);
  uint32_t const item = Native(gone).get_SchemaID();
  ASSERT_NE(item, 0u);
  I_SysTable& records = Store().get_SysItem().get_Table();
  std::vector<uint32_t> below{item};
  for (size_t i = 0; i < below.size(); ++i)
    for (uint32_t child : records.FindValue(SysItem::kParentPtr, SysValue(int64_t{below[i]})))
      below.push_back(child);
  ASSERT_GT(below.size(), 10u);
  std::vector<uint32_t> expected;
  for (uint32_t recId : records.SelectAllRecords())
    if (std::find(below.begin(), below.end(), recId) == below.end()) expected.push_back(recId);
  // Every value either pointer column holds, with the records that keep it.
  auto keys = [&](uint32_t column) {
    std::map<int64_t, size_t> counted;
    for (uint32_t recId : records.SelectAllRecords())
      counted.try_emplace(std::get<int64_t>(records.ReadValue(recId, column)));
    for (uint32_t recId : expected) ++counted[std::get<int64_t>(records.ReadValue(recId, column))];
    return counted;
  };
  std::map<int64_t, size_t> const parents = keys(SysItem::kParentPtr), kinds = keys(SysItem::kItemDescrPtr);
  mDatabase->DropTable(gone);
  gone = nullptr;
  EXPECT_EQ(records.SelectAllRecords(), expected);
  for (auto const& [column, counted] :
       {std::pair{SysItem::kParentPtr, parents}, std::pair{SysItem::kItemDescrPtr, kinds}})
    for (auto const& [value, count] : counted) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", value " << value);
      EXPECT_EQ(records.CountValue(column, SysValue(value)), count);
    }
  EXPECT_TRUE(records.Diagnose());
  kept = nullptr;
  Reopen();
  EXPECT_FALSE(mDatabase->get_Table(String(u"gone")));
  kept = mDatabase->get_Table(String(u"kept"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->get_FieldCount(), 2u);
  EXPECT_TRUE(kept->get_Field(2)->get_Indexed());
  EXPECT_EQ(Longs(kept, 1), std::vector<int32_t>{5});
}

// A search by runs of values finds what a search for each of their values
// finds, deleted records none, not even one whose key a damaged index still
// holds: runs of one value, runs over values that no record holds, a run
// past every record, and a run of every value.
TEST_P(TableSchemaSettings, ASearchByRunsFindsTheRecordsOfEachValueInThem) {
  Create();
  smart_ptr<I_Table> table = NewTable(u"t");
  for (char16_t const* name : {u"a", u"b"}) AddField(table, name, kTypeLong).put_Indexed(true);
  I_SysTable& records = Store().get_SysItem().get_Table();
  std::vector<uint32_t> const all = records.SelectAllRecords();
  ASSERT_GT(all.size(), 20u);
  // The last of the records that some record names as its parent goes.
  std::vector<uint32_t> parents;
  for (uint32_t recId : all)
    if (!records.FindValue(SysItem::kParentPtr, SysValue(int64_t{recId})).empty()) parents.push_back(recId);
  ASSERT_GE(parents.size(), 3u);
  uint32_t const child = records.FindValue(SysItem::kParentPtr, SysValue(int64_t{parents.back()})).back();
  records.DeleteRecord(child);
  // One amid the others goes too, and a damaged index still holds its key.
  uint32_t const amid = records.FindValue(SysItem::kParentPtr, SysValue(int64_t{parents[1]})).front();
  records.DeleteRecord(amid);
  auto& parentPtr = dynamic_cast<Field_Imp&>(*dynamic_cast<NativeSysTable&>(records).get_Table().get_Field(
      static_cast<uint16_t>(SysItem::kParentPtr + 1)));
  ASSERT_EQ(parentPtr.get_Name(), String(u"ParentPtr"));
  smart_ptr<I_Value> key = parentPtr.get_Value()->Clone(false);
  key->put_LLong(parents[1]);
  parentPtr.get_Storage()->get_Index(true)->InsertKey(*key, amid);
  int64_t const last = all.back();
  std::vector<std::vector<std::pair<int64_t, int64_t>>> const cases = {
      {{parents[0], parents[0]}},
      {{parents[0], parents[0]}, {parents[1], parents[2]}},
      {{parents.back(), parents.back()}},
      {{0, 0}, {last + 1, last + 100}},
      {{1, last}},
  };
  for (auto const& runs : cases) {
    std::vector<uint32_t> expected;
    for (auto const& [first, end] : runs)
      for (int64_t value = first; value <= end; ++value)
        for (uint32_t recId : records.FindValue(SysItem::kParentPtr, SysValue(value)))
          expected.push_back(recId);
    std::sort(expected.begin(), expected.end());
    SCOPED_TRACE(testing::Message() << "runs from " << runs.front().first << " to " << runs.back().second);
    EXPECT_EQ(records.FindInRuns(SysItem::kParentPtr, runs), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), child), 0);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), amid), 0);
  }
}

std::string ByteOrderName(::testing::TestParamInfo<bool> const& info) {
  return info.param ? "Swapped" : "Native";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TableSchemaSettings, ::testing::Bool(), ByteOrderName);

}  // namespace
}  // namespace table_schema_settings_test
}  // namespace tqr
