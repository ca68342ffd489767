// Check constraints whose SQL text the kernel's formula compiler compiles
// for their table, over a database on disk: each condition refuses exactly
// the records it is false for (NULL passes), on add and on update, against
// the records already there when it is added, and again after reopening; a
// text that does not compile or names a missing field makes no constraint.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::ErrorOf;
using Row = std::vector<std::optional<int32_t>>;

// Every case in the machine's byte order and in the other one.
class SqlChecks : public ::testing::TestWithParam<bool> {
 protected:
  // Database "checks.zdb" with table "t" of the nullable Long fields a, b
  // and c.
  void SetUp() override {
    mDatabase = OnDisk();
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* name : {u"a", u"b", u"c"}) {
      smart_ptr<I_Field> field =
          CreateFieldFromProperties(String(name), kTypeLong, kFieldFlagNullable, nullptr, table.get());
      dynamic_cast<Field_Imp&>(*field).get_Storage()->Create();
      Native(table).SaveFieldToSchema(*field);
    }
    mTable = table;
  }
  void TearDown() override {
    mTable = nullptr;
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
    mTable = mDatabase->get_Table(String(u"t"));
    ASSERT_TRUE(mTable);
  }
  smart_ptr<Database> OnDisk() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "checks.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  static Table& Native(smart_ptr<I_Table> const& table) { return dynamic_cast<Table&>(*table); }
  Table& T() { return Native(mTable); }
  Field_Imp& F(uint16_t position) { return dynamic_cast<Field_Imp&>(*mTable->get_Field(position)); }

  smart_ptr<I_Constraint> Check(char16_t const* name, char16_t const* text,
                                EConstraintLevel level = kConstraintLevel_Table) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(text))));
    smart_ptr<const I_PropertyContainer> given(properties.get());
    if (level == kConstraintLevel_Table)
      return T().CreateTableConstraint(String(name), kConstraint_Check, false, given);
    // A column-level check comes from the factory; the table then makes it
    // effective, as a column definition does.
    smart_ptr<I_Constraint> made =
        CreateConstraint(smart_ptr<I_TableEx>(&T()), String(name), kConstraint_Check, level, false, given);
    T().RegisterConstraint(made);
    return made;
  }
  static void Put(I_Value& value, std::optional<int32_t> given) {
    if (given)
      value.put_Long(*given);
    else
      value.put_IsNull(true);
  }
  uint32_t Add(Row const& values) {
    mTable->SetBlank(kValueAccess_ForAdd);
    for (uint16_t i = 0; i < 3; ++i)
      Put(*F(i + 1u).get_Value(kValueAccess_ForAdd), i < values.size() ? values[i] : std::nullopt);
    return T().AddRecord();
  }
  // Sets one field of a record, as an UPDATE does.
  void Update(uint32_t recID, uint16_t position, std::optional<int32_t> value) {
    ASSERT_TRUE(T().put_RecID(recID));
    Put(*F(position).get_Value(kValueAccess_ForUpdate), value);
    try {
      T().UpdateRecord(recID);
    } catch (xException const&) {
      for (uint16_t i = 1; i <= 3; ++i) F(i).put_IsDirty(false);
      throw;
    }
  }
  std::optional<int32_t> Stored(uint32_t recID, uint16_t position) {
    smart_ptr<I_Value> value = F(position).get_Value()->Clone(false);
    F(position).ReadValueInto(recID, *value);
    return value->get_IsNull() ? std::nullopt : std::optional<int32_t>(value->get_Long());
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

std::string Shown(Row const& row) {
  std::string text;
  for (auto const& value : row) text += (value ? std::to_string(*value) : std::string("NULL")) + " ";
  return text;
}

struct ConditionCase {
  char16_t const* text;
  // The fields the constraint names, by position.
  std::vector<uint16_t> fields;
  std::vector<Row> accepted;
  std::vector<Row> refused;
};

TEST_P(SqlChecks, EachConditionRefusesExactlyTheRecordsItIsFalseFor) {
  std::vector<ConditionCase> const cases = {
      {u"a > 0", {1}, {{1}, {{}}, {5, -3}}, {{0}, {-1, 9}}},
      {u"a < b", {1, 2}, {{1, 2}, {{}, 2}, {1}}, {{2, 2}, {3, 1}}},
      {u"a + b > c", {1, 2, 3}, {{1, 1, 1}, {1, {}, 9}}, {{1, 1, 2}}},
      {u"COALESCE(a, b) > 0", {1, 2}, {{1, -1}, {{}, 2}}, {{0, 5}, {{}, 0}}},
      {u"a BETWEEN 1 AND 5", {1}, {{1}, {5}}, {{0}, {6}}},
      {u"a IN (1, 3)", {1}, {{1}, {3}}, {{2}}},
      {u"NOT (a = 3) AND (b > 0 OR c > 0)", {1, 2, 3}, {{1, 1}, {1, 0, 1}, {{}, 1}}, {{3, 1}, {1, 0, 0}}},
      {u"CASE WHEN a > 10 THEN b ELSE 1 END > 0", {1, 2}, {{11, 1}, {1, -1}}, {{11, -1}}},
      {u"1 = 1", {}, {{0, 0, 0}}, {}},
      {u"1 = 2", {}, {}, {{1, 1, 1}, {}}},
  };
  for (ConditionCase const& one : cases) {
    std::string const text = String(one.text).getBufferUtf8();
    SCOPED_TRACE(text);
    smart_ptr<I_Constraint> check = Check(u"c1", one.text);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->get_Kind(), kConstraint_Check);
    ASSERT_EQ(check->get_FieldCount(), one.fields.size());
    for (uint16_t n = 0; n < one.fields.size(); ++n) EXPECT_EQ(check->get_Field(n + 1u), &F(one.fields[n]));
    // A check over no field concerns every field.
    for (uint16_t p = 1; p <= 3; ++p) {
      bool const named =
          one.fields.empty() || std::find(one.fields.begin(), one.fields.end(), p) != one.fields.end();
      EXPECT_EQ(check->UsesField(&F(p)), named) << "field " << p;
    }
    for (Row const& row : one.accepted) {
      SCOPED_TRACE("accepted " + Shown(row));
      uint32_t const count = T().get_RecordCount();
      EXPECT_EQ(ErrorOf([&] { Add(row); }), 0u);
      EXPECT_EQ(T().get_RecordCount(), count + 1);
    }
    for (Row const& row : one.refused) {
      SCOPED_TRACE("refused " + Shown(row));
      uint32_t const count = T().get_RecordCount();
      EXPECT_EQ(ErrorOf([&] { Add(row); }), ERR_CONSTRAINT_CHECK_VIOLATION);
      EXPECT_EQ(T().get_RecordCount(), count);
    }
    T().DropConstraint(String(u"c1"));
    T().DeleteAllRecords();
  }
}

