// The memory of an empty session, as a script that runs zcli once pays it:
// the kernel started with zcli's default cache size, a new database on disk,
// SELECT 1, and the kernel stopped. Each way runs as a program of its own, so
// that its peak resident memory is its own: "loaded" only loads the
// libraries, "session" runs the session. Each line gives the peak and, at
// the session's end, how much of what is resident is private memory (heap,
// caches, pools, stacks) and how much is mapped from files (the libraries).
// "literal" runs the session with one long text instead of SELECT 1: a table
// of a TEXT column, a 16 MiB literal inserted into it, and its LENGTH read
// back, so that each copy the text takes on its way shows in the peak.
//
// --only=loaded (or session, literal) runs that way alone in the program's own
// process, for a profiler. ZARQUINE_BENCH_DIR chooses the folder of the
// database (default: the system's temporary folder).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/support/bench_run.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/i_cursor.h"

extern char** environ;

namespace {

using namespace tqr;

// zcli's default cache-size.
constexpr uint32_t kCacheBytes = 10485760;
char const* const kWays[] = {"loaded", "session", "literal"};
// The characters of the literal way's text.
constexpr size_t kLiteralChars = size_t{16} << 20;

// The kibibytes /proc/self/status gives for `key`, 0 when it gives none.
long StatusKiB(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return 0;
}

// Answers whether the query gave its row, with `expected` in its first
// column where one is asked; `prepare` runs first.
bool RunSession(std::string const& prepare, char const* query, int64_t expected = -1) {
  bench::Folder folder("zq-session-bench-");
  ZarquineInitL(kCacheBytes, nullptr, nullptr, nullptr);
  bool answered = false;
  {
    smart_ptr<zsql::I_SqlConnection> connection = zsql::GetLocalConnection();
    smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> base = database->get_BaseDatabase();
    base->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "x.zdb").c_str())));
    dynamic_cast<I_DatabaseEx&>(*base).Create();
    connection->put_ActiveDatabase(database);
    if (!prepare.empty())
      connection->SqlExecute(String(prepare.data(), static_cast<int>(prepare.size()), GetConverter_UTF8()));
    smart_ptr<zsql::I_Cursor> cursor = connection->SqlSelect(String(query));
    answered = cursor && cursor->FirstRecord() &&
               (expected < 0 || cursor->get_Field(1)->get_Value()->get_LLong() == expected);
    cursor = nullptr;
    connection->put_ActiveDatabase(nullptr);
    base->Close();
  }
  std::printf(" private %6.1f MiB, files %6.1f MiB at the end;", StatusKiB("RssAnon") / 1024.0,
              StatusKiB("RssFile") / 1024.0);
  ZarquineShutDownL();
  return answered;
}

int RunWay(std::string const& way) {
  if (way == "loaded") return 0;
  if (way == "session") return RunSession({}, "SELECT 1") ? 0 : 1;
  if (way == "literal") {
    std::string const script =
        "CREATE TABLE t (b TEXT); INSERT INTO t VALUES ('" + std::string(kLiteralChars, 'a') + "')";
    return RunSession(script, "SELECT LENGTH(b) FROM t", static_cast<int64_t>(kLiteralChars)) ? 0 : 1;
  }
  std::fprintf(stderr, "no way named %s\n", way.c_str());
  return 2;
}

// Runs the way in a program of its own: a spawned child shares no pages
// with this process, so its peak is its own.
bool RunChild(char const* self, std::string const& way) {
  std::string const option = "--only=" + way;
  char* const arguments[] = {const_cast<char*>(self), const_cast<char*>(option.c_str()), nullptr};
  std::printf("%-8s", way.c_str());
  std::fflush(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, self, nullptr, nullptr, arguments, environ) != 0) return false;
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  bool const ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf(" %6.1f MiB peak%s\n", static_cast<double>(usage.ru_maxrss) / 1024.0, ok ? "" : " FAILED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view kOnly = "--only=";
    if (std::string_view(argv[i]).starts_with(kOnly)) {
      only = argv[i] + kOnly.size();
    } else {
      bool const help = std::strcmp(argv[i], "--help") == 0;
      std::fprintf(help ? stdout : stderr, "usage: %s [--only=loaded|session|literal]\n", argv[0]);
      return help ? 0 : 2;
    }
  }
  if (!only.empty()) return RunWay(only);
  bool ok = true;
  for (char const* way : kWays) ok = RunChild("/proc/self/exe", way) && ok;
  return ok ? 0 : 1;
}
