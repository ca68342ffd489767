// What the table statements report: the schema change flag, and for the
// ALTER TABLE actions that rewrite records the table's record count.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"

namespace tqr::test {
namespace {

class AlterResults : public DefinitionsTest {
 protected:
  AlterResults() {
    Run("CREATE TABLE t (a LONG, b LONG)");
    for (int i = 1; i <= 3; ++i) Run("INSERT INTO t VALUES (" + std::to_string(i) + ", 0)");
  }
};

TEST_F(AlterResults, EachStatementReportsItsChangeAndTheRecordsItRewrote) {
  struct Case {
    char const* sql;
    bool changed;
    // The count reported; -1 when no count is told.
    int64_t count;
  } const cases[] = {
      {"ALTER TABLE t ADD c LONG DEFAULT 1", true, 3},
      {"ALTER TABLE t MODIFY c LLONG", true, 3},
      {"ALTER TABLE t CHANGE c d LLONG", true, 3},
      {"ALTER TABLE t DROP COLUMN d", true, 3},
      {"ALTER TABLE t DROP COLUMN IF EXISTS d", false, -1},
      {"ALTER TABLE t ALTER b SET DEFAULT 2", true, -1},
      {"ALTER TABLE t DROP CONSTRAINT IF EXISTS nosuch", false, -1},
      {"CREATE TABLE IF NOT EXISTS t (x LONG)", false, -1},
      {"CREATE TABLE IF NOT EXISTS t AS SELECT 1", false, -1},
      {"DROP TABLE IF EXISTS nosuch", false, -1},
      {"CREATE TABLE u (x LONG)", true, -1},
      {"DROP TABLE u", true, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    smart_ptr<zsql::QueryResult> result = mConnection->SqlQuery(String(c.sql));
    ASSERT_TRUE(result);
    EXPECT_EQ((result->get_Flags() & zsql::kSchemaWasModified) != 0, c.changed);
    if (c.count >= 0) {
      EXPECT_EQ(result->get_AsULong(), static_cast<uint32_t>(c.count));
    }
  }
}

}  // namespace
}  // namespace tqr::test
