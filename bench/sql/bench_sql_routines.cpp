// DROP FUNCTION among many stored routines: each drop looks for the
// routines whose bodies call the function, so a drop's cost grows with the
// routines there are. The function has a one-letter name, whose letter sits
// in every other body's keywords; the others' bodies do not call it. The
// argument is the number of other routines; each iteration makes the
// function and drops it again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/support/bench_run.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/strings/string.h"

namespace {

using namespace tqr;
using tqr::bench::Folder;

constexpr uint32_t kCacheBytes = 64u << 20;

String Text16(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

void DropFunction(benchmark::State& state) {
  Folder folder("zq-routines-bench-");
  smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
  smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(kStorage_Disk, false);
  smart_ptr<I_Database> base = database->get_BaseDatabase();
  base->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "routines.zdb").c_str())));
  dynamic_cast<I_DatabaseEx&>(*base).Create();
  connection->put_ActiveDatabase(database);
  for (int64_t i = 0; i < state.range(0); ++i)
    connection->SqlExecute(
        Text16("CREATE FUNCTION other" + std::to_string(i) +
               "(x LONG) RETURNS LONG BEGIN IF x > 0 THEN RETURN x - 1; END IF RETURN 0; END"));
  String const create = Text16("CREATE FUNCTION u(x LONG) RETURNS LONG BEGIN RETURN x; END");
  String const drop = Text16("DROP FUNCTION u");
  for (auto _ : state) {
    connection->SqlExecute(create);
    connection->SqlExecute(drop);
  }
  connection->put_ActiveDatabase(nullptr);
  base->Close();
}

BENCHMARK(DropFunction)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ZarquineInit_imp(kCacheBytes, nullptr, nullptr, nullptr);
  benchmark::RunSpecifiedBenchmarks();
  ZarquineShutDown();
  benchmark::Shutdown();
  return 0;
}
