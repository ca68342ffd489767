#include "zkernel/catalog/tables/table_on_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "support/two_member_enum.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

smart_ptr<I_Database> MakeDatabase() {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"mem.zdb")));
  return smart_ptr<I_Database>(database.get());
}

smart_ptr<I_Value> Value(uint32_t type) {
  return smart_ptr<I_Value>(internal::CreateValue(type, internal::kValueNullable));
}
smart_ptr<I_Value> Long(int32_t number) {
  smart_ptr<I_Value> value = Value(kTypeLong);
  value->put_Long(number);
  return value;
}
smart_ptr<I_Value> Text(uint32_t type, const char* text) {
  smart_ptr<I_Value> value;
  if (type == kTypeString)
    value = internal::CreateValue_String(internal::kValueNullable, 100, nullptr);
  else if (type == kTypeVarChar)
    value = internal::CreateValue_VarChar(internal::kValueNullable, 100, nullptr);
  else if (type == kTypeText)
    value = internal::CreateValue_Text(internal::kValueNullable, nullptr);
  else if (type == kTypeJSON)
    value = internal::CreateValue_JSON(internal::kValueNullable, nullptr);
  else {
    uint32_t length = 100;
    value = internal::CreateValue(type, internal::kValueNullable, &length);
  }
  value->put_String(String(text));
  return value;
}
smart_ptr<I_Value> Null(uint32_t type) {
  smart_ptr<I_Value> value = Value(type);
  value->put_IsNull(true);
  return value;
}

// The text of column `position` of the current row; "NULL" for NULL.
std::string Cell(I_TableEx& table, uint16_t position) {
  I_Field* field = table.get_FieldPtr(position);
  if (!field) return "no column";
  smart_ptr<I_Value> value = field->get_Value();
  return value->get_IsNull() ? "NULL" : Utf8(value->get_String(-1));
}

class InMemoryTables : public ::testing::Test {
 protected:
  // Three rows (id, name): (1, one), (2, NULL), (3, three).
  smart_ptr<TableOnValues> ThreeRows(std::vector<String> names = {u"id", u"name"}) {
    std::vector<ValueRow> rows;
    rows.push_back({Long(1), Text(kTypeVarChar, "one")});
    rows.push_back({Long(2), Null(kTypeVarChar)});
    rows.push_back({Long(3), Text(kTypeVarChar, "three")});
    return smart_ptr<TableOnValues>(new TableOnValues(mDatabase, std::move(rows), u"T", std::move(names)));
  }

  smart_ptr<I_Database> mDatabase = MakeDatabase();
};

// ---- an empty table

TEST_F(InMemoryTables, TableWithoutRowsHasNoColumnsAndNoCurrentRow) {
  smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, {}, u"Empty", {}));
  EXPECT_EQ(table->get_FieldCount(), 0);
  EXPECT_EQ(table->get_RecordCount(), 0u);
  EXPECT_EQ(table->get_RecID(), 0u);
  EXPECT_FALSE(table->FirstRecord());
  EXPECT_FALSE(table->LastRecord());
  EXPECT_TRUE(table->get_BOF());
  EXPECT_FALSE(table->get_EOF());
  EXPECT_FALSE(table->put_RecID(1));
  EXPECT_TRUE(table->get_RecordExists(0));
  EXPECT_FALSE(table->get_RecordExists(1));
}

// ---- navigation

struct NavigationCase {
  const char* name;
  std::function<bool(I_TableEx&)> step;
  bool answer;
  uint32_t recordAfter;
  const char* nameAfter;  // column 2 after the step
};

class Navigation : public InMemoryTables, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(Navigation, MovesAndLoadsTheRow) {
  smart_ptr<TableOnValues> table = ThreeRows();
  // Start on row 2, loaded.
  ASSERT_TRUE(table->put_RecID(2));
  NavigationCase const& row = GetParam();
  I_TableEx& face = *table;
  EXPECT_EQ(row.step(face), row.answer);
  EXPECT_EQ(face.get_RecID(), row.recordAfter);
  EXPECT_EQ(Cell(face, 2), row.nameAfter);
  EXPECT_EQ(face.get_Record()->get_RecID(), row.recordAfter) << "the record buffer follows the table";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Navigation,
    ::testing::Values(
        NavigationCase{"first", [](I_TableEx& table) { return table.FirstRecord(); }, true, 1, "one"},
        NavigationCase{"last", [](I_TableEx& table) { return table.LastRecord(); }, true, 3, "three"},
        NavigationCase{"next", [](I_TableEx& table) { return table.NextRecord(); }, true, 3, "three"},
        NavigationCase{"prev", [](I_TableEx& table) { return table.PrevRecord(); }, true, 1, "one"},
        NavigationCase{"next after last",
                       [](I_TableEx& table) { return table.LastRecord() && table.NextRecord(); }, false, 3,
                       "three"},
        NavigationCase{"prev on first",
                       [](I_TableEx& table) { return table.FirstRecord() && table.PrevRecord(); }, false, 1,
                       "one"},
        NavigationCase{"put record 3", [](I_TableEx& table) { return table.put_RecID(3); }, true, 3, "three"},
        NavigationCase{"put record 0 keeps the row", [](I_TableEx& table) { return table.put_RecID(0); },
                       false, 2, "NULL"},
        NavigationCase{"put record past the count keeps the row",
                       [](I_TableEx& table) { return table.put_RecID(4); }, false, 2, "NULL"},
        NavigationCase{"walk with next from first",
                       [](I_TableEx& table) {
                         bool moved = table.FirstRecord();
                         while (table.NextRecord()) moved = true;
                         return moved;
                       },
                       true, 3, "three"}),
    [](::testing::TestParamInfo<NavigationCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST_F(InMemoryTables, FirstRowIsCurrentButNotLoadedUntilAMove) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_EQ(table->get_RecID(), 1u);
  EXPECT_FALSE(table->get_BOF());
  EXPECT_EQ(Cell(*table, 1), "NULL") << "columns stay blank until a row is made current";
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_EQ(Cell(*table, 1), "1");
  EXPECT_EQ(Cell(*table, 2), "one");
}

TEST_F(InMemoryTables, RowsReadThroughTheRecordBufferAndTheTableFaces) {
  smart_ptr<TableOnValues> table = ThreeRows();
  auto* face = static_cast<I_Table*>(table->QueryInterface(I_Table::kInterfaceId));
  ASSERT_NE(face, nullptr);
  std::vector<std::string> seen;
  for (bool more = face->FirstRecord(); more; more = face->NextRecord()) {
    ArrayOfFields const& fields = table->get_Record()->get_Fields();
    ASSERT_EQ(fields.get_Count(), 2u);
    seen.push_back(Utf8(fields.get_ItemAt(1)->get_Value()->get_String(-1)) + "/" +
                   (fields.get_ItemAt(2)->get_IsNull()
                        ? std::string("NULL")
                        : Utf8(fields.get_ItemAt(2)->get_Value()->get_String(-1))));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1/one", "2/NULL", "3/three"}));
  EXPECT_EQ(table->get_RecordCount(), 3u);
  EXPECT_EQ(table->get_PhysicalRecordCount(), 3u);
  EXPECT_TRUE(table->get_IsTemporary());
  EXPECT_EQ(table->get_ID(), 0);
}

TEST_F(InMemoryTables, CheckRecordExistsNamesTheRecordAndTheTable) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_NO_THROW(table->CheckRecordExists(3));
  try {
    table->CheckRecordExists(4);
    FAIL() << "record 4 does not exist";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_TABLE_RECORD_NOT_FOUND));
    EXPECT_EQ(Utf8(error.get_Param(1)), "4");
    EXPECT_EQ(Utf8(error.get_Param(2)), "T");
  }
}

