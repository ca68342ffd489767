// CREATE TABLE beside objects SQL cannot make yet: a view of the same name
// makes the name ambiguous, and nothing is created.
#include <gtest/gtest.h>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/objects/view.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

using CreateTable = DefinitionsTest;

TEST_F(CreateTable, AViewOfTheSameNameMakesTheNameAmbiguous) {
  Kernel().AddView(smart_ptr<I_View>(new View(&Kernel(), 1, String(u"v"), String(u"CREATE VIEW v AS SELECT 1"), true)));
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

}  // namespace
}  // namespace tqr::test
