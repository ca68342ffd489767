// Values as packet parameters: the header byte for byte in the versions
// before and after the compare type, texts in both byte orders, round trips
// of the kinds of value, the one-parameter rule, and refusals of what no
// honest peer sends.
#include "zserver/serialisers/value_serialisers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/kernel_strings.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;

smart_ptr<I_Value> NewValue(uint32_t type, bool nullable = false) {
  return smart_ptr<I_Value>(internal::CreateValue(type, nullable ? internal::kValueNullable : 0));
}

smart_ptr<I_Value> LongValue(int32_t n) {
  smart_ptr<I_Value> value = NewValue(kTypeLong);
  value->put_Long(n);
  return value;
}

MemoryPacketRcv ReaderOver(const MemoryPacketSnd& writer, uint16_t version) {
  MemoryPacketRcv reader(writer.get_Body());
  reader.put_ProtocolVersion(version);
  return reader;
}

TEST(ValueSerialisers, HeaderBytesPerVersion) {
  smart_ptr<I_Value> value = NewValue(kTypeLong, true);
  value->put_IsNull(true);
  const uint32_t length = value->get_Length();
  const Bytes lengthBytes = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  for (uint16_t version : {0x368, 0x369}) {
    SCOPED_TRACE(version);
    MemoryPacketSnd packet;
    packet.put_ProtocolVersion(version);
    PutValueToPacket(value.get(), &packet);
    Bytes expected = {1, 0, 0, 0, 8};
    expected.insert(expected.end(), lengthBytes.begin(), lengthBytes.end());
    expected.push_back(1);  // nullable
    const auto compare = static_cast<uint16_t>(value->get_CompareType());
    if (version >= 0x369) expected.insert(expected.end(), {uint8_t(compare >> 8), uint8_t(compare)});
    expected.push_back(1);  // null, and no data
    EXPECT_EQ(packet.get_Body(), expected);
    EXPECT_EQ(packet.get_ParamCount(), 1);
  }
}

// The numbers of a composite are big-endian whatever the connection; its
// texts are UTF-16 little-endian without a converter and big-endian on a
// UTF-16BE connection. A String value's own data counts its bytes, the
// String parameter of a string array its code units.
TEST(ValueSerialisers, TextsFollowTheConnectionsByteOrder) {
  test::UseKernelStrings();
  smart_ptr<I_Value> text = NewValue(kTypeString);
  text->put_String(u"ab");
  const uint32_t length = text->get_Length();
  const auto compare = static_cast<uint16_t>(text->get_CompareType());
  const Bytes valueHead = {1,
                           0,
                           0,
                           0,
                           static_cast<uint8_t>(kTypeString),
                           static_cast<uint8_t>(length >> 24),
                           static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length),
                           0,
                           static_cast<uint8_t>(compare >> 8),
                           static_cast<uint8_t>(compare),
                           0};
  smart_ptr<StringArray> strings(new StringArray());
  strings->Append(String(u"ab"));
  struct Case {
    const char* name;
    std::function<void(MemoryPacketSnd&)> write;
    Bytes head;
    uint8_t count;
    std::function<void(MemoryPacketRcv&)> readBack;
  };
  const std::vector<Case> cases = {
      {"value", [&](MemoryPacketSnd& p) { PutValueToPacket(text.get(), &p); }, valueHead, 4,
       [](MemoryPacketRcv& r) {
         smart_ptr<I_Value> back;
         GetValueFromPacket(&r, back);
         ASSERT_TRUE(back);
         EXPECT_TRUE(back->get_String() == String(u"ab"));
       }},
      {"value data",
       [&](MemoryPacketSnd& p) { PutValueDataToPacket(text.get(), nullptr, &p); },
       {1, 0},
       4,
       [](MemoryPacketRcv& r) {
         smart_ptr<I_Value> back = NewValue(kTypeString);
         GetValueDataFromPacket(&r, back.get());
         EXPECT_TRUE(back->get_String() == String(u"ab"));
       }},
      {"string array",
       [&](MemoryPacketSnd& p) { PutStringArrayToPacket(strings.get(), &p); },
       {0, 0, 0, 1},
       2,
       [](MemoryPacketRcv& r) {
         smart_ptr<StringArray> back;
         GetStringArrayFromPacket(&r, back);
         ASSERT_TRUE(back);
         ASSERT_EQ(back->get_Count(), 1u);
         EXPECT_TRUE(back->get_ItemAt(1) == String(u"ab"));
       }},
  };
  std::unique_ptr<I_Converter> bigEndian(CreateConverter("UTF-16BE"));
  for (const Case& c : cases) {
    for (I_Converter* converter : {static_cast<I_Converter*>(nullptr), bigEndian.get()}) {
      SCOPED_TRACE(std::string(c.name) + (converter ? " UTF-16BE" : " no converter"));
      MemoryPacketSnd packet;
      packet.put_ProtocolVersion(0x380);
      packet.put_Converter(converter);
      c.write(packet);
      Bytes expected = c.head;
      const Bytes textBytes =
          converter ? Bytes{0, 0, 0, c.count, 0, 0, 'a', 0, 'b'} : Bytes{0, 0, 0, c.count, 0, 'a', 0, 'b', 0};
      expected.insert(expected.end(), textBytes.begin(), textBytes.end());
      EXPECT_EQ(packet.get_Body(), expected);
      EXPECT_EQ(packet.get_ParamCount(), 1);
      MemoryPacketRcv reader = ReaderOver(packet, 0x380);
      reader.put_Converter(converter);
      c.readBack(reader);
      EXPECT_EQ(reader.get_RemainingBytes(), 0u);
    }
  }
}

