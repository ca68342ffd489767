// The unique index against std::map and SQLite's B-tree (an in-memory table
// `t(k INTEGER PRIMARY KEY)`), on the same keys in the same run; the ratio
// counters are what count (index time / other time, below 1 is faster):
// - Insert: 1,000,000 distinct random 32-bit keys in random order, record id
//   = position + 1 (SQLite inside one transaction);
// - Lookup: a point look-up of every key, in another random order;
// - RangeScan: 10,000 scans of the 1,000 keys from a random stored key on.
//
// The index lives in an in-memory volume without a page cache; all three
// sides are in memory, so the figures compare the structures, not a disk.
//
// SQLite is Debian's libsqlite3, loaded with dlopen into a scope of its own:
// the kernel links its own SQLite build, whose functions carry the same names,
// and a plain link would let one shadow the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/support/sqlite_api.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_kinds.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"

namespace {

using namespace tqr;
using tqr::bench::Sqlite;

constexpr uint32_t kKeys = 1000000;
constexpr uint32_t kScans = 10000;
constexpr uint32_t kScanLength = 1000;

template <class Body>
double Seconds(Body body) {
  auto const start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same keys and orders for every side.
struct Keys {
  Keys() {
    std::mt19937 random(20261217);
    std::unordered_set<uint32_t> seen;
    seen.reserve(kKeys * 2);
    while (inserts.size() < kKeys) {
      uint32_t const key = static_cast<uint32_t>(random());
      if (seen.insert(key).second) inserts.push_back(key);
    }
    lookups = inserts;
    std::shuffle(lookups.begin(), lookups.end(), random);
    std::vector<uint32_t> sorted = inserts;
    std::sort(sorted.begin(), sorted.end());
    std::uniform_int_distribution<uint32_t> start(0, kKeys - kScanLength);
    for (uint32_t n = 0; n < kScans; ++n) scanStarts.push_back(sorted[start(random)]);
  }
  std::vector<uint32_t> inserts;
  std::vector<uint32_t> lookups;
  std::vector<uint32_t> scanStarts;
};

Keys const& TheKeys() {
  static Keys const keys;
  return keys;
}

// ------------------------------------------------------------------ SQLite

class SqliteTable {
 public:
  SqliteTable() {
    if (Sqlite().open(":memory:", &mDb) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("CREATE TABLE t(k INTEGER PRIMARY KEY)");
  }
  ~SqliteTable() { Sqlite().close(mDb); }
  SqliteTable(SqliteTable const&) = delete;
  SqliteTable& operator=(SqliteTable const&) = delete;

  void Exec(char const* sql) {
    if (Sqlite().exec(mDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
  }
  sqlite3_stmt* Prepare(char const* sql) {
    sqlite3_stmt* statement = nullptr;
    if (Sqlite().prepare(mDb, sql, -1, &statement, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
    return statement;
  }
  void Insert(std::vector<uint32_t> const& keys) {
    Exec("BEGIN");
    sqlite3_stmt* insert = Prepare("INSERT INTO t(k) VALUES(?)");
    for (uint32_t key : keys) {
      Sqlite().bindInt64(insert, 1, key);
      if (Sqlite().step(insert) != SQLITE_DONE) throw std::runtime_error("insert");
      Sqlite().reset(insert);
    }
    Sqlite().finalize(insert);
    Exec("COMMIT");
  }

 private:
  sqlite3* mDb = nullptr;
};

// ------------------------------------------------------------------ index

class PagedIndex {
 public:
  PagedIndex() : mVolume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM()))) {
    InitBackpointers();
    static bool const kValues = (internal::RegisterStandardValues(), true);
    (void)kValues;
    mVolume->put_SegmentSize(4096);
    mVolume->Create();
    mKey = smart_ptr<I_Value>(internal::CreateValue(kTypeULong, 0));
    IndexCreation creation;
    creation.mKind = kIndexKind_Unique;
    creation.mKeyModel = mKey.get();
    creation.mFile = mVolume->CreateEmbeddedFile(77);
    creation.mName = String("bench");
    mIndex = MakeIndexOfKind(creation);
    mImp = dynamic_cast<Index_Imp*>(mIndex.get());
    if (!mImp) throw std::runtime_error("no unique index kind");
    mImp->Create();
  }
  void Insert(std::vector<uint32_t> const& keys) {
    uint32_t recID = 0;
    for (uint32_t key : keys) {
      mKey->put_ULong(key);
      mIndex->InsertKey(*mKey, ++recID);
    }
  }
  uint32_t Find(uint32_t key) {
    mKey->put_ULong(key);
    return mImp->FindFirstRecID(*mKey);
  }
  // The record ids of the `length` keys from `key` on, in key order.
  uint64_t Scan(uint32_t key, uint32_t length) {
    smart_ptr<I_Value> left = mKey->Clone(false);
    left->put_ULong(key);
    Range const range(true, smart_ptr<const I_Value>(left));
    smart_ptr<ArraySet> found = mImp->FindAsArraySet(range, length);
    uint64_t sum = 0;
    if (found)
      for (uint32_t n = 1; n <= found->get_Count(); ++n) sum += (*found)(n);
    return sum;
  }
  uint32_t get_RecordCount() const { return mImp->get_RecordCount(); }

 private:
  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_Value> mKey;
  smart_ptr<I_Index> mIndex;
  Index_Imp* mImp = nullptr;
};

// All three, filled with the keys once for the look-up and scan runs.
struct Filled {
  Filled() {
    std::vector<uint32_t> const& keys = TheKeys().inserts;
    index.Insert(keys);
    uint32_t recID = 0;
    for (uint32_t key : keys) map.emplace(key, ++recID);
    sqlite.Insert(keys);
  }
  PagedIndex index;
  std::map<uint32_t, uint32_t> map;
  SqliteTable sqlite;
};

Filled& TheFilled() {
  static Filled filled;
  return filled;
}

void Report(benchmark::State& state, double index, double map, double sqlite) {
  state.SetIterationTime(index);
  state.counters["index_s"] = index;
  state.counters["map_s"] = map;
  state.counters["sqlite_s"] = sqlite;
  state.counters["vs_map"] = index / map;
  state.counters["vs_sqlite"] = index / sqlite;
}

void Insert(benchmark::State& state) {
  std::vector<uint32_t> const& keys = TheKeys().inserts;
  state.SetLabel(std::string("SQLite ") + Sqlite().libversion());
  for (auto _ : state) {
    PagedIndex index;
    double const indexTime = Seconds([&] { index.Insert(keys); });
    if (index.get_RecordCount() != kKeys) state.SkipWithError("the index lost keys");
    std::map<uint32_t, uint32_t> map;
    double const mapTime = Seconds([&] {
      uint32_t recID = 0;
      for (uint32_t key : keys) map.emplace(key, ++recID);
    });
    SqliteTable sqlite;
    double const sqliteTime = Seconds([&] { sqlite.Insert(keys); });
    Report(state, indexTime, mapTime, sqliteTime);
  }
}
BENCHMARK(Insert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Lookup(benchmark::State& state) {
  std::vector<uint32_t> const& keys = TheKeys().lookups;
  Filled& filled = TheFilled();
  for (auto _ : state) {
    uint64_t indexSum = 0, mapSum = 0, sqliteSum = 0;
    double const indexTime = Seconds([&] {
      for (uint32_t key : keys) indexSum += filled.index.Find(key);
    });
    double const mapTime = Seconds([&] {
      for (uint32_t key : keys) {
        auto const found = filled.map.find(key);
        mapSum += found == filled.map.end() ? 0 : found->second;
      }
    });
    sqlite3_stmt* select = filled.sqlite.Prepare("SELECT k FROM t WHERE k = ?");
    double const sqliteTime = Seconds([&] {
      for (uint32_t key : keys) {
        Sqlite().bindInt64(select, 1, key);
        if (Sqlite().step(select) == SQLITE_ROW)
          sqliteSum += static_cast<uint64_t>(Sqlite().columnInt64(select, 0));
        Sqlite().reset(select);
      }
    });
    Sqlite().finalize(select);
    // Every side found every key: the record ids 1..n, the keys themselves.
    uint64_t const ids = uint64_t{kKeys} * (kKeys + 1) / 2;
    if (indexSum != ids || mapSum != ids) state.SkipWithError("a look-up missed");
    benchmark::DoNotOptimize(sqliteSum);
    Report(state, indexTime, mapTime, sqliteTime);
  }
}
BENCHMARK(Lookup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void RangeScan(benchmark::State& state) {
  std::vector<uint32_t> const& starts = TheKeys().scanStarts;
  Filled& filled = TheFilled();
  for (auto _ : state) {
    uint64_t indexSum = 0, mapSum = 0, sqliteRows = 0;
    double const indexTime = Seconds([&] {
      for (uint32_t key : starts) indexSum += filled.index.Scan(key, kScanLength);
    });
    double const mapTime = Seconds([&] {
      for (uint32_t key : starts) {
        auto at = filled.map.lower_bound(key);
        for (uint32_t n = 0; n < kScanLength && at != filled.map.end(); ++n, ++at) mapSum += at->second;
      }
    });
    sqlite3_stmt* select = filled.sqlite.Prepare("SELECT k FROM t WHERE k >= ? ORDER BY k LIMIT 1000");
    double const sqliteTime = Seconds([&] {
      for (uint32_t key : starts) {
        Sqlite().bindInt64(select, 1, key);
        while (Sqlite().step(select) == SQLITE_ROW) {
          benchmark::DoNotOptimize(Sqlite().columnInt64(select, 0));
          ++sqliteRows;
        }
        Sqlite().reset(select);
      }
    });
    Sqlite().finalize(select);
    if (indexSum != mapSum || sqliteRows != uint64_t{kScans} * kScanLength)
      state.SkipWithError("the scans differ");
    Report(state, indexTime, mapTime, sqliteTime);
  }
}
BENCHMARK(RangeScan)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
