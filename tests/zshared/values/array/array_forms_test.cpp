// Array values on disk, in index keys and in packets: every form reads back,
// and stored forms or packets that lie about their lengths are refused.
#include <gtest/gtest.h>

#include <memory>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/packets/wire_format.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/array/array_test_support.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {
namespace array_forms_test {
namespace {

using namespace test;

// Arrays of several item families, with NULL items among them.
std::vector<smart_ptr<Value_Array_imp>> SampleArrays() {
  MakeValue(kTypeLong);
  std::vector<smart_ptr<Value_Array_imp>> arrays;
  arrays.push_back(LongArray({1, std::nullopt, -3}));
  arrays.push_back(LongArray({4, 5}, false));

  smart_ptr<Value_Array_imp> texts = NullArray(kTypeVarChar, 3);
  texts->put_ValueAt(1, TextValue("é, \"quoted\""));
  texts->put_ValueAt(3, TextValue(""));
  arrays.push_back(texts);

  smart_ptr<Value_Array_imp> variants(new Value_Array(kTypeVariant, 3));
  variants->put_ValueAt(1, LongValue(7));
  variants->put_ValueAt(2, TextValue("seven"));
  arrays.push_back(variants);

  smart_ptr<Value_Array_imp> bytes(new Value_Array(kTypeVarBinary, 2));
  smart_ptr<I_Value> raw(new Value_varbinary(3, 0));
  raw->put_String("a\0b", nullptr);
  bytes->put_ValueAt(2, raw);
  arrays.push_back(bytes);

  smart_ptr<Value_Array_imp> dates(new Value_Array(kTypeDate, 2));
  dates->put_ValueAt(1, TextValue("01/02/2020"));
  arrays.push_back(dates);
  return arrays;
}

TEST(ArrayForms, EveryFormReadsBack) {
  for (const smart_ptr<Value_Array_imp>& array : SampleArrays()) {
    const std::string text = AsJson(array.get());
    ExpectStoredFormsRoundTrip(*array, text);

    smart_ptr<I_Value> fromDisk = array->Clone(false);
    std::vector<char> disk(array->get_BinaryRepresentationByteLength());
    array->ToBinaryRepresentation(disk.data());
    fromDisk->FromBinaryRepresentation(disk.data());
    EXPECT_EQ(AsJson(fromDisk.get()), text);
    EXPECT_EQ(fromDisk->Compare(*array, NatureCompare), 0) << text;

    smart_ptr<I_Value> fromWire = array->Clone(false);
    FromPacket(PacketOf(*array), *fromWire);
    EXPECT_EQ(AsJson(fromWire.get()), text);

    std::vector<char> key(array->get_ByteLengthForIndex());
    array->CopyToIndex(key.data(), false);
    smart_ptr<I_Value> fromKey = array->Clone(false);
    fromKey->CopyFromIndex(key.data(), false);
    EXPECT_EQ(AsJson(fromKey.get()), text);
    EXPECT_EQ(array->CompareIndexValues(key.data(), key.data(), false), 0);
  }
}

TEST(ArrayForms, NullArraysStayNull) {
  smart_ptr<Value_Array_imp> array = LongArray({1, 2});
  array->put_IsNull(true);

  std::vector<char> disk(array->get_BinaryRepresentationByteLength());
  array->ToBinaryRepresentation(disk.data());
  Value_Array_null fromDisk;
  fromDisk.FromBinaryRepresentation(disk.data());
  EXPECT_TRUE(fromDisk.get_IsNull());
  EXPECT_EQ(fromDisk.get_DimSize(), 2u);

  Value_Array_null fromWire(nullptr);
  FromPacket(PacketOf(*array), fromWire);
  EXPECT_TRUE(fromWire.get_IsNull());
  EXPECT_EQ(fromWire.get_ItemsType(), kTypeLong);
}

// Stored forms built by hand: each one must be refused with ERR_ARRAY_VALUE_INVALID.
TEST(ArrayForms, CorruptStoredFormsAreRefused) {
  auto head = [](uint32_t type, uint32_t dimension, int flag) {
    Bytes b;
    AppendU32(b, type);
    AppendU32(b, dimension);
    if (flag >= 0) b.push_back(static_cast<uint8_t>(flag));
    return b;
  };
  auto withMap = [&](uint32_t type, uint32_t dimension, uint32_t mapSize, uint32_t mapMax, uint32_t mapBits) {
    Bytes b = head(type, dimension, 1);
    AppendU32(b, mapSize);
    AppendU32(b, mapMax);
    if (mapSize >= 4) AppendU32(b, mapBits);
    return b;
  };
  Bytes longItemCut = head(kTypeLong, 2, 0);
  AppendU32(longItemCut, 5);
  longItemCut.push_back(1);  // the second Long is cut short
  Bytes textCountTooBig = head(kTypeString, 1, 0);
  AppendU32(textCountTooBig, 0xFFFFFFF0u);
  textCountTooBig.push_back('a');
  Bytes trailing = head(kTypeLong, 1, 0);
  AppendU32(trailing, 5);
  trailing.push_back(0);
  Bytes textCountCut = head(kTypeString, 1, 0);
  textCountCut.push_back(2);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"five bytes", Bytes{1, 2, 3, 4, 5}},
      {"not NULL, head only", head(kTypeLong, 1, -1)},
      {"unknown map flag", head(kTypeLong, 0, 7)},
      {"huge dimension", head(kTypeLong, 0xFFFFFFFEu, 0)},
      {"more items than bytes", head(kTypeLong, 1000, 0)},
      {"map cut short", withMap(kTypeLong, 3, 400, 3, 0)},
      {"map of another size", withMap(kTypeLong, 3, 4, 2, 3)},
      {"map maximum past its storage", withMap(kTypeLong, 40, 4, 40, 0)},
      {"items missing after the map", withMap(kTypeLong, 3, 4, 3, 1)},
      {"item cut short", longItemCut},
      {"text count past the end", textCountTooBig},
      {"text count cut", textCountCut},
      {"bytes after the last item", trailing},
      {"arrays of arrays", head(kTypeArray, 1, 0)},
      {"items without a type", head(0, 1, 0)},
  };
  for (const Case& c : cases) {
    Value_Array array;
    array.put_Data(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    try {
      array.get_DimSize();
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const xValueError& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_ARRAY_VALUE_INVALID) << c.what;
    }
    EXPECT_FALSE(array.Invariant()) << c.what;
    // A broken array can still be emptied.
    EXPECT_NO_THROW(array.put_IsNull(true)) << c.what;
    EXPECT_EQ(Utf8(Array2String(&array)), "[]") << c.what;
  }
}

