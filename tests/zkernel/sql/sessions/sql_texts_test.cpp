// SQL texts run end to end through the local connection, the SQL database and
// the statement object: the cursors they give back, binds, the last-error
// variables and the reuse of prepared statements.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/sessions/sql_statement.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/header/version_probes.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/cursor_copy.h"
#include "zshared/values/sql/i_sql_connection.h"
#include "zshared/values/sql/i_sql_statement.h"
#include "zshared/values/sql/render/cursor_json.h"

namespace tqr::test {
namespace sql_texts_test {
namespace {

std::string Text(String const& text) {
  return text.getBufferUtf8();
}

std::vector<std::string> Rows(zsql::I_Cursor& cursor) {
  return CursorTextRows(cursor);
}

class SqlTexts : public SqlSessionTest {
 protected:
  ~SqlTexts() override { zsql::GetLocalConnection()->put_ActiveDatabase(nullptr); }

  smart_ptr<zsql::I_Cursor> Select(char16_t const* text, smart_ptr<zsql::BindValues> binds = {}) {
    return mSql->SqlSelect(String(text), zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random,
                           std::move(binds));
  }
  // The error a text raises, with its message.
  std::pair<uint32_t, std::string> Failure(char16_t const* text) {
    try {
      Select(text);
    } catch (xException const& error) {
      return {error.get_ErrorCode(), Text(error.get_ErrorString())};
    }
    return {0, ""};
  }
};

TEST_F(SqlTexts, ASelectWithoutTablesGivesOneRowWithItsColumnNames) {
  smart_ptr<zsql::I_Cursor> cursor = Select(u"SELECT 1 AS a, 2");
  ASSERT_TRUE(cursor);
  ASSERT_EQ(cursor->get_FieldCount(), 2u);
  EXPECT_EQ(cursor->get_Field(1)->get_Name(), String(u"a"));
  EXPECT_EQ(cursor->get_Field(2)->get_Name(), String(u"No_name2"));
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"1|2"});
  EXPECT_EQ(cursor->get_Query(), String(u"SELECT 1 AS a, 2"));
}

TEST_F(SqlTexts, TheLocalConnectionRunsOnItsActiveDatabaseOrThePlaceholder) {
  smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
  connection->put_ActiveDatabase(nullptr);
  smart_ptr<zsql::I_Cursor> cursor = connection->SqlSelect(String(u"SELECT 5"));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"5"});
  EXPECT_EQ(cursor->get_Database().get(),
            zsql::GetLocalConnectionObject().get_DumbDatabase()->get_BaseDatabase().get());
  connection->put_ActiveDatabase(mSql);
  cursor = connection->SqlSelect(String(u"SELECT 6"));
  EXPECT_EQ(cursor->get_Database().get(), mSql->get_BaseDatabase().get());
  EXPECT_EQ(connection->SqlExecute(String(u"SELECT 7")), 0u);
}

TEST_F(SqlTexts, ValuesWalkTheWayOdbcCountsThem) {
  smart_ptr<zsql::I_Cursor> cursor = Select(u"VALUES (1), (2), (3)");
  ASSERT_TRUE(cursor);
  EXPECT_TRUE(cursor->FirstRecord_ODBC());
  EXPECT_EQ(Text(cursor->get_Field(1)->get_Value()->get_String()), "1");
  EXPECT_TRUE(cursor->NextRecord_ODBC());
  EXPECT_TRUE(cursor->NextRecord_ODBC());
  EXPECT_EQ(Text(cursor->get_Field(1)->get_Value()->get_String()), "3");
  EXPECT_FALSE(cursor->NextRecord_ODBC());
  EXPECT_TRUE(cursor->get_EOF());
  EXPECT_TRUE(cursor->PrevRecord_ODBC());
  EXPECT_EQ(Text(cursor->get_Field(1)->get_Value()->get_String()), "3");
}

TEST_F(SqlTexts, ABindWithoutAValueIsRefused) {
  std::pair<uint32_t, std::string> const failure = Failure(u"SELECT ?");
  EXPECT_EQ(failure.first, ERR_TOO_FEW_BINDING_PARAM);
  EXPECT_EQ(failure.second, "It's too few binding params.");
}

TEST_F(SqlTexts, AFailedTextIsKeptInTheLastErrorVariables) {
  std::pair<uint32_t, std::string> const failure = Failure(u"SELECT NoSuchFn(1)");
  EXPECT_EQ(failure.first, 0x90511u);
  EXPECT_EQ(failure.second, "Function \"NoSuchFn\" is not found.");
  smart_ptr<zsql::I_Cursor> cursor =
      Select(u"SELECT @@LastErrorNumber, @@LastErrorMessage, @@LastErrorQuery");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor),
            std::vector<std::string>{"591121|Function \"NoSuchFn\" is not found.|SELECT NoSuchFn(1)"});
}

TEST_F(SqlTexts, APasswordOfAFailedTextIsNotKept) {
  Failure(u"CREATE USER bob IDENTIFIED BY 'hunter2'");
  smart_ptr<zsql::I_Cursor> cursor = Select(u"SELECT @@LastErrorQuery, @@LastErrorMessage");
  ASSERT_TRUE(cursor);
  std::vector<std::string> const rows = Rows(*cursor);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].find("hunter2"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("CREATE USER bob"), std::string::npos) << rows[0];
}

smart_ptr<I_Value> LongValue(int32_t number) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_Long(number);
  return value;
}

TEST_F(SqlTexts, BindsOfTheDatabaseTakeTheirPositions) {
  smart_ptr<zsql::BindValues> binds(new zsql::BindValues());
  binds->AddItem(LongValue(7));
  binds->AddItem(LongValue(8));
  smart_ptr<zsql::I_Cursor> cursor = Select(u"SELECT ?, ?", binds);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"7|8"});
}

class SqlTextRuns : public SqlTexts {
 protected:
  int64_t Counter(uint32_t counter) const { return Kernel().get_Statistics()->Get(counter); }
};

TEST_F(SqlTextRuns, EveryRowOfBindsRunsTheTextOnce) {
  smart_ptr<zsql::BindRows> rows(new zsql::BindRows());
  for (int32_t value : {1, 2, 3}) {
    smart_ptr<zsql::BindValues> row(new zsql::BindValues());
    row->AddItem(LongValue(value));
    rows->AddItem(row);
  }
  int64_t const before = Counter(Db_Statistics::kSelect);
  EXPECT_EQ(mSql->SqlExecute(String(u"SELECT ?"), rows), 0u);
  EXPECT_EQ(Counter(Db_Statistics::kSelect) - before, 3);
}

TEST_F(SqlTextRuns, TwoBindRowsOfAStatementRunItTwice) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?"));
  statement->BindLong(1, 1);
  statement->AddBindRow();
  statement->BindLong(1, 2);
  int64_t const before = Counter(Db_Statistics::kSelect);
  EXPECT_EQ(statement->SqlExecute(), 0u);
  EXPECT_EQ(Counter(Db_Statistics::kSelect) - before, 2);
}

