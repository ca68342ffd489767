// A prepared SELECT over one table keeps its result table and cursor between
// runs. What a rerun must keep true: the rows are those of the new binds and
// of the data now, exactly as a fresh query finds them; a cursor its caller
// still holds keeps its rows and locks; a released cursor frees its locks and
// its table as if it had gone; a schema change makes the result anew.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace kept_result_test {
namespace {

using Rows = std::vector<std::string>;

class KeptResult : public SqlSessionTest {
 protected:
  void SetUp() override {
    Exec(u"CREATE TABLE t (k LONG, s VARCHAR(20), v DOUBLE)");
    Exec(u"CREATE INDEX t_k ON t (k)");
    // Key 2 twice, key 4 with NULLs, no key 3.
    Exec(
        u"INSERT INTO t VALUES (1, 'one', 1.5), (2, 'two', 2.5), (2, 'deux', 20.5), (4, NULL, NULL), "
        u"(5, 'five', 5.5), (6, 'six', 6.5)");
  }

  void Exec(char16_t const* text) const { mSql->SqlExecute(String(text)); }

  smart_ptr<zsql::I_SqlStatement> Prepare(char16_t const* text) const { return mSql->Create(String(text)); }

  static smart_ptr<zsql::I_Cursor> Run(zsql::I_SqlStatement& statement, std::vector<int32_t> const& binds,
                                       zsql::ELockType lock = zsql::kLock_NoLocks) {
    for (size_t i = 0; i < binds.size(); ++i) statement.BindLong(static_cast<uint32_t>(i + 1), binds[i]);
    return statement.SqlSelect(zsql::kCursor_Server, lock, zsql::kDirection_Random);
  }
  static Rows RowsOf(zsql::I_SqlStatement& statement, std::vector<int32_t> const& binds) {
    smart_ptr<zsql::I_Cursor> cursor = Run(statement, binds);
    return cursor ? CursorTextRows(*cursor) : Rows{};
  }

