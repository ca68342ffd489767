// The local connection: one per process, its active database and the
// placeholder it falls back to, the databases noted for a flush, its inert
// client face and engine questions, and the SQL layer's shutdown.
#include "zkernel/sql/sessions/local_connection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/databases/database_manager.h"

namespace tqr::test {
namespace {

using zsql::GetLocalConnection;
using zsql::GetLocalConnectionObject;

// Each test leaves no database active behind it.
class LocalConnectionTest : public SqlSessionTest {
 protected:
  ~LocalConnectionTest() override { GetLocalConnection()->put_ActiveDatabase(nullptr); }
};

TEST_F(LocalConnectionTest, ThreadsAskingAtOnceGetTheOneConnection) {
  std::vector<zsql::I_SqlConnection*> seen(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = GetLocalConnection().get(); });
  for (std::thread& thread : threads) thread.join();
  for (zsql::I_SqlConnection* connection : seen) EXPECT_EQ(connection, GetLocalConnection().get());
  EXPECT_TRUE(GetLocalConnection()->QueryInterface(zsql::I_SqlConnectionEx::kInterfaceId));
  EXPECT_TRUE(GetLocalConnection()->QueryInterface(kIID_Connection));
}

TEST_F(LocalConnectionTest, TheActiveDatabaseIsHeldWithoutAReference) {
  smart_ptr<zsql::I_SqlConnection> connection = GetLocalConnection();
  uint32_t const references = mSql->get_RefsCount();
  connection->put_ActiveDatabase(mSql);
  EXPECT_EQ(mSql->get_RefsCount(), references);
  EXPECT_EQ(connection->get_ActiveDatabase().get(), mSql.get());
  connection->put_ActiveDatabase(nullptr);
  EXPECT_FALSE(connection->get_ActiveDatabase());
}

TEST_F(LocalConnectionTest, ClosingTheActiveDatabaseLeavesNoneActive) {
  GetLocalConnection()->put_ActiveDatabase(mSql);
  Kernel().Close();
  EXPECT_FALSE(GetLocalConnection()->get_ActiveDatabase());
}

TEST_F(LocalConnectionTest, WithoutAnActiveDatabaseTheInMemoryPlaceholderIsMadeOnceAndReused) {
  zsql::LocalConnection& connection = GetLocalConnectionObject();
  connection.UseDumbDatabase();
  zsql::I_SqlDatabase* placeholder = connection.get_DumbDatabase();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(GetLocalConnection()->get_ActiveDatabase().get(), placeholder);
  smart_ptr<I_Database> base = placeholder->get_BaseDatabase();
  EXPECT_TRUE(DatabaseManager::get_DatabaseManager()->IsDumbDatabase(base.get()));
  EXPECT_TRUE(base->get_IsOpen());
  EXPECT_EQ(base->get_Location()->get_Path(), String(u"system_dumb.zdb"));
  GetLocalConnection()->put_ActiveDatabase(nullptr);
  connection.UseDumbDatabase();
  EXPECT_EQ(connection.get_DumbDatabase(), placeholder);
}

TEST_F(LocalConnectionTest, AffectedDatabasesAreListedOnceAndFlushedOnce) {
  zsql::LocalConnection& connection = GetLocalConnectionObject();
  std::vector<smart_ptr<zsql::I_SqlDatabase>> databases;
  for (int i = 0; i < 11; ++i) {
    databases.push_back(zsql::CreateSqlDatabase(kStorage_RAM, false));
    connection.RegisterAffectedDb(databases.back()->get_BaseDatabase().get());
  }
  connection.RegisterAffectedDb(databases.front()->get_BaseDatabase().get());
  connection.RegisterAffectedDb(nullptr);
  EXPECT_EQ(connection.get_AffectedCount(), 11u);
  // A database that goes away leaves the list.
  databases.front() = nullptr;
  EXPECT_EQ(connection.get_AffectedCount(), 10u);
  // The active database is flushed once, also when it is listed.
  connection.RegisterAffectedDb(mSql->get_BaseDatabase().get());
  connection.put_ActiveDatabase(mSql);
  EXPECT_EQ(ErrorOf([&] { connection.Flush(); }), 0u);
  EXPECT_EQ(connection.get_AffectedCount(), 0u);
}

TEST_F(LocalConnectionTest, AnswersForTheEnginesThatAreMissing) {
  smart_ptr<zsql::I_SqlConnection> connection = GetLocalConnection();
  EXPECT_TRUE(connection->get_SqliteLibVersion().isEmpty());
  EXPECT_TRUE(connection->get_DuckDBLibVersion().isEmpty());
  EXPECT_EQ(connection->get_CurrentStatus(1), 0);
  EXPECT_EQ(connection->get_HighestStatus(1), 0);
  EXPECT_EQ(connection->get_SqliteDatabaseCount(), 0u);
  EXPECT_TRUE(connection->get_DuckDBDatabaseName(1).isEmpty());
  EXPECT_EQ(ErrorOf([] { zsql::CreateDuckDBDatabase(nullptr); }), ERR_INTERNAL_ERROR);
  EXPECT_EQ(ErrorOf([] { zsql::RestoreDuckDBDatabase(nullptr, nullptr); }), ERR_INTERNAL_ERROR);
  EXPECT_EQ(ErrorOf([] { zsql::CreateSqliteDatabase(nullptr, 10, 50); }), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(GetLocalConnectionObject().CancelOperation(1, 2));
}

TEST(SqlLayerShutdown, AKernelRestartLeavesNothingBehind) {
  zsql::LocalConnection& connection = GetLocalConnectionObject();
  connection.UseDumbDatabase();
  { zsql::StSqlParserLease lease; }
  ASSERT_TRUE(zsql::HasSqlParserPool());
  ASSERT_NE(connection.get_DumbDatabase(), nullptr);
  connection.put_ActiveDatabase(nullptr);

  ZarquineShutDown();
  EXPECT_EQ(connection.get_DumbDatabase(), nullptr);
  EXPECT_FALSE(zsql::HasSqlParserPool());
  ZarquineInit_imp(kTestCacheSize, nullptr, nullptr, nullptr);

  connection.UseDumbDatabase();
  EXPECT_NE(connection.get_DumbDatabase(), nullptr);
  EXPECT_TRUE(connection.get_DumbDatabase()->get_BaseDatabase()->get_IsOpen());
  { zsql::StSqlParserLease lease; }
  EXPECT_EQ(zsql::GetSqlParserPoolSize(), 1u);
  connection.put_ActiveDatabase(nullptr);
}

TEST(SqlParserPool, ConcurrentLeasesMakeAParserEachAndReuseThem) {
  zsql::DestroySqlParserPool();
  {
    zsql::StSqlParserLease first;
    zsql::StSqlParserLease second;
    EXPECT_NE(&*first, &*second);
  }
  EXPECT_EQ(zsql::GetSqlParserPoolSize(), 2u);
  { zsql::StSqlParserLease again; }
  EXPECT_EQ(zsql::GetSqlParserPoolSize(), 2u);
}

}  // namespace
}  // namespace tqr::test