TEST_P(SqlChecks, AnUpdateThatMakesTheConditionFalseIsRefusedAndKeepsTheRecord) {
  ASSERT_TRUE(Check(u"positive", u"a > 0 AND a < b"));
  uint32_t const record = Add({1, 5});
  EXPECT_EQ(ErrorOf([&] { Update(record, 1, 7); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(Stored(record, 1), 1);
  EXPECT_EQ(ErrorOf([&] { Update(record, 2, 0); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(Stored(record, 2), 5);
  Update(record, 1, 4);
  EXPECT_EQ(Stored(record, 1), 4);
  // A change of a field the check does not read is not checked against it.
  Update(record, 3, -9);
  EXPECT_EQ(Stored(record, 3), -9);
  Update(record, 1, std::nullopt);
  EXPECT_EQ(Stored(record, 1), std::nullopt) << "NULL makes the condition unknown, which passes";
}

TEST_P(SqlChecks, ACheckAddedOverRecordsThatBreakItIsRefusedAndLeavesNothing) {
  Add({1});
  uint32_t const bad = Add({-1});
  Add({{}});
  EXPECT_EQ(ErrorOf([&] { Check(u"nonneg", u"a >= 0"); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(T().get_ConstraintCount(), 0u);
  T().DeleteRecord(bad);
  ASSERT_TRUE(Check(u"nonneg", u"a >= 0"));
  EXPECT_EQ(T().get_ConstraintCount(), 1u);

  // The same for a check over several fields and one over none.
  uint32_t const unordered = Add({5, 1});
  EXPECT_EQ(ErrorOf([&] { Check(u"ordered", u"a < b OR b IS NULL"); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { Check(u"never", u"1 = 0"); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(T().get_ConstraintCount(), 1u);
  T().DeleteRecord(unordered);
  ASSERT_TRUE(Check(u"ordered", u"a < b OR b IS NULL"));
  EXPECT_EQ(T().get_ConstraintCount(), 2u);
}

TEST_P(SqlChecks, TheCheckIsStoredAsTextAndCompiledAgainOnReopening) {
  ASSERT_TRUE(Check(u"ordered", u"a < b", kConstraintLevel_Column));
  ASSERT_TRUE(Check(u"small", u"c <= 100"));
  Add({1, 2, 3});
  Reopen();
  ASSERT_EQ(T().get_ConstraintCount(), 2u);
  I_Constraint* ordered = T().get_ConstraintByName(String(u"ordered"));
  ASSERT_TRUE(ordered);
  EXPECT_EQ(ordered->get_Level(), kConstraintLevel_Column);
  ASSERT_EQ(ordered->get_FieldCount(), 2u);
  EXPECT_EQ(ordered->get_Field(1), &F(1));
  auto* text = dynamic_cast<Constraint_Check_Imp*>(ordered);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->get_CheckText().getBufferUtf8()), "a < b");
  EXPECT_EQ(ErrorOf([&] { Add({2, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { Add({1, 2, 101}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  Add({1, 2, 100});
  EXPECT_EQ(T().get_RecordCount(), 2u);
}

TEST_P(SqlChecks, ACompiledNodeGivenWithTheTextIsUsedAndNamesItsFields) {
  std::vector<I_Goods*> goods;
  smart_ptr<I_ENode> node = CompileTableExpression(T(), goods, String(u"b > a"));
  ASSERT_TRUE(node);
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  // The text is what is stored; the node is what is evaluated.
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(u"b > a"))));
  properties->Add(smart_ptr<I_Property>(
      new PropertyIUnknown(u"CHECK", smart_ptr<I_Unknown>(static_cast<I_Unknown*>(node.get())))));
  smart_ptr<I_Constraint> check = T().CreateTableConstraint(
      String(u"given"), kConstraint_Check, false, smart_ptr<const I_PropertyContainer>(properties.get()));
  ASSERT_TRUE(check);
  ASSERT_EQ(check->get_FieldCount(), 2u);
  EXPECT_EQ(check->get_Field(1), &F(1));
  EXPECT_EQ(check->get_Field(2), &F(2));
  EXPECT_FALSE(check->UsesField(&F(3)));
  EXPECT_EQ(ErrorOf([&] { Add({2, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  Add({1, 2});
  EXPECT_EQ(T().get_RecordCount(), 1u);
}

TEST_P(SqlChecks, ATextThatDoesNotCompileMakesNoConstraint) {
  struct Bad {
    char16_t const* text;
    uint32_t error;
  };
  for (Bad const& bad :
       {Bad{u"a >", ERR_METHOD_BAD_EXPRESSION}, Bad{u"a b", ERR_METHOD_BAD_EXPRESSION},
        Bad{u"'open", ERR_METHOD_BAD_EXPRESSION}, Bad{u"missing > 0", ERR_DB_IDENTIFIER_NOT_FOUND},
        Bad{u"other.a > 0", 0xFFFFFFFFu}}) {
    SCOPED_TRACE(String(bad.text).getBufferUtf8());
    uint32_t const error = ErrorOf([&] { Check(u"bad", bad.text); });
    if (bad.error == 0xFFFFFFFFu)
      EXPECT_NE(error, 0u) << "only the check's own table is in scope";
    else
      EXPECT_EQ(error, bad.error);
    EXPECT_EQ(T().get_ConstraintCount(), 0u);
  }
  Add({-5});
  EXPECT_EQ(T().get_RecordCount(), 1u);
}

// A renamed field's checks name it by its new name in their stored text, so
// that they compile again on reopening and go on refusing what they refused.
TEST_P(SqlChecks, ARenamedFieldKeepsItsChecksAfterReopening) {
  ASSERT_TRUE(Check(u"ordered", u"a < \"b\"", kConstraintLevel_Column));
  ASSERT_TRUE(Check(u"small", u"t.c <= 100 OR c IS NULL"));
  ASSERT_TRUE(Check(u"named", u"'a' <> CAST(a AS VARCHAR(5))"));
  Add({1, 2, 3});
  F(1).put_Name(String(u"alpha"));
  F(2).put_Name(String(u"second value"));
  F(3).put_Name(String(u"C3"));
  struct Stored {
    char16_t const* name;
    char const* text;
  };
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "before reopening");
    if (reopened) Reopen();
    ASSERT_EQ(T().get_ConstraintCount(), 3u);
    for (Stored const& stored :
         {Stored{u"ordered", "alpha < \"second value\""}, Stored{u"small", "t.C3 <= 100 OR C3 IS NULL"},
          Stored{u"named", "'a' <> CAST(alpha AS VARCHAR(5))"}}) {
      SCOPED_TRACE(stored.text);
      auto* check = dynamic_cast<Constraint_Check_Imp*>(T().get_ConstraintByName(String(stored.name)));
      ASSERT_TRUE(check);
      EXPECT_EQ(std::string(check->get_CheckText().getBufferUtf8()), stored.text);
    }
    I_Constraint* ordered = T().get_ConstraintByName(String(u"ordered"));
    ASSERT_EQ(ordered->get_FieldCount(), 2u);
    EXPECT_EQ(ordered->get_Field(1), &F(1));
    EXPECT_EQ(ordered->get_Field(2), &F(2));
    uint32_t const count = T().get_RecordCount();
    EXPECT_EQ(ErrorOf([&] { Add({2, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    EXPECT_EQ(ErrorOf([&] { Add({1, 2, 101}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
    EXPECT_EQ(T().get_RecordCount(), count);
    Add({1, 2, 100});
    EXPECT_EQ(T().get_RecordCount(), count + 1);
  }
}

// A name that stands both for the table and for a field in a text is
// rewritten only where it names the field; a new name that no identifier can
// spell is refused while a check names the field, and nothing changes.
TEST_P(SqlChecks, ARenameIsWrittenOnlyWhereItNamesTheFieldOrRefused) {
  F(1).put_Name(String(u"t"));
  ASSERT_TRUE(Check(u"mixed", u"t.b > 0 AND t > 0"));
  F(1).put_Name(String(u"u"));
  F(2).put_Name(String(u"t"));
  ASSERT_TRUE(Check(u"tangled", u"t.t > 0 AND t < 100"));
  F(2).put_Name(String(u"v"));
  struct Stored {
    char16_t const* name;
    char const* text;
  };
  auto expectTexts = [&](std::vector<Stored> const& texts) {
    for (Stored const& stored : texts) {
      SCOPED_TRACE(stored.text);
      auto* check = dynamic_cast<Constraint_Check_Imp*>(T().get_ConstraintByName(String(stored.name)));
      ASSERT_TRUE(check);
      EXPECT_EQ(std::string(check->get_CheckText().getBufferUtf8()), stored.text);
    }
  };
  expectTexts({{u"mixed", "t.v > 0 AND u > 0"}, {u"tangled", "t.v > 0 AND v < 100"}});

  // Neither quote can hold this name: the checks could not name the field.
  String const unspellable(u"q\"`");
  EXPECT_EQ(ErrorOf([&] { F(2).put_Name(unspellable); }), ERR_FIELD_IN_USE);
  EXPECT_EQ(std::string(F(2).get_Name().getBufferUtf8()), "v");
  EXPECT_EQ(T().FindField(unspellable), nullptr);
  EXPECT_EQ(T().FindField(String(u"v")), &F(2));
  expectTexts({{u"mixed", "t.v > 0 AND u > 0"}, {u"tangled", "t.v > 0 AND v < 100"}});
  // A field that no check names takes it.
  F(3).put_Name(unspellable);
  EXPECT_EQ(T().FindField(unspellable), &F(3));

  Reopen();
  EXPECT_EQ(T().get_ConstraintCount(), 2u);
  EXPECT_EQ(std::string(F(2).get_Name().getBufferUtf8()), "v");
  expectTexts({{u"mixed", "t.v > 0 AND u > 0"}, {u"tangled", "t.v > 0 AND v < 100"}});
  EXPECT_EQ(ErrorOf([&] { Add({1, -1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { Add({1, 100}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  EXPECT_EQ(ErrorOf([&] { Add({0, 1}); }), ERR_CONSTRAINT_CHECK_VIOLATION);
  Add({1, 1});
  EXPECT_EQ(T().get_RecordCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SqlChecks, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& param) {
                           return param.param ? std::string("Swapped") : std::string("Native");
                         });

}  // namespace
}  // namespace tqr
