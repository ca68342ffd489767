#include "zkernel/catalog/schema/schema_on_sys_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sys_schema_fixture.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace schema_on_sys_tables_test {
namespace {

using testing::SysTables;

constexpr uint32_t kDbCounterRow = 56;  // DbSchemaChangesCounter
constexpr uint32_t kDbLocaleRow = 43;   // LocaleName
constexpr uint32_t kTableNameRow = 58;
constexpr uint32_t kTableIdRow = 59;
constexpr uint32_t kFieldNameRow = 68;
constexpr uint32_t kFieldMethodRow = 84;  // MethodText

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : text.getBufferUtf8();
}

// A new database with its own object record, as a database creates it.
class SchemaOnSysTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema = tables.MakeSchema();
    schema->Create();
    ASSERT_EQ(schema->AddObject(ESchemaKind::kDatabase, 0), 1u);
  }
  uint64_t Counter() { return static_cast<uint64_t>(schema->GetLLong(1, kDbCounterRow)); }
  size_t ItemsOf(uint32_t owner) {
    return tables.item.FindValue(SysItem::kParentPtr, SysValue(int64_t{owner})).size();
  }
  void Reopen() {
    schema->Close();
    schema = tables.MakeSchema();
    schema->Open();
  }

  SysTables tables;
  std::unique_ptr<Schema_OnSysTables> schema;
};

TEST_F(SchemaOnSysTablesTest, NewDatabaseHoldsTheCatalogueInRowOrder) {
  EXPECT_EQ(tables.description.get_RecordCount(), kCatalogueRowCount);
  EXPECT_EQ(tables.description.localeName, u"en_US");
  EXPECT_EQ(tables.item.localeName, u"en_US");
  auto catalogue = SchemaCatalogue();
  for (uint32_t row = 0; row < catalogue.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(tables.sysItem->get_Description().FindRecID(catalogue[row].id), row + 1);
    EXPECT_EQ(tables.description.ReadValue(row + 1, SysItemDescription::kParentPtr),
              SysValue(int64_t{catalogue[row].parent}));
  }
  EXPECT_EQ(tables.description.creates, 1);
  EXPECT_GE(tables.description.flushes, 1);
  EXPECT_EQ(tables.item.creates, 1);
  EXPECT_TRUE(schema->get_IsOpen());
}

TEST_F(SchemaOnSysTablesTest, AttributesReadBackAfterReopen) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  String name(u"Person");
  schema->PutString(table, kTableNameRow, &name, true);
  schema->PutLong(table, kTableIdRow, -7, true);
  schema->PutLLong(1, kDbCounterRow + 1, int64_t{1} << 40, true);
  Reopen();
  bool found = false;
  EXPECT_EQ(Utf8(schema->GetString(table, kTableNameRow, &found)), "Person");
  EXPECT_TRUE(found);
  EXPECT_EQ(schema->GetLong(table, kTableIdRow), -7);
  EXPECT_EQ(schema->GetLLong(1, kDbCounterRow + 1), int64_t{1} << 40);
  EXPECT_EQ(schema->FindChildren(1, ESchemaKind::kTable), std::vector<uint32_t>{table});
}

TEST_F(SchemaOnSysTablesTest, MissingAttributesReadEmptyAndNotFound) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  bool found = true;
  EXPECT_TRUE(schema->GetString(table, kTableNameRow, &found).isEmpty());
  EXPECT_FALSE(found);
  EXPECT_EQ(schema->GetLong(table, kTableIdRow, &found), 0);
  EXPECT_FALSE(found);
  found = true;
  EXPECT_TRUE(schema->GetString(0, kTableNameRow, &found).isEmpty());
  EXPECT_TRUE(found) << "no schema id leaves found as it is";
}

TEST_F(SchemaOnSysTablesTest, AWriteRewritesTheOneRecordOutsideNewObjectMode) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  String first(u"A"), second(u"B");
  schema->PutString(table, kTableNameRow, &first, true);
  schema->PutString(table, kTableNameRow, &second, true);
  EXPECT_EQ(tables.sysItem->FindItems(table, CatalogueRowAt(kTableNameRow).id).size(), 1u);
  EXPECT_EQ(Utf8(schema->GetString(table, kTableNameRow)), "B");

  uint32_t other = schema->AddObject(ESchemaKind::kTable, 1);
  schema->put_NewObjectMode(true);
  schema->PutString(other, kTableNameRow, &first, true);
  schema->PutString(other, kTableNameRow, &second, true);
  schema->put_NewObjectMode(false);
  EXPECT_EQ(tables.sysItem->FindItems(other, CatalogueRowAt(kTableNameRow).id).size(), 2u);
  EXPECT_EQ(Utf8(schema->GetString(other, kTableNameRow)), "A");
}

