// Several sessions (threads) on one SQL database at once: one changes rows or
// the schema while the others read through texts, prepared statements and
// cursors, cancel, or close the database; also two databases in one process
// and sequences drawn from many threads. Every statement runs whole under the
// engine lock, so a reader sees each change either entirely or not at all.
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace concurrent_sessions_test {
namespace {

std::u16string Utf16(std::string const& text) {
  return std::u16string(text.begin(), text.end());
}

class ConcurrentSessions : public SqlSessionTest {
 protected:
  ~ConcurrentSessions() override { zsql::GetLocalConnection()->put_ActiveDatabase(nullptr); }

  void Execute(std::string const& text) const { mSql->SqlExecute(String(Utf16(text).c_str())); }
  // The numbers from..to into the column n of the table, a statement each.
  void InsertNumbers(std::string const& table, int from, int to) const {
    for (int i = from; i <= to; ++i)
      Execute("INSERT INTO " + table + " (n) VALUES (" + std::to_string(i) + ")");
  }

  // The one row of a query, as "text|text|...".
  std::string Row(char16_t const* text) const {
    std::vector<std::string> const rows = QueryRows(text);
    return rows.size() == 1 ? rows.front() : "rows: " + std::to_string(rows.size());
  }
  std::string Row(std::string const& text) const { return Row(Utf16(text).c_str()); }

  // What `read` gives, or its error as code and message; nothing for an
  // error of the codes that `expected` lists.
  static std::optional<std::string> Answer(std::function<std::string()> const& read,
                                           std::set<uint32_t> const& expected = {}) {
    try {
      return read();
    } catch (xException const& error) {
      if (expected.count(error.get_ErrorCode())) return std::nullopt;
      return std::to_string(error.get_ErrorCode()) + " " + error.get_ErrorString().getBufferUtf8();
    }
  }

  // The rows, or the error code, of a cursor opened before `between` runs.
  static std::vector<std::string> RowsAfter(std::function<smart_ptr<zsql::I_Cursor>()> const& open,
                                            std::function<void()> const& between) {
    smart_ptr<zsql::I_Cursor> cursor = open();
    between();
    try {
      return cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
    } catch (xException const& error) {
      return {"error " + std::to_string(error.get_ErrorCode())};
    }
  }

  // The subqueries over u (a, b) that a cursor's column over t reads, with
  // and without the row of t.
  static constexpr char const* kSubqueriesOverU[] = {
      "(SELECT MAX(b) FROM u)",          "(SELECT SUM(b) FROM u)", "(SELECT b FROM u WHERE a = 2)",
      "(SELECT b FROM u WHERE a = t.n)", "n IN (SELECT b FROM u)", "EXISTS (SELECT 1 FROM u WHERE b = t.n)"};
  // Makes u with two rows; `before` gets the rows of the subquery's column
  // with n over t, read whole, and the answer the rows of a cursor of the
  // same query opened before `between` runs.
  std::vector<std::string> RowsOverUAfter(char const* subquery, std::function<void()> const& between,
                                          std::vector<std::string>& before) const {
    Execute("CREATE TABLE u (a LONG, b LONG)");
    Execute("INSERT INTO u VALUES (1, 2), (2, 5)");
    std::string const query = std::string("SELECT ") + subquery + ", n FROM t";
    auto open = [&] { return mSql->SqlSelect(String(Utf16(query).c_str())); };
    before = RowsAfter(open, [] {});
    return RowsAfter(open, between);
  }

  // Runs every job on a thread of its own, all at once, and waits for them.
  // An exception that leaves a job ends it and is kept, with the job's number,
  // for the test to show; it also ends the jobs that run until mDone.
  void RunTogether(std::vector<std::function<void()>> const& jobs) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); ++i)
      threads.emplace_back([this, i, &jobs] {
        try {
          jobs[i]();
        } catch (xException const& error) {
          Note("job " + std::to_string(i) + " failed " + std::to_string(error.get_ErrorCode()) + ": " +
               error.get_ErrorString().getBufferUtf8());
          mDone = true;
        } catch (std::exception const& error) {
          Note("job " + std::to_string(i) + " failed: " + error.what());
          mDone = true;
        }
      });
    for (std::thread& thread : threads) thread.join();
  }

  // A fault a thread saw; the test ends by showing them all.
  void Note(std::string const& fault) {
    std::lock_guard<std::mutex> guard(mFaultsLock);
    if (mFaults.size() < 20) mFaults.push_back(fault);
  }
  void ExpectNoFaults() const {
    for (std::string const& fault : mFaults) ADD_FAILURE() << fault;
  }

  std::mutex mFaultsLock;
  std::vector<std::string> mFaults;
  // Set by the job that the others wait for when it is through.
  std::atomic<bool> mDone{false};
};

TEST_F(ConcurrentSessions, ReadersOfATableBeingFilledSeeEveryRowOnceAndCountsOnlyGrow) {
  Execute("CREATE TABLE t (n LONG)");
  constexpr int kRows = 150;
  auto reader = [&] {
    int64_t last = 0;
    while (!mDone.load()) {
      std::string const row = Row("SELECT COUNT(*), COUNT(DISTINCT n), MAX(n) FROM t");
      int64_t const count = std::stoll(row);
      // Each INSERT adds the next number: a reader sees 1..count, each once.
      std::string const expected = std::to_string(count) + "|" + std::to_string(count) + "|" +
                                   (count ? std::to_string(count) : "NULL");
      if (row != expected) Note("read " + row);
      if (count < last) Note("the count fell from " + std::to_string(last) + " to " + row);
      last = count;
    }
  };
  RunTogether({[&] {
                 InsertNumbers("t", 1, kRows);
                 mDone = true;
               },
               reader, reader});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*), COUNT(DISTINCT n), MIN(n), MAX(n) FROM t"), "150|150|1|150");
}

TEST_F(ConcurrentSessions, ReadersSeeAnUpdateOrADeleteOfManyRowsWholeOrNotAtAll) {
  Execute("CREATE TABLE t (n LONG, v LONG)");
  constexpr int kRows = 40;
  for (int i = 1; i <= kRows; ++i) Execute("INSERT INTO t VALUES (" + std::to_string(i) + ", 0)");
  // Each round raises every v by one, then deletes one row: after d rounds
  // there are kRows - d rows, all with v = d, or d + 1 mid-round.
  auto reader = [&] {
    while (!mDone.load()) {
      std::string const row = Row("SELECT COUNT(*), MIN(v), MAX(v) FROM t");
      int64_t const deleted = kRows - std::stoll(row);
      std::string const settled =
          std::to_string(kRows - deleted) + "|" + std::to_string(deleted) + "|" + std::to_string(deleted);
      std::string const raised = std::to_string(kRows - deleted) + "|" + std::to_string(deleted + 1) + "|" +
                                 std::to_string(deleted + 1);
      if (row != settled && row != raised) Note("read " + row);
    }
  };
  RunTogether({[&] {
                 for (int i = 1; i < kRows; ++i) {
                   Execute("UPDATE t SET v = v + 1");
                   Execute("DELETE FROM t WHERE n = " + std::to_string(i));
                 }
                 mDone = true;
               },
               reader, reader});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(n), MIN(v), MAX(v) FROM t"), "1|40|39|39");
}