// ---- columns of value rows

struct ColumnCase {
  const char* name;
  // The column's value in each row (made when the test runs: values need the kernel).
  std::function<std::vector<smart_ptr<I_Value>>()> column;
  uint32_t type;       // 0: no column
  uint32_t maxLength;  // checked when not 0
};

class ValueColumns : public InMemoryTables, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ValueColumns, TypeAndLengthComeFromTheValues) {
  ColumnCase const& row = GetParam();
  const std::vector<smart_ptr<I_Value>> column = row.column();
  std::vector<ValueRow> rows;
  // A Long column after the tested one shows which value it takes.
  for (size_t i = 0; i < column.size(); ++i) rows.push_back({column[i], Long(static_cast<int32_t>(i) + 10)});
  smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, std::move(rows), u"T", {}));
  ASSERT_TRUE(table->LastRecord());
  if (row.type == 0) {
    ASSERT_EQ(table->get_FieldCount(), 1);
    EXPECT_EQ(Utf8(table->get_FieldPtr(1)->get_Name()), "No_name1");
    EXPECT_EQ(Cell(*table, 1), std::to_string(column.size() + 9)) << "the next value keeps its own column";
    return;
  }
  ASSERT_EQ(table->get_FieldCount(), 2);
  I_Field* field = table->get_FieldPtr(1);
  EXPECT_EQ(field->get_Type(), row.type);
  EXPECT_TRUE(field->get_Nullable());
  EXPECT_TRUE(field->get_IsMethod());
  if (row.maxLength != 0) {
    EXPECT_EQ(field->get_MaxLength(), row.maxLength);
  }
  EXPECT_EQ(Utf8(table->get_FieldPtr(2)->get_Name()), "No_name2");
}

INSTANTIATE_TEST_SUITE_P(
    Types, ValueColumns,
    ::testing::Values(
        ColumnCase{
            "String becomes VarChar of the longest",
            [] {
              return std::vector<smart_ptr<I_Value>>{Text(kTypeString, "ab"), Text(kTypeString, "abcde")};
            },
            kTypeVarChar, 5},
        ColumnCase{"longest value in a later row counts",
                   [] {
                     return std::vector<smart_ptr<I_Value>>{
                         Text(kTypeVarChar, "abc"), Text(kTypeVarChar, "a"), Text(kTypeVarChar, "abcdefg")};
                   },
                   kTypeVarChar, 7},
        ColumnCase{"Text becomes VarChar",
                   [] { return std::vector<smart_ptr<I_Value>>{Text(kTypeText, "four")}; }, kTypeVarChar, 4},
        ColumnCase{"JSON becomes VarChar",
                   [] { return std::vector<smart_ptr<I_Value>>{Text(kTypeJSON, "[1,2]")}; }, kTypeVarChar, 5},
        ColumnCase{"VarBinary stays VarBinary",
                   [] { return std::vector<smart_ptr<I_Value>>{Text(kTypeVarBinary, "0A0B")}; },
                   kTypeVarBinary, 0},
        ColumnCase{"FixedBinary becomes VarBinary",
                   [] { return std::vector<smart_ptr<I_Value>>{Text(kTypeFixedBinary, "0A0B")}; },
                   kTypeVarBinary, 0},
        ColumnCase{"Enum8 becomes LLong",
                   [] {
                     return std::vector<smart_ptr<I_Value>>{smart_ptr<I_Value>(
                         internal::CreateValue_Enum(test::MakeTwoMemberEnum(), internal::kValueNullable))};
                   },
                   kTypeLLong, 0},
        ColumnCase{"Long keeps its type", [] { return std::vector<smart_ptr<I_Value>>{Long(5)}; }, kTypeLong,
                   0},
        ColumnCase{"Double keeps its type",
                   [] { return std::vector<smart_ptr<I_Value>>{Value(kTypeDouble)}; }, kTypeDouble, 0},
        ColumnCase{"Date keeps its type", [] { return std::vector<smart_ptr<I_Value>>{Value(kTypeDate)}; },
                   kTypeDate, 0},
        ColumnCase{"Boolean keeps its type",
                   [] { return std::vector<smart_ptr<I_Value>>{Value(kTypeBoolean)}; }, kTypeBoolean, 0},
        ColumnCase{"Money keeps its type", [] { return std::vector<smart_ptr<I_Value>>{Value(kTypeMoney)}; },
                   kTypeMoney, 0}),
    [](::testing::TestParamInfo<ColumnCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST_F(InMemoryTables, ValuesConvertIntoTheirColumnsAndNullStaysNull) {
  std::vector<ValueRow> rows;
  smart_ptr<I_Value> real = Value(kTypeDouble);
  real->put_Double(2.5);
  rows.push_back({real, Long(7)});
  rows.push_back({Null(kTypeDouble), Null(kTypeLong)});
  smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, std::move(rows), u"T", {u"x", u"y"}));
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_DOUBLE_EQ(table->get_FieldPtr(1)->get_Value()->get_Double(), 2.5);
  EXPECT_EQ(table->get_FieldPtr(2)->get_Value()->get_Long(), 7);
  ASSERT_TRUE(table->NextRecord());
  EXPECT_TRUE(table->get_FieldPtr(1)->get_IsNull());
  EXPECT_TRUE(table->get_FieldPtr(2)->get_IsNull());
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_FALSE(table->get_FieldPtr(2)->get_IsNull()) << "a NULL does not stick to the column";
}

