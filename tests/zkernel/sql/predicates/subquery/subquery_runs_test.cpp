// What a subquery keeps between evaluations: an uncorrelated one's result
// serves one run of its statement, never the next; a correlated one is read
// for each outer row. Through a statement object run twice over the same
// prepared tree, with the data changed in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace {

class SubqueryRuns : public SqlSessionTest {
 protected:
  void Execute(char16_t const* text) { mSql->SqlExecute(String(text)); }

  static std::vector<std::string> Rows(zsql::I_Cursor& cursor) {
    std::vector<std::string> rows;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
      smart_ptr<I_Value> value = cursor.get_Field(1)->get_Value();
      rows.push_back(value->get_IsNull() ? "NULL" : std::string(value->get_String().getBufferUtf8()));
    }
    return rows;
  }
  std::vector<std::string> Run(zsql::I_SqlStatement& statement) {
    smart_ptr<zsql::I_Cursor> cursor =
        statement.SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    return cursor ? Rows(*cursor) : std::vector<std::string>{"no cursor"};
  }
};

TEST_F(SubqueryRuns, AnUncorrelatedResultServesOneRunOfTheStatementOnly) {
  Execute(u"CREATE TABLE t (k LONG)");
  Execute(u"INSERT INTO t VALUES (1), (2), (3)");
  // Each case reads a table u<n> of its own: 1 before the rerun, 1 and 3 after.
  struct Case {
    char const* query;
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  Case const cases[] = {
      {"SELECT k FROM t WHERE k IN (SELECT k FROM u%) ORDER BY k", {"1"}, {"1", "3"}},
      {"SELECT k FROM t WHERE k NOT IN (SELECT k FROM u%) ORDER BY k", {"2", "3"}, {"2"}},
      {"SELECT k FROM t WHERE EXISTS (SELECT k FROM u% WHERE k = 3) ORDER BY k", {}, {"1", "2", "3"}},
      {"SELECT k FROM t WHERE k = ANY (SELECT k FROM u%) ORDER BY k", {"1"}, {"1", "3"}},
      {"SELECT (SELECT k FROM u% WHERE k > 1) FROM t WHERE k = 1", {"NULL"}, {"3"}},
  };
  int number = 0;
  for (Case const& c : cases) {
    std::string const table = "u" + std::to_string(++number);
    std::string query(c.query);
    query.replace(query.find('%') - 1, 2, table);
    SCOPED_TRACE(query);
    mSql->SqlExecute(String(("CREATE TABLE " + table + " (k LONG)").c_str()));
    mSql->SqlExecute(String(("INSERT INTO " + table + " VALUES (1)").c_str()));
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(query.c_str()));
    EXPECT_EQ(Run(*statement), c.before);
    mSql->SqlExecute(String(("INSERT INTO " + table + " VALUES (3)").c_str()));
    EXPECT_EQ(Run(*statement), c.after);
  }
}

TEST_F(SubqueryRuns, ACorrelatedSubqueryIsReadForEachOuterRow) {
  Execute(u"CREATE TABLE t1 (k LONG)");
  Execute(u"INSERT INTO t1 VALUES (1), (2), (3)");
  Execute(u"CREATE TABLE t2 (k LONG, w VARCHAR(5))");
  Execute(u"INSERT INTO t2 VALUES (1, 'x'), (3, 'z')");
  // A constant select list does not make it run once. The run again sorts
  // on a column it does not select, as the first did.
  smart_ptr<zsql::I_SqlStatement> statement =
      mSql->Create(String(u"SELECT (SELECT 'y' FROM t2 WHERE t2.k = t1.k) FROM t1 ORDER BY k"));
  EXPECT_EQ(Run(*statement), (std::vector<std::string>{"y", "NULL", "y"}));
  Execute(u"INSERT INTO t2 VALUES (2, 'q')");
  EXPECT_EQ(Run(*statement), (std::vector<std::string>{"y", "y", "y"}));
}

}  // namespace
}  // namespace tqr::test
