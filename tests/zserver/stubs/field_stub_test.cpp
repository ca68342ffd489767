// The field stub and the BLOB and ObjectPtr field stubs over real fields:
// request bytes in, one kernel call, reply bytes out; hostile requests end in
// a clear error before the kernel is called.
#include "zserver/stubs/field_stub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zserver/stubs/fldblob_stub.h"
#include "zserver/stubs/fldobjectptr_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace field_stub_test {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

smart_ptr<I_Value> LongValue(int32_t number) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 0));
  value->put_Long(number);
  return value;
}

// The record ids of a `set` reply.
std::vector<uint32_t> RecordsOf(const test::StubCall& call) {
  MemoryPacketRcv reader(call.Body());
  smart_ptr<I_RowSet> rows;
  GetRowSetFromPacket(&reader, rows);
  std::vector<uint32_t> ids;
  if (!rows) return ids;
  for (uint32_t id = 1; id <= 10; ++id)
    if (rows->Include(id)) ids.push_back(id);
  return ids;
}

// A range array of closed ranges over Long bounds.
void PutRanges(PacketSnd& p, const std::vector<std::pair<int32_t, int32_t>>& bounds) {
  OneParameter one(&p);
  p.put_ULongParam(static_cast<uint32_t>(bounds.size()));
  for (const auto& [low, high] : bounds) {
    p.put_BoolParam(true);
    PutValueToPacket(LongValue(low).get(), &p);
    PutValueToPacket(LongValue(high).get(), &p);
    p.put_BoolParam(true);
  }
}

