// The record buffer's field list and the table's field id counter.
#include "zkernel/catalog/tables/record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "record_scripted_field.h"
#include "support/case_names.h"
#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class NamedField final : public test::Counted<test::FieldStubOf<I_Field>> {
 public:
  explicit NamedField(char16_t const* name) : mName(name) {}
  uint32_t get_Type() const override { return 0; }
  smart_ptr<I_Value> get_Value() const override { return nullptr; }
  const String& get_Name() const override { return mName; }

 private:
  String mName;
};

smart_ptr<I_Field> Field(char16_t const* name) {
  return smart_ptr<I_Field>(new NamedField(name));
}

// A table of no database to own the buffers under test.
smart_ptr<Table> HostTable() {
  return smart_ptr<Table>(new Table(nullptr, String(u"t"), 1, kTableStorage_Separate));
}

struct CounterCase {
  char const* name;
  uint16_t start;
  std::vector<uint16_t> handedOut;
  uint16_t nextAfter;
};

class FieldIdCounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(FieldIdCounterTest, HandsOutThenStopsAtTheLastIdentifier) {
  CounterCase const& row = GetParam();
  FieldIdCounter counter(row.start);
  std::vector<uint16_t> got;
  for (size_t i = 0; i < row.handedOut.size(); ++i) got.push_back(counter.Take());
  EXPECT_EQ(got, row.handedOut);
  EXPECT_EQ(counter.get_Next(), row.nextAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, FieldIdCounterTest,
    ::testing::Values(CounterCase{"fresh table counts from one", 1, {1, 2, 3}, 4},
                      CounterCase{"last two identifiers then none", 0xFFFD, {0xFFFD, 0xFFFE, 0, 0}, 0xFFFF},
                      CounterCase{"spent counter stays spent", 0xFFFF, {0, 0}, 0xFFFF}),
    [](::testing::TestParamInfo<CounterCase> const& row) {
      return test::CaseName(row.index, row.param.name);
    });

TEST(RecordBuffer, PositionsCountFromOneAndAbsentFieldsAnswerZero) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  auto a = Field(u"a");
  auto b = Field(u"b");
  auto stranger = Field(u"c");
  record.AddField(a);
  record.AddField(b);
  record.AddField(a);  // a second add leaves the list as it is
  EXPECT_EQ(record.get_FieldCount(), 2);
  EXPECT_EQ(record.get_FieldPosition(a.get()), 1);
  EXPECT_EQ(record.get_FieldPosition(b.get()), 2);
  EXPECT_EQ(record.get_FieldPosition(stranger.get()), 0);
  EXPECT_EQ(record.get_FieldPosition(nullptr), 0);
  record.RemoveField(a.get());
  EXPECT_EQ(record.get_FieldPosition(b.get()), 1);
  EXPECT_EQ(record.get_FieldPosition(a.get()), 0);
  EXPECT_EQ(record.get_Table(), static_cast<I_Table*>(table.get()));
}

TEST(RecordBuffer, HoldsAReferenceToEachFieldUntilRemoved) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  auto a = Field(u"a");
  uint32_t const before = a->get_RefsCount();
  record.AddField(a);
  EXPECT_EQ(a->get_RefsCount(), before + 1);
  record.RemoveField(a.get());
  EXPECT_EQ(a->get_RefsCount(), before);
}

TEST(RecordBuffer, RenameMovesTheNameEntryAndIgnoresStrangers) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  auto a = Field(u"a");
  auto b = Field(u"b");
  record.AddField(a);
  record.AddField(b);
  // Refusing a used name is the field's business: the buffer only follows.
  EXPECT_TRUE(record.RenameField(a.get(), String(u"z")));
  EXPECT_EQ(record.FindField(String(u"z")), a.get());
  EXPECT_EQ(record.FindField(String(u"a")), nullptr);
  EXPECT_FALSE(record.RenameField(Field(u"x").get(), String(u"y")));
  EXPECT_EQ(record.FindField(String(u"y")), nullptr);
}

