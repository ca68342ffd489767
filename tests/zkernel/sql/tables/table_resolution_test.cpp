// What SQL cannot reach of resolving table names: a second database open in
// the same process, reached by names qualified with its name, through the
// environment's map of other databases; and a context that allows no
// qualified names at all.

#include "zkernel/sql/tables/table_resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace table_resolution_test {
namespace {

using Rows = std::vector<std::string>;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// The fixture's database "sessions" with a table t (1, 2, 8), and a second
// database "other" with its own t (7, 8) and u (8, 9).
class TableResolution : public SqlSessionTest {
 protected:
  TableResolution() {
    mOther = zsql::CreateSqlDatabase(kStorage_RAM, false);
    Other().put_Location(smart_ptr<I_Location>(CreateDiskLocation("other.zdb")));
    Other().Create();
    MakeTable(u"t", {1, 2, 8});
    mOther->SqlExecute(String(u"CREATE TABLE t (n LONG)"));
    mOther->SqlExecute(String(u"INSERT INTO t VALUES (7), (8)"));
    mOther->SqlExecute(String(u"CREATE TABLE u (n LONG)"));
    mOther->SqlExecute(String(u"INSERT INTO u VALUES (8), (9)"));
  }
  ~TableResolution() override {
    StGlobalEngineLock lock;
    if (mOther && Other().get_IsOpen()) Other().Close();
  }

  zsql::I_SqlDatabaseEx* OtherSql() const { return static_cast<zsql::I_SqlDatabaseEx*>(mOther.get()); }
  I_DatabaseEx& Other() const { return *OtherSql()->get_DatabaseObject(); }

  // The statement's environment on the fixture's database, parsed and
  // prepared.
  std::unique_ptr<zsql::SqlEnvironment> Prepared(char16_t const* text) const {
    StGlobalEngineLock lock;
    zsql::SqlEnvironmentList environments;
    zsql::SqlParser parser;
    parser.ParseCommand(Sql(), String(text), nullptr, nullptr, environments, false);
    EXPECT_EQ(environments.size(), 1u);
    environments.front()->Prepare();
    return std::move(environments.front());
  }

  // An environment on the fixture's database that runs nothing: resolution
  // alone.
  zsql::SqlEnvironment Bare() const {
    return zsql::SqlEnvironment(Sql(), String(u"resolve"), nullptr, nullptr);
  }

  smart_ptr<zsql::I_SqlDatabase> mOther;
};

TEST_F(TableResolution, AQualifiedNameReadsTheTableOfTheDatabaseItNames) {
  struct Case {
    char16_t const* query;
    Rows rows;
  };
  Case const cases[] = {
      {u"SELECT n FROM other.t ORDER BY n", {"7", "8"}},
      {u"SELECT n FROM OTHER.u ORDER BY n DESC", {"9", "8"}},
      // The statement's own database by its name, beside the other one's.
      {u"SELECT n FROM sessions.t WHERE n > 1 ORDER BY n", {"2", "8"}},
      {u"SELECT t.n FROM t, Other.u WHERE t.n = u.n", {"8"}},
      {u"SELECT u.n FROM other.u JOIN OTHER.t ON t.n = u.n", {"8"}},
      {u"SELECT COUNT(*) FROM other.t WHERE n IN (SELECT n FROM other.u)", {"1"}},
      // Unqualified, the statement's own database.
      {u"SELECT n FROM t ORDER BY n", {"1", "2", "8"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.query)));
    EXPECT_EQ(QueryRows(c.query), c.rows);
  }
}

// Resolution goes through the map: the first qualified name fills it under
// the upper-cased name, later ones in any letter case use that entry; the
// statement's own database is never held there.
TEST_F(TableResolution, TheEnvironmentKeepsTheOtherDatabasesItsNamesReach) {
  std::unique_ptr<zsql::SqlEnvironment> environment =
      Prepared(u"SELECT u.n FROM other.u JOIN OTHER.t ON t.n = u.n");
  EXPECT_EQ(environment->FindOtherDatabase(String(u"OTHER")), OtherSql());
  EXPECT_EQ(environment->FindOtherDatabase(String(u"other")), nullptr) << "held upper-cased";
  EXPECT_EQ(environment->get_OtherDatabases(), std::vector<zsql::I_SqlDatabaseEx*>{OtherSql()}) << "once";
  EXPECT_TRUE(Prepared(u"SELECT n FROM SESSIONS.t")->get_OtherDatabases().empty()) << "never its own";
  // A nested run of the statement starts with what the outer one reached.
  zsql::SqlEnvironment nested(*environment);
  EXPECT_EQ(nested.FindOtherDatabase(String(u"OTHER")), OtherSql());

  // An entry the map holds is found whatever the register says.
  StGlobalEngineLock lock;
  zsql::SqlEnvironment bare = Bare();
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  EXPECT_EQ(ErrorOf([&] { zsql::ResolveTableOrView(String(u"ALIAS"), bare, String(u"u"), table, view); }),
            uint32_t{ERR_DB_NOT_FOUND});
  bare.AddOtherDatabase(String(u"ALIAS"), smart_ptr<zsql::I_SqlDatabaseEx>(OtherSql()));
  zsql::ResolveTableOrView(String(u"ALIAS"), bare, String(u"u"), table, view);
  ASSERT_TRUE(table);
  EXPECT_EQ(table.get(), Other().FindTable(String(u"u")));
  EXPECT_FALSE(view);
  // Once found, the table counts among what the statement uses.
  EXPECT_EQ(bare.get_GoodsUsed().size(), 1u);
}