TEST_F(InMemoryTables, ShortRowReadsAsNull) {
  std::vector<ValueRow> rows;
  rows.push_back({Long(1), Long(2)});
  rows.push_back({Long(3)});
  smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, std::move(rows), u"T", {}));
  ASSERT_TRUE(table->LastRecord());
  EXPECT_EQ(Cell(*table, 1), "3");
  EXPECT_EQ(Cell(*table, 2), "NULL");
}

smart_ptr<I_Value> Compound(std::vector<const char*> const& parts) {
  smart_ptr<ValueArray> templates(new ValueArray());
  for (size_t i = 0; i < parts.size(); ++i) templates->AddItem(Text(kTypeVarChar, ""));
  smart_ptr<I_Value> compound(CreateValueCompound(templates));
  auto* face = static_cast<I_ValueCompound*>(compound->QueryInterface(kIID_I_ValueCompound));
  for (size_t i = 0; i < parts.size(); ++i) {
    smart_ptr<I_Value> part = face->get_SubValue(static_cast<uint16_t>(i + 1));
    if (parts[i])
      part->put_String(String(parts[i]));
    else
      part->put_IsNull(true);
  }
  return compound;
}

TEST_F(InMemoryTables, CompoundShowsAsTextJoinedByTheKeyDelimiter) {
  auto* database = static_cast<I_DatabaseEx*>(mDatabase->QueryInterface(I_DatabaseEx::kInterfaceId));
  database->put_KeyDelimiter(u'|');
  std::vector<ValueRow> rows;
  rows.push_back({Compound({"a", "bc", "d"})});
  rows.push_back({Compound({nullptr, nullptr})});
  smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, std::move(rows), u"T", {}));
  ASSERT_EQ(table->get_FieldCount(), 1);
  EXPECT_EQ(table->get_FieldPtr(1)->get_Type(), kTypeVarChar);
  EXPECT_EQ(table->get_FieldPtr(1)->get_MaxLength(), 2044u);
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_EQ(Cell(*table, 1), "a|bc|d");
  ASSERT_TRUE(table->NextRecord());
  EXPECT_EQ(Cell(*table, 1), "NULL");

  // Without its database the table keeps the delimiter it last saw.
  table->OnDatabaseDestroy();
  database->put_KeyDelimiter(u'#');
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_EQ(Cell(*table, 1), "a|bc|d");
}

// ---- column names

struct NamesCase {
  const char* name;
  std::vector<String> names;
  std::vector<std::string> expected;
};

class ColumnNames : public InMemoryTables, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(ColumnNames, GivenNamesOrNoNameAndPosition) {
  std::vector<ValueRow> rows;
  rows.push_back({Long(1), Long(2), Long(3)});
  smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, std::move(rows), u"T", GetParam().names));
  std::vector<std::string> names;
  for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
    names.push_back(Utf8(table->get_FieldPtr(i)->get_Name()));
  EXPECT_EQ(names, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ColumnNames,
    ::testing::Values(NamesCase{"none given", {}, {"No_name1", "No_name2", "No_name3"}},
                      NamesCase{"all given", {u"a", u"b", u"c"}, {"a", "b", "c"}},
                      NamesCase{"empty entry", {u"a", u"", u"c"}, {"a", "No_name2", "c"}},
                      NamesCase{"shorter list", {u"a"}, {"a", "No_name2", "No_name3"}}),
    [](::testing::TestParamInfo<NamesCase> const& row) { return test::CaseName(row.index, row.param.name); });

TEST_F(InMemoryTables, NameGivenTwiceFailsTheConstruction) {
  std::vector<ValueRow> rows;
  rows.push_back({Long(1), Long(2)});
  try {
    smart_ptr<TableOnValues> table(new TableOnValues(mDatabase, std::move(rows), u"T", {u"a", u"A"}));
    FAIL() << "two columns named a";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_NAME_NOT_UNIQUE));
    EXPECT_EQ(Utf8(error.get_Param(1)), "A");
  }
}

TEST_F(InMemoryTables, ColumnsByName) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_EQ(table->get_Field(u"name").get(), table->get_FieldPtr(2));
  EXPECT_EQ(table->get_Field("ID").get(), table->get_FieldPtr(1)) << "names compare without case";
  EXPECT_EQ(table->get_Field(u"nope"), nullptr);
  EXPECT_EQ(table->get_FieldByName(String(u"Name")).get(), table->get_FieldPtr(2));
  table->put_FieldNamesCaseSensitive(true);
  EXPECT_EQ(table->get_Field(u"Name"), nullptr);
  EXPECT_EQ(table->get_Field(u"name").get(), table->get_FieldPtr(2));
  EXPECT_EQ(table->get_Field(uint16_t{0}), nullptr);
  EXPECT_EQ(table->get_Field(uint16_t{3}), nullptr);
  EXPECT_NE(table->get_FieldPtr(1)->QueryInterface(kIID_FieldEx), nullptr) << "columns are kernel fields";
}

