// Calculated fields of a real table on disk whose formulas are SQL text,
// compiled by the kernel's formula compiler: every record computes its value
// (NULLs included), an indexed one keeps its keys, the formulas compile again
// from their text when the database opens, bad texts are refused, and a
// formula that reaches its own field, however long the way, is an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace {

using Column = std::vector<std::string>;

class CalculatedFields : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = Make();
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    Plain(u"i", kTypeLong);
    Plain(u"d", kTypeDouble);
    Plain(u"s", kTypeString, 20);
    AddRow("2", "1.5", "ab");
    AddRow(nullptr, nullptr, nullptr);
    AddRow("-3", "0.25", "xyz");
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "formulas.zdb").c_str())));
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = Make();
    mDatabase->Open();
  }

  I_Table& Table() const {
    I_Table* table = mDatabase->FindTable(String(u"t"));
    if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, "t");
    return *table;
  }
  I_TableEx& TableEx() const { return *static_cast<I_TableEx*>(Table().QueryInterface(kIID_TableEx)); }
  I_FieldEx& Field(char16_t const* name) const {
    I_Field* field = TableEx().FindField(String(name));
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name);
    return *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }

  static smart_ptr<I_PropertyContainer> Properties(uint32_t maxLength, char16_t const* formula) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (maxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    if (formula) properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(formula)));
    return properties;
  }
  void Plain(char16_t const* name, uint32_t type, uint32_t maxLength = 0) {
    Table().CreateField(String(name), type, kFieldFlagNullable, Properties(maxLength, nullptr));
  }
  I_FieldEx& Calculated(char16_t const* name, uint32_t type, char16_t const* formula, uint16_t flags = 0,
                        uint32_t maxLength = 0) {
    Table().CreateField(String(name), type, static_cast<uint16_t>(kFieldFlagNullable | flags),
                        Properties(maxLength, formula));
    return Field(name);
  }

  void AddRow(char const* i, char const* d, char const* s) {
    Table().SetBlank(kValueAccess_ForAdd);
    char const* const texts[] = {i, d, s};
    char16_t const* const names[] = {u"i", u"d", u"s"};
    for (int n = 0; n < 3; ++n) {
      I_Value* value = Field(names[n]).get_ValueForUpdate(kValueAccess_ForAdd);
      if (texts[n])
        value->put_String(String(texts[n]));
      else
        value->put_IsNull(true);
    }
    Table().AddRecord();
  }

  // Numbers with a fraction in their shortest form, truth values as words.
  static std::string Text(I_Value const& value) {
    if (value.get_IsNull()) return "NULL";
    if (value.get_Type() == kTypeDouble) {
      std::ostringstream text;
      text << value.get_Double();
      return text.str();
    }
    if (value.get_Type() == kTypeBoolean) return value.get_Long() != 0 ? "TRUE" : "FALSE";
    return value.get_String().getBufferUtf8();
  }
  // The field's value for every record, as text.
  Column Values(I_FieldEx& field) const {
    Column values;
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    for (uint32_t record = 1; record <= TableEx().get_RecordCount(); ++record) {
      field.ReadValueInto(record, *value);
      values.push_back(Text(*value));
    }
    return values;
  }
  // The records the field's index finds for the value given as text.
  std::vector<uint32_t> Found(I_FieldEx& field, char const* text) const {
    smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    key->put_String(String(text));
    smart_ptr<I_Set> found = field.FindValue(*key, nullptr, 0);
    std::vector<uint32_t> records;
    if (!found) return records;
    smart_ptr<I_SetIterator> it = found->MakeNewIterator();
    for (uint32_t record = it->FirstItem(); record != 0; record = it->NextItem()) records.push_back(record);
    return records;
  }
  void Update(uint32_t record, char16_t const* name, char const* text) {
    TableEx().put_RecID(record);
    I_Value* value = Field(name).get_ValueForUpdate(kValueAccess_ForUpdate);
    if (text)
      value->put_String(String(text));
    else
      value->put_IsNull(true);
    TableEx().UpdateRecord();
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(CalculatedFields, FormulasOverEveryKindOfColumnComputeEachRecord) {
  struct Case {
    char16_t const* formula;
    uint32_t type;
    uint32_t maxLength;
    Column expected;
  };
  Case const cases[] = {
      {u"i * 2 + 1", kTypeLong, 0, {"5", "NULL", "-5"}},
      {u"d + i", kTypeDouble, 0, {"3.5", "NULL", "-2.75"}},
      {u"i + d", kTypeDouble, 0, {"3.5", "NULL", "-2.75"}},
      {u"d * 2", kTypeDouble, 0, {"3", "NULL", "0.5"}},
      {u"i / 2", kTypeDouble, 0, {"1", "NULL", "-1.5"}},
      {u"s || '!'", kTypeString, 30, {"ab!", "NULL", "xyz!"}},
      {u"UPPER(s)", kTypeString, 20, {"AB", "NULL", "XYZ"}},
      {u"CHAR_LENGTH(s)", kTypeLong, 0, {"2", "NULL", "3"}},
      {u"COALESCE(i, 0)", kTypeLong, 0, {"2", "0", "-3"}},
      {u"CASE WHEN i > 0 THEN 'pos' ELSE 'neg' END", kTypeString, 10, {"pos", "neg", "neg"}},
      {u"i > 0", kTypeBoolean, 0, {"TRUE", "NULL", "FALSE"}},
      {u"i IS NULL OR d < 1", kTypeBoolean, 0, {"FALSE", "TRUE", "TRUE"}},
      // BETWEEN over a NULL operand is false, never NULL.
      {u"i BETWEEN 0 AND 5", kTypeBoolean, 0, {"TRUE", "FALSE", "FALSE"}},
      {u"CAST(i AS VARCHAR(10)) || s", kTypeString, 30, {"2ab", "NULL", "-3xyz"}},
      {u"7", kTypeLong, 0, {"7", "7", "7"}},
  };
  int n = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.formula).getBufferUtf8());
    String const name = String(u"c") + String().setULLong(static_cast<uint64_t>(++n));
    I_FieldEx& field = Calculated(name.c_str(), c.type, c.formula, 0, c.maxLength);
    EXPECT_TRUE(field.get_IsMethod());
    auto* formula = dynamic_cast<Method_SQL*>(field.get_Method().get());
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(formula->get_IsCompiled());
    EXPECT_EQ(Values(field), c.expected);
  }
}