// The attributes of the object made last are added without looking for
// them (a search that goes through that attribute of every object, so that
// a table of many fields took time with the square of their number) until
// they are written once; written again, or once another object was made or
// the store flushed, they are looked for and rewritten as before.
TEST_F(SchemaOnSysTablesTest, ANewObjectsAttributesAreAddedWithoutASearch) {
  uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
  auto searches = [&] { return tables.item.searches[SysItem::kItemDescrPtr]; };
  auto itemsOf = [&](uint32_t owner, uint32_t row) {
    return tables.sysItem->FindItems(owner, CatalogueRowAt(row).id).size();
  };
  String first(u"A"), second(u"B");
  int const before = searches();
  schema->RemoveAttribute(table, kTableIdRow);
  schema->PutString(table, kTableNameRow, &first, false);
  schema->PutLong(table, kTableIdRow, 3, false);
  schema->PutText(table, kFieldMethodRow, &first, false);
  EXPECT_EQ(searches(), before) << "rows the new object has not written yet";
  schema->PutString(table, kTableNameRow, &second, false);
  EXPECT_EQ(searches(), before) << "a row written before is where its write put it";

  uint32_t const field = schema->AddObject(ESchemaKind::kField, table);
  schema->PutString(field, kFieldNameRow, &first, true);
  schema->PutLong(table, kTableIdRow, 4, true);
  schema->Flush();
  schema->PutString(field, kFieldMethodRow, &second, true);
  schema->PutString(field, kFieldNameRow, &second, true);
  schema->RemoveAttribute(field, kFieldNameRow);
  schema->PutString(field, kFieldNameRow, &first, true);
  schema->RemoveObject(field);
  schema->PutString(table, kTableNameRow, &first, true);

  struct Written {
    uint32_t owner, row;
    char const* text;
  };
  for (Written const& w : {Written{table, kTableNameRow, "A"}, Written{table, kTableIdRow, "4"},
                           Written{table, kFieldMethodRow, ""}}) {
    SCOPED_TRACE("row " + std::to_string(w.row));
    EXPECT_EQ(itemsOf(w.owner, w.row), 1u);
    EXPECT_EQ(Utf8(schema->GetString(w.owner, w.row)), w.text);
  }
  EXPECT_EQ(Utf8(schema->GetText(table, kFieldMethodRow)), "A");
  EXPECT_EQ(ItemsOf(field), 0u);
  Reopen();
  uint32_t const other = schema->AddObject(ESchemaKind::kField, table);
  schema->PutString(other, kFieldNameRow, &first, true);
  schema->PutString(other, kFieldNameRow, &second, true);
  EXPECT_EQ(itemsOf(other, kFieldNameRow), 1u);
  EXPECT_EQ(Utf8(schema->GetString(other, kFieldNameRow)), "B");
  schema->RemoveAttribute(other, kFieldMethodRow);
  EXPECT_EQ(itemsOf(other, kFieldNameRow), 1u);
  schema->RemoveAttribute(other, kFieldNameRow);
  EXPECT_EQ(itemsOf(other, kFieldNameRow), 0u) << "a row written since is removed";
  EXPECT_EQ(Counter(), 17u) << "every counted change once, a removal that found nothing too";
}

// While the owner lists are kept, as for a database's load, the attributes
// of an object are found by one search of its owner's records instead of a
// search of that attribute row of every object; the answers stay those of
// the searches, also after writes that add, rewrite or remove records.
TEST_F(SchemaOnSysTablesTest, KeptOwnerListsAnswerAsTheSearchesDoAndFollowWrites) {
  uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
  String tableName(u"T");
  schema->PutString(table, kTableNameRow, &tableName, true);
  std::vector<uint32_t> fields;
  for (char16_t const* name : {u"a", u"b", u"c"}) {
    fields.push_back(schema->AddObject(ESchemaKind::kField, table));
    String text(name);
    schema->PutString(fields.back(), kFieldNameRow, &text, true);
  }
  auto nameOf = [&](uint32_t owner, uint32_t row) {
    bool found = false;
    String const text = schema->GetString(owner, row, &found);
    return found ? Utf8(text) : std::string("(none)");
  };
  auto& searches = tables.item.searches;
  std::optional<StOwnerListsKept> kept(tables.sysItem.get());
  searches.clear();
  EXPECT_EQ(schema->FindChildren(table, ESchemaKind::kField), fields);
  EXPECT_EQ(nameOf(table, kTableNameRow), "T");
  EXPECT_EQ(nameOf(table, kTableIdRow), "(none)");
  for (size_t i = 0; i < fields.size(); ++i)
    EXPECT_EQ(nameOf(fields[i], kFieldNameRow), std::string(1, static_cast<char>('a' + i))) << "field " << i;
  EXPECT_EQ(searches[SysItem::kItemDescrPtr], 0) << "no search by attribute row";
  EXPECT_EQ(searches[SysItem::kParentPtr], 4) << "one search per owner";

  String renamed(u"B");
  schema->PutString(fields[1], kFieldNameRow, &renamed, true);
  EXPECT_EQ(nameOf(fields[1], kFieldNameRow), "B");
  schema->PutLong(table, kTableIdRow, 7, true);
  EXPECT_EQ(nameOf(table, kTableIdRow), "7") << "an attribute added to an owner listed before";
  schema->RemoveAttribute(fields[0], kFieldNameRow);
  EXPECT_EQ(nameOf(fields[0], kFieldNameRow), "(none)");
  uint32_t const added = schema->AddObject(ESchemaKind::kField, table);
  EXPECT_EQ(schema->FindChildren(table, ESchemaKind::kField),
            (std::vector<uint32_t>{fields[0], fields[1], fields[2], added}));
  schema->RemoveObject(fields[2]);
  EXPECT_EQ(nameOf(fields[2], kFieldNameRow), "(none)");
  EXPECT_EQ(schema->FindChildren(table, ESchemaKind::kField),
            (std::vector<uint32_t>{fields[0], fields[1], added}));
  kept.reset();
  EXPECT_EQ(nameOf(fields[1], kFieldNameRow), "B");
  EXPECT_EQ(nameOf(table, kTableNameRow), "T");
}

