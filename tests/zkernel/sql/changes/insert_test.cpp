// What SQL files cannot see of INSERT: the count a statement reports (which
// adds over the statements of one text), the rows a database built through
// SQL keeps when it is opened again, and the columns it writes once they
// changed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {
namespace {

// An SQL database on disk in a folder of the test's own.
class InsertTest : public ::testing::Test {
 protected:
  InsertTest() { Open(true); }
  ~InsertTest() override { Close(); }

  void Open(bool create) {
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    I_DatabaseEx& kernel = Kernel();
    kernel.put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "insert.zdb").c_str())));
    if (create)
      kernel.Create();
    else
      kernel.Open();
  }
  void Close() {
    StGlobalEngineLock lock;
    if (mSql && Kernel().get_IsOpen()) Kernel().Close();
    mSql = nullptr;
  }
  I_DatabaseEx& Kernel() const {
    return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get())->get_DatabaseObject();
  }
  uint32_t Execute(char16_t const* text) const { return mSql->SqlExecute(String(text)); }
  std::vector<int64_t> Column(char16_t const* query) const {
    std::vector<int64_t> values;
    smart_ptr<zsql::I_Cursor> cursor =
        mSql->SqlSelect(String(query), zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      values.push_back(cursor->get_Field(1)->get_IsNull() ? -1
                                                          : cursor->get_Field(1)->get_Value()->get_LLong());
    return values;
  }
  void MakeTable() const { Execute(u"CREATE TABLE t (a LONG, b LONG)"); }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

TEST_F(InsertTest, TheStatementReportsTheRecordsItAdded) {
  struct Case {
    char16_t const* text;
    uint32_t count;
  };
  Case const cases[] = {
      {u"INSERT INTO t VALUES (1, 2), (3, 4)", 2},
      {u"INSERT INTO t (b) VALUES (5)", 1},
      {u"INSERT INTO t DEFAULT VALUES", 1},
      {u"INSERT INTO t SELECT a, b FROM t WHERE a IS NOT NULL", 2},
      {u"INSERT INTO t SELECT a, b FROM t WHERE a > 100", 0},
      // The counts of one text's statements add up.
      {u"INSERT INTO t VALUES (7, 8); INSERT INTO t (a) VALUES (9), (10)", 3},
      {u"INSERT INTO t VALUES (11, 12) RETURNING a INTO @x", 1},
  };
  MakeTable();
  uint32_t total = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(Execute(c.text), c.count);
    total += c.count;
  }
  EXPECT_EQ(Column(u"SELECT a FROM t").size(), total);
}

TEST_F(InsertTest, ARowTooWideWritesNothing) {
  MakeTable();
  EXPECT_EQ(ErrorOf([&] { Execute(u"INSERT INTO t VALUES (1, 2), (3, 4, 5)"); }), 0x21502u);
  EXPECT_TRUE(Column(u"SELECT a FROM t").empty());
}

TEST_F(InsertTest, ADatabaseBuiltThroughSqlReopensWithItsRows) {
  MakeTable();
  Execute(u"CREATE INDEX ia ON t (a)");
  ASSERT_EQ(Execute(u"INSERT INTO t VALUES (1, 10), (2, 20), (NULL, 30)"), 3u);
  Close();
  Open(false);
  EXPECT_EQ(Column(u"SELECT a FROM t ORDER BY b"), (std::vector<int64_t>{1, 2, -1}));
  EXPECT_EQ(Column(u"SELECT b FROM t WHERE a = 2"), (std::vector<int64_t>{20}));
  // Rows added after the reopening join those kept.
  ASSERT_EQ(Execute(u"INSERT INTO t (a) VALUES (2)"), 1u);
  EXPECT_EQ(Column(u"SELECT b FROM t WHERE a = 2 ORDER BY b"), (std::vector<int64_t>{-1, 20}));
}