  // The same query as a text with the values written in, made anew.
  Rows FreshRows(std::u16string text, std::vector<int32_t> const& binds) const {
    for (int32_t bind : binds) {
      size_t const mark = text.find(u'?');
      std::string const digits = std::to_string(bind);
      text.replace(mark, 1, std::u16string(digits.begin(), digits.end()));
    }
    return QueryRows(text.c_str());
  }
};

// Each query reruns over a table of binds; every run must give what the
// query gives made anew.
TEST_F(KeptResult, RerunsWithNewBindsFindWhatAFreshQueryFinds) {
  struct Case {
    char16_t const* text;
    std::vector<std::vector<int32_t>> binds;
  };
  Case const cases[] = {
      {u"SELECT s, v FROM t WHERE k = ?", {{2}, {1}, {3}, {4}, {2}, {6}, {7}, {1}}},
      {u"SELECT k, s FROM t WHERE k BETWEEN ? AND ? ORDER BY k DESC, s",
       {{1, 4}, {3, 3}, {2, 6}, {6, 1}, {0, 9}}},
      {u"SELECT k FROM t WHERE k >= ? ORDER BY k LIMIT 2", {{5}, {1}, {7}, {2}}},
      {u"SELECT k + ?, s FROM t WHERE k < ? ORDER BY 1", {{10, 3}, {100, 6}, {0, 0}}},
      {u"SELECT * FROM t WHERE k = ? OR s = 'six'", {{2}, {4}, {9}}},
      {u"SELECT DISTINCT k FROM t WHERE k BETWEEN ? AND ?", {{1, 4}, {2, 2}, {3, 3}, {0, 9}}},
      // Lists and bounds of literals are read once: a bind among them is read
      // anew at each run.
      {u"SELECT k, s FROM t WHERE k + 0 IN (10, 11, ?, 12, 13, 14, 15, 16, 17, 18) ORDER BY k, s",
       {{2}, {5}, {3}, {2}}},
      {u"SELECT k, s FROM t WHERE k * 1 BETWEEN ? AND 5 ORDER BY k, s", {{2}, {5}, {1}, {6}}},
      {u"SELECT k FROM t", {{}, {}}},
  };
  for (Case const& c : cases) {
    smart_ptr<zsql::I_SqlStatement> statement = Prepare(c.text);
    for (size_t run = 0; run < c.binds.size(); ++run) {
      SCOPED_TRACE(testing::Message() << String(c.text).getBufferUtf8() << ", run " << run + 1);
      EXPECT_EQ(RowsOf(*statement, c.binds[run]), FreshRows(c.text, c.binds[run]));
    }
  }
}

TEST_F(KeptResult, ARerunSeesRowsChangedSinceTheLastRun) {
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(u"SELECT k, s FROM t WHERE k = ?");
  EXPECT_EQ(RowsOf(*statement, {3}), Rows{});
  Exec(u"INSERT INTO t VALUES (3, 'three', 3.5), (3, NULL, 33.5)");
  EXPECT_EQ(RowsOf(*statement, {3}), (Rows{"3|three", "3|NULL"}));
  Exec(u"UPDATE t SET s = 'trois' WHERE s = 'three'");
  Exec(u"DELETE FROM t WHERE v = 33.5");
  EXPECT_EQ(RowsOf(*statement, {3}), Rows{"3|trois"});
  // The one row of a key, found again by the same key: it is read anew
  // after its record changed, and not found once it went.
  EXPECT_EQ(RowsOf(*statement, {5}), Rows{"5|five"});
  Exec(u"UPDATE t SET s = 'cinq' WHERE k = 5");
  EXPECT_EQ(RowsOf(*statement, {5}), Rows{"5|cinq"});
  Exec(u"DELETE FROM t WHERE k = 5");
  EXPECT_EQ(RowsOf(*statement, {5}), Rows{});
  Exec(u"INSERT INTO t VALUES (5, 'fuenf', 0)");
  EXPECT_EQ(RowsOf(*statement, {5}), Rows{"5|fuenf"});
}

// A NULL bound is equal to no key, not even to the NULL of a row; the next
// bound value finds its rows again.
TEST_F(KeptResult, ARerunAfterANullBindFindsNoRowAndTheNextBindItsRows) {
  Exec(u"INSERT INTO t VALUES (NULL, 'none', 0)");
  char16_t const* const text = u"SELECT s, v FROM t WHERE k = ?";
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(text);
  EXPECT_EQ(RowsOf(*statement, {2}), FreshRows(text, {2}));
  statement->BindNull(1);
  smart_ptr<zsql::I_Cursor> cursor =
      statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  EXPECT_EQ(cursor ? CursorTextRows(*cursor) : Rows{}, Rows{});
  cursor = nullptr;
  EXPECT_EQ(RowsOf(*statement, {4}), FreshRows(text, {4}));
  EXPECT_EQ(RowsOf(*statement, {2}), FreshRows(text, {2}));
}

// The database closes and opens again: a statement made before the close
// is refused, showing nothing it kept; one made after the open reruns over
// the reopened files.
TEST(KeptResultOnDisk, AfterTheDatabaseReopenedOnlyAStatementMadeSinceRunsAndReadsTheNewRows) {
  TempFolder folder;
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
  I_DatabaseEx& kernel = *static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
  kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "kept.zdb").c_str())));
  kernel.Create();
  sql->SqlExecute(String(u"CREATE TABLE t (k LONG, s VARCHAR(10))"));
  sql->SqlExecute(String(u"CREATE INDEX t_k ON t (k)"));
  sql->SqlExecute(String(u"INSERT INTO t VALUES (1, 'one'), (2, 'two')"));
  auto rowsOf = [](zsql::I_SqlStatement& statement, int32_t key) {
    statement.BindLong(1, key);
    smart_ptr<zsql::I_Cursor> cursor =
        statement.SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    return cursor ? CursorTextRows(*cursor) : Rows{};
  };
  String const text(u"SELECT s FROM t WHERE k = ?");
  smart_ptr<zsql::I_SqlStatement> before = sql->Create(text);
  EXPECT_EQ(rowsOf(*before, 2), Rows{"two"});
  kernel.Close();
  kernel.Open();
  sql->SqlExecute(String(u"UPDATE t SET s = 'zwei' WHERE k = 2"));
  EXPECT_EQ(ErrorOf([&] { rowsOf(*before, 2); }), ERR_FEATURE_NOT_SUPPORTED);
  smart_ptr<zsql::I_SqlStatement> after = sql->Create(text);
  EXPECT_EQ(rowsOf(*after, 2), Rows{"zwei"});
  EXPECT_EQ(rowsOf(*after, 1), Rows{"one"});
  EXPECT_EQ(rowsOf(*after, 2), Rows{"zwei"});
  StGlobalEngineLock lock;
  kernel.Close();
}

