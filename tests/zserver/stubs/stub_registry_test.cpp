// Proxy ids, the registry of served interfaces, and the common part of every
// proxy: its place among the connection's live proxies and the end of its
// chain of request handlers.
#include "zserver/stubs/stub_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/error_of.h"
#include "zserver/stubs/remote_cmd_target.h"
#include "zserver/support/memory_wire.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace stub_registry_test {
namespace {

TEST(ProxyIds, NeverZeroAndNeverTwice) {
  ProxyIds ids;
  std::set<uint32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t id = ids.Next();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

TEST(StubRegistry, FindsWhatWasAddedUntilItsProxyRemovesIt) {
  StubRegistry registry;
  int a = 0;
  int b = 0;
  EXPECT_EQ(registry.Find(&a), 0u);
  registry.Add(&a, 5);
  registry.Add(&b, 6);
  EXPECT_EQ(registry.Find(&a), 5u);
  EXPECT_EQ(registry.Find(&b), 6u);
  registry.Remove(&a, 9);
  EXPECT_EQ(registry.Find(&a), 5u) << "another proxy's removal leaves the row";
  registry.Remove(&a, 5);
  EXPECT_EQ(registry.Find(&a), 0u);
  EXPECT_EQ(registry.get_Count(), 1u);
}

TEST(StubRegistry, AddressesThatAgreeInTheirLow32BitsAreTwoRows) {
  if constexpr (sizeof(void*) < 8) GTEST_SKIP() << "addresses are 32 bits wide";
  const auto* low = reinterpret_cast<const void*>(uintptr_t{0x12345678});
  const auto* high = reinterpret_cast<const void*>((uintptr_t{1} << 40) | uintptr_t{0x12345678});
  StubRegistry registry;
  registry.Add(low, 1);
  registry.Add(high, 2);
  EXPECT_EQ(registry.Find(low), 1u);
  EXPECT_EQ(registry.Find(high), 2u);
}

constexpr uint32_t kHandledId = 0x48C7236D;

// A proxy whose own part handles one id and ends the chain for any other.
class OneIdProxy final : public ZSRV_Remote_Cmd_Target {
 public:
  OneIdProxy(I_StubConnection* connection, smart_ptr<I_Unknown> kernel)
      : ZSRV_Remote_Cmd_Target(connection), mKernel(std::move(kernel)) {}
  I_Unknown* get_OwnerProxy() const override { return const_cast<OneIdProxy*>(this); }
  smart_ptr<I_Unknown> get_WrappedObject() const override { return mKernel; }
  bool Dispatch(PacketRcv& request, PacketSnd& reply) override {
    if (request.get_MethodID() != kHandledId) RaiseWrongRequest(request);
    reply.Begin(0, 79, request.get_ProtocolVersion());
    return true;
  }

 private:
  smart_ptr<I_Unknown> mKernel;
};

TEST(RemoteCmdTarget, AProxyIsLiveUnderItsIdUntilItGoes) {
  test::StubConnectionDouble connection;
  smart_ptr<I_Unknown> first(new PropertyContainer());
  smart_ptr<I_Unknown> second(new PropertyContainer());
  smart_ptr<OneIdProxy> a(new OneIdProxy(&connection, first));
  smart_ptr<OneIdProxy> b(new OneIdProxy(&connection, second));
  const uint32_t idA = a->get_ID();
  EXPECT_NE(idA, 0u);
  EXPECT_NE(idA, b->get_ID());
  EXPECT_EQ(connection.get_WrappedObject(idA).get(), first.get());
  EXPECT_EQ(connection.get_WrappedObject(b->get_ID()).get(), second.get());
  EXPECT_EQ(a->QueryInterface(kIID_RemoteProxy), static_cast<I_RemoteProxy*>(a.get()));
  EXPECT_EQ(a->QueryInterface(1), static_cast<I_RemoteProxy*>(a.get()));
  EXPECT_EQ(a->QueryInterface(kIID_Field), nullptr);

  a = nullptr;
  EXPECT_EQ(connection.get_LiveCount(), 1u);
  EXPECT_EQ(test::ErrorOf([&] { connection.get_WrappedObject(idA); }), ERR_CONNECTION_INVALID_IDENTIFIER)
      << "the id of a proxy that went names nothing";
  smart_ptr<OneIdProxy> c(new OneIdProxy(&connection, first));
  EXPECT_NE(c->get_ID(), idA) << "an id is not handed out again";
  b = nullptr;
  c = nullptr;
  EXPECT_EQ(connection.get_LiveCount(), 0u);
}

TEST(RemoteCmdTarget, ARequestNoPartTakesEndsInAnErrorWithItsId) {
  test::StubConnectionDouble connection;
  smart_ptr<OneIdProxy> proxy(new OneIdProxy(&connection, smart_ptr<I_Unknown>(new PropertyContainer())));
  struct Case {
    uint32_t methodId;
    uint32_t error;
    const char* text;
  };
  const Case cases[] = {{kHandledId, 0, nullptr}, {0xEA79B07C, ERR_FEATURE_NOT_SUPPORTED, "3933843580"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.methodId);
    smart_ptr<test::MemoryWire> wire(new test::MemoryWire());
    {
      PacketSnd request(wire.get(), nullptr, nullptr);
      request.Begin(proxy->get_ID(), c.methodId, 0x352);
      request.Send();
    }
    smart_ptr<test::MemoryWire> in(new test::MemoryWire(wire->get_Bytes()));
    PacketRcv request(in.get(), nullptr, nullptr);
    request.Read();
    smart_ptr<test::MemoryWire> out(new test::MemoryWire());
    PacketSnd reply(out.get(), nullptr, nullptr);
    const uint32_t wrongBefore = connection.get_WrongRequests();
    try {
      EXPECT_TRUE(proxy->Dispatch(request, reply));
      EXPECT_EQ(c.error, 0u) << "handled";
      EXPECT_EQ(reply.get_ProtocolVersion(), 0x352);
    } catch (const xException& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.error);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), c.text);
      EXPECT_FALSE(reply.get_IsBegun()) << "no reply to send";
      EXPECT_EQ(connection.get_WrongRequests(), wrongBefore + 1) << "one error line";
    }
  }
}

}  // namespace
}  // namespace stub_registry_test
}  // namespace tqr