// The schema of the table read changes under the readers (columns, indexes),
// and tables come and go beside it; texts, a prepared statement and SHOW read
// on.
TEST_F(ConcurrentSessions, ReadersOfATableWhoseSchemaChangesGetItsRowsEveryTime) {
  Execute("CREATE TABLE s (n LONG)");
  InsertNumbers("s", 1, 10);
  auto textReader = [&] {
    while (!mDone.load()) {
      std::string const row = Row("SELECT COUNT(*), SUM(n) FROM s WHERE n > 0");
      if (row != "10|55") Note("read " + row);
    }
  };
  auto statementReader = [&] {
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT n FROM s WHERE n = ?"));
    for (int32_t i = 0; !mDone.load(); ++i) {
      int32_t const wanted = i % 10 + 1;
      statement->BindLong(1, wanted);
      smart_ptr<zsql::I_Cursor> cursor =
          statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
      std::vector<std::string> const rows = cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
      if (rows != std::vector<std::string>{std::to_string(wanted)})
        Note("the statement read " + std::to_string(rows.size()) + " rows for " + std::to_string(wanted));
    }
  };
  auto showReader = [&] {
    while (!mDone.load()) {
      std::vector<std::string> const tables = QueryRows(u"SHOW TABLES");
      bool seen = false;
      for (std::string const& table : tables)
        seen = seen || ("|" + table + "|").find("|s|") != std::string::npos;
      if (!seen) Note("SHOW TABLES without s among " + std::to_string(tables.size()));
    }
  };
  RunTogether({[&] {
                 for (int i = 0; i < 12; ++i) {
                   std::string const other = "other" + std::to_string(i);
                   Execute("CREATE TABLE " + other + " (a LONG)");
                   Execute("INSERT INTO " + other + " VALUES (" + std::to_string(i) + ")");
                   Execute("ALTER TABLE s ADD c LONG DEFAULT 3");
                   Execute("CREATE INDEX s_n ON s (n)");
                   Execute("ALTER TABLE s DROP COLUMN c");
                   Execute("DROP INDEX s_n ON s");
                   Execute("DROP TABLE " + other);
                 }
                 mDone = true;
               },
               textReader, statementReader, showReader});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*), SUM(n) FROM s"), "10|55");
}

// Rows go in through texts and a prepared statement while another session
// adds and drops a column and an index of the table: none is lost, and the
// index made afterwards finds them all.
TEST_F(ConcurrentSessions, WritersIntoATableWhoseSchemaChangesLoseNoRow) {
  Execute("CREATE TABLE s (n LONG)");
  constexpr int kRows = 60;
  std::atomic<int> writing{2};
  auto textWriter = [&] {
    InsertNumbers("s", 1, kRows);
    --writing;
  };
  auto statementWriter = [&] {
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"INSERT INTO s (n) VALUES (?)"));
    for (int32_t i = 1; i <= kRows; ++i) {
      statement->BindLong(1, 1000 + i);
      statement->SqlExecute();
    }
    --writing;
  };
  RunTogether({textWriter, statementWriter, [&] {
                 while (writing.load() > 0 && !mDone.load()) {
                   Execute("ALTER TABLE s ADD c LONG DEFAULT 3");
                   Execute("CREATE INDEX s_n ON s (n)");
                   Execute("ALTER TABLE s DROP COLUMN c");
                   Execute("DROP INDEX s_n ON s");
                 }
               }});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*), COUNT(DISTINCT n) FROM s"), "120|120");
  Execute("CREATE INDEX s_n ON s (n)");
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(n), MAX(n) FROM s WHERE n <= 60"), "60|1|60");
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(n), MAX(n) FROM s WHERE n > 1000"), "60|1001|1060");
}

// The table that other sessions write and read is dropped and made again
// under them: each of their statements runs on the table that exists when it
// starts, or fails because there is none.
TEST_F(ConcurrentSessions, SessionsOnATableDroppedAndMadeAgainRunOrFindNoTable) {
  Execute("CREATE TABLE x (n LONG)");
  auto expectRunsOrNoTable = [&](char const* what, auto const& call) {
    uint32_t const error = ErrorOf(call);
    if (error && error != ERR_TABLE_NOT_FOUND) Note(std::string(what) + " failed " + std::to_string(error));
  };
  auto writer = [&] {
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"INSERT INTO x (n) VALUES (?)"));
    for (int32_t i = 0; !mDone.load(); ++i) {
      statement->BindLong(1, i);
      expectRunsOrNoTable("the prepared INSERT", [&] { statement->SqlExecute(); });
      expectRunsOrNoTable("the INSERT", [&] { Execute("INSERT INTO x (n) VALUES (1)"); });
    }
  };
  auto reader = [&] {
    while (!mDone.load())
      expectRunsOrNoTable("the SELECT", [&] {
        std::string const row = Row("SELECT COUNT(*), COUNT(n) FROM x");
        if (row.find('|') == std::string::npos ||
            row.substr(0, row.find('|')) != row.substr(row.find('|') + 1))
          Note("read " + row);
      });
  };
  RunTogether({writer, reader, [&] {
                 for (int i = 0; i < 15; ++i) {
                   Execute("DROP TABLE x");
                   Execute("CREATE TABLE x (n LONG)");
                 }
                 mDone = true;
               }});
  ExpectNoFaults();
  Execute("INSERT INTO x (n) VALUES (-7)");
  EXPECT_EQ(Row("SELECT COUNT(*) FROM x WHERE n = -7"), "1");
}