// A type asked of the parsed tree before its names are bound to the table's
// columns must not stay: the bound tree answers by the columns' types.
TEST_F(CalculatedFields, ATypeAskedBeforeBindingFollowsTheColumnsOnceBound) {
  struct Case {
    char16_t const* formula;
    I_ENode::ResultType type;
    std::string first;
  };
  Case const cases[] = {
      {u"d + i", I_ENode::kResult_DOUBLE, "3.5"},     {u"i + d", I_ENode::kResult_DOUBLE, "3.5"},
      {u"i * d - d", I_ENode::kResult_DOUBLE, "1.5"}, {u"(i + 1) * d", I_ENode::kResult_DOUBLE, "4.5"},
      {u"s || i", I_ENode::kResult_STRING, "ab2"},    {u"i + i", I_ENode::kResult_INT, "4"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.formula).getBufferUtf8());
    smart_ptr<I_ENode> node = ParseExpressionText(mDatabase.get(), String(c.formula));
    ASSERT_TRUE(node);
    (void)node->get_ResultType();
    Environment environment(smart_ptr<I_Database>(mDatabase.get()), nullptr, nullptr);
    environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(&Table()))));
    if (smart_ptr<I_ENode> bound = node->Preprocess(&environment)) node = bound;
    EXPECT_EQ(node->get_ResultType(), c.type);
    char16_t const* const like = c.type == I_ENode::kResult_STRING ? u"s"
                                 : c.type == I_ENode::kResult_INT  ? u"i"
                                                                   : u"d";
    smart_ptr<I_Value> value = Field(like).get_Value()->Clone(false);
    EvaluateNodeIntoValue(*value, node.get(), 1, false);
    EXPECT_EQ(Text(*value), c.first);
  }
}