TEST_F(SqlTextRuns, AMonitoredDatabaseKeepsItsQueriesWithoutTheirSecrets) {
  auto& native = dynamic_cast<Database_imp&>(Kernel());
  native.put_IsMonitored(true);
  ASSERT_TRUE(native.get_IsMonitored());
  Select(u"SELECT 1");
  Select(u"select 1");
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT 1"));
  statement->SqlExecute();
  smart_ptr<I_Table> statistics = Kernel().get_Table(String(u"__QueryStatistic__"));
  ASSERT_TRUE(statistics);
  std::vector<std::string> texts;
  for (bool more = statistics->FirstRecord(); more; more = statistics->NextRecord())
    texts.push_back(Text(statistics->get_Field(2)->get_Value()->get_String()) + " x" +
                    Text(statistics->get_Field(3)->get_Value()->get_String()));
  EXPECT_EQ(texts, std::vector<std::string>{"SELECT 1 x3"});
  native.put_IsMonitored(false);
}

// The runs are timed exactly while the database keeps the times, which the
// monitoring switch decides from one statement to the next.
TEST_F(SqlTextRuns, TheRunsAreTimedWhileTheDatabaseIsMonitored) {
  auto& native = dynamic_cast<Database_imp&>(Kernel());
  EXPECT_FALSE(zsql::KeepsStatementTimes(*Sql()));
  native.put_IsMonitored(true);
  EXPECT_TRUE(zsql::KeepsStatementTimes(*Sql()));
  native.put_IsMonitored(false);
  EXPECT_FALSE(zsql::KeepsStatementTimes(*Sql()));
}

TEST_F(SqlTextRuns, QueryResultsCollectWhatTheRunReports) {
  smart_ptr<zsql::QueryResult> result =
      mSql->SqlQueryEx(String(u"SELECT 1"), zsql::kQueryOption_Warnings | zsql::kQueryOption_Tunes,
                       zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->get_Warnings());
  EXPECT_TRUE(result->get_Tunes());
  ASSERT_TRUE(result->get_AsCursor());
  EXPECT_EQ(Rows(*result->get_AsCursor()), std::vector<std::string>{"1"});
}

TEST_F(SqlTextRuns, ARealCursorRendersAsJsonAndCopiesIntoATable) {
  smart_ptr<zsql::I_Cursor> cursor = Select(u"SELECT 1 AS a, 'x' AS b");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Text(zsql::CursorToJSON(cursor)),
            "{\r\n\t\r\n\t\"fields\": [\"a\",\"b\"],\r\n\t\"records\": [\r\n\t\t[1,\"x\"]\r\n\t]\r\n}");
  smart_ptr<I_Table> copy =
      zsql::CopyCursorToNewTable(cursor, mSql, String(u"copied"), kStorage_Default, true);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->get_FieldCount(), 2u);
  EXPECT_EQ(copy->get_Field(1)->get_Name(), String(u"a"));
  ASSERT_TRUE(copy->FirstRecord());
  EXPECT_EQ(Text(copy->get_Field(2)->get_Value()->get_String()), "x");
}

TEST_F(SqlTextRuns, TextsRunFromTwoThreadsAtOnceEachOnAParserOfItsOwn) {
  zsql::DestroySqlParserPool();
  std::vector<std::string> answers(2);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < answers.size(); ++t)
    threads.emplace_back([this, t, &answers] {
      for (int i = 0; i < 20; ++i) {
        smart_ptr<zsql::I_Cursor> cursor = Select(t == 0 ? u"SELECT 1" : u"VALUES (2), (3)");
        std::vector<std::string> const rows = Rows(*cursor);
        answers[t] = rows.empty() ? "" : rows.back();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answers, (std::vector<std::string>{"1", "3"}));
  EXPECT_GE(zsql::GetSqlParserPoolSize(), 1u);
  EXPECT_LE(zsql::GetSqlParserPoolSize(), 2u);
}

// The parse asks the database whether each called name is one of its
// aggregates, while another thread's statements make and drop them.
TEST_F(SqlTextRuns, TextsCallingFunctionsParseWhileAnotherThreadMakesAndDropsAggregates) {
  mSql->SqlExecute(String(u"CREATE FUNCTION addx(st LONG, v LONG) RETURNS LONG BEGIN RETURN st + v; END"));
  std::atomic<bool> done{false};
  std::thread changer([this, &done] {
    for (int i = 0; i < 40; ++i) {
      mSql->SqlExecute(
          String(u"CREATE AGGREGATE ag (SFUNC = addx, STYPE = 'INT', RTYPE = 'INT', ArgsDescription = 'x', "
                 u"FuncDescription = 'sum', ExpectedArgCountMin = 1, ExpectedArgCountMax = 1)"));
      mSql->SqlExecute(String(u"DROP AGGREGATE ag"));
    }
    done = true;
  });
  // At least one text runs, also when the changer is through before the
  // first one starts.
  std::vector<std::string> rows;
  do {
    smart_ptr<zsql::I_Cursor> cursor = Select(u"SELECT ABS(-2), CHAR_LENGTH('abc')");
    rows = Rows(*cursor);
  } while (!done);
  changer.join();
  EXPECT_EQ(rows, (std::vector<std::string>{"2|3"}));
}

TEST_F(SqlTextRuns, TheQueryStatisticsKeepNoPassword) {
  auto& native = dynamic_cast<Database_imp&>(Kernel());
  native.put_IsMonitored(true);
  zsql::SqlEnvironment environment(Sql(), String(u"ALTER USER bob IDENTIFIED BY 'hunter2'"), nullptr,
                                   nullptr);
  zsql::RecordStatementRun(*Sql(), environment, 5);
  smart_ptr<I_Table> statistics = Kernel().get_Table(String(u"__QueryStatistic__"));
  ASSERT_TRUE(statistics && statistics->FirstRecord());
  std::string const kept = Text(statistics->get_Field(2)->get_Value()->get_String());
  EXPECT_EQ(kept.find("hunter2"), std::string::npos) << kept;
  EXPECT_NE(kept.find("ALTER USER bob"), std::string::npos) << kept;
  native.put_IsMonitored(false);
}

TEST_F(SqlTextRuns, ACancelledTextStopsAtItsNextCheck) {
  EXPECT_EQ(mSql->CancelQuery(), 0);  // idle: nothing to cancel
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"SELECT 1;";
  std::atomic<bool> done{false};
  std::thread canceller([this, &done] {
    while (!done && mSql->CancelQuery() != 1) std::this_thread::yield();
  });
  EXPECT_EQ(ErrorOf([&] { mSql->SqlExecute(String(text.c_str())); }), ERR_INTERRUPT_QUERY);
  done = true;
  canceller.join();
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  EXPECT_EQ(mSql->CancelQuery(), 0);
  EXPECT_EQ(Rows(*Select(u"SELECT 2")), std::vector<std::string>{"2"});
}

class StatementTexts : public SqlTexts {
 protected:
  smart_ptr<zsql::I_Cursor> Run(zsql::I_SqlStatement& statement) {
    return statement.SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  }
};

TEST_F(StatementTexts, ABindPastTheRowsEndTakesItsOwnPosition) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?, ?"));
  statement->BindLong(2, 20);
  statement->BindLong(1, 10);
  smart_ptr<zsql::I_Cursor> cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"10|20"});
}

TEST_F(StatementTexts, APositionNothingBoundReadsAsNull) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?, ?, ?"));
  statement->BindLong(3, 30);
  smart_ptr<zsql::I_Cursor> cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"NULL|NULL|30"});
}

