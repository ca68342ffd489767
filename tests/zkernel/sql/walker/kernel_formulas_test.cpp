// Formula texts compiled with the kernel's own operator, predicate and
// function classes (no recorded stand-ins) and evaluated record by record over
// a real table: the walker, the builders and the node classes agree on
// classes, operand order and three-valued logic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/formula_table.h"

namespace tqr {
namespace {

class KernelFormulas : public test::FormulaTable {
 protected:
  void SetUp() override {
    OpenDatabase("kernel_formulas.zdb");
    CreateTable();
    I_FieldEx* n = AddField(u"n", kTypeLong);
    I_FieldEx* d = AddField(u"d", kTypeDouble);
    I_FieldEx* s = AddField(u"s", kTypeString);
    struct Row {
      int32_t n;
      double d;
      char16_t const* s;
    };
    for (Row const& row : {Row{4, 1.5, u"abc"}, Row{5, 2.5, u"xbz"}}) {
      mTable->SetBlank(kValueAccess_ForAdd);
      n->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(row.n);
      d->get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(row.d);
      s->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.s));
      mTable->AddRecord();
    }
    mTable->SetBlank(kValueAccess_ForAdd);
    for (I_FieldEx* field : {n, d, s}) field->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    mTable->AddRecord();
  }
};

TEST_F(KernelFormulas, TextsEvaluateRecordByRecord) {
  struct Case {
    char16_t const* text;
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      {u"n + 1", {"5", "6", "NULL"}},
      {u"n * 2 - 1", {"7", "9", "NULL"}},
      {u"-n % 3", {"-1", "-2", "NULL"}},
      {u"n = 4", {"1", "0", "NULL"}},
      {u"n <> 4", {"0", "1", "NULL"}},
      {u"NOT n = 4", {"0", "1", "NULL"}},
      // A NULL tested value makes IN and BETWEEN false, not unknown.
      {u"n BETWEEN 4 AND 4", {"1", "0", "0"}},
      {u"n NOT BETWEEN 4 AND 4", {"0", "1", "0"}},
      {u"n IN (5, 6)", {"0", "1", "0"}},
      {u"n NOT IN (5, 6)", {"1", "0", "0"}},
      // A NULL item matches nothing.
      {u"n in (null, 5)", {"0", "1", "0"}},
      {u"n NOT IN (5, NULL)", {"1", "0", "0"}},
      {u"n IS NOT NULL", {"1", "1", "0"}},
      {u"n IS NULL", {"0", "0", "1"}},
      {u"n IS NOT NULL AND n > 4", {"0", "1", "0"}},
      {u"n > 4 OR n IS NULL", {"0", "1", "1"}},
      {u"n > 4 OR d > 2", {"0", "1", "NULL"}},
      {u"CASE WHEN n = 4 THEN 10 ELSE 20 END", {"10", "20", "20"}},
      {u"COALESCE(n, 0)", {"4", "5", "0"}},
      {u"position('b' in s)", {"2", "2", "NULL"}},
      {u"char_length(s)", {"3", "3", "NULL"}},
      {u"upper(s)", {"ABC", "XBZ", "NULL"}},
      {u"upper(s) = 'ABC'", {"1", "0", "NULL"}},
      {u"substring(s from 2 for 1)", {"b", "b", "NULL"}},
      {u"round(d)", {"2", "3", "NULL"}},
      {u"n BETWEEN 5 AND 4", {"0", "0", "0"}},
      {u"trim(both 'a' from s)", {"bc", "xbz", "NULL"}},
      {u"trim(leading 'x' from s)", {"abc", "bz", "NULL"}},
      {u"trim(trailing 'z' from s)", {"abc", "xb", "NULL"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text);
    ASSERT_TRUE(node);
    EXPECT_EQ(RecordTexts(*node), c.expected);
  }
}

// Texts the grammar does not take compile to nothing: TRIM's trim operand
// wants the characters before FROM, and ASYMMETRIC and SIMPLE are names,
// not keywords. A range has no SYMMETRIC
// variant: the walker refuses it rather than read it as the plain range.
TEST_F(KernelFormulas, TextsOutsideTheGrammarCompileToNothing) {
  for (char16_t const* text : {u"trim(both from s)", u"n not between asymmetric 1 and 5",
                               u"n match simple (select n from t)", u"n between symmetric 5 and 4"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    EXPECT_FALSE(Compile(text));
  }
}

// The result type follows the column types once the names are bound.
TEST_F(KernelFormulas, AnOperatorOverColumnsTakesTheirType) {
  smart_ptr<I_ENode> sum = Compile(u"n + d");
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->get_ResultType(), I_ENode::kResult_DOUBLE);
  EXPECT_DOUBLE_EQ(sum->get_Double(1), 5.5);
  smart_ptr<I_ENode> text = Compile(u"s || 'x'");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(RecordTexts(*text), (std::vector<std::string>{"abcx", "xbzx", "NULL"}));
}

// Compiling makes the table's database current for the thread; a database
// that goes away must not stay current, or the next date read by any formula
// on this thread reads freed memory.
TEST_F(KernelFormulas, ADatabaseGoneIsNoLongerCurrent) {
  ASSERT_TRUE(Compile(u"n + 1"));
  I_Database* const compiled = GetCurrentDb();
  ASSERT_NE(compiled, nullptr);
  mTable = nullptr;
  mDatabase->Close();
  mDatabase = nullptr;
  EXPECT_EQ(GetCurrentDb(), nullptr);
}

}  // namespace
}  // namespace tqr
