#include "zshared/values/rowsets/row_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/values/sets/bit_set_01.h"

namespace tqr {
namespace row_set_test {
namespace {

smart_ptr<I_RowSet> ArrayRows(std::vector<ID_TYPE> ids) {
  smart_ptr<ArraySet> set = new ArraySet(0);
  for (ID_TYPE id : ids) set->Append(id);
  return MakeNewRowSet(set);
}

smart_ptr<I_RowSet> BitRows(uint32_t max, std::vector<ID_TYPE> ids) {
  smart_ptr<BitSet> set = new BitSet(max);
  for (ID_TYPE id : ids) set->Append(id);
  return MakeNewRowSet(set);
}

std::vector<ID_TYPE> Walk(const smart_ptr<I_RowSet>& rows) {
  std::vector<ID_TYPE> ids;
  smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
  for (ID_TYPE id = it->FirstItem(); id != 0; id = it->NextItem()) ids.push_back(id);
  return ids;
}

smart_ptr<I_RowSet> RoundTrip(const smart_ptr<I_RowSet>& rows, uint16_t& params) {
  MemoryPacketSnd out;
  static_cast<I_Serializable*>(rows->QueryInterface(kIID_Serializable))->To(&out, false);
  params = out.get_ParamCount();
  MemoryPacketRcv in(out.get_Body());
  smart_ptr<I_RowSet> back = ArrayRows({});
  static_cast<I_Serializable*>(back->QueryInterface(kIID_Serializable))->From(&in, false);
  EXPECT_EQ(in.get_RemainingBytes(), 0u);
  return back;
}

TEST(RowSet, AnswersItsThreeInterfaces) {
  smart_ptr<I_RowSet> rows = ArrayRows({1});
  const auto& row = static_cast<const RowSet&>(*rows);
  EXPECT_EQ(row.QueryInterface(1), static_cast<const I_RowSet*>(&row));
  EXPECT_EQ(row.QueryInterface(kIID_RowSet), static_cast<const I_RowSet*>(&row));
  EXPECT_EQ(row.QueryInterface(kIID_ForeignPlugin), static_cast<const I_ForeignPlugin*>(&row));
  EXPECT_EQ(row.QueryInterface(kIID_Serializable), static_cast<const I_Serializable*>(&row));
  EXPECT_EQ(row.QueryInterface(kIID_Set), nullptr);
}

TEST(RowSet, ForwardsAndAnswersWithoutASet) {
  EXPECT_FALSE(MakeNewRowSet(nullptr));
  smart_ptr<I_RowSet> rows = ArrayRows({3, 1});
  rows->EnsureSortedSetForRead();
  EXPECT_EQ(Walk(rows), (std::vector<ID_TYPE>{1, 3}));
  EXPECT_FALSE(toBitSet(rows));
  EXPECT_TRUE(toArraySet(rows));

  smart_ptr<I_RowSet> copy = rows->Clone(false);
  EXPECT_TRUE(copy->get_IsEmpty());
  EXPECT_EQ(copy->get_Kind(), uint32_t{kArraySetKind});
}

TEST(RowSet, AlgebraWrapsTheHeldSets) {
  smart_ptr<I_RowSet> u = BitRows(10, {1})->Union(ArrayRows({2}));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->get_Kind(), uint32_t{kBitSetKind});
  EXPECT_EQ(Walk(u), (std::vector<ID_TYPE>{1, 2}));
  EXPECT_FALSE(ArrayRows({1})->Intersection(ArrayRows({2})));

  smart_ptr<I_RowSet> rows = ArrayRows({1, 2, 3});
  rows->DifferenceInPlace(BitRows(10, {2}));
  EXPECT_EQ(Walk(rows), (std::vector<ID_TYPE>{1, 3}));
  rows->IntersectionInPlace(nullptr);
  EXPECT_TRUE(rows->get_IsEmpty());
}

TEST(RowSet, AppendingFunctions) {
  smart_ptr<I_RowSet> dst = ArrayRows({1, 2});
  Append(dst, ArrayRows({5}));
  EXPECT_EQ(Walk(dst), (std::vector<ID_TYPE>{1, 2, 5}));
  smart_ptr<I_RowSet> bits = BitRows(10, {1});
  Append(bits, BitRows(10, {2}));
  EXPECT_EQ(Walk(bits), std::vector<ID_TYPE>{1});

  const ID_TYPE ids[] = {10, 20, 30};
  smart_ptr<ArraySet> target = new ArraySet(0);
  AppendItems(target, ids + 2, 3, false);
  EXPECT_EQ(std::vector<ID_TYPE>(target->begin(), target->end()), (std::vector<ID_TYPE>{30, 20, 10}));
}

TEST(RowSet, PacketFormRoundTripsEveryHolding) {
  uint16_t params = 0;
  smart_ptr<I_RowSet> back = RoundTrip(ArrayRows({4, 2}), params);
  EXPECT_EQ(params, 1);
  EXPECT_EQ(Walk(back), (std::vector<ID_TYPE>{4, 2}));
  EXPECT_FALSE(back->get_IsSorted());
  EXPECT_EQ(toArraySet(back)->get_MaxCount(), 100u);

  back = RoundTrip(BitRows(10, {3, 10}), params);
  EXPECT_EQ(Walk(back), (std::vector<ID_TYPE>{3, 10}));

  smart_ptr<ArraySet> scratch = new ArraySet(0);
  smart_ptr<I_RowSet> empty = MakeNewRowSet(scratch);
  // A row set that lost its set: read one without a set first.
  MemoryPacketRcv zero(std::vector<uint8_t>{0, 0, 0, 0});
  static_cast<I_Serializable*>(empty->QueryInterface(kIID_Serializable))->From(&zero, false);
  EXPECT_FALSE(empty->get_Set());
  EXPECT_EQ(empty->get_Kind(), 0u);
  EXPECT_EQ((*empty)(1), 0u);
  back = RoundTrip(empty, params);
  EXPECT_EQ(params, 1);
  EXPECT_FALSE(back->get_Set());

  back = RoundTrip(MakeNewRowSet(new BitSet_01(BitSet_01::kRange, 3)), params);
  EXPECT_EQ(Walk(back), (std::vector<ID_TYPE>{1, 2, 3}));
}

}  // namespace
}  // namespace row_set_test
}  // namespace tqr