// The same stored form with every length cut short never reads past the bytes.
TEST(ArrayForms, EveryTruncationIsRefused) {
  for (const smart_ptr<Value_Array_imp>& array : SampleArrays()) {
    const Bytes whole = StoredBytes(*array);
    for (size_t length = 1; length < whole.size(); ++length) {
      Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
      Value_Array copy;
      copy.put_Data(cut.data(), static_cast<uint32_t>(cut.size()));
      EXPECT_THROW(copy.get_DimSize(), xValueError) << length << " of " << whole.size();
    }
  }
}

// Bytes changed at random either read as some array or are refused with
// ERR_ARRAY_VALUE_INVALID; nothing is read past the bytes.
TEST(ArrayForms, DamagedStoredFormsNeverReadPastTheirBytes) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const smart_ptr<Value_Array_imp>& array : SampleArrays()) {
    const Bytes whole = StoredBytes(*array);
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = whole;
      for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
        damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
      Value_Array copy;
      copy.put_Data(damaged.data(), static_cast<uint32_t>(damaged.size()));
      try {
        for (uint32_t i = 1; i <= copy.get_DimSize(); ++i) copy.get_ValueAt(i);
        EXPECT_TRUE(copy.Invariant());
      } catch (const xValueError& error) {
        EXPECT_EQ(error.get_ErrorCode(), ERR_ARRAY_VALUE_INVALID);
      } catch (const xFeatureError&) {
        // a damaged Variant item may name a type that cannot be its payload
      }
    }
  }
}

// ---- item-by-item packets ----

smart_ptr<Value_Array_imp> RemoteTexts() {
  smart_ptr<Value_Array_imp> array(new Value_Array(kTypeString, 3));
  array->put_IsRemote(true);
  array->put_IsSingleByte(true);
  array->put_ValueAt(1, TextValue("ab"));
  array->put_ValueAt(3, TextValue("xyz"));
  return array;
}

