// Every plan finds what a full scan finds: one table of conditions, each
// planned over the table with indexes and over the one without, compared
// with the condition evaluated record by record, NULLs included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/sql/planner/planner_tables.h"

namespace tqr {
namespace {

class PlanEquivalence : public test::PlannerTables {};

TEST_F(PlanEquivalence, EveryPlanFindsWhatAFullScanFinds) {
  char16_t const* const conditions[] = {
      // field, operator, constant
      u"n = 5",
      u"n = 4",
      u"n <> 5",
      u"n < 5",
      u"n <= 5",
      u"n > 5",
      u"n >= 5",
      u"5 = n",
      u"n = 5.0",
      u"n = 5.5",
      u"n > 5.5",
      u"n >= 5.5",
      u"n < 5000000000",
      u"n = -1",
      u"d = 5",
      u"d > 5",
      u"d <= 5.5",
      u"d = 0.1",
      u"s = 'banana'",
      u"s = 'BANANA'",
      u"s <> 'banana'",
      u"s > 'b'",
      u"s < 'b'",
      u"s = ''",
      u"s >= 'abc'",
      u"s = 'a very long text beyond twenty units'",
      // ranges
      u"n >= 5 AND n < 10",
      u"n > 3 AND n < 3",
      u"n BETWEEN 2 AND 6",
      u"n BETWEEN 6 AND 2",
      u"n NOT BETWEEN 2 AND 6",
      u"d BETWEEN 1 AND 6",
      u"s BETWEEN 'a' AND 'b'",
      // lists
      u"n IN (1, 5, 9)",
      u"n NOT IN (1, 5, 9)",
      u"s IN ('abc', 'xbx')",
      u"s NOT IN ('abc', 'xbx')",
      u"n IN (1, n)",
      // NULL tests
      u"n IS NULL",
      u"n IS NOT NULL",
      u"s IS NULL",
      u"NOT (n IS NULL)",
      // patterns
      u"s LIKE 'b%'",
      u"s LIKE 'B%'",
      u"s NOT LIKE 'b%'",
      u"s LIKE '%b%'",
      u"s LIKE 'a!%b' ESCAPE '!'",
      u"s LIKE 'a\\%b'",
      u"s LIKE '_b_'",
      u"s ILIKE 'b%'",
      u"s NOT ILIKE 'abc'",
      u"s LIKE ''",
      // text functions
      u"left(s, 3) = 'abc'",
      u"left(s, 4) = 'abc'",
      u"right(s, 2) = 'na'",
      u"NOT (left(s, 1) = 'a')",
      // NOT
      u"NOT (n = 5)",
      u"NOT (n + 0 = 5)",
      u"NOT (n > 5 AND d < 8)",
      u"NOT (n > 5 OR s LIKE 'a%')",
      u"NOT (NOT (n = 5))",
      u"NOT (s LIKE 'b%')",
      // AND and OR
      u"n = 5 AND d > 6",
      u"n = 5 AND s LIKE 'x%'",
      u"n = 5 OR d > 8",
      u"n = 5 OR n = 1 OR s = 'berry'",
      u"s LIKE 'b%' AND (1 = 1 OR s LIKE 'a%')",
      u"s LIKE 'b%' AND (1 = 0 OR s LIKE 'B%')",
      u"(n < 3 OR n > 8) AND (s LIKE '%a%' OR s IS NULL)",
      u"n + 0 > 2 OR n + 0 < 0 OR n + 1 = 8",
      u"(n = 5 OR d = 0.5) AND NOT (s = 'abc')",
      u"n = 5 AND n = 6",
      u"n IS NULL OR d IS NULL",
      u"n * 2 = d * 2 OR s = 'apple'",
      // ORs gathered into one search per field
      u"n = 1 OR n = 2 OR n = 5",
      u"n = 1 OR n > 8",
      u"n < 2 OR n >= 9 OR n = 5",
      u"n <= 2 OR n > 7",
      u"n = 1 OR d = 0.5 OR n = 6 OR d > 8",
      u"n = 3 OR n <> 3",
      u"5 = n OR n = 6",
      u"(n = 1 AND (d = 2 OR d > 8)) OR n = 4",
      u"s = 'apple' OR s > 'c' OR s LIKE 'b%'",
      u"NOT (n = 1 OR n = 2 OR n IS NULL)",
      // constant conditions
      u"1 = 1",
      u"1 = 0",
      u"NULL IS NULL",
      u"NOT (1 = 0)",
      u"1 = 1 AND n = 5",
      u"1 = 0 OR n = 5",
      // expressions and two fields
      u"n + 0 = 5",
      u"n = d",
      u"n < d",
      u"d - n > 0",
  };
  for (char16_t const* text : conditions) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    for (bool indexed : {true, false}) {
      SCOPED_TRACE(indexed ? "with indexes" : "without indexes");
      smart_ptr<I_Table> table = indexed ? mIndexed : mPlain;
      smart_ptr<I_ENode> scanned = CompileOver(table, text);
      ASSERT_TRUE(scanned);
      const std::vector<uint32_t> expected = TrueRows(*scanned);
      WhereCondition condition(table, CompileOver(table, text));
      smart_ptr<I_RowSet> found = Resolve(condition);
      EXPECT_EQ(Members(found), expected) << "plan " << PlanShape(condition);
      EXPECT_EQ(Members(Resolve(condition)), expected) << "the plan run again";
    }
  }
}

}  // namespace
}  // namespace tqr