TEST_F(StatementTexts, RerunsWithNewValuesAndALongTextWhole) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?"));
  statement->BindString(1, String(u"short"));
  EXPECT_EQ(Rows(*Run(*statement)), std::vector<std::string>{"short"});
  std::string const longText(300, 'x');
  statement->BindString(1, String(longText.c_str()));
  EXPECT_EQ(Rows(*Run(*statement)), std::vector<std::string>{longText});
}

// Empty statements after the query leave its rows the statement's result,
// run after run.
TEST_F(StatementTexts, TrailingEmptyStatementsKeepTheQuerysRows) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?;; /* none */ ;"));
  statement->BindLong(1, 7);
  smart_ptr<zsql::I_Cursor> cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"7"});
  statement->BindLong(1, 8);
  cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"8"});
}

// Each form of a statement object's run answers what the run did, and a
// rerun answers its own run alone: the rows affected, the last RecID, the
// result cursor.
TEST_F(StatementTexts, EachRunFormAnswersItsOwnRun) {
  mSql->SqlExecute(String(u"CREATE TABLE r (k LONG)"));
  smart_ptr<zsql::I_SqlStatement> insert = mSql->Create(String(u"INSERT INTO r (k) VALUES (?), (?)"));
  insert->BindLong(1, 1);
  insert->BindLong(2, 2);
  EXPECT_EQ(insert->SqlExecute(), 2u);
  insert->BindLong(1, 3);
  insert->BindLong(2, 4);
  smart_ptr<zsql::QueryResult> inserted =
      insert->SqlQuery(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  ASSERT_TRUE(inserted);
  EXPECT_EQ(inserted->get_AsULong(), 2u);
  EXPECT_EQ(inserted->get_LastRecID(), 4u);
  EXPECT_FALSE(inserted->get_AsCursor());

  smart_ptr<zsql::I_SqlStatement> select = mSql->Create(String(u"SELECT k FROM r WHERE k > ? ORDER BY k"));
  select->BindLong(1, 2);
  smart_ptr<zsql::QueryResult> selected = select->SqlQueryEx(
      zsql::kQueryOption_Warnings, zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  ASSERT_TRUE(selected);
  EXPECT_TRUE(selected->get_Warnings());
  EXPECT_EQ(selected->get_AsULong(), 0u);
  EXPECT_EQ(selected->get_LastRecID(), 4u);
  ASSERT_TRUE(selected->get_AsCursor());
  EXPECT_EQ(Rows(*selected->get_AsCursor()), (std::vector<std::string>{"3", "4"}));
  select->BindLong(1, 3);
  smart_ptr<zsql::I_Cursor> cursor = Run(*select);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), std::vector<std::string>{"4"});
  EXPECT_EQ(select->SqlExecute(), 0u);
}

// A change that finds no rows answers its count, 0, from a text and from a
// statement object alike, so that a caller can tell it from a query.
TEST_F(StatementTexts, AChangeOfNoRowsAnswersACountOfZero) {
  mSql->SqlExecute(String(u"CREATE TABLE r (k LONG)"));
  struct Case {
    char16_t const* text;
    bool counted;
  } const cases[] = {
      {u"UPDATE r SET k = 1 WHERE k = 2", true},
      {u"DELETE FROM r WHERE k = 2", true},
      {u"INSERT INTO r SELECT k FROM r", true},
      {u"SELECT k FROM r", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Text(String(c.text)));
    smart_ptr<zsql::QueryResult> ran = mSql->SqlQuery(String(c.text), zsql::kCursor_Server,
                                                      zsql::kLock_NoLocks, zsql::kDirection_Random, {});
    smart_ptr<zsql::QueryResult> prepared =
        mSql->Create(String(c.text))
            ->SqlQuery(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (smart_ptr<zsql::QueryResult> const& result : {ran, prepared}) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->hasType(zsql::kQueryResult_ULong), c.counted);
      EXPECT_EQ(result->get_AsULong(), 0u);
    }
  }
}

// A statement object's block answers a count for the runs whose body ran a
// change only: a later run that changes nothing by its kind answers none.
TEST_F(StatementTexts, ABlockRunAgainCountsOnlyWhenItsBodyRanAChange) {
  mSql->SqlExecute(String(u"CREATE TABLE r (k LONG)"));
  smart_ptr<zsql::I_SqlStatement> block = mSql->Create(
      String(u"BEGIN IF (SELECT COUNT(*) FROM r) = 0 THEN DELETE FROM r WHERE k = 2; END IF END"));
  smart_ptr<zsql::QueryResult> changed =
      block->SqlQuery(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->hasType(zsql::kQueryResult_ULong));
  mSql->SqlExecute(String(u"INSERT INTO r VALUES (1)"));
  smart_ptr<zsql::QueryResult> skipped =
      block->SqlQuery(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(skipped->hasType(zsql::kQueryResult_ULong));
}

// A prepared query over a procedure calls it again at each run, with that
// run's bound arguments, wherever the call stands.
TEST_F(StatementTexts, APreparedQueryOverAProcedureCallsItWithEachRunsBinds) {
  mSql->SqlExecute(String(u"CREATE TABLE t (a LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (1), (2), (3)"));
  mSql->SqlExecute(String(u"CREATE PROCEDURE p(k LONG) BEGIN SELECT a FROM t WHERE a >= k; END"));
  struct Case {
    char16_t const* query;
    std::vector<std::string> fromTwo;
    std::vector<std::string> fromThree;
  };
  Case const cases[] = {
      {u"SELECT a FROM (CALL p(?)) x ORDER BY a", {"2", "3"}, {"3"}},
      {u"p(?) ORDER BY 1 DESC", {"3", "2"}, {"3"}},
      {u"SELECT 0 UNION ALL CALL p(?)", {"0", "2", "3"}, {"0", "3"}},
      {u"SELECT (CALL p(?) LIMIT 1) + 10", {"12"}, {"13"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.query).getBufferUtf8());
    smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(c.query));
    for (int32_t k : {2, 3}) {
      SCOPED_TRACE(k);
      statement->BindLong(1, k);
      smart_ptr<zsql::I_Cursor> cursor = Run(*statement);
      ASSERT_TRUE(cursor);
      EXPECT_EQ(Rows(*cursor), k == 2 ? c.fromTwo : c.fromThree);
    }
  }
}