// An object's attribute is looked for through the shorter of two lists, the
// owner's records or the records of that row of every object: either way
// the answer is the records that hold both.
TEST_F(SchemaOnSysTablesTest, AnAttributeIsFoundWhicheverOfItsListsIsShorter) {
  std::vector<uint32_t> tablesMade, fields;
  for (char16_t const* name : {u"T", u"U"}) {
    tablesMade.push_back(schema->AddObject(ESchemaKind::kTable, 1));
    String text(name);
    schema->PutString(tablesMade.back(), kTableNameRow, &text, true);
  }
  for (int i = 0; i < 6; ++i) {
    fields.push_back(schema->AddObject(ESchemaKind::kField, tablesMade[0]));
    String text(u"f");
    schema->PutString(fields.back(), kFieldNameRow, &text, true);
  }
  auto holdingBoth = [&](uint32_t owner, uint32_t row) {
    SysValue const desc(int64_t{tables.sysItem->get_Description().FindRecID(CatalogueRowAt(row).id)});
    std::vector<uint32_t> both;
    for (uint32_t recId : tables.item.FindValue(SysItem::kParentPtr, SysValue(int64_t{owner})))
      if (tables.item.ReadValue(recId, SysItem::kItemDescrPtr) == desc) both.push_back(recId);
    return both;
  };
  struct Case {
    char const* what;
    uint32_t owner;
    uint32_t row;
    size_t count;
  } const cases[] = {
      {"a table of many records, a row of two", tablesMade[0], kTableNameRow, 1},
      {"the other table", tablesMade[1], kTableNameRow, 1},
      {"a field of few records, a row of many", fields[3], kFieldNameRow, 1},
      {"a row the owner has not", tablesMade[1], kFieldNameRow, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> const found = tables.sysItem->FindItems(c.owner, CatalogueRowAt(c.row).id);
    EXPECT_EQ(found.size(), c.count);
    EXPECT_EQ(found, holdingBoth(c.owner, c.row));
  }
}

TEST_F(SchemaOnSysTablesTest, LongTextsGoToTheTextColumn) {
  uint32_t field = schema->AddObject(ESchemaKind::kField, 1);
  int const idOf = CatalogueRowAt(kFieldMethodRow).id;
  for (int length : {503, 504, 2000, 3}) {
    SCOPED_TRACE("length " + std::to_string(length));
    String text(length, u'x', length);
    schema->PutLongText(field, kFieldMethodRow, text, true);
    std::vector<uint32_t> items = tables.sysItem->FindItems(field, idOf);
    ASSERT_EQ(items.size(), 1u);
    bool const isLong = length > 503;
    EXPECT_EQ(std::holds_alternative<std::monostate>(tables.item.ReadValue(items[0], SysItem::kValue)),
              isLong);
    EXPECT_EQ(std::holds_alternative<std::monostate>(tables.item.ReadValue(items[0], SysItem::kTextValue)),
              !isLong);
    EXPECT_EQ(schema->GetLongText(field, kFieldMethodRow).length(), length);
  }
}

TEST_F(SchemaOnSysTablesTest, NullTextWritesANullValue) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  String name(u"T");
  schema->PutString(table, kTableNameRow, &name, true);
  schema->PutString(table, kTableNameRow, nullptr, true);
  bool found = false;
  EXPECT_TRUE(schema->GetString(table, kTableNameRow, &found).isEmpty());
  EXPECT_TRUE(found);
}

TEST_F(SchemaOnSysTablesTest, RemovingAnObjectRemovesItsWholeSubtreeOnly) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  uint32_t field = schema->AddObject(ESchemaKind::kField, table);
  uint32_t other = schema->AddObject(ESchemaKind::kTable, 1);
  String name(u"f");
  schema->PutString(table, kTableNameRow, &name, true);
  schema->PutString(field, kFieldNameRow, &name, true);
  schema->PutString(other, kTableNameRow, &name, true);
  size_t before = tables.item.get_RecordCount();
  schema->RemoveObject(table);
  EXPECT_FALSE(tables.item.get_Exists(table));
  EXPECT_FALSE(tables.item.get_Exists(field));
  EXPECT_EQ(ItemsOf(table), 0u);
  EXPECT_EQ(ItemsOf(field), 0u);
  EXPECT_EQ(tables.item.get_RecordCount(), before - 4);
  EXPECT_EQ(Utf8(schema->GetString(other, kTableNameRow)), "f");
}

TEST_F(SchemaOnSysTablesTest, RemovingAnAttributeLeavesTheOthers) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  String name(u"T");
  schema->PutString(table, kTableNameRow, &name, true);
  schema->PutLong(table, kTableIdRow, 3, true);
  schema->RemoveAttribute(table, kTableNameRow);
  bool found = true;
  schema->GetString(table, kTableNameRow, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(schema->GetLong(table, kTableIdRow), 3);
}

TEST_F(SchemaOnSysTablesTest, EveryCountedChangeStepsTheStoredCounterOnce) {
  EXPECT_EQ(Counter(), 1u) << "creating the database object";
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  EXPECT_EQ(Counter(), 2u);
  schema->PutLong(table, kTableIdRow, 1, true);
  EXPECT_EQ(Counter(), 3u);
  schema->PutLong(table, kTableIdRow, 2, false);
  EXPECT_EQ(Counter(), 3u) << "not counted when asked not to";
  schema->put_NewObjectMode(true);
  schema->PutLong(table, kTableNameRow, 2, true);
  schema->put_NewObjectMode(false);
  EXPECT_EQ(Counter(), 3u) << "not counted in new-object mode";
  EXPECT_EQ(schema->get_ChangeCount(), 3u);
  // The count goes on over the whole life of the database.
  Reopen();
  schema->PutLong(table, kTableIdRow, 3, true);
  EXPECT_EQ(Counter(), 4u);
  EXPECT_EQ(schema->get_ChangeCount(), 1u);
}

