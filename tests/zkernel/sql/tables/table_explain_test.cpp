// What the EXPLAIN of a statement over one table tells: a planned WHERE that
// searches an index (and finds the rows a scan finds), the steps that shape
// the rows, and the step of an INSERT.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::test {
namespace {

class TableExplain : public SqlSessionTest {
 protected:
  // The first column of every row, and the statement's EXPLAIN text.
  std::vector<int64_t> Run(char16_t const* query, std::string& explain) const {
    smart_ptr<zsql::QueryResult> result =
        mSql->SqlQueryEx(String(query), zsql::kQueryOption_Tunes, zsql::kCursor_Server, zsql::kLock_NoLocks,
                         zsql::kDirection_Random, nullptr);
    explain.clear();
    for (uint32_t i = 1; result->get_Tunes() && i <= result->get_Tunes()->get_Count(); ++i)
      explain += result->get_Tunes()->get_ItemAt(i).getBufferUtf8();
    std::vector<int64_t> values;
    smart_ptr<zsql::I_Cursor> cursor = result->get_AsCursor();
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
      values.push_back(cursor->get_Field(1)->get_Value()->get_LLong());
    return values;
  }
};

TEST_F(TableExplain, AnEqualityUsesTheIndexAndFindsWhatAScanFinds) {
  mSql->SqlExecute(String(u"CREATE TABLE t (f LONG, n LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (5, 1), (3, 2), (5, 3), (NULL, 4), (7, 5)"));
  char16_t const* const queries[] = {u"SELECT n FROM t WHERE f = 5 ORDER BY n",
                                     u"SELECT n FROM t WHERE f >= 3 AND f < 7 ORDER BY n",
                                     u"SELECT n FROM t WHERE 5 = f ORDER BY n"};
  std::vector<std::vector<int64_t>> scanned;
  std::string explain;
  for (char16_t const* query : queries) {
    scanned.push_back(Run(query, explain));
    EXPECT_EQ(explain.find("USES INDEX = TRUE"), std::string::npos) << explain;
  }
  EXPECT_EQ(scanned[0], (std::vector<int64_t>{1, 3}));
  mSql->SqlExecute(String(u"CREATE INDEX i ON t (f)"));
  for (size_t i = 0; i < std::size(queries); ++i) {
    SCOPED_TRACE(String(queries[i]).getBufferUtf8());
    EXPECT_EQ(Run(queries[i], explain), scanned[i]);
    if (i == 0) {
      EXPECT_NE(explain.find("FindValue(5)"), std::string::npos) << explain;
      EXPECT_NE(explain.find("USES INDEX = TRUE"), std::string::npos) << explain;
    }
  }
}

// DISTINCT with ORDER BY sorts once; TABLE is shaped like a query.
TEST_F(TableExplain, EachStepOfAStatementHasItsEntry) {
  struct Case {
    char16_t const* query;
    std::vector<char const*> present;
    std::vector<char const*> absent;
  };
  Case const cases[] = {
      {u"SELECT DISTINCT a FROM t ORDER BY a", {"Single Table Without GROUP BY", "DISTINCT"}, {"ORDER BY :"}},
      {u"SELECT a FROM t ORDER BY a LIMIT 2",
       {"Single Table Without GROUP BY", "ORDER BY", "LIMIT"},
       {"DISTINCT"}},
      {u"TABLE t ORDER BY a LIMIT 1", {"ORDER BY", "LIMIT : TIME"}, {}},
      {u"INSERT INTO t VALUES (9, 9), (8, 8)", {"Insert all values", "ROWS = 2"}, {}},
      {u"INSERT INTO t (a) VALUES (7)", {"Insert some values"}, {}},
      {u"INSERT INTO t DEFAULT VALUES", {"Insert default values"}, {}},
      // The planner's steps name what they search.
      {u"SELECT a FROM t WHERE a = 2 AND b > 1",
       {"FOR t [Table]", "FOR AND [Predicate]", "FOR a [Field]"},
       {}},
      {u"SELECT a FROM t WHERE a = 2 OR b > 1", {"FOR OR [Predicate]", "FOR b [Field]"}, {}},
      {u"SELECT a FROM t WHERE a + b = 3", {"[EXPR]"}, {"FOR  [EXPR]"}},
  };
  mSql->SqlExecute(String(u"CREATE TABLE t (a LONG, b LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (2, 1), (1, 2), (2, 3)"));
  std::string explain;
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.query).getBufferUtf8());
    Run(c.query, explain);
    for (char const* text : c.present)
      EXPECT_NE(explain.find(text), std::string::npos) << text << "\n" << explain;
    for (char const* text : c.absent)
      EXPECT_EQ(explain.find(text), std::string::npos) << text << "\n" << explain;
  }
}

