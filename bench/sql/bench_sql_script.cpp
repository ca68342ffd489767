// A long script run whole: one CREATE TABLE, then N one-row INSERTs, the
// shape of a dump's records. It runs three ways, each in a child process of
// its own so that its peak memory is its own: as one text through the SQL
// database (what zcli does with --file or piped input), loaded as an SQL dump
// (what zdump --action=load does), and through SQLite's exec of the same
// text. Each line gives the seconds, the peak resident memory and the size of
// the script; a side whose table misses rows says so and fails the run.
//
// --statements=N (default 200,000) sets N; --only=text (or dump, SQLite) runs
// that way alone in the program's own process, for a profiler.
// ZARQUINE_BENCH_DIR chooses the folder of the files (default: the system's
// temporary folder).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/support/bench_run.h"
#include "bench/support/sqlite_api.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace {

using namespace tqr;
using tqr::bench::Folder;
using tqr::bench::Seconds;
using tqr::bench::Sqlite;

constexpr uint32_t kCacheBytes = 64u << 20;
char const* const kWays[] = {"text", "dump", "SQLite"};

std::string Script(uint32_t statements) {
  std::string script = "CREATE TABLE t (id LONG, name VARCHAR(40));\n";
  for (uint32_t i = 0; i < statements; ++i)
    script += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'name " + std::to_string(i) + "');\n";
  return script;
}

String Text16(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), GetConverter_UTF8());
}

int64_t ZarquineCount(zsql::I_SqlDatabase& database) {
  smart_ptr<zsql::I_Cursor> cursor =
      database.SqlSelect(Text16("SELECT COUNT(*) FROM t"), zsql::kCursor_Server, zsql::kLock_ReadOnly,
                         zsql::kDirection_ForwardOnly, {});
  if (!cursor || !cursor->FirstRecord()) return -1;
  return cursor->get_Field(1)->get_Value()->get_LLong();
}

// Runs the script one way; answers the seconds, or a negative number when
// the table misses rows.
double RunWay(std::string const& way, uint32_t statements) {
  Folder folder("zq-script-bench-");
  std::string const script = Script(statements);
  if (way == "SQLite") {
    auto const& api = Sqlite();
    sqlite3* db = nullptr;
    api.open((folder / "sqlite.db").c_str(), &db);
    // One transaction, as the other ways make the database durable once, at
    // its close: SQLite would otherwise commit every statement to the disk.
    std::string const whole = "BEGIN;\n" + script + "COMMIT;\n";
    double const seconds = Seconds([&] { api.exec(db, whole.c_str(), nullptr, nullptr, nullptr); });
    api.close(db);
    return seconds;
  }
  std::string const dumpPath = folder / "script.sql";
  if (way == "dump") std::ofstream(dumpPath, std::ios::binary) << script;
  ZarquineInit_imp(kCacheBytes, nullptr, nullptr, nullptr);
  double seconds = 0;
  {
    smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
    smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> base = database->get_BaseDatabase();
    smart_ptr<I_Location> location(CreateDiskLocation((folder / "zarquine.zdb").c_str()));
    base->put_Location(location);
    dynamic_cast<I_DatabaseEx&>(*base).Create();
    connection->put_ActiveDatabase(database);
    if (way == "text") {
      // Read as zcli reads a file: the whole text, then one call.
      seconds = Seconds([&] { connection->SqlExecute(Text16(script)); });
    } else {
      smart_ptr<I_Location> dump(CreateDiskLocation(dumpPath.c_str()));
      seconds = Seconds([&] { base->LoadDump(5, dump, location, true, "UTF-8"); });
    }
    if (ZarquineCount(*database) != statements) seconds = -1;
    connection->put_ActiveDatabase(nullptr);
    base->Close();
  }
  ZarquineShutDown();
  return seconds;
}

void RunChild(std::string const& way, uint32_t statements, double scriptMiB) {
  std::fflush(nullptr);
  pid_t const child = ::fork();
  if (child == 0) {
    int status = 0;
    try {
      double const seconds = RunWay(way, statements);
      std::printf("%-8s %10.3f s", way.c_str(), seconds);
      status = seconds < 0 ? 1 : 0;
    } catch (std::exception const& error) {
      std::printf("%-8s failed: %s", way.c_str(), error.what());
      status = 1;
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  bool const ok = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("%s %10.1f MiB peak (script %.1f MiB)\n", ok ? "" : " MISSING ROWS OR FAILED",
              static_cast<double>(usage.ru_maxrss) / 1024.0, scriptMiB);
  if (!ok) std::exit(1);
}

// What follows the option's name when the argument is that option, else null.
char const* OptionValue(char const* argument, std::string_view option) {
  return std::strncmp(argument, option.data(), option.size()) == 0 ? argument + option.size() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t statements = 200000;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (char const* count = OptionValue(argv[i], "--statements=")) {
      statements = static_cast<uint32_t>(std::strtoul(count, nullptr, 10));
    } else if (char const* way = OptionValue(argv[i], "--only=")) {
      only = way;
    } else {
      bool const help = std::strcmp(argv[i], "--help") == 0;
      std::fprintf(help ? stdout : stderr, "usage: %s [--statements=N] [--only=text|dump|SQLite]\n", argv[0]);
      return help ? 0 : 2;
    }
  }
  if (!only.empty()) return RunWay(only, statements) < 0 ? 1 : 0;
  double const scriptMiB = static_cast<double>(Script(statements).size()) / (1024.0 * 1024.0);
  std::printf("%u statements\n", statements);
  for (char const* way : kWays) RunChild(way, statements, scriptMiB);
  return 0;
}
