// The table of a join is a result table of its database: the database
// counts it from the moment the join makes it, and it leaves the count by
// itself when the last of its holders (the cursor, a prepared statement's
// nodes) lets it go, whatever the order, also after a run that failed part
// way. A database that goes first cuts the tables still held off.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace join_tables_test {
namespace {

class JoinTables : public DefinitionsTest {
 protected:
  void SetUp() override {
    Run("CREATE TABLE a (k LONG, v LONG)");
    Run("CREATE TABLE b (k LONG, w LONG)");
    Run("INSERT INTO a VALUES (1, 5), (2, 6), (NULL, 7)");
    Run("INSERT INTO b VALUES (1, 10), (3, 30), (NULL, 40)");
  }
  Database_imp& Imp() const { return dynamic_cast<Database_imp&>(Kernel()); }
  // The join tables alive, and all result tables the database counts.
  uint32_t Held() const { return Imp().get_HeldResultTableCount(); }
  uint32_t Results() const { return Imp().get_ResultTableCount(); }
  smart_ptr<zsql::I_Cursor> Select(std::string const& sql) const {
    return mConnection->SqlSelect(String(sql.c_str()));
  }
  static std::vector<std::string> Rows(zsql::I_Cursor& cursor) {
    std::vector<std::string> rows;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
      smart_ptr<I_Value> value = cursor.get_Field(1)->get_Value();
      rows.push_back(value->get_IsNull() ? "NULL" : value->get_String().getBufferUtf8());
    }
    return rows;
  }
};

TEST_F(JoinTables, AreCountedWhileACursorShowsThemInAnyOrderOfClosing) {
  uint32_t const results = Results();
  for (bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "first closed first" : "second closed first");
    smart_ptr<zsql::I_Cursor> first = Select("SELECT a.v FROM a JOIN b ON a.k = b.k");
    smart_ptr<zsql::I_Cursor> second = Select("SELECT a.v FROM a, b WHERE a.k *= b.k");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Held(), 2u);
    EXPECT_EQ(Results(), results + 2);
    (firstGoesFirst ? first : second) = nullptr;
    EXPECT_EQ(Held(), 1u);
    (firstGoesFirst ? second : first) = nullptr;
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(Results(), results);
  }
}

// A run that fails after its join table was made leaves none behind: a
// scalar subquery of two rows on the joined rows, a nested join's derived
// table, a grouped join.
TEST_F(JoinTables, ARunThatFailsPartWayLeavesNone) {
  char const* const failing[] = {
      "SELECT a.v FROM a JOIN b ON a.k = b.k WHERE a.v + b.w = (SELECT w FROM b)",
      "SELECT d.v FROM (SELECT a.v, b.w FROM a LEFT JOIN b ON a.k = b.k) AS d WHERE d.v = (SELECT k FROM a)",
      "SELECT a.k, COUNT(*) FROM a FULL JOIN b ON a.k = b.k GROUP BY a.k HAVING COUNT(*) = (SELECT v FROM a)",
  };
  for (char const* sql : failing) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Select(sql), xException);
    EXPECT_EQ(Held(), 0u);
  }
}

// Each run of a prepared statement makes its own join table, which goes
// with the run's cursor; the joined column of USING is read at every run.
TEST_F(JoinTables, APreparedStatementsRunsLeaveNone) {
  smart_ptr<zsql::I_SqlStatement> statement =
      mSql->Create(String(u"SELECT k FROM a FULL JOIN b USING (k) WHERE k >= ? ORDER BY k"));
  struct Run {
    int32_t from;
    std::vector<std::string> rows;
  };
  Run const runs[] = {{1, {"1", "2", "3"}}, {3, {"3"}}, {2, {"2", "3"}}, {9, {}}};
  for (Run const& run : runs) {
    SCOPED_TRACE(run.from);
    statement->BindLong(1, run.from);
    {
      smart_ptr<zsql::I_Cursor> cursor =
          statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
      ASSERT_TRUE(cursor);
      EXPECT_EQ(Held(), 1u);
      EXPECT_EQ(Rows(*cursor), run.rows);
    }
    EXPECT_EQ(Held(), 0u);
  }
  statement = nullptr;
  EXPECT_EQ(Held(), 0u);
}

}  // namespace
}  // namespace join_tables_test
}  // namespace tqr::test
