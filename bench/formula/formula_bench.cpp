// A formula applied to every record of an indexed Long column against
// SQLite's `UPDATE t SET n = n + ?` over an indexed column, the same work on
// the same values in the same run, each on a database file in a temporary
// folder; the ratio counter is what counts (engine time / SQLite time, below
// 1 is faster). Both tables hold the values 1..N in a shuffled order; the
// formula adds N to each, so every index key moves. The engine's run ends
// with a flush of its database, SQLite's with the COMMIT of one transaction
// (journal_mode=DELETE, synchronous=FULL, the same page cache size). The sums
// of both columns are compared afterwards.
//
// --records=N sets the number of records (default 1,000,000).
// ZARQUINE_BENCH_DIR chooses the folder (default: the system's temporary
// folder).
//
// SQLite is Debian's libsqlite3, loaded with dlopen into a scope of its own:
// the kernel links its own SQLite build, whose functions carry the same names,
// and a plain link would let one shadow the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_run.h"
#include "bench/support/sqlite_api.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tasks/formula_tasks.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace {

using namespace tqr;
using tqr::bench::Folder;
using tqr::bench::Seconds;
using tqr::bench::Sqlite;
using tqr::bench::Statement;

constexpr uint32_t kCacheBytes = 64u << 20;

uint32_t gRecords = 1000000;

std::vector<int32_t> ShuffledValues() {
  std::vector<int32_t> values(gRecords);
  for (uint32_t i = 0; i < gRecords; ++i) values[i] = static_cast<int32_t>(i + 1);
  std::shuffle(values.begin(), values.end(), std::mt19937_64(42));
  return values;
}

// ------------------------------------------------------------------ SQLite

class SqliteSide {
 public:
  SqliteSide(std::string const& path, std::vector<int32_t> const& values) {
    if (Sqlite().open(path.c_str(), &mDb) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec(("PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024)).c_str());
    Exec("CREATE TABLE t(n INTEGER)");
    Exec("CREATE INDEX t_n ON t(n)");
    Statement insert(mDb, "INSERT INTO t(n) VALUES (?)");
    Exec("BEGIN");
    for (int32_t value : values) {
      insert.Int(1, value).Step();
      insert.Reset();
    }
    Exec("COMMIT");
  }
  ~SqliteSide() { Sqlite().close(mDb); }
  SqliteSide(SqliteSide const&) = delete;
  SqliteSide& operator=(SqliteSide const&) = delete;

  void Exec(char const* sql) {
    if (Sqlite().exec(mDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(Sqlite().errmsg(mDb));
  }
  void AddToAll(int64_t add) {
    Statement update(mDb, "UPDATE t SET n = n + ?");
    Exec("BEGIN");
    update.Int(1, add).Step();
    Exec("COMMIT");
  }
  int64_t Sum() {
    Statement sum(mDb, "SELECT sum(n) FROM t");
    sum.Step();
    return sum.Column(0);
  }

 private:
  sqlite3* mDb = nullptr;
};

// ------------------------------------------------------------------ engine

class AddToLong final : public I_RecordFormula {
 public:
  explicit AddToLong(int32_t add) : mAdd(add) {}
  void put_Owner(I_Task*) override {}
  void Compute(uint32_t, I_Value& value) override { value.put_Long(value.get_Long() + mAdd); }

 private:
  int32_t mAdd;
};

class EngineSide {
 public:
  EngineSide(std::string const& path, std::vector<int32_t> const& values)
      : mDatabase(new Database(kStorage_Disk, false)) {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mTable = dynamic_cast<Table*>(table.get());
    if (!mTable) throw std::runtime_error("the engine made no native table");
    mField = mTable->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
    for (int32_t value : values) {
      mField->get_Value()->put_Long(value);
      mTable->AddRecord();
    }
    mDatabase->Flush();
  }
  ~EngineSide() {
    mField = nullptr;
    mTable = nullptr;
    mDatabase->Close();
  }
  EngineSide(EngineSide const&) = delete;
  EngineSide& operator=(EngineSide const&) = delete;

  void AddToAll(int32_t add) {
    smart_ptr<BitSet> all(new BitSet(mTable->get_PhysicalRecordCount()));
    all->SetItemsInRange(1, mTable->get_PhysicalRecordCount());
    AddToLong formula(add);
    {
      StGlobalEngineLock lock;
      ApplyFormula(mField, formula, MakeNewRowSet(smart_ptr<I_Set>(all.get())), String(u"add")).Run();
    }
    mDatabase->Flush();
  }
  int64_t Sum() {
    auto* field = static_cast<I_FieldEx*>(mField->QueryInterface(kIID_FieldEx));
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    int64_t sum = 0;
    StGlobalEngineLock lock;
    for (uint32_t record = 1; record <= mTable->get_PhysicalRecordCount(); ++record) {
      field->ReadValueInto(record, *value);
      sum += value->get_Long();
    }
    return sum;
  }

 private:
  smart_ptr<Database> mDatabase;
  Table* mTable = nullptr;
  smart_ptr<I_Field> mField;
};

// ------------------------------------------------------------------ step

void ApplyToEveryRecord(benchmark::State& state) {
  Folder folder("zq-formula-bench-");
  std::vector<int32_t> const values = ShuffledValues();
  EngineSide engineSide(folder / "engine.zdb", values);
  SqliteSide sqliteSide(folder / "sqlite.db", values);
  int32_t const add = static_cast<int32_t>(gRecords);
  for (auto _ : state) {
    double const engine = Seconds([&] { engineSide.AddToAll(add); });
    double const sqlite = Seconds([&] { sqliteSide.AddToAll(add); });
    if (engineSide.Sum() != sqliteSide.Sum()) state.SkipWithError("the two sides disagree on the sum");
    state.SetIterationTime(engine);
    state.counters["engine_s"] = engine;
    state.counters["sqlite_s"] = sqlite;
    state.counters["ratio"] = engine / sqlite;
    state.counters["records"] = gRecords;
  }
}

BENCHMARK(ApplyToEveryRecord)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --records=N is ours; the rest goes to the benchmark library.
  std::vector<char*> rest = tqr::bench::TakeRecordsOption(argc, argv, gRecords);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  ZarquineInit_imp(kCacheBytes, nullptr, nullptr, nullptr);
  benchmark::RunSpecifiedBenchmarks();
  ZarquineShutDown();
  benchmark::Shutdown();
  return 0;
}
