#include "tools/sqlite/sqlite_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "tools/sqlite/sqlite_api.h"
#include "tools/sqlite/sqlite_statement.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/sql/engine_databases.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::zsql {
namespace {

using tqr::test::ErrorOf;
using tqr::test::TempFolder;

String Text(const std::string& utf8) {
  return StringOfUtf8(utf8);
}

// The engine in the slot for each test, and the slot empty afterwards.
class SqliteEngine : public ::testing::Test {
 protected:
  void SetUp() override { InstallSqliteEngine(); }
  void TearDown() override { SetSqliteExtension(nullptr); }

  smart_ptr<I_SqliteDatabase> Database(const std::string& name) {
    return CreateSqliteDatabase(smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str())), 10, 50);
  }

  smart_ptr<I_SqliteDatabase> NewDatabase(const std::string& name) {
    smart_ptr<I_SqliteDatabase> database = Database(name);
    database->Create();
    return database;
  }

  static smart_ptr<SqliteQueryResult> Run(I_SqliteDatabase& database, const std::string& text) {
    smart_ptr<I_SqliteStatement> statement = database.CreateStatement(Text(text));
    statement->Prepare();
    return statement->SqlQuery(1);
  }

  // Every row of the cursor as texts, "NULL" for a null value.
  static std::vector<std::vector<std::string>> Rows(I_SqliteCursor& cursor) {
    std::vector<std::vector<std::string>> rows;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
      std::vector<std::string> row;
      for (int32_t i = 0; i < cursor.get_ColumnCount(); ++i) {
        smart_ptr<I_Value> value = cursor.get_Value(static_cast<uint32_t>(i));
        row.push_back(value && !value->get_IsNull() ? Utf8Of(value->get_String(-1)) : "NULL");
      }
      rows.push_back(row);
    }
    return rows;
  }

  TempFolder mFolder;
};

TEST_F(SqliteEngine, WithoutTheEngineTheKernelsFactoryRefuses) {
  SetSqliteExtension(nullptr);
  EXPECT_EQ(ErrorOf([&] { Database("a.sqlite"); }), static_cast<uint32_t>(ERR_INTERNAL_ERROR));
}

TEST_F(SqliteEngine, CreateMakesTheFileOpenNeedsIt) {
  smart_ptr<I_SqliteDatabase> missing = Database("a.sqlite");
  EXPECT_FALSE(missing->get_Exists());
  EXPECT_EQ(ErrorOf([&] { missing->Open(); }), static_cast<uint32_t>(ERR_OS_FILE_NOT_FOUND));
  missing->Create();
  missing->SqlExecute(Text("CREATE TABLE t(a)"));
  missing->Close();
  EXPECT_TRUE(missing->get_Exists());
  EXPECT_TRUE(std::filesystem::is_regular_file(mFolder / "a.sqlite"));

  smart_ptr<I_SqliteDatabase> again = Database("a.sqlite");
  EXPECT_EQ(ErrorOf([&] { again->Create(); }), static_cast<uint32_t>(ERR_DATABASE_ALREADY_EXISTS));
  again->Open();
  EXPECT_EQ(Rows(*Run(*again, "SELECT name FROM sqlite_master")->get_Cursor()),
            (std::vector<std::vector<std::string>>{{"t"}}));
}

