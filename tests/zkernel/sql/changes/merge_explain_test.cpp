// What the EXPLAIN of a MERGE tells, which SQL files cannot see: an entry
// for the join and one for each record an action changed, under the
// action's text.

#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::test {
namespace {

size_t CountOf(std::string const& text, std::string const& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class MergeExplain : public SqlSessionTest {
 protected:
  MergeExplain() {
    mSql->SqlExecute(String(u"CREATE TABLE s (a LONG, b LONG, v LONG)"));
    mSql->SqlExecute(String(u"CREATE TABLE t (a LONG, b LONG, v LONG)"));
    mSql->SqlExecute(String(u"INSERT INTO s VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4)"));
  }
  std::string Explain(char16_t const* statement) const {
    mSql->SqlExecute(String(u"DELETE FROM t"));
    mSql->SqlExecute(String(u"INSERT INTO t VALUES (1, 1, 10), (2, 2, 20), (2, 2, 21), (5, 5, 50)"));
    smart_ptr<zsql::QueryResult> result =
        mSql->SqlQueryEx(String(statement), zsql::kQueryOption_Tunes, zsql::kCursor_Server,
                         zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr);
    std::string explain;
    for (uint32_t i = 1; result->get_Tunes() && i <= result->get_Tunes()->get_Count(); ++i)
      explain += result->get_Tunes()->get_ItemAt(i).getBufferUtf8();
    return explain;
  }
};

TEST_F(MergeExplain, EachRecordActedUponHasAnEntry) {
  struct Case {
    char16_t const* statement;
    size_t updates, inserts, deletes;
  };
  Case const cases[] = {
      {u"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN UPDATE SET v = s.v", 3, 0, 0},
      {u"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN UPDATE SET v = s.v WHEN NOT MATCHED THEN INSERT "
       u"(a, b, v) VALUES (s.a, s.b, s.v) WHEN NOT MATCHED BY SOURCE THEN DELETE",
       3, 2, 1},
      // The pairs that fail the rest of ON run nothing here.
      {u"MERGE INTO t USING s ON t.a = s.a AND t.b = s.b AND t.v > 10 WHEN MATCHED THEN DELETE WHEN NOT "
       u"MATCHED THEN INSERT (a, b, v) VALUES (s.a, s.b, 0) WHEN NOT MATCHED BY SOURCE THEN DELETE",
       0, 0, 3},
      // Under a left outer MERGE they insert.
      {u"MERGE INTO t USING s ON t.a = s.a AND t.b = s.b AND t.v > 10 WHEN NOT MATCHED THEN INSERT (a, b, v) "
       u"VALUES (s.a, s.b, 0)",
       0, 3, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.statement).getBufferUtf8());
    std::string const explain = Explain(c.statement);
    EXPECT_EQ(CountOf(explain, "JOIN algorithm"), 1u) << explain;
    EXPECT_EQ(CountOf(explain, "Update record"), c.updates) << explain;
    EXPECT_EQ(CountOf(explain, "Insert record"), c.inserts) << explain;
    EXPECT_EQ(CountOf(explain, "Delete record"), c.deletes) << explain;
  }
}

}  // namespace
}  // namespace tqr::test
