#include "zkernel/base/reporting/statistics.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tqr {
namespace {

// The keepers attached to the kernel's counters, and what those that went
// had counted. Never destroyed: a cache may go after the kernel's counters
// when the process ends.
struct KeptCounts {
  std::mutex mutex;
  std::vector<Kernel_CountKeeper const*> keepers;
  int64_t gone[Kernel_Statistics::sElementCount] = {};
};

KeptCounts& Kept() {
  static KeptCounts& kept = *new KeptCounts;
  return kept;
}

}  // namespace

Statistics::Statistics(uint32_t count) : Statistics(count, kStatistics_Plain) {}

Statistics::Statistics(uint32_t count, Statistic_Kind kind)
    : mCount(count), mKind(kind), mCounters(new std::atomic<int64_t>[count]) {
  for (uint32_t i = 0; i < mCount; ++i) mCounters[i].store(0);
}

Statistics::Statistics(Statistics const& other) : Statistics(other.mCount, other.GetKind()) {
  for (uint32_t i = 0; i < mCount; ++i) mCounters[i].store(other.Get(i));
}

Statistics& Statistics::operator=(Statistics const& other) {
  if (this == &other) return *this;
  mKind = other.GetKind();
  if (mCount != other.mCount) {
    mCounters.reset(new std::atomic<int64_t>[other.mCount]);
    mCount = other.mCount;
  }
  for (uint32_t i = 0; i < mCount; ++i) mCounters[i].store(other.Get(i));
  return *this;
}

int64_t Statistics::GetWithKept_(uint32_t index) const {
  KeptCounts& kept = Kept();
  std::lock_guard lock(kept.mutex);
  int64_t value = mCounters[index].load() + (index < Kernel_Statistics::sElementCount ? kept.gone[index] : 0);
  for (Kernel_CountKeeper const* keeper : kept.keepers) value += keeper->KeptCount(index);
  return value;
}

void Kernel_Statistics::Attach(Kernel_CountKeeper const* keeper) {
  KeptCounts& kept = Kept();
  std::lock_guard lock(kept.mutex);
  kept.keepers.push_back(keeper);
}

void Kernel_Statistics::Detach(Kernel_CountKeeper const* keeper) {
  KeptCounts& kept = Kept();
  std::lock_guard lock(kept.mutex);
  auto const at = std::find(kept.keepers.begin(), kept.keepers.end(), keeper);
  if (at == kept.keepers.end()) return;
  for (uint32_t i = 0; i < sElementCount; ++i) kept.gone[i] += keeper->KeptCount(i);
  kept.keepers.erase(at);
}

Statistics Statistics::CloneInit() const {
  return Statistics(mCount, GetKind());
}

Statistics Statistics::GetDifference(Statistics const& other) const {
  Statistics difference = CloneInit();
  uint32_t const shared = std::min(mCount, other.mCount);
  for (uint32_t i = 0; i < mCount; ++i)
    difference.mCounters[i].store(Get(i) - (i < shared ? other.Get(i) : 0));
  return difference;
}

Statistics::Statistics_Dict const Db_Statistics::sStatistics_Dict[sElementCount] = {
    {1, "CREATE INDEX STYLE"},
    {1, "CREATE KEYVALUE"},
    {1, "CREATE LINK"},
    {1, "CREATE STORED PROCEDURE"},
    {1, "CREATE TABLE"},
    {1, "CREATE TABLE SYSTEM"},
    {1, "CREATE TABLE TMP"},
    {1, "CREATE TRIGGER"},
    {1, "CREATE VIEW"},
    {1, "CREATE TYPE"},
    {1, "CREATE UDF_Aggr FUNCTION"},
    {1, "DROP INDEX STYLE"},
    {1, "DROP KEYVALUE"},
    {1, "DROP LINK"},
    {1, "DROP STORED PROCEDURE"},
    {1, "DROP TABLE"},
    {1, "DROP TABLE SYSTEM"},
    {1, "DROP TABLE TMP"},
    {1, "DROP TRIGGER"},
    {1, "DROP VIEW"},
    {1, "DROP TYPE"},
    {1, "DROP UDF_Aggr FUNCTION"},
    {1, "EXECUTE"},
    {1, "FLUSH"},
    {0, "POOL_USAGE"},
    {1, "SELECT"},
};

Statistics::Statistics_Dict const Table_Statistics::sStatistics_Dict[sElementCount] = {
    {0, "ADD RECORD"},      {1, "CREATE CONSTRAINT"},
    {1, "CREATE FIELD"},    {0, "DELETE RECORD"},
    {1, "DROP CONSTRAINT"}, {1, "DROP FIELD"},
    {1, "FLUSH"},           {1, "LOCK RECORD"},
    {1, "LOCK SET"},        {1, "SORT"},
    {1, "UNLOCK RECORD"},   {1, "UNLOCK SET"},
    {0, "UPDATE RECORD"},   {1, "CREATE KEYVALUE"},
    {1, "DROP KEYVALUE"},   {1, "FIND COMPOUND INDEXED"},
};

Statistics::Statistics_Dict const Link_Statistics::sStatistics_Dict[sElementCount] = {
    {1, "COUNT LINKED"},   {1, "FIND ALL LINKED"}, {1, "FIND EXCLUSIVELY LINKED"},
    {1, "FIND LINKED"},    {1, "FLUSH"},           {0, "LINK RECORDS"},
    {0, "UNLINK RECORDS"}, {1, "CREATE KEYVALUE"}, {1, "DROP KEYVALUE"},
};

Statistics::Statistics_Dict const Field_Statistics::sStatistics_Dict[sElementCount] = {
    {1, "FIND INDEXED"}, {1, "FIND NOT INDEXED"}, {1, "FIND NULLS"}, {0, "READ VALUE"}, {0, "WRITE VALUE"},
};

Statistics::Statistics_Dict const Index_Statistics::sStatistics_Dict[sElementCount] = {
    {0, "ADD PAIR"},     {0, "DELETE PAIR"}, {1, "FIND RANGE"},     {1, "FIND VALUE"},
    {1, "VALUE EXISTS"}, {1, "LOAD PAGE"},   {1, "LOAD PAGE SAME"},
};

Statistics::Statistics_Dict const Server_Statistics::sStatistics_Dict[sElementCount] = {
    {0, "CONNECT"},
    {0, "DISCONNECT"},
};

Statistics::Statistics_Dict const Kernel_Statistics::sStatistics_Dict[sElementCount] = {
    {0, "CACHE DIRTY PAGES"},
    {0, "CACHE FLUSH"},
    {0, "CACHE FOUND PAGES"},
    {0, "CACHE LOCKED PAGES"},
    {0, "CACHE NEW PAGES"},
    {0, "CACHE READ PAGES"},
    {0, "CACHE REQUEST READ"},
    {0, "CACHE REQUEST WRITE"},
    {0, "CACHE WRITE PAGES"},
    {0, "WARNINGS"},
    {0, "CACHE VERSION PAGES"},
    {0, "SEGMENTMAP RBTree NODES"},
    {0, "CACHE RBTree NODES (ALL PAGES)"},
    {0, "STARTED TRANSACTIONS"},
    {0, "COMMITTED TRANSACTIONS"},
    {0, "ROLLBACKED TRANSACTIONS"},
};

Server_Statistics gServerStatistics;
Kernel_Statistics gKernelStatistics{Kernel_Statistics::kAddsKeptCounts};

}  // namespace tqr