TEST_F(SqliteEngine, CellsKeepTheirStorageClassAndDeclaredType) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  database->SqlExecute(
      Text("CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB, n); "
           "INSERT INTO t VALUES (-7, 2.5, 'ключ', x'00FF', NULL)"));
  smart_ptr<I_SqliteCursor> cursor = Run(*database, "SELECT i, r, s, b, n, i + 1 AS e FROM t")->get_Cursor();
  ASSERT_TRUE(cursor);
  ASSERT_EQ(cursor->get_ColumnCount(), 6);
  const std::vector<std::string> names = {"i", "r", "s", "b", "n", "e"};
  const std::vector<std::string> types = {"INTEGER", "REAL", "TEXT", "BLOB", "", ""};
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Utf8Of(cursor->get_ColumnName(i)), names[i]);
    EXPECT_EQ(Utf8Of(cursor->get_ColumnType(i)), types[i]);
  }
  ASSERT_TRUE(cursor->FirstRecord());
  EXPECT_EQ(cursor->get_Value(0)->get_LLong(), -7);
  EXPECT_EQ(cursor->get_Value(1)->get_Double(), 2.5);
  EXPECT_EQ(Utf8Of(cursor->get_Value(2)->get_String(-1)), "ключ");
  smart_ptr<I_Value> blob = cursor->get_Value(3);
  ASSERT_EQ(blob->get_Length(), 2u);
  EXPECT_EQ(std::string(blob->begin(), 2), std::string("\x00\xFF", 2));
  EXPECT_FALSE(cursor->get_Value(4));
  EXPECT_FALSE(cursor->get_Value(6));
  EXPECT_FALSE(cursor->NextRecord());
  EXPECT_FALSE(cursor->get_Value(0));
}

TEST_F(SqliteEngine, TheCursorHoldsItsRowsSoAWalkNeverRerunsTheStatement) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  smart_ptr<I_SqliteCursor> cursor =
      Run(*database, "SELECT hex(randomblob(8)) FROM (SELECT 1 UNION ALL SELECT 2)")->get_Cursor();
  const auto first = Rows(*cursor);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(Rows(*cursor), first);
  // A fresh cursor stands before its first row: NextRecord reaches it.
  smart_ptr<I_SqliteCursor> fresh = Run(*database, "SELECT 5")->get_Cursor();
  ASSERT_TRUE(fresh->NextRecord());
  EXPECT_EQ(fresh->get_Value(0)->get_LLong(), 5);
}

TEST_F(SqliteEngine, ResultsTellCursorsAndAffectedCounts) {
  struct Case {
    const char* text;
    bool cursor;
    bool counted;
    int64_t affected;
  };
  const Case cases[] = {
      {"CREATE TABLE t(a)", false, true, 0},
      {"INSERT INTO t VALUES (1), (2), (3)", false, true, 3},
      {"UPDATE t SET a = a + 1 WHERE a > 1", false, true, 2},
      {"CREATE TABLE u(b)", false, true, 0},
      {"SELECT a FROM t WHERE a > 100", true, false, 0},
      {"DELETE FROM t", false, true, 3},
  };
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    smart_ptr<SqliteQueryResult> result = Run(*database, c.text);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hasType(kSqliteResult_Cursor), c.cursor);
    EXPECT_EQ(result->hasType(kSqliteResult_AffectedRecords), c.counted);
    EXPECT_EQ(result->get_AffectedRecords(), c.affected);
  }
}

TEST_F(SqliteEngine, UnusedQueryIsTheRestAfterTheFirstStatement) {
  struct Case {
    const char* text;
    const char* rest;
  };
  const Case cases[] = {
      {"SELECT 1; SELECT 2;", " SELECT 2;"},           {"SELECT 1;", ""},
      {"SELECT 1;\n  -- done\n ; /* the end */ ", ""}, {"SELECT 1", ""},
      {"SELECT ';'; SELECT 'ä'", " SELECT 'ä'"},
  };
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    smart_ptr<I_SqliteStatement> statement = database->CreateStatement(Text(c.text));
    statement->Prepare();
    EXPECT_EQ(Utf8Of(statement->get_UnusedQuery()), c.rest);
  }
  smart_ptr<I_SqliteStatement> blank = database->CreateStatement(Text("  -- nothing\n"));
  blank->Prepare();
  EXPECT_FALSE(blank->SqlQuery(1));
}

