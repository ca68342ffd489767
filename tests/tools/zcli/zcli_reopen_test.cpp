// What a database keeps from one run of zcli to the next, where each run is
// a process of its own that opens the file afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace zcli_reopen_test {
namespace {

// A check that calls a stored function holds in every later run: the tables
// load before the functions are typed, and the check is made once they are.
TEST(ZcliReopen, AChecksStoredFunctionHoldsInTheNextRun) {
  ZcliFolder folder;
  auto sql = [&](std::string const& text) {
    return folder.run({"--database=checks.zdb", "--create=true", "--format=csv", "--command=" + text});
  };
  ASSERT_EQ(sql("CREATE FUNCTION twice_of(x LONG) RETURNS LONG BEGIN RETURN x * 2; END").status, 0);
  ProgramRun made = sql(
      "CREATE TABLE c (a LONG, b LONG CHECK (b < twice_of(a)), CONSTRAINT small CHECK (twice_of(a) < 100)); "
      "INSERT INTO c (a, b) VALUES (5, 9)");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(sql("SET PROPERTY Note OF CONSTRAINT c.small TO 'kept'").status, 0);
  EXPECT_EQ(sql("SELECT fld_name FROM (SHOW CHECKS FROM c) AS q").out,
            "fld_name\nCK_c_Constraint_Check\nsmall\n");
  struct Case {
    char const* change;
    int status;
  } const cases[] = {
      {"INSERT INTO c (a, b) VALUES (1, 9)", 1},
      {"INSERT INTO c (a, b) VALUES (60, 9)", 1},
      {"UPDATE c SET b = 11", 1},
      {"INSERT INTO c (a, b) VALUES (6, 9)", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.change);
    ProgramRun const run = sql(c.change);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err.find("0x23504"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(sql("SELECT a, b FROM c ORDER BY a").out, "a,b\n5,9\n6,9\n");
  EXPECT_EQ(sql("GET PROPERTY Note OF CONSTRAINT c.small").out, "Note\nkept\n");
}

}  // namespace
}  // namespace zcli_reopen_test
}  // namespace tqr::test