TEST_F(CalculatedFields, AnIndexedCalculatedFieldFindsRecordsByItsValueAndFollowsChanges) {
  I_FieldEx& twice = Calculated(u"twice", kTypeLong, u"i * 2", kFieldFlagIndexed);
  EXPECT_TRUE(twice.get_Indexed());
  EXPECT_EQ(Found(twice, "4"), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Found(twice, "-6"), (std::vector<uint32_t>{3}));

  Update(1, u"i", "5");
  EXPECT_EQ(Values(twice), (Column{"10", "NULL", "-6"}));
  EXPECT_EQ(Found(twice, "10"), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(Found(twice, "4").empty()) << "the old key stayed";

  AddRow("5", "0", "new");
  EXPECT_EQ(Found(twice, "10"), (std::vector<uint32_t>{1, 4}));

  Reopen();
  I_FieldEx& again = Field(u"twice");
  EXPECT_EQ(Found(again, "10"), (std::vector<uint32_t>{1, 4}));
  Update(4, u"i", "1");
  EXPECT_EQ(Found(again, "10"), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Found(again, "2"), (std::vector<uint32_t>{4}));
}

TEST_F(CalculatedFields, FormulasCompileAgainFromTheirTextWhenTheDatabaseOpens) {
  // "early" names a field made after it: it compiles once that field exists,
  // and again after the open, where it loads before the field it reads.
  Calculated(u"early", kTypeDouble, u"late * 10");
  Calculated(u"late", kTypeDouble, u"d + 1");
  Calculated(u"label", kTypeString, u"UPPER(s) || '-' || CAST(i AS VARCHAR(5))", 0, 40);
  Column const early{"25", "NULL", "12.5"};
  Column const label{"AB-2", "NULL", "XYZ--3"};
  EXPECT_EQ(Values(Field(u"early")), early);
  EXPECT_EQ(Values(Field(u"label")), label);

  Reopen();
  EXPECT_EQ(Values(Field(u"early")), early);
  EXPECT_EQ(Values(Field(u"late")), (Column{"2.5", "NULL", "1.25"}));
  EXPECT_EQ(Values(Field(u"label")), label);
  EXPECT_EQ(Field(u"label").get_MethodText(), String(u"UPPER(s) || '-' || CAST(i AS VARCHAR(5))"));
  EXPECT_EQ(test::ErrorOf([&] { TableEx().DropField(smart_ptr<I_Field>(&Field(u"late"))); }),
            ERR_FIELD_METHOD_DEPENDS)
      << "the reopened formula knows the field it reads";
}

TEST_F(CalculatedFields, ABadFormulaTextIsRefusedAndTheOldOneStays) {
  I_FieldEx& field = Calculated(u"f", kTypeLong, u"i + 1");
  struct Case {
    char16_t const* text;
    uint32_t code;
  };
  Case const cases[] = {
      {u"i +", ERR_METHOD_BAD_EXPRESSION},       {u"i i", ERR_METHOD_BAD_EXPRESSION},
      {u"", ERR_METHOD_BAD_EXPRESSION},          {u"missing + 1", ERR_DB_IDENTIFIER_NOT_FOUND},
      {u"other.i", ERR_DB_IDENTIFIER_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(test::ErrorOf([&] { field.put_MethodText(String(c.text)); }), c.code);
    EXPECT_EQ(field.get_MethodText(), String(u"i + 1"));
    EXPECT_EQ(Values(field), (Column{"3", "NULL", "-2"}));
  }
  field.put_MethodText(String(u"i - 1"));
  Reopen();
  EXPECT_EQ(Values(Field(u"f")), (Column{"1", "NULL", "-4"})) << "the new text was stored";
}

TEST_F(CalculatedFields, AFieldMadeWithATextThatDoesNotCompileComputesNullAndSaysSo) {
  test::WarningsCollector warnings;
  I_FieldEx& field = Calculated(u"broken", kTypeLong, u"i +");
  EXPECT_EQ(Values(field), (Column{"NULL", "NULL", "NULL"}));
  std::vector<std::string> const entries = warnings.Entries();
  EXPECT_NE(std::find_if(entries.begin(), entries.end(),
                         [](std::string const& entry) {
                           return entry.find("Method compilation failed - t.broken") != std::string::npos;
                         }),
            entries.end());
}

// Each case makes calculated fields in order; the last one closes a ring (or
// not) and is refused (or kept) with the error of a formula reading itself.
TEST_F(CalculatedFields, AFormulaThatComesBackToItsOwnFieldIsAnErrorHoweverLongTheRing) {
  struct Field {
    char16_t const* name;
    char16_t const* formula;
  };
  struct Case {
    char const* what;
    std::vector<Field> fields;
    bool refused;
  };
  Case const cases[] = {
      {"reads itself", {{u"a", u"a + 1"}}, true},
      {"reads itself inside a function", {{u"a", u"COALESCE(i, a)"}}, true},
      {"two", {{u"a", u"b + 1"}, {u"b", u"a + 1"}}, true},
      {"three", {{u"a", u"b + 1"}, {u"b", u"c + 1"}, {u"c", u"a * 2"}}, true},
      {"four", {{u"a", u"b"}, {u"b", u"c"}, {u"c", u"e"}, {u"e", u"CASE WHEN i > 0 THEN a END"}}, true},
      {"a chain", {{u"a", u"b + 1"}, {u"b", u"c + 1"}, {u"c", u"i"}}, false},
      {"two reading one", {{u"a", u"c + 1"}, {u"b", u"c + a"}, {u"c", u"i"}}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t n = 0; n + 1 < c.fields.size(); ++n)
      Calculated(c.fields[n].name, kTypeLong, c.fields[n].formula);
    Field const& last = c.fields.back();
    if (c.refused) {
      EXPECT_EQ(test::ErrorOf([&] { Calculated(last.name, kTypeLong, last.formula); }),
                ERR_METHOD_BAD_EXPRESSION);
      EXPECT_EQ(TableEx().FindField(String(last.name)), nullptr) << "the refused field stayed";
    } else {
      EXPECT_EQ(Values(Calculated(last.name, kTypeLong, last.formula)).size(), 3u);
    }
    // The next case starts without them: a field goes once no formula reads it.
    for (size_t pass = 0; pass < c.fields.size(); ++pass)
      for (Field const& made : c.fields)
        if (I_Field* field = TableEx().FindField(String(made.name))) {
          // One that a formula still reads goes in a later pass.
          (void)test::ErrorOf([&] { TableEx().DropField(smart_ptr<I_Field>(field)); });
        }
    for (Field const& made : c.fields) EXPECT_EQ(TableEx().FindField(String(made.name)), nullptr);
  }
}

// A ring closed by a new text is refused like a new field, whether the
// other formulas are compiled or not yet.
TEST_F(CalculatedFields, ANewTextThatClosesARingIsRefused) {
  Calculated(u"a", kTypeLong, u"i + 1");
  Calculated(u"b", kTypeLong, u"a + 1");
  Calculated(u"c", kTypeLong, u"b + 1");
  Column const c{"5", "NULL", "0"};
  EXPECT_EQ(Values(Field(u"c")), c);
  for (bool compiled : {true, false}) {
    SCOPED_TRACE(compiled ? "compiled" : "not compiled yet");
    // After the open no formula has been compiled by a use yet.
    if (!compiled) Reopen();
    EXPECT_EQ(test::ErrorOf([&] { Field(u"a").put_MethodText(String(u"c * 2")); }),
              ERR_METHOD_BAD_EXPRESSION);
    EXPECT_EQ(Field(u"a").get_MethodText(), String(u"i + 1"));
    EXPECT_EQ(Values(Field(u"c")), c);
  }
}

// A ring that no formula text closes itself: "a" names a field that does
// not exist yet, and a rename would give that name to a field whose formula
// reads "a". The rename is refused, and nothing changes, before and after
// the open (where "a" loads before the field it reads).
TEST_F(CalculatedFields, ARenameThatWouldCloseARingIsRefused) {
  Calculated(u"a", kTypeLong, u"q + 1");
  Calculated(u"b", kTypeLong, u"a + 1");
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after the open" : "before the open");
    if (reopened) Reopen();
    EXPECT_EQ(test::ErrorOf([&] { Field(u"b").put_Name(String(u"q")); }), ERR_METHOD_BAD_EXPRESSION);
    EXPECT_EQ(TableEx().FindField(String(u"q")), nullptr);
    EXPECT_EQ(Field(u"b").get_Name(), String(u"b"));
    EXPECT_EQ(Values(Field(u"a")), (Column{"NULL", "NULL", "NULL"})) << "\"q\" names no field";
    EXPECT_EQ(Values(Field(u"b")), (Column{"NULL", "NULL", "NULL"}));
  }
  // A field that reads no formula of the ring takes the name, and the
  // waiting formula reads it from then on, also after the open.
  Field(u"i").put_Name(String(u"q"));
  EXPECT_EQ(Values(Field(u"a")), (Column{"3", "NULL", "-2"}));
  Reopen();
  EXPECT_EQ(Values(Field(u"a")), (Column{"3", "NULL", "-2"}));
  EXPECT_EQ(Values(Field(u"b")), (Column{"4", "NULL", "-1"}));
}

// The formulas that name a renamed field name it by its new name in their
// stored text: they compute the same values, before and after the open.
TEST_F(CalculatedFields, FormulasFollowARenamedFieldAcrossTheOpen) {
  Calculated(u"twice", kTypeLong, u"i * 2");
  Calculated(u"label", kTypeString, u"UPPER(s) || '-i-' || CAST(i AS VARCHAR(5))", 0, 40);
  Calculated(u"chain", kTypeLong, u"twice + \"i\"");
  Column const twice{"4", "NULL", "-6"};
  Column const label{"AB-i-2", "NULL", "XYZ-i--3"};
  Column const chain{"6", "NULL", "-9"};
  Field(u"i").put_Name(String(u"count of"));
  Field(u"twice").put_Name(String(u"doubled"));
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after the open" : "before the open");
    if (reopened) Reopen();
    EXPECT_EQ(Field(u"doubled").get_MethodText(), String(u"\"count of\" * 2"));
    EXPECT_EQ(Field(u"label").get_MethodText(),
              String(u"UPPER(s) || '-i-' || CAST(\"count of\" AS VARCHAR(5))"));
    EXPECT_EQ(Field(u"chain").get_MethodText(), String(u"doubled + \"count of\""));
    EXPECT_EQ(Values(Field(u"doubled")), twice);
    EXPECT_EQ(Values(Field(u"label")), label);
    EXPECT_EQ(Values(Field(u"chain")), chain);
  }
  Update(1, u"count of", "10");
  EXPECT_EQ(Values(Field(u"chain")), (Column{"30", "NULL", "-9"}));
}

