// Sets, ranges, keys, arrays, properties, results and notifications as packet
// parameters: their bytes, round trips, the one-parameter rule (also when a
// writer throws) and counts that the packet cannot hold.
#include "zserver/serialisers/object_serialisers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/notifications/notification.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ErrorOf;

smart_ptr<StringArray> Strings(std::initializer_list<const char16_t*> texts) {
  smart_ptr<StringArray> strings(new StringArray());
  for (const char16_t* t : texts) strings->Append(String(t));
  return strings;
}

TEST(ObjectSerialisers, DumpResultCarriesWarningsBeforeOutputs) {
  smart_ptr<DumpResult> result(new DumpResult(0x5));
  result->put_SuccessfulCount(3);
  result->put_FailedCount(1);
  result->put_Warnings(Strings({u"w"}));
  result->put_Outputs(Strings({u"o"}));
  MemoryPacketSnd packet;
  PutDumpResultToPacket(result.get(), &packet);
  PutDumpResultToPacket(nullptr, &packet);
  const Bytes expected = {1, 0, 5, 0, 0, 0, 3, 0, 0, 0,   1,      // present, options, counts
                          0, 0, 0, 1, 0, 0, 0, 1, 0, 'w', 0,      // warnings
                          0, 0, 0, 1, 0, 0, 0, 1, 0, 'o', 0, 0};  // outputs, then the absent result
  EXPECT_EQ(packet.get_Body(), expected);
  EXPECT_EQ(packet.get_ParamCount(), 2);
}