// Texts of many kinds parse and fail on several threads at once: each thread
// gets its own answer and its own error with its message.
TEST_F(ConcurrentSessions, TextsParsedAndFailingOnManyThreadsGetTheirOwnAnswersAndErrors) {
  Execute("CREATE TABLE t (n LONG, s VARCHAR(10))");
  Execute("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
  struct Case {
    char16_t const* text;
    std::string answer;  // the row, or the error code and message
  };
  std::vector<Case> const cases = {
      {u"SELECT s FROM t WHERE n = 2", "two"},
      {u"SELECT UPPER(s) || '!' FROM t WHERE s LIKE 'o%'", "ONE!"},
      {u"SELECT CAST('2024-02-29' AS DATE), CAST(n AS VARCHAR(5)) || s FROM t WHERE n = 1",
       "02/29/2024|1one"},
      {u"SELECT COUNT(*) FROM t WHERE n IN (SELECT n FROM t WHERE n > 1)", "1"},
      {u"SELEKT 1", "error"},
      {u"SELECT * FROM nosuch", "error"},
      {u"SELECT nosuch FROM t", "error"},
      {u"INSERT INTO t (n) VALUES ('x', 2)", "error"},
  };
  // What each text gives alone is what it must give on every thread.
  auto answerOf = [&](Case const& one) { return *Answer([&] { return Row(one.text); }); };
  std::vector<std::string> alone;
  for (Case const& one : cases) {
    alone.push_back(answerOf(one));
    if (one.answer != "error")
      EXPECT_EQ(alone.back(), one.answer);
    else
      EXPECT_NE(alone.back().find(' '), std::string::npos) << alone.back();
  }
  std::vector<std::function<void()>> jobs;
  for (size_t t = 0; t < 4; ++t)
    jobs.push_back([&, t] {
      for (size_t i = 0; i < 12 * cases.size(); ++i) {
        size_t const c = (i + 3 * t) % cases.size();
        std::string const answer = answerOf(cases[c]);
        if (answer != alone[c]) Note(std::string("got ") + answer + " instead of " + alone[c]);
      }
    });
  RunTogether(jobs);
  ExpectNoFaults();
}

// The column that other sessions read is dropped and added again, with an
// index, under them: texts with binds (whose plans the database keeps),
// texts without and a prepared statement each read what the column holds,
// or fail because it is gone.
TEST_F(ConcurrentSessions, SessionsReadingAColumnDroppedAndAddedAgainReadItOrFindNoColumn) {
  Execute("CREATE TABLE s (n LONG)");
  InsertNumbers("s", 1, 10);
  auto dropAndAdd = [&] {
    Execute("ALTER TABLE s DROP COLUMN c");
    Execute("ALTER TABLE s ADD c LONG DEFAULT 5");
    Execute("CREATE INDEX s_c ON s (c)");
  };
  Execute("ALTER TABLE s ADD c LONG DEFAULT 5");
  dropAndAdd();
  std::string const alone = Row("SELECT c FROM s WHERE n = 3");
  auto expect = [&](char const* what, std::function<std::string()> const& read) {
    // The column is gone when the statement starts, or when its cursor
    // reads the row.
    std::optional<std::string> const answer =
        Answer(read, {ERR_DB_IDENTIFIER_NOT_FOUND, ERR_FIELD_NOT_FOUND, ERR_FEATURE_NOT_SUPPORTED_ADV});
    if (answer && *answer != alone) Note(std::string(what) + " gave " + *answer + " instead of " + alone);
  };

  auto rowsOf = [](smart_ptr<zsql::I_Cursor> const& cursor) {
    std::vector<std::string> const rows = cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
    return rows.size() == 1 ? rows.front() : "rows: " + std::to_string(rows.size());
  };
  auto bound = [&] {
    while (!mDone.load())
      expect("the text with a bind", [&] {
        smart_ptr<zsql::BindValues> binds(new zsql::BindValues());
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
        value->put_Long(3);
        binds->AddItem(value);
        return rowsOf(mSql->SqlSelect(String(u"SELECT c FROM s WHERE n = ?"), zsql::kCursor_Server,
                                      zsql::kLock_NoLocks, zsql::kDirection_Random, binds));
      });
  };
  auto plain = [&] {
    while (!mDone.load()) expect("the text", [&] { return Row("SELECT c FROM s WHERE n = 3"); });
  };
  auto prepared = [&] {
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT c FROM s WHERE n = ?"));
    while (!mDone.load())
      expect("the statement", [&] {
        statement->BindLong(1, 3);
        return rowsOf(
            statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random));
      });
  };
  RunTogether({bound, plain, prepared, [&] {
                 for (int i = 0; i < 15; ++i) dropAndAdd();
                 mDone = true;
               }});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(c), MAX(c) FROM s WHERE c = 5"), "10|5|5");
}

// Sessions join two tables over several equalities of value columns, so
// that each statement run builds a temporary link and its indexes and drops
// them when it ends, while another session fills both tables. Row i goes
// into p, then a row of q that matches it on all but one column, then its
// match: a join sees rows 1..c of p matched, each once, and c only grows.
TEST_F(ConcurrentSessions, JoinsOverValueColumnsOfTablesBeingFilledSeeEveryMatchOnce) {
  Execute("CREATE TABLE p (k1 LONG, k2 LONG, s VARCHAR(12), v LONG)");
  Execute("CREATE TABLE q (k1 LONG, k2 LONG, s VARCHAR(12), w LONG)");
  constexpr int kRows = 60;
  constexpr char const* kOn = "p.k1 = q.k1 AND p.k2 = q.k2 AND p.s = q.s";
  // "count|sum of 1..count|count" for a count, as the joins give it.
  auto firstRows = [](int64_t count) {
    return count ? std::to_string(count) + "|" + std::to_string(count * (count + 1) / 2) + "|" +
                       std::to_string(count)
                 : std::string("0|NULL|NULL");
  };
  auto expect = [&](char const* what, std::function<std::string()> const& read) {
    int64_t last = 0;
    while (!mDone.load()) {
      std::optional<std::string> const answer = Answer(read, {ERR_TABLE_RECORD_LOCKED});
      if (!answer) continue;
      int64_t const count = std::stoll(*answer);
      if (*answer != firstRows(count)) Note(std::string(what) + " read " + *answer);
      if (count < last) Note(std::string(what) + " fell from " + std::to_string(last) + " to " + *answer);
      last = count;
    }
  };
  auto written = [&] {
    expect("the join",
           [&] { return Row("SELECT COUNT(*), SUM(p.v), MAX(q.w) FROM p JOIN q ON " + std::string(kOn)); });
  };
  auto listed = [&] {
    expect("the listed join",
           [&] { return Row("SELECT COUNT(*), SUM(q.w), MAX(p.v) FROM p, q WHERE " + std::string(kOn)); });
  };
  auto subquery = [&] {
    expect("the subquery", [&] {
      return Row(
          "SELECT COUNT(*), SUM(k1), MAX(v) FROM p WHERE EXISTS (SELECT 1 FROM p p2 JOIN q ON "
          "p2.k1 = q.k1 AND p2.k2 = q.k2 AND p2.s = q.s WHERE p2.k1 = p.k1)");
    });
  };
  auto outer = [&] {
    // Every row of p once, all matched but the one whose match is next.
    expect("the outer join", [&] {
      std::string const row =
          Row("SELECT COUNT(*), COUNT(q.w), SUM(p.v) FROM p LEFT JOIN q ON " + std::string(kOn));
      int64_t const rows = std::stoll(row);
      int64_t const matched = std::stoll(row.substr(row.find('|') + 1));
      if (row != std::to_string(rows) + "|" + std::to_string(matched) + "|" +
                     (rows ? std::to_string(rows * (rows + 1) / 2) : "NULL") ||
          rows - matched < 0 || rows - matched > 1)
        return "outer " + row;
      return firstRows(matched);
    });
  };
  auto prepared = [&] {
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(
        Utf16("SELECT COUNT(*), SUM(p.v), MAX(q.w) FROM p JOIN q ON " + std::string(kOn) + " WHERE p.v >= ?")
            .c_str()));
    expect("the statement", [&] {
      statement->BindLong(1, 0);
      smart_ptr<zsql::I_Cursor> cursor =
          statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
      std::vector<std::string> const rows = cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
      return rows.size() == 1 ? rows.front() : "rows: " + std::to_string(rows.size());
    });
  };
  RunTogether({[&] {
                 for (int i = 1; i <= kRows; ++i) {
                   std::string const n = std::to_string(i);
                   std::string const s = "'r" + n + "'";
                   Execute("INSERT INTO p VALUES (" + n + ", " + n + " * 2, " + s + ", " + n + ")");
                   Execute("INSERT INTO q VALUES (" + n + ", " + n + " * 2, 'x" + n + "', " + n + ")");
                   Execute("INSERT INTO q VALUES (" + n + ", " + n + " * 2, " + s + ", " + n + ")");
                 }
                 mDone = true;
               },
               written, listed, subquery, outer, prepared});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*), SUM(p.v), MAX(q.w) FROM p JOIN q ON " + std::string(kOn)),
            firstRows(kRows));
  EXPECT_EQ(Row("SELECT COUNT(*), COUNT(DISTINCT k1) FROM q"), "120|60");
  // No index of a run's link outlives it: the joined columns change freely.
  Execute("ALTER TABLE q MODIFY k2 LLONG");
  Execute("ALTER TABLE p DROP COLUMN s");
  EXPECT_EQ(Row("SELECT COUNT(*) FROM p JOIN q ON p.k1 = q.k1 AND p.k2 = q.k2"), "120");
}