TEST_F(TableResolution, NamesOfNoOpenDatabaseAndViewsOfAnotherFail) {
  mOther->SqlExecute(String(u"CREATE VIEW v AS SELECT n FROM t WHERE n > 7"));
  struct Case {
    char16_t const* query;
    uint32_t code;
    char const* message;
  };
  Case const cases[] = {
      {u"SELECT n FROM nosuch.t", ERR_DB_NOT_FOUND, "Database \"NOSUCH\" is not found."},
      {u"SELECT n FROM other.nosuch", ERR_TABLE_NOT_FOUND, "Table \"OTHER.nosuch\" not found."},
      {u"SELECT n FROM other.v", ERR_FEATURE_NOT_SUPPORTED,
       "\"Using view from another database\" is not supported."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.query)));
    try {
      mSql->SqlSelect(String(c.query));
      ADD_FAILURE() << "resolved";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // Through its own database the view reads as any view.
  smart_ptr<zsql::I_Cursor> cursor = mOther->SqlSelect(String(u"SELECT n FROM v"));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(CursorTextRows(*cursor), Rows{"8"});
}

// Where the environment allows no qualified names, every one is refused
// before any database is looked for, the statement's own among them.
TEST_F(TableResolution, AContextWithoutQualifiedNamesRefusesThem) {
  StGlobalEngineLock lock;
  for (char16_t const* qualifier : {u"OTHER", u"SESSIONS", u"NOSUCH"}) {
    SCOPED_TRACE(Utf8(String(qualifier)));
    zsql::SqlEnvironment environment = Bare();
    environment.mQualifiedNamesAllowed = false;
    zsql::AddQualifiedDatabase(environment, String(qualifier));
    EXPECT_EQ(environment.FindOtherDatabase(String(qualifier)), nullptr) << "nothing is taken";
    smart_ptr<I_Table> table;
    smart_ptr<I_View> view;
    try {
      zsql::ResolveTableOrView(String(qualifier), environment, String(u"t"), table, view);
      ADD_FAILURE() << "resolved";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
      EXPECT_EQ(Utf8(error.get_Param(1)),
                "Full name \"" + Utf8(String(qualifier)) + ".t\" is not supported in this context.");
    }
    EXPECT_FALSE(table);
    EXPECT_TRUE(environment.get_GoodsUsed().empty());
    // Unqualified names stay allowed.
    zsql::ResolveTableOrView(String(), environment, String(u"t"), table, view);
    EXPECT_TRUE(table);
  }
}

// A prepared statement keeps what its qualified names reached, and makes it
// anew when the other database's schema changes: a table dropped and made
// again there is read as it is now; once the database has closed, the name
// names no database.
TEST_F(TableResolution, APreparedStatementFollowsTheOtherDatabasesChanges) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT * FROM other.u"));
  auto rows = [&] {
    smart_ptr<zsql::I_Cursor> cursor =
        statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    return cursor ? CursorTextRows(*cursor) : Rows{};
  };
  EXPECT_EQ(rows(), (Rows{"8", "9"}));
  mOther->SqlExecute(String(u"INSERT INTO u VALUES (10)"));
  EXPECT_EQ(rows(), (Rows{"8", "9", "10"})) << "new rows, same schema";
  mOther->SqlExecute(String(u"DROP TABLE u"));
  mOther->SqlExecute(String(u"CREATE TABLE u (m VARCHAR(10), n LONG)"));
  mOther->SqlExecute(String(u"INSERT INTO u VALUES ('a', 5)"));
  EXPECT_EQ(rows(), Rows{"a|5"});
  {
    StGlobalEngineLock lock;
    Other().Close();
  }
  EXPECT_EQ(ErrorOf(rows), uint32_t{ERR_DB_NOT_FOUND});
  // The statement's own database reads on.
  EXPECT_EQ(QueryRows(u"SELECT n FROM sessions.t ORDER BY n"), (Rows{"1", "2", "8"}));
}

}  // namespace
}  // namespace table_resolution_test
}  // namespace tqr::test