TEST(ValueSerialisers, AbsentValueIsOneZeroByte) {
  MemoryPacketSnd packet;
  PutValueToPacket(nullptr, &packet);
  EXPECT_EQ(packet.get_Body(), Bytes{0});
  smart_ptr<I_Value> kept = LongValue(5);
  MemoryPacketRcv reader = ReaderOver(packet, 0x380);
  GetValueFromPacket(&reader, kept);
  EXPECT_EQ(kept->get_Long(), 5) << "an absent value leaves the one to fill as it was";
}

TEST(ValueSerialisers, CompareTypeTravelsFromItsVersionOn) {
  smart_ptr<I_Value> value = NewValue(kTypeString);
  value->put_String(u"abc");
  value->put_CompareType(BinaryCompare);
  for (uint16_t version : {0x368, 0x369, 0x380}) {
    SCOPED_TRACE(version);
    MemoryPacketSnd packet;
    packet.put_ProtocolVersion(version);
    PutValueToPacket(value.get(), &packet);
    MemoryPacketRcv reader = ReaderOver(packet, version);
    smart_ptr<I_Value> back;
    GetValueFromPacket(&reader, back);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->get_String() == String(u"abc"));
    EXPECT_EQ(back->get_CompareType(), version >= 0x369 ? BinaryCompare : NatureCompare);
    EXPECT_EQ(reader.get_RemainingBytes(), 0u);
  }
}

TEST(ValueSerialisers, KindsOfValueRoundTrip) {
  struct Case {
    uint32_t type;
    const char16_t* text;
  };
  const Case cases[] = {{kTypeLong, u"-42"},     {kTypeDouble, u"2.5"},        {kTypeString, u"h\u00E9llo"},
                        {kTypeBoolean, u"1"},    {kTypeLLong, u"-9000000000"}, {kTypeDate, u"2024-02-29"},
                        {kTypeVarBinary, u"AB"}, {kTypeText, u"some text"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    smart_ptr<I_Value> value = NewValue(c.type, true);
    value->put_String(c.text);
    MemoryPacketSnd packet;
    PutValueToPacket(value.get(), &packet);
    MemoryPacketRcv reader = ReaderOver(packet, 0x380);
    smart_ptr<I_Value> back;
    GetValueFromPacket(&reader, back);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_Type(), c.type);
    EXPECT_TRUE(back->get_IsNullable());
    EXPECT_TRUE(back->get_String() == value->get_String()) << "text read back";
    EXPECT_EQ(reader.get_RemainingBytes(), 0u);
  }
}