// The counter's record is kept from one write to the next; a record that
// went, or whose RecID another item took, is not written, and the tables
// opened again are read again.
TEST_F(SchemaOnSysTablesTest, TheCounterIsWrittenOnlyToTheRecordThatHoldsIt) {
  int32_t const counterId = CatalogueRowAt(kDbCounterRow).id;
  auto counterRecords = [&] { return tables.sysItem->FindItems(1, counterId); };
  uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
  ASSERT_EQ(counterRecords().size(), 1u);
  ASSERT_EQ(Counter(), 2u);
  enum class Change { kGone, kTaken, kReopenedOver };
  char const* const kNames[] = {"record gone", "RecID taken", "reopened over another value"};
  for (Change change : {Change::kGone, Change::kTaken, Change::kReopenedOver}) {
    SCOPED_TRACE(kNames[static_cast<int>(change)]);
    uint32_t const record = counterRecords().front();
    uint64_t const before = Counter();
    uint64_t expected = before + 1;
    if (change == Change::kGone) {
      tables.item.DeleteRecord(record);
    } else if (change == Change::kTaken) {
      tables.item.UpdateValue(record, SysItem::kParentPtr, SysValue(int64_t{table}));
    } else {
      // As a journal played back at the open would leave it.
      schema->Close();
      tables.item.UpdateValue(record, SysItem::kValue, SysValue(std::u16string(u"40")));
      schema->Open();
      expected = 41;
    }
    schema->AddObject(ESchemaKind::kTable, 1);
    ASSERT_EQ(counterRecords().size(), 1u);
    EXPECT_EQ(Counter(), expected);
    if (change == Change::kTaken) {
      EXPECT_NE(counterRecords().front(), record);
      std::string const old = std::to_string(before);
      EXPECT_EQ(tables.item.ReadValue(record, SysItem::kValue),
                SysValue(std::u16string(old.begin(), old.end())))
          << "the other item keeps its value";
    }
  }
}

// Numbers are stored as their decimal digits, the counter up to the last
// value it holds.
TEST_F(SchemaOnSysTablesTest, NumbersAreStoredAsTheirDecimalDigits) {
  uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
  struct Number {
    int64_t value;
    char const* digits;
  } const numbers[] = {{0, "0"}, {-5, "-5"}, {2147483647, "2147483647"}, {INT64_MIN, "-9223372036854775808"}};
  for (Number const& n : numbers) {
    SCOPED_TRACE(n.digits);
    if (n.value >= INT32_MIN && n.value <= INT32_MAX) {
      schema->PutLong(table, kTableIdRow, static_cast<int32_t>(n.value), true);
      EXPECT_EQ(Utf8(schema->GetString(table, kTableIdRow)), n.digits);
    }
    schema->PutLLong(table, kTableIdRow, n.value, true);
    EXPECT_EQ(Utf8(schema->GetString(table, kTableIdRow)), n.digits);
  }
  int32_t const counterId = CatalogueRowAt(kDbCounterRow).id;
  struct Case {
    char16_t const* stored;
    char16_t const* next;
  } const cases[] = {
      {u"9", u"10"}, {u"99999", u"100000"}, {u"18446744073709551614", u"18446744073709551615"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.stored)));
    uint32_t const record = tables.sysItem->FindItems(1, counterId).front();
    schema->Close();
    tables.item.UpdateValue(record, SysItem::kValue, SysValue(std::u16string(c.stored)));
    schema->Open();
    schema->AddObject(ESchemaKind::kTable, 1);
    EXPECT_EQ(tables.item.ReadValue(record, SysItem::kValue), SysValue(std::u16string(c.next)));
  }
}

// Between its own rewrites the counter's record is not read again while
// nothing else changed it; a write of that attribute through the store, or
// its removal, has it checked again before the next count.
TEST_F(SchemaOnSysTablesTest, TheCounterIsCheckedAgainAfterItsAttributeWasWritten) {
  int32_t const counterId = CatalogueRowAt(kDbCounterRow).id;
  auto counterRecords = [&] { return tables.sysItem->FindItems(1, counterId); };
  enum class Change { kLongText, kRemoved };
  char const* const kNames[] = {"written as a long text", "removed"};
  for (Change change : {Change::kLongText, Change::kRemoved}) {
    SCOPED_TRACE(kNames[static_cast<int>(change)]);
    uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
    String const name(u"T");
    schema->PutString(table, kTableNameRow, &name, true);
    uint64_t const before = Counter();
    if (change == Change::kLongText) {
      String const text(u"text");
      schema->PutText(1, kDbCounterRow, &text, false);
    } else {
      schema->RemoveAttribute(1, kDbCounterRow);
    }
    schema->AddObject(ESchemaKind::kTable, 1);
    ASSERT_EQ(counterRecords().size(), 1u);
    EXPECT_EQ(tables.item.ReadValue(counterRecords().front(), SysItem::kTextValue),
              SysValue(std::monostate{}));
    EXPECT_EQ(Counter(), before + (change == Change::kRemoved ? 2 : 1));
  }
}

// What a new field writes: its item, its name written twice, eight numbers
// and a cleared row, each counted.
void WriteField(Schema_OnSysTables& schema, uint32_t table, int n) {
  uint32_t const field = schema.AddObject(ESchemaKind::kField, table);
  String name(u"f");
  name << int32_t{n};
  schema.PutString(field, kFieldNameRow, &name, true);
  for (uint32_t row = kFieldNameRow + 1; row <= kFieldNameRow + 8; ++row)
    schema.PutLong(field, row, n * static_cast<int32_t>(row), true);
  schema.PutString(field, kFieldNameRow, &name, true);
  schema.RemoveAttribute(field, kFieldMethodRow);
}

// Fields written with the counter held leave the tables as fields written
// without: every record the same, and the counter's record met as its
// writes would meet it before each new record, which a native table's value
// file packs by the page it holds. The counter passes 10, 100 and 1,000.
TEST(SchemaCounterHeld, FieldsWrittenHeldLeaveTheTablesAsFieldsWrittenCounted) {
  SysTables counted, held;
  std::unique_ptr<Schema_OnSysTables> plain = counted.MakeSchema(), holding = held.MakeSchema();
  for (auto* schema : {plain.get(), holding.get()}) {
    schema->Create();
    ASSERT_EQ(schema->AddObject(ESchemaKind::kDatabase, 0), 1u);
  }
  uint32_t const table = plain->AddObject(ESchemaKind::kTable, 1);
  ASSERT_EQ(holding->AddObject(ESchemaKind::kTable, 1), table);
  for (int n = 1; n <= 90; ++n) {
    WriteField(*plain, table, n);
    StSchemaCounterHeld const hold(holding.get());
    WriteField(*holding, table, n);
  }
  EXPECT_GT(plain->GetLLong(1, kDbCounterRow), 1000);
  EXPECT_EQ(holding->GetLLong(1, kDbCounterRow), plain->GetLLong(1, kDbCounterRow));
  ASSERT_EQ(held.item.SelectAllRecords(), counted.item.SelectAllRecords());
  for (uint32_t record : counted.item.SelectAllRecords())
    for (uint32_t column = 0; column < counted.item.get_Columns().size(); ++column)
      EXPECT_EQ(held.item.RawValue(record, column), counted.item.RawValue(record, column))
          << "record " << record << " column " << column;
  EXPECT_EQ(held.item.valueMetBeforeAdds, counted.item.valueMetBeforeAdds);
}

