// What a grouped result shows that SQL files cannot see: the names of its
// columns, and the same statement text run again over changed rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"

namespace tqr::test {
namespace {

class GroupedResults : public SqlSessionTest {
 protected:
  GroupedResults() {
    mSql->SqlExecute(String(u"CREATE TABLE t (g LONG, n LONG)"));
    mSql->SqlExecute(String(u"INSERT INTO t VALUES (1, 1), (1, 2), (2, 3), (2, NULL), (2, 3), (3, 4)"));
  }

  std::vector<std::string> Rows(char16_t const* query) const { return QueryRows(query); }
};

TEST_F(GroupedResults, UnnamedColumnsAreNamedByPosition) {
  smart_ptr<zsql::I_Cursor> cursor =
      mSql->SqlSelect(String(u"SELECT COUNT(*), g AS k, MAX(n) FROM t GROUP BY g"));
  ASSERT_TRUE(cursor);
  ASSERT_EQ(cursor->get_FieldCount(), 3);
  EXPECT_EQ(std::string(cursor->get_Field(1)->get_Name().getBufferUtf8()), "No_name1");
  EXPECT_EQ(std::string(cursor->get_Field(2)->get_Name().getBufferUtf8()), "k");
  EXPECT_EQ(std::string(cursor->get_Field(3)->get_Name().getBufferUtf8()), "No_name3");
  smart_ptr<zsql::I_Cursor> count = mSql->SqlSelect(String(u"SELECT COUNT(*) FROM t"));
  ASSERT_TRUE(count && count->FirstRecord());
  EXPECT_EQ(count->get_RecordCount(), 1u);
  EXPECT_EQ(count->get_Field(1)->get_Value()->get_LLong(), 6);
}

TEST_F(GroupedResults, ARunAgainSeesTheRowsOfItsTime) {
  char16_t const* const queries[] = {
      u"SELECT COUNT(*) FROM t",
      u"SELECT g, COUNT(*), SUM(n), GROUPING(g) FROM t GROUP BY g WITH ROLLUP",
      u"SELECT GROUP_CONCAT(n ORDER BY n DESC) FROM t WHERE g = 2",
  };
  std::vector<std::vector<std::string>> const before = {
      {"6"},
      {"1|2|3|0", "2|3|6|0", "3|1|4|0", "NULL|6|13|1"},
      {"3,3"},
  };
  std::vector<std::vector<std::string>> const after = {
      {"7"},
      {"1|2|3|0", "2|4|16|0", "3|1|4|0", "NULL|7|23|1"},
      {"10,3,3"},
  };
  for (size_t i = 0; i < std::size(queries); ++i) {
    SCOPED_TRACE(String(queries[i]).getBufferUtf8());
    EXPECT_EQ(Rows(queries[i]), before[i]);
    EXPECT_EQ(Rows(queries[i]), before[i]);
  }
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (2, 10)"));
  for (size_t i = 0; i < std::size(queries); ++i) {
    SCOPED_TRACE(String(queries[i]).getBufferUtf8());
    EXPECT_EQ(Rows(queries[i]), after[i]);
  }
}

}  // namespace
}  // namespace tqr::test
