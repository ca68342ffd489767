// What happens to a counted object (pages read by the cache, records added,
// schema objects made, connections opened), as a fixed array of signed 64-bit
// counters whose length and meaning the object's kind fixes. Counters change
// atomically from any thread without a lock; copies and differences go
// counter by counter and are no consistent snapshot while others count. The
// difference of a later and an earlier copy is the activity between them.
//
// An index counts without a locked add: it counts where it uses its one page
// object, which only one thread at a time may use (the engine lock's holder,
// or the one diagnose worker that checks or rebuilds the index's field while
// that holder waits), so its counts are exact as long as its pages are sound.
//
// The kernel's counters are the exception to counting without a lock: the
// page caches count their requests under the mutex each holds anyway, in
// counters of their own, and reading the kernel's counters adds those in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tqr {

enum Statistic_Kind : int32_t {
  kStatistics_Plain = 0,
  kStatistics_Db = 1,
  kStatistics_Table = 2,
  kStatistics_Link = 3,
  kStatistics_Field = 4,
  kStatistics_Index = 5,
  kStatistics_Trigger = 6,
  kStatistics_SP = 7,
  kStatistics_View = 8,
  kStatistics_Server = 9,
  kStatistics_Kernel = 10,
  kStatistics_UDF_Aggr = 11,
};

class Statistics {
 public:
  // One counter's display row: level 0 is shown always, 1 in detail only.
  struct Statistics_Dict {
    uint32_t level;
    char const* name;
  };

  explicit Statistics(uint32_t count);
  Statistics(Statistics const& other);
  // Takes the source's kind and length, then its values.
  Statistics& operator=(Statistics const& other);
  virtual ~Statistics() = default;

  // The same shape and kind, every counter 0.
  virtual Statistics CloneInit() const;
  virtual Statistic_Kind GetKind() const { return mKind; }