TEST(RecordBuffer, MarkFlagAndCurrentRecordAreKept) {
  smart_ptr<Table> table = HostTable();
  Record_Join record(table.get());
  EXPECT_EQ(record.get_RecID(), 0u);
  record.put_RecID(0xFFFFFFFFu);
  EXPECT_EQ(record.get_RecID(), 0xFFFFFFFFu);
  EXPECT_EQ(record.put_Mark(77), 77u);
  record.put_Flag(0xA5);
  EXPECT_EQ(record.get_Flag(), 0xA5);
}

TEST(RecordBuffer, SolidRecordStartsEmptyAndHoldsAZeroedBuffer) {
  smart_ptr<Table> table = HostTable();
  Record_Solid record(table.get());
  EXPECT_EQ(record.get_Buffer(), nullptr);
  EXPECT_FALSE(record.get_DataFile());
  record.ResizeBuffer(16);
  ASSERT_NE(record.get_Buffer(), nullptr);
  for (uint32_t i = 0; i < record.get_BufferSize(); ++i) EXPECT_EQ(record.get_Buffer()[i], 0) << i;
}

TEST(RecordBuffer, AnswersItsInterfaceId) {
  smart_ptr<Table> table = HostTable();
  smart_ptr<Record_Imp> record(new Record_Separate(table.get()));
  EXPECT_EQ(record->QueryInterface(1851), static_cast<I_Record*>(record.get()));
  EXPECT_EQ(record->QueryInterface(1), static_cast<I_Unknown*>(static_cast<I_Record*>(record.get())));
  EXPECT_EQ(record->QueryInterface(2001), nullptr);
}

TEST(RecordOfATable, TheTablesFaceHandsOutFieldIdsAndListsItsFields) {
  smart_ptr<Table> table(new Table(nullptr, String(u"t"), -2, kTableStorage_Separate));
  auto* ex = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(ex->get_IsTemporary());
  // RecID and OID took the first two ids and stand first in the record,
  // before the fields the table counts.
  EXPECT_EQ(ex->get_FieldCount(), 0);
  EXPECT_EQ(ex->get_Record()->get_FieldCount(), 2);
  uint16_t const next = ex->TakeNextFieldID();
  EXPECT_EQ(next, 3);
  EXPECT_EQ(ex->TakeNextFieldID(), next + 1);
  auto a = Field(u"a");
  ex->RegisterField(a);
  ex->RegisterField(a);
  EXPECT_EQ(ex->get_FieldCount(), 1) << "a second registration leaves the list as it is";
  EXPECT_EQ(ex->get_FieldPtr(1), a.get());
  EXPECT_EQ(ex->get_FieldPtr(2), nullptr);
  EXPECT_EQ(ex->get_FieldPtr(0), nullptr);
  EXPECT_EQ(ex->get_Record()->get_Table(), static_cast<I_Table*>(ex));
  ex->UnregisterField(a.get());
  EXPECT_EQ(ex->get_FieldCount(), 0);
  EXPECT_EQ(ex->get_FieldPtr(1), nullptr);
}

// ---- the name index

using test::Log;
using test::ScriptedField;

smart_ptr<ScriptedField> Scripted(char16_t const* name, Log* log, uint16_t index = 0, uint32_t type = 0) {
  return smart_ptr<ScriptedField>(new ScriptedField(name, log, index, type));
}

// The positions of the record's fields as their names, in order.
std::string Order(Record_Imp const& record) {
  std::string names;
  for (uint16_t i = 1; i <= record.get_FieldCount(); ++i)
    names += record.get_Field(i)->get_Name().getBufferUtf8();
  return names;
}

TEST(RecordNames, WithoutADatabaseNamesIgnoreCaseAndEmptyNamesStayUnindexed) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  EXPECT_FALSE(record.get_IdentsCaseSensitive());
  auto name = Field(u"Name");
  auto unnamed = Field(u"");
  record.AddField(name);
  record.AddField(unnamed);
  EXPECT_EQ(record.FindField(String(u"NAME")), name.get());
  EXPECT_EQ(record.FindField(String(u"")), nullptr);
  EXPECT_EQ(record.get_Field(2), unnamed.get());
  EXPECT_EQ(record.get_Field(0), nullptr);
  EXPECT_EQ(record.get_Field(3), nullptr);
}

