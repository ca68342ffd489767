// Comparisons over the fields of a real table: per record with NULL values,
// a column name resolved at preprocessing, the collation of the database,
// and texts read as dates in the current database's format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "support/error_of.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace comparison_over_fields_test {
namespace {

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
smart_ptr<I_ENode> Text(char16_t const* text) {
  return smart_ptr<I_ENode>(new ENode_Str(String(text)));
}

std::string NameOf(smart_ptr<I_ENode> const& node) {
  auto* func = dynamic_cast<ENode_Func*>(node.get());
  return func ? func->get_DisplayName() : std::string("(none)");
}

class ComparisonOverFields : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    table = NewTable(u"t");
    number = AddField(*table, u"n", kTypeLLong);
    real = AddField(*table, u"d", kTypeDouble);
    text = AddField(*table, u"s", kTypeString, MaxLength(20));
    day = AddField(*table, u"day", kTypeDate);
    Add(1, 1.5, u"apple", 2024);
    Add(2, -0.5, u"Banana", 2023);
    table->SetBlank(kValueAccess_ForAdd);
    for (I_FieldEx* field : {number, real, text, day})
      field->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    records.push_back(table->AddRecord());
  }

  void Add(int64_t n, double d, char16_t const* s, int32_t year) {
    table->SetBlank(kValueAccess_ForAdd);
    number->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(n);
    real->get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(d);
    text->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(s));
    I_Value* date = day->get_ValueForUpdate(kValueAccess_ForAdd);
    static_cast<I_ValueDate*>(date->QueryInterface(kIID_ValueDate))->put_Date(year, 5, 1);
    records.push_back(table->AddRecord());
  }

  smart_ptr<I_ENode> Field(I_FieldEx* field) {
    return MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  }

  // T, F or U for every record, in order.
  std::string PerRecord(I_ENode& predicate) {
    std::string truths;
    for (uint32_t record : records) {
      int32_t const value = predicate.get_Long(record);
      truths += predicate.get_IsNull() ? 'U' : (value != 0 ? 'T' : 'F');
    }
    return truths;
  }

  I_Localizable& DatabaseLocale() {
    return *static_cast<I_Localizable*>(mDatabase->QueryInterface(kIID_Localizable));
  }

  smart_ptr<I_Table> table;
  I_FieldEx* number = nullptr;
  I_FieldEx* real = nullptr;
  I_FieldEx* text = nullptr;
  I_FieldEx* day = nullptr;
  std::vector<uint32_t> records;
};

