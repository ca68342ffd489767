// LIKE, ILIKE and REGEX written as formula texts, compiled by the kernel's
// own walker, builders and predicate classes, and evaluated record by record
// over a table on disk: operand order, escapes, varying patterns, NULL
// values, the collation of the subject's field and typed errors.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/formula_table.h"
#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace pattern_formulas_test {
namespace {

constexpr uint32_t kRecords = 5;

class PatternFormulas : public test::FormulaTable {
 protected:
  void SetUp() override {
    OpenDatabase("pattern_formulas.zdb");
    CreateTable();
    mS = AddField(u"s");
    I_FieldEx* p = AddField(u"p");
    I_FieldEx* r = AddField(u"r");
    struct Row {
      char16_t const* s;  // null: NULL
      char16_t const* p;
      char16_t const* r;
    };
    Row const rows[kRecords] = {
        {u"abc", u"a%", u"^a"},       {u"A%c", u"A!%c", u"^x"}, {u"\u00E9t\u00E9", u"_t_", u"^.t.$"},
        {u"\U0001F600", u"__", u"("}, {nullptr, u"%", u"x"},
    };
    for (Row const& row : rows) {
      mTable->SetBlank(kValueAccess_ForAdd);
      Put(mS, row.s);
      Put(p, row.p);
      Put(r, row.r);
      mTable->AddRecord();
    }
  }
  I_FieldEx* AddField(char16_t const* name) { return FormulaTable::AddField(name, kTypeString); }

  static void Put(I_FieldEx* field, char16_t const* text) {
    I_Value* value = field->get_ValueForUpdate(kValueAccess_ForAdd);
    if (text)
      value->put_String(String(text));
    else
      value->put_IsNull(true);
  }

  // "1", "0" or "NULL" for each record.
  static std::vector<std::string> Truths(I_ENode& node) {
    std::vector<std::string> truths;
    for (uint32_t record = 1; record <= kRecords; ++record) {
      int32_t const value = node.get_Long(record);
      truths.push_back(node.get_IsNull() ? "NULL" : (value != 0 ? "1" : "0"));
    }
    return truths;
  }

  // The records a filter keeps: those whose value is not 0.
  static std::vector<uint32_t> Kept(I_ENode& node) {
    std::vector<uint32_t> kept;
    for (uint32_t record = 1; record <= kRecords; ++record)
      if (node.get_Long(record) != 0) kept.push_back(record);
    return kept;
  }