TEST_F(SqliteEngine, FailuresArriveAsSqliteErrorsNamingTheFile) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  database->SqlExecute(Text("CREATE TABLE t(a UNIQUE); INSERT INTO t VALUES (1)"));
  struct Case {
    const char* name;
    std::function<void()> action;
    const char* fragment;
  };
  const Case cases[] = {
      {"syntax", [&] { Run(*database, "SELEKT 1"); }, "syntax error"},
      {"constraint", [&] { Run(*database, "INSERT INTO t VALUES (1)"); }, "UNIQUE constraint failed"},
      {"execute", [&] { database->SqlExecute(Text("SELECT * FROM nowhere")); }, "no such table: nowhere"},
      {"location", [&] { database->CreateStatement(Text("SELECT 1"))->SqlQuery(2); }, "client cursors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.action();
      ADD_FAILURE() << "no error";
    } catch (const xException& error) {
      EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_SQLITE_DATABASE));
      const std::string message = Utf8Of(error.get_ErrorString());
      EXPECT_NE(message.find("a.sqlite"), std::string::npos) << message;
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
  }
  // The failed insert left the table as it was.
  EXPECT_EQ(Rows(*Run(*database, "SELECT count(*) FROM t")->get_Cursor()),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(SqliteEngine, StatementsNeedAnOpenDatabase) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  smart_ptr<I_SqliteStatement> statement = database->CreateStatement(Text("SELECT 1"));
  database->Close();
  EXPECT_FALSE(database->get_IsOpen());
  EXPECT_EQ(ErrorOf([&] { statement->Prepare(); }), static_cast<uint32_t>(ERR_SQLITE_DATABASE));
  EXPECT_EQ(ErrorOf([&] { database->CreateStatement(Text("SELECT 1")); }),
            static_cast<uint32_t>(ERR_SQLITE_DATABASE));
  // Interrupting a closed database does nothing.
  database->Interrupt();
}

TEST_F(SqliteEngine, AnEncryptedDatabaseOpensOnlyWithItsKey) {
  {
    smart_ptr<I_SqliteDatabase> database = NewDatabase("secret.sqlite");
    database->Encrypt(Text("correct horse"), 0);
    database->SqlExecute(Text("CREATE TABLE t(a); INSERT INTO t VALUES ('hidden words')"));
    database->Close();
  }
  const std::vector<unsigned char> bytes = tqr::test::ReadBytes(mFolder / "secret.sqlite");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("hidden words"), std::string::npos);

  smart_ptr<I_SqliteDatabase> wrong = Database("secret.sqlite");
  wrong->Open();
  EXPECT_EQ(ErrorOf([&] { wrong->UseEncryptionKey(Text("wrong horse")); }),
            static_cast<uint32_t>(ERR_SQLITE_DATABASE));
  smart_ptr<I_SqliteDatabase> without = Database("secret.sqlite");
  without->Open();
  EXPECT_EQ(ErrorOf([&] { Run(*without, "SELECT a FROM t"); }), static_cast<uint32_t>(ERR_SQLITE_DATABASE));

  smart_ptr<I_SqliteDatabase> right = Database("secret.sqlite");
  right->Open();
  right->UseEncryptionKey(Text("correct horse"));
  EXPECT_EQ(Rows(*Run(*right, "SELECT a FROM t")->get_Cursor()),
            (std::vector<std::vector<std::string>>{{"hidden words"}}));
}

TEST_F(SqliteEngine, OnlyANewFileTakesAFirstKey) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("plain.sqlite");
  database->SqlExecute(Text("CREATE TABLE t(a)"));
  EXPECT_EQ(ErrorOf([&] { database->Encrypt(Text("k"), 0); }), static_cast<uint32_t>(ERR_SQLITE_DATABASE));
  smart_ptr<I_SqliteDatabase> fresh = NewDatabase("fresh.sqlite");
  EXPECT_EQ(ErrorOf([&] { fresh->Encrypt(Text("k"), 7); }), static_cast<uint32_t>(ERR_SQLITE_DATABASE));
}

TEST_F(SqliteEngine, TheEngineTellsItsVersionAndMemoryPaths) {
  smart_ptr<I_SqliteExtension> engine = GetSqliteExtension();
  ASSERT_TRUE(engine);
  EXPECT_EQ(std::string(engine->get_LibraryVersion()), std::string(sqlite3_libversion()));
  EXPECT_TRUE(engine->IsMemoryPath(Text(":memory:")));
  EXPECT_FALSE(engine->IsMemoryPath(Text("memory.sqlite")));
}

