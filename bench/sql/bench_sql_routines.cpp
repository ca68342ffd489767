// DROP FUNCTION, DROP PROCEDURE and a CREATE OR REPLACE FUNCTION that
// changes the parameters, among many stored routines: each looks for the
// routines whose bodies call the routine, so its cost grows with the
// routines there are. The routine has a one-letter name, whose letter sits
// in every other body's keywords; the others' bodies do not call it. The
// argument is the number of other routines; each iteration makes the
// routine and drops it again, or replaces it twice.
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

// Runs the texts in turn at every iteration, after making the other
// routines.
void RunAmongRoutines(benchmark::State& state, std::string const& first, std::string const& second) {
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
  String const one = Text16(first);
  String const other = Text16(second);
  for (auto _ : state) {
    connection->SqlExecute(one);
    connection->SqlExecute(other);
  }
  connection->put_ActiveDatabase(nullptr);
  base->Close();
}

void DropFunction(benchmark::State& state) {
  RunAmongRoutines(state, "CREATE FUNCTION u(x LONG) RETURNS LONG BEGIN RETURN x; END", "DROP FUNCTION u");
}

void DropProcedure(benchmark::State& state) {
  RunAmongRoutines(state, "CREATE PROCEDURE u(x LONG) BEGIN SET @u = x; END", "DROP PROCEDURE u");
}

void ReplaceFunctionsParameters(benchmark::State& state) {
  RunAmongRoutines(state, "CREATE OR REPLACE FUNCTION u(x LONG) RETURNS LONG BEGIN RETURN x; END",
                   "CREATE OR REPLACE FUNCTION u(x LONG, y LONG) RETURNS LONG BEGIN RETURN x; END");
}

BENCHMARK(DropFunction)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(DropProcedure)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceFunctionsParameters)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ZarquineInit_imp(kCacheBytes, nullptr, nullptr, nullptr);
  benchmark::RunSpecifiedBenchmarks();
  ZarquineShutDown();
  benchmark::Shutdown();
  return 0;
}
