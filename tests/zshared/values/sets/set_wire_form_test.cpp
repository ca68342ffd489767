#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace set_wire_form_test {
namespace {

std::vector<uint8_t> Be(std::initializer_list<uint32_t> numbers) {
  std::vector<uint8_t> bytes;
  for (uint32_t n : numbers)
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(n >> shift));
  return bytes;
}

std::vector<uint8_t> Written(const I_Serializable& set, uint16_t& params) {
  MemoryPacketSnd packet;
  packet.put_ULongParam(7);
  set.To(&packet, false);
  params = packet.get_ParamCount();
  return packet.get_Body();
}

// Reads after the leading marker and the kind, as the row set does.
template <class SetClass>
smart_ptr<SetClass> ReadBack(const std::vector<uint8_t>& body) {
  MemoryPacketRcv packet(body);
  EXPECT_EQ(packet.get_ULongParam(), 7u);
  packet.get_ULongParam();
  smart_ptr<SetClass> set = new SetClass(0);
  set->From(&packet, false);
  EXPECT_EQ(packet.get_RemainingBytes(), 0u);
  return set;
}

TEST(SetWireForm, BitSetRoundTrips) {
  smart_ptr<BitSet> set = new BitSet(10);
  set->SetAll();
  uint16_t params = 0;
  std::vector<uint8_t> body = Written(*set, params);
  EXPECT_EQ(params, 2);
  smart_ptr<BitSet> back = ReadBack<BitSet>(body);
  EXPECT_EQ(back->get_MaxValue(), 10u);
  EXPECT_EQ(back->get_Count(), 10u);
  EXPECT_EQ(back->get_Size(), 8u);
  EXPECT_TRUE(back->IsEqual(*set));

  back = ReadBack<BitSet>(Written(BitSet(0), params));
  EXPECT_EQ(back->get_MaxValue(), 0u);
  EXPECT_EQ(params, 2);
}

TEST(SetWireForm, ArraySetRoundTripsOrderRoomAndFlag) {
  struct Case {
    uint32_t room;
    std::vector<ID_TYPE> ids;
  };
  for (const Case& c : {Case{100, {}}, Case{0, {}}, Case{3, {4, 2, 9}}, Case{8, {1, 2, 3}}}) {
    smart_ptr<ArraySet> set = new ArraySet(c.room);
    for (ID_TYPE id : c.ids) set->Append(id);
    uint16_t params = 0;
    std::vector<uint8_t> body = Written(*set, params);
    EXPECT_EQ(params, 2);
    smart_ptr<ArraySet> back = ReadBack<ArraySet>(body);
    EXPECT_EQ(std::vector<ID_TYPE>(back->begin(), back->end()), c.ids);
    EXPECT_EQ(back->get_MaxCount(), set->get_MaxCount());
    EXPECT_EQ(back->get_IsSorted(), set->get_IsSorted());
  }
  uint16_t params = 0;
  EXPECT_EQ(Written(ArraySet(100), params), Be({7, 2, 400, 0}));
  EXPECT_EQ(Written(ArraySet(0), params), Be({7, 2, 0}));
}

TEST(SetWireForm, CorruptLengthsAreRefused) {
  std::vector<uint8_t> fourIds = Be({7, 2, 16, 16});
  fourIds.insert(fourIds.end(), 16, 1);
  fourIds.push_back(1);
  const std::vector<std::vector<uint8_t>> arrays = {
      Be({7, 2, 16, 20}),                    // used beyond room
      Be({7, 2, 0xFFFFFFF0, 0xFFFFFFF0}),    // items the packet does not hold
      Be({7, 2, 16, 16, 1}),                 // cut short
      Be({7, 2, 16}),                        // used length missing
      Be({7, 2, 15, 12}),                    // room not whole ids
      {fourIds.begin(), fourIds.end() - 1},  // sorted flag missing
  };
  for (const auto& body : arrays) {
    MemoryPacketRcv packet(body);
    packet.get_ULongParam();
    packet.get_ULongParam();
    ArraySet set(0);
    EXPECT_THROW(set.From(&packet, false), xConnectionError);
  }
  EXPECT_EQ(ReadBack<ArraySet>(fourIds)->get_Count(), 4u);
  // The room field is a hint: an empty set claiming gigabytes gets modest room.
  EXPECT_LE(ReadBack<ArraySet>(Be({7, 2, 0xFFFFFFF0, 0}))->get_MaxCount(), 16384u);

  const std::vector<std::vector<uint8_t>> bits = {
      Be({7, 1, 0xFFFFFFFF}),     // more bytes than the packet holds
      Be({7, 1, 4, 0, 33}),       // maximum beyond 8 * L
      Be({7, 1, 4, 0}),           // maximum missing
      Be({7, 1, 0x40000000, 0}),  // L * 8 would not fit 32 bits
  };
  for (const auto& body : bits) {
    MemoryPacketRcv packet(body);
    packet.get_ULongParam();
    packet.get_ULongParam();
    BitSet set(0);
    EXPECT_THROW(set.From(&packet, false), xConnectionError);
  }
}

}  // namespace
}  // namespace set_wire_form_test
}  // namespace tqr
