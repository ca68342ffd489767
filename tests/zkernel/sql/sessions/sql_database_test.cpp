// The SQL database object apart from running texts: its faces, the
// registries of statements and cursors, the refusals made before a text is
// parsed, the last-error variables and the triggers it makes.
#include "zkernel/sql/sessions/sql_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/sessions/sql_statement.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace {

std::string Text(String const& text) {
  return text.getBufferUtf8();
}

// The calling connection's value of a system variable.
smart_ptr<I_ENode> Variable(char16_t const* name) {
  return FindOrCreateSystemVariable(nullptr, String(name));
}

class SqlDatabaseTest : public SqlSessionTest {};

TEST_F(SqlDatabaseTest, TheFactoryOfLocalSqlDatabasesMakesOneWithEveryFace) {
  smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateLocalSQLDatabase(kStorage_RAM, false);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->get_RefsCount(), 1u);
  for (uint32_t id : {401u, 451u, 502u, 554u, 608u, 1004u, 1905u, 1952u, 455u})
    EXPECT_NE(made->QueryInterface(id), nullptr) << "interface " << id;
  smart_ptr<I_Database> base = made->get_BaseDatabase();
  EXPECT_EQ(zsql::SqlFaceOf(base.get()), made->QueryInterface(455));
}

TEST_F(SqlDatabaseTest, ListsItsStatementsWithoutHoldingThem) {
  smart_ptr<zsql::I_SqlStatement> first = mSql->Create(String(u"SELECT 1"));
  smart_ptr<zsql::I_SqlStatement> second = mSql->Create(String(u"SELECT 2"));
  EXPECT_EQ(first->get_RefsCount(), 1u);
  EXPECT_EQ(mSql->get_StatementCount(), 2u);
  EXPECT_EQ(mSql->get_Statement(1), first.get());
  EXPECT_EQ(mSql->get_Statement(0), nullptr);
  EXPECT_EQ(mSql->get_Statement(3), nullptr);
  EXPECT_EQ(first->get_Query(), String(u"SELECT 1"));
  EXPECT_EQ(first->get_Database().get(), mSql.get());
  first = nullptr;
  EXPECT_EQ(mSql->get_StatementCount(), 1u);
  EXPECT_EQ(mSql->get_Statement(1), second.get());
}

TEST_F(SqlDatabaseTest, RemovingAStatementTwiceIsRefused) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT 1"));
  mSql->RemoveStatement(statement.get());
  try {
    mSql->RemoveStatement(statement.get());
    FAIL() << "removed twice";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(Text(error.get_Param(1)), "SqlStatement does not belong to this database.");
  }
}

TEST_F(SqlDatabaseTest, ClosingInvalidatesItsStatements) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT 1"));
  statement->BindLong(1, 5);
  Kernel().Close();
  EXPECT_EQ(mSql->get_StatementCount(), 0u);
  EXPECT_FALSE(statement->get_Database());
  auto const refusal = [](auto run) {
    try {
      run();
    } catch (xFeatureError const& error) {
      return Text(error.get_Param(1));
    }
    return std::string("no refusal");
  };
  EXPECT_EQ(refusal([&] { statement->SqlExecute(); }), "Using invalid SqlStatement");
  EXPECT_EQ(refusal([&] {
              statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
            }),
            "Using invalid SqlStatement");
  EXPECT_EQ(refusal([&] {
              statement->SqlQuery(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
            }),
            "Using invalid SqlStatement");
  EXPECT_EQ(refusal([&] {
              statement->SqlQueryEx(0, zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
            }),
            "Using invalid SqlStatement");
  // It can still be bound and released.
  statement->BindLong(1, 6);
}

TEST_F(SqlDatabaseTest, AStatementBoundOnOneThreadWhileAnotherClosesItsDatabaseKeepsItsValues) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT ?"));
  statement->BindLong(1, 0);
  // The binds below write into this value without the engine lock: the close
  // must leave it to the statement, not let it go under a bind.
  smart_ptr<I_Value> const value =
      dynamic_cast<zsql::SqlStatement&>(*statement).get_BindRows()->get_ItemAt(1)->get_ItemAt(1);
  std::atomic<int32_t> bound{0};
  std::atomic<bool> closed{false};
  std::thread binder([&] {
    // Binds go on past the close, so that some meet it.
    for (int32_t i = 1, afterClose = 0; afterClose < 200; ++i) {
      statement->BindLong(1, i);
      bound.store(i);
      if (closed.load()) ++afterClose;
    }
  });
  while (bound.load() < 100) std::this_thread::yield();
  Kernel().Close();
  closed.store(true);
  binder.join();
  EXPECT_EQ(mSql->get_StatementCount(), 0u);
  EXPECT_EQ(value->get_Long(), bound.load());
  statement->BindLong(1, -1);
  EXPECT_EQ(value->get_Long(), -1);
}