TEST_F(InMemoryTables, RenamedColumnIsFoundByItsNewNameOnly) {
  smart_ptr<TableOnValues> table = ThreeRows();
  ASSERT_EQ(table->get_Field(u"name").get(), table->get_FieldPtr(2)) << "a look-up before the rename";
  table->get_FieldPtr(2)->put_Name(String(u"Label"));
  EXPECT_EQ(table->get_Field(u"name"), nullptr);
  EXPECT_EQ(table->get_Field(u"LABEL").get(), table->get_FieldPtr(2));
  EXPECT_EQ(table->get_Field(u"id").get(), table->get_FieldPtr(1));
}

TEST_F(InMemoryTables, NamesCompareAsUnicodeFoldsThem) {
  smart_ptr<TableOnValues> table = ThreeRows({u"Straße", u"Ärger"});
  EXPECT_EQ(table->get_Field(u"STRASSE").get(), table->get_FieldPtr(1));
  EXPECT_EQ(table->get_Field(u"ärger").get(), table->get_FieldPtr(2));
  table->put_FieldNamesCaseSensitive(true);
  EXPECT_EQ(table->get_Field(u"ärger"), nullptr);
  EXPECT_EQ(table->get_Field(u"Ärger").get(), table->get_FieldPtr(2));
}

// ---- change operations: ignored or refused

struct ChangeCase {
  const char* name;
  std::function<void(TableOnValues&)> change;
  const char* refusal;  // null: ignored; else the xFeatureError parameter
};

class Changes : public InMemoryTables, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Changes, LeaveTheRowsAsTheyAre) {
  smart_ptr<TableOnValues> table = ThreeRows();
  ASSERT_TRUE(table->put_RecID(3));
  ChangeCase const& row = GetParam();
  if (row.refusal) {
    try {
      row.change(*table);
      FAIL() << "refused";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
      EXPECT_EQ(Utf8(error.get_Param(1)), row.refusal);
    }
  } else {
    EXPECT_NO_THROW(row.change(*table));
  }
  EXPECT_EQ(table->get_RecordCount(), 3u);
  EXPECT_EQ(table->get_FieldCount(), 2);
  EXPECT_EQ(table->get_RecID(), 3u);
  std::vector<std::string> names;
  for (bool more = table->FirstRecord(); more; more = table->NextRecord()) names.push_back(Cell(*table, 2));
  EXPECT_EQ(names, (std::vector<std::string>{"one", "NULL", "three"}));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Changes,
    ::testing::Values(
        ChangeCase{"AddRecord returns 0", [](TableOnValues& table) { EXPECT_EQ(table.AddRecord(), 0u); },
                   nullptr},
        ChangeCase{"DeleteRecord", [](TableOnValues& table) { table.DeleteRecord(); }, nullptr},
        ChangeCase{"UpdateRecord",
                   [](TableOnValues& table) {
                     table.get_FieldPtr(2)->get_Value()->put_String(String(u"changed"));
                     table.UpdateRecord();
                   },
                   nullptr},
        ChangeCase{"UpdateAllRecords", [](TableOnValues& table) { table.UpdateAllRecords(); }, nullptr},
        ChangeCase{"DeleteAllRecords", [](TableOnValues& table) { table.DeleteAllRecords(); }, nullptr},
        ChangeCase{"SetBlank", [](TableOnValues& table) { table.SetBlank(kValueAccess_ForAdd); }, nullptr},
        ChangeCase{"Flush", [](TableOnValues& table) { table.Flush(); }, nullptr},
        ChangeCase{"DropField", [](TableOnValues& table) { table.DropField(table.get_Field(uint16_t{1})); },
                   nullptr},
        ChangeCase{"CreateField returns null",
                   [](TableOnValues& table) {
                     smart_ptr<I_PropertyContainer> options(new PropertyContainer());
                     EXPECT_EQ(table.CreateField(String(u"extra"), kTypeLong, 0, options), nullptr);
                     EXPECT_EQ(options->get_RefsCount(), 1u) << "the options are let go";
                   },
                   nullptr},
        ChangeCase{"settings keep their defaults",
                   [](TableOnValues& table) {
                     EXPECT_TRUE(table.put_OID(9));
                     EXPECT_EQ(table.get_OID(), 0u);
                     table.put_ForceRead(true);
                     EXPECT_FALSE(table.get_ForceRead());
                     table.put_IndexChanges(false);
                     EXPECT_TRUE(table.get_IndexChanges());
                     table.put_MaxRecordCount(2);
                     EXPECT_EQ(table.get_MaxRecordCount(), 0xFFFFFFFFu);
                     table.put_RecordBufferSize(100);
                     EXPECT_EQ(table.get_RecordBufferSize(), 0u);
                   },
                   nullptr},
        ChangeCase{"maintenance",
                   [](TableOnValues& table) {
                     table.Defragment();
                     table.Compact();
                     table.Reindex();
                     table.Repair();
                     EXPECT_TRUE(table.Diagnose(nullptr, 1));
                   },
                   nullptr},
        ChangeCase{"ConvertField returns the field unchanged",
                   [](TableOnValues& table) {
                     smart_ptr<I_Field> field = table.get_Field(uint16_t{1});
                     EXPECT_EQ(table.ConvertField(field, kTypeDouble, 0, nullptr), field);
                     EXPECT_EQ(field->get_Type(), kTypeLong);
                   },
                   nullptr},
        ChangeCase{"selections and sorts give nothing",
                   [](TableOnValues& table) {
                     EXPECT_EQ(table.SelectNoneRecords(), nullptr);
                     EXPECT_EQ(table.InvertSelection(nullptr), nullptr);
                     EXPECT_EQ(table.Sort(nullptr, smart_ptr<SortOrder>(new SortOrder())), nullptr);
                   },
                   nullptr},
        ChangeCase{"Truncate", [](TableOnValues& table) { table.Truncate(); },
                   "Truncate for table-on-values"},
        ChangeCase{"CreateKeyValue", [](TableOnValues& table) { table.CreateKeyValue(String(u"kv")); },
                   "KeyValue_ForTable for table_on_values"},
        ChangeCase{"DropKeyValue", [](TableOnValues& table) { table.DropKeyValue(nullptr); },
                   "KeyValue_ForTable for table_on_values"}),
    [](::testing::TestParamInfo<ChangeCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST_F(InMemoryTables, NoIndexesLinksKeyValuesOrFullText) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_EQ(table->get_LinkCount(), 0u);
  EXPECT_EQ(table->get_KeyValueCount(), 0u);
  EXPECT_EQ(table->get_Link(String(u"l")), nullptr);
  EXPECT_EQ(table->get_Link(1u), nullptr);
  EXPECT_EQ(table->get_Links(), nullptr);
  EXPECT_EQ(table->get_KeyValue(String(u"kv")), nullptr);
  EXPECT_EQ(table->GetKeyValueByID(1), nullptr);
  EXPECT_EQ(table->GetFieldByID(1), nullptr);
  EXPECT_EQ(table->SelectAllRecords(), nullptr);
  EXPECT_EQ(table->get_Size(), 0u);
  EXPECT_THROW(table->Fts_GetMaintenanceManager(), std::logic_error);
}

// ---- the database, the faces and the lifetime

TEST_F(InMemoryTables, FacesAndDatabase) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_EQ(table->QueryInterface(I_Table::kInterfaceId),
            static_cast<void*>(static_cast<I_Table*>(table.get())));
  EXPECT_EQ(table->QueryInterface(I_TableEx::kInterfaceId),
            static_cast<void*>(static_cast<I_TableEx*>(table.get())));
  auto* localizable = static_cast<I_Localizable*>(table->QueryInterface(kIID_Localizable));
  ASSERT_NE(localizable, nullptr);
  EXPECT_EQ(localizable->get_Parent().get(),
            static_cast<I_Localizable*>(mDatabase->QueryInterface(kIID_Localizable)));
  EXPECT_FALSE(localizable->get_NeedSwap());
  EXPECT_EQ(table->get_Database().get(), mDatabase.get());
  EXPECT_NE(table->get_DatabaseEx(), nullptr);
  EXPECT_NE(table->get_Statistics(), nullptr);

