// Counters of counted objects: their shapes by kind, snapshots and their
// differences, assignment across shapes, and counting from many threads.
#include "zkernel/base/reporting/statistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace tqr {
namespace {

void ExpectAllZero(Statistics const& statistics) {
  for (uint32_t i = 0; i < statistics.get_Count(); ++i) EXPECT_EQ(statistics.Get(i), 0) << "counter " << i;
}

TEST(Statistics, EachKindComesZeroedAndClonesItsShape) {
  Db_Statistics db;
  EXPECT_EQ(db.get_Count(), 26u);
  EXPECT_EQ(db.GetKind(), kStatistics_Db);
  ExpectAllZero(db);
  db.Increment(Db_Statistics::kSelect);
  Statistics clone = db.CloneInit();
  EXPECT_EQ(clone.get_Count(), 26u);
  EXPECT_EQ(clone.GetKind(), kStatistics_Db);
  ExpectAllZero(clone);

  Trigger_Statistics trigger;
  EXPECT_EQ(trigger.get_Count(), 1u);
  EXPECT_EQ(trigger.CloneInit().GetKind(), kStatistics_Trigger);
  EXPECT_EQ(Statistics(5).GetKind(), kStatistics_Plain);
}

TEST(Statistics, DictionariesNameTheCountersThatCallersLookUp) {
  auto find = [](Statistics::Statistics_Dict const* dict, uint32_t count, char const* name) {
    for (uint32_t i = 0; i < count; ++i)
      if (std::strcmp(dict[i].name, name) == 0) return i;
    return count;
  };
  EXPECT_EQ(find(Kernel_Statistics::sStatistics_Dict, Kernel_Statistics::sElementCount, "WARNINGS"),
            static_cast<uint32_t>(Kernel_Statistics::kWarnings));
  EXPECT_EQ(find(Server_Statistics::sStatistics_Dict, Server_Statistics::sElementCount, "DISCONNECT"),
            static_cast<uint32_t>(Server_Statistics::kDisconnect));
  EXPECT_EQ(find(Db_Statistics::sStatistics_Dict, Db_Statistics::sElementCount, "POOL_USAGE"),
            static_cast<uint32_t>(Db_Statistics::kPoolUsage));
  EXPECT_EQ(Db_Statistics::sStatistics_Dict[Db_Statistics::kPoolUsage].level, 0u);
  EXPECT_EQ(Db_Statistics::sStatistics_Dict[Db_Statistics::kSelect].level, 1u);
  EXPECT_EQ(gServerStatistics.GetKind(), kStatistics_Server);
  EXPECT_EQ(gKernelStatistics.get_Count(), Kernel_Statistics::sElementCount);
}

TEST(Statistics, TheDifferenceOfTwoSnapshotsIsTheActivityBetween) {
  Table_Statistics live;
  live.Set(Table_Statistics::kAddRecord, 100);
  Statistics const before(live);
  for (int i = 0; i < 3; ++i) live.Increment(4);
  live.Decrement(Table_Statistics::kAddRecord);
  Statistics const after(live);
  Statistics const difference = after.GetDifference(before);
  EXPECT_EQ(difference.GetKind(), kStatistics_Table);
  ASSERT_EQ(difference.get_Count(), 16u);
  for (uint32_t i = 0; i < 16; ++i) {
    int64_t const expected = i == 4 ? 3 : i == Table_Statistics::kAddRecord ? -1 : 0;
    EXPECT_EQ(difference.Get(i), expected) << "counter " << i;
  }
}

TEST(Statistics, CountersGoBelowZero) {
  Field_Statistics field;
  field.Decrement(Field_Statistics::kReadValue);
  field.Decrement(Field_Statistics::kReadValue);
  EXPECT_EQ(field.Get(Field_Statistics::kReadValue), -2);
}

TEST(Statistics, AssignmentTakesTheSourcesShapeAndKind) {
  Table_Statistics table;
  table.Set(15, 7);
  Statistics plain(5);
  plain.Set(0, 99);
  plain = table;
  EXPECT_EQ(plain.get_Count(), 16u);
  EXPECT_EQ(plain.GetKind(), kStatistics_Table);
  EXPECT_EQ(plain.Get(15), 7);
  EXPECT_EQ(plain.Get(0), 0);
}

TEST(Statistics, ADifferenceWithAShorterSnapshotCountsItsMissingCountersAsZero) {
  Index_Statistics index;
  index.Set(6, 5);
  Statistics const shorter(3);
  Statistics const difference = index.GetDifference(shorter);
  ASSERT_EQ(difference.get_Count(), 7u);
  EXPECT_EQ(difference.Get(6), 5);
}

TEST(Statistics, CountingFromManyThreadsLosesNothing) {
  Link_Statistics link;
  constexpr int kThreads = 8;
  constexpr int kCounts = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&link] {
      for (int i = 0; i < kCounts; ++i) {
        link.Increment(Link_Statistics::kLinkRecords);
        link.Decrement(Link_Statistics::kUnlinkRecords);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(link.Get(Link_Statistics::kLinkRecords), kThreads * kCounts);
  EXPECT_EQ(link.Get(Link_Statistics::kUnlinkRecords), -kThreads * kCounts);
}

}  // namespace
}  // namespace tqr
