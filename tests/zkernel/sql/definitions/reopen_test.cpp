// A database built through SQL opens again with its tables, fields,
// constraints and indexes, and what DROP INDEX took out stays out.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr::test {
namespace {

using Reopening = DefinitionsTest;

struct ConstraintCase {
  char16_t const* table;
  char16_t const* name;
  EConstraintKind kind;
};

void ExpectConstraints(Reopening& test, std::initializer_list<ConstraintCase> cases) {
  for (ConstraintCase const& c : cases) {
    SCOPED_TRACE(String(c.name).getBufferUtf8());
    I_TableEx* table = test.Table(c.table);
    ASSERT_TRUE(table);
    I_Constraint* constraint = DefinitionsTest::Constraints(*table).get_ConstraintByName(String(c.name));
    ASSERT_TRUE(constraint);
    EXPECT_EQ(constraint->get_Kind(), c.kind);
  }
}

TEST_F(Reopening, TablesConstraintsAndIndexesComeBack) {
  Run("CREATE TABLE t (a LONG, b VARCHAR(10) NOT NULL DEFAULT 'z', c LONG, d LONG, PRIMARY KEY (a), "
      "CONSTRAINT ub UNIQUE (b), INDEX (c), UNIQUE (c, d))");
  Run("CREATE INDEX id ON t (d)");
  Run("CREATE TABLE u (x LONG UNIQUE, y TEXT)");
  Reopen();

  ASSERT_TRUE(Table(u"t"));
  ASSERT_TRUE(Table(u"u"));
  I_TableEx& t = *Table(u"t");
  EXPECT_EQ(t.get_FieldCount(), 4);
  EXPECT_FALSE(Field(t, u"b")->get_Nullable());
  EXPECT_EQ(Field(t, u"b")->get_MaxLength(), 10u);
  EXPECT_EQ(std::string(Field(t, u"b")->get_DefaultValue()->get_String().getBufferUtf8()), "z");
  EXPECT_TRUE(Field(t, u"a")->get_Unique());
  EXPECT_TRUE(Field(t, u"b")->get_Unique());
  EXPECT_TRUE(Field(t, u"c")->get_Indexed());
  EXPECT_TRUE(Field(t, u"d")->get_Indexed());
  EXPECT_FALSE(Field(t, u"d")->get_Unique());
  ExpectConstraints(*this, {{u"t", u"PK_t_a", kConstraint_PrimaryKey},
                            {u"t", u"ub", kConstraint_Unique},
                            {u"t", u"I_t_c", kConstraint_Index},
                            {u"t", u"id", kConstraint_Index},
                            {u"t", u"U_t_c_d", kConstraint_Unique},
                            {u"u", u"U_u_x", kConstraint_Unique}});

  // The reopened indexes answer to their names.
  Run("DROP INDEX id ON t");
  Run("DROP INDEX U_t_c_d ON t");
  Run("DROP INDEX ub ON t");
  Reopen();
  I_TableEx& again = *Table(u"t");
  EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(u"id")));
  EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(u"U_t_c_d")));
  EXPECT_FALSE(Constraints(again).get_ConstraintByName(String(u"ub")));
  EXPECT_FALSE(Field(again, u"d")->get_Indexed());
  EXPECT_FALSE(Field(again, u"b")->get_Unique());
  EXPECT_TRUE(Constraints(again).get_ConstraintByName(String(u"PK_t_a")));
  // The names are free again.
  Run("CREATE UNIQUE INDEX ub ON t (b)");
  Run("CREATE INDEX id ON t (d)");
}

// The same database object closed and opened again lists each field index
// once, by its name: DROP INDEX finds the index the open made.
TEST_F(Reopening, AnObjectOpenedAgainFindsItsFieldIndexesByName) {
  Run("CREATE TABLE t (a LONG, d LONG)");
  Run("CREATE INDEX id ON t (d)");
  Run("CREATE UNIQUE INDEX ua ON t (a)");
  uint32_t const indexes = Kernel().get_IndexCount();
  ReopenInPlace();
  EXPECT_EQ(Kernel().get_IndexCount(), indexes);
  Run("DROP INDEX id ON t");
  Run("DROP INDEX ua ON t");
  EXPECT_FALSE(Field(*Table(u"t"), u"d")->get_Indexed());
  EXPECT_FALSE(Field(*Table(u"t"), u"a")->get_Unique());
}

TEST_F(Reopening, AFailedCreateTableLeavesNothingToReopen) {
  EXPECT_THROW(Run("CREATE TABLE t (a LONG, b LONG, UNIQUE (a), UNIQUE (nosuch))"), xException);
  EXPECT_FALSE(Table(u"t"));
  Reopen();
  EXPECT_FALSE(Table(u"t"));
  // Nor does it keep the names its constraints took.
  Run("CREATE TABLE t2 (a LONG, CONSTRAINT U_t_a UNIQUE (a))");
}

}  // namespace
}  // namespace tqr::test