// The columns a reopened table reads from its schema, a calculated one
// between stored ones, are those its records are written to.
TEST_F(InsertTest, ATableReopenedAfterColumnChangesWritesItsColumns) {
  MakeTable();
  Execute(u"ALTER TABLE t ADD f LONG METHOD('a * 10')");
  Execute(u"ALTER TABLE t ADD c LONG");
  Execute(u"INSERT INTO t (a, b, c) VALUES (1, 2, 3)");
  Execute(u"ALTER TABLE t DROP COLUMN b");
  Close();
  Open(false);
  ASSERT_EQ(Execute(u"INSERT INTO t (a, c) VALUES (4, 5), (6, 7)"), 2u);
  EXPECT_EQ(Column(u"SELECT a FROM t ORDER BY a"), (std::vector<int64_t>{1, 4, 6}));
  EXPECT_EQ(Column(u"SELECT c FROM t ORDER BY a"), (std::vector<int64_t>{3, 5, 7}));
  EXPECT_EQ(Column(u"SELECT f FROM t ORDER BY a"), (std::vector<int64_t>{10, 40, 60}));
  // A column added after the reopening is written too.
  Execute(u"ALTER TABLE t ADD d LONG");
  Execute(u"INSERT INTO t (a, c, d) VALUES (8, 9, 10)");
  EXPECT_EQ(Column(u"SELECT d FROM t ORDER BY a"), (std::vector<int64_t>{-1, -1, -1, 10}));
  EXPECT_EQ(Column(u"SELECT f FROM t WHERE a = 8"), (std::vector<int64_t>{80}));
}

// TEXT, BLOB and JSON columns are nullable in their storage: their NOT NULL
// is kept by the schema and refuses NULL after the database is opened again.
TEST_F(InsertTest, NotNullOfColumnsKeptInSegmentsHoldsAfterAReopening) {
  Execute(u"CREATE TABLE n (k LONG, t TEXT NOT NULL, b BLOB NOT NULL, j JSON NOT NULL, o TEXT)");
  Execute(u"INSERT INTO n VALUES (1, 'a', x'01', '[1]', NULL)");
  Execute(u"ALTER TABLE n ADD COLUMN d TEXT NOT NULL DEFAULT 'x'");
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("reopening " + std::to_string(pass));
    Close();
    Open(false);
    struct Case {
      char16_t const* text;
      uint32_t error;
    };
    Case const cases[] = {
        {u"INSERT INTO n (k, t, b, j) VALUES (2, NULL, x'02', '[2]')", 0x23501u},
        {u"INSERT INTO n (k, t, b, j) VALUES (2, 'a', NULL, '[2]')", 0x23501u},
        {u"INSERT INTO n (k, t, b, j) VALUES (2, 'a', x'02', NULL)", 0x23501u},
        {u"INSERT INTO n (k, t, b) VALUES (2, 'a', x'02')", 0x23501u},
        {u"UPDATE n SET d = NULL", 0x23501u},
        {u"UPDATE n SET o = NULL", 0u},
    };
    for (Case const& c : cases) {
      SCOPED_TRACE(String(c.text).getBufferUtf8());
      EXPECT_EQ(ErrorOf([&] { Execute(c.text); }), c.error);
    }
    EXPECT_EQ(Column(u"SELECT k FROM n"), (std::vector<int64_t>{1}));
  }
  Execute(u"INSERT INTO n (k, t, b, j) VALUES (3, 'c', x'03', '[3]')");
  EXPECT_EQ(Column(u"SELECT k FROM n WHERE o IS NULL AND d = 'x' ORDER BY k"), (std::vector<int64_t>{1, 3}));
}