size_t CountOf(std::string const& text, std::string const& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A subquery run as a value has an entry with the rows it gave: the first run
// of each in the statement run, however often a correlated one runs again;
// one inside another's run stands below it.
TEST_F(TableExplain, ASubqueryValueHasAQueryNodeEntry) {
  struct Case {
    char16_t const* query;
    std::vector<char const*> entries;  // the "QueryNode" lines, in order
  };
  Case const cases[] = {
      {u"SELECT a FROM t", {}},
      {u"SELECT (SELECT MAX(a) FROM t) FROM t", {"ROWS = 1"}},
      {u"SELECT (SELECT b FROM t u WHERE u.a = t.a AND u.b = t.b) FROM t", {"ROWS = 1"}},
      {u"SELECT a FROM t WHERE a = (SELECT a FROM t WHERE b = 9)", {"ROWS = 0"}},
      {u"SELECT a FROM t WHERE ARRAY(SELECT b FROM t WHERE b > 1) IS NOT NULL", {"ROWS = 2"}},
      {u"SELECT (SELECT MAX(a) FROM t), (SELECT MIN(b) FROM t) FROM t", {"ROWS = 1", "ROWS = 1"}},
      {u"SELECT (SELECT MAX(a) FROM t WHERE b = (SELECT MIN(b) FROM t)) FROM t", {"ROWS = 1", "ROWS = 1"}},
  };
  mSql->SqlExecute(String(u"CREATE TABLE t (a LONG, b LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (2, 1), (1, 2), (2, 3)"));
  std::string explain;
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.query).getBufferUtf8());
    EXPECT_EQ(Run(c.query, explain).size(),
              std::string(String(c.query).getBufferUtf8()).find("WHERE a =") == std::string::npos ? 3u : 0u);
    EXPECT_EQ(CountOf(explain, "DO QueryNode"), c.entries.size()) << explain;
    size_t at = 0;
    for (char const* rows : c.entries) {
      at = explain.find("DO QueryNode", at);
      ASSERT_NE(at, std::string::npos) << explain;
      size_t const end = explain.find('\n', at);
      EXPECT_NE(explain.substr(at, end - at).find(rows), std::string::npos) << explain;
      ++at;
    }
  }
  // The nested one is a step of the outer one's run: one level deeper.
  Run(u"SELECT (SELECT MAX(a) FROM t WHERE b = (SELECT MIN(b) FROM t)) FROM t", explain);
  size_t const outer = explain.find("DO QueryNode");
  size_t const inner = explain.find("DO QueryNode", outer + 1);
  ASSERT_NE(inner, std::string::npos) << explain;
  auto indentOf = [&explain](size_t at) {
    size_t const start = explain.rfind('\n', at) + 1;
    return explain.find_first_not_of('\t', start) - start;
  };
  EXPECT_GT(indentOf(inner), indentOf(outer)) << explain;
}

// A query over a procedure has its entry, with the rows of the cursor the
// procedure left, followed by the call's own entry.
TEST_F(TableExplain, AQueryOverAProcedureHasItsEntry) {
  mSql->SqlExecute(String(u"CREATE TABLE t (a LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (1), (2), (3)"));
  mSql->SqlExecute(String(u"CREATE PROCEDURE p(k LONG) BEGIN SELECT a FROM t WHERE a >= k; END"));
  struct Case {
    char16_t const* query;
    std::vector<int64_t> rows;
    char const* callRows;
  };
  Case const cases[] = {
      {u"p(2)", {2, 3}, "ROWS = 2"},
      {u"CALL p(3) UNION ALL SELECT 0", {3, 0}, "ROWS = 1"},
      {u"SELECT 0 UNION ALL CALL p(2)", {0, 2, 3}, "ROWS = 2"},
  };
  std::string explain;
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.query).getBufferUtf8());
    EXPECT_EQ(Run(c.query, explain), c.rows);
    size_t const entry = explain.find("Select from SP");
    ASSERT_NE(entry, std::string::npos) << explain;
    std::string const line = explain.substr(entry, explain.find('\n', entry) - entry);
    EXPECT_NE(line.find(c.callRows), std::string::npos) << explain;
    EXPECT_NE(explain.find("CALL PROCEDURE", entry), std::string::npos) << explain;
  }
}

}  // namespace
}  // namespace tqr::test