// The function and the procedure that other sessions call are dropped and
// made again, with another body each time: a call runs one of the bodies
// whole, or fails because there is none.
TEST_F(ConcurrentSessions, SessionsCallingRoutinesMadeAgainUnderThemRunOneBodyOrFindNone) {
  Execute("CREATE TABLE t (n LONG)");
  Execute("INSERT INTO t (n) VALUES (10), (20)");
  auto make = [&](int add) {
    std::string const body = std::to_string(add);
    Execute("CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x + " + body + "; END");
    Execute("CREATE PROCEDURE p(x LONG) BEGIN SELECT x + " + body + ", COUNT(*) FROM t; END");
  };
  make(1);
  auto expect = [&](char const* what, std::string const& text, std::set<std::string> const& answers) {
    while (!mDone.load()) {
      std::optional<std::string> const answer =
          Answer([&] { return Row(text); }, {ERR_METHOD_NOT_FOUND, ERR_SP_NOT_FOUND});
      if (answer && !answers.count(*answer)) Note(std::string(what) + " gave " + *answer);
    }
  };
  RunTogether({[&] {
                 expect("the function", "SELECT SUM(f(n)) FROM t", {"32", "34"});
               },
               [&] {
                 expect("the procedure", "CALL p(5)", {"6|2", "7|2"});
               },
               [&] {
                 for (int i = 0; i < 12; ++i) {
                   Execute("DROP FUNCTION f");
                   Execute("DROP PROCEDURE p");
                   make(i % 2 ? 1 : 2);
                 }
                 mDone = true;
               }});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT f(1)"), "2");
}

// The trigger of a table that another session fills is dropped and made
// again under it: each row fires it once while it exists, never twice, and
// what it writes names its own row.
TEST_F(ConcurrentSessions, RowsAddedWhileTheirTriggerComesAndGoesFireItAtMostOnce) {
  Execute("CREATE TABLE t (n LONG)");
  Execute("CREATE TABLE seen (n LONG)");
  auto make = [&] {
    Execute("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW INSERT INTO seen VALUES (NEW.n)");
  };
  make();
  RunTogether({[&] {
                 InsertNumbers("t", 1, 100);
                 mDone = true;
               },
               [&] {
                 while (!mDone.load()) {
                   Execute("DROP TRIGGER tr");
                   make();
                 }
               }});
  ExpectNoFaults();
  std::string const seen = Row("SELECT COUNT(*), COUNT(DISTINCT n) FROM seen");
  EXPECT_EQ(seen.substr(0, seen.find('|')), seen.substr(seen.find('|') + 1)) << "a row fired twice";
  EXPECT_EQ(Row("SELECT COUNT(*) FROM seen WHERE n NOT IN (SELECT n FROM t)"), "0");
  // Made again, the trigger fires as before.
  Execute("INSERT INTO t (n) VALUES (-1)");
  EXPECT_EQ(Row("SELECT COUNT(*) FROM seen WHERE n = -1"), "1");
}

// A cursor stays open over a query's rows while another session changes the
// table it came from.
TEST_F(ConcurrentSessions, AnOpenCursorKeepsItsRowsWhileAnotherSessionChangesTheTable) {
  Execute("CREATE TABLE t (n LONG)");
  InsertNumbers("t", 1, 20);
  smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(u"SELECT n FROM t WHERE n <= 10 ORDER BY n"));
  ASSERT_TRUE(cursor);
  RunTogether({[&] {
                 for (int i = 21; i <= 60; ++i) {
                   Execute("INSERT INTO t (n) VALUES (" + std::to_string(i) + ")");
                   Execute("UPDATE t SET n = n WHERE n = " + std::to_string(i));
                 }
                 mDone = true;
               },
               [&] {
                 while (!mDone.load()) {
                   std::vector<std::string> const rows = CursorTextRows(*cursor);
                   if (rows.size() != 10 || rows.front() != "1" || rows.back() != "10")
                     Note("the cursor read " + std::to_string(rows.size()) + " rows");
                 }
               }});
  ExpectNoFaults();
  EXPECT_EQ(Row("SELECT COUNT(*) FROM t"), "60");
}

TEST_F(ConcurrentSessions, ASequenceDrawnFromManyThreadsGivesEveryValueOnce) {
  Execute("CREATE SEQUENCE q");
  Execute("CREATE TABLE t (n LONG)");
  constexpr int kThreads = 4;
  constexpr int kDraws = 40;
  std::vector<std::vector<int64_t>> drawn(kThreads);
  std::vector<std::function<void()>> jobs;
  for (int t = 0; t < kThreads; ++t)
    jobs.push_back([&, t] {
      for (int i = 0; i < kDraws; ++i) {
        // Half draw in a SELECT, half in an INSERT that keeps the value.
        if (t % 2)
          drawn[t].push_back(std::stoll(Row("SELECT NEXTVAL('q')")));
        else
          Execute("INSERT INTO t (n) VALUES (NEXTVAL('q'))");
      }
    });
  RunTogether(jobs);
  ExpectNoFaults();
  std::vector<std::string> const stored = QueryRows(u"SELECT n FROM t");
  std::multiset<int64_t> values;
  for (std::vector<int64_t> const& thread : drawn) values.insert(thread.begin(), thread.end());
  for (std::string const& row : stored) values.insert(std::stoll(row));
  ASSERT_EQ(values.size(), size_t{kThreads * kDraws});
  EXPECT_EQ(std::set<int64_t>(values.begin(), values.end()).size(), values.size())
      << "a value was drawn twice";
  EXPECT_EQ(*values.begin(), 1);
  EXPECT_EQ(*values.rbegin(), kThreads * kDraws);
}