TEST_F(ComparisonOverFields, EachRecordIsComparedWithItsOwnValues) {
  struct Case {
    char const* name;
    smart_ptr<I_ENode> left;
    smart_ptr<I_ENode> right;
    int32_t op;
    char const* className;
    char const* truths;
  };
  Case const cases[] = {
      {"n > 1", Field(number), Int(1), kPred_Greater, "Greater_Int", "FTU"},
      {"n <= 1", Field(number), Int(1), kPred_LessEqual, "LessEqual_Int", "TFU"},
      {"d < n", Field(real), Field(number), kPred_Less, "Less_Double", "FTU"},
      {"n <> d", Field(number), Field(real), kPred_NotEqual, "NotEqual_Double", "TTU"},
      {"s = 'apple'", Field(text), Text(u"apple"), kPred_Equal, "Equal_Str", "TFU"},
      {"'c' > s", Text(u"c"), Field(text), kPred_Greater, "Greater_Str", "TTU"},
      {"day >= day", Field(day), Field(day), kPred_GreaterEqual, "GreaterEqual_Int", "TTU"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> cmp = MakeCmpPredicate(c.left, c.right, c.op);
    EXPECT_EQ(NameOf(cmp), c.className);
    EXPECT_EQ(PerRecord(*cmp), c.truths);
  }
}

TEST_F(ComparisonOverFields, AColumnNameIsResolvedAtPreprocessingIntoTheTypedComparison) {
  Environment& environment = StatementOver({table});
  smart_ptr<I_ENode> cmp = MakeCmpPredicateNode(kPred_Greater, MakeFieldDescForName(String(u"n")), Int(1));
  EXPECT_EQ(NameOf(cmp), "CmpOp_Desc") << "the name has no type yet";
  smart_ptr<I_ENode> typed = cmp->Preprocess(&environment);
  ASSERT_TRUE(typed);
  EXPECT_EQ(NameOf(typed), "Greater_Int");
  EXPECT_EQ(PerRecord(*typed), "FTU");
  EXPECT_EQ(typed->get_Field(), static_cast<I_Field*>(number)) << "the field the planner searches";
  smart_ptr<ArrayOfENodeRanges> ranges = typed->get_Ranges();
  ASSERT_TRUE(ranges);
  ASSERT_EQ(ranges->get_Count(), 1u);
  EXPECT_EQ(Utf8(ranges->get_ItemAt(1)->get_String()), "(1, +inf)");

  smart_ptr<I_ENode> withNull = MakeCmpPredicateNode(kPred_Equal, MakeFieldDescForName(String(u"n")),
                                                     smart_ptr<I_ENode>(new ENode_Null()));
  EXPECT_EQ(test::ErrorOf([&] { withNull->Preprocess(&environment); }), uint32_t{ERR_WARNING_NULL_COMPARE});
}

TEST_F(ComparisonOverFields, PreprocessedTextComparisonsCollateByTheDatabase) {
  // Strength primary: letter case ignored; for the field's texts and the database's.
  Field(text)->get_Localizable()->put_CollationAttribute(5, 0);
  DatabaseLocale().put_CollationAttribute(5, 0);
  Environment& environment = StatementOver({table});

  smart_ptr<I_ENode> direct = MakeCmpPredicate(Field(text), Text(u"APPLE"), kPred_Equal);
  smart_ptr<I_ENode> resolved = direct->Preprocess(&environment);
  EXPECT_FALSE(resolved) << "a typed comparison stays";
  EXPECT_EQ(PerRecord(*direct), "TFU") << "the field's locale";

  smart_ptr<I_ENode> constants = MakeCmpPredicate(Text(u"b"), Text(u"B"), kPred_Equal);
  EXPECT_EQ(PerRecord(*constants), "FFF") << "not preprocessed: the default collation";
  constants->Preprocess(&environment);
  EXPECT_EQ(PerRecord(*constants), "TTT") << "the database's collation";

  smart_ptr<I_ENode> late =
      MakeCmpPredicateNode(kPred_Equal, MakeFieldDescForName(String(u"s")), Text(u"BANANA"));
  ASSERT_EQ(NameOf(late), "CmpOp_Desc");
  smart_ptr<I_ENode> typed = late->Preprocess(&environment);
  ASSERT_TRUE(typed);
  EXPECT_EQ(NameOf(typed), "Equal_Str");
  EXPECT_EQ(PerRecord(*typed), "FTU") << "made at preprocessing, it collates as if preprocessed";
}

TEST_F(ComparisonOverFields, TextsAgainstDatesAreReadInTheCurrentDatabasesFormat) {
  DTFormat* format = mDatabase->get_DTFormat();
  format->DateFormat = kYMD;
  format->DateSep = u'-';
  I_Database* const previous = GetCurrentDb();
  SetCurrentDb(mDatabase.get());
  struct Restore {
    I_Database* previous;
    ~Restore() { SetCurrentDb(previous); }
  } const restore{previous};

  smart_ptr<I_ENode> cmp = MakeCmpPredicate(Field(day), Text(u"2024-05-01 00:00:00"), kPred_Equal);
  EXPECT_EQ(NameOf(cmp), "Equal_DateTime");
  EXPECT_EQ(PerRecord(*cmp), "TFU");
  smart_ptr<I_ENode> later = MakeCmpPredicate(Field(day), Text(u"2023-06-01 00:00:00"), kPred_Less);
  EXPECT_EQ(PerRecord(*later), "FTU");
  smart_ptr<I_ENode> bad = MakeCmpPredicate(Field(day), Text(u"01.05.2024"), kPred_Equal);
  uint32_t const code = test::ErrorOf([&] { bad->get_Long(records[0]); });
  EXPECT_TRUE(code == ERR_DATETIME_VALUE_NOT_MATCH_FORMAT || code == ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS)
      << std::hex << code;
}

}  // namespace
}  // namespace comparison_over_fields_test
}  // namespace tqr
