#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/factories/text_binary_factories.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace raw_value_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const I_Value& v) {
  return Bytes(v.begin(), v.end());
}

smart_ptr<Value_Raw_imp> VarBinary(uint32_t reservation, const Bytes& data = {}, bool nullable = false) {
  smart_ptr<Value_Raw_imp> v(nullable ? static_cast<Value_Raw_imp*>(new Value_varbinary_null(reservation, 0))
                                      : new Value_varbinary(reservation, 0));
  if (!data.empty()) v->put_Data(data.data(), static_cast<uint32_t>(data.size()));
  return v;
}

TEST(RawValue, PutDataCutsToTheReservationAndZeroesWhatWasDropped) {
  Bytes thirty(30);
  for (size_t i = 0; i < thirty.size(); ++i) thirty[i] = static_cast<uint8_t>(i + 1);
  auto v = VarBinary(20, thirty);
  EXPECT_EQ(v->get_Length(), 20u);
  EXPECT_EQ(BytesOf(*v), Bytes(thirty.begin(), thirty.begin() + 20));

  v->put_Data(thirty.data(), 5);
  EXPECT_EQ(v->get_Length(), 5u);
  for (int i = 5; i < 20; ++i) EXPECT_EQ(static_cast<uint8_t>(v->begin()[i]), 0) << i;

  v->put_Data(nullptr, 3);
  EXPECT_EQ(v->get_Length(), 0u);
  EXPECT_FALSE(v->get_IsNull()) << "a plain value never reports NULL";
  EXPECT_EQ(v->get_Allocated(), 20u);
}

TEST(RawValue, ComparisonsOrderBytesLexicographically) {
  struct Case {
    Bytes a, b;
    int expected;
  };
  const Case cases[] = {
      {{0x61, 0x62}, {0x61, 0x62, 0x63}, -1},
      {{0x61, 0x62, 0x63}, {0x61, 0x62}, 1},
      {{0x61, 0x62}, {0x61, 0x62}, 0},
      {{}, {0x00}, -1},
      {{}, {}, 0},
      {{1, 2, 3, 4, 5, 0xFF}, {1, 2, 3, 4, 5, 0x01}, 1},  // past the first whole word, unsigned
      {{1, 2, 3, 0x80}, {1, 2, 3, 0x7F}, 1},
  };
  for (const Case& c : cases) {
    auto a = VarBinary(16, c.a), b = VarBinary(16, c.b);
    EXPECT_EQ(a->Compare(*b, NatureCompare), c.expected);
    std::vector<char> keyA(a->get_ByteLengthForIndex()), keyB(b->get_ByteLengthForIndex());
    a->CopyToIndex(keyA.data(), false);
    b->CopyToIndex(keyB.data(), false);
    EXPECT_EQ(a->CompareToIndexValue(a.get(), keyB.data(), 0, false), c.expected);
    EXPECT_EQ(a->CompareIndexValues(keyA.data(), keyB.data(), false), c.expected);
  }
}

TEST(RawValue, NullableNullSortsFirst) {
  auto null1 = VarBinary(4, {}, true), null2 = VarBinary(4, {}, true), some = VarBinary(4, {0}, true);
  null1->put_IsNull(true);
  null2->put_IsNull(true);
  EXPECT_EQ(null1->Compare(*null2, NatureCompare), 0);
  EXPECT_EQ(null1->Compare(*some, NatureCompare), -1);
  EXPECT_EQ(some->Compare(*null1, NatureCompare), 1);
}

TEST(RawValue, IndexKeyLengthPrefixGrowsWithTheData) {
  for (uint32_t length : {0u, 1u, 127u, 128u, 200u, 16383u, 16384u}) {
    auto v = VarBinary(length, Bytes(length, 0x5A));
    const uint32_t head = length < 128 ? 1 : (length < 16384 ? 2 : 3);
    EXPECT_EQ(v->get_ByteLengthForIndex(), length + head) << length;
    std::vector<char> key(v->get_ByteLengthForIndex());
    EXPECT_EQ(v->CopyToIndex(key.data(), false), length + head);
    auto back = VarBinary(length);
    back->CopyFromIndex(key.data(), false);
    EXPECT_EQ(BytesOf(*back), BytesOf(*v)) << length;
  }
}

TEST(RawValue, StoredFormsRoundTrip) {
  for (const Bytes& data : {Bytes{1}, Bytes{0, 0xFF, 7}, Bytes(300, 0xAB)}) {
    auto v = VarBinary(static_cast<uint32_t>(data.size()), data);
    test::ExpectStoredFormsRoundTrip(*v, std::to_string(data.size()) + " bytes");
  }
}

