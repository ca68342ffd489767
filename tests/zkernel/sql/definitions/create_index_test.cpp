// CREATE UNIQUE INDEX over records that break it: nothing stays of it, and
// its name is free again. The records are added through the kernel.
#include <gtest/gtest.h>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {
namespace {

using CreateIndex = DefinitionsTest;

TEST_F(CreateIndex, AUniqueIndexTheRecordsBreakLeavesNothingBehind) {
  Run("CREATE TABLE t (a LONG, b LONG)");
  I_TableEx& table = *Table(u"t");
  for (int32_t value : {1, 2, 2}) {
    table.SetBlank(kValueAccess_ForAdd);
    Field(table, u"a")->get_Value()->put_Long(value);
    Field(table, u"b")->get_Value()->put_Long(value);
    table.AddRecord();
  }
  for (char const* sql : {"CREATE UNIQUE INDEX u ON t (a)", "ALTER TABLE t ADD CONSTRAINT u PRIMARY KEY (a)",
                          "CREATE UNIQUE INDEX u ON t (a, b)"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Run(sql), xException);
    EXPECT_FALSE(Constraints(table).get_ConstraintByName(String(u"u")));
    EXPECT_FALSE(Field(table, u"a")->get_Unique());
    EXPECT_FALSE(Field(table, u"a")->get_Indexed());
  }
  // The name is free, on this table and on another.
  Run("CREATE TABLE t2 (x LONG)");
  Run("CREATE UNIQUE INDEX u ON t2 (x)");
  Run("CREATE INDEX v ON t (a)");
  EXPECT_TRUE(Field(table, u"a")->get_Indexed());
  Run("DROP INDEX v ON t");
  EXPECT_FALSE(Field(table, u"a")->get_Indexed());
}

}  // namespace
}  // namespace tqr::test