// A prepared INSERT takes each run's bound texts as they are: UTF-16 and
// 8-bit texts, one cut to the column's length, an empty one, NULL and a text
// again after it, into a VarChar and a String column, and a text into a
// number column.
TEST_F(StatementTexts, APreparedInsertStoresEachRunsBoundTexts) {
  mSql->SqlExecute(String(u"CREATE TABLE b (k LONG, s VARCHAR(4), c STRING(4), n LONG)"));
  smart_ptr<zsql::I_SqlStatement> insert =
      mSql->Create(String(u"INSERT INTO b (k, s, c, n) VALUES (?, ?, ?, ?)"));
  struct Row {
    char const* name;
    std::optional<String> text;
    char const* stored;
  };
  Row const rows[] = {
      {"a short text", String(u"ab"), "ab"},
      {"a text of the column's length", String(u"\u00e4\u20ac\u00fcx"), "\u00e4\u20ac\u00fcx"},
      {"a longer text", String(u"abcdefg"), "abcd"},
      {"an 8-bit text", String("wxyz1"), "wxyz"},
      {"an empty text", String(u""), ""},
      {"NULL", std::nullopt, "NULL"},
      {"a text after NULL", String(u"cd"), "cd"},
  };
  int32_t k = 0;
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    insert->BindLong(1, ++k);
    for (uint32_t position : {2u, 3u}) {
      if (row.text)
        insert->BindString(position, *row.text);
      else
        insert->BindNull(position);
    }
    insert->BindString(4, String(u"12"));
    insert->SqlExecute();
    std::string const stored(row.stored);
    std::string const number = "12";
    EXPECT_EQ(
        Rows(*Select((u"SELECT s, c, n FROM b WHERE k = " + std::u16string(1, char16_t(u'0' + k))).c_str())),
        std::vector<std::string>{stored + "|" + stored + "|" + number});
  }
}

// A bound text goes into a BOOLEAN column as the same text written in the
// statement does: true when it begins with 1 or TRUE, so '5' is false.
TEST_F(StatementTexts, APreparedInsertReadsABoundTextIntoABooleanAsTheStatementsText) {
  mSql->SqlExecute(String(u"CREATE TABLE t (k LONG, b BOOLEAN)"));
  smart_ptr<zsql::I_SqlStatement> insert = mSql->Create(String(u"INSERT INTO t (k, b) VALUES (?, ?)"));
  struct Case {
    char16_t const* text;
    char const* stored;
  };
  Case const cases[] = {{u"5", "0"}, {u"1abc", "1"}, {u" 1 ", "0"}, {u"true", "1"}, {u"-1", "0"}, {u"", "0"}};
  int32_t k = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    insert->BindLong(1, ++k);
    insert->BindString(2, String(c.text));
    insert->SqlExecute();
    std::u16string const query = u"SELECT b FROM t WHERE k = " + std::u16string(1, char16_t(u'0' + k));
    EXPECT_EQ(Rows(*Select(query.c_str())), std::vector<std::string>{c.stored});
  }
}

// A prepared INSERT's bound numbers: of a column's own type they go in as
// they are, NULL included (which a NOT NULL column refuses); of another type
// they are converted and held to the column's range. Each case prepares its
// own statement, as a position keeps the type of its first bind.
TEST_F(StatementTexts, APreparedInsertStoresEachRunsBoundNumbers) {
  mSql->SqlExecute(String(u"CREATE TABLE n (k LONG, a LONG NOT NULL, u ULONG, r DOUBLE, f FLOAT)"));
  struct Case {
    char const* name;
    std::function<void(zsql::I_SqlStatement&)> bind;  // positions 2 to 5: a, u, r, f
    uint32_t error;
    char const* stored;  // a|u|r|f when the run succeeds
  };
  Case const cases[] = {
      {"the columns' own types",
       [](zsql::I_SqlStatement& s) {
         s.BindLong(2, -7);
         s.BindULong(3, 4000000000u);
         s.BindDouble(4, 2.25);
         s.BindFloat(5, 1.5f);
       },
       0, "-7|4000000000|       2.250000|1.50000"},
      {"NULL of the columns' own types",
       [](zsql::I_SqlStatement& s) {
         s.BindLong(2, 3);
         s.BindULong(3, 1);
         s.BindDouble(4, 1);
         s.BindFloat(5, 1);
         for (uint32_t position : {3u, 4u, 5u}) s.BindNull(position);
       },
       0, "3|NULL|NULL|NULL"},
      {"NULL into the NOT NULL column",
       [](zsql::I_SqlStatement& s) {
         s.BindLong(2, 1);
         s.BindNull(2);
         s.BindULong(3, 1);
         s.BindDouble(4, 1);
         s.BindFloat(5, 1);
       },
       ERR_CONSTRAINT_NOT_NULL_VIOLATION, nullptr},
      {"other types converted",
       [](zsql::I_SqlStatement& s) {
         s.BindLLong(2, 12);
         s.BindLLong(3, 13);
         s.BindLong(4, 14);
         s.BindDouble(5, 0.75);
       },
       0, "12|13|      14.000000|0.75000"},
      {"a wider integer past the column's range",
       [](zsql::I_SqlStatement& s) {
         s.BindLLong(2, 5000000000);
         s.BindULong(3, 1);
         s.BindDouble(4, 1);
         s.BindFloat(5, 1);
       },
       ERR_NUMERIC_VALUE_OUT_OF_RANGE, nullptr},
      {"a negative number into an unsigned column",
       [](zsql::I_SqlStatement& s) {
         s.BindLong(2, 1);
         s.BindLong(3, -1);
         s.BindDouble(4, 1);
         s.BindFloat(5, 1);
       },
       ERR_NUMERIC_VALUE_OUT_OF_RANGE, nullptr},
  };
  int32_t k = 0;
  for (Case const& one : cases) {
    SCOPED_TRACE(one.name);
    smart_ptr<zsql::I_SqlStatement> insert =
        mSql->Create(String(u"INSERT INTO n (k, a, u, r, f) VALUES (?, ?, ?, ?, ?)"));
    insert->BindLong(1, ++k);
    one.bind(*insert);
    EXPECT_EQ(ErrorOf([&] { insert->SqlExecute(); }), one.error);
    std::u16string const query =
        u"SELECT a, u, r, f FROM n WHERE k = " + std::u16string(1, char16_t(u'0' + k));
    std::vector<std::string> const expected =
        one.stored ? std::vector<std::string>{one.stored} : std::vector<std::string>{};
    EXPECT_EQ(Rows(*Select(query.c_str())), expected);
  }
}

// A rerun after a NULL bind stores the number bound next, and one after a
// refused NULL adds its record.
TEST_F(StatementTexts, APreparedInsertRerunAfterANullStoresTheNextNumbers) {
  mSql->SqlExecute(String(u"CREATE TABLE n (k LONG, a LONG NOT NULL, r DOUBLE)"));
  smart_ptr<zsql::I_SqlStatement> insert = mSql->Create(String(u"INSERT INTO n (k, a, r) VALUES (?, ?, ?)"));
  insert->BindLong(1, 1);
  insert->BindLong(2, 10);
  insert->BindNull(3);
  insert->SqlExecute();
  insert->BindLong(1, 2);
  insert->BindNull(2);
  insert->BindDouble(3, 0.5);
  EXPECT_EQ(ErrorOf([&] { insert->SqlExecute(); }), ERR_CONSTRAINT_NOT_NULL_VIOLATION);
  insert->BindLong(1, 3);
  insert->BindLong(2, 30);
  insert->SqlExecute();
  EXPECT_EQ(Rows(*Select(u"SELECT k, a, r FROM n ORDER BY k")),
            (std::vector<std::string>{"1|10|NULL", "3|30|       0.500000"}));
}

