// The link2 stub over a real binary link: sets both ways, counts, and the
// opposite table as a reference to its registered proxy.
#include "zserver/stubs/link2_stub.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

constexpr uint32_t kCountFrom1ToMany = 0x80A030D5;
constexpr uint32_t kFindFrom1ToMany = 0xA02CD278;
constexpr uint32_t kLinkRecToSet = 0xD1931415;
constexpr uint32_t kOppositeTable = 0xC43701DA;

class Link2StubTest : public test::LinkedTablesTest {
 protected:
  void SetUp() override {
    LinkedTablesTest::SetUp();
    auto* face = static_cast<I_Link2*>(bl->QueryInterface(kIID_Link2));
    ASSERT_NE(face, nullptr);
    mStub = new ZSRV_Gen_Link2(&mConnection, nullptr, smart_ptr<I_Link2>(face));
  }
  void TearDown() override {
    mStub = nullptr;
    LinkedTablesTest::TearDown();
  }

  test::StubConnectionDouble mConnection;
  smart_ptr<ZSRV_Gen_Link2> mStub;
};

Bytes Count(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

TEST_F(Link2StubTest, SetsAndCountsTravelBothWays) {
  EXPECT_EQ(CallStub(*mStub, kCountFrom1ToMany, [](PacketSnd& p) { p.put_ULongParam(1); }).Body(), Count(1));
  MemoryPacketRcv found(CallStub(*mStub, kFindFrom1ToMany, [](PacketSnd& p) { p.put_ULongParam(2); }).Body());
  smart_ptr<I_RowSet> rows;
  GetRowSetFromPacket(&found, rows);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->get_Count(), 1u);
  EXPECT_TRUE(rows->Include(3));

  smart_ptr<ArraySet> ids(new ArraySet(2));
  ids->Append(2);
  ids->Append(4);
  smart_ptr<I_RowSet> set = MakeNewRowSet(smart_ptr<I_Set>(ids.get()));
  const test::StubCall linked = CallStub(*mStub, kLinkRecToSet, [&](PacketSnd& p) {
    p.put_ULongParam(3);
    PutSerializableToPacket(set.get(), &p);
  });
  EXPECT_TRUE(linked.Body().empty());
  EXPECT_EQ(linked.leftInRequest, 0u);
  EXPECT_EQ(CallStub(*mStub, kCountFrom1ToMany, [](PacketSnd& p) { p.put_ULongParam(3); }).Body(), Count(2));
}

TEST_F(Link2StubTest, OppositeTableIsItsRegisteredProxy) {
  mConnection.AddProxy(50, parents.get());
  mConnection.AddProxy(51, children.get());
  EXPECT_EQ(CallStub(*mStub, kOppositeTable, [](PacketSnd& p) { p.put_ObjectParam(50); }).Body(), Count(51));
  mConnection.put_IsTracing(true);
  CallStub(*mStub, kCountFrom1ToMany, [](PacketSnd& p) { p.put_ULongParam(1); });
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u"bl")) << "the link's name";
}

}  // namespace
}  // namespace tqr