TEST(ArrayForms, RemoteTextsTravelItemByItem) {
  smart_ptr<Value_Array_imp> array = RemoteTexts();
  MemoryPacketSnd packet;
  packet.put_ParamCount(4);
  static_cast<I_Serializable*>(array->QueryInterface(kIID_I_Serializable))->To(&packet, false);
  EXPECT_EQ(packet.get_ParamCount(), 5) << "the array is one parameter";
  const Bytes body = packet.get_Body();
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], 0) << "item by item";
  EXPECT_EQ(wire::LoadBigEndian<uint32_t>(body.data() + 1), kTypeString);
  EXPECT_EQ(wire::LoadBigEndian<uint32_t>(body.data() + 5), 3u);

  // A receiver without items type takes the type and the dimension.
  Value_Array_null received;
  received.put_IsRemote(true);
  FromPacket(body, received);
  EXPECT_FALSE(received.get_IsNull());
  EXPECT_EQ(received.get_ItemsType(), kTypeString);
  EXPECT_EQ(AsJson(&received), "[\"ab\",null,\"xyz\"]");

  // A receiver of another items type converts the items.
  Value_Array lengths(kTypeLong, 1);
  Bytes numbers;
  {
    smart_ptr<Value_Array_imp> digits(new Value_Array(kTypeText, 2));
    digits->put_IsRemote(true);
    digits->put_IsSingleByte(true);
    digits->put_ValueAt(1, TextValue("12"));
    numbers = PacketOf(*digits);
  }
  FromPacket(numbers, lengths);
  EXPECT_EQ(lengths.get_ItemsType(), kTypeLong);
  EXPECT_EQ(AsJson(&lengths), "[12,null]");
}

// A server writes text items item by item, each in its own 8-bit form.
TEST(ArrayForms, TextsTravelInThePeersEncoding) {
  smart_ptr<Value_Array_imp> array(new Value_Array(kTypeText, 2));
  array->put_ValueAt(2, TextValue("h\xC3\xA9"));  // h and e-acute
  std::unique_ptr<I_Converter> latin1(CreateConverter("ISO-8859-1"));
  MemoryPacketSnd snd;
  snd.put_Converter(latin1.get());
  static_cast<I_Serializable*>(array->QueryInterface(kIID_I_Serializable))->To(&snd, false);
  const Bytes body = snd.get_Body();
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], 0) << "item by item";

  MemoryPacketRcv rcv(body);
  rcv.put_Converter(latin1.get());
  Value_Array back;
  static_cast<I_Serializable*>(back.QueryInterface(kIID_I_Serializable))->From(&rcv, false);
  EXPECT_EQ(rcv.get_RemainingBytes(), 0u);
  EXPECT_EQ(back.get_ItemsType(), kTypeText);
  EXPECT_TRUE(back.get_ValueAt(1)->get_IsNull());
  EXPECT_EQ(back.get_ValueAt(2)->get_String(-1).compare(String(u"h\u00E9")), 0);

  // Items of other types never go item by item.
  MemoryPacketSnd numbers;
  numbers.put_Converter(latin1.get());
  static_cast<I_Serializable*>(LongArray({1})->QueryInterface(kIID_I_Serializable))->To(&numbers, false);
  EXPECT_EQ(numbers.get_Body().at(0), 1) << "raw";
}

TEST(ArrayForms, CorruptPacketsAreRefused) {
  const Bytes good = PacketOf(*RemoteTexts());
  auto itemByItem = [](uint32_t type, uint32_t dimension) {
    Bytes b{0};
    uint8_t word[4];
    wire::StoreBigEndian(type, word);
    b.insert(b.end(), word, word + 4);
    wire::StoreBigEndian(dimension, word);
    b.insert(b.end(), word, word + 4);
    return b;
  };
  Bytes dates = itemByItem(kTypeDate, 1);
  dates.insert(dates.end(), {0, 0, 0, 4, 0, 0, 0, 0, 0});
  Bytes huge = itemByItem(kTypeString, 0xFFFFFFF0u);
  Bytes longItem = itemByItem(kTypeString, 1);
  longItem.insert(longItem.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1});
  Bytes rawTooLong{1, 0, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2};
  Bytes rawBroken{1, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5};

  struct Case {
    const char* what;
    Bytes body;
  };
  const Case cases[] = {
      {"items that are not texts", dates},
      {"more positions than bytes", huge},
      {"item longer than the packet", longItem},
      {"raw bytes longer than the packet", rawTooLong},
      {"raw bytes that are no array", rawBroken},
      {"cut after the head", Bytes(good.begin(), good.begin() + 9)},
      {"cut inside an item", Bytes(good.begin(), good.end() - 2)},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    smart_ptr<Value_Array_imp> target = LongArray({1, 2});
    const Bytes before = StoredBytes(*target);
    MemoryPacketRcv packet(c.body);
    EXPECT_THROW(
        static_cast<I_Serializable*>(target->QueryInterface(kIID_I_Serializable))->From(&packet, false),
        xException)
        << c.what;
    if (c.body.size() > 1 && c.body[0] == 0) {
      EXPECT_EQ(StoredBytes(*target), before) << c.what << ": a refused packet changes nothing";
      EXPECT_EQ(AsJson(target.get()), "[1,2]") << c.what;
    }
    if (c.body.size() > 1 && c.body[0] == 1) {
      EXPECT_NO_THROW(target->get_DimSize()) << c.what << ": no broken bytes stay behind";
    }
  }
}

}  // namespace
}  // namespace array_forms_test
}  // namespace tqr