TEST_F(SqlDatabaseTest, AWritableClientCursorIsRefusedBeforeTheTextIsRead) {
  String const notSql(u"this is no SQL at all");
  EXPECT_EQ(ErrorOf([&] { mSql->SqlSelect(notSql, zsql::kCursor_Client, zsql::kLock_ReadWrite); }),
            ERR_CURSOR_RW_CLIENT_CURSOR);
  EXPECT_EQ(ErrorOf([&] { mSql->SqlQuery(notSql, zsql::kCursor_Client, zsql::kLock_ReadWrite); }),
            ERR_CURSOR_RW_CLIENT_CURSOR);
  EXPECT_EQ(ErrorOf([&] {
              mSql->SqlQueryEx(notSql, 0, zsql::kCursor_Client, zsql::kLock_ReadWrite,
                               zsql::kDirection_Random, nullptr);
            }),
            ERR_CURSOR_RW_CLIENT_CURSOR);
}

struct UnequalRowsCase {
  const char* name;
  std::vector<int32_t> first;
  std::vector<int32_t> second;
  uint32_t code;
};

class UnequalBindRows : public SqlSessionTest, public ::testing::WithParamInterface<UnequalRowsCase> {};

TEST_P(UnequalBindRows, AreRefusedBeforeAnythingRunsAndKeptAsTheLastError) {
  UnequalRowsCase const& c = GetParam();
  smart_ptr<zsql::BindRows> rows(new zsql::BindRows());
  rows->AddItem(LongBinds(c.first));
  rows->AddItem(LongBinds(c.second));
  String const query(u"INSERT INTO t VALUES (?, ?)");
  EXPECT_EQ(ErrorOf([&] { mSql->SqlExecute(query, rows); }), c.code);
  EXPECT_EQ(Variable(u"@@LastErrorNumber")->get_LLong(0), static_cast<int64_t>(c.code));
  EXPECT_EQ(Variable(u"@@LastErrorQuery")->get_String(0, -1), query);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnequalBindRows,
    ::testing::Values(UnequalRowsCase{"SecondShorter", {1, 2, 3}, {1, 2}, ERR_TOO_FEW_VALUES},
                      UnequalRowsCase{"SecondLonger", {1, 2}, {1, 2, 3}, ERR_TOO_MUCH_VALUES}),
    [](auto const& testCase) { return std::string(testCase.param.name); });

TEST_F(SqlDatabaseTest, NoBindRowsRunNothing) {
  EXPECT_EQ(
      mSql->SqlExecute(String(u"this is no SQL at all"), smart_ptr<zsql::BindRows>(new zsql::BindRows())),
      0u);
  EXPECT_EQ(mSql->SqlExecute(String(u"this is no SQL at all"), smart_ptr<zsql::BindRows>()), 0u);
}

TEST_F(SqlDatabaseTest, TheLastErrorIsKeptInFourVariablesWithoutItsSecrets) {
  String const query(u"CREATE USER bob IDENTIFIED BY 'hunter2'; SELECT NoSuchFn(1)");
  xMethodError const error(ERR_METHOD_ERROR, u"IDENTIFIED BY 'hunter2'");
  zsql::SqlDatabase::SetLastErrorVariables(query, error);
  EXPECT_EQ(Variable(u"@@LastErrorNumber")->get_LLong(0), static_cast<int64_t>(ERR_METHOD_ERROR));
  std::string const kept = Text(Variable(u"@@LastErrorQuery")->get_String(0, -1));
  EXPECT_EQ(kept.find("hunter2"), std::string::npos) << kept;
  EXPECT_NE(kept.find("SELECT NoSuchFn(1)"), std::string::npos) << kept;
  std::string const message = Text(Variable(u"@@LastErrorMessage")->get_String(0, -1));
  EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
  // The exception itself is kept as a pointer to a copy.
  EXPECT_NE(Variable(u"@@LastException")->get_LLong(0), 0);
}

