// The table definitions beside objects SQL cannot make yet: a view of the
// same name makes a new table's name ambiguous, and a constraint cannot take
// the name of an index the kernel named.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/objects/view.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

using CreateTable = DefinitionsTest;

TEST_F(CreateTable, AViewOfTheSameNameMakesTheNameAmbiguous) {
  Kernel().AddView(
      smart_ptr<I_View>(new View(&Kernel(), 1, String(u"v"), String(u"CREATE VIEW v AS SELECT 1"), true)));
  try {
    Run("CREATE TABLE v (a LONG)");
    ADD_FAILURE() << "created";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_DATABASE_AMBIGUOUS_IDENTIFIER));
  }
  EXPECT_FALSE(Table(u"v"));
  Run("CREATE TABLE w (a LONG)");
  EXPECT_TRUE(Table(u"w"));
}

TEST_F(CreateTable, AConstraintCannotTakeTheNameOfAnIndexTheKernelNamed) {
  Run("CREATE TABLE t (a LONG, b LONG)");
  Table(u"t")->CreateField(String(u"c"), kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
  String const kernelNamed = dynamic_cast<I_FieldEx*>(Field(*Table(u"t"), u"c"))->get_IndexName();
  ASSERT_FALSE(kernelNamed.isEmpty());
  for (char const* form : {"CREATE INDEX %s ON t (a)", "CREATE UNIQUE INDEX %s ON t (b)",
                           "ALTER TABLE t ADD CONSTRAINT %s PRIMARY KEY (a)"}) {
    std::string sql = form;
    sql.replace(sql.find("%s"), 2, kernelNamed.getBufferUtf8());
    SCOPED_TRACE(sql);
    try {
      Run(sql);
      ADD_FAILURE() << "made";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INDEX_EXISTS));
    }
  }
  EXPECT_FALSE(Field(*Table(u"t"), u"a")->get_Indexed());
}

}  // namespace
}  // namespace tqr::test