// The parallel diagnose checks the fields on threads of the pool, without the
// engine lock: formulas that read one another are evaluated by several of
// them at once and must still give every record's own value, so that each
// index agrees with its field as it does in the serial check.
TEST_F(CalculatedFields, TheParallelDiagnoseFindsIndexedFormulasAsTheSerialOneDoes) {
  Calculated(u"twice", kTypeLong, u"i * 2", kFieldFlagIndexed);
  Calculated(u"plusone", kTypeLong, u"twice + 1", kFieldFlagIndexed);
  Calculated(u"summed", kTypeLong, u"plusone + twice", kFieldFlagIndexed);
  Calculated(u"label", kTypeString, u"UPPER(s) || CAST(plusone AS VARCHAR(9))", kFieldFlagIndexed, 40);
  for (int n = 0; n < 400; ++n) AddRow(std::to_string(n).c_str(), "0.5", "x");
  for (bool parallel : {false, true, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    mDatabase->put_DiagnoseMTFlag(parallel);
    EXPECT_TRUE(mDatabase->Diagnose(nullptr, kVerbose_Low));
  }
  EXPECT_EQ(Values(Field(u"summed")).back(), "1597");
  EXPECT_EQ(Values(Field(u"label")).back(), "X799");
}

// What a table does when a calculated field becomes a plain one of another
// type: every record's computed value is copied across, converted.
TEST_F(CalculatedFields, ComputedValuesAreCopiedIntoAPlainFieldOfAnotherType) {
  I_FieldEx& twice = Calculated(u"twice", kTypeLong, u"i * 2");
  Plain(u"text", kTypeString, 10);
  CopyFieldValues(Field(u"text"), twice);
  EXPECT_EQ(Values(Field(u"text")), (Column{"4", "NULL", "-6"}));

  Plain(u"number", kTypeLong);
  Calculated(u"digits", kTypeString, u"CAST(i AS VARCHAR(5)) || '0'", 0, 10);
  CopyFieldValues(Field(u"number"), Field(u"digits"));
  EXPECT_EQ(Values(Field(u"number")), (Column{"20", "NULL", "-30"}));
}

}  // namespace
}  // namespace tqr