Bytes U32(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

class FieldStubs : public test::LinkedTablesTest {
 protected:
  smart_ptr<ZSRV_Gen_Field> FieldStub(I_FieldEx* field) {
    return smart_ptr<ZSRV_Gen_Field>(new ZSRV_Gen_Field(&mConnection, nullptr, smart_ptr<I_FieldEx>(field)));
  }
  test::StubConnectionDouble mConnection;
};

TEST_F(FieldStubs, SearchesReadTheirArgumentsInWireOrder) {
  smart_ptr<ZSRV_Gen_Field> stub = FieldStub(id);
  const auto noSelection = [](PacketSnd& p) { PutSerializableToPacket(nullptr, &p); };
  struct Case {
    const char* name;
    uint32_t method;
    std::function<void(PacketSnd&)> arguments;
    std::vector<uint32_t> records;
  };
  const std::vector<Case> cases = {
      {"FindValue",
       0xCF296571,
       [&](PacketSnd& p) {
         PutValueToPacket(LongValue(2).get(), &p);
         noSelection(p);
         p.put_ShortParam(0);
       },
       {2}},
      {"FindNotValue",
       0xDE3AE0E1,
       [&](PacketSnd& p) {
         PutValueToPacket(LongValue(2).get(), &p);
         noSelection(p);
         p.put_ShortParam(0);
       },
       {1, 3}},
      {"FindValues",
       0x5C38A150,
       [&](PacketSnd& p) {
         smart_ptr<ValueArray> values(new ValueArray());
         values->AddItem(LongValue(1));
         values->AddItem(LongValue(3));
         PutValueArrayToPacket(values.get(), &p);
         noSelection(p);
         p.put_ShortParam(0);
       },
       {1, 3}},
      {"FindValues of none",
       0x5C38A150,
       [&](PacketSnd& p) {
         PutValueArrayToPacket(nullptr, &p);
         noSelection(p);
         p.put_ShortParam(0);
       },
       {}},
      {"FindRanges",
       0x1894DF97,
       [&](PacketSnd& p) {
         PutRanges(p, {{2, 3}});
         noSelection(p);
         p.put_ShortParam(0);
       },
       {2, 3}},
      {"FindValuesAndRanges",
       0x9A2E37ED,
       [&](PacketSnd& p) {
         smart_ptr<ValueArray> values(new ValueArray());
         values->AddItem(LongValue(1));
         PutValueArrayToPacket(values.get(), &p);
         PutRanges(p, {{3, 3}});
         noSelection(p);
         p.put_ShortParam(0);
       },
       {1, 3}},
      {"FindRangeAsArraySet",
       0xBC64A9AF,
       [&](PacketSnd& p) {
         p.put_BoolParam(true);
         PutValueToPacket(LongValue(1).get(), &p);
         PutValueToPacket(LongValue(2).get(), &p);
         p.put_BoolParam(false);
         noSelection(p);
         p.put_ULongParam(10);
         p.put_ShortParam(0);
       },
       {1}},
      {"FindNotNulls",
       0xFE39D8D0,
       [&](PacketSnd& p) {
         noSelection(p);
         p.put_ShortParam(0);
       },
       {1, 2, 3}},
      {"FindDistinct",
       0xF599A22F,
       [&](PacketSnd& p) {
         noSelection(p);
         p.put_ShortParam(0);
       },
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::StubCall call = CallStub(*stub, c.method, c.arguments);
    EXPECT_TRUE(call.handled);
    EXPECT_EQ(call.leftInRequest, 0u) << "every argument is read";
    EXPECT_EQ(RecordsOf(call), c.records);
  }
  const test::StubCall single = CallStub(*stub, 0x5B6000B6, [&](PacketSnd& p) {
    PutValueToPacket(LongValue(3).get(), &p);
    noSelection(p);
    p.put_ShortParam(0);
  });
  EXPECT_EQ(single.Body(), U32(3));
}

// The searches of a text field, the range and null searches, and a selection
// that travels: an absent selection is every record, an empty one is none.
TEST_F(FieldStubs, TextRangeAndNullSearchesWithTheirSelections) {
  const auto noSelection = [](PacketSnd& p) { PutSerializableToPacket(nullptr, &p); };
  const auto selection = [](std::vector<uint32_t> ids) {
    return [ids](PacketSnd& p) {
      smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size()) + 1));
      for (uint32_t record : ids) set->Append(record);
      PutSerializableToPacket(MakeNewRowSet(smart_ptr<I_Set>(set.get())).get(), &p);
    };
  };
  const auto text = [](const char16_t* t) {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeString, 0));
    value->put_String(t);
    return value;
  };
  struct Case {
    const char* name;
    I_FieldEx* field;
    uint32_t method;
    std::function<void(PacketSnd&)> arguments;
    std::vector<uint32_t> records;
  };
  const std::vector<Case> cases = {
      {"FindLike, the escape between the pattern and the selection",
       name,
       0x5D35D289,
       [&](PacketSnd& p) {
         PutValueToPacket(text(u"a%").get(), &p);
         p.put_UShortParam(u'\\');
         noSelection(p);
         p.put_ShortParam(0);
       },
       {1}},
      {"FindILike",
       name,
       0x6E365FD8,
       [&](PacketSnd& p) {
         PutValueToPacket(text(u"C_").get(), &p);
         p.put_UShortParam(u'\\');
         noSelection(p);
         p.put_ShortParam(0);
       },
       {3}},
      {"FindLike within a selection",
       name,
       0x5D35D289,
       [&](PacketSnd& p) {
         PutValueToPacket(text(u"%").get(), &p);
         p.put_UShortParam(u'\\');
         selection({3})(p);
         p.put_ShortParam(0);
       },
       {3}},
      {"FindRange",
       id,
       0xF8F04217,
       [&](PacketSnd& p) {
         p.put_BoolParam(true);
         PutValueToPacket(LongValue(2).get(), &p);
         PutValueToPacket(LongValue(3).get(), &p);
         p.put_BoolParam(true);
         noSelection(p);
         p.put_ShortParam(0);
       },
       {2, 3}},
      {"FindValueAsArraySet",
       id,
       0x22442EEE,
       [&](PacketSnd& p) {
         PutValueToPacket(LongValue(3).get(), &p);
         noSelection(p);
         p.put_ULongParam(10);
         p.put_ShortParam(0);
       },
       {3}},
      {"FindNulls of every record",
       name,
       0x75C1096C,
       [&](PacketSnd& p) {
         noSelection(p);
         p.put_ShortParam(0);
       },
       {2}},
      {"FindNulls of an empty selection",
       name,
       0x75C1096C,
       [&](PacketSnd& p) {
         selection({})(p);
         p.put_ShortParam(0);
       },
       {}},
      {"FindNulls of a selection without the null",
       price,
       0x75C1096C,
       [&](PacketSnd& p) {
         selection({1, 3})(p);
         p.put_ShortParam(0);
       },
       {}},
      {"InvertSelection", id, 0x7A60776F, selection({1}), {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::StubCall call = CallStub(*FieldStub(c.field), c.method, c.arguments);
    EXPECT_TRUE(call.handled);
    EXPECT_EQ(call.leftInRequest, 0u) << "every argument is read";
    EXPECT_EQ(RecordsOf(call), c.records);
  }
}

TEST_F(FieldStubs, SettingsAndReferences) {
  smart_ptr<ZSRV_Gen_Field> stub = FieldStub(name);
  EXPECT_EQ(CallStub(*stub, 0x6C881E2F, nullptr).Body(), U32(kTypeString));
  CallStub(*stub, 0xE78FDB79, [](PacketSnd& p) { p.put_StringParam(String(u"title")); });
  EXPECT_TRUE(name->get_Name() == String(u"title"));
  MemoryPacketRcv reader(CallStub(*stub, 0x5430B911, nullptr).Body());
  String text;
  reader.get_StringParam(text);
  EXPECT_TRUE(text == String(u"title"));

  // Two fields of one table answer the same table proxy.
  const Bytes first = CallStub(*stub, 0x4B66D706, nullptr).Body();
  const Bytes second = CallStub(*FieldStub(price), 0x4B66D706, nullptr).Body();
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CallStub(*stub, 0x4AAE2EBE, nullptr).Body(), U32(0)) << "no index style";

  const test::StubCall properties = CallStub(*stub, 0x4F5366AA, nullptr);
  MemoryPacketRcv props(properties.Body());
  EXPECT_EQ(props.get_ULongParam(), name->get_Properties() ? name->get_Properties()->get_Count() : 0u);

  const test::StubCall ignored = CallStub(*stub, 0xF6C60EF6, nullptr);
  EXPECT_TRUE(ignored.handled);
  EXPECT_FALSE(ignored.replied);
  EXPECT_FALSE(CallStub(*stub, 0x12345678, nullptr).handled);
}