smart_ptr<I_Value> CompoundOf(std::initializer_list<int32_t> numbers) {
  // The items are templates: the compound keeps clones without their data.
  smart_ptr<ValueArray> items(new ValueArray());
  for (size_t i = 0; i < numbers.size(); ++i) items->AddItem(LongValue(0));
  smart_ptr<I_Value> compound(CreateValueCompound(items));
  auto* face = static_cast<I_ValueCompound*>(compound->QueryInterface(kIID_I_ValueCompound));
  uint16_t at = 1;
  for (int32_t n : numbers) face->get_SubValue(at++)->put_Long(n);
  return compound;
}

TEST(ValueSerialisers, CompoundCarriesItsSubValuesWithFullHeaders) {
  smart_ptr<I_Value> compound = CompoundOf({7, 8});
  MemoryPacketSnd packet;
  PutValueToPacket(compound.get(), &packet);
  EXPECT_EQ(packet.get_ParamCount(), 1);
  const Bytes& body = packet.get_Body();
  // present, type 99, then the header's length, nullable and compare type,
  // then the sub-value array: its count 2 and the first sub-value's header.
  ASSERT_GT(body.size(), 20u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 5), (Bytes{1, 0, 0, 0, 99}));
  EXPECT_EQ(Bytes(body.begin() + 12, body.begin() + 21), (Bytes{0, 0, 0, 2, 1, 0, 0, 0, 8}));

  MemoryPacketRcv reader = ReaderOver(packet, 0x380);
  smart_ptr<I_Value> back;
  GetValueFromPacket(&reader, back);
  ASSERT_TRUE(back);
  auto* items = static_cast<I_ValueCompound*>(back->QueryInterface(kIID_I_ValueCompound));
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->get_SubValueCount(), 2);
  EXPECT_EQ(items->get_SubValue(1)->get_Long(), 7);
  EXPECT_EQ(items->get_SubValue(2)->get_Long(), 8);
  EXPECT_EQ(reader.get_RemainingBytes(), 0u);
}

TEST(ValueSerialisers, ArraysAndRowsCountOnceAndRoundTrip) {
  smart_ptr<ValueArray> values(new ValueArray());
  values->AddItem(LongValue(1));
  values->AddItem(smart_ptr<I_Value>());
  values->AddItem(LongValue(3));
  smart_ptr<ValueRows> rows(new ValueRows());
  rows->AddItem(values);
  rows->AddItem(smart_ptr<ValueArray>());

  MemoryPacketSnd packet;
  packet.put_LongParam(0);
  PutValueArrayToPacket(values.get(), &packet);
  EXPECT_EQ(packet.get_ParamCount(), 2) << "a value array of three values is one parameter";
  PutValueRowsToPacket(rows.get(), &packet);
  PutValueArrayToPacket(nullptr, &packet);
  EXPECT_EQ(packet.get_ParamCount(), 4);

  MemoryPacketRcv reader = ReaderOver(packet, 0x380);
  reader.get_LongParam();
  smart_ptr<ValueArray> back;
  GetValueArrayFromPacket(&reader, back);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->get_Count(), 3u);
  EXPECT_EQ(back->get_ItemAt(1)->get_Long(), 1);
  EXPECT_FALSE(back->get_ItemAt(2)) << "an absent value stands as null";
  EXPECT_EQ(back->get_ItemAt(3)->get_Long(), 3);
  smart_ptr<ValueRows> rowsBack;
  GetValueRowsFromPacket(&reader, rowsBack);
  ASSERT_TRUE(rowsBack);
  ASSERT_EQ(rowsBack->get_Count(), 2u);
  EXPECT_EQ(rowsBack->get_ItemAt(1)->get_Count(), 3u);
  EXPECT_FALSE(rowsBack->get_ItemAt(2));
  smart_ptr<ValueArray> kept = back;
  GetValueArrayFromPacket(&reader, kept);
  EXPECT_EQ(kept, back) << "a count of 0 leaves the array to fill as it was";
}