TEST_F(SqliteEngine, InterruptStopsTheRunningStatementFromAnotherThread) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  std::atomic<bool> done{false};
  // Asks again and again, so the request cannot come before the statement starts.
  std::thread interrupter([&] {
    while (!done) {
      database->Interrupt();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::string message;
  try {
    Run(*database, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n");
  } catch (const xException& error) {
    message = Utf8Of(error.get_ErrorString());
  }
  done = true;
  interrupter.join();
  EXPECT_NE(message.find("interrupted"), std::string::npos) << message;
  // The database goes on after the interrupted statement.
  EXPECT_EQ(Rows(*Run(*database, "SELECT 7")->get_Cursor()), (std::vector<std::vector<std::string>>{{"7"}}));
}

// Waiting for a lock that another connection holds is part of the
// statement: an interrupt ends the wait instead of letting it run its time.
TEST_F(SqliteEngine, InterruptEndsTheWaitForALock) {
  smart_ptr<I_SqliteDatabase> holder = NewDatabase("locked.sqlite");
  holder->SqlExecute(Text("CREATE TABLE t(a); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"));
  constexpr int32_t kWaitSeconds = 20;
  smart_ptr<I_SqliteDatabase> waiter = CreateSqliteDatabase(
      smart_ptr<I_Location>(CreateDiskLocation((mFolder / "locked.sqlite").c_str())), kWaitSeconds, 50);
  waiter->Open();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      waiter->Interrupt();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const uint32_t error = ErrorOf([&] { Run(*waiter, "SELECT count(*) FROM t"); });
  const auto waited = std::chrono::steady_clock::now() - start;
  done = true;
  interrupter.join();
  EXPECT_EQ(error, static_cast<uint32_t>(ERR_SQLITE_DATABASE));
  EXPECT_LT(waited, std::chrono::seconds(kWaitSeconds / 2));
  // The lock's holder goes on and the waiter reads once it is free.
  holder->SqlExecute(Text("COMMIT"));
  EXPECT_EQ(Rows(*Run(*waiter, "SELECT count(*) FROM t")->get_Cursor()),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(SqliteEngine, CursorRecordsAreArraysOfTheRowsValues) {
  smart_ptr<I_SqliteDatabase> database = NewDatabase("a.sqlite");
  smart_ptr<I_SqliteCursor> cursor = Run(*database, "SELECT 1, NULL UNION ALL SELECT 2, 'b'")->get_Cursor();
  smart_ptr<I_Unknown> records = GetSqliteExtension()->get_CursorRecords(smart_ptr<I_Unknown>(cursor.get()));
  using Rows = ArrayOfSmartPtrs<smart_ptr<I_Unknown>>;
  using Row = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
  auto* rows = dynamic_cast<Rows*>(records.get());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->get_Count(), 2u);
  auto* second = dynamic_cast<Row*>(rows->get_ItemAt(2).get());
  ASSERT_TRUE(second);
  ASSERT_EQ(second->get_Count(), 2u);
  EXPECT_EQ(second->get_ItemAt(1)->get_LLong(), 2);
  EXPECT_EQ(Utf8Of(second->get_ItemAt(2)->get_String(-1)), "b");
  EXPECT_FALSE(dynamic_cast<Row*>(rows->get_ItemAt(1).get())->get_ItemAt(2));
  EXPECT_FALSE(GetSqliteExtension()->get_CursorRecords(smart_ptr<I_Unknown>(database.get())));
}

TEST(SqliteBlankText, BlanksCommentsAndSemicolonsOnly) {
  struct Case {
    const char* text;
    bool blank;
  };
  const Case cases[] = {{"", true},           {" \n\t;;", true}, {"-- x", true}, {"/* x */ -- y\n", true},
                        {"/* open", true},    {"x", false},      {"- 1", false}, {"/ * x */", false},
                        {"; SELECT 1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsBlankSql(c.text), c.blank);
  }
}

}  // namespace
}  // namespace tqr::zsql