// While held the stored counter keeps its last write but reads as counted;
// a change of its length, a flush, a write of the database's own object and
// the last release write it, and so does a release while an error unwinds.
TEST_F(SchemaOnSysTablesTest, AHeldCounterIsWrittenWhereItsWriteCannotWait) {
  int32_t const counterId = CatalogueRowAt(kDbCounterRow).id;
  auto stored = [&] {
    SysValue value = tables.item.ReadValue(tables.sysItem->FindItems(1, counterId).front(), SysItem::kValue);
    return std::get<std::u16string>(value);
  };
  uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
  while (Counter() < 8) schema->PutLong(table, kTableIdRow, 1, true);
  {
    StSchemaCounterHeld const outer(schema.get());
    schema->PutLong(table, kTableIdRow, 2, true);
    EXPECT_EQ(stored(), u"8") << "held";
    EXPECT_EQ(Counter(), 9u) << "read as counted";
    schema->PutLong(table, kTableIdRow, 3, true);
    EXPECT_EQ(stored(), u"10") << "a longer counter moves the records after it";
    {
      StSchemaCounterHeld const inner(schema.get());
      schema->PutLong(table, kTableIdRow, 4, true);
    }
    EXPECT_EQ(stored(), u"10") << "an inner release";
    schema->Flush();
    EXPECT_EQ(stored(), u"11") << "a flush";
    schema->PutLong(table, kTableIdRow, 5, true);
    String const locale(u"de_DE");
    schema->PutString(1, kDbLocaleRow, &locale, false);
    EXPECT_EQ(stored(), u"12") << "a write of the database's object";
    schema->PutLong(table, kTableIdRow, 6, true);
    EXPECT_EQ(stored(), u"12");
  }
  EXPECT_EQ(stored(), u"13") << "the last release";
  try {
    StSchemaCounterHeld const hold(schema.get());
    schema->PutLong(table, kTableIdRow, 7, true);
    throw std::runtime_error("refused");
  } catch (std::runtime_error const&) {
  }
  EXPECT_EQ(stored(), u"14") << "a release while an error unwinds";
  EXPECT_EQ(Counter(), 14u);
}

// A row of the object made last that is written again is rewritten in the
// record its last write answered, without a search, while every change
// since came through the store and freed nothing; a record that went, or
// whose RecID another item took, is looked for again, also once the counter
// began to be trusted anew.
TEST_F(SchemaOnSysTablesTest, ANewObjectsRowWrittenAgainIsRewrittenWhereItWent) {
  auto searches = [&] { return tables.item.searches[SysItem::kItemDescrPtr]; };
  auto itemsOf = [&](uint32_t owner, uint32_t row) {
    return tables.sysItem->FindItems(owner, CatalogueRowAt(row).id);
  };
  enum class Change { kNone, kGone, kTaken, kRemoved, kLongText };
  char const* const kNames[] = {"nothing between", "record gone", "RecID taken", "attribute removed",
                                "written as a long text"};
  for (Change change : {Change::kNone, Change::kGone, Change::kTaken, Change::kRemoved, Change::kLongText}) {
    SCOPED_TRACE(kNames[static_cast<int>(change)]);
    uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
    uint32_t const field = schema->AddObject(ESchemaKind::kField, table);
    String const first(u"A"), second(u"B"), name(u"N");
    schema->PutString(field, kFieldMethodRow, &first, true);
    schema->PutString(field, kFieldNameRow, &name, true);
    uint32_t const record = itemsOf(field, kFieldMethodRow).front();
    if (change == Change::kGone) {
      tables.item.DeleteRecord(record);
    } else if (change == Change::kTaken) {
      tables.item.UpdateValue(record, SysItem::kParentPtr, SysValue(int64_t{table}));
    } else if (change == Change::kRemoved) {
      schema->RemoveAttribute(field, kFieldMethodRow);
    } else if (change == Change::kLongText) {
      schema->PutText(field, kFieldMethodRow, &first, true);
    }
    // Counted changes begin the trust anew after a change past the store.
    schema->PutString(field, kFieldNameRow, &name, true);
    int const before = searches();
    schema->PutString(field, kFieldMethodRow, &second, true);
    if (change == Change::kNone || change == Change::kLongText) {
      EXPECT_EQ(searches(), before);
    }
    std::vector<uint32_t> const items = itemsOf(field, kFieldMethodRow);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Utf8(schema->GetString(field, kFieldMethodRow)), "B");
    EXPECT_EQ(tables.item.ReadValue(items.front(), SysItem::kTextValue), SysValue(std::monostate{}));
    if (change == Change::kTaken) {
      EXPECT_EQ(tables.item.ReadValue(record, SysItem::kValue), SysValue(std::u16string(u"A")))
          << "the other item keeps its value";
    }
  }
}

