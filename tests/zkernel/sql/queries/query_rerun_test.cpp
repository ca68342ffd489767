// A statement prepared once and run again reads the rows of each run: the
// queries it holds in FROM (subqueries, WITH names, views, procedure calls)
// and the operands of its set operations keep nothing from the run before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/statements/sql_test_database.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql::test {
namespace {

class Reruns : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char16_t const* name : {u"ta", u"tb", u"tc", u"td", u"te"}) {
      std::u16string const table(name);
      Exec(u"CREATE TABLE " + table + u" (n LONG)");
      Exec(u"INSERT INTO " + table + u" VALUES (1), (2)");
    }
    Exec(u"CREATE VIEW v AS SELECT n FROM tc WHERE n > 1");
    Exec(u"CREATE PROCEDURE pe() BEGIN SELECT n FROM te; END");
  }
  void Exec(std::u16string_view text) {
    mDatabase->SqlExecute(String(text.data(), static_cast<int>(text.size())), smart_ptr<zsql::BindValues>());
  }
  static std::vector<int32_t> Rows(I_Cursor* cursor) {
    std::vector<int32_t> out;
    if (!cursor) return out;
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      out.push_back(cursor->get_Field(1)->get_Value()->get_Long());
    return out;
  }

  SqlTestDatabase mDatabase;
  SqlParser mParser;
};

TEST_F(Reruns, EachRunReadsTheRowsOfItsTime) {
  struct Case {
    std::u16string sql;
    std::u16string table;  // gets a row between the runs
    std::vector<int32_t> first;
    std::vector<int32_t> second;
  };
  Case const cases[] = {
      {u"WITH a (x) AS (SELECT n FROM ta) SELECT x FROM a ORDER BY x", u"ta", {1, 2}, {1, 2, 3}},
      {u"SELECT n FROM (SELECT n FROM tb WHERE n > 1) d ORDER BY n", u"tb", {2}, {2, 3}},
      {u"SELECT n FROM (SELECT n FROM tb) d", u"tb", {1, 2, 3}, {1, 2, 3, 3}},
      {u"WITH a (x) AS (SELECT n FROM ta) SELECT x FROM a", u"ta", {1, 2, 3}, {1, 2, 3, 3}},
      {u"SELECT n FROM v ORDER BY n", u"tc", {2}, {2, 3}},
      {u"SELECT n FROM td EXCEPT SELECT n FROM td WHERE n = 1 ORDER BY 1", u"td", {2}, {2, 3}},
      {u"SELECT n FROM (CALL pe()) d ORDER BY n", u"te", {1, 2}, {1, 2, 3}},
      {u"pe() ORDER BY 1 DESC", u"te", {3, 2, 1}, {3, 3, 2, 1}},
      {u"CALL pe() UNION ALL SELECT 0 ORDER BY 1", u"te", {0, 1, 2, 3, 3}, {0, 1, 2, 3, 3, 3}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.sql.data(), static_cast<int>(c.sql.size())).getBufferUtf8());
    SqlEnvironmentList environments;
    mParser.ParseCommand(mDatabase.get(), String(c.sql.data(), static_cast<int>(c.sql.size())), nullptr,
                         nullptr, environments, false);
    ASSERT_EQ(environments.size(), 1u);
    SqlEnvironment& environment = *environments.front();
    {
      StGlobalEngineLock lock;
      environment.Prepare();
      environment.Execute();
      EXPECT_EQ(Rows(environment.mResultCursor.get()), c.first);
    }
    Exec(u"INSERT INTO " + c.table + u" VALUES (3)");
    {
      StGlobalEngineLock lock;
      environment.Execute();
      EXPECT_EQ(Rows(environment.mResultCursor.get()), c.second);
    }
  }
}

}  // namespace
}  // namespace tqr::zsql::test
