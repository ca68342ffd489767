// The SQL connection, database and statement stubs over a real SQL database
// in memory: the ids this server serves, the ids without a body (a bare
// reply, nothing called, nothing traced), and hostile requests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zserver/stubs/sqlconnection_stub.h"
#include "zserver/stubs/sqldatabase_stub.h"
#include "zserver/stubs/sqlstatement_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace sql_stubs_test {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

constexpr uint32_t kExecuteRows = 0x98671062;
constexpr uint32_t kCursorCount = 0xEC0C0033;
constexpr uint32_t kStatementCount = 0x4AB96FE7;
constexpr uint32_t kBaseDatabase = 0x915A6BEB;

Bytes U32(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

// Rows of one Long bind value each.
void PutRows(PacketSnd& p, const std::vector<int32_t>& numbers) {
  smart_ptr<ValueRows> rows(new ValueRows());
  for (const int32_t number : numbers) {
    smart_ptr<ValueArray> row(new ValueArray());
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 0));
    value->put_Long(number);
    row->AddItem(value);
    rows->AddItem(row);
  }
  PutValueRowsToPacket(rows.get(), &p);
}

String StringOf(const Bytes& body) {
  MemoryPacketRcv reader(body);
  String text;
  reader.get_StringParam(text);
  return text;
}

class SqlStubs : public ::testing::Test {
 protected:
  SqlStubs() {
    mSql = zsql::CreateSqlDatabase(kStorage_RAM, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation("sql_stubs.zdb")));
    Kernel().Create();
    mSql->SqlExecute(String(u"CREATE TABLE t (n LONG)"));
    mStub = new zsql::ZSRV_Gen_SqlDatabase(&mConnection, nullptr, mSql);
  }
  ~SqlStubs() override {
    mStub = nullptr;
    StGlobalEngineLock lock;
    if (mSql && Kernel().get_IsOpen()) Kernel().Close();
  }
  I_DatabaseEx& Kernel() const {
    return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get())->get_DatabaseObject();
  }
  uint32_t RowsOfT() { return mSql->SqlExecute(String(u"UPDATE t SET n = n")); }

  smart_ptr<zsql::I_SqlDatabase> mSql;
  test::StubConnectionDouble mConnection;
  smart_ptr<zsql::ZSRV_Gen_SqlDatabase> mStub;
};

TEST_F(SqlStubs, ExecuteOverRowsRunsTheTextOncePerRow) {
  const test::StubCall call = CallStub(*mStub, kExecuteRows, [](PacketSnd& p) {
    p.put_StringParam(String(u"INSERT INTO t VALUES (?)"));
    PutRows(p, {1, 2, 3});
  });
  EXPECT_EQ(call.leftInRequest, 0u);
  EXPECT_EQ(call.Body(), U32(3));
  EXPECT_EQ(RowsOfT(), 3u);
  EXPECT_EQ(CallStub(*mStub, kCursorCount, nullptr).Body(), U32(mSql->get_CursorCount()));
  EXPECT_EQ(CallStub(*mStub, kStatementCount, nullptr).Body(), U32(0));
}

TEST_F(SqlStubs, TheTracedTextIsCutTheKernelGetsItWhole) {
  std::u16string text = u"INSERT INTO t VALUES (?)";
  text.append(3100 - text.size(), u' ');
  mConnection.put_IsTracing(true);
  const test::StubCall call = CallStub(*mStub, kExecuteRows, [&](PacketSnd& p) {
    p.put_StringParam(String(text.c_str()));
    PutRows(p, {9});
  });
  EXPECT_EQ(call.Body(), U32(1)) << "the whole text ran";
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  const std::string& operation = mConnection.get_Traced()[0].operation;
  EXPECT_EQ(operation.size(), std::string("SqlExecute '").size() + 3000 + 2);
  EXPECT_EQ(operation.rfind("SqlExecute 'INSERT INTO t VALUES (?)", 0), 0u) << operation.substr(0, 40);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u" "));
}