// A database on disk, where a result of plain columns takes the table a
// last run left and the schema's change counter is kept in its files:
// between two runs of each kept query the schema or the rows change, also
// by a failing statement whose function changed the schema on its way; each
// run answers as the query made anew.
TEST(KeptResultOnDisk, ARerunAfterAChangeFindsWhatAFreshQueryFinds) {
  struct Case {
    char const* name;
    std::vector<char16_t const*> changes;
    // Run after the changes: a statement that fails on the unique key.
    char16_t const* failing = nullptr;
  };
  Case const cases[] = {
      {"the index dropped and rows deleted", {u"DROP INDEX t_k ON t", u"DELETE FROM t WHERE s = 'two'"}},
      {"an index of another column made", {u"CREATE UNIQUE INDEX t_s ON t (s)"}},
      {"the index dropped and made again",
       {u"DROP INDEX t_k ON t", u"INSERT INTO t VALUES (2, 'drei', 0)", u"CREATE INDEX t_k ON t (k)"}},
      {"a column added and another dropped", {u"ALTER TABLE t ADD w LONG", u"ALTER TABLE t DROP COLUMN v"}},
      {"the key column made a real",
       {u"ALTER TABLE t MODIFY k DOUBLE", u"UPDATE t SET k = 2.5 WHERE s = 'two'"}},
      {"the key column made a text",
       {u"ALTER TABLE t MODIFY k VARCHAR(8)", u"UPDATE t SET k = '02' WHERE s = 'two'"}},
      {"a failing statement's function dropped the index",
       {},
       u"INSERT INTO cc SELECT reindexer(x) FROM src"},
      {"every row deleted and others inserted",
       {u"DELETE FROM t", u"INSERT INTO t VALUES (2, 'x', 0), (2, 'y', 0), (1, 'z', 0)"}},
  };
  char16_t const* const queries[] = {u"SELECT s FROM t WHERE k = ?", u"SELECT k, s FROM t WHERE k = ?",
                                     u"SELECT s FROM t WHERE k >= ? ORDER BY s"};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    I_DatabaseEx& kernel = *static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
    kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "kept.zdb").c_str())));
    kernel.Create();
    auto exec = [&](char16_t const* text) { sql->SqlExecute(String(text)); };
    auto rows = [](smart_ptr<zsql::I_Cursor> cursor) { return cursor ? CursorTextRows(*cursor) : Rows{}; };
    auto fresh = [&](char16_t const* query, int32_t key) {
      std::u16string text(query);
      std::string const digits = std::to_string(key);
      text.replace(text.find(u'?'), 1, std::u16string(digits.begin(), digits.end()));
      return rows(sql->SqlSelect(String(text.c_str()), zsql::kCursor_Server, zsql::kLock_NoLocks,
                                 zsql::kDirection_Random));
    };
    auto rerun = [&](zsql::I_SqlStatement& statement, int32_t key) {
      statement.BindLong(1, key);
      return rows(statement.SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random));
    };
    exec(u"CREATE TABLE t (k LONG, s VARCHAR(10), v DOUBLE)");
    exec(u"CREATE INDEX t_k ON t (k)");
    exec(u"INSERT INTO t VALUES (1, 'one', 1.5), (2, 'two', 2.5), (2, 'deux', 20.5), (4, NULL, NULL)");
    exec(u"CREATE TABLE cc (z LONG UNIQUE)");
    exec(u"INSERT INTO cc VALUES (0)");
    exec(u"CREATE TABLE src (x LONG)");
    exec(u"INSERT INTO src VALUES (1), (2)");
    exec(
        u"CREATE FUNCTION reindexer(x LONG) RETURNS LONG BEGIN IF x = 1 THEN EXECUTE IMMEDIATE 'DROP INDEX "
        u"t_k ON "
        u"t'; EXECUTE IMMEDIATE 'CREATE INDEX t_s ON t (s)'; INSERT INTO t VALUES (2, 'zwei', 0); END IF "
        u"RETURN "
        u"x - 2; END");
    std::vector<smart_ptr<zsql::I_SqlStatement>> statements;
    for (char16_t const* query : queries) {
      statements.push_back(sql->Create(String(query)));
      EXPECT_EQ(rerun(*statements.back(), 2), fresh(query, 2));
    }
    for (char16_t const* change : c.changes) exec(change);
    if (c.failing) {
      EXPECT_EQ(ErrorOf([&] { exec(c.failing); }), 0x23503u);
    }
    for (size_t i = 0; i < statements.size(); ++i) {
      SCOPED_TRACE(String(queries[i]).getBufferUtf8());
      for (int32_t key : {2, 1, 2}) EXPECT_EQ(rerun(*statements[i], key), fresh(queries[i], key)) << key;
    }
    statements.clear();
    StGlobalEngineLock lock;
    kernel.Close();
  }
}

