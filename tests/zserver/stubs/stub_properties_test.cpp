// The `properties` argument of the stubs: each kind reads its own value, an
// object property names a proxy of the connection (0: no value), a kind no
// property is made for consumes only its name and kind; what the writer of a
// property sends is what this reader takes, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/kernel_strings.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/stubs/stub_frame.h"
#include "zserver/support/memory_wire.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/packets/packet_frame.h"
#include "zshared/foundation/properties/named_properties.h"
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

// A collection property has no packet form of its own (it is no serialisable
// object): its entry is the name and the kind 3 alone, in both directions,
// and the entry after it starts right there. Texts take the connection's
// byte order; every number is big-endian.
TEST(StubProperties, WrittenFormsReadBackByteForByteInBothByteOrders) {
  test::UseKernelStrings();
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    std::function<smart_ptr<I_Property>()> make;
    Bytes noConverter;  // UTF-16 little-endian
    Bytes bigEndian;    // a UTF-16BE connection
    std::function<void(const I_Property&)> check;
  };
  const Bytes flagHead = {0, 0, 0, 4, 1, 'F', 'l', 'a', 'g', 0, 0, 0, 0};
  const Bytes sizeHead = {0, 0, 0, 4, 1, 'S', 'i', 'z', 'e', 0, 0, 0, 1};
  const Bytes textHead = {0, 0, 0, 4, 1, 'T', 'e', 'x', 't', 0, 0, 0, 2};
  const Bytes nestHead = {0, 0, 0, 4, 1, 'N', 'e', 's', 't', 0, 0, 0, 3};
  const Bytes heldHead = {0, 0, 0, 4, 1, 'H', 'e', 'l', 'd', 0, 0, 0, 5};
  const Bytes methodHead = {0,   0,   0,   11,  1,   'M', 'E', 'T', 'H', 'O',
                            'D', '_', 'T', 'E', 'X', 'T', 0,   0,   0,   6};
  auto join = [](Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<Case> cases = {
      {"boolean", [] { return smart_ptr<I_Property>(new PropertyBoolean(u"Flag", true)); },
       join(flagHead, {1}), join(flagHead, {1}), [](const I_Property& p) { EXPECT_TRUE(p.get_Boolean()); }},
      {"long", [] { return smart_ptr<I_Property>(new PropertyLong(u"Size", -7)); },
       join(sizeHead, {0xFF, 0xFF, 0xFF, 0xF9}), join(sizeHead, {0xFF, 0xFF, 0xFF, 0xF9}),
       [](const I_Property& p) { EXPECT_EQ(p.get_Long(), -7); }},
      {"string", [] { return smart_ptr<I_Property>(new PropertyString(String(u"Text"), String(u"ab"))); },
       join(textHead, {0, 0, 0, 2, 0, 'a', 0, 'b', 0}), join(textHead, {0, 0, 0, 2, 0, 0, 'a', 0, 'b'}),
       [](const I_Property& p) { EXPECT_TRUE(p.get_String() == String(u"ab")); }},
      {"collection",
       [] {
         smart_ptr<I_Property> nest(new PropertyCollection(u"Nest"));
         smart_ptr<PropertyContainer> inner(new PropertyContainer());
         inner->Add(smart_ptr<I_Property>(new PropertyLong(u"Inner", 1)));
         nest->put_Collection(smart_ptr<I_PropertyContainer>(inner.get()));
         return nest;
       },
       nestHead, nestHead,
       [](const I_Property& p) {
         EXPECT_EQ(p.get_Type(), kPropCollection);
         EXPECT_FALSE(p.get_Collection()) << "no entries travel";
       }},
      {"object without identifier", [] { return smart_ptr<I_Property>(new PropertyIUnknown(u"Held")); },
       join(heldHead, {0, 0, 0, 0}), join(heldHead, {0, 0, 0, 0}),
       [](const I_Property& p) { EXPECT_FALSE(p.get_I_Unknown()) << "id 0: no value"; }},
      {"method", [] { return smart_ptr<I_Property>(new Prop_Method(String(u"x"), 1)); },
       join(methodHead, {0, 0, 0, 1, 0, 'x', 0}), join(methodHead, {0, 0, 0, 1, 0, 0, 'x'}),
       [](const I_Property& p) {
         EXPECT_EQ(p.get_Type(), kPropMethod);
         EXPECT_TRUE(p.get_String() == String(u"x"));
       }},
  };
  const Bytes after = {0, 0, 0, 5, 1, 'A', 'f', 't', 'e', 'r', 0, 0, 0, 1, 0, 0, 0, 9};
  std::unique_ptr<I_Converter> bigEndian(CreateConverter("UTF-16BE"));
  for (const Case& c : cases) {
    for (I_Converter* converter : {static_cast<I_Converter*>(nullptr), bigEndian.get()}) {
      SCOPED_TRACE(std::string(c.name) + (converter ? " UTF-16BE" : " no converter"));
      // The list a peer sends: the case's property, then a long one.
      smart_ptr<test::MemoryWire> wire(new test::MemoryWire());
      {
        PacketSnd request(wire.get(), converter, nullptr);
        request.Begin(7, 1, 0x380);
        {
          OneParameter one(&request);
          request.put_ULongParam(2);
          const smart_ptr<I_Property> property = c.make();
          PutPropertyToPacket(property.get(), &request);
          const smart_ptr<I_Property> next(new PropertyLong(u"After", 9));
          PutPropertyToPacket(next.get(), &request);
        }
        EXPECT_EQ(request.get_ParamCount(), 1) << "the list counts once";
        request.Send();
      }
      const Bytes& all = wire->get_Bytes();
      const Bytes body(all.begin() + wire::kPacketHeaderBytes, all.end() - wire::kPacketTrailerBytes);
      Bytes expected = {0, 0, 0, 2};
      expected = join(join(expected, converter ? c.bigEndian : c.noConverter), after);
      EXPECT_EQ(body, expected);

      smart_ptr<test::MemoryWire> in(new test::MemoryWire(all));
      PacketRcv received(in.get(), converter, nullptr);
      received.Read();
      test::StubConnectionDouble connection;
      smart_ptr<PropertiesProbe> probe(new PropertiesProbe(&connection));
      const smart_ptr<PropertyContainer> read = probe->Read(received);
      EXPECT_EQ(received.get_RemainingBytes(), 0u) << "the reader takes what the writer sent";
      ASSERT_TRUE(read);
      ASSERT_EQ(read->get_Count(), 2u);
      c.check(*read->get_Property(1));
      EXPECT_EQ(read->get_Property(u"After")->get_Long(), 9) << "the next entry starts where this one ends";
    }
  }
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