  table->put_Name("Renamed");
  EXPECT_EQ(Utf8(table->get_Name()), "Renamed");
  table->OnDatabaseDestroy();
  EXPECT_EQ(table->get_Database(), nullptr);
  EXPECT_EQ(table->get_DatabaseEx(), nullptr);
  EXPECT_EQ(localizable->get_Parent(), nullptr);
  ASSERT_TRUE(table->LastRecord()) << "the table stays readable";
  EXPECT_EQ(Cell(*table, 2), "three");
}

TEST_F(InMemoryTables, TableHoldsNoReferenceToItsDatabaseOnceDetached) {
  const uint32_t before = mDatabase->get_RefsCount();
  smart_ptr<TableOnValues> table = ThreeRows();
  table->OnDatabaseDestroy();
  EXPECT_EQ(mDatabase->get_RefsCount(), before);
}

TEST_F(InMemoryTables, LastReleaseLetsTheRowsGo) {
  smart_ptr<I_Value> kept = Long(5);
  std::vector<ValueRow> rows;
  rows.push_back({kept});
  auto* table = new TableOnValues(mDatabase, std::move(rows), u"T", {});
  EXPECT_EQ(table->get_RefsCount(), 0u) << "a new table is counted from 0";
  EXPECT_EQ(kept->get_RefsCount(), 2u);
  {
    smart_ptr<TableOnValues> owner(table);
    ASSERT_TRUE(owner->FirstRecord());
  }
  EXPECT_EQ(kept->get_RefsCount(), 1u);
}

// ---- record locks

class RecordLocks : public InMemoryTables {
 protected:
  ~RecordLocks() override {
    for (uint32_t connection : {kFirst, kSecond}) ReleaseOwnerSlot(connection);
  }
  static constexpr uint32_t kFirst = 41;
  static constexpr uint32_t kSecond = 42;
};

TEST_F(RecordLocks, NothingIsLockedBeforeTheMapExists) {
  smart_ptr<TableOnValues> table = ThreeRows();
  smart_ptr<BitSet> all(new BitSet(3));
  all->SetAll();
  EXPECT_FALSE(table->get_HasRecordLocks());
  EXPECT_EQ(table->get_RecordLockKind(2), 0u);
  EXPECT_EQ(table->LockedRecords(all.get(), kLockWrite, kFirst), nullptr);
}

TEST_F(RecordLocks, LocksGoThroughTheLockMap) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_EQ(table->LockRecord(2, kLockWrite, kFirst), nullptr);
  EXPECT_TRUE(table->get_HasRecordLocks());
  EXPECT_EQ(table->get_RecordLockKind(2), lock_word::kWrite);
  EXPECT_EQ(table->get_RecordLockKind(1), lock_word::kFree);

  std::unique_ptr<LockConflict> conflict = table->LockRecord(2, kLockRead, kSecond);
  ASSERT_NE(conflict, nullptr) << "another connection cannot read a write-locked record";
  EXPECT_EQ(conflict->mRecord, 2u);
  EXPECT_EQ(conflict->mTable, static_cast<I_Table const*>(table.get()));

  EXPECT_TRUE(table->UnlockRecord(2, kFirst));
  EXPECT_FALSE(table->get_HasRecordLocks());
  EXPECT_EQ(table->LockRecord(2, kLockRead, kSecond), nullptr);
  EXPECT_FALSE(table->get_IsRecordFreeToLock(2)) << "a reader holds it";
  EXPECT_TRUE(table->get_IsRecordFreeToLock(3));
}