TEST(RecordNames, TheCaseRuleComesFromTheTablesDatabase) {
  for (bool sensitive : {true, false}) {
    SCOPED_TRACE(sensitive ? "case-sensitive database" : "case-insensitive database");
    smart_ptr<Database> database(new Database(kStorage_RAM, false));
    database->put_IdentsCaseSensitive(sensitive);
    smart_ptr<Table> table(new Table(database.get(), String(u"t"), -3, kTableStorage_Separate));
    EXPECT_EQ(table->get_Record()->get_IdentsCaseSensitive(), sensitive);
  }
}

TEST(RecordNames, ACaseRuleChangeReindexesTheNames) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  record.put_IdentsCaseSensitive(true);
  auto upper = Field(u"Code");
  record.AddField(upper);
  EXPECT_EQ(record.FindField(String(u"code")), nullptr);
  record.put_IdentsCaseSensitive(false);
  EXPECT_TRUE(record.get_IdentsCaseSensitive() == false);
  EXPECT_EQ(record.FindField(String(u"code")), upper.get());
  record.put_IdentsCaseSensitive(true);
  EXPECT_EQ(record.FindField(String(u"code")), nullptr);
  EXPECT_EQ(record.FindField(String(u"Code")), upper.get());
}

// A table letting its fields go drops the index first; whatever asks for a
// name after that finds the fields the buffer holds then, each once, under
// the case rule the index had.
TEST(RecordNames, ADroppedIndexIsMadeAgainFromTheFieldsHeldAtItsNextUse) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  record.put_IdentsCaseSensitive(true);
  auto a = Field(u"a");
  auto b = Field(u"B");
  auto c = Field(u"c");
  for (auto const& field : {a, b, c}) record.AddField(field);
  record.DropNames();
  record.RemoveField(c.get());
  EXPECT_EQ(record.FindField(String(u"B")), b.get());
  EXPECT_EQ(record.FindField(String(u"b")), nullptr) << "the case rule stays";
  EXPECT_EQ(record.FindField(String(u"c")), nullptr) << "a field that left is not found";

  // A field added or put in place while the index is dropped is entered once.
  record.DropNames();
  auto d = Field(u"d");
  record.AddField(d);
  EXPECT_EQ(record.FindField(String(u"d")), d.get());
  record.RemoveField(d.get());
  EXPECT_EQ(record.FindField(String(u"d")), nullptr);
  record.DropNames();
  auto e = Field(u"e");
  record.ReplaceField(a.get(), e);
  EXPECT_EQ(record.FindField(String(u"a")), nullptr);
  EXPECT_EQ(record.FindField(String(u"e")), e.get());
  record.RemoveField(e.get());
  EXPECT_EQ(record.FindField(String(u"e")), nullptr);
  EXPECT_EQ(Order(record), "B");
}

// Names that differ only in case, among others that push them apart in the
// index's hash order: each case rule of the index and of the check.
TEST(RecordNames, NamesDifferingInCaseAreUniqueOnlyWhenCaseCounts) {
  for (bool indexSensitive : {true, false}) {
    SCOPED_TRACE(indexSensitive ? "case-sensitive index" : "case-insensitive index");
    smart_ptr<Table> table = HostTable();
    Record_Separate record(table.get());
    record.put_IdentsCaseSensitive(indexSensitive);
    std::vector<smart_ptr<I_Field>> fields;
    for (char16_t const* name : {u"A", u"m1", u"q", u"zeta", u"b7", u"a", u"x_y"}) {
      fields.push_back(Field(name));
      record.AddField(fields.back());
    }
    EXPECT_NO_THROW(record.CheckFieldNamesUnique(true));
    try {
      record.CheckFieldNamesUnique(false);
      ADD_FAILURE() << "A and a passed as unique";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), 0x80501u);
      std::string const named = error.get_Param(1).getBufferUtf8();
      EXPECT_TRUE(named == "A" || named == "a") << named;
    }
    // After a switch of the rule the check still sees both names.
    record.put_IdentsCaseSensitive(!indexSensitive);
    EXPECT_NO_THROW(record.CheckFieldNamesUnique(true));
    EXPECT_THROW(record.CheckFieldNamesUnique(false), xFieldError);
  }
}