// A row of the object made last written again with what it holds, as a new
// field's index name is, is counted and leaves its record alone; another
// value, the other column, or a change past the store since writes it.
TEST_F(SchemaOnSysTablesTest, ANewObjectsRowWrittenAgainAsItIsIsOnlyCounted) {
  enum class Again { kSame, kOther, kLongForm, kPastTheStore };
  char const* const kNames[] = {"the same", "another value", "as a long text",
                                "after a change past the store"};
  for (Again again : {Again::kSame, Again::kOther, Again::kLongForm, Again::kPastTheStore}) {
    SCOPED_TRACE(kNames[static_cast<int>(again)]);
    uint32_t const table = schema->AddObject(ESchemaKind::kTable, 1);
    uint32_t const field = schema->AddObject(ESchemaKind::kField, table);
    String const name(u"N"), other(u"M");
    schema->PutString(field, kFieldNameRow, &name, true);
    uint32_t const record = tables.sysItem->FindItems(field, CatalogueRowAt(kFieldNameRow).id).front();
    if (again == Again::kPastTheStore) tables.item.PlantRawValue(record, SysItem::kValue, std::nullopt);
    uint64_t const counted = Counter();
    uint64_t const changes = tables.item.get_Changes();
    if (again == Again::kLongForm)
      schema->PutText(field, kFieldNameRow, &name, true);
    else
      schema->PutString(field, kFieldNameRow, again == Again::kOther ? &other : &name, true);
    EXPECT_EQ(Counter(), counted + 1);
    if (again == Again::kSame)
      EXPECT_EQ(tables.item.get_Changes() - changes, 1u) << "the counter alone";
    else
      EXPECT_GT(tables.item.get_Changes() - changes, 1u) << "the counter and the row";
    SysValue const expected(std::u16string(again == Again::kOther ? u"M" : u"N"));
    EXPECT_EQ(
        tables.item.ReadValue(record, again == Again::kLongForm ? SysItem::kTextValue : SysItem::kValue),
        expected);
  }
}

// The database drops what it derived from the schema on every change.
TEST_F(SchemaOnSysTablesTest, EveryChangeTellsTheDatabase) {
  int before = tables.host.changeNotices;
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  EXPECT_EQ(tables.host.changeNotices, before + 1);
  String name(u"T");
  schema->PutString(table, kTableNameRow, &name, false);
  EXPECT_EQ(tables.host.changeNotices, before + 2);
  schema->GetString(table, kTableNameRow);
  schema->FindChildren(1, ESchemaKind::kTable);
  EXPECT_EQ(tables.host.changeNotices, before + 2) << "reads change nothing";
  schema->RemoveAttribute(table, kTableNameRow);
  schema->RemoveObject(table);
  EXPECT_EQ(tables.host.changeNotices, before + 4);
}

TEST_F(SchemaOnSysTablesTest, ReadOnlyOrClosedSchemaChangesNothing) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  String name(u"T");
  schema->PutString(table, kTableNameRow, &name, true);
  size_t records = tables.item.get_RecordCount();
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "closed");
    tables.host.readOnly = readOnly;
    if (!readOnly) schema->Close();
    String other(u"U");
    schema->PutString(table, kTableNameRow, &other, true);
    schema->PutLong(table, kTableIdRow, 9, true);
    schema->RemoveAttribute(table, kTableNameRow);
    schema->CountSchemaChange();
    EXPECT_EQ(tables.item.get_RecordCount(), records);
    EXPECT_EQ(Utf8(schema->GetString(table, kTableNameRow)), "T") << "reads still work";
    EXPECT_EQ(Counter(), 3u);
  }
  EXPECT_FALSE(schema->FindChildren(1, ESchemaKind::kTable).has_value());
}

TEST_F(SchemaOnSysTablesTest, OwnerZeroWritesNothing) {
  size_t records = tables.item.get_RecordCount();
  EXPECT_EQ(tables.sysItem->PutValue(0, -200, std::u16string(u"x"), false), 0u);
  String name(u"x");
  schema->put_NewObjectMode(true);
  schema->PutString(0, kTableNameRow, &name, false);
  schema->put_NewObjectMode(false);
  EXPECT_EQ(tables.item.get_RecordCount(), records);
}

// Numbers are parsed from stored text: whatever the text, a number comes back.
TEST_F(SchemaOnSysTablesTest, NumbersFromAnyStoredTextAreSafe) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  for (char16_t const* text : {u"12abc", u"99999999999999999999999", u"-99999999999999999999999", u"-", u"x",
                               u" 7", u"2147483648", u"-9223372036854775808"}) {
    SCOPED_TRACE(Utf8(String(text)));
    String value(text);
    schema->PutString(table, kTableIdRow, &value, false);
    schema->GetLong(table, kTableIdRow);
    schema->GetLLong(table, kTableIdRow);
  }
  String value(u"-9223372036854775808");
  schema->PutString(table, kTableIdRow, &value, false);
  EXPECT_EQ(schema->GetLLong(table, kTableIdRow), INT64_MIN);
}

TEST_F(SchemaOnSysTablesTest, DamagedStoredValueGivesATypedError) {
  uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
  String name(u"T");
  schema->PutString(table, kTableNameRow, &name, true);
  uint32_t item = tables.sysItem->FindItems(table, CatalogueRowAt(kTableNameRow).id).front();
  tables.item.PlantRawValue(item, SysItem::kValue, std::vector<uint8_t>{0x41});
  EXPECT_THROW(schema->GetString(table, kTableNameRow), xInternalError);
}

