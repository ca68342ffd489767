// The engine's tables against SQLite, the same work on both in the same run,
// each on a database file in a temporary folder; the ratio counters are what
// count (engine time / SQLite time, below 1 is faster). The table holds
// records of (id Long, name String(40), value Double) with an index on id;
// SQLite's table is t(id INTEGER, name TEXT, value REAL) with an index on id,
// journal_mode=DELETE, synchronous=FULL and prepared statements. A commit of
// the engine is a flush of its database, which the rollback journal makes
// durable. The steps run in order on the same data:
// - Insert: every record in one transaction (ids in a shuffled order);
// - Lookup: 100,000 point look-ups by a random id, each reading the record
//   (SQLite's in one read transaction);
// - Scan: the count of the records whose value exceeds 900 (a tenth);
// - Update: a tenth of the records by id (new name and value), one
//   transaction;
// - Delete: another tenth by id, one transaction;
// - Commit: 1,000 transactions of one added record each.
// After each step, untimed, both sides must agree: on the record count, the
// count of the scan, and what the first ten thousand updated ids hold (the
// deleted ones hold nothing on either side).
//
// --records=N sets the number of records (default 1,000,000); a small one
// (10,000) makes a quick check. ZARQUINE_BENCH_DIR chooses the folder
// (default: the system's temporary folder). Both sides get a page cache of
// the same size.
//
// Each side's steps are functions of their own, kept out of line, so that a
// profiler can take one side's step alone (callgrind's
// --toggle-collect='*EngineSide::Update*').
//
// SQLite is Debian's libsqlite3, loaded with dlopen into a scope of its own:
// the kernel links its own SQLite build, whose functions carry the same names,
// and a plain link would let one shadow the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_run.h"
#include "bench/support/sqlite_api.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"