// Another session drops the sequence that a cursor's column draws from, or
// drops it and makes it again, between two calls of this one: a row read
// after the drop draws from the sequence that bears the name then, and
// without one the read is refused. Likewise a statement prepared with a
// temporary sequence, whose drop writes no definition.
TEST_F(ConcurrentSessions, ASequenceDroppedUnderAnOpenCursorOrAPreparedStatementIsLookedUpAgain) {
  Execute("CREATE TABLE t (n LONG)");
  InsertNumbers("t", 1, 3);
  std::vector<std::string> const notFound{"error " + std::to_string(ERR_SEQUENCE_NOT_FOUND)};
  for (char const* draw : {"NEXTVAL", "CURRVAL", "NEXTDOUBLEVAL", "NEXTSTRINGVAL", "NEXTDATEVAL"})
    for (bool const madeAgain : {false, true}) {
      SCOPED_TRACE(std::string(draw) + (madeAgain ? " made again" : " dropped"));
      Execute("CREATE SEQUENCE s START WITH 10");
      std::string const query = std::string("SELECT ") + draw + "('s'), n FROM t";
      std::vector<std::string> const rows =
          RowsAfter([&] { return mSql->SqlSelect(String(Utf16(query).c_str())); },
                    [&] {
                      Execute("DROP SEQUENCE s");
                      if (madeAgain) Execute("CREATE SEQUENCE s START WITH 40");
                    });
      if (!madeAgain) {
        // A row read before the drop may be kept; the next one finds none.
        EXPECT_EQ(rows, notFound);
      } else if (std::string(draw) == "NEXTVAL") {
        // The first row may have been drawn before the drop; every later
        // one comes from the new sequence, which goes on after them.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2], "41|3");
        EXPECT_EQ(Row("SELECT NEXTVAL('s')"), "42");
      } else {
        EXPECT_EQ(rows.size(), 3u);
      }
      ErrorOf([&] { Execute("DROP SEQUENCE s"); });
    }
  Execute("CREATE TEMPORARY SEQUENCE ts");
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT NEXTVAL('ts')"));
  auto run = [&] {
    return statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  };
  EXPECT_EQ(RowsAfter(run, [] {}), std::vector<std::string>{"1"});
  Execute("DROP SEQUENCE ts");
  EXPECT_EQ(ErrorOf(run), ERR_SEQUENCE_NOT_FOUND);
  Execute("CREATE TEMPORARY SEQUENCE ts START WITH 50");
  EXPECT_EQ(RowsAfter(run, [] {}), std::vector<std::string>{"50"});
}

// Another session drops or changes a column that the subquery of a cursor's
// column reads, between two calls of this one: a row read after it runs the
// subquery over columns that are gone, which is refused as reading a gone
// column of the cursor's own is; a change that leaves the columns leaves
// the rows.
TEST_F(ConcurrentSessions, ASubqueryOfAnOpenCursorRefusesToRunOverAColumnChangedUnderIt) {
  Execute("CREATE TABLE t (n LONG)");
  InsertNumbers("t", 1, 3);
  std::vector<std::string> const refused{"error " + std::to_string(ERR_FEATURE_NOT_SUPPORTED_ADV)};
  struct Case {
    char const* change;
    bool refuses;
  };
  std::vector<Case> const changes = {{"ALTER TABLE u DROP COLUMN b", true},
                                     {"ALTER TABLE u MODIFY b VARCHAR(5)", true},
                                     {"ALTER TABLE u ADD z LONG", false},
                                     {"CREATE INDEX u_b ON u (b)", false},
                                     {"CREATE TABLE other (a LONG)", false}};
  for (char const* subquery : kSubqueriesOverU)
    for (Case const& change : changes) {
      SCOPED_TRACE(std::string(subquery) + " after " + change.change);
      std::vector<std::string> before;
      std::vector<std::string> const after = RowsOverUAfter(
          subquery, [&] { Execute(change.change); }, before);
      ASSERT_EQ(before.size(), 3u) << before.front();
      EXPECT_EQ(after, change.refuses ? refused : before);
      Execute("DROP TABLE u");
      ErrorOf([&] { Execute("DROP TABLE other"); });
    }
}

// Another session drops the table that the subquery of a cursor's column
// reads, between two calls of this one: a row read after it refuses by the
// table's name, as the query run again would, or, when a table of that name
// was made again, as for a changed column. A subquery that holds its table
// as a cursor does keeps it from being dropped, and its rows with it.
TEST_F(ConcurrentSessions, ASubqueryOfAnOpenCursorRefusesToRunOverATableDroppedUnderIt) {
  Execute("CREATE TABLE t (n LONG)");
  InsertNumbers("t", 1, 3);
  for (char const* subquery : kSubqueriesOverU)
    for (bool const madeAgain : {false, true}) {
      SCOPED_TRACE(std::string(subquery) + (madeAgain ? " after the table was made again" : ""));
      uint32_t dropped = 0;
      std::vector<std::string> before;
      std::vector<std::string> const after = RowsOverUAfter(
          subquery,
          [&] {
            dropped = ErrorOf([&] { Execute("DROP TABLE u"); });
            if (!dropped && madeAgain) Execute("CREATE TABLE u (a LONG, b LONG)");
          },
          before);
      ASSERT_EQ(before.size(), 3u) << before.front();
      if (dropped) {
        EXPECT_EQ(dropped, ERR_TABLE_IN_USE);
        EXPECT_EQ(after, before);
      } else {
        uint32_t const refusal = madeAgain ? ERR_FEATURE_NOT_SUPPORTED_ADV : ERR_TABLE_NOT_FOUND;
        EXPECT_EQ(after, std::vector<std::string>{"error " + std::to_string(refusal)});
      }
      ErrorOf([&] { Execute("DROP TABLE u"); });
    }
}

// Cancels from another thread stop statements at their start: an INSERT that
// reports success added its row, one that was cancelled added nothing.
TEST_F(ConcurrentSessions, CancelsFromAnotherThreadStopWholeStatementsOnly) {
  Execute("CREATE TABLE t (n LONG)");
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  std::atomic<int> inserted{0};
  std::atomic<int> cancelled{0};
  auto writer = [&] {
    for (int i = 0; i < 150; ++i) {
      uint32_t const error =
          ErrorOf([&] { Execute("INSERT INTO t (n) VALUES (1); INSERT INTO t (n) VALUES (2)"); });
      if (error == ERR_INTERRUPT_QUERY)
        ++cancelled;
      else if (error)
        Note("INSERT failed " + std::to_string(error));
      else
        inserted += 2;
    }
  };
  auto reader = [&] {
    while (!mDone.load()) {
      uint32_t const error = ErrorOf([&] { Row("SELECT COUNT(*) FROM t"); });
      if (error && error != ERR_INTERRUPT_QUERY) Note("SELECT failed " + std::to_string(error));
    }
  };
  RunTogether({[&] {
                 writer();
                 mDone = true;
               },
               reader,
               [&] {
                 while (!mDone.load())
                   if (mSql->CancelQuery() != 1) std::this_thread::yield();
               }});
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  ExpectNoFaults();
  EXPECT_EQ(mSql->CancelQuery(), 0);
  // A cancelled text may have run its first INSERT: each one that did adds
  // a 1 without its 2.
  std::string const ones = Row("SELECT COUNT(*) FROM t WHERE n = 1");
  std::string const twos = Row("SELECT COUNT(*) FROM t WHERE n = 2");
  EXPECT_EQ(std::stoll(twos), inserted.load() / 2) << cancelled.load() << " cancelled";
  EXPECT_GE(std::stoll(ones), std::stoll(twos));
  EXPECT_LE(std::stoll(ones) - std::stoll(twos), cancelled.load());
}

