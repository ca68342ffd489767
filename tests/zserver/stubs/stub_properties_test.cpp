// The `properties` argument of the stubs: each kind reads its own value, an
// object property names a proxy of the connection (0: no value), a kind no
// property is made for consumes only its name and kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zserver/stubs/stub_frame.h"
#include "zserver/support/memory_wire.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/properties/property.h"

namespace tqr {
namespace stub_properties_test {
namespace {

// A stub frame that only reads a property list.
class PropertiesProbe final : public StubBase {
 public:
  explicit PropertiesProbe(I_StubConnection* connection) : StubBase(connection, nullptr) {}
  bool Dispatch(PacketRcv&, PacketSnd&) override { return false; }
  smart_ptr<PropertyContainer> Read(PacketRcv& request) { return PropertiesArgument(request); }
};

struct Entry {
  const char* name;
  uint32_t kind;
  std::function<void(PacketSnd&)> value;
};

// The entries as a request's only parameter; what is left unread after the
// list comes back in leftOver.
smart_ptr<PropertyContainer> ReadList(I_StubConnection& connection, const std::vector<Entry>& entries,
                                      uint32_t* leftOver = nullptr, uint32_t count = 0xFFFFFFFF) {
  smart_ptr<test::MemoryWire> wire(new test::MemoryWire());
  {
    PacketSnd request(wire.get(), nullptr, nullptr);
    request.Begin(7, 1, 0x380);
    {
      OneParameter one(&request);
      request.put_ULongParam(count == 0xFFFFFFFF ? static_cast<uint32_t>(entries.size()) : count);
      for (const Entry& entry : entries) {
        request.put_CharStrParam(entry.name, -1);
        request.put_ULongParam(entry.kind);
        if (entry.value) entry.value(request);
      }
    }
    request.Send();
  }
  smart_ptr<test::MemoryWire> in(new test::MemoryWire(wire->get_Bytes()));
  PacketRcv request(in.get(), nullptr, nullptr);
  request.Read();
  smart_ptr<PropertiesProbe> probe(new PropertiesProbe(&connection));
  smart_ptr<PropertyContainer> read = probe->Read(request);
  if (leftOver) *leftOver = request.get_RemainingBytes();
  return read;
}

TEST(StubProperties, EachKindReadsItsOwnValue) {
  test::StubConnectionDouble connection;
  smart_ptr<I_Unknown> object(new PropertyContainer());
  connection.AddProxy(21, object.get());
  uint32_t left = 1;
  const smart_ptr<PropertyContainer> read =
      ReadList(connection,
               {{"Flag", kPropBoolean, [](PacketSnd& p) { p.put_BoolParam(true); }},
                {"Size", kPropLong, [](PacketSnd& p) { p.put_LongParam(-7); }},
                {"Text", kPropString, [](PacketSnd& p) { p.put_StringParam(String(u"abc")); }},
                {"Nothing", kPropIUnknown, [](PacketSnd& p) { p.put_ObjectParam(0); }},
                {"Object", kPropIUnknown, [](PacketSnd& p) { p.put_ObjectParam(21); }},
                {"Unknown", 4, nullptr},
                {"After", kPropLong, [](PacketSnd& p) { p.put_LongParam(9); }}},
               &left);
  ASSERT_TRUE(read);
  EXPECT_EQ(left, 0u) << "the whole list is read";
  EXPECT_EQ(read->get_Count(), 6u) << "the unknown kind makes no entry";
  EXPECT_TRUE(read->get_Property(u"Flag")->get_Boolean());
  EXPECT_EQ(read->get_Property(u"Size")->get_Long(), -7);
  EXPECT_TRUE(read->get_Property(u"Text")->get_String() == String(u"abc"));
  ASSERT_TRUE(read->get_Property(u"Nothing"));
  EXPECT_FALSE(read->get_Property(u"Nothing")->get_I_Unknown()) << "id 0: no value";
  EXPECT_EQ(read->get_Property(u"Object")->get_I_Unknown().get(), object.get());
  EXPECT_EQ(read->get_Property(u"After")->get_Long(), 9) << "read after the unknown kind";
}

TEST(StubProperties, AnEmptyListIsAnEmptyContainer) {
  test::StubConnectionDouble connection;
  const smart_ptr<PropertyContainer> read = ReadList(connection, {});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->get_Count(), 0u);
}

TEST(StubProperties, HostileListsAreRefused) {
  test::StubConnectionDouble connection;
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    uint32_t count;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"a count past the packet", {}, 0x40000000, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"an entry cut short",
       {{"Size", kPropLong, nullptr}},
       0xFFFFFFFF,
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"an object of no proxy",
       {{"Object", kPropIUnknown, [](PacketSnd& p) { p.put_ObjectParam(99); }}},
       0xFFFFFFFF,
       ERR_CONNECTION_INVALID_IDENTIFIER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::ErrorOf([&] { ReadList(connection, c.entries, nullptr, c.count); }), c.error);
  }
}

}  // namespace
}  // namespace stub_properties_test
}  // namespace tqr