// A statement that fails part way leaves the files as they were: a reopened
// database reads the rows of before through its records and its indexes,
// and the keys that the failure took back are free.
TEST_F(InsertTest, AStatementThatFailsPartWayLeavesNothingAfterAReopening) {
  Execute(u"CREATE TABLE t (a LONG UNIQUE, b LONG NOT NULL, s VARCHAR(300) INDEXED, bl BLOB)");
  Execute(u"CREATE TABLE s (a LONG, b LONG)");
  Execute(u"INSERT INTO t VALUES (1, 10, REPEAT('x', 250), x'01'), (2, 20, 'y', NULL)");
  Execute(u"INSERT INTO s VALUES (2, 0), (3, NULL), (4, 40)");
  struct Case {
    char16_t const* text;
    uint32_t error;
  };
  Case const cases[] = {
      {u"INSERT INTO t (a, b, s) VALUES (5, 50, REPEAT('z', 260)), (1, 0, 'y')", 0x23503u},
      // The query's rows are copied before the first is added.
      {u"INSERT INTO t (a, b) SELECT CASE WHEN a = 4 THEN 1 ELSE a + 10 END, "
       u"(SELECT COUNT(*) FROM t AS x WHERE x.a < s.a) FROM s",
       0x23503u},
      {u"INSERT INTO t (a, b, s) VALUES (6, 60, 'y'), (2, 0, REPEAT('u', 280)) "
       u"ON DUPLICATE KEY UPDATE s = VALUE(s), b = NULL",
       0x23501u},
      {u"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN UPDATE SET s = REPEAT('m', 270), bl = x'ff' "
       u"WHEN NOT MATCHED THEN INSERT (a, b, s) VALUES (s.a, s.b, 'y')",
       0x23501u},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { Execute(c.text); }), c.error);
    Close();
    Open(false);
    EXPECT_EQ(Column(u"SELECT b FROM t ORDER BY a"), (std::vector<int64_t>{10, 20}));
    EXPECT_EQ(Column(u"SELECT LENGTH(s) FROM t ORDER BY a"), (std::vector<int64_t>{250, 1}));
    EXPECT_EQ(Column(u"SELECT a FROM t WHERE bl IS NOT NULL"), (std::vector<int64_t>{1}));
    EXPECT_EQ(Column(u"SELECT a FROM t WHERE s = 'y'"), (std::vector<int64_t>{2}));
    EXPECT_EQ(Column(u"SELECT a FROM t WHERE a = 5 OR a = 6 OR a BETWEEN 11 AND 14"), std::vector<int64_t>{});
  }
  EXPECT_EQ(Execute(u"INSERT INTO t (a, b) VALUES (3, 3), (5, 5), (6, 6), (12, 12)"), 4u);
  EXPECT_EQ(Column(u"SELECT a FROM t WHERE s = 'y'"), (std::vector<int64_t>{2}));
}

// The calling thread works for one connection for a scope.
class AsConnection {
 public:
  explicit AsConnection(uint32_t id) { GetClientContext()->ConnectionId = id; }
  ~AsConnection() { GetClientContext()->ConnectionId = 0; }
  AsConnection(AsConnection const&) = delete;
  AsConnection& operator=(AsConnection const&) = delete;
};

// Each connection of a database keeps its own last added record ids: one's
// failed INSERT (with or without a trigger, that is, with or without a
// journal) puts back its own, and leaves the other's as that one added it.
TEST_F(InsertTest, EachConnectionKeepsItsLastRecordIdsThroughAFailedInsert) {
  Execute(u"CREATE TABLE t (a LONG UNIQUE)");
  Execute(u"CREATE TABLE g (a LONG UNIQUE)");
  Execute(u"CREATE TABLE gl (a LONG)");
  Execute(u"CREATE TRIGGER gi AFTER INSERT ON g FOR EACH ROW INSERT INTO gl VALUES (NEW.a)");
  auto ids = [&] {
    return Column(
        u"SELECT LAST_RECID() UNION ALL SELECT LAST_RECID_OF_TABLE('t') UNION ALL SELECT "
        u"LAST_RECID_OF_TABLE('g') "
        u"UNION ALL SELECT LAST_RECID_OF_TABLE('gl')");
  };
  {
    AsConnection first(11);
    Execute(u"INSERT INTO t VALUES (1)");
    Execute(u"INSERT INTO g VALUES (1)");
  }
  {
    AsConnection second(12);
    Execute(u"INSERT INTO t VALUES (2), (3)");
    Execute(u"INSERT INTO g VALUES (2), (3)");
  }
  char16_t const* const failing[] = {u"INSERT INTO t VALUES (4), (1)", u"INSERT INTO g VALUES (4), (1)",
                                     u"INSERT INTO t SELECT a + 10 FROM t UNION ALL SELECT 1"};
  for (char16_t const* text : failing) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    {
      AsConnection first(11);
      EXPECT_EQ(ErrorOf([&] { Execute(text); }), 0x23503u);
      EXPECT_EQ(ids(), (std::vector<int64_t>{1, 1, 1, 1}));
    }
    AsConnection second(12);
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 3, 3, 3}));
  }
}

}  // namespace
}  // namespace tqr::test