TEST_F(SqlStubs, IdsWithoutABodyAnswerTheBareReply) {
  mConnection.put_IsTracing(true);
  for (const uint32_t method : {0x2AD3D8A8u, 0x3F54F0CDu, 0x32355C75u, 0x8DE19BA8u}) {
    SCOPED_TRACE(method);
    const test::StubCall call = CallStub(*mStub, method, nullptr);
    EXPECT_TRUE(call.handled);
    EXPECT_TRUE(call.replied);
    EXPECT_TRUE(call.Body().empty());
  }
  EXPECT_TRUE(mConnection.get_Traced().empty()) << "no trace line";
  EXPECT_EQ(mSql->get_StatementCount(), 0u) << "Create made nothing";
  const test::StubCall byProxy = CallStub(*mStub, 0x6C668FAF, nullptr);
  EXPECT_TRUE(byProxy.handled);
  EXPECT_FALSE(byProxy.replied) << "SqlSelect is the proxy's";
}

TEST_F(SqlStubs, BaseDatabaseNamesItsRegisteredProxy) {
  EXPECT_EQ(CallStub(*mStub, kBaseDatabase, nullptr).Body(), U32(0)) << "no proxy serves it yet";
  const smart_ptr<I_Database> base = mSql->get_BaseDatabase();
  mConnection.AddProxy(9, base.get());
  EXPECT_EQ(CallStub(*mStub, kBaseDatabase, nullptr).Body(), U32(9));
}

TEST_F(SqlStubs, HostileRequestsEndInAClearError) {
  struct Case {
    const char* name;
    std::function<void(PacketSnd&)> arguments;
  };
  const std::vector<Case> cases = {
      {"no text", nullptr},
      {"a row count past the packet",
       [](PacketSnd& p) {
         p.put_StringParam(String(u"INSERT INTO t VALUES (?)"));
         p.put_ULongParam(0xFFFFFFFF);
       }},
      {"a row's value count past the packet",
       [](PacketSnd& p) {
         p.put_StringParam(String(u"INSERT INTO t VALUES (?)"));
         p.put_ULongParam(1);
         p.put_ULongParam(0x00FFFFFF);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::ErrorOf([&] { CallStub(*mStub, kExecuteRows, c.arguments); }),
              ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  }
  EXPECT_EQ(RowsOfT(), 0u) << "nothing ran";
}

TEST_F(SqlStubs, StatementStubServesItsQueryAndItsLife) {
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"INSERT INTO t VALUES (5)"));
  smart_ptr<zsql::ZSRV_Gen_SqlStatement> stub(
      new zsql::ZSRV_Gen_SqlStatement(&mConnection, nullptr, statement));
  EXPECT_TRUE(StringOf(CallStub(*stub, 0x23011CB6, nullptr).Body()) == String(u"INSERT INTO t VALUES (5)"));
  EXPECT_TRUE(CallStub(*stub, 0x4052FA61, nullptr).replied) << "Init";
  EXPECT_TRUE(CallStub(*stub, 0x658A82A7, nullptr).replied) << "AddBindRow";
  const test::StubCall bare = CallStub(*stub, 0xD51B295B, nullptr);
  EXPECT_TRUE(bare.replied);
  EXPECT_TRUE(bare.Body().empty());
  EXPECT_FALSE(CallStub(*stub, 0x9F6484C3, nullptr).replied) << "SqlExecute is the proxy's own part";
  EXPECT_EQ(mSql->get_StatementCount(), 1u);
  CallStub(*stub, 0x36B66A8A, nullptr);
  EXPECT_NE(test::ErrorOf([&] { statement->SqlExecute(); }), 0u) << "invalidated";
  EXPECT_EQ(mSql->get_StatementCount(), 0u) << "an invalidated statement is no longer listed";
}

TEST_F(SqlStubs, ConnectionStubAnswersWithoutAKernelObject) {
  smart_ptr<zsql::ZSRV_Gen_SqlConnection> stub(
      new zsql::ZSRV_Gen_SqlConnection(&mConnection, nullptr, nullptr));
  const test::StubCall bare = CallStub(*stub, 0xE2625E29, nullptr);
  EXPECT_TRUE(bare.replied);
  EXPECT_TRUE(bare.Body().empty());
  EXPECT_EQ(test::ErrorOf([&] { CallStub(*stub, 0xA59C5428, nullptr); }), ERR_INTERNAL_ERROR)
      << "the one body needs its object";
  stub->put_KernelObject(zsql::GetLocalConnection());
  EXPECT_TRUE(StringOf(CallStub(*stub, 0xA59C5428, nullptr).Body()) ==
              zsql::GetLocalConnection()->get_DuckDBLibVersion());
}

}  // namespace
}  // namespace sql_stubs_test
}  // namespace tqr