// An older build's description table: some rows missing, so the present
// ones sit at other RecIDs than a new table would give them.
TEST(SchemaOnSysTablesOpen, OpenAppendsExactlyTheMissingCatalogueRows) {
  SysTables tables;
  auto catalogue = SchemaCatalogue();
  std::vector<uint32_t> missing = {5, 21, 189, 190,
                                   71};  // LinkBranch, UDF_Aggr kind and attributes, Field_Index
  {
    SysItemDescription description(tables.description);
    tables.description.Create();
    for (uint32_t row = 0; row < catalogue.size(); ++row)
      if (std::find(missing.begin(), missing.end(), row) == missing.end())
        description.AddRow(catalogue[row].id, 0, catalogue[row].name, catalogue[row].columnType);
  }
  std::vector<std::vector<std::optional<std::vector<uint8_t>>>> before;
  for (uint32_t recId : tables.description.SelectAllRecords()) {
    before.emplace_back();
    for (uint32_t column = 0; column < 4; ++column)
      before.back().push_back(tables.description.RawValue(recId, column));
  }
  auto schema = tables.MakeSchema();
  schema->Open();
  EXPECT_EQ(tables.description.get_RecordCount(), kCatalogueRowCount);
  EXPECT_EQ(tables.description.diagnoses, 1);
  // Rows already there are untouched, parents included.
  for (uint32_t recId = 1; recId <= before.size(); ++recId)
    for (uint32_t column = 0; column < 4; ++column) {
      SCOPED_TRACE("record " + std::to_string(recId) + " column " + std::to_string(column));
      EXPECT_EQ(tables.description.RawValue(recId, column), before[recId - 1][column]);
    }
  SysItemDescription& description = tables.sysItem->get_Description();
  for (uint32_t row : missing) {
    SCOPED_TRACE("row " + std::to_string(row));
    uint32_t recId = description.FindRecID(catalogue[row].id);
    EXPECT_GT(recId, before.size());
    uint32_t parent = catalogue[row].parent;
    int64_t expected = parent == 0 ? 0 : description.FindRecID(catalogue[parent - 1].id);
    EXPECT_EQ(tables.description.ReadValue(recId, SysItemDescription::kParentPtr), SysValue(expected));
  }
  // The UDF_Aggr attributes point at the appended kind record, not at record 22.
  EXPECT_NE(tables.description.ReadValue(description.FindRecID(-2201), SysItemDescription::kParentPtr),
            SysValue(int64_t{22}));
  // A second open finds nothing to add.
  schema = tables.MakeSchema();
  schema->Open();
  EXPECT_EQ(tables.description.get_RecordCount(), kCatalogueRowCount);
}

TEST(SchemaOnSysTablesOpen, DamagedOrReadOnlyDescriptionGetsNothing) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "fails its check");
    SysTables tables;
    {
      SysItemDescription description(tables.description);
      description.AddRow(-1, 0, "Database", 0);
    }
    tables.description.healthy = readOnly;
    tables.host.readOnly = readOnly;
    tables.host.reindex = true;
    auto schema = tables.MakeSchema();
    schema->Open();
    EXPECT_EQ(tables.description.get_RecordCount(), 1u);
    EXPECT_EQ(tables.description.reindexes + tables.item.reindexes, readOnly ? 0 : 2);
    EXPECT_TRUE(schema->get_IsOpen());
  }
}

// Tables stored with their own IDs 1 to 3; the last one fails to load.
class SchemaChildLoadTest : public SchemaOnSysTablesTest {
 protected:
  void SetUp() override {
    SchemaOnSysTablesTest::SetUp();
    for (int32_t id = 1; id <= 3; ++id) {
      uint32_t table = schema->AddObject(ESchemaKind::kTable, 1);
      schema->PutLong(table, kTableIdRow, id, true);
      children.push_back(table);
    }
    Reopen();
  }
  std::vector<uint32_t> children;
};