TEST_F(StatementTexts, TwoBindRowsRefuseTheQueryFormsAndRunTwiceAsExecution) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?"));
  statement->BindLong(1, 1);
  statement->AddBindRow();
  statement->BindLong(1, 2);
  try {
    Run(*statement);
    FAIL() << "two rows ran as a query";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(Text(error.get_Param(1)), "Using multi-row binding in SqlSelect()");
  }
  EXPECT_EQ(ErrorOf([&] {
              statement->SqlQuery(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
            }),
            ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(statement->SqlExecute(), 0u);
  auto& object = dynamic_cast<zsql::SqlStatement&>(*statement);
  ASSERT_EQ(object.get_BindRows()->get_Count(), 2u);
  EXPECT_EQ(object.get_BindRows()->get_ItemAt(1)->get_ItemAt(1)->get_Long(), 1);
  EXPECT_EQ(object.get_BindRows()->get_ItemAt(2)->get_ItemAt(1)->get_Long(), 2);
}

TEST_F(StatementTexts, RowsOfAnotherLengthThanTheFirstAreRefused) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?"));
  statement->BindLong(1, 1);
  statement->AddBindRow();
  statement->BindLong(2, 2);
  EXPECT_EQ(ErrorOf([&] { statement->SqlExecute(); }), ERR_TOO_MUCH_VALUES);
}

TEST_F(StatementTexts, NullBindListsAreRefused) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT 1"));
  for (auto bind : {+[](zsql::I_SqlStatement& s) { s.Bind(nullptr); },
                    +[](zsql::I_SqlStatement& s) { s.BindRows(nullptr); }}) {
    try {
      bind(*statement);
      ADD_FAILURE() << "a null list was taken";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(Text(error.get_Param(1)), "inBindings == null");
    }
  }
}

TEST_F(StatementTexts, PreparedStatementsServeWhileTheSchemaStaysTheSame) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?"));
  statement->BindLong(1, 1);
  // Each preparation tells the tunes that no pooled plan served.
  auto const preparations = [&] {
    smart_ptr<zsql::QueryResult> result = statement->SqlQueryEx(
        zsql::kQueryOption_Tunes, zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    uint32_t count = 0;
    for (uint32_t i = 1; i <= result->get_Tunes()->get_Count(); ++i)
      if (Text(result->get_Tunes()->get_ItemAt(i)).find("FOUND in the QueryPool: NO") != std::string::npos)
        ++count;
    return count;
  };
  EXPECT_EQ(preparations(), 1u);
  statement->BindLong(1, 2);
  EXPECT_EQ(preparations(), 0u);
  EXPECT_EQ(Rows(*Run(*statement)), std::vector<std::string>{"2"});
  MakeTable(u"changes_the_schema", {});
  EXPECT_EQ(preparations(), 1u);
  EXPECT_EQ(preparations(), 0u);
  statement->Init();
  EXPECT_FALSE(dynamic_cast<zsql::SqlStatement&>(*statement).get_IsPrepared());
}

// A prepared search keeps its plan: a rerun searches the ends its new binds
// give, with and without an index, and a NULL end finds nothing.
TEST_F(StatementTexts, ARerunSearchesWhatItsNewBindsSay) {
  using Binds = std::vector<std::optional<int32_t>>;
  struct Case {
    char const* condition;
    Binds first;
    std::vector<std::string> firstRows;
    Binds second;
    std::vector<std::string> secondRows;
  };
  Case const cases[] = {
      {"n BETWEEN ? AND ?", {2, 4}, {"2", "3", "4"}, {7, 8}, {"7", "8"}},
      {"n NOT BETWEEN ? AND ?", {2, 9}, {"1", "10"}, {1, 8}, {"9", "10"}},
      {"n > ?", {9}, {"10"}, {7}, {"8", "9", "10"}},
      {"n <= ?", {2}, {"1", "2"}, {1}, {"1"}},
      {"n < ? OR n > ?", {2, 9}, {"1", "10"}, {3, 8}, {"1", "2", "9", "10"}},
      {"n = ? OR n >= ?", {1, 10}, {"1", "10"}, {2, 9}, {"2", "9", "10"}},
      {"n = ?", {4}, {"4"}, {6}, {"6"}},
      {"n BETWEEN ? AND ?", {2, 3}, {"2", "3"}, {std::nullopt, 5}, {}},
      {"n >= ?", {9}, {"9", "10"}, {std::nullopt}, {}},
      {"n = ?", {4}, {"4"}, {std::nullopt}, {}},
  };
  for (char const* table : {"plain", "keyed"}) {
    std::string const flag = std::string(table) == "keyed" ? " INDEXED" : "";
    mSql->SqlExecute(String(("CREATE TABLE " + std::string(table) + " (n LONG" + flag + ")").c_str()));
    mSql->SqlExecute(String(("INSERT INTO " + std::string(table) + " (n) VALUES (NULL)").c_str()));
    for (int n = 1; n <= 10; ++n)
      mSql->SqlExecute(
          String(("INSERT INTO " + std::string(table) + " (n) VALUES (" + std::to_string(n) + ")").c_str()));
    for (Case const& row : cases) {
      std::string const text =
          std::string("SELECT n FROM ") + table + " WHERE " + row.condition + " ORDER BY n";
      SCOPED_TRACE(text);
      smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(text.c_str()));
      auto const bind = [&](Binds const& binds) {
        for (size_t i = 0; i < binds.size(); ++i) {
          auto const position = static_cast<uint32_t>(i + 1);
          if (binds[i])
            statement->BindLong(position, *binds[i]);
          else
            statement->BindNull(position);
        }
      };
      bind(row.first);
      EXPECT_EQ(Rows(*Run(*statement)), row.firstRows) << "the first run";
      bind(row.second);
      EXPECT_EQ(Rows(*Run(*statement)), row.secondRows) << "the rerun";
    }
  }
}

// A database on disk, where the result table of a query of plain columns
// may serve the next query of the same columns over the same table.
class SqlTextsOnDisk : public ::testing::Test {
 protected:
  SqlTextsOnDisk() : mSql(zsql::CreateSqlDatabase(kStorage_Disk, false)) {
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "texts.zdb").c_str())));
    Kernel().Create();
    mSql->SqlExecute(String(u"CREATE TABLE t (k LONG, s VARCHAR(10))"));
    mSql->SqlExecute(String(u"INSERT INTO t (k, s) VALUES (1, 'one'), (2, 'two')"));
  }
  ~SqlTextsOnDisk() override {
    StGlobalEngineLock lock;
    if (Kernel().get_IsOpen()) Kernel().Close();
  }
  I_DatabaseEx& Kernel() const {
    return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get())->get_DatabaseObject();
  }
  // The first row's first column of a query, and that column.
  smart_ptr<I_Field> FirstColumn(char16_t const* text, std::string& value) {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(text));
    EXPECT_TRUE(cursor && cursor->FirstRecord()) << Text(String(text));
    if (!cursor) return nullptr;
    smart_ptr<I_Field> column = cursor->get_Field(1);
    value = Text(column->get_Value()->get_String());
    return column;
  }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