TEST_F(FieldStubs, CurrentValueRoundTrips) {
  smart_ptr<ZSRV_Gen_Field> stub = FieldStub(id);
  ASSERT_TRUE(parents->FirstRecord());
  CallStub(*stub, 0xFDD31CE2, [](PacketSnd& p) { PutValueToPacket(LongValue(41).get(), &p); });
  EXPECT_EQ(id->get_Value()->get_Long(), 41);
  for (const uint32_t method : {0xE1AAE7C3u, 0x8729A65Cu}) {
    SCOPED_TRACE(method);
    const test::StubCall call = CallStub(
        *stub, method,
        method == 0x8729A65Cu ? std::function<void(PacketSnd&)>([](PacketSnd& p) { p.put_ShortParam(0); })
                              : nullptr);
    MemoryPacketRcv reader(call.Body());
    smart_ptr<I_Value> value;
    GetValueFromPacket(&reader, value);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Long(), 41);
  }
}

TEST_F(FieldStubs, HostileRequestsEndInAClearError) {
  smart_ptr<ZSRV_Gen_Field> stub = FieldStub(id);
  struct Case {
    const char* name;
    uint32_t method;
    std::function<void(PacketSnd&)> arguments;
    uint32_t error;
  };
  const std::vector<Case> cases = {
      {"a short FindValue", 0xCF296571, nullptr, ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a value array count past the packet", 0x5C38A150, [](PacketSnd& p) { p.put_ULongParam(0xFFFFFFFF); },
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a property count past the packet", 0x6AC561BA,
       [&](PacketSnd& p) {
         p.put_ObjectParam(2);
         p.put_ULongParam(kTypeLong);
         p.put_UShortParam(0);
         p.put_ULongParam(0x10000000);
       },
       ERR_CONNECTION_BROKEN_RECEIVED_PACKET},
      {"a table id of no proxy", 0x1F0204D1,
       [](PacketSnd& p) {
         p.put_ObjectParam(77);
         p.put_ObjectParam(78);
       },
       ERR_CONNECTION_INVALID_IDENTIFIER},
      {"a field where an index style is asked", 0x3CB06565, [](PacketSnd& p) { p.put_ObjectParam(1); },
       ERR_CONNECTION_INVALID_IDENTIFIER},
  };
  mConnection.AddProxy(1, static_cast<I_Field*>(name));
  mConnection.AddProxy(2, parents.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::ErrorOf([&] { CallStub(*stub, c.method, c.arguments); }), c.error);
  }
}

// Other peers share the server's objects: a peer's teardown notice is
// answered and the field goes on working.
TEST_F(FieldStubs, APeersTeardownNoticeLeavesTheFieldWorking) {
  smart_ptr<ZSRV_Gen_Field> stub = FieldStub(id);
  const test::StubCall notice = CallStub(*stub, 0xE0F92142, nullptr);
  EXPECT_TRUE(notice.handled);
  EXPECT_TRUE(notice.replied);
  EXPECT_TRUE(notice.Body().empty()) << "a bare reply";
  CallStub(*stub, 0x2E133584, [](PacketSnd& p) { p.put_BoolParam(true); });
  CallStub(*stub, 0x2E133584, [](PacketSnd& p) { p.put_BoolParam(false); });
  ASSERT_TRUE(parents->FirstRecord());
  CallStub(*stub, 0xFDD31CE2, [](PacketSnd& p) { PutValueToPacket(LongValue(7).get(), &p); });
  EXPECT_EQ(id->get_Value()->get_Long(), 7);
}