// ---- removal, replacement and order

TEST(RecordFields, RemovingTheThirdOfFiveRenumbersTheFieldsBehindIt) {
  Log log;
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  std::vector<smart_ptr<ScriptedField>> fields;
  for (char16_t const* name : {u"a", u"b", u"c", u"d", u"e"}) {
    fields.push_back(Scripted(name, &log, static_cast<uint16_t>(fields.size() + 1)));
    record.AddField(fields.back());
  }
  EXPECT_EQ(record.RemoveField(fields[2].get()), 3);
  EXPECT_EQ(Order(record), "abde");
  for (uint16_t i = 1; i <= record.get_FieldCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<ScriptedField*>(record.get_Field(i))->mIndex, i);
  }
  EXPECT_EQ(record.FindField(String(u"c")), nullptr);
  EXPECT_EQ(record.RemoveFieldAt(4), 4);
  EXPECT_EQ(Order(record), "abd");
  EXPECT_EQ(record.RemoveFieldAt(0), 0);
  EXPECT_EQ(record.RemoveFieldAt(4), 0);
  EXPECT_EQ(Order(record), "abd");
}

TEST(RecordFields, RemovingAnAbsentFieldChangesOnlyTheNameIndex) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  auto old = Field(u"old");
  auto other = Field(u"other");
  record.AddField(old);
  // put_Field leaves the name index alone: "old" still names the field
  // that left the list.
  record.put_Field(other, 1);
  EXPECT_EQ(record.get_Field(1), other.get());
  EXPECT_EQ(record.FindField(String(u"old")), old.get());
  EXPECT_EQ(record.RemoveField(old.get()), 0);
  EXPECT_EQ(record.FindField(String(u"old")), nullptr);
  EXPECT_EQ(record.get_FieldCount(), 1);
  EXPECT_EQ(record.get_Field(1), other.get());
}

// Whether a field may be added follows every way a field enters or leaves
// the list, the slot assignment and the removal included.
TEST(RecordFields, AFieldCanBeAddedOnceWhileListedAndAgainOnceItLeft) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  std::array<smart_ptr<I_Field>, 3> const fields{Field(u"a"), Field(u"b"), Field(u"c")};
  auto const& [a, b, c] = fields;
  for (auto const& field : {a, b}) record.AddField(field);
  record.put_Field(c, 1);
  record.AddField(c);  // listed by the assignment
  ASSERT_EQ(record.get_FieldCount(), 2);
  record.AddField(a);  // left by the assignment
  ASSERT_EQ(record.get_FieldCount(), 3);
  EXPECT_EQ(record.get_FieldPosition(a.get()), 3);
  record.RemoveField(b.get());
  record.AddField(b);
  ASSERT_EQ(record.get_FieldCount(), 3);
  EXPECT_EQ(record.get_FieldPosition(b.get()), 3);
  record.put_Field(c, 2);  // c in two slots: it stays listed while one holds it
  record.put_Field(b, 1);
  record.AddField(c);
  EXPECT_EQ(record.get_FieldCount(), 3);
}

TEST(RecordFields, AReplacementTakesThePlaceIndexAndNameEntryOfTheOld) {
  Log log;
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  auto a = Scripted(u"a", &log, 1);
  auto b = Scripted(u"b", &log, 2);
  auto nb = Scripted(u"nb", &log);
  record.AddField(a);
  record.AddField(b);
  uint32_t const before = b->get_RefsCount();
  record.ReplaceField(b.get(), nb);
  EXPECT_EQ(b->get_RefsCount(), before - 1);
  EXPECT_EQ(Order(record), "anb");
  EXPECT_EQ(nb->mIndex, 2);
  EXPECT_EQ(record.FindField(String(u"nb")), nb.get());
  EXPECT_EQ(record.FindField(String(u"b")), nullptr);
}