TEST(ObjectSerialisers, ImportResultCarriesItsNumber) {
  smart_ptr<ImportResult> result(new ImportResult(0x1));
  result->put_AsULong(0x01020304);
  result->put_Warnings(Strings({}));
  MemoryPacketSnd packet;
  PutImportResultToPacket(result.get(), &packet);
  EXPECT_EQ(packet.get_Body(), (Bytes{1, 0, 1, 1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(ObjectSerialisers, MissingNotificationIsOneParameterOfNoBytes) {
  MemoryPacketSnd packet;
  PutNotificationToPacket(nullptr, &packet);
  EXPECT_TRUE(packet.get_Body().empty());
  EXPECT_EQ(packet.get_ParamCount(), 1);
  smart_ptr<Notification> note(
      new Notification(5, 6, String(u"c"), String(u"m"), false, kNotificationPrioritySystem));
  PutNotificationToPacket(note.get(), &packet);
  EXPECT_EQ(packet.get_ParamCount(), 2);
  EXPECT_FALSE(packet.get_Body().empty());
}

TEST(ObjectSerialisers, PropertyNameKindAndForm) {
  smart_ptr<I_Property> property(new PropertyLong(u"Size", 7));
  MemoryPacketSnd packet;
  PutPropertyToPacket(property.get(), &packet);
  EXPECT_EQ(packet.get_ParamCount(), 1);
  const Bytes& body = packet.get_Body();
  ASSERT_GE(body.size(), 13u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 13), (Bytes{0, 0, 0, 4, 1, 'S', 'i', 'z', 'e', 0, 0, 0, 1}));
}

TEST(ObjectSerialisers, AWriterThatThrowsStillCountsOnce) {
  // A string array is no serialisable object: the writer refuses it after
  // having noted the count.
  smart_ptr<StringArray> notSerializable = Strings({u"x"});
  MemoryPacketSnd packet;
  packet.put_ByteParam(1);
  EXPECT_NE(ErrorOf([&] { PutSerializableToPacket(notSerializable.get(), &packet); }), 0u);
  EXPECT_EQ(packet.get_ParamCount(), 2);
}

TEST(ObjectSerialisers, SetsKeysAndArraysRoundTrip) {
  smart_ptr<ArraySet> ids(new ArraySet(4));
  ids->Append(3);
  ids->Append(9);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(ids.get()));
  smart_ptr<ULongArray> numbers(new ULongArray());
  MemoryPacketSnd packet;
  PutSerializableToPacket(rows.get(), &packet);
  PutSerializableToPacket(nullptr, &packet);
  packet.put_ULongParam(3);
  packet.put_BinaryParam("key", 3);
  packet.put_ULongParam(0);
  PutStringArrayToPacket(Strings({u"a", u"bc"}).get(), &packet);
  PutStringArrayToPacket(nullptr, &packet);
  packet.put_ULongParam(2);
  packet.put_ULongParam(0xAABBCCDD);
  packet.put_ULongParam(1);

  MemoryPacketRcv reader(packet.get_Body());
  smart_ptr<I_RowSet> rowsBack;
  GetRowSetFromPacket(&reader, rowsBack);
  ASSERT_TRUE(rowsBack);
  EXPECT_EQ(rowsBack->get_Count(), 2u);
  EXPECT_TRUE(rowsBack->Include(3) && rowsBack->Include(9));
  smart_ptr<I_RowSet> kept = rowsBack;
  GetRowSetFromPacket(&reader, kept);
  EXPECT_EQ(kept, rowsBack) << "an absent set leaves the one to fill";
  smart_ptr<EncryptionKey> key;
  GetEncryptionKeyFromPacket(&reader, key);
  ASSERT_TRUE(key);
  EXPECT_EQ(Bytes(key->Key(), key->Key() + key->Size()), (Bytes{'k', 'e', 'y'}));
  GetEncryptionKeyFromPacket(&reader, key);
  EXPECT_FALSE(key) << "a count of 0 clears the key";
  smart_ptr<StringArray> strings;
  GetStringArrayFromPacket(&reader, strings);
  ASSERT_TRUE(strings);
  ASSERT_EQ(strings->get_Count(), 2u);
  EXPECT_TRUE(strings->get_ItemAt(2) == String(u"bc"));
  GetStringArrayFromPacket(&reader, strings);
  ASSERT_TRUE(strings) << "a count of 0 gives a new empty array";
  EXPECT_EQ(strings->get_Count(), 0u);
  GetULongArrayFromPacket(&reader, numbers);
  ASSERT_EQ(numbers->get_Count(), 2u);
  EXPECT_EQ(numbers->get_ItemAt(1), 0xAABBCCDDu);
  EXPECT_EQ(reader.get_RemainingBytes(), 0u);
}

TEST(ObjectSerialisers, RangesRoundTrip) {
  MemoryPacketSnd packet;
  packet.put_ULongParam(2);
  smart_ptr<I_Value> five(internal::CreateValue(kTypeLong, 0));
  five->put_Long(5);
  // [5, +inf) and (-inf, 5)
  packet.put_BoolParam(true);
  PutValueToPacket(five.get(), &packet);
  PutValueToPacket(nullptr, &packet);
  packet.put_BoolParam(false);
  packet.put_BoolParam(false);
  PutValueToPacket(nullptr, &packet);
  PutValueToPacket(five.get(), &packet);
  packet.put_BoolParam(false);
  MemoryPacketRcv reader(packet.get_Body());
  smart_ptr<RangeArray> ranges;
  GetRangeArrayFromPacket(&reader, ranges);
  ASSERT_TRUE(ranges);
  ASSERT_EQ(ranges->get_Count(), 2u);
  EXPECT_TRUE(ranges->get_ItemAt(1)->get_String() == String(u"[5, +inf)")) << "first";
  EXPECT_TRUE(ranges->get_ItemAt(2)->get_String() == String(u"(-inf, 5)")) << "second";
}

TEST(ObjectSerialisers, CountsBeyondTheBodyAreRefused) {
  struct Case {
    const char* name;
    std::function<void(MemoryPacketRcv&)> read;
  };
  const Case cases[] = {
      {"key",
       [](MemoryPacketRcv& r) {
         smart_ptr<EncryptionKey> key;
         GetEncryptionKeyFromPacket(&r, key);
       }},
      {"string array",
       [](MemoryPacketRcv& r) {
         smart_ptr<StringArray> strings;
         GetStringArrayFromPacket(&r, strings);
       }},
      {"u32 array",
       [](MemoryPacketRcv& r) {
         smart_ptr<ULongArray> numbers;
         GetULongArrayFromPacket(&r, numbers);
       }},
      {"range array",
       [](MemoryPacketRcv& r) {
         smart_ptr<RangeArray> ranges;
         GetRangeArrayFromPacket(&r, ranges);
       }},
  };
  for (uint32_t count : {0xFFFFFFFFu, 5u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
      MemoryPacketSnd packet;
      packet.put_ULongParam(count);
      packet.put_ULongParam(0);
      MemoryPacketRcv reader(packet.get_Body());
      EXPECT_EQ(ErrorOf([&] { c.read(reader); }), ERR_CONNECTION_BROKEN_RECEIVED_PACKET);
    }
  }
}

}  // namespace
}  // namespace tqr
