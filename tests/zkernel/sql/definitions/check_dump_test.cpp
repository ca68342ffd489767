// A CHECK written in SQL is stored as its text: an XML dump carries that
// text, and loading the dump makes the check again over the new table.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/database/database_dump.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

class CheckDump : public DefinitionsTest {
 protected:
  uint32_t CodeOf(std::string const& sql) const {
    try {
      Run(sql);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }
  smart_ptr<I_Location> Location(char const* name) const {
    return smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str()));
  }
  tqr::Table& Native(char16_t const* name) const { return dynamic_cast<tqr::Table&>(*Table(name)); }
};

TEST_F(CheckDump, AnSqlCheckTravelsThroughAnXmlDumpAndRefusesTheSameRecords) {
  Run("CREATE TABLE t (a LONG CHECK (a > 0), b LONG, CONSTRAINT ordered CHECK (a < b))");
  Run("INSERT INTO t VALUES (1, 2)");
  Native(u"t").Dump(Location("t.xml"), kDumpXml, kDumpStructureAndRecords, true, kOS_Unix, "UTF-8");
  // Constraint names are the database's: the dumped ones are free once t goes.
  Run("DROP TABLE t");
  Run("CREATE TABLE loaded (a LONG, b LONG)");
  Native(u"loaded").LoadDump(Location("t.xml"), kDumpXml, "UTF-8");
  EXPECT_NE(Constraints(*Table(u"loaded")).get_ConstraintByName(String(u"ordered")), nullptr);
  struct Case {
    char const* sql;
    uint32_t code;
  } const cases[] = {
      {"INSERT INTO loaded VALUES (0, 5)", ERR_CONSTRAINT_CHECK_VIOLATION},
      {"INSERT INTO loaded VALUES (3, 2)", ERR_CONSTRAINT_CHECK_VIOLATION},
      {"INSERT INTO loaded VALUES (3, 4)", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(CodeOf(c.sql), c.code);
  }
  EXPECT_EQ(Native(u"loaded").get_RecordCount(), 2u);
  // The loaded checks survive the database's next open too.
  Reopen();
  EXPECT_EQ(CodeOf("INSERT INTO loaded VALUES (5, 1)"),
            static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
  EXPECT_EQ(CodeOf("INSERT INTO loaded VALUES (-1, 1)"),
            static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
}

}  // namespace
}  // namespace tqr::test

namespace tqr::test {
namespace {

TEST_F(CheckDump, AnSqlCheckComesBackWhenTheDatabaseOpensAgain) {
  Run("CREATE TABLE t (a LONG CHECK (a > 0))");
  Reopen();
  EXPECT_EQ(CodeOf("INSERT INTO t VALUES (0)"), static_cast<uint32_t>(ERR_CONSTRAINT_CHECK_VIOLATION));
}

}  // namespace
}  // namespace tqr::test