struct SortCase {
  char const* name;
  std::vector<uint16_t> indexes;  // of the fields a, b, c, d in list order
  char const* order;
};

class RecordSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(RecordSortTest, PutsFieldsWhereTheirIndexesSay) {
  SortCase const& row = GetParam();
  Log log;
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  std::vector<smart_ptr<ScriptedField>> fields;
  char16_t const* names[] = {u"a", u"b", u"c", u"d"};
  for (size_t i = 0; i < row.indexes.size(); ++i) {
    fields.push_back(Scripted(names[i], &log, row.indexes[i]));
    record.AddField(fields.back());
  }
  record.SortFields();
  EXPECT_EQ(Order(record), row.order);
  EXPECT_EQ(record.FindField(String(u"a")), fields[0].get());
}

INSTANTIATE_TEST_SUITE_P(
    Sort, RecordSortTest,
    ::testing::Values(SortCase{"a permutation reorders", {3, 1, 4, 2}, "bdac"},
                      SortCase{"in order stays", {1, 2, 3, 4}, "abcd"},
                      SortCase{"an index past the count leaves the order", {2, 1, 5, 3}, "abcd"},
                      SortCase{"an index of zero leaves the order", {2, 0, 1, 3}, "abcd"},
                      SortCase{"two fields with one index lose none", {2, 1, 2, 4}, "abcd"}),
    [](::testing::TestParamInfo<SortCase> const& row) { return test::CaseName(row.index, row.param.name); });

TEST(RecordNames, RenamingAFieldWithoutAnEntryEntersNothingUnlessItHadNoName) {
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  auto unnamed = Field(u"");
  auto placeholder = Field(u"placeholder");
  auto placed = Field(u"placed");
  record.AddField(unnamed);
  record.AddField(placeholder);
  EXPECT_TRUE(record.RenameField(unnamed.get(), String(u"first")));
  EXPECT_EQ(record.FindField(String(u"first")), unnamed.get());
  // Stored by position, so never entered under its name.
  record.put_Field(placed, 2);
  EXPECT_FALSE(record.RenameField(placed.get(), String(u"second")));
  EXPECT_EQ(record.FindField(String(u"second")), nullptr);
  EXPECT_EQ(record.FindField(String(u"placed")), nullptr);
}

// ---- values

TEST(RecordBlank, PassesOverTheRecIDAndOIDFields) {
  Log log;
  smart_ptr<Table> table = HostTable();
  Record_Separate record(table.get());
  record.AddField(Scripted(u"RecID", &log, 1, kRecIDType));
  record.AddField(Scripted(u"OID", &log, 2, kOIDType));
  record.AddField(Scripted(u"name", &log, 3));
  record.AddField(Scripted(u"oid2", &log, 4, kOIDType));
  EXPECT_EQ(record.get_SystemFieldCount(), 2);
  record.SetBlank(kValueAccess_ForAdd);
  EXPECT_EQ(log, (Log{"blank name", "blank oid2"}));
}

// ---- with the kernel's own fields

TEST(RecordWithFields, FieldsKeepTheirEntriesAndIndexesThroughRenamesAndRemovals) {
  test::RealTable table;
  auto alpha = table.Add(u"alpha");
  auto beta = table.Add(u"beta");
  auto gamma = table.Add(u"gamma");
  Record_Imp& record = *table->get_Record();
  uint16_t const first = alpha->get_FieldIndex();  // behind the system fields
  beta->put_Name(String(u"Delta"));
  EXPECT_EQ(record.FindField(String(u"delta")), static_cast<I_Field*>(beta.get()));
  EXPECT_EQ(record.FindField(String(u"beta")), nullptr);
  EXPECT_EQ(record.RemoveField(alpha.get()), first);
  EXPECT_EQ(beta->get_FieldIndex(), first);
  EXPECT_EQ(gamma->get_FieldIndex(), first + 1);
  EXPECT_EQ(record.get_FieldPosition(gamma.get()), first + 1);
  EXPECT_EQ(record.FindField(String(u"ALPHA")), nullptr);
}

}  // namespace
}  // namespace tqr