TEST_F(SqlTextsOnDisk, AColumnHeldPastItsCursorKeepsItsRowWhileTheNextQueryOfTheSameColumnsRuns) {
  std::string first, second, third;
  smart_ptr<I_Field> held = FirstColumn(u"SELECT s FROM t WHERE k = 1", first);
  smart_ptr<I_Field> next = FirstColumn(u"SELECT s FROM t WHERE k = 2", second);
  EXPECT_EQ(first, "one");
  EXPECT_EQ(second, "two");
  EXPECT_NE(held.get(), next.get());
  EXPECT_EQ(Text(held->get_Value()->get_String()), "one");
  // Once no one holds them, the next query of the column reads its own row.
  held = nullptr;
  next = nullptr;
  FirstColumn(u"SELECT s FROM t WHERE k = 1", third);
  EXPECT_EQ(third, "one");
}

TEST_F(SqlTextsOnDisk, ATableDroppedRightAfterAQueryOverItGoesAndItsNameServesANewOne) {
  std::string value;
  FirstColumn(u"SELECT s FROM t WHERE k = 2", value);
  EXPECT_EQ(value, "two");
  EXPECT_EQ(ErrorOf([&] { mSql->SqlExecute(String(u"DROP TABLE t")); }), 0u);
  mSql->SqlExecute(String(u"CREATE TABLE t (k LONG, s LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t (k, s) VALUES (2, 22)"));
  FirstColumn(u"SELECT s FROM t WHERE k = 2", value);
  EXPECT_EQ(value, "22");
}

// A caller's cursor over rows of a table while ALTER TABLE changes the
// table. A column it shows that was converted or dropped has no storage left
// to read: every move then fails and names the column, and the query run
// again reads the column as it is now. Other changes leave it readable.
struct ChangedColumnCase {
  char const* name;
  char16_t const* query;
  char16_t const* change;
  char const* goneColumn;  // null: the rows stay readable
  std::vector<std::string> rows;
};

void PrintTo(ChangedColumnCase const& c, std::ostream* os) {
  *os << c.name;
}

class CursorOverChangedColumn : public SqlTexts, public testing::WithParamInterface<ChangedColumnCase> {};

TEST_P(CursorOverChangedColumn, RefusesToReadAColumnThatWentOrReadsOn) {
  ChangedColumnCase const& c = GetParam();
  mSql->SqlExecute(String(u"CREATE TABLE m (k LONG, s VARCHAR(5), v LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO m (k, s, v) VALUES (1, 'one', 10), (2, 'two', 20), (3, 'six', 30)"));
  smart_ptr<zsql::I_Cursor> cursor = Select(c.query);
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(cursor->FirstRecord());
  mSql->SqlExecute(String(c.change));
  if (!c.goneColumn) {
    EXPECT_EQ(Rows(*cursor), c.rows);
    return;
  }
  std::string const message = std::string("\"Reading a row after a change of its column ") + c.goneColumn +
                              "\" is not supported. Use \"the query run again\".";
  using Move = std::function<bool(zsql::I_Cursor&)>;
  std::vector<std::pair<char const*, Move>> const moves{
      {"FirstRecord", [](zsql::I_Cursor& r) { return r.FirstRecord(); }},
      {"NextRecord", [](zsql::I_Cursor& r) { return r.NextRecord(); }},
      {"LastRecord", [](zsql::I_Cursor& r) { return r.LastRecord(); }},
      {"put_Position", [](zsql::I_Cursor& r) { return r.put_Position(2); }},
      {"FirstRecord_ODBC", [](zsql::I_Cursor& r) { return r.FirstRecord_ODBC(); }},
      {"NextRecord_ODBC", [](zsql::I_Cursor& r) { return r.NextRecord_ODBC(); }}};
  for (auto const& [name, move] : moves) {
    SCOPED_TRACE(name);
    std::optional<std::pair<uint32_t, std::string>> failure;
    try {
      move(*cursor);
    } catch (xException const& error) {
      failure = std::make_pair(error.get_ErrorCode(), Text(error.get_ErrorString()));
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->first, ERR_FEATURE_NOT_SUPPORTED_ADV);
    EXPECT_EQ(failure->second, message);
  }
  cursor = nullptr;
  EXPECT_EQ(Rows(*Select(c.query)), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, CursorOverChangedColumn,
    testing::Values(
        ChangedColumnCase{"modified_text",
                          u"SELECT k, s FROM m ORDER BY k",
                          u"ALTER TABLE m MODIFY s VARCHAR(20)",
                          "s",
                          {"1|one", "2|two", "3|six"}},
        ChangedColumnCase{"modified_number",
                          u"SELECT k, v FROM m WHERE k >= 2",
                          u"ALTER TABLE m MODIFY v LLONG",
                          "v",
                          {"2|20", "3|30"}},
        ChangedColumnCase{
            "dropped", u"SELECT * FROM m", u"ALTER TABLE m DROP COLUMN v", "v", {"1|one", "2|two", "3|six"}},
        ChangedColumnCase{"over_a_join",
                          u"SELECT a.s, b.k FROM m a, m b WHERE a.k = b.k AND a.k < 3",
                          u"ALTER TABLE m MODIFY s VARCHAR(25)",
                          "s",
                          {"one|1", "two|2"}},
        ChangedColumnCase{"column_not_shown_modified",
                          u"SELECT k, s FROM m WHERE k < 3",
                          u"ALTER TABLE m MODIFY v DOUBLE",
                          nullptr,
                          {"1|one", "2|two"}},
        ChangedColumnCase{"column_added",
                          u"SELECT RecID, s FROM m ORDER BY k DESC",
                          u"ALTER TABLE m ADD COLUMN w LONG",
                          nullptr,
                          {"3|six", "2|two", "1|one"}},
        ChangedColumnCase{"rows_of_a_query_in_from_are_the_cursors_own",
                          u"SELECT * FROM (SELECT k, s, v FROM m WHERE k < 3) q",
                          u"ALTER TABLE m DROP COLUMN v",
                          nullptr,
                          {"1|one|10", "2|two|20"}},
        ChangedColumnCase{"rows_of_a_union_are_the_cursors_own",
                          u"SELECT k, s FROM m WHERE k = 1 UNION SELECT k, s FROM m WHERE k = 3",
                          u"ALTER TABLE m MODIFY s VARCHAR(20)",
                          nullptr,
                          {"1|one", "3|six"}},
        ChangedColumnCase{"grouped_rows_are_the_cursors_own",
                          u"SELECT COUNT(*) FROM m GROUP BY k",
                          u"ALTER TABLE m MODIFY k DOUBLE",
                          nullptr,
                          {"1", "1", "1"}}),
    [](testing::TestParamInfo<ChangedColumnCase> const& row) { return std::string(row.param.name); });

// A cursor shows the text of the statement that made it, whole, after the
// run is gone and while other runs follow: its own statement of a text of
// several, each run of a text served from the plan pool (whose plan keeps
// the text too), and each run of a statement kept prepared.
TEST_F(StatementTexts, ACursorShowsItsStatementsTextAfterItsRunAndTheRunsAfterIt) {
  mSql->SqlExecute(
      String(u"CREATE TABLE q (a LONG, b VARCHAR(20)); INSERT INTO q VALUES (1, 'x'), (2, 'y')"));
  char16_t const* const single = u"SELECT a, b FROM q WHERE a = 1 AND b = 'x' AND a < 100000";
  smart_ptr<zsql::I_Cursor> first = Select(single);
  smart_ptr<zsql::I_Cursor> last = Select(u"SELECT a FROM q WHERE a = 2; SELECT b FROM q WHERE a = 2");
  char16_t const* const bound = u"SELECT b FROM q WHERE a = ? AND b <> 'a text of some length'";
  std::vector<smart_ptr<zsql::I_Cursor>> pooled;
  for (int32_t key = 1; key <= 3; ++key) {
    smart_ptr<zsql::BindValues> binds(new zsql::BindValues());
    binds->AddItem(LongValue(key));
    pooled.push_back(Select(bound, binds));
  }
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(single));
  smart_ptr<zsql::I_Cursor> preparedFirst = Run(*statement);
  smart_ptr<zsql::I_Cursor> preparedSecond = Run(*statement);
  ASSERT_TRUE(first && last && preparedFirst && preparedSecond);
  EXPECT_EQ(first->get_Query(), String(single));
  EXPECT_EQ(Rows(*first), std::vector<std::string>{"1|x"});
  EXPECT_EQ(Text(last->get_Query()), "SELECT b FROM q WHERE a = 2");
  EXPECT_EQ(Rows(*last), std::vector<std::string>{"y"});
  std::vector<std::vector<std::string>> const rows = {{"x"}, {"y"}, {}};
  for (size_t i = 0; i < pooled.size(); ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_TRUE(pooled[i]);
    EXPECT_EQ(pooled[i]->get_Query(), String(bound));
    EXPECT_EQ(Rows(*pooled[i]), rows[i]);
  }
  EXPECT_EQ(preparedFirst->get_Query(), String(single));
  EXPECT_EQ(preparedSecond->get_Query(), String(single));
  EXPECT_EQ(Rows(*preparedSecond), std::vector<std::string>{"1|x"});
  // Each cursor's text is its own: narrowing one leaves the narrow copy
  // another cursor of the same text handed out as it was.
  char const* const narrow = pooled[0]->get_Query().getBufferUtf8();
  std::string const before(narrow);
  EXPECT_NE(pooled[1]->get_Query().getBufferUtf8(), narrow);
  EXPECT_NE(pooled[2]->get_Query().getBufferUtf8(), narrow);
  EXPECT_EQ(std::string(narrow), before);
}