TEST_F(RecordLocks, LockingWithoutASetCoversEveryRecord) {
  smart_ptr<TableOnValues> table = ThreeRows();
  EXPECT_EQ(table->LockRecords(nullptr, kLockWrite, kFirst), nullptr);
  for (uint32_t record = 1; record <= 3; ++record) {
    SCOPED_TRACE(record);
    EXPECT_EQ(table->get_RecordLockKind(record), lock_word::kWrite);
  }
  smart_ptr<BitSet> one(new BitSet(3));
  one->Append(3);
  std::unique_ptr<LockConflict> conflict = table->LockRecords(one.get(), kLockWrite, kSecond);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 3u);
  smart_ptr<I_Set> locked = table->LockedRecords(one.get(), kLockWrite, kSecond);
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->get_Count(), 1u);
  EXPECT_TRUE(table->UnlockRecords(nullptr, kFirst));
  EXPECT_FALSE(table->get_HasRecordLocks());
}

// ---- rows of expression nodes

// A node that answers one value of its result type, counting how often a
// getter was asked.
class TestNode final : public ENode {
 public:
  TestNode(ResultType type, std::string text, int32_t stringKind = kStringKind_Fixed, bool isNull = false)
      : ENode(kENode_Plain),
        mType(type),
        mText(std::move(text)),
        mStringKind(stringKind),
        mNullValue(isNull) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestNode(*this)); }
  ENodeType get_NodeType() const override { return kENode_Plain; }
  ResultType get_ResultType() const override { return mType; }
  int32_t get_SpecialKind() const override { return mSpecialKind; }
  smart_ptr<I_Type> get_UserType() const override { return mUserType; }
  uint32_t get_ValueType() const override { return 0; }
  uint32_t get_ElementValueType() const override { return ElementValueTypeOf(kResult_INT); }
  uint32_t get_ElementCount() const override { return 3; }
  int32_t get_Stability() const override { return kStability_Constant; }
  bool get_IsNull() const override { return mIsNull; }
  JoinIndex get_JoinIndex() const override { return {}; }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  int64_t get_LLong(uint32_t) override {
    Evaluated();
    return mIsNull ? 0 : std::stoll(mText);
  }
  double get_Double(uint32_t) override {
    Evaluated();
    return mIsNull ? 0.0 : std::stod(mText);
  }
  char16_t* CopyString(uint32_t, char16_t*, int32_t) override {
    mIsNull = true;
    return nullptr;
  }
  String get_String(uint32_t, int32_t) override {
    Evaluated();
    return mIsNull ? String() : String(mText.c_str());
  }
  smart_ptr<I_Value> get_Array(uint32_t) override {
    mIsNull = true;
    return {};
  }
  smart_ptr<I_Value> get_Variant(uint32_t) override {
    mIsNull = true;
    return {};
  }
  void LoadValue(uint32_t) override {}
  int32_t get_StringKind() override { return mStringKind; }
  int32_t get_MaxStringLength(uint32_t) override { return static_cast<int32_t>(mText.size()); }
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>*) override {
    return StorageValueTypeOf(*this, length);
  }

  int mEvaluations = 0;
  int32_t mSpecialKind = kSpecial_None;
  smart_ptr<I_Type> mUserType;

 private:
  void Evaluated() {
    ++mEvaluations;
    mIsNull = mNullValue;
  }

  ResultType mType;
  std::string mText;
  int32_t mStringKind;
  bool mNullValue;
  bool mIsNull = false;
};

using NodePtr = smart_ptr<TestNode>;

NodePtr Node(I_ENode::ResultType type, std::string text, int32_t stringKind = I_ENode::kStringKind_Fixed) {
  return NodePtr(new TestNode(type, std::move(text), stringKind));
}
NodePtr NullNode(I_ENode::ResultType type) {
  return NodePtr(new TestNode(type, "", I_ENode::kStringKind_Fixed, true));
}

class NodeRows : public InMemoryTables {
 protected:
  void AddRow(std::vector<NodePtr> const& nodes) {
    smart_ptr<ENodeRow> row(new ENodeRow());
    for (NodePtr const& node : nodes) row->AddItem(smart_ptr<I_ENode>(node.get()));
    mRows->AddItem(row);
  }
  smart_ptr<TableOnENodes> Table(std::vector<String> names = {}) {
    return smart_ptr<TableOnENodes>(new TableOnENodes(mDatabase, mRows.get(), u"V", std::move(names)));
  }

  smart_ptr<ENodeRows> mRows{new ENodeRows()};
};

TEST_F(NodeRows, ColumnsFollowTheResultTypesOfTheFirstRow) {
  AddRow({Node(I_ENode::kResult_INT, "1"), Node(I_ENode::kResult_STRING, "abc"),
          Node(I_ENode::kResult_DOUBLE, "1.5")});
  smart_ptr<TableOnENodes> table = Table();
  ASSERT_EQ(table->get_FieldCount(), 3);
  std::vector<std::string> names;
  std::vector<uint32_t> types;
  for (uint16_t i = 1; i <= 3; ++i) {
    names.push_back(Utf8(table->get_FieldPtr(i)->get_Name()));
    types.push_back(table->get_FieldPtr(i)->get_Type());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"No_name1", "No_name2", "No_name3"}));
  EXPECT_EQ(types, (std::vector<uint32_t>{kTypeLLong, kTypeString, kTypeDouble}));
  EXPECT_EQ(table->get_FieldPtr(2)->get_MaxLength(), 3u);
}

struct NodeColumnCase {
  const char* name;
  std::function<NodePtr()> node;
  uint32_t type;  // 0: no column
};

class NodeColumns : public NodeRows, public ::testing::WithParamInterface<NodeColumnCase> {};