TEST_F(FieldStubs, BlobFieldSettingsAndData) {
  I_FieldEx* data = AddField(*parents, u"data", kTypeBLOB);
  auto* blob = static_cast<I_FldBlobEx*>(static_cast<I_Field*>(data)->QueryInterface(kIID_FldBlobEx));
  ASSERT_NE(blob, nullptr);
  smart_ptr<ZSRV_Gen_FldBlob> stub(new ZSRV_Gen_FldBlob(&mConnection, nullptr, smart_ptr<I_FldBlobEx>(blob)));
  ASSERT_TRUE(parents->FirstRecord());
  blob->WriteData("abcdef", 6);
  EXPECT_EQ(CallStub(*stub, 0x4D4D3F19, nullptr).Body(), U32(6));
  CallStub(*stub, 0x1EE92118, [](PacketSnd& p) { p.put_ULongParam(2); });
  EXPECT_EQ(blob->get_DataSize(), 2u);
  EXPECT_EQ(CallStub(*stub, 0x50D2D3BC, nullptr).Body(), U32(blob->get_BlobSegmentSize()));
  const test::StubCall compact = CallStub(*stub, 0x865C44AD, [](PacketSnd& p) { p.put_ULongParam(9); });
  EXPECT_EQ(compact.leftInRequest, 0u);
  EXPECT_EQ(compact.Body(), Bytes{uint8_t(blob->BlobCompact() ? 1 : 0)});
  EXPECT_TRUE(CallStub(*stub, 0x8E405287, nullptr).replied) << "Defragment";
  CallStub(*stub, 0x0F6520E8, nullptr);
  EXPECT_EQ(blob->get_DataSize(), 0u);
  const test::StubCall ignored = CallStub(*stub, 0x5D6A8E5F, nullptr);
  EXPECT_TRUE(ignored.handled);
  EXPECT_FALSE(ignored.replied);
  mConnection.put_IsTracing(true);
  CallStub(*stub, 0xEDB7C341, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u"data"));
  EXPECT_EQ(test::ErrorOf([&] { CallStub(*stub, 0x1EE92118, nullptr); }),
            ERR_CONNECTION_BROKEN_RECEIVED_PACKET)
      << "a put_DataSize without its size";
}

TEST_F(FieldStubs, ObjectPtrTargetAndRule) {
  auto* pointer = static_cast<I_FldObjectPtr*>(static_cast<I_Field*>(ptr)->QueryInterface(kIID_FldObjectPtr));
  ASSERT_NE(pointer, nullptr);
  smart_ptr<ZSRV_Gen_FldObjectPtr> stub(
      new ZSRV_Gen_FldObjectPtr(&mConnection, nullptr, smart_ptr<I_FldObjectPtr>(pointer)));
  const Bytes first = CallStub(*stub, 0xA7F4F749, nullptr).Body();
  const Bytes second = CallStub(*stub, 0xA7F4F749, nullptr).Body();
  ASSERT_EQ(first.size(), 4u) << "the id alone";
  EXPECT_NE(first, U32(0));
  EXPECT_EQ(first, second) << "the second look-up finds the proxy";

  CallStub(*stub, 0x8056D8BA, [](PacketSnd& p) { p.put_ShortParam(kOnDelete_Cascade); });
  EXPECT_EQ(pointer->get_OnDelete(), kOnDelete_Cascade);
  EXPECT_EQ(CallStub(*stub, 0x84C087BE, nullptr).Body(), (Bytes{0, uint8_t(kOnDelete_Cascade)}));

  ASSERT_TRUE(children->FirstRecord());
  EXPECT_EQ(CallStub(*stub, 0x7B110C50, nullptr).Body(), U32(pointer->get_TargetValue()));

  mConnection.AddProxy(5, static_cast<I_Field*>(name));
  EXPECT_EQ(test::ErrorOf([&] { CallStub(*stub, 0xF4B8536F, [](PacketSnd& p) { p.put_ObjectParam(5); }); }),
            ERR_CONNECTION_INVALID_IDENTIFIER)
      << "a field is no target table";
  EXPECT_TRUE(pointer->get_Target().get() == parents.get()) << "the target stays";
}

}  // namespace
}  // namespace field_stub_test
}  // namespace tqr