// The rows of a text's earlier statement go with it; the cursor the caller
// holds keeps its table until the caller lets it go.
TEST_F(SqlTexts, OnlyACursorStillHeldKeepsItsTableFromBeingDropped) {
  mSql->SqlExecute(String(u"CREATE TABLE p (a LONG); INSERT INTO p VALUES (1), (2)"));
  EXPECT_EQ(mSql->SqlExecute(String(u"SELECT a FROM p; DROP TABLE p; CREATE TABLE p (a LONG)")), 0u);
  mSql->SqlExecute(String(u"INSERT INTO p VALUES (3)"));
  smart_ptr<zsql::I_Cursor> held = Select(u"SELECT a FROM p WHERE a > 0; SELECT a * 2 FROM p");
  ASSERT_TRUE(held);
  EXPECT_EQ(Rows(*held), std::vector<std::string>{"6"});
  std::optional<uint32_t> refused;
  try {
    mSql->SqlExecute(String(u"DROP TABLE p"));
  } catch (xException const& error) {
    refused = error.get_ErrorCode();
  }
  EXPECT_EQ(refused, std::optional<uint32_t>(ERR_TABLE_IN_USE));
  held = nullptr;
  mSql->SqlExecute(String(u"DROP TABLE p"));
  EXPECT_FALSE(Kernel().get_Table(String(u"p")));
  // The same through a statement object, which keeps its statements for
  // the next run.
  mSql->SqlExecute(String(u"CREATE TABLE p (a LONG); INSERT INTO p VALUES (4)"));
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT a FROM p; DROP TABLE p"));
  ASSERT_TRUE(statement);
  statement->SqlExecute();
  EXPECT_FALSE(Kernel().get_Table(String(u"p")));
}

// SQL over the tables of a database closed on the same object is refused as
// the kernel refuses changes to them, naming the database's file; nothing
// reaches the closed files, and the database opens again as it was.
struct ClosedDatabaseCase {
  char const* name;
  char16_t const* text;
};

void PrintTo(ClosedDatabaseCase const& c, std::ostream* os) {
  *os << c.name;
}

class SqlOnAClosedDatabase : public SqlTextsOnDisk, public testing::WithParamInterface<ClosedDatabaseCase> {};

TEST_P(SqlOnAClosedDatabase, IsRefusedAndLeavesTheFileAsItWas) {
  mSql->SqlExecute(String(u"CREATE INDEX t_k ON t (k)"));
  mSql->SqlExecute(String(u"CREATE SEQUENCE q START WITH 10"));
  std::vector<std::string> const before{"1|one", "2|two"};
  EXPECT_EQ(Rows(*mSql->SqlSelect(String(u"SELECT k, s FROM t ORDER BY k"))), before);
  std::string const path = Text(GetDatabaseName(smart_ptr<I_Database>(&Kernel())));
  Kernel().Close();
  std::pair<uint32_t, std::string> failure{0, ""};
  try {
    mSql->SqlSelect(String(GetParam().text));
  } catch (xException const& error) {
    failure = {error.get_ErrorCode(), Text(error.get_ErrorString())};
  }
  EXPECT_EQ(failure.first, ERR_OS_FILE_NOT_OPEN) << failure.second;
  EXPECT_EQ(failure.second, "File \"" + path + "\" is not open.");
  Kernel().Open();
  EXPECT_EQ(Rows(*mSql->SqlSelect(String(u"SELECT k, s FROM t ORDER BY k"))), before);
  EXPECT_EQ(Rows(*mSql->SqlSelect(String(u"SELECT s FROM t WHERE k = 2"))), std::vector<std::string>{"two"});
  EXPECT_EQ(Rows(*mSql->SqlSelect(String(u"SELECT NEXTVAL('q')"))), std::vector<std::string>{"10"});
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SqlOnAClosedDatabase,
    testing::Values(ClosedDatabaseCase{"select_by_index", u"SELECT s FROM t WHERE k = 2"},
                    ClosedDatabaseCase{"count", u"SELECT COUNT(*) FROM t"},
                    ClosedDatabaseCase{"select_all", u"SELECT * FROM t"},
                    ClosedDatabaseCase{"insert", u"INSERT INTO t (k, s) VALUES (3, 'six')"},
                    ClosedDatabaseCase{"update", u"UPDATE t SET s = 'new' WHERE k = 1"},
                    ClosedDatabaseCase{"delete", u"DELETE FROM t WHERE k = 1"},
                    ClosedDatabaseCase{"truncate", u"TRUNCATE TABLE t"},
                    ClosedDatabaseCase{"create_index", u"CREATE INDEX t_s ON t (s)"},
                    ClosedDatabaseCase{"add_unique", u"ALTER TABLE t ADD CONSTRAINT t_u UNIQUE (s)"},
                    ClosedDatabaseCase{"nextval", u"SELECT NEXTVAL('q')"},
                    ClosedDatabaseCase{"nextval_by_name", u"SELECT NEXTSTRINGVAL(CONCAT('', 'q'))"},
                    ClosedDatabaseCase{"currval", u"SELECT CURRVAL('q')"},
                    ClosedDatabaseCase{"setval", u"SELECT SETVAL('q', 50)"}),
    [](testing::TestParamInfo<ClosedDatabaseCase> const& row) { return std::string(row.param.name); });