TEST_P(NodeColumns, ResultTypeGivesTheColumnType) {
  NodeColumnCase const& row = GetParam();
  // An INT node after the tested one shows which node a column takes.
  AddRow({row.node(), Node(I_ENode::kResult_INT, "77")});
  smart_ptr<TableOnENodes> table = Table();
  ASSERT_TRUE(table->FirstRecord());
  if (row.type == 0) {
    ASSERT_EQ(table->get_FieldCount(), 1);
    EXPECT_EQ(Cell(*table, 1), "77");
    return;
  }
  ASSERT_EQ(table->get_FieldCount(), 2);
  EXPECT_EQ(table->get_FieldPtr(1)->get_Type(), row.type);
  EXPECT_EQ(Cell(*table, 2), "77");
}

INSTANTIATE_TEST_SUITE_P(
    Types, NodeColumns,
    ::testing::Values(
        NodeColumnCase{"NULL gives Long", [] { return NullNode(I_ENode::kResult_NULL); }, kTypeLong},
        NodeColumnCase{"INT gives LLong", [] { return Node(I_ENode::kResult_INT, "5"); }, kTypeLLong},
        NodeColumnCase{"DOUBLE gives Double", [] { return Node(I_ENode::kResult_DOUBLE, "5"); }, kTypeDouble},
        NodeColumnCase{"fixed STRING gives String", [] { return Node(I_ENode::kResult_STRING, "ab"); },
                       kTypeString},
        NodeColumnCase{"variable STRING gives Text",
                       [] { return Node(I_ENode::kResult_STRING, "ab", I_ENode::kStringKind_Variable); },
                       kTypeText},
        NodeColumnCase{"DATE gives Date", [] { return NullNode(I_ENode::kResult_DATE); }, kTypeDate},
        NodeColumnCase{"TIME gives Time", [] { return NullNode(I_ENode::kResult_TIME); }, kTypeTime},
        NodeColumnCase{"DATETIME gives DateTime", [] { return NullNode(I_ENode::kResult_DATETIME); },
                       kTypeDateTime},
        NodeColumnCase{"MONEY gives Money", [] { return Node(I_ENode::kResult_MONEY, "2.5"); }, kTypeMoney},
        NodeColumnCase{"VARIANT gives Variant", [] { return NullNode(I_ENode::kResult_VARIANT); },
                       kTypeVariant},
        NodeColumnCase{"ARRAY gives Array", [] { return NullNode(I_ENode::kResult_ARRAY); }, kTypeArray},
        NodeColumnCase{"8-bit ENUM gives Enum8",
                       [] {
                         NodePtr node = NullNode(I_ENode::kResult_ENUM);
                         node->mUserType = smart_ptr<I_Type>(static_cast<I_Type*>(
                             test::MakeTwoMemberEnum()->QueryInterface(I_Type::kInterfaceId)));
                         return node;
                       },
                       kTypeEnum8},
        NodeColumnCase{"POINTER gives no column", [] { return Node(I_ENode::kResult_POINTER, "1"); }, 0},
        NodeColumnCase{"unknown result type gives no column",
                       [] { return Node(static_cast<I_ENode::ResultType>(12), "1"); }, 0}),
    [](::testing::TestParamInfo<NodeColumnCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST_F(NodeRows, EachColumnTakesItsNodesValueByItsCategory) {
  AddRow({Node(I_ENode::kResult_INT, "-5"), Node(I_ENode::kResult_DOUBLE, "0.25"),
          Node(I_ENode::kResult_STRING, "txt", I_ENode::kStringKind_Variable),
          Node(I_ENode::kResult_MONEY, "1.5"), Node(I_ENode::kResult_DATE, "12345"),
          NullNode(I_ENode::kResult_VARIANT), Node(I_ENode::kResult_DATETIME, "1234567890123")});
  smart_ptr<TableOnENodes> table = Table();
  ASSERT_EQ(table->get_FieldCount(), 7);
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_EQ(table->get_FieldPtr(1)->get_Value()->get_LLong(), -5);
  EXPECT_DOUBLE_EQ(table->get_FieldPtr(2)->get_Value()->get_Double(), 0.25);
  EXPECT_EQ(Cell(*table, 3), "txt");
  EXPECT_DOUBLE_EQ(table->get_FieldPtr(4)->get_Value()->get_Double(), 1.5);
  EXPECT_EQ(table->get_FieldPtr(5)->get_Value()->get_LLong(), 12345) << "dates pass in their packed form";
  EXPECT_TRUE(table->get_FieldPtr(6)->get_IsNull());
  EXPECT_EQ(table->get_FieldPtr(7)->get_Value()->get_LLong(), 1234567890123);
}

TEST_F(NodeRows, EnumerationOfAnotherSizeIsRefused) {
  NodePtr node = NullNode(I_ENode::kResult_ENUM);
  test::TwoMembers shape;
  shape.maximum = 1000;
  node->mUserType = smart_ptr<I_Type>(
      static_cast<I_Type*>(test::MakeTwoMemberEnum(shape)->QueryInterface(I_Type::kInterfaceId)));
  AddRow({Node(I_ENode::kResult_INT, "1"), node});
  try {
    Table();
    FAIL() << "an enumeration of 1000 members has no column type";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(Utf8(error.get_Param(1)), "Not enum8 or enum16");
  }
}

TEST_F(NodeRows, ValueBesideArraysIsRefusedAsTheTableIsMade) {
  AddRow({NullNode(I_ENode::kResult_ARRAY)});
  AddRow({NullNode(I_ENode::kResult_INT)});
  AddRow({Node(I_ENode::kResult_INT, "5")});
  // Refused before any row is read, whether or not the row would be.
  try {
    Table();
    ADD_FAILURE() << "the table beside the row of 5 is made";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_FIELD_CANT_BE_CREATED));
    EXPECT_EQ(Utf8(error.get_Param(1)), "1 (ARRAY, LLONG)");
  }
}