  uint32_t get_Count() const { return mCount; }
  // index from 0 to get_Count() - 1; the caller keeps it in range.
  int64_t Get(uint32_t index) const { return mAddsKept ? GetWithKept_(index) : mCounters[index].load(); }
  void Increment(uint32_t index) { mCounters[index].fetch_add(1); }
  // For an object whose changes never run on two threads at once, so that
  // its counts need no locked add: a reader on another thread still sees a
  // whole value, if maybe not the latest one.
  void IncrementUnshared(uint32_t index) {
    mCounters[index].store(mCounters[index].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void Decrement(uint32_t index) { mCounters[index].fetch_sub(1); }
  void Set(uint32_t index, int64_t value) { mCounters[index].store(value); }

  // This object's counters minus the other's; a counter that the other lacks
  // counts as 0 there.
  Statistics GetDifference(Statistics const& other) const;

 protected:
  Statistics(uint32_t count, Statistic_Kind kind);

  // Only the kernel's own object: a copy is a snapshot and adds nothing.
  bool mAddsKept = false;

 private:
  int64_t GetWithKept_(uint32_t index) const;

  uint32_t mCount;
  Statistic_Kind mKind;
  std::unique_ptr<std::atomic<int64_t>[]> mCounters;
};

// Counts of the kernel's counters that their owner keeps under a lock of its
// own, which it holds anyway where it counts, so that counting costs no
// locked instruction.
class Kernel_CountKeeper {
 public:
  // The keeper's part of a kernel counter, 0 for one it does not keep; taken
  // under the keeper's lock, so that no one reads the kernel's counters
  // while holding such a lock.
  virtual int64_t KeptCount(uint32_t index) const = 0;

 protected:
  ~Kernel_CountKeeper() = default;
};

// One kind: its counter count and kind, and the names of its counters when it
// has more than one.
template <Statistic_Kind Kind, uint32_t Count>
class Statistics_Of : public Statistics {
 public:
  static constexpr uint32_t sElementCount = Count;

  Statistics_Of() : Statistics(Count, Kind) {}
  Statistics CloneInit() const override { return Statistics_Of(); }
};

class Db_Statistics : public Statistics_Of<kStatistics_Db, 26> {
 public:
  enum ECounter : uint32_t {
    kCreateIndexStyle,
    kCreateKeyValue,
    kCreateLink,
    kCreateStoredProcedure,
    kCreateTable,
    kCreateTableSystem,
    kCreateTableTmp,
    kCreateTrigger,
    kCreateView,
    kCreateType,
    kCreateUDF_Aggr,
    kDropIndexStyle,
    kDropKeyValue,
    kDropLink,
    kDropStoredProcedure,
    kDropTable,
    kDropTableSystem,
    kDropTableTmp,
    kDropTrigger,
    kDropView,
    kDropType,
    kDropUDF_Aggr,
    kExecute,
    kFlush,
    kPoolUsage,
    kSelect,
  };
  static Statistics_Dict const sStatistics_Dict[sElementCount];
};

class Table_Statistics : public Statistics_Of<kStatistics_Table, 16> {
 public:
  enum ECounter : uint32_t {
    kAddRecord,
    kCreateConstraint,
    kCreateField,
    kDeleteRecord,
    kDropConstraint,
    kDropField,
    kFlush,
    kLockRecord,
    kLockSet,
    kSort,
    kUnlockRecord,
    kUnlockSet,
    kUpdateRecord,
    kCreateKeyValue,
    kDropKeyValue,
    kFindCompoundIndexed,
  };
  static Statistics_Dict const sStatistics_Dict[sElementCount];
};

class Link_Statistics : public Statistics_Of<kStatistics_Link, 9> {
 public:
  enum ECounter : uint32_t {
    kCountLinked,
    kFindAllLinked,
    kFindExclusivelyLinked,
    kFindLinked,
    kFlush,
    kLinkRecords,
    kUnlinkRecords,
    kCreateKeyValue,
    kDropKeyValue,
  };
  static Statistics_Dict const sStatistics_Dict[sElementCount];
};

class Field_Statistics : public Statistics_Of<kStatistics_Field, 5> {
 public:
  enum ECounter : uint32_t { kFindIndexed, kFindNotIndexed, kFindNulls, kReadValue, kWriteValue };
  static Statistics_Dict const sStatistics_Dict[sElementCount];
};

class Index_Statistics : public Statistics_Of<kStatistics_Index, 7> {
 public:
  enum ECounter : uint32_t {
    kAddPair,
    kDeletePair,
    kFindRange,
    kFindValue,
    kValueExists,
    kLoadPage,
    kLoadPageSame,
    // The names the index code counts by.
    kInserts = kAddPair,
    kRemovals = kDeletePair,
    kRangeSearches = kFindRange,
    kValueSearches = kFindValue,
    kPageRequests = kLoadPage,
    kPageRequestsLoaded = kLoadPageSame
  };
  static Statistics_Dict const sStatistics_Dict[sElementCount];
};

class Trigger_Statistics : public Statistics_Of<kStatistics_Trigger, 1> {};
class SP_Statistics : public Statistics_Of<kStatistics_SP, 1> {};
class View_Statistics : public Statistics_Of<kStatistics_View, 1> {};
class UDF_Aggr_Statistics : public Statistics_Of<kStatistics_UDF_Aggr, 1> {};

class Server_Statistics : public Statistics_Of<kStatistics_Server, 2> {
 public:
  enum ECounter : uint32_t { kConnect, kDisconnect };
  static Statistics_Dict const sStatistics_Dict[sElementCount];
};

class Kernel_Statistics : public Statistics_Of<kStatistics_Kernel, 16> {
 public:
  enum ECounter : uint32_t {
    kCacheDirtyPages,
    kCacheFlush,
    kCacheFoundPages,
    kCacheLockedPages,
    kCacheNewPages,
    kCacheReadPages,
    kCacheRequestRead,
    kCacheRequestWrite,
    kCacheWritePages,
    kWarnings,
    kCacheVersionPages,
    kSegmentMapRBTreeNodes,
    kCacheRBTreeNodes,
    kStartedTransactions,
    kCommittedTransactions,
    kRollbackedTransactions,
  };
  static Statistics_Dict const sStatistics_Dict[sElementCount];

  // Counters 0, as every kind's; only the kernel's own object, made with
  // kAddsKeptCounts, adds the keepers' counts in.
  enum AddsKeptCounts { kAddsKeptCounts };
  Kernel_Statistics() = default;
  explicit Kernel_Statistics(AddsKeptCounts) { mAddsKept = true; }

  // While attached, the keeper's counts are part of what the kernel's object
  // answers; detaching keeps them there, in one step for every reader, so
  // that none sees them twice or not at all.
  static void Attach(Kernel_CountKeeper const* keeper);
  static void Detach(Kernel_CountKeeper const* keeper);
};

// The process's counters of connections, and of the kernel as a whole.
extern Server_Statistics gServerStatistics;
extern Kernel_Statistics gKernelStatistics;

}  // namespace tqr