  I_FieldEx* mS = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(PatternFormulas, PatternPredicatesEvaluateRecordByRecord) {
  struct Case {
    char16_t const* text;
    Texts expected;
  };
  Case const cases[] = {
      {u"s LIKE 'a%'", {"1", "0", "0", "0", "NULL"}},
      {u"s NOT LIKE 'a%'", {"0", "1", "1", "1", "NULL"}},
      {u"NOT s LIKE 'a%'", {"0", "1", "1", "1", "NULL"}},
      {u"s LIKE 'A!%c' ESCAPE '!'", {"0", "1", "0", "0", "NULL"}},
      {u"s LIKE 'A!%' ESCAPE '!'", {"0", "0", "0", "0", "NULL"}},
      {u"s LIKE '__'", {"0", "0", "0", "1", "NULL"}},
      {u"s LIKE '___'", {"1", "1", "1", "0", "NULL"}},
      {u"s LIKE '%'", {"1", "1", "1", "1", "NULL"}},
      {u"s LIKE ''", {"0", "0", "0", "0", "NULL"}},
      {u"s LIKE 'A!' ESCAPE '!'", {"0", "0", "0", "0", "NULL"}},
      // A pattern read from the record.
      {u"s LIKE p", {"1", "0", "1", "1", "NULL"}},
      {u"s LIKE p ESCAPE '!'", {"1", "1", "1", "1", "NULL"}},
      {u"s NOT LIKE p ESCAPE '!'", {"0", "0", "0", "0", "NULL"}},
      // Without a field ILIKE ignores letter case all the same.
      {u"'ABC' ILIKE 'abc'", {"1", "1", "1", "1", "1"}},
      {u"'abc' LIKE 'a%'", {"1", "1", "1", "1", "1"}},
      {u"s REGEX '^.$'", {"0", "0", "0", "1", "NULL"}},
      {u"s REGEX 'c$'", {"1", "1", "0", "0", "NULL"}},
      {u"s REGEX ''", {"1", "1", "1", "1", "NULL"}},
      {u"s NOT REGEX 'b'", {"0", "1", "1", "1", "NULL"}},
      {u"NOT s REGEX 'b'", {"0", "1", "1", "1", "NULL"}},
      {u"s REGEX 'b' OR s LIKE '%c'", {"1", "1", "0", "0", "NULL"}},
      {u"'abcdef' REGEX 'cd'", {"1", "1", "1", "1", "1"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text);
    ASSERT_TRUE(node);
    EXPECT_EQ(Truths(*node), c.expected);
  }
}

// A NULL value is UNKNOWN under either form: a filter keeps it neither for
// the predicate nor for its NOT form.
TEST_F(PatternFormulas, AFilterKeepsNoNullValueInEitherForm) {
  for (char16_t const* text : {u"s LIKE 'zz%'", u"s NOT LIKE 'zz%'", u"s ILIKE 'zz%'", u"s NOT ILIKE 'zz%'",
                               u"s REGEX 'zz'", u"s NOT REGEX 'zz'"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(text);
    ASSERT_TRUE(node);
    std::vector<uint32_t> const kept = Kept(*node);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), kRecords), 0);
  }
}

TEST_F(PatternFormulas, ILikeIgnoresCaseAsFarAsTheFieldsCollatorDoes) {
  smart_ptr<I_ENode> field = MakeFieldNode(nullptr, mS, kTriggerReferencing_None);
  field->get_Localizable()->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
  struct Case {
    char16_t const* text;
    Texts expected;
  };
  Case const cases[] = {
      {u"s ILIKE 'ABC'", {"1", "0", "0", "0", "NULL"}},
      {u"s NOT ILIKE 'ABC'", {"0", "1", "1", "1", "NULL"}},
      {u"s ILIKE 'a!%C' ESCAPE '!'", {"0", "1", "0", "0", "NULL"}},
      {u"s ILIKE '\u00C9T\u00C9'", {"0", "0", "1", "0", "NULL"}},
      {u"s ILIKE 'ete'", {"0", "0", "0", "0", "NULL"}},
      {u"s LIKE 'ABC'", {"0", "0", "0", "0", "NULL"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text);
    ASSERT_TRUE(node);
    EXPECT_EQ(Truths(*node), c.expected);
  }
}

TEST_F(PatternFormulas, APatternThatDoesNotCompileIsATypedError) {
  // A constant one is refused before any record is read.
  for (char16_t const* text : {u"s REGEX '('", u"s NOT REGEX '('"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    EXPECT_EQ(test::ErrorOf([&] {
                smart_ptr<I_ENode> node = Compile(text);
                if (node) node->get_Long(1);
              }),
              ERR_METHOD_WRONG_PARAM_VALUE);
  }
  // One read from a record is refused at that record, not before.
  smart_ptr<I_ENode> node = Compile(u"s REGEX r");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_Long(1), 1);
  EXPECT_EQ(node->get_Long(2), 0);
  EXPECT_EQ(node->get_Long(3), 1);
  EXPECT_EQ(test::ErrorOf([&] { node->get_Long(4); }), ERR_METHOD_WRONG_PARAM_VALUE);
  node->get_Long(5);
  EXPECT_TRUE(node->get_IsNull());
}

}  // namespace
}  // namespace pattern_formulas_test
}  // namespace tqr