TEST(RawValue, ValueWithoutBufferTravelsAsNull) {
  Value_varbinary_null empty;
  std::vector<char> disk(empty.get_BinaryRepresentationByteLength());
  empty.ToBinaryRepresentation(disk.data());
  EXPECT_EQ(disk, std::vector<char>(4, 0));
  const auto body = test::PacketOf(empty);
  EXPECT_EQ(body, (std::vector<uint8_t>{1}));

  auto fromDisk = VarBinary(8, {1, 2}, true);
  fromDisk->FromBinaryRepresentation(disk.data());
  EXPECT_TRUE(fromDisk->get_IsNull());
  EXPECT_EQ(fromDisk->begin(), nullptr);

  auto fromWire = VarBinary(8, {1, 2}, true);
  test::FromPacket(body, *fromWire);
  EXPECT_TRUE(fromWire->get_IsNull());
  EXPECT_EQ(fromWire->begin(), nullptr);

  // NULL with a buffer goes out as flag 0 and length 0.
  auto nullWithBuffer = VarBinary(8, {1}, true);
  nullWithBuffer->put_IsNull(true);
  EXPECT_EQ(test::PacketOf(*nullWithBuffer), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
}

TEST(RawValue, PacketLengthBeyondThePacketIsRefused) {
  // flag 0, length 1000, but only 3 bytes follow.
  const std::vector<uint8_t> body = {0, 0, 0, 0x03, 0xE8, 1, 2, 3};
  MemoryPacketRcv packet(body);
  auto v = VarBinary(4);
  EXPECT_THROW(test::Wire(*v).From(&packet, false), xException);
  const std::vector<uint8_t> truncated = {0, 0, 0};
  MemoryPacketRcv shortPacket(truncated);
  EXPECT_THROW(test::Wire(*v).From(&shortPacket, false), xException);
}

TEST(RawValue, PutAllocatedReportsWhetherTheNewSizeWasFilled) {
  auto two = VarBinary(10, {1, 2});
  EXPECT_FALSE(two->put_Allocated(4));
  EXPECT_EQ(BytesOf(*two), (Bytes{1, 2}));
  EXPECT_EQ(two->get_Allocated(), 4u);

  auto six = VarBinary(10, {1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(six->put_Allocated(4));
  EXPECT_EQ(BytesOf(*six), (Bytes{1, 2, 3, 4}));

  EXPECT_TRUE(six->put_Allocated(8));
  EXPECT_EQ(six->get_Allocated(), 8u);
  EXPECT_EQ(BytesOf(*six), (Bytes{1, 2, 3, 4}));
}

TEST(RawValue, InitAndIncrementMakeSampleBytes) {
  auto v = VarBinary(3);
  v->Init();
  EXPECT_EQ(BytesOf(*v), (Bytes{0x61, 0x61, 0x61}));
  v->Increment();
  EXPECT_EQ(BytesOf(*v), (Bytes{0x62, 0x62, 0x62}));
  for (int i = 0; i < 24; ++i) v->Increment();
  EXPECT_EQ(BytesOf(*v), (Bytes{0x7A, 0x7A, 0x7A}));
  v->Increment();
  EXPECT_EQ(BytesOf(*v), (Bytes{0x61, 0x61, 0x61}));
}

TEST(RawValue, ClonesKeepShapeAndFlags) {
  auto v = VarBinary(6, {9, 8, 7}, true);
  v->put_IsRemote(true);
  auto empty = v->Clone(false);
  EXPECT_TRUE(empty->get_IsNull());
  EXPECT_EQ(empty->get_Allocated(), 6u);
  EXPECT_TRUE(empty->get_IsRemote());
  auto full = v->Clone(true);
  EXPECT_EQ(BytesOf(*full), (Bytes{9, 8, 7}));
  EXPECT_TRUE(full->get_IsNullable());
  EXPECT_EQ(full->get_Type(), kTypeVarBinary);
}

TEST(RawValue, FixedBinaryZeroesPastItsLengthAndHasAStoragePrefix) {
  Value_fixedbinary v(8, 2);
  const uint8_t data[] = {1, 2, 3, 4, 5, 6};
  v.put_Data(data, 6);
  v.put_ByteLength(2);
  EXPECT_EQ(Bytes(v.begin(), v.begin() + 8), (Bytes{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v.get_StorageSize(), 10u);
}

TEST(RawValue, FactoriesAndInterfaces) {
  test::MakeValue(kTypeLong);  // installs strings and the standard factories
  internal::RegisterTextAndBinaryValues();
  smart_ptr<I_Value> fixed(internal::CreateValue(kTypeFixedBinary, 0));
  EXPECT_EQ(fixed->get_Allocated(), 20u);
  EXPECT_EQ(fixed->get_StorageSize(), 22u);
  EXPECT_EQ(fixed->get_Category(), VALUE_CATEGORY::Binary);
  uint32_t length = 5;
  smart_ptr<I_Value> var(internal::CreateValue(kTypeVarBinary, internal::kValueNullable, &length));
  EXPECT_TRUE(var->get_IsNull());
  EXPECT_EQ(var->get_StorageSize(), 5u);
  EXPECT_NE(var->QueryInterface(kIID_I_ValueBinary), nullptr);
  EXPECT_EQ(var->QueryInterface(kIID_I_ValueCompound), nullptr);
  smart_ptr<I_Value> jsonb(internal::CreateValue(kTypeJSONB, 0));
  EXPECT_TRUE(jsonb->get_IsNull());
  EXPECT_EQ(jsonb->begin(), nullptr);
}

TEST(RawValue, AssignCopiesSameTypeAndConvertsOthers) {
  auto target = VarBinary(3, {}, true);
  auto source = VarBinary(10, {1, 2, 3, 4});
  target->Assign(*source);
  EXPECT_EQ(BytesOf(*target), (Bytes{1, 2, 3}));
  Value_fixedbinary fixed(4, 2);
  const uint8_t ab[] = {'a', 'b'};
  fixed.put_Data(ab, 2);
  target->Assign(fixed);
  EXPECT_EQ(BytesOf(*target), (Bytes{'a', 'b'}));
  auto money = test::MakeValue(kTypeMoney);
  EXPECT_THROW(target->Assign(*money), xException);
}

}  // namespace
}  // namespace raw_value_test
}  // namespace tqr