// A subquery in the select list is read again at each run, as a fresh query
// reads it.
TEST_F(KeptResult, ASubqueryColumnIsReadAgainAtARerun) {
  char16_t const* const text = u"SELECT k, (SELECT MAX(s) FROM t WHERE k > ?) FROM t WHERE k = ?";
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(text);
  EXPECT_EQ(RowsOf(*statement, {4, 1}), FreshRows(text, {4, 1}));
  Exec(u"INSERT INTO t VALUES (9, 'zzz', 0)");
  EXPECT_EQ(RowsOf(*statement, {4, 1}), FreshRows(text, {4, 1}));
  EXPECT_EQ(RowsOf(*statement, {9, 2}), FreshRows(text, {9, 2}));
}

TEST_F(KeptResult, AReleasedCursorServesTheNextRun) {
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(u"SELECT s FROM t WHERE k = ?");
  zsql::I_Cursor const* first = Run(*statement, {1}).get();
  smart_ptr<zsql::I_Cursor> second = Run(*statement, {2});
  EXPECT_EQ(second.get(), first) << "the released cursor was not reused";
  EXPECT_EQ(CursorTextRows(*second), (Rows{"two", "deux"}));
}

TEST_F(KeptResult, ACursorHeldAcrossARerunKeepsItsRows) {
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(u"SELECT s FROM t WHERE k = ? ORDER BY s");
  smart_ptr<zsql::I_Cursor> held = Run(*statement, {2});
  ASSERT_TRUE(held->NextRecord());
  smart_ptr<zsql::I_Cursor> next = Run(*statement, {5});
  EXPECT_NE(next.get(), held.get());
  EXPECT_EQ(CursorTextRows(*next), Rows{"five"});
  EXPECT_EQ(CursorTextRows(*held), (Rows{"deux", "two"}));
  // Released, the newer one serves the run after; the held one stays.
  next = nullptr;
  EXPECT_EQ(RowsOf(*statement, {6}), Rows{"six"});
  EXPECT_EQ(CursorTextRows(*held), (Rows{"deux", "two"}));
}

TEST_F(KeptResult, ACursorGivenAnotherTableServesNoRerun) {
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(u"SELECT s FROM t WHERE k = ?");
  smart_ptr<zsql::I_Cursor> cursor = Run(*statement, {1});
  smart_ptr<I_Table> other = MakeTable(u"other", {7, 8});
  cursor->put_Table(other);
  cursor = nullptr;
  smart_ptr<zsql::I_Cursor> next = Run(*statement, {2});
  EXPECT_EQ(CursorTextRows(*next), (Rows{"two", "deux"}));
  next = nullptr;
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(other); }), 0u) << "the other table is still held";
}

// A write-locking run: its held cursor locks its rows against another
// writer; a released one frees them until the next run locks its own rows
// again.
TEST_F(KeptResult, AReleasedCursorFreesItsLocksAndARerunLocksAgain) {
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(u"SELECT s FROM t WHERE k = ?");
  auto updateFive = [&] {
    return ErrorOf([&] {
      mSql->SqlSelect(String(u"SELECT s FROM t WHERE k = 5"), zsql::kCursor_Server, zsql::kLock_ReadWrite,
                      zsql::kDirection_Random);
    });
  };
  smart_ptr<zsql::I_Cursor> held = Run(*statement, {5}, zsql::kLock_ReadWrite);
  EXPECT_EQ(updateFive(), 0x70505u) << "the shown row is not locked";
  held = nullptr;
  EXPECT_EQ(updateFive(), 0u) << "a released cursor still locks";
  held = Run(*statement, {1}, zsql::kLock_ReadWrite);
  EXPECT_EQ(updateFive(), 0u) << "the rerun locks the rows of the last run";
  held = Run(*statement, {5}, zsql::kLock_ReadWrite);
  EXPECT_EQ(updateFive(), 0x70505u) << "the rerun does not lock its rows";
  {
    smart_ptr<zsql::I_Cursor> other = Run(*statement, {1}, zsql::kLock_ReadWrite);
    EXPECT_EQ(updateFive(), 0x70505u) << "a rerun freed the locks of a cursor still held";
    EXPECT_EQ(CursorTextRows(*held), Rows{"five"});
  }
  held = nullptr;
  // Another lock type asked: the result is made for it.
  held = Run(*statement, {5}, zsql::kLock_NoLocks);
  EXPECT_EQ(updateFive(), 0u);
}

