// A link trigger whose link was renamed: the rewritten text is what the
// database stores (a dump recreates the trigger from it), and the trigger
// still fires after the database opens again.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::test {
namespace renamed_link_test {
namespace {

class RenamedLink : public DefinitionsTest {
 protected:
  int64_t Value(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlQuery(String(sql.c_str()))->get_AsCursor();
    EXPECT_TRUE(cursor && cursor->FirstRecord()) << "no row: " << sql;
    if (!cursor || !cursor->FirstRecord()) return -1;
    return cursor->get_Field(1)->get_Value()->get_LLong();
  }
  std::string Text(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlQuery(String(sql.c_str()))->get_AsCursor();
    EXPECT_TRUE(cursor && cursor->FirstRecord()) << "no row: " << sql;
    if (!cursor || !cursor->FirstRecord()) return std::string();
    return cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8();
  }
};

TEST_F(RenamedLink, TheStoredTextNamesTheNewLinkAndTheTriggerFiresAfterReopening) {
  Run("CREATE TABLE a (x LONG)");
  Run("CREATE TABLE b (y LONG)");
  Run("CREATE TABLE hist (v LONG)");
  Run("INSERT INTO a VALUES (10), (20)");
  Run("INSERT INTO b VALUES (1), (2)");
  Run("CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY");
  Run("CREATE TRIGGER al AFTER LINK ON l INSERT INTO hist VALUES (NEW.x)");
  Run("ALTER LINK l RENAME AS m");
  Reopen();
  EXPECT_EQ(Text("SELECT fld_text FROM (SHOW TRIGGERS) WHERE fld_name = 'al'"),
            "CREATE TRIGGER al AFTER LINK ON \"m\" INSERT INTO hist VALUES (NEW.x)");
  Run("LINK RECORDS (2) OF a WITH RECORDS (1) OF b");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM hist"), 1);
  EXPECT_EQ(Value("SELECT v FROM hist"), 20);
}

}  // namespace
}  // namespace renamed_link_test
}  // namespace tqr::test