// A statement prepared before the close is refused after it, and one made
// on the closed database is refused as a text is.
TEST_F(SqlTextsOnDisk, StatementsRunAfterTheirDatabaseClosesAreRefused) {
  smart_ptr<zsql::I_SqlStatement> before = mSql->Create(String(u"SELECT s FROM t WHERE k = ?"));
  before->BindLong(1, 1);
  EXPECT_EQ(Rows(*before->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random)),
            std::vector<std::string>{"one"});
  Kernel().Close();
  EXPECT_EQ(
      ErrorOf([&] { before->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random); }),
      ERR_FEATURE_NOT_SUPPORTED);
  smart_ptr<zsql::I_SqlStatement> after = mSql->Create(String(u"SELECT s FROM t WHERE k = ?"));
  after->BindLong(1, 2);
  EXPECT_EQ(
      ErrorOf([&] { after->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random); }),
      ERR_OS_FILE_NOT_OPEN);
  EXPECT_EQ(ErrorOf([&] { after->SqlExecute(); }), ERR_OS_FILE_NOT_OPEN);
  Kernel().Open();
  EXPECT_EQ(Rows(*after->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random)),
            std::vector<std::string>{"two"});
}

// A column added while the database is closed is a definition made before
// the open, as a table made then is: the open stores it, and it stays.
TEST_F(SqlTextsOnDisk, AColumnAddedWhileClosedIsStoredByTheOpen) {
  Kernel().Close();
  mSql->SqlExecute(String(u"ALTER TABLE t ADD z LONG"));
  Kernel().Open();
  Kernel().Close();
  Kernel().Open();
  EXPECT_EQ(Rows(*mSql->SqlSelect(String(u"SELECT k, z FROM t ORDER BY k"))),
            (std::vector<std::string>{"1|0", "2|0"}));
}

// An indexed column of a closed database builds no index into its closed
// files when one is asked for; the open finds the index as it was.
TEST_F(SqlTextsOnDisk, AClosedColumnBuildsNoIndex) {
  mSql->SqlExecute(String(u"CREATE INDEX t_k ON t (k)"));
  smart_ptr<I_Table> table = Kernel().get_Table(String(u"t"));
  auto* field = dynamic_cast<I_FieldEx*>(table->get_Field(1).get());
  ASSERT_TRUE(field);
  smart_ptr<I_FldStorage> storage = field->get_Storage();
  Kernel().Close();
  EXPECT_EQ(ErrorOf([&] { storage->get_Index(true); }), ERR_OS_FILE_NOT_OPEN);
  storage = nullptr;
  table = nullptr;
  Kernel().Open();
  EXPECT_EQ(Rows(*mSql->SqlSelect(String(u"SELECT s FROM t WHERE k = 2"))), std::vector<std::string>{"two"});
  EXPECT_TRUE(Kernel().get_Table(String(u"t"))->get_Field(1)->get_Indexed());
}

// Computed dates are written by the format their database has at each run of
// a prepared query, and by their own database's format when a second
// database with another format runs a text before the rows are read.
TEST_F(StatementTexts, ComputedDatesFollowTheirOwnDatabasesFormat) {
  mSql->SqlExecute(String(u"CREATE TABLE f (d DATE, dt DATETIME)"));
  mSql->SqlExecute(String(u"INSERT INTO f VALUES ('2024-02-01', '2024-02-01 10:20:30')"));
  mSql->SqlExecute(
      String(u"CREATE FUNCTION next_day(x DATE) RETURNS DATE BEGIN RETURN DATEADD(x, 'day', 1); END"));
  char16_t const* const query =
      u"SELECT GETDATE(dt), CAST('2024-02-03' AS DATE), CONCAT('', MAX(d)), next_day(d), MAX(dt) FROM f "
      u"GROUP BY d, dt";
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(query));
  smart_ptr<zsql::I_Cursor> cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor),
            std::vector<std::string>{"02/01/2024|02/03/2024|02/01/2024|02/02/2024|02/01/2024 10:20:30:000"});
  mSql->SqlExecute(String(u"SET PROPERTY DateTimeFormat, DateSeparator OF DATABASE TO 'kYMD', '-'"));
  cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor),
            std::vector<std::string>{"2024-02-01|2024-02-03|2024-02-01|2024-02-02|2024-02-01 10:20:30:000"});

  smart_ptr<zsql::I_SqlDatabase> second = zsql::CreateSqlDatabase(kStorage_RAM, false);
  auto* secondKernel = static_cast<zsql::I_SqlDatabaseEx*>(second.get())->get_DatabaseObject();
  secondKernel->put_Location(smart_ptr<I_Location>(CreateDiskLocation("second.zdb")));
  secondKernel->Create();
  second->SqlExecute(String(u"SET PROPERTY DateTimeFormat, DateSeparator OF DATABASE TO 'kDMY', '.'"));
  second->SqlExecute(String(u"CREATE TABLE g (d DATE)"));
  second->SqlExecute(String(u"INSERT INTO g VALUES ('03.02.2024')"));
  cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  smart_ptr<zsql::I_Cursor> other =
      second->SqlSelect(String(u"SELECT DATEADD(d, 'day', 1), CAST('04.02.2024' AS DATE) FROM g"));
  ASSERT_TRUE(other);
  EXPECT_EQ(Rows(*cursor),
            std::vector<std::string>{"2024-02-01|2024-02-03|2024-02-01|2024-02-02|2024-02-01 10:20:30:000"});
  EXPECT_EQ(Rows(*other), std::vector<std::string>{"04.02.2024 00:00:00:000|04.02.2024"});
  cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor),
            std::vector<std::string>{"2024-02-01|2024-02-03|2024-02-01|2024-02-02|2024-02-01 10:20:30:000"});
  other = nullptr;
  StGlobalEngineLock lock;
  secondKernel->Close();
}

// A prepared query over a procedure runs the procedure as it stands at each
// run: replaced, it gives the new rows; dropped, the run fails and the next
// one after it is made again runs.
TEST_F(StatementTexts, APreparedQueryOverAProcedureFollowsItsReplacementAndDrop) {
  mSql->SqlExecute(String(u"CREATE TABLE t (a LONG)"));
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (1), (2), (3)"));
  mSql->SqlExecute(String(u"CREATE PROCEDURE p() BEGIN SELECT a FROM t WHERE a > 1; END"));
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT a FROM (CALL p()) x ORDER BY a"));
  smart_ptr<zsql::I_Cursor> cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"2", "3"}));
  cursor = nullptr;
  mSql->SqlExecute(
      String(u"CREATE OR REPLACE PROCEDURE p() BEGIN SELECT a * 10 AS a FROM t WHERE a < 3; END"));
  cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"10", "20"}));
  cursor = nullptr;
  mSql->SqlExecute(String(u"DROP PROCEDURE p"));
  EXPECT_NE(ErrorOf([&] { Run(*statement); }), 0u);
  mSql->SqlExecute(String(u"CREATE PROCEDURE p() BEGIN SELECT a FROM t WHERE a = 1; END"));
  cursor = Run(*statement);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace sql_texts_test
}  // namespace tqr::test