// A long block of one session is cancelled while another session's short
// texts start and end beside it: one of them that began while the block was
// parsed and ended before it ran left the database looking idle, and every
// cancel after it was lost, so the block ran to its end. The block's loop
// takes a few seconds; a cancelled one ends at once.
TEST_F(ConcurrentSessions, ALongBlockIsCancelledWhileShortTextsComeAndGoBesideIt) {
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  int ranToItsEnd = 0;
  for (int round = 0; round < 40 && ranToItsEnd == 0; ++round) {
    std::atomic<bool> go{false};
    std::atomic<bool> ended{false};
    uint32_t error = 0;
    RunTogether({[&] {
                   while (!go.load()) std::this_thread::yield();
                   error = ErrorOf([&] {
                     Execute(
                         "BEGIN DECLARE i LONG DEFAULT 0; WHILE i < 300000 DO SET i = i + 1; END WHILE END");
                   });
                   ended = true;
                 },
                 [&] {
                   while (!go.load()) std::this_thread::yield();
                   while (!ended.load()) ErrorOf([&] { Row("SELECT 1"); });
                 },
                 [&] {
                   go = true;
                   while (!ended.load())
                     if (mSql->CancelQuery() != 1) std::this_thread::yield();
                 }});
    if (error != ERR_INTERRUPT_QUERY) ++ranToItsEnd;
    EXPECT_EQ(error, uint32_t{ERR_INTERRUPT_QUERY}) << "round " << round;
  }
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  ExpectNoFaults();
  EXPECT_EQ(mSql->CancelQuery(), 0);
}

// A long statement cancelled from another thread stops whole: an UPDATE of
// every row moves all of them or none, an INSERT of a copy of the rows adds
// all of it or nothing, a DELETE of the copies removes them all or none, and
// the index keeps agreeing with the records.
TEST_F(ConcurrentSessions, ALongStatementCancelledFromAnotherThreadChangesEveryRowOrNone) {
  constexpr int kRows = 500;
  Execute("CREATE TABLE t (n LONG, v VARCHAR(40))");
  Execute("CREATE INDEX t_n ON t (n)");
  for (int from = 1; from <= kRows; from += 50) {
    std::string values;
    for (int n = from; n < from + 50; ++n)
      values += (n > from ? ", (" : "(") + std::to_string(n) + ", 'text')";
    Execute("INSERT INTO t VALUES " + values);
  }
  char const* const kChanges[] = {"UPDATE t SET n = n + 1, v = 'moved'",
                                  "INSERT INTO t SELECT n + 100000, v FROM t WHERE n < 100000",
                                  "DELETE FROM t WHERE n > 100000"};
  // The canceller aims at the changes: a check it still stops is asked
  // again, where one stopped at every start would never be answered.
  std::atomic<bool> changing{false};
  auto read = [&](char const* query) {
    for (;;) {
      std::string row;
      if (ErrorOf([&] { row = Row(query); }) != ERR_INTERRUPT_QUERY) return row;
    }
  };
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  auto writer = [&] {
    int shift = 0;
    for (int i = 0; i < 30; ++i) {
      char const* change = kChanges[i % 3];
      changing = true;
      uint32_t const error = ErrorOf([&] { Execute(change); });
      changing = false;
      if (error && error != ERR_INTERRUPT_QUERY)
        Note(std::string(change) + " failed " + std::to_string(error));
      if (!error && i % 3 == 0) ++shift;
      std::string const after = std::string("after ") + change + (error ? " (cancelled)" : "") + ": ";
      std::string const expected =
          std::to_string(kRows) + "|" + std::to_string(1 + shift) + "|" + std::to_string(kRows + shift);
      std::string const originals = read("SELECT COUNT(*), MIN(n), MAX(n) FROM t WHERE n < 100000");
      if (originals != expected) Note(after + originals + " instead of " + expected);
      std::string const copies = read("SELECT COUNT(*) FROM t WHERE n > 100000");
      if (std::stoll(copies) % kRows != 0) Note(after + copies + " copies");
      std::string const indexed = read("SELECT COUNT(*) FROM t WHERE n >= 0");
      std::string const scanned = read("SELECT COUNT(*) FROM t");
      if (indexed != scanned) Note(after + "the index finds " + indexed + " of " + scanned);
    }
  };
  RunTogether({[&] {
                 writer();
                 mDone = true;
               },
               [&] {
                 while (!mDone.load())
                   if (!changing.load() || mSql->CancelQuery() != 1) std::this_thread::yield();
               }});
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  ExpectNoFaults();
}

// A cancel that reaches a data change while it works through its rows (not at
// its start) stops it there with the cancelled query's error, and the table
// is as it was: INSERT ... SELECT adding a cross product, an UPDATE writing
// record by record, an UPDATE and a DELETE whose long search comes before
// the first record changes, a MERGE and a CREATE TABLE ... AS.
TEST_F(ConcurrentSessions, ALongChangeCancelledWhileItRunsStopsAndLeavesTheRowsAsTheyWere) {
  Execute("CREATE TABLE t (n LONG, v VARCHAR(40))");
  Execute("CREATE TABLE s (n LONG)");
  InsertNumbers("s", 1, 20);
  Execute("INSERT INTO t SELECT a.n * 1000 + b.n, 'text' FROM s a CROSS JOIN s b CROSS JOIN s c");
  Execute("INSERT INTO t SELECT n + 100000, v FROM t");
  Execute("INSERT INTO t SELECT n + 200000, v FROM t");
  Execute("INSERT INTO t SELECT n + 400000, v FROM t");
  Execute("CREATE TABLE w AS SELECT n FROM s WHERE n <= 5");
  std::string const kRows = "SELECT COUNT(*), SUM(n), MIN(v), MAX(v) FROM t";
  std::string const before = Row(kRows);
  ASSERT_EQ(before.substr(0, before.find('|')), "64000");
  Execute("CREATE INDEX t_n ON t (n)");
  Execute("CREATE TABLE u AS SELECT n FROM t");
  char const* const kChanges[] = {
      "INSERT INTO t SELECT a.n, a.v FROM t a CROSS JOIN w b",
      "UPDATE t SET n = n + 1, v = 'moved'",
      "UPDATE t SET v = 'moved' WHERE LENGTH(REPEAT(v, 1500)) > 0",
      "DELETE FROM t WHERE LENGTH(REPEAT(v, 1500)) > 0",
      "MERGE INTO t USING u ON t.n = u.n WHEN MATCHED THEN UPDATE SET v = 'merged'",
      "CREATE TABLE c AS SELECT a.n, a.v FROM t a CROSS JOIN w b",
  };
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  for (char const* change : kChanges) {
    SCOPED_TRACE(change);
    std::atomic<int32_t> found{-1};
    uint32_t error = 0;
    RunTogether({[&] { error = ErrorOf([&] { Execute(change); }); },
                 [&] {
                   // The change is well into its rows when the cancel comes.
                   while (Object().get_CancellationRequest().get_State() != 1) std::this_thread::yield();
                   std::this_thread::sleep_for(std::chrono::milliseconds(100));
                   found = mSql->CancelQuery();
                 }});
    ExpectNoFaults();
    EXPECT_EQ(found.load(), 1) << "the change ended before the cancel came";
    EXPECT_EQ(error, uint32_t{ERR_INTERRUPT_QUERY});
    EXPECT_EQ(Row(kRows), before);
  }
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  EXPECT_NE(ErrorOf([&] { Row("SELECT COUNT(*) FROM c"); }), 0u) << "the cancelled copy left its table";
}