TEST_F(SqlDatabaseTest, CancellingAnIdleDatabaseChangesNothing) {
  EXPECT_EQ(mSql->CancelQuery(), 0);
  EXPECT_EQ(Object().get_CancellationRequest().get_State(), 0);
}

TEST_F(SqlDatabaseTest, CursorNumbersComeBackToBeTakenAgain) {
  EXPECT_EQ(Sql()->TakeCursorNumber(), 1u);
  EXPECT_EQ(Sql()->TakeCursorNumber(), 2u);
  EXPECT_EQ(Sql()->TakeCursorNumber(), 3u);
  Sql()->ReturnCursorNumber(2);
  EXPECT_EQ(Sql()->TakeCursorNumber(), 2u);
  for (uint32_t n = 4; n <= 65535; ++n) ASSERT_EQ(Sql()->TakeCursorNumber(), n);
  EXPECT_EQ(Sql()->TakeCursorNumber(), 0u);
}

// ---- triggers

class SqlDatabaseTriggers : public SqlSessionTest {
 protected:
  smart_ptr<I_Trigger> OnInsert(smart_ptr<I_Table> const& table, bool enabled) {
    return Kernel().CreateTrigger(
        String(u"on_insert"), table, true,
        String(u"CREATE TRIGGER on_insert AFTER INSERT ON t FOR EACH ROW INSERT INTO nosuch VALUES (1)"),
        enabled, kTriggeredTime_After, kTriggerEvent_Insert);
  }
  static uint32_t Insert(I_Table& table, int32_t value) {
    return ErrorOf([&] {
      table.SetBlank(kValueAccess_ForAdd);
      table.get_Field(1)->get_Value()->put_Long(value);
      table.AddRecord();
    });
  }
};

TEST_F(SqlDatabaseTriggers, AnActiveTriggerThatCannotCompileFailsTheChangeRatherThanBeingSkipped) {
  smart_ptr<I_Table> table = MakeTable(u"t", {});
  smart_ptr<I_Trigger> trigger = OnInsert(table, true);
  ASSERT_TRUE(dynamic_cast<zsql::Trigger*>(trigger.get()));
  EXPECT_EQ(Insert(*table, 1), ERR_TABLE_NOT_FOUND);
  trigger->put_IsActive(false);
  EXPECT_EQ(Insert(*table, 2), 0u);
}

TEST_F(SqlDatabaseTriggers, ADisabledTriggerDoesNotFire) {
  smart_ptr<I_Table> table = MakeTable(u"t", {});
  OnInsert(table, false);
  EXPECT_EQ(Insert(*table, 1), 0u);
}

TEST(SqlDatabaseStoredTriggers, LoadWithTheirIdsAndOwners) {
  TempFolder folder;
  std::string const path = folder.path() + "/triggers.zdb";
  int32_t id = 0;
  {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    auto* kernel = static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
    kernel->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    kernel->Create();
    smart_ptr<I_Table> table = kernel->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    smart_ptr<I_Trigger> trigger =
        kernel->CreateTrigger(String(u"keep"), table, true, String(u"CREATE TRIGGER keep BEFORE DELETE ON t"),
                              true, kTriggeredTime_Before, kTriggerEvent_Delete);
    id = dynamic_cast<zsql::Trigger&>(*trigger).get_ObjectID();
    kernel->Close();
  }
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
  auto* kernel = static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
  kernel->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  kernel->Open();
  smart_ptr<I_Trigger> loaded = kernel->get_Trigger(String(u"keep"));
  ASSERT_TRUE(loaded);
  auto& trigger = dynamic_cast<zsql::Trigger&>(*loaded);
  EXPECT_EQ(trigger.get_ObjectID(), id);
  EXPECT_EQ(trigger.get_Text(), String(u"CREATE TRIGGER keep BEFORE DELETE ON t"));
  EXPECT_EQ(trigger.get_TriggeredTime(), kTriggeredTime_Before);
  EXPECT_EQ(trigger.get_TriggeredEvents(), kTriggerEvent_Delete);
  EXPECT_TRUE(trigger.get_Enabled());
  ASSERT_TRUE(trigger.get_Table());
  EXPECT_EQ(trigger.get_Table()->get_Name(), String(u"t"));
  kernel->Close();
}

}  // namespace
}  // namespace tqr::test
