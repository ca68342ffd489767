// CALL of the kernel's full-text search procedure over the test engine: what
// SQL texts cannot show without an engine, the cursor of the matches.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fts_test_engine.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::test {
namespace fts_search_call_test {
namespace {

class FtsSearchCall : public DefinitionsTest {
 protected:
  FtsSearchCall() {
    Run("CREATE TABLE docs (title VARCHAR(40))");
    Run("INSERT INTO docs VALUES ('red apple'), ('green pear'), ('red cherry'), ('red plum')");
    Run("CREATE FTS INDEX Titles ON docs (title)");
  }

  // The (RecId, score) rows the CALL's cursor gives, in its order.
  std::vector<std::pair<uint32_t, double>> Rows(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlQuery(String(sql.c_str()))->get_AsCursor();
    std::vector<std::pair<uint32_t, double>> rows;
    EXPECT_TRUE(cursor) << "no cursor: " << sql;
    if (!cursor) return rows;
    EXPECT_EQ(cursor->get_Field(1)->get_Name(), String(u"RecId"));
    EXPECT_EQ(cursor->get_Field(2)->get_Name(), String(u"score"));
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      rows.emplace_back(cursor->get_Field(1)->get_Value()->get_ULong(),
                        cursor->get_Field(2)->get_Value()->get_Double());
    return rows;
  }

  InstalledFtsEngine mEngine;
};

TEST_F(FtsSearchCall, TheCursorHoldsTheMatchesUpToTheLimit) {
  using Rows_t = std::vector<std::pair<uint32_t, double>>;
  struct Case {
    char const* sql;
    Rows_t rows;
  } const cases[] = {
      {"CALL fts_search('titles', 'red')", {{1, 1.0}, {3, 1.0}, {4, 1.0}}},
      {"CALL FTS_SEARCH('TITLES', 'red', 2)", {{1, 1.0}, {3, 1.0}}},
      {"CALL fts_search('titles', 'red', NULL)", {{1, 1.0}, {3, 1.0}, {4, 1.0}}},
      {"CALL fts_search('titles', 'pear', 100000)", {{2, 1.0}}},
      {"CALL fts_search('titles', 'nothing')", {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Rows(c.sql), c.rows);
  }
  // The engine is asked under the catalog's spelling of the index.
  EXPECT_FALSE(mEngine->Calls("search").empty());
}

TEST_F(FtsSearchCall, AnIndexOfNoTableIsNotFound) {
  try {
    Run("CALL fts_search('other', 'red')");
    ADD_FAILURE() << "no error";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_INDEX_NOT_FOUND));
  }
}

// The search read as a table of a query: joined with its table, inside a
// subquery, after the rows changed and after a reopen.
TEST_F(FtsSearchCall, AQueryOverTheSearchSeesTheRowsAsTheyAreNow) {
  auto texts = [this](std::string const& sql) {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(sql.c_str()));
    std::vector<std::string> rows;
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      smart_ptr<I_Value> v = cursor->get_Field(1)->get_Value();
      rows.push_back(v->get_IsNull() ? "NULL" : v->get_String().getBufferUtf8());
    }
    return rows;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts("SELECT RecId FROM (CALL fts_search('titles', 'red')) AS f ORDER BY RecId"),
            (V{"1", "3", "4"}));
  EXPECT_EQ(texts("SELECT d.title FROM (CALL fts_search('titles', 'red')) AS f JOIN docs AS d ON d.RecID = "
                  "f.RecId ORDER BY d.title"),
            (V{"red apple", "red cherry", "red plum"}));
  Run("DELETE FROM docs WHERE title = 'red cherry'");
  Run("UPDATE docs SET title = 'blue plum' WHERE title = 'red plum'");
  EXPECT_EQ(texts("SELECT RecId FROM (CALL fts_search('titles', 'red')) AS f ORDER BY RecId"), (V{"1"}));
  EXPECT_EQ(texts("SELECT COUNT(*) FROM (CALL fts_search('titles', 'plum')) AS f"), (V{"1"}));
  EXPECT_EQ(texts("SELECT d.title FROM docs AS d WHERE d.RecID IN (SELECT RecId FROM (CALL "
                  "fts_search('titles', 'plum')) AS f)"),
            (V{"blue plum"}));
  Run("INSERT INTO docs VALUES ('red wine')");
  EXPECT_EQ(texts("SELECT d.title FROM (CALL fts_search('titles', 'red')) AS f JOIN docs AS d ON d.RecID = "
                  "f.RecId ORDER BY d.title"),
            (V{"red apple", "red wine"}));
  Reopen();
  EXPECT_EQ(texts("SELECT d.title FROM (CALL fts_search('titles', 'red', 1)) AS f JOIN docs AS d ON d.RecID "
                  "= f.RecId"),
            (V{"red apple"}));
}

}  // namespace
}  // namespace fts_search_call_test
}  // namespace tqr::test