TEST_F(SchemaChildLoadTest, AFailingChildIsSkippedWithOneWarning) {
  std::vector<uint32_t> loaded;
  std::vector<std::string> warnings;
  uint32_t count = LoadChildrenOfKind(
      *schema, 1, ESchemaKind::kTable,
      [&](uint32_t child) {
        if (child == children[1]) throw xTableError(ERR_TABLE_ERROR);
        loaded.push_back(child);
      },
      nullptr, [&](String const& warning) { warnings.push_back(Utf8(warning)); });
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(loaded, (std::vector<uint32_t>{children[0], children[2]}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Exception caught during read of system tables.\n", 0), 0u);
}

TEST_F(SchemaChildLoadTest, OtherErrorsPropagate) {
  EXPECT_THROW(LoadChildrenOfKind(
                   *schema, 1, ESchemaKind::kTable, [](uint32_t) { throw std::runtime_error("bug"); },
                   nullptr, nullptr),
               std::runtime_error);
}

// A skipped table keeps its ID: the next table must not get it (nor its files).
TEST_F(SchemaChildLoadTest, ASkippedChildKeepsItsIdReserved) {
  SchemaIdCounter counter;
  std::vector<uint32_t> loadedIds;
  LoadChildrenOfKind(
      *schema, 1, ESchemaKind::kTable,
      [&](uint32_t child) {
        if (child == children[2]) throw xTableError(ERR_TABLE_ERROR);
        loadedIds.push_back(static_cast<uint32_t>(schema->GetLong(child, kTableIdRow)));
      },
      &counter, nullptr);
  EXPECT_EQ(loadedIds, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(counter.Next(), 4u);
  EXPECT_EQ(schema->HighestStoredId(ESchemaKind::kTable), 3u);
  // The skipped child's records stay in the schema.
  EXPECT_TRUE(tables.item.get_Exists(children[2]));
}

TEST(SchemaIdCounter, ReservesAndRunsOutWithAnError) {
  SchemaIdCounter counter;
  EXPECT_EQ(counter.Next(), 1u);
  counter.Reserve(5);
  counter.Reserve(2);
  EXPECT_EQ(counter.Next(), 6u);
  counter.Reserve(0xFFFFFFFF);
  EXPECT_THROW(counter.Next(), xInternalError);
}

TEST_F(SchemaOnSysTablesTest, CompoundIndexStoresNameUniquenessAndFields) {
  uint32_t index = schema->AddObject(ESchemaKind::kCompoundIndex, 1);
  SaveCompoundIndexAttributes(*schema, index, String(u"byName"), true, {String(u"a"), String(u"b")});
  auto row = [](char16_t const* name) { return *CatalogueRowOfName(ESchemaKind::kCompoundIndex, name); };
  EXPECT_EQ(Utf8(schema->GetString(index, row(u"CompoundIndexName"))), "byName");
  EXPECT_EQ(schema->GetLong(index, row(u"CompoundIndexUnique")), 1);
  EXPECT_EQ(Utf8(schema->GetString(index, row(u"CompoundIndexItems"))), "a,b,");
  SaveCompoundIndexAttributes(*schema, index, String(u"byName"), false, {});
  EXPECT_EQ(schema->GetLong(index, row(u"CompoundIndexUnique")), 0);
  EXPECT_TRUE(schema->GetString(index, row(u"CompoundIndexItems")).isEmpty());
}

TEST_F(SchemaOnSysTablesTest, EncryptorsReachTheItemTableFirst) {
  uint8_t const bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EncryptionKey key(bytes, sizeof bytes);
  smart_ptr<I_Encryptor> encryptor(new BlowfishEncryptor(key));
  smart_ptr<I_Encryptor> decryptor(new BlowfishDecryptor(key));
  schema->UseEncryptors(encryptor, decryptor);
  schema->ChangeEncryptors(encryptor, decryptor);
  ASSERT_EQ(tables.item.encryptorCalls.size(), 2u);
  ASSERT_EQ(tables.description.encryptorCalls.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "use" : "change");
    EXPECT_STREQ(tables.item.encryptorCalls[i].what, tables.description.encryptorCalls[i].what);
    EXPECT_EQ(tables.item.encryptorCalls[i].encryptor, encryptor.get());
    EXPECT_EQ(tables.description.encryptorCalls[i].order, tables.item.encryptorCalls[i].order + 1);
  }
}

// A description table that failed its check at open keeps its gaps; writes
// of the missing rows must not leave records that name no description.
// A description record found is kept while the table stays as it is, and
// looked for again once the table changed or opened again.
TEST(SchemaOnSysTablesOpen, DescriptionRecordsAreLookedForAgainOnceTheTableChanged) {
  SysTables tables;
  SysItemDescription description(tables.description);
  description.Create();
  int32_t const id = CatalogueRowAt(kTableNameRow).id;
  uint32_t const first = description.FindRecID(id);
  ASSERT_NE(first, 0u);
  tables.description.DeleteRecord(first);
  EXPECT_EQ(description.FindRecID(id), 0u) << "gone";
  uint32_t const moved = description.AddRow(id, 0, "TableName", 0);
  EXPECT_EQ(description.FindRecID(id), moved) << "added again";
  description.Close();
  description.Open();
  EXPECT_EQ(description.FindRecID(id), moved) << "opened again";
  int const searches = tables.description.searches[SysItemDescription::kKind];
  EXPECT_EQ(description.FindRecID(id), moved);
  EXPECT_EQ(tables.description.searches[SysItemDescription::kKind], searches) << "kept";
}

TEST(SchemaOnSysTablesOpen, RowsWithoutDescriptionWriteNothing) {
  SysTables tables;
  {
    SysItemDescription description(tables.description);
    description.AddRow(-1, 0, "Database", 0);
    description.AddRow(-2, 0, "Table", 0);
  }
  tables.description.healthy = false;
  auto schema = tables.MakeSchema();
  schema->Open();
  uint32_t database = schema->AddObject(ESchemaKind::kDatabase, 0);
  uint32_t table = schema->AddObject(ESchemaKind::kTable, database);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(schema->AddObject(ESchemaKind::kView, database), 0u);
  size_t records = tables.item.get_RecordCount();
  String name(u"T");
  schema->PutString(table, kTableNameRow, &name, true);
  EXPECT_EQ(tables.item.get_RecordCount(), records);
  for (uint32_t recId : tables.item.SelectAllRecords()) {
    SCOPED_TRACE("record " + std::to_string(recId));
    EXPECT_NE(tables.item.ReadValue(recId, SysItem::kItemDescrPtr), SysValue(int64_t{0}));
  }
}

// Loads the whole tree below the database as a database would, depth first.
void LoadTree(Schema_OnSysTables const& schema, uint32_t parentId, std::vector<uint32_t>& loaded,
              std::vector<std::string>& warnings) {
  LoadChildrenOfKind(
      schema, parentId, ESchemaKind::kTable,
      [&](uint32_t child) {
        if (loaded.size() > 100) throw std::runtime_error("loads without end");
        loaded.push_back(child);
        LoadTree(schema, child, loaded, warnings);
      },
      nullptr, [&](String const& warning) { warnings.push_back(Utf8(warning)); });
}

TEST_F(SchemaOnSysTablesTest, ParentPointersInACircleAreSkipped) {
  struct Case {
    char const* name;
    bool selfParent;
  } const cases[] = {{"record is its own parent", true}, {"record is its grandparent's parent", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t outer = schema->AddObject(ESchemaKind::kTable, 1);
    uint32_t inner = schema->AddObject(ESchemaKind::kTable, outer);
    if (c.selfParent)
      tables.item.UpdateValue(inner, SysItem::kParentPtr, SysValue(int64_t{inner}));
    else
      tables.item.UpdateValue(outer, SysItem::kParentPtr, SysValue(int64_t{inner}));
    std::vector<uint32_t> loaded;
    std::vector<std::string> warnings;
    uint32_t top = c.selfParent ? inner : outer;
    ASSERT_NO_THROW(LoadTree(*schema, top, loaded, warnings));
    EXPECT_LE(loaded.size(), 2u);
    EXPECT_EQ(warnings.size(), 1u);
    schema->RemoveObject(inner);
    schema->RemoveObject(outer);
  }
}

}  // namespace
}  // namespace schema_on_sys_tables_test
}  // namespace tqr