namespace {

using namespace tqr;
using tqr::bench::Folder;
using tqr::bench::Seconds;
using tqr::bench::Sqlite;
using tqr::bench::Statement;

constexpr uint32_t kCacheBytes = 64u << 20;
constexpr uint32_t kLookups = 100000;
constexpr uint32_t kSingleCommits = 1000;
constexpr double kScanThreshold = 900.0;
constexpr int32_t kNameLength = 40;

uint32_t gRecords = 1000000;

// The work both sides do: the records and the ids each step touches.
struct Work {
  Work() {
    std::mt19937_64 random(42);
    ids.resize(gRecords);
    for (uint32_t i = 0; i < gRecords; ++i) ids[i] = static_cast<int32_t>(i + 1);
    std::shuffle(ids.begin(), ids.end(), random);
    std::uniform_real_distribution<double> value(0.0, 1000.0);
    values.resize(gRecords);
    for (double& v : values) v = value(random);
    std::uniform_int_distribution<int32_t> anyId(1, static_cast<int32_t>(gRecords));
    lookups.resize(kLookups);
    for (int32_t& id : lookups) id = anyId(random);
    // Disjoint tenths: the updated ids, then the deleted ones.
    std::vector<int32_t> order(ids);
    std::shuffle(order.begin(), order.end(), random);
    uint32_t const tenth = gRecords / 10;
    updates.assign(order.begin(), order.begin() + tenth);
    deletes.assign(order.begin() + tenth, order.begin() + 2 * tenth);
  }
  static std::string Name(int32_t id) {
    std::string name = "name-" + std::to_string(id) + "-";
    while (name.size() < kNameLength) name.push_back(static_cast<char>('a' + name.size() % 26));
    return name;
  }
  std::vector<int32_t> ids;
  std::vector<double> values;
  std::vector<int32_t> lookups;
  std::vector<int32_t> updates;
  std::vector<int32_t> deletes;
};

// One record's share of a digest: its value and every character of its
// name in its place.
uint64_t DigestOf(double value, char const* name, size_t length) {
  uint64_t digest = static_cast<uint64_t>(std::llround(value * 1000));
  for (size_t i = 0; i < length; ++i) digest += (i + 1) * static_cast<unsigned char>(name[i]);
  return digest;
}

// ------------------------------------------------------------------ SQLite

class SqliteSide {
 public:
  explicit SqliteSide(std::string const& path) {
    if (Sqlite().open(path.c_str(), &mDb) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec(("PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024)).c_str());
    Exec("CREATE TABLE t(id INTEGER, name TEXT, value REAL)");
    Exec("CREATE INDEX t_id ON t(id)");
  }
  ~SqliteSide() { Sqlite().close(mDb); }
  SqliteSide(SqliteSide const&) = delete;
  SqliteSide& operator=(SqliteSide const&) = delete;

  void Exec(char const* sql) {
    if (Sqlite().exec(mDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(Sqlite().errmsg(mDb));
  }
  [[gnu::noinline]] void Insert(Work const& work) {
    Statement insert(mDb, "INSERT INTO t(id, name, value) VALUES (?, ?, ?)");
    Exec("BEGIN");
    for (uint32_t i = 0; i < work.ids.size(); ++i) {
      insert.Int(1, work.ids[i]).Text(2, Work::Name(work.ids[i])).Real(3, work.values[i]).Step();
      insert.Reset();
    }
    Exec("COMMIT");
  }
  [[gnu::noinline]] double Lookup(Work const& work) {
    Statement find(mDb, "SELECT name, value FROM t WHERE id = ?");
    double sum = 0;
    // One read transaction: without it every statement locks the file and
    // checks its header again, which the engine does not do either.
    Exec("BEGIN");
    for (int32_t id : work.lookups) {
      find.Int(1, id);
      if (find.Step()) sum += Sqlite().columnDouble(find.get(), 1) + Sqlite().columnText(find.get(), 0)[0];
      find.Reset();
    }
    Exec("COMMIT");
    return sum;
  }
  // Untimed: what the records of the ids hold, for the check of an update.
  uint64_t Digest(std::vector<int32_t> const& ids) {
    Statement find(mDb, "SELECT name, value FROM t WHERE id = ?");
    uint64_t digest = 0;
    for (int32_t id : ids) {
      find.Int(1, id);
      if (find.Step()) {
        auto const* name = reinterpret_cast<char const*>(Sqlite().columnText(find.get(), 0));
        digest += DigestOf(Sqlite().columnDouble(find.get(), 1), name, std::strlen(name));
      }
      find.Reset();
    }
    return digest;
  }
  [[gnu::noinline]] uint32_t Scan() {
    Statement count(mDb, "SELECT count(*) FROM t WHERE value > ?");
    count.Real(1, kScanThreshold).Step();
    return static_cast<uint32_t>(Sqlite().columnInt64(count.get(), 0));
  }
  [[gnu::noinline]] void Update(Work const& work) {
    Statement update(mDb, "UPDATE t SET name = ?, value = ? WHERE id = ?");
    Exec("BEGIN");
    for (int32_t id : work.updates) {
      update.Text(1, Work::Name(-id)).Real(2, id % 1000).Int(3, id).Step();
      update.Reset();
    }
    Exec("COMMIT");
  }
  [[gnu::noinline]] void Delete(Work const& work) {
    Statement erase(mDb, "DELETE FROM t WHERE id = ?");
    Exec("BEGIN");
    for (int32_t id : work.deletes) {
      erase.Int(1, id).Step();
      erase.Reset();
    }
    Exec("COMMIT");
  }
  [[gnu::noinline]] void SingleCommits() {
    Statement insert(mDb, "INSERT INTO t(id, name, value) VALUES (?, ?, ?)");
    for (uint32_t n = 1; n <= kSingleCommits; ++n) {
      int32_t const id = static_cast<int32_t>(gRecords + n);
      insert.Int(1, id).Text(2, Work::Name(id)).Real(3, 1.5).Step();
      insert.Reset();
    }
  }
  uint32_t Count() {
    Statement count(mDb, "SELECT count(*) FROM t");
    count.Step();
    return static_cast<uint32_t>(Sqlite().columnInt64(count.get(), 0));
  }

 private:
  sqlite3* mDb = nullptr;
};

// ------------------------------------------------------------------ engine

class EngineSide {
 public:
  explicit EngineSide(std::string const& path) : mDatabase(new Database(kStorage_Disk, false)) {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mTable = dynamic_cast<Table*>(table.get());
    if (!mTable) throw std::runtime_error("the engine made no native table");
    mId = mTable->CreateField(String(u"id"), kTypeLong, kFieldFlagIndexed, nullptr);
    smart_ptr<PropertyContainer> length(new PropertyContainer());
    length->Add(smart_ptr<I_Property>(new Prop_MaxLen(kNameLength)));
    mName =
        mTable->CreateField(String(u"name"), kTypeString, 0, smart_ptr<I_PropertyContainer>(length.get()));
    mValue = mTable->CreateField(String(u"value"), kTypeDouble, 0, nullptr);
    mKey = mId->get_Value()->Clone(false);
    mNewName = mName->get_Value()->Clone(false);
    mNewValue = mValue->get_Value()->Clone(false);
  }
  ~EngineSide() {
    mId = mName = mValue = nullptr;
    mKey = mNewName = mNewValue = nullptr;
    mTable = nullptr;
    mDatabase->Close();
  }
  EngineSide(EngineSide const&) = delete;
  EngineSide& operator=(EngineSide const&) = delete;

  [[gnu::noinline]] void Insert(Work const& work) {
    for (uint32_t i = 0; i < work.ids.size(); ++i) Add(work.ids[i], work.values[i]);
    mDatabase->Flush();
  }
  [[gnu::noinline]] double Lookup(Work const& work) {
    double sum = 0;
    for (int32_t id : work.lookups) {
      uint32_t const recID = Find(id);
      if (recID != 0 && mTable->put_RecID(recID))
        sum += mValue->get_Value()->get_Double() + mName->get_Value()->get_String(1).charAt(0);
    }
    return sum;
  }
  uint64_t Digest(std::vector<int32_t> const& ids) {
    uint64_t digest = 0;
    for (int32_t id : ids) {
      uint32_t const recID = Find(id);
      if (recID == 0 || !mTable->put_RecID(recID)) continue;
      String const name = mName->get_Value()->get_String(-1);
      std::string text;
      for (int i = 0; i < name.length(); ++i) text.push_back(static_cast<char>(name.charAt(i)));
      digest += DigestOf(mValue->get_Value()->get_Double(), text.data(), text.size());
    }
    return digest;
  }
  [[gnu::noinline]] uint32_t Scan() {
    smart_ptr<I_Value> threshold = mValue->get_Value()->Clone(false);
    threshold->put_Double(kScanThreshold);
    // Ranges are counted objects: a search may hold the one it is given.
    smart_ptr<Range> above(new Range(false, smart_ptr<const I_Value>(threshold.get()), nullptr, false));
    smart_ptr<I_Set> found = mValue->FindRange(*above, nullptr, 0);
    return found ? found->get_Count() : 0;
  }
  [[gnu::noinline]] void Update(Work const& work) {
    // By id, as SQLite's statement: the record is not loaded into the
    // buffer first, since neither side hands the old values back.
    for (int32_t id : work.updates) {
      uint32_t const recID = Find(id);
      if (recID == 0) continue;
      mNewName->put_String(Work::Name(-id).c_str());
      mNewValue->put_Double(id % 1000);
      mName->put_Value(mNewName);
      mValue->put_Value(mNewValue);
      mTable->UpdateRecord(recID);
    }
    mDatabase->Flush();
  }
  [[gnu::noinline]] void Delete(Work const& work) {
    for (int32_t id : work.deletes)
      if (uint32_t const recID = Find(id); recID != 0) mTable->DeleteRecord(recID);
    mDatabase->Flush();
  }
  [[gnu::noinline]] void SingleCommits() {
    for (uint32_t n = 1; n <= kSingleCommits; ++n) {
      Add(static_cast<int32_t>(gRecords + n), 1.5);
      mDatabase->Flush();
    }
  }
  uint32_t Count() { return mTable->get_RecordCount(); }

 private:
  void Add(int32_t id, double value) {
    mId->get_Value()->put_Long(id);
    mName->get_Value()->put_String(Work::Name(id).c_str());
    mValue->get_Value()->put_Double(value);
    mTable->AddRecord();
  }
  uint32_t Find(int32_t id) {
    mKey->put_Long(id);
    return mId->FindSingleValue(*mKey, nullptr, 0);
  }

  smart_ptr<Database> mDatabase;
  Table* mTable = nullptr;
  smart_ptr<I_Field> mId;
  smart_ptr<I_Field> mName;
  smart_ptr<I_Field> mValue;
  smart_ptr<I_Value> mKey;
  smart_ptr<I_Value> mNewName;
  smart_ptr<I_Value> mNewValue;
};

// ------------------------------------------------------------------ steps

// Both sides with their data, made by the first step and kept for the
// others, which run in the order they are registered.
struct Sides {
  Folder folder{"zq-engine-bench-"};
  Work work;
  EngineSide engine{folder / "engine.zdb"};
  SqliteSide sqlite{folder / "sqlite.db"};
  bool inserted = false;
};

std::unique_ptr<Sides>& TheSides() {
  static std::unique_ptr<Sides> sides;
  return sides;
}

Sides& Filled() {
  std::unique_ptr<Sides>& sides = TheSides();
  if (!sides) sides = std::make_unique<Sides>();
  if (!sides->inserted) {
    sides->engine.Insert(sides->work);
    sides->sqlite.Insert(sides->work);
    sides->inserted = true;
  }
  return *sides;
}

struct Figure {
  std::string step;
  double engine;
  double sqlite;
};
std::vector<Figure> gFigures;

void Report(benchmark::State& state, char const* step, double engine, double sqlite) {
  state.SetIterationTime(engine);
  state.counters["engine_s"] = engine;
  state.counters["sqlite_s"] = sqlite;
  state.counters["ratio"] = engine / sqlite;
  state.counters["records"] = gRecords;
  gFigures.push_back({step, engine, sqlite});
}

// The ids whose records a check reads back: the first ten thousand.
std::vector<int32_t> Sample(std::vector<int32_t> const& ids) {
  return std::vector<int32_t>(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), 10000));
}

void CheckSame(benchmark::State& state, uint64_t engine, uint64_t sqlite, char const* what) {
  if (engine != sqlite) state.SkipWithError((std::string("the two sides disagree on ") + what).c_str());
}

void Insert(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<Sides>& sides = TheSides();
    sides = std::make_unique<Sides>();
    double const engine = Seconds([&] { sides->engine.Insert(sides->work); });
    double const sqlite = Seconds([&] { sides->sqlite.Insert(sides->work); });
    sides->inserted = true;
    CheckSame(state, sides->engine.Count(), sides->sqlite.Count(), "the record count");
    Report(state, "insert", engine, sqlite);
  }
}

void Lookup(benchmark::State& state) {
  Sides& sides = Filled();
  for (auto _ : state) {
    double engineSum = 0, sqliteSum = 0;
    double const engine = Seconds([&] { engineSum = sides.engine.Lookup(sides.work); });
    double const sqlite = Seconds([&] { sqliteSum = sides.sqlite.Lookup(sides.work); });
    CheckSame(state, static_cast<uint64_t>(engineSum), static_cast<uint64_t>(sqliteSum), "the records found");
    Report(state, "point look-ups", engine, sqlite);
  }
}

void Scan(benchmark::State& state) {
  Sides& sides = Filled();
  for (auto _ : state) {
    uint32_t engineCount = 0, sqliteCount = 0;
    double const engine = Seconds([&] { engineCount = sides.engine.Scan(); });
    double const sqlite = Seconds([&] { sqliteCount = sides.sqlite.Scan(); });
    CheckSame(state, engineCount, sqliteCount, "the records of the scan");
    Report(state, "scan", engine, sqlite);
  }
}

void Update(benchmark::State& state) {
  Sides& sides = Filled();
  for (auto _ : state) {
    double const engine = Seconds([&] { sides.engine.Update(sides.work); });
    double const sqlite = Seconds([&] { sides.sqlite.Update(sides.work); });
    CheckSame(state, sides.engine.Scan(), sides.sqlite.Scan(), "the records after the update");
    std::vector<int32_t> const sample = Sample(sides.work.updates);
    CheckSame(state, sides.engine.Digest(sample), sides.sqlite.Digest(sample), "the updated records");
    Report(state, "update 10%", engine, sqlite);
  }
}

void Delete(benchmark::State& state) {
  Sides& sides = Filled();
  for (auto _ : state) {
    double const engine = Seconds([&] { sides.engine.Delete(sides.work); });
    double const sqlite = Seconds([&] { sides.sqlite.Delete(sides.work); });
    CheckSame(state, sides.engine.Count(), sides.sqlite.Count(), "the record count after the deletion");
    std::vector<int32_t> const sample = Sample(sides.work.deletes);
    CheckSame(state, sides.engine.Digest(sample) + sides.sqlite.Digest(sample), 0, "the deleted records");
    Report(state, "delete 10%", engine, sqlite);
  }
}

void Commit(benchmark::State& state) {
  Sides& sides = Filled();
  for (auto _ : state) {
    double const engine = Seconds([&] { sides.engine.SingleCommits(); });
    double const sqlite = Seconds([&] { sides.sqlite.SingleCommits(); });
    CheckSame(state, sides.engine.Count(), sides.sqlite.Count(), "the record count after the commits");
    Report(state, "1000 single commits", engine, sqlite);
  }
}

BENCHMARK(Insert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Lookup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Scan)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Update)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Delete)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Commit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --records=N is ours; the rest goes to the benchmark library.
  std::vector<char*> rest = tqr::bench::TakeRecordsOption(argc, argv, gRecords);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  ZarquineInit_imp(kCacheBytes, nullptr, nullptr, nullptr);
  benchmark::RunSpecifiedBenchmarks();
  TheSides() = nullptr;
  ZarquineShutDown();
  std::printf("\n%u records           engine s    SQLite s   engine/SQLite\n", gRecords);
  for (Figure const& figure : gFigures)
    std::printf("%-22s %10.3f %11.3f %11.2f\n", figure.step.c_str(), figure.engine, figure.sqlite,
                figure.engine / figure.sqlite);
  benchmark::Shutdown();
  return 0;
}