TEST_F(NodeRows, NullOfAnotherTypeBesideArraysIsTheColumnsNull) {
  AddRow({NullNode(I_ENode::kResult_ARRAY)});
  AddRow({NullNode(I_ENode::kResult_INT)});
  smart_ptr<TableOnENodes> table = Table();
  ASSERT_EQ(table->get_FieldPtr(1)->get_Type(), kTypeArray);
  ASSERT_TRUE(table->put_RecID(2));
  EXPECT_TRUE(table->get_FieldPtr(1)->get_IsNull());
}

TEST_F(NodeRows, NodesAreEvaluatedWhenTheirRowBecomesCurrent) {
  NodePtr first = Node(I_ENode::kResult_INT, "10");
  NodePtr second = Node(I_ENode::kResult_INT, "20");
  NodePtr missing = NullNode(I_ENode::kResult_INT);
  AddRow({first, Node(I_ENode::kResult_DOUBLE, "0.5")});
  AddRow({second, missing});
  smart_ptr<TableOnENodes> table = Table({u"a", u"b"});
  EXPECT_EQ(first->mEvaluations + second->mEvaluations, 0) << "nothing is evaluated before a move";
  ASSERT_TRUE(table->LastRecord());
  EXPECT_EQ(second->mEvaluations, 1);
  EXPECT_EQ(first->mEvaluations, 0);
  EXPECT_EQ(Cell(*table, 1), "20");
  EXPECT_EQ(Cell(*table, 2), "NULL");
  ASSERT_TRUE(table->PrevRecord());
  EXPECT_EQ(Cell(*table, 1), "10");
  EXPECT_DOUBLE_EQ(table->get_FieldPtr(2)->get_Value()->get_Double(), 0.5);
}

TEST_F(NodeRows, TextColumnGrowsToTheLongestTextSeen) {
  AddRow({Node(I_ENode::kResult_STRING, "ab")});
  AddRow({Node(I_ENode::kResult_STRING, "abcdef")});
  AddRow({Node(I_ENode::kResult_STRING, "a")});
  smart_ptr<TableOnENodes> table = Table();
  I_Field* column = table->get_FieldPtr(1);
  ASSERT_NE(column->QueryInterface(kIID_FldString), nullptr);
  // A copy of the rows that takes the column's length before reading them
  // must not cut the longer texts.
  EXPECT_EQ(column->get_MaxLength(), 6u) << "the longest text of all rows, before any row is read";
  ASSERT_TRUE(table->put_RecID(2));
  EXPECT_EQ(column->get_MaxLength(), 6u);
  EXPECT_EQ(Cell(*table, 1), "abcdef") << "the longer text is not cut";
  ASSERT_TRUE(table->put_RecID(3));
  EXPECT_EQ(column->get_MaxLength(), 6u) << "never shrinks";
  EXPECT_EQ(Cell(*table, 1), "a");
}

TEST_F(NodeRows, DefaultKeywordGivesTheColumnItsBlankDefault) {
  NodePtr node = Node(I_ENode::kResult_INT, "3");
  node->mSpecialKind = kSpecial_Default;
  AddRow({node});
  smart_ptr<TableOnENodes> table = Table();
  smart_ptr<I_Value> defaultValue = table->get_FieldPtr(1)->get_DefaultValue();
  ASSERT_NE(defaultValue, nullptr);
}

TEST_F(NodeRows, RowsStayTheirOwners) {
  NodePtr node = Node(I_ENode::kResult_INT, "1");
  AddRow({node});
  const uint32_t rowsBefore = mRows->get_RefsCount();
  const uint32_t nodeBefore = node->get_RefsCount();
  {
    smart_ptr<TableOnENodes> table = Table();
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(mRows->get_RefsCount(), rowsBefore) << "the table adds no reference to the rows";
  }
  EXPECT_EQ(mRows->get_RefsCount(), rowsBefore);
  EXPECT_EQ(node->get_RefsCount(), nodeBefore);
  EXPECT_EQ(mRows->get_Count(), 1u);
}

TEST_F(NodeRows, NoRowsNoColumns) {
  smart_ptr<TableOnENodes> table = Table();
  EXPECT_EQ(table->get_FieldCount(), 0);
  EXPECT_EQ(table->get_RecID(), 0u);
  EXPECT_EQ(table->QueryInterface(I_TableEx::kInterfaceId),
            static_cast<void*>(static_cast<I_TableEx*>(table.get())));
  EXPECT_EQ(table->QueryInterface(kIID_Localizable),
            static_cast<void*>(static_cast<I_Localizable*>(table.get())));
  smart_ptr<TableOnENodes> without(new TableOnENodes(mDatabase, nullptr, u"V", {}));
  EXPECT_EQ(without->get_RecordCount(), 0u);
}

// ---- the node face's own helpers

TEST(ENodeHelpers, StorageValueTypeOfStringsFollowsTheStringKind) {
  NodePtr fixed = Node(I_ENode::kResult_STRING, "abcd");
  uint32_t length = 99;
  EXPECT_EQ(fixed->get_StorageValueType(&length, nullptr), kTypeString);
  EXPECT_EQ(length, 4u);
  NodePtr variable = Node(I_ENode::kResult_STRING, "abcd", I_ENode::kStringKind_Variable);
  length = 99;
  EXPECT_EQ(variable->get_StorageValueType(&length, nullptr), kTypeText);
  EXPECT_EQ(length, 99u) << "the length is left alone";
  EXPECT_EQ(Node(I_ENode::kResult_NULL, "")->get_StorageValueType(nullptr, nullptr), kTypeLLong);
  EXPECT_EQ(ElementValueTypeOf(I_ENode::kResult_NULL), kTypeLong);
  EXPECT_EQ(Node(I_ENode::kResult_ENUM, "")->get_StorageValueType(nullptr, nullptr), kTypeEnum16);
  EXPECT_EQ(Node(I_ENode::kResult_POINTER, "")->get_StorageValueType(nullptr, nullptr), 0u);
}

}  // namespace
}  // namespace tqr
