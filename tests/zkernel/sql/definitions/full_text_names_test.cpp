// Full-text indexes beside the table definitions: their names are taken for
// key and index constraints, in any case, and DROP INDEX drops one of the
// table's own. Made through the kernel, so that they do not depend on CREATE FTS INDEX.
#include <gtest/gtest.h>

#include <string>

#include "support/fts_test_engine.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

class FullTextNames : public DefinitionsTest {
 protected:
  FullTextNames() {
    Run("CREATE TABLE docs (title VARCHAR(40), n LONG)");
    FtsManager::CreateIndexRequest request;
    request.fields = {smart_ptr<I_Field>(Field(*Table(u"docs"), u"title"))};
    request.name = "Titles";
    FtsManager{smart_ptr<I_TableEx>(Table(u"docs"))}.CreateIndex(request);
  }

  uint32_t CodeOf(std::string const& sql) const {
    try {
      Run(sql);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }

  InstalledFtsEngine mEngine;
};

TEST_F(FullTextNames, AKeyOrIndexConstraintMayNotTakeAFullTextIndexsName) {
  char const* const refused[] = {
      "CREATE INDEX titles ON docs (n)",
      "CREATE UNIQUE INDEX TITLES ON docs (n)",
      "CREATE TABLE other (a LONG, CONSTRAINT tItLeS UNIQUE (a))",
      "ALTER TABLE docs ADD CONSTRAINT titles PRIMARY KEY (n)",
  };
  for (char const* sql : refused) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(CodeOf(sql), static_cast<uint32_t>(ERR_INDEX_EXISTS));
  }
  EXPECT_FALSE(Table(u"other"));
  EXPECT_EQ(CodeOf("CREATE INDEX titles2 ON docs (n)"), 0u);
}

TEST_F(FullTextNames, DropIndexDropsTheTablesFullTextIndexOfThatName) {
  Run("CREATE TABLE other (a LONG)");
  EXPECT_EQ(CodeOf("DROP INDEX titles ON other"), static_cast<uint32_t>(ERR_INDEX_NOT_FOUND));
  EXPECT_EQ(CodeOf("DROP INDEX TITLES ON docs"), 0u);
  EXPECT_FALSE(Table(u"docs")->Fts_HasIndexes());
  EXPECT_EQ(CodeOf("DROP INDEX titles ON docs"), static_cast<uint32_t>(ERR_INDEX_NOT_FOUND));
  // The name is free again.
  EXPECT_EQ(CodeOf("CREATE INDEX titles ON docs (n)"), 0u);
}

}  // namespace
}  // namespace tqr::test