TEST_F(KeptResult, APreparedStatementDoesNotHoldItsTableOnceItsCursorIsReleased) {
  smart_ptr<zsql::I_SqlStatement> statement = Prepare(u"SELECT s FROM t WHERE k = ?");
  smart_ptr<zsql::I_Cursor> held = Run(*statement, {1});
  smart_ptr<I_Table> table = Kernel().FindTable(String(u"t"));
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(table); }), 0x70508u);
  held = nullptr;
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(table); }), 0u);
  EXPECT_EQ(Kernel().FindTable(String(u"t")), nullptr);
  EXPECT_NE(ErrorOf([&] { Run(*statement, {1}); }), 0u) << "a run over the dropped table";
}

// Between two runs the schema changes; the second run answers on the new
// schema, as a fresh query does.
TEST_F(KeptResult, ASchemaChangeBetweenRunsMakesTheResultAnew) {
  struct Case {
    char16_t const* change;
    char16_t const* query;
    // Run before the statement is made, or null.
    char16_t const* before = nullptr;
  };
  Case const cases[] = {
      {u"DROP INDEX t_k ON t", u"SELECT s, v FROM t WHERE k = ?"},
      {u"CREATE INDEX t_k ON t (k)", u"SELECT s, v FROM t WHERE k = ?", u"DROP INDEX t_k ON t"},
      {u"CREATE INDEX t_s ON t (s)", u"SELECT k FROM t WHERE k = ? OR s = 'one'"},
      {u"ALTER TABLE t ADD w LONG", u"SELECT * FROM t WHERE k = ?"},
      {u"ALTER TABLE t DROP COLUMN v", u"SELECT * FROM t WHERE k = ?"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.change).getBufferUtf8());
    try {
      Exec(u"DROP TABLE t");
      SetUp();
      if (c.before) Exec(c.before);
      smart_ptr<zsql::I_SqlStatement> statement = Prepare(c.query);
      EXPECT_EQ(RowsOf(*statement, {2}), FreshRows(c.query, {2}));
      Exec(c.change);
      EXPECT_EQ(RowsOf(*statement, {2}), FreshRows(c.query, {2}));
      EXPECT_EQ(RowsOf(*statement, {1}), FreshRows(c.query, {1}));
    } catch (xException const& error) {
      ADD_FAILURE() << "error " << std::hex << error.get_ErrorCode() << ": " << error.what();
    }
  }
}

// An environment run again by its owner (as a procedure runs its
// statements): a schema change drops what it kept, the plan included.
TEST_F(KeptResult, AnEnvironmentRunAgainAfterAnIndexWentAnswersWithoutIt) {
  String const text(u"SELECT s FROM t WHERE k = 2 ORDER BY s");
  zsql::SqlEnvironment environment(Sql(), text, nullptr, nullptr);
  zsql::SqlParser parser;
  environment.mNode = parser.ParseSingleCommand(Sql(), text);
  environment.Prepare();
  environment.Execute();
  ASSERT_TRUE(environment.mResultCursor);
  EXPECT_EQ(CursorTextRows(*environment.mResultCursor), (Rows{"deux", "two"}));
  Exec(u"DROP INDEX t_k ON t");
  Exec(u"INSERT INTO t VALUES (2, 'zwei', 0)");
  environment.Execute();
  ASSERT_TRUE(environment.mResultCursor);
  EXPECT_EQ(CursorTextRows(*environment.mResultCursor), (Rows{"deux", "two", "zwei"}));
}

}  // namespace
}  // namespace kept_result_test
}  // namespace tqr::test