// The CPU time a thread has used so far, in microseconds; 0 once it ended.
int64_t CpuMicroseconds(clockid_t clock) {
  timespec used{};
  if (::clock_gettime(clock, &used) != 0) return 0;
  return int64_t{used.tv_sec} * 1000000 + used.tv_nsec / 1000;
}

// A database on the disk, whose rows the tests look at again after a reopen,
// and a canceller that waits until a statement is well into its rows.
class ConcurrentSessionsOnDisk : public ConcurrentSessions {
 protected:
  ConcurrentSessionsOnDisk() {
    {
      StGlobalEngineLock lock;
      Kernel().Close();
    }
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Kernel().put_Location(
        smart_ptr<I_Location>(CreateDiskLocation((mFolder.path() + "/cancel.zdb").c_str())));
    Kernel().Create();
  }
  // Closed before its folder goes.
  ~ConcurrentSessionsOnDisk() override {
    StGlobalEngineLock lock;
    if (Kernel().get_IsOpen()) Kernel().Close();
  }

  // The rows as the files hold them.
  void Reopen() const {
    StGlobalEngineLock lock;
    Kernel().Close();
    Kernel().Open();
  }

  // Runs `text` on one thread and cancels it from another once the
  // statement runs and `ready` answers true, asked over and over without the
  // engine lock with the CPU time in microseconds that the statement's
  // thread has used since; the error it ended with, 0 for none. Whether the
  // cancel reached the running statement goes to `reached`.
  uint32_t RunCancelledWhen(std::string const& text, bool& reached,
                            std::function<bool(int64_t worked)> const& ready) {
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<clockid_t> clock{};
    std::atomic<int32_t> found{-1};
    uint32_t error = 0;
    RunTogether({[&] {
                   clockid_t own{};
                   ::pthread_getcpuclockid(::pthread_self(), &own);
                   clock = own;
                   started = true;
                   error = ErrorOf([&] { Execute(text); });
                   ended = true;
                 },
                 [&] {
                   while (!started.load()) std::this_thread::yield();
                   while (!ended.load() && Object().get_CancellationRequest().get_State() != 1)
                     std::this_thread::yield();
                   int64_t const begun = CpuMicroseconds(clock.load());
                   while (!ended.load() && !ready(CpuMicroseconds(clock.load()) - begun))
                     std::this_thread::yield();
                   while (!ended.load() && found.load() != 1) found = mSql->CancelQuery();
                 }});
    ExpectNoFaults();
    reached = found.load() == 1;
    return error;
  }

  // The same once the statement's thread has worked a while since the
  // statement began, of which its start takes a small part.
  uint32_t RunCancelledWhileWorking(std::string const& text, bool& reached) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer makes the statement's start about ten times slower.
    constexpr int64_t kWorkedMicroseconds = 50000;
#else
    constexpr int64_t kWorkedMicroseconds = 5000;
#endif
    return RunCancelledWhen(text, reached, [](int64_t worked) { return worked >= kWorkedMicroseconds; });
  }

  TempFolder mFolder;
};

// A query whose WHERE holds for no row stops when cancelled while it
// searches, where it searched to its end and only then gave the cancelled
// query's error: a search of a column, of an expression, and of the rows of
// a join. A sequence drawn for each row read counts how far each got; the
// cancel comes once the first row was read, whatever the load.
TEST_F(ConcurrentSessionsOnDisk, ASearchThatFindsNothingStopsPartWayWhenCancelled) {
  Execute("CREATE TABLE s (n LONG, v VARCHAR(40))");
  Execute(
      "INSERT INTO s VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f'), (7, 'g'), (8, 'h')");
  Execute("INSERT INTO s SELECT a.n * 10 + b.n, a.v FROM s a CROSS JOIN s b");
  Execute("CREATE SEQUENCE q");
  Execute("CREATE TABLE t (n LONG, v VARCHAR(2000), m LONG METHOD ('nextval(\\'q\\')'))");
  Execute("INSERT INTO t (n, v) SELECT a.n * 100 + b.n, REPEAT(a.v, 1000) FROM s a CROSS JOIN s b");
  for (int i = 0; i < 4; ++i) Execute("INSERT INTO t (n, v) SELECT n, v FROM t");
  struct Search {
    char const* query;
    int64_t rows;
  };
  // No aggregate: its walk over the rows found would ask the cancel after
  // the search.
  Search const kSearches[] = {
      {"SELECT n FROM t WHERE m = -1", 82944},
      {"SELECT n FROM t WHERE NEXTVAL('q') + LENGTH(v) < 0", 82944},
      {"SELECT a.n FROM s a CROSS JOIN s b WHERE NEXTVAL('q') + LENGTH(REPEAT(a.v || b.v, 20000)) < 0", 5184},
  };
  smart_ptr<Sequence> drawn;
  {
    StGlobalEngineLock lock;
    drawn = Kernel().get_Sequence(String(u"q"));
  }
  ASSERT_TRUE(drawn);
  ASSERT_EQ(Row("SELECT COUNT(*) FROM t"), "82944");
  for (Search const& search : kSearches) {
    SCOPED_TRACE(search.query);
    int64_t const first = std::stoll(Row("SELECT NEXTVAL('q')"));
    zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
    bool reached = false;
    // Once the search drew a number for its first row, it has begun.
    uint32_t const error = RunCancelledWhen(search.query, reached,
                                            [&](int64_t) { return drawn->get_CurrentValue() > first + 1; });
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
    EXPECT_TRUE(reached) << "the query ended before the cancel came";
    EXPECT_EQ(error, uint32_t{ERR_INTERRUPT_QUERY});
    int64_t const read = std::stoll(Row("SELECT NEXTVAL('q')")) - first - 1;
    EXPECT_GT(read, 0) << "cancelled before its search";
    EXPECT_LT(read, search.rows) << "cancelled after its search";
  }
}

// A set-wise change that no journal notes (an UPDATE of constants, a DELETE
// on a table without triggers or links) cannot take back the records it
// wrote: a cancel that comes while it writes lets it end, and it succeeds
// with every row changed; one that came before its first write stops it with
// the cancelled query's error and every row as it was. So in the session and
// after a reopen.
TEST_F(ConcurrentSessionsOnDisk, ASetWiseChangeCancelledWhileItWritesChangesEveryRowOrNone) {
  Execute("CREATE TABLE s (n LONG)");
  InsertNumbers("s", 1, 50);
  Execute("CREATE TABLE t (n LONG INDEXED, v VARCHAR(40))");
  Execute(
      "INSERT INTO t SELECT a.n * 10000 + b.n * 100 + c.n, 'text' FROM s a CROSS JOIN s b CROSS JOIN s c");
  std::string const kRows = "SELECT COUNT(*), SUM(n), MIN(v), MAX(v) FROM t";
  std::string const original = Row(kRows);
  ASSERT_EQ(original.substr(0, original.find('|')), "125000");
  struct Change {
    char const* text;
    std::string done;
  };
  Change const kChanges[] = {
      {"UPDATE t SET v = 'moved'",
       original.substr(0, original.rfind('|', original.rfind('|') - 1)) + "|moved|moved"},
      {"DELETE FROM t WHERE n > 0", "0|NULL|NULL|NULL"},
  };
  for (Change const& change : kChanges) {
    SCOPED_TRACE(change.text);
    std::string const before = Row(kRows);
    zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
    bool reached = false;
    uint32_t const error = RunCancelledWhileWorking(change.text, reached);
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
    EXPECT_TRUE(reached) << "the change ended before the cancel came";
    EXPECT_TRUE(error == 0 || error == ERR_INTERRUPT_QUERY) << error;
    std::string const expected = error ? before : change.done;
    EXPECT_EQ(Row(kRows), expected) << (error ? "cancelled" : "done");
    Reopen();
    EXPECT_EQ(Row(kRows), expected) << "after a reopen";
    EXPECT_EQ(Row("SELECT COUNT(*) FROM t WHERE n >= 0"), expected.substr(0, expected.find('|')));
  }
}

