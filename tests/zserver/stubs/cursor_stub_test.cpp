// The cursor stub over a real cursor of an SQL database in memory: moves,
// positions, the cursor's table as a reference and its records as a set, and
// a cursor told to show no table.
#include "zserver/stubs/cursor_stub.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

constexpr uint32_t kCursorFirst = 0xE84B3B99;
constexpr uint32_t kCursorNext = 0x45E009C4;
constexpr uint32_t kCursorPosition = 0x649A8028;
constexpr uint32_t kCursorMoveTo = 0xD29F94D6;
constexpr uint32_t kCursorTable = 0x6E82A968;
constexpr uint32_t kCursorArraySet = 0x3030C09C;
constexpr uint32_t kCursorReduce = 0x41E59869;
constexpr uint32_t kCursorPutTable = 0x2019DC70;
constexpr uint32_t kCursorOwnsTable = 0x063F0905;
constexpr uint32_t kCursorOwnsCursor = 0xD0A5FC99;

class CursorStubTest : public ::testing::Test {
 protected:
  CursorStubTest() {
    mSql = zsql::CreateSqlDatabase(kStorage_RAM, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation("cursor_stub.zdb")));
    Kernel().Create();
    mTable = Kernel().CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mTable->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    for (int32_t value : {5, 6, 7}) {
      mTable->SetBlank(kValueAccess_ForAdd);
      mTable->get_Field(1)->get_Value()->put_Long(value);
      mTable->AddRecord();
    }
    mCursor = new zsql::Cursor(Sql(), mTable, zsql::kCursor_Server, zsql::kLock_NoLocks,
                               zsql::kDirection_Random, String(u"q"));
    mCursor->Init();
    mStub = new zsql::ZSRV_Gen_Cursor(&mConnection, nullptr, smart_ptr<zsql::I_Cursor>(mCursor.get()));
  }
  ~CursorStubTest() override {
    mStub = nullptr;
    mCursor = nullptr;
    mTable = nullptr;
    StGlobalEngineLock lock;
    if (mSql && Kernel().get_IsOpen()) Kernel().Close();
  }

  zsql::I_SqlDatabaseEx* Sql() const { return static_cast<zsql::I_SqlDatabaseEx*>(mSql.get()); }
  I_DatabaseEx& Kernel() const { return *Sql()->get_DatabaseObject(); }

  smart_ptr<zsql::I_SqlDatabase> mSql;
  smart_ptr<I_Table> mTable;
  smart_ptr<zsql::Cursor> mCursor;
  test::StubConnectionDouble mConnection;
  smart_ptr<zsql::ZSRV_Gen_Cursor> mStub;
};

Bytes U32Of(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

TEST_F(CursorStubTest, MovesAndPositions) {
  EXPECT_EQ(CallStub(*mStub, kCursorFirst, nullptr).Body(), Bytes{1});
  EXPECT_EQ(CallStub(*mStub, kCursorNext, nullptr).Body(), Bytes{1});
  EXPECT_EQ(CallStub(*mStub, kCursorPosition, nullptr).Body(), U32Of(2));
  EXPECT_EQ(CallStub(*mStub, kCursorMoveTo, [](PacketSnd& p) { p.put_ULongParam(3); }).Body(), Bytes{1});
  EXPECT_EQ(CallStub(*mStub, kCursorPosition, nullptr).Body(), U32Of(3));
  const test::StubCall reduced = CallStub(*mStub, kCursorReduce, [](PacketSnd& p) {
    p.put_ULongParam(1);
    p.put_ULongParam(2);
  });
  EXPECT_TRUE(reduced.replied);
  EXPECT_EQ(reduced.leftInRequest, 0u) << "both numbers are read";
}

TEST_F(CursorStubTest, TableReferenceAndRecordSet) {
  mConnection.AddProxy(70, mTable.get());
  const Bytes table = CallStub(*mStub, kCursorTable, nullptr).Body();
  ASSERT_EQ(table.size(), 4u);
  // The cursor's records as a set, or the absent set when the kernel gives none.
  const smart_ptr<ArraySet> kernelSet = mCursor->ToArraySet();
  MemoryPacketRcv reader(CallStub(*mStub, kCursorArraySet, nullptr).Body());
  smart_ptr<I_RowSet> rows;
  GetRowSetFromPacket(&reader, rows);
  EXPECT_EQ(reader.get_RemainingBytes(), 0u);
  EXPECT_EQ(rows != nullptr, kernelSet != nullptr);
  if (rows && kernelSet) {
    EXPECT_EQ(rows->get_Count(), kernelSet->get_Count());
  }
  mConnection.put_IsTracing(true);
  CallStub(*mStub, kCursorPosition, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_EQ(mConnection.get_Traced()[0].interfaceName, "I_Cursor");
}

// Id 0 names no table (no cursor): the kernel gets none, and the cursor then
// answers every request as a cursor without rows. An id of no proxy is still
// refused before the call.
TEST_F(CursorStubTest, IdZeroPassesNoObjectToTheCursor) {
  for (uint32_t id : {kCursorOwnsTable, kCursorOwnsCursor, kCursorPutTable}) {
    SCOPED_TRACE(id);
    const test::StubCall call = CallStub(*mStub, id, [](PacketSnd& p) { p.put_ObjectParam(0); });
    EXPECT_TRUE(call.replied);
    EXPECT_TRUE(call.Body().empty());
    EXPECT_EQ(call.leftInRequest, 0u);
  }
  EXPECT_FALSE(mCursor->get_Table()) << "put_Table with 0 leaves no table";
  const test::StubCall table = CallStub(*mStub, kCursorTable, nullptr);
  EXPECT_EQ(table.Body(), U32Of(0)) << "no table: id 0";
  struct Case {
    uint32_t id;
    Bytes reply;
  };
  const Case cases[] = {{kCursorFirst, {0}},
                        {0xD3C4792F, {0}},
                        {kCursorNext, {0}},
                        {0x1461C567, {0}},
                        {kCursorPosition, U32Of(0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CallStub(*mStub, c.id, nullptr).Body(), c.reply);
  }
  for (uint32_t id :
       {0xD37A5247u, 0x81662155u, 0xAFA041B7u, 0x29E64FBAu, 0x0673A414u, kCursorArraySet, 0xEE6CFEB9u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(CallStub(*mStub, id, nullptr).replied) << "answered without a table";
  }
  EXPECT_EQ(
      test::ErrorOf([&] { CallStub(*mStub, kCursorPutTable, [](PacketSnd& p) { p.put_ObjectParam(99); }); }),
      ERR_CONNECTION_INVALID_IDENTIFIER);
  mConnection.AddProxy(71, mTable.get());
  CallStub(*mStub, kCursorPutTable, [](PacketSnd& p) { p.put_ObjectParam(71); });
  EXPECT_EQ(mCursor->get_Table().get(), mTable.get()) << "a live proxy's table is shown again";
}

TEST_F(CursorStubTest, TheIdWithoutABodyAnswersTheBareReply) {
  mConnection.put_IsTracing(true);
  const test::StubCall call = CallStub(*mStub, 0xF71782E1, nullptr);
  EXPECT_TRUE(call.handled);
  EXPECT_TRUE(call.replied);
  EXPECT_TRUE(call.Body().empty());
  EXPECT_TRUE(mConnection.get_Traced().empty());
}

}  // namespace
}  // namespace tqr
