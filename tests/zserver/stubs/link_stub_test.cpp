// The link stub over a real binary link: pairs of record ids, tables as
// object arguments, and key-value stores as references with their kind.
#include "zserver/stubs/link_stub.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "zkernel/catalog/binary_links/link_key_values.h"
#include "zserver/stubs/keyvalue_forlink_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

constexpr uint32_t kGetIsLinked = 0x339A7B38;
constexpr uint32_t kLinkRecords = 0xD2D8CF67;
constexpr uint32_t kCountLinked = 0x0DE5CBAE;
constexpr uint32_t kGetTable = 0xE4C962EB;
constexpr uint32_t kCreateKeyValue = 0x16BA3E51;
constexpr uint32_t kGetKeyValueByName = 0xB1AB02E5;
constexpr uint32_t kGetLinkName = 0x0E4D1A30;

class LinkStubTest : public test::LinkedTablesTest {
 protected:
  void SetUp() override {
    LinkedTablesTest::SetUp();
    mConnection.AddProxy(60, parents.get());
    mConnection.AddProxy(61, children.get());
    mStub = new ZSRV_Gen_Link(&mConnection, nullptr, bl);
  }
  void TearDown() override {
    mStub = nullptr;
    LinkedTablesTest::TearDown();
  }

  test::StubConnectionDouble mConnection;
  smart_ptr<ZSRV_Gen_Link> mStub;
};

Bytes U32(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

TEST_F(LinkStubTest, PairsOfRecordIds) {
  const auto pair = [](uint32_t a, uint32_t b) {
    return [a, b](PacketSnd& p) {
      p.put_ULongParam(a);
      p.put_ULongParam(b);
    };
  };
  EXPECT_EQ(CallStub(*mStub, kGetIsLinked, pair(1, 1)).Body(), Bytes{1});
  EXPECT_EQ(CallStub(*mStub, kGetIsLinked, pair(3, 2)).Body(), Bytes{0});
  EXPECT_TRUE(CallStub(*mStub, kLinkRecords, pair(3, 2)).replied);
  EXPECT_EQ(CallStub(*mStub, kGetIsLinked, pair(3, 2)).Body(), Bytes{1});
}

TEST_F(LinkStubTest, TablesAsObjectArgumentsAndResults) {
  EXPECT_EQ(CallStub(*mStub, kCountLinked,
                     [](PacketSnd& p) {
                       p.put_ULongParam(1);
                       p.put_ObjectParam(60);
                       p.put_ObjectParam(61);
                       p.put_ShortParam(0);
                     })
                .Body(),
            U32(1));
  const Bytes first = CallStub(*mStub, kGetTable, [](PacketSnd& p) { p.put_ULongParam(1); }).Body();
  EXPECT_TRUE(first == U32(60) || first == U32(61)) << "a table of the link is its registered proxy";
  MemoryPacketRcv linkName(CallStub(*mStub, kGetLinkName, nullptr).Body());
  String text;
  linkName.get_StringParam(text);
  EXPECT_TRUE(text == String(u"bl"));
}

TEST_F(LinkStubTest, KeyValueReferencesCarryTheirKind) {
  const Bytes created = CallStub(*mStub, kCreateKeyValue, [](PacketSnd& p) {
                          p.put_StringParam(String(u"kv"));
                          p.put_ULLongParam(0);
                        }).Body();
  ASSERT_EQ(created.size(), 6u) << "the id and the store's kind";
  EXPECT_NE(Bytes(created.begin(), created.begin() + 4), U32(0));
  EXPECT_EQ(
      CallStub(*mStub, kGetKeyValueByName, [](PacketSnd& p) { p.put_StringParam(String(u"kv")); }).Body(),
      created)
      << "the look-up finds the proxy the creation made";
  EXPECT_EQ(
      CallStub(*mStub, kGetKeyValueByName, [](PacketSnd& p) { p.put_StringParam(String(u"none")); }).Body(),
      (Bytes{0, 0, 0, 0, 0, 0}))
      << "no store: id 0 and kind 0";
}

}  // namespace
}  // namespace tqr

namespace tqr {
namespace {

TEST_F(LinkStubTest, StoreOfALinkNamesItsLinkWithTheLinksKind) {
  smart_ptr<I_KeyValue> store = LinkExOf(bl.get())->CreateKeyValue(String(u"kv"), 0);
  ASSERT_TRUE(store);
  auto* forLink = static_cast<I_KeyValue_ForLink*>(store->QueryInterface(kIID_KeyValue_ForLink));
  ASSERT_NE(forLink, nullptr);
  smart_ptr<ZSRV_Gen_KeyValue_ForLink> stub(
      new ZSRV_Gen_KeyValue_ForLink(&mConnection, nullptr, smart_ptr<I_KeyValue_ForLink>(forLink)));
  const Bytes first = CallStub(*stub, 0x85BB89BB, nullptr).Body();
  const auto kind = static_cast<uint16_t>(LinkExOf(bl.get())->get_Kind());
  Bytes expected = U32(1000);
  expected.insert(expected.end(), {uint8_t(kind >> 8), uint8_t(kind)});
  EXPECT_EQ(first, expected) << "a new link proxy, then the link's kind";
  EXPECT_EQ(CallStub(*stub, 0x85BB89BB, nullptr).Body(), first) << "the same proxy the second time";
}

}  // namespace
}  // namespace tqr