// The rows of a cursor that the close may detach between two of its calls:
// a detached cursor has no fields, and what it read so far is the answer.
std::vector<std::string> RowsUntilDetached(zsql::I_Cursor& cursor) {
  std::vector<std::string> rows;
  for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
    smart_ptr<I_Field> field = cursor.get_Field(1);
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    if (!value) break;
    rows.push_back(value->get_IsNull() ? "NULL" : value->get_String().getBufferUtf8());
  }
  return rows;
}

// The database closes while other threads run texts and a prepared statement
// on it: each call before the close gives its answer, each after it an
// error.
TEST_F(ConcurrentSessions, ClosingTheDatabaseUnderRunningSessionsEndsThemWithErrors) {
  Execute("CREATE TABLE t (n LONG)");
  InsertNumbers("t", 1, 5);
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT n FROM t WHERE n = ?"));
  std::atomic<int> calls{0};
  std::atomic<bool> closing{false};
  std::atomic<bool> closed{false};
  auto session = [&](bool prepared) {
    for (int afterClose = 0; afterClose < 20;) {
      bool const wasClosed = closed.load();
      std::vector<std::string> rows;
      uint32_t const error = ErrorOf([&] {
        smart_ptr<zsql::I_Cursor> cursor;
        if (prepared) {
          statement->BindLong(1, 3);
          cursor = statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
        } else {
          cursor = mSql->SqlSelect(String(u"SELECT n FROM t WHERE n = 3"));
        }
        if (cursor) rows = RowsUntilDetached(*cursor);
      });
      ++calls;
      // A cursor that the close detached reads as empty; one read before
      // the close began reads its row.
      if (!closing.load() && (error || rows != std::vector<std::string>{"3"}))
        Note("before the close a call read " + std::to_string(rows.size()) + " rows, error " +
             std::to_string(error));
      if (wasClosed) {
        if (!error) Note("a call after the close succeeded");
        ++afterClose;
      }
    }
  };
  // Asks the statement for its database while the close forgets it.
  auto asker = [&] {
    while (!closed.load())
      if (!statement->get_Database() && !closing.load()) Note("the statement lost its open database");
    if (statement->get_Database()) Note("the statement kept its closed database");
  };
  RunTogether({[&] { session(true); }, [&] { session(false); }, asker,
               [&] {
                 while (calls.load() < 20 && !mDone.load()) std::this_thread::yield();
                 closing = true;
                 Kernel().Close();
                 closed = true;
               }});
  ExpectNoFaults();
  EXPECT_FALSE(Kernel().get_IsOpen());
}

// Two databases in one process, each with its own sessions, while a third
// thread cancels whatever runs on the second: neither sees the other's rows,
// whichever text ran last, and no cancel reaches the first. The second ends
// with a block that loops until a cancel stops it, so that at least one
// cancel lands however fast its short texts run.
TEST_F(ConcurrentSessions, TwoDatabasesInOneProcessKeepTheirOwnRowsAndCancels) {
  smart_ptr<zsql::I_SqlDatabase> second = zsql::CreateSqlDatabase(kStorage_RAM, false);
  auto* secondKernel = static_cast<zsql::I_SqlDatabaseEx*>(second.get())->get_DatabaseObject();
  secondKernel->put_Location(smart_ptr<I_Location>(CreateDiskLocation("second.zdb")));
  secondKernel->Create();
  std::vector<smart_ptr<zsql::I_SqlDatabase>> const databases{mSql, second};
  for (auto const& database : databases) database->SqlExecute(String(u"CREATE TABLE t (n LONG)"));
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  constexpr int kRows = 60;
  std::atomic<int> running{2};
  std::atomic<int> cancelled{0};
  std::atomic<bool> looping{false};
  std::atomic<bool> secondThrough{false};
  std::vector<std::function<void()>> jobs;
  for (size_t d = 0; d < databases.size(); ++d)
    jobs.push_back([&, d] {
      // The canceller runs until the second is through, failed or not.
      struct SetOnExit {
        std::atomic<bool>* flag;
        ~SetOnExit() {
          if (flag) *flag = true;
        }
      } const through{d == 1 ? &secondThrough : nullptr};
      zsql::I_SqlDatabase& database = *databases[d];
      // A text of one statement that was cancelled ran nothing: it runs
      // again. Only the second database's may be.
      auto run = [&](auto const& call) {
        for (;;) try {
            call();
            return;
          } catch (xException const& error) {
            if (d == 0 || error.get_ErrorCode() != ERR_INTERRUPT_QUERY) throw;
            ++cancelled;
          }
      };
      // The first database gets 1..kRows, the second kRows+1..2*kRows.
      for (int i = 1; i <= kRows; ++i) {
        int const value = static_cast<int>(d) * kRows + i;
        run([&] {
          database.SqlExecute(
              String(Utf16("INSERT INTO t (n) VALUES (" + std::to_string(value) + ")").c_str()));
        });
        std::vector<std::string> rows;
        run([&] {
          smart_ptr<zsql::I_Cursor> cursor =
              database.SqlSelect(String(u"SELECT COUNT(*), MIN(n), MAX(n) FROM t"));
          rows = cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
        });
        std::string const expected = std::to_string(i) + "|" +
                                     std::to_string(static_cast<int>(d) * kRows + 1) + "|" +
                                     std::to_string(value);
        if (rows != std::vector<std::string>{expected})
          Note("database " + std::to_string(d) + " read " + (rows.empty() ? "nothing" : rows.front()));
      }
      if (d == 1) {
        looping = true;
        uint32_t const error = ErrorOf([&] {
          database.SqlExecute(String(u"BEGIN DECLARE i LONG DEFAULT 0; LOOP SET i = i + 1; END LOOP END"));
        });
        if (error == ERR_INTERRUPT_QUERY)
          ++cancelled;
        else
          Note("the endless block ended with error " + std::to_string(error));
      }
      if (--running == 0) mDone = true;
    });
  // A few cancels while the texts run: each one makes a text of the second
  // database run again, so that endless ones would keep it from ever ending.
  // Then as many as the endless block takes to stop.
  jobs.push_back([&] {
    for (int requested = 0; !secondThrough.load();)
      if ((requested < 20 || looping.load()) && second->CancelQuery() == 1)
        ++requested;
      else
        std::this_thread::yield();
  });
  RunTogether(jobs);
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  ExpectNoFaults();
  EXPECT_GT(cancelled.load(), 0);
  StGlobalEngineLock lock;
  secondKernel->Close();
}

}  // namespace
}  // namespace concurrent_sessions_test
}  // namespace tqr::test