TEST(ValueSerialisers, ValueDataLeavesTheTypeToTheReceiver) {
  smart_ptr<I_Value> value = LongValue(0x01020304);
  MemoryPacketSnd packet;
  PutValueDataToPacket(value.get(), nullptr, &packet);
  PutValueDataToPacket(nullptr, nullptr, &packet);
  EXPECT_EQ(packet.get_ParamCount(), 2);
  MemoryPacketRcv reader = ReaderOver(packet, 0x380);
  smart_ptr<I_Value> target = LongValue(0);
  GetValueDataFromPacket(&reader, target.get());
  EXPECT_EQ(target->get_Long(), 0x01020304);
  GetValueDataFromPacket(&reader, target.get());
  EXPECT_EQ(target->get_Long(), 0x01020304) << "an absent value leaves the target as it was";
}

// A value header of the given type code, length and null flag, version 0x380.
Bytes Header(uint32_t type, uint32_t length, bool isNull) {
  MemoryPacketSnd packet;
  packet.put_BoolParam(true);
  packet.put_ULongParam(type);
  packet.put_ULongParam(length);
  packet.put_BoolParam(true);
  packet.put_UShortParam(0);
  if (type != kTypeCompound) packet.put_BoolParam(isNull);
  return packet.get_Body();
}

TEST(ValueSerialisers, HostileValuesAreRefused) {
  struct Case {
    const char* name;
    std::function<Bytes()> bytes;
    std::function<void(MemoryPacketRcv&)> read;
  };
  const auto readValue = [](MemoryPacketRcv& r) {
    smart_ptr<I_Value> value;
    GetValueFromPacket(&r, value);
  };
  const auto readArray = [](MemoryPacketRcv& r) {
    smart_ptr<ValueArray> values;
    GetValueArrayFromPacket(&r, values);
  };
  const auto readRows = [](MemoryPacketRcv& r) {
    smart_ptr<ValueRows> rows;
    GetValueRowsFromPacket(&r, rows);
  };
  const Case cases[] = {
      {"unknown type code", [] { return Header(77, 4, false); }, readValue},
      {"type code beyond the table", [] { return Header(0xFFFFFFFF, 4, true); }, readValue},
      {"string of a huge declared length", [] { return Header(kTypeString, 0xFFFFFF00, true); }, readValue},
      {"binary of a huge declared length", [] { return Header(kTypeVarBinary, 0x7FFFFFFF, true); },
       readValue},
      {"array count 0xFFFFFFFF",
       [] {
         return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0};
       },
       readArray},
      {"rows count beyond the body", [] { return Bytes{0x10, 0, 0, 0, 0, 0, 0, 0}; }, readRows},
      {"compound nested without end",
       [] {
         Bytes b;
         for (int i = 0; i < 40; ++i) {
           const Bytes h = Header(kTypeCompound, 0, false);
           b.insert(b.end(), h.begin(), h.end());
           b.insert(b.end(), {0, 0, 0, 1});
         }
         return b;
       },
       readValue},
      {"compound of no sub-values",
       [] {
         Bytes b = Header(kTypeCompound, 0, false);
         b.insert(b.end(), {0, 0, 0, 0, 1});
         return b;
       },
       readValue},
      {"header cut short", [] { return Bytes{1, 0, 0, 0, 8, 0}; }, readValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPacketRcv reader(c.bytes());
    EXPECT_EQ(ErrorOf([&] { c.read(reader); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
  }
}

}  // namespace
}  // namespace tqr
