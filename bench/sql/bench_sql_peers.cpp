// Zarquine through SQL against SQLite and DuckDB: the same SQL texts, the same
// rows and the same durability on each side, in one run. Each side runs in a
// child process of its own, so that its peak memory is its own; the children
// report the seconds of every step, a summary of the rows each step read and
// their peak memory as each step ended, so that the table names the step
// that reached each side's peak.
// A first pass on a few rows, untimed, checks that the sides agree on every
// result; the timed pass checks them again before its table is printed.
//
// The table t(k LONG, s VARCHAR(40), v DOUBLE, g LONG) holds the keys 0..N-1
// in a shuffled order, with an index on k; g takes 100 values. The steps, in
// order:
// - insert: the N rows in one transaction through a prepared statement with
//   binds (DuckDB loads the same way, for its analytic rows);
// - analytic: GROUP BY g with COUNT, SUM, AVG; a filtered SUM; ORDER BY v
//   LIMIT 10; COUNT(DISTINCT g); a SUM over g IN a list of 1,000 values;
//   ORDER BY s LIMIT 10; each run three times;
// - correlated subqueries over two tables of 1,000 rows made untimed,
//   p(a LONG, x LONG) and q(b LONG, v LONG), neither indexed, each query run
//   again for every row of p: EXISTS, NOT EXISTS and an IN, each deciding
//   for some rows early in q, for others late or never; a > ALL; a COUNT(*)
//   of a scalar subquery, which reads every row of q it counts;
// - CREATE INDEX over s, which a count through it checks and which goes again
//   untimed, so that the later steps meet t as before;
// - 100,000 point SELECTs by k; 1,000 range SELECTs BETWEEN ? AND ? ORDER BY k
//   of 100 rows each; the same short SELECTs as texts with their keys written
//   in (parsed and planned each time);
// - a join of a 100,000-row table u(k, w) to t on the indexed key, and of u
//   to itself on two fields without an index (u.k = u.w);
// - UPDATE of a tenth by key, DELETE of another tenth by key, each in one
//   transaction; 1,000 single-row INSERTs, each its own durable commit;
// - DELETE of every even key of d(k LONG, s VARCHAR(20), v DOUBLE), a copy
//   of t's k, the start of s and v made untimed, with an index on each
//   column: the records go in one order, each index's keys in another;
// - CREATE TABLE of 2,000 BOOLEAN columns (the most SQLite takes), each of
//   which Zarquine indexes;
// - the check of the whole database (DIAGNOSE_DB, SQLite's integrity_check)
//   after a text of 16 MiB was stored, untimed, in a table of its own.
// A commit on Zarquine is a flush of its database, which its rollback journal
// makes durable; SQLite runs journal_mode=DELETE with synchronous=FULL; DuckDB
// a file database with SET threads = 1. SQLite's and Zarquine's page caches
// are the same size.
//
// --rows=N (default 1,000,000; at least 1,000, rounded down to a hundred)
// sets N; --only=Zarquine (or SQLite, DuckDB) runs that side alone in the
// program's own process, for a profiler; --steps=point,range,... times only
// the steps named (the load always runs, and "insert" names it alone; --help
// lists the names). ZARQUINE_BENCH_DIR chooses the folder of
// the files (default: the system's temporary folder).
#include <duckdb.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/sql/bench_bound_text.h"
#include "bench/support/bench_run.h"
#include "bench/support/sqlite_api.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/startup/kernel_start.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace {

using namespace tqr;
using tqr::bench::Folder;
using tqr::bench::Seconds;
using tqr::bench::Sqlite;

// The entry points the shared table of SQLite's lacks.
struct SqliteColumns {
  SqliteColumns() {
    count = reinterpret_cast<decltype(count)>(dlsym(Sqlite().handle, "sqlite3_column_count"));
    type = reinterpret_cast<decltype(type)>(dlsym(Sqlite().handle, "sqlite3_column_type"));
    if (!count || !type) throw std::runtime_error("libsqlite3 lacks its column functions");
  }
  decltype(&sqlite3_column_count) count = nullptr;
  decltype(&sqlite3_column_type) type = nullptr;
};
SqliteColumns const& Columns() {
  static SqliteColumns const columns;
  return columns;
}

constexpr uint32_t kCacheBytes = 64u << 20;
constexpr uint32_t kLookups = 100000;
constexpr uint32_t kRanges = 1000;
constexpr uint32_t kRangeWidth = 100;
constexpr uint32_t kTextLookups = 10000;
constexpr uint32_t kTextRanges = 1000;
constexpr uint32_t kJoinRows = 100000;
constexpr uint32_t kSingleCommits = 1000;
constexpr uint32_t kWideColumns = 2000;
constexpr size_t kLongTextBytes = size_t{16} << 20;
constexpr int kAnalyticRuns = 3;
constexpr size_t kNameLength = 40;
constexpr uint32_t kSubqueryRows = 1000;

// ------------------------------------------------------------------ the work

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The rows and the keys each step touches, all computed from the row count.
struct Work {
  explicit Work(uint32_t rows) : n(rows) {
    for (uint64_t prime : {1000003ull, 2000003ull, 3000017ull})
      if (n % prime != 0) {
        step = prime;
        break;
      }
  }
  // The i-th key inserted: the keys 0..n-1 in a shuffled order.
  int64_t Key(uint64_t i) const { return static_cast<int64_t>((i * step) % n); }
  static double Value(int64_t k) { return static_cast<double>(Mix(k) % 1000000) / 1000.0; }
  static int64_t Group(int64_t k) { return static_cast<int64_t>(Mix(k ^ 0x5555) % 100); }
  static std::string Name(int64_t k) {
    std::string name = "name-" + std::to_string(k) + "-";
    while (name.size() < kNameLength) name.push_back(static_cast<char>('a' + name.size() % 26));
    return name;
  }
  int64_t Lookup(uint32_t j) const { return static_cast<int64_t>(Mix(j + 17) % n); }
  int64_t RangeStart(uint32_t j) const {
    return static_cast<int64_t>(Mix(j + 1000017) % (n - kRangeWidth + 1));
  }
  int64_t TextLookup(uint32_t j) const { return static_cast<int64_t>(Mix(j + 2000017) % n); }
  uint32_t JoinRows() const { return std::min(kJoinRows, n); }
  int64_t JoinKey(uint32_t j) const { return static_cast<int64_t>((uint64_t{j} * step) % n); }
  uint32_t Tenth() const { return n / 10; }
  // Disjoint tenths in a shuffled order: the keys ending in 3, in 7.
  int64_t Updated(uint32_t j) const { return 10 * static_cast<int64_t>((uint64_t{j} * step) % Tenth()) + 3; }
  int64_t Deleted(uint32_t j) const { return 10 * static_cast<int64_t>((uint64_t{j} * step) % Tenth()) + 7; }
  int64_t Committed(uint32_t j) const { return static_cast<int64_t>(n) + j; }

  uint32_t n;
  uint64_t step = 1;
};

// What a step read, independent of the order of the rows: the row count and
// per column the sum of its values (a text counts its characters weighted by
// their places).
struct Digest {
  std::vector<double> sums;
  double rows = 0;
  void Row() { ++rows; }
  void Add(size_t column, double value) {
    if (sums.size() <= column) sums.resize(column + 1, 0.0);
    sums[column] += value;
  }
  // Bytes of UTF-8 or units of UTF-16, as each side hands its text over: the
  // bench's texts are ASCII, so both give the same sum, and neither side pays
  // for a copy of the bench's own.
  template <class Unit>
  void AddText(size_t column, Unit const* text, size_t length) {
    double sum = 0;
    for (size_t i = 0; i < length; ++i)
      sum += static_cast<double>((i % 7 + 1) * static_cast<std::make_unsigned_t<Unit>>(text[i]));
    Add(column, sum);
  }
};

// The SQL texts every side runs.
namespace sql {
char const* const kCreate = "CREATE TABLE t (k LONG, s VARCHAR(40), v DOUBLE, g LONG)";
char const* const kIndex = "CREATE INDEX t_k ON t (k)";
char const* const kCreateJoined = "CREATE TABLE u (k LONG, w LONG)";
char const* const kInsert = "INSERT INTO t (k, s, v, g) VALUES (?, ?, ?, ?)";
char const* const kInsertJoined = "INSERT INTO u (k, w) VALUES (?, ?)";
char const* const kPoint = "SELECT s, v FROM t WHERE k = ?";
char const* const kRange = "SELECT k, v FROM t WHERE k BETWEEN ? AND ? ORDER BY k";
char const* const kJoin = "SELECT u.w, t.v FROM u JOIN t ON u.k = t.k";
char const* const kJoinUnindexed = "SELECT a.w, b.k FROM u AS a JOIN u AS b ON a.k = b.w";
char const* const kUpdate = "UPDATE t SET s = ?, v = ? WHERE k = ?";
char const* const kDelete = "DELETE FROM t WHERE k = ?";
char const* const kCreateIndexed = "CREATE TABLE d (k LONG, s VARCHAR(20), v DOUBLE)";
char const* const kIndexesOfIndexed[] = {"CREATE INDEX d_k ON d (k)", "CREATE INDEX d_s ON d (s)",
                                         "CREATE INDEX d_v ON d (v)"};
char const* const kInsertIndexed = "INSERT INTO d (k, s, v) VALUES (?, ?, ?)";
char const* const kDeleteIndexed = "DELETE FROM d WHERE k % 2 = 0";
char const* const kTextIndex = "CREATE INDEX t_s ON t (s)";
char const* const kTextIndexCount = "SELECT COUNT(*), MIN(s) FROM t WHERE s BETWEEN 'name-1' AND 'name-2'";
char const* const kStateIndexed = "SELECT COUNT(*), SUM(k), SUM(v), MIN(s), MAX(s) FROM d";
char const* const kCreateLong = "CREATE TABLE long_text (b TEXT)";
char const* const kInsertLong = "INSERT INTO long_text (b) VALUES (?)";
char const* const kState = "SELECT COUNT(*), SUM(v), SUM(k), SUM(g) FROM t";
char const* const kCreateOuter = "CREATE TABLE p (a LONG, x LONG)";
char const* const kCreateInner = "CREATE TABLE q (b LONG, v LONG)";
char const* const kInsertOuter = "INSERT INTO p (a, x) VALUES (?, ?)";
char const* const kInsertInner = "INSERT INTO q (b, v) VALUES (?, ?)";
char const* const kExists =
    "SELECT COUNT(*), SUM(a) FROM p WHERE EXISTS (SELECT * FROM q WHERE q.v + p.x > 1400)";
char const* const kNotExists =
    "SELECT COUNT(*), SUM(a) FROM p WHERE NOT EXISTS (SELECT * FROM q WHERE q.v + q.b = p.x * 3)";
char const* const kInCorrelated =
    "SELECT COUNT(*), SUM(a) FROM p WHERE p.x IN (SELECT q.v FROM q WHERE q.b < p.a)";
// Every row compares true: ALL reads the whole result for each outer row.
char const* const kAllCorrelated =
    "SELECT COUNT(*), SUM(a) FROM p WHERE p.x + 1000 > ALL (SELECT q.v FROM q WHERE q.b < p.a)";
// A scalar subquery of a grouped result, made anew for every row of p.
char const* const kCountCorrelated =
    "SELECT COUNT(*), SUM(a) FROM p WHERE p.x < (SELECT COUNT(*) FROM q WHERE q.b < p.a)";
// The same over rows without NULLs, for a side without ALL.
char const* const kAllCorrelatedAsNotExists =
    "SELECT COUNT(*), SUM(a) FROM p WHERE NOT EXISTS (SELECT * FROM q WHERE q.b < p.a AND NOT (p.x + 1000 > "
    "q.v))";
struct Analytic {
  char const* step;
  char const* text;
};
// g IN (0, 7, 14, ...): 1,000 values, 15 of them among g's.
std::string InListText() {
  std::string text = "SELECT COUNT(*), SUM(v) FROM t WHERE g IN (";
  for (int i = 0; i < 1000; ++i) text += (i == 0 ? "" : ", ") + std::to_string(7 * i);
  return text + ")";
}
std::string const kInList = InListText();
Analytic const kAnalytic[] = {
    {"GROUP BY g: COUNT, SUM, AVG", "SELECT g, COUNT(*), SUM(v), AVG(v) FROM t GROUP BY g"},
    {"filtered SUM", "SELECT SUM(v) FROM t WHERE v > 900"},
    {"ORDER BY v LIMIT 10", "SELECT k, v FROM t ORDER BY v LIMIT 10"},
    {"COUNT(DISTINCT g)", "SELECT COUNT(DISTINCT g) FROM t"},
    {"IN list of 1,000 values", kInList.c_str()},
    {"ORDER BY s LIMIT 10", "SELECT k, s FROM t ORDER BY s LIMIT 10"},
};
std::string PointText(int64_t k) {
  return "SELECT s, v FROM t WHERE k = " + std::to_string(k);
}
std::string RangeText(int64_t a) {
  return "SELECT k, v FROM t WHERE k BETWEEN " + std::to_string(a) + " AND " +
         std::to_string(a + kRangeWidth - 1) + " ORDER BY k";
}
std::string CreateWide() {
  std::string text = "CREATE TABLE wide (";
  for (uint32_t i = 1; i <= kWideColumns; ++i)
    text += (i == 1 ? "b" : ", b") + std::to_string(i) + " BOOLEAN";
  return text + ")";
}
}  // namespace sql

// One step's figures as a side reports them.
struct StepResult {
  double seconds = 0;
  // The side's peak resident memory so far when the step ended, and how much
  // of it came since the previous step ended (the untimed work between them
  // included).
  double peakMiB = 0;
  double raisedMiB = 0;
  Digest digest;
};
using Results = std::map<std::string, StepResult>;

// The step names, in the order of the table.
char const* const kInsertStep = "INSERT N rows, 1 commit";
char const* const kPointStep = "100,000 point SELECTs";
char const* const kRangeStep = "1,000 range SELECTs of 100";
char const* const kTextPointStep = "10,000 point SELECTs, text";
char const* const kTextRangeStep = "1,000 range SELECTs, text";
char const* const kJoinStep = "join 100,000 rows to t";
char const* const kJoinUnindexedStep = "join 100,000 rows, no index";
char const* const kUpdateStep = "UPDATE 10% by key";
char const* const kDeleteStep = "DELETE 10% by key";
char const* const kTextIndexStep = "CREATE INDEX over t.s";
char const* const kDeleteIndexedStep = "DELETE half, 3 indexes";
char const* const kCommitStep = "1,000 durable 1-row INSERTs";
char const* const kWideStep = "CREATE TABLE of 2,000 columns";
char const* const kWideDropStep = "DROP TABLE of 2,000 columns";
char const* const kCheckStep = "check after a 16 MiB text";
char const* const kExistsStep = "correlated EXISTS";
char const* const kNotExistsStep = "correlated NOT EXISTS";
char const* const kInCorrelatedStep = "correlated IN";
char const* const kAllCorrelatedStep = "correlated > ALL";
char const* const kCountCorrelatedStep = "correlated COUNT(*)";
char const* const kStateStep = "(state after the steps)";

// The short names --steps takes, each with the step it times; "analytic"
// names the analytic rows together.
struct StepName {
  char const* name;
  char const* step;
};
StepName const kStepNames[] = {
    {"insert", kInsertStep},
    {"text-index", kTextIndexStep},
    {"point", kPointStep},
    {"range", kRangeStep},
    {"text-point", kTextPointStep},
    {"text-range", kTextRangeStep},
    {"join", kJoinStep},
    {"join-unindexed", kJoinUnindexedStep},
    {"update", kUpdateStep},
    {"delete", kDeleteStep},
    {"delete-indexed", kDeleteIndexedStep},
    {"commit", kCommitStep},
    {"wide", kWideStep},
    {"wide-drop", kWideDropStep},
    {"check", kCheckStep},
    {"exists", kExistsStep},
    {"not-exists", kNotExistsStep},
    {"in-correlated", kInCorrelatedStep},
    {"all-correlated", kAllCorrelatedStep},
    {"count-correlated", kCountCorrelatedStep},
    {"analytic", nullptr},
    {"group", sql::kAnalytic[0].step},
    {"filtered-sum", sql::kAnalytic[1].step},
    {"order-limit", sql::kAnalytic[2].step},
    {"count-distinct", sql::kAnalytic[3].step},
    {"in-list", sql::kAnalytic[4].step},
    {"order-limit-text", sql::kAnalytic[5].step},
};
// The steps chosen with --steps; every step when empty.
std::vector<std::string> gChosenSteps;
bool IsAnalyticStep(char const* step) {
  for (sql::Analytic const& query : sql::kAnalytic)
    if (std::strcmp(step, query.step) == 0) return true;
  return false;
}

bool IsChosen(char const* step) {
  if (gChosenSteps.empty() || std::strcmp(step, kInsertStep) == 0 || std::strcmp(step, kStateStep) == 0)
    return true;
  for (std::string const& chosen : gChosenSteps)
    for (StepName const& name : kStepNames)
      if (chosen == name.name && (name.step ? std::strcmp(step, name.step) == 0 : IsAnalyticStep(step)))
        return true;
  return false;
}

// ------------------------------------------------------------------ a side

// What each side's connection does; the steps below drive every side the same way.
class Side {
 public:
  virtual ~Side() = default;
  virtual void Exec(char const* text) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  // A read transaction around many reads, where the side keeps one.
  virtual void BeginRead() {}
  virtual void EndRead() {}
  // A prepared statement: bound by position from 1, then run.
  class Prepared {
   public:
    virtual ~Prepared() = default;
    virtual void Int(int position, int64_t value) = 0;
    virtual void Real(int position, double value) = 0;
    virtual void Text(int position, std::string const& value) = 0;
    virtual void Run() = 0;
    virtual void Select(Digest& digest) = 0;
  };
  virtual std::unique_ptr<Prepared> Prepare(char const* text) = 0;
  // Whether the side's SQL has ALL, SOME and ANY over a subquery.
  virtual bool HasQuantifiers() const { return true; }
  // What loads the rows of t: the prepared INSERT unless the side has a
  // faster way of its own for rows that are not measured against a peer.
  virtual std::unique_ptr<Prepared> PrepareLoad() { return Prepare(sql::kInsert); }
  // A text in, its rows out.
  virtual void Query(std::string const& text, Digest& digest) = 0;
  // The side's own check of its whole database: whether it found it sound.
  virtual bool CheckIntegrity() = 0;
  // Drops an index of a table, in the side's own words.
  virtual void DropIndex(char const* index, char const*) {
    Exec((std::string("DROP INDEX ") + index).c_str());
  }
};

// ---- SQLite

class SqliteSide final : public Side {
 public:
  explicit SqliteSide(std::string const& path) {
    if (Sqlite().open(path.c_str(), &mDb) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    Exec("PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec(("PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024)).c_str());
  }
  ~SqliteSide() override { Sqlite().close(mDb); }

  void Exec(char const* text) override {
    char* error = nullptr;
    if (Sqlite().exec(mDb, text, nullptr, nullptr, &error) != SQLITE_OK)
      throw std::runtime_error(std::string("SQLite: ") + text + ": " + Sqlite().errmsg(mDb));
  }
  void Begin() override { Exec("BEGIN"); }
  void Commit() override { Exec("COMMIT"); }
  // Without it every statement locks the file and reads its header again.
  void BeginRead() override { Exec("BEGIN"); }
  void EndRead() override { Exec("COMMIT"); }

  class Statement final : public Prepared {
   public:
    Statement(sqlite3* db, char const* text) : mDb(db) {
      if (Sqlite().prepare(db, text, -1, &mStatement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite: ") + text + ": " + Sqlite().errmsg(db));
    }
    ~Statement() override { Sqlite().finalize(mStatement); }
    void Int(int position, int64_t value) override { Sqlite().bindInt64(mStatement, position, value); }
    void Real(int position, double value) override { Sqlite().bindDouble(mStatement, position, value); }
    void Text(int position, std::string const& value) override {
      Sqlite().bindText(mStatement, position, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void Run() override {
      while (Step()) {
      }
      Sqlite().reset(mStatement);
    }
    void Select(Digest& digest) override {
      while (Step()) Read(mStatement, digest);
      Sqlite().reset(mStatement);
    }
    static void Read(sqlite3_stmt* statement, Digest& digest) {
      digest.Row();
      int const columns = Columns().count(statement);
      for (int c = 0; c < columns; ++c) {
        int const type = Columns().type(statement, c);
        if (type == SQLITE_TEXT) {
          auto const* text = reinterpret_cast<char const*>(Sqlite().columnText(statement, c));
          digest.AddText(c, text, std::strlen(text));
        } else if (type != SQLITE_NULL) {
          digest.Add(c, Sqlite().columnDouble(statement, c));
        } else {
          digest.Add(c, 0);
        }
      }
    }

   private:
    bool Step() {
      int const result = Sqlite().step(mStatement);
      if (result != SQLITE_ROW && result != SQLITE_DONE) throw std::runtime_error(Sqlite().errmsg(mDb));
      return result == SQLITE_ROW;
    }
    sqlite3* mDb;
    sqlite3_stmt* mStatement = nullptr;
  };
  bool HasQuantifiers() const override { return false; }
  std::unique_ptr<Prepared> Prepare(char const* text) override {
    return std::make_unique<Statement>(mDb, text);
  }
  void Query(std::string const& text, Digest& digest) override {
    Statement(mDb, text.c_str()).Select(digest);
  }
  bool CheckIntegrity() override {
    Digest found, sound;
    Query("PRAGMA integrity_check", found);
    sound.Row();
    sound.AddText(0, "ok", 2);
    return found.rows == 1 && found.sums == sound.sums;
  }

 private:
  sqlite3* mDb = nullptr;
};

// ---- DuckDB

class DuckSide final : public Side {
 public:
  explicit DuckSide(std::string const& path) {
    if (duckdb_open(path.c_str(), &mDatabase) != DuckDBSuccess) throw std::runtime_error("duckdb_open");
    if (duckdb_connect(mDatabase, &mConnection) != DuckDBSuccess) throw std::runtime_error("duckdb_connect");
    Exec("SET threads = 1");
  }
  ~DuckSide() override {
    duckdb_disconnect(&mConnection);
    duckdb_close(&mDatabase);
  }
  void Exec(char const* text) override {
    duckdb_result result;
    bool const failed = duckdb_query(mConnection, text, &result) != DuckDBSuccess;
    std::string const error = failed ? duckdb_result_error(&result) : "";
    duckdb_destroy_result(&result);
    if (failed) throw std::runtime_error(std::string("DuckDB: ") + text + ": " + error);
  }
  void Begin() override { Exec("BEGIN TRANSACTION"); }
  void Commit() override { Exec("COMMIT"); }

  // Reads a result into the digest and frees it; a failure is thrown with
  // DuckDB's message.
  static void Finish(duckdb_state state, duckdb_result& result, Digest& digest) {
    if (state != DuckDBSuccess) {
      std::string const error = duckdb_result_error(&result);
      duckdb_destroy_result(&result);
      throw std::runtime_error("DuckDB: " + error);
    }
    Read(result, digest);
    duckdb_destroy_result(&result);
  }
  static void Read(duckdb_result& result, Digest& digest) {
    idx_t const rows = duckdb_row_count(&result);
    idx_t const columns = duckdb_column_count(&result);
    for (idx_t r = 0; r < rows; ++r) {
      digest.Row();
      for (idx_t c = 0; c < columns; ++c) {
        if (duckdb_value_is_null(&result, c, r)) {
          digest.Add(c, 0);
        } else if (duckdb_column_type(&result, c) == DUCKDB_TYPE_VARCHAR) {
          char* text = duckdb_value_varchar(&result, c, r);
          digest.AddText(c, text, std::strlen(text));
          duckdb_free(text);
        } else {
          digest.Add(c, duckdb_value_double(&result, c, r));
        }
      }
    }
  }

  class Statement final : public Prepared {
   public:
    Statement(duckdb_connection connection, char const* text) {
      if (duckdb_prepare(connection, text, &mStatement) != DuckDBSuccess) {
        std::string const error = duckdb_prepare_error(mStatement);
        duckdb_destroy_prepare(&mStatement);
        throw std::runtime_error(std::string("DuckDB: ") + text + ": " + error);
      }
    }
    ~Statement() override { duckdb_destroy_prepare(&mStatement); }
    void Int(int position, int64_t value) override { duckdb_bind_int64(mStatement, position, value); }
    void Real(int position, double value) override { duckdb_bind_double(mStatement, position, value); }
    void Text(int position, std::string const& value) override {
      duckdb_bind_varchar_length(mStatement, position, value.data(), value.size());
    }
    void Run() override {
      Digest ignored;
      Select(ignored);
    }
    void Select(Digest& digest) override {
      duckdb_result result;
      Finish(duckdb_execute_prepared(mStatement, &result), result, digest);
    }

   private:
    duckdb_prepared_statement mStatement = nullptr;
  };
  std::unique_ptr<Prepared> Prepare(char const* text) override {
    return std::make_unique<Statement>(mConnection, text);
  }

  // DuckDB takes its rows through its appender: they load its analytic rows
  // only, and row by row through a prepared INSERT it takes minutes for a
  // million. The binds come in the columns' order.
  class Appender final : public Prepared {
   public:
    explicit Appender(duckdb_connection connection) {
      if (duckdb_appender_create(connection, nullptr, "t", &mAppender) != DuckDBSuccess)
        throw std::runtime_error("DuckDB: no appender for t");
    }
    ~Appender() override { duckdb_appender_destroy(&mAppender); }
    void Int(int, int64_t value) override { Check(duckdb_append_int64(mAppender, value)); }
    void Real(int, double value) override { Check(duckdb_append_double(mAppender, value)); }
    void Text(int, std::string const& value) override {
      Check(duckdb_append_varchar_length(mAppender, value.data(), value.size()));
    }
    void Run() override { Check(duckdb_appender_end_row(mAppender)); }
    void Select(Digest&) override { throw std::logic_error("an appender reads nothing"); }

   private:
    void Check(duckdb_state state) {
      if (state != DuckDBSuccess)
        throw std::runtime_error(std::string("DuckDB: ") + duckdb_appender_error(mAppender));
    }
    duckdb_appender mAppender = nullptr;
  };
  std::unique_ptr<Prepared> PrepareLoad() override { return std::make_unique<Appender>(mConnection); }
  void Query(std::string const& text, Digest& digest) override {
    duckdb_result result;
    Finish(duckdb_query(mConnection, text.c_str(), &result), result, digest);
  }
  // DuckDB runs the analytic rows only.
  bool CheckIntegrity() override { throw std::logic_error("DuckDB checks no database here"); }

 private:
  duckdb_database mDatabase = nullptr;
  duckdb_connection mConnection = nullptr;
};

// ---- Zarquine, through its SQL session API as a client of the kernel uses it

String Text16(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

// A text value's sum, out of the row loop, whose numbers it would otherwise
// crowd out of the registers.
[[gnu::noinline]] void AddTextValue(I_Value const& value, size_t column, Digest& digest) {
  constexpr int kShortText = 255;
  if (value.get_Length() <= kShortText) {
    char16_t units[kShortText + 1];
    auto const length = static_cast<size_t>(value.get_String(units, kShortText) - units);
    digest.AddText(column, units, length);
    return;
  }
  String const text = value.get_String();
  std::u16string_view const view = text.view();
  digest.AddText(column, view.data(), view.size());
}

void ReadCursor(zsql::I_Cursor& cursor, Digest& digest) {
  // The reader allocates nothing per query or row, as SQLite's reader does
  // not: the bench times the engines, not its own copies.
  constexpr uint16_t kFewColumns = 8;
  uint16_t const columns = cursor.get_FieldCount();
  smart_ptr<I_Field> few[kFewColumns];
  std::vector<smart_ptr<I_Field>> many(columns > kFewColumns ? columns : 0);
  smart_ptr<I_Field>* const fields = columns > kFewColumns ? many.data() : few;
  for (uint16_t c = 1; c <= columns; ++c) fields[c - 1] = cursor.get_Field(c);
  if (!cursor.FirstRecord()) return;
  do {
    digest.Row();
    for (uint16_t c = 0; c < columns; ++c) {
      I_Field& field = *fields[c];
      smart_ptr<I_Value> value = field.get_IsNull() ? nullptr : field.get_Value();
      if (!value || value->get_IsNull()) {
        digest.Add(c, 0);
      } else if (value->get_Category() == VALUE_CATEGORY::String) {
        AddTextValue(*value, c, digest);
      } else {
        digest.Add(c, value->get_Double());
      }
    }
  } while (cursor.NextRecord());
}

class ZarquineSide final : public Side {
 public:
  explicit ZarquineSide(std::string const& path) : mConnection(zsql::GetLocalConnection()) {
    mDatabase = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> base = mDatabase->get_BaseDatabase();
    base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    mKernel = &dynamic_cast<I_DatabaseEx&>(*base);
    mKernel->Create();
    mConnection->put_ActiveDatabase(mDatabase);
  }
  ~ZarquineSide() override {
    mConnection->put_ActiveDatabase(nullptr);
    mDatabase->get_BaseDatabase()->Close();
  }
  void Exec(char const* text) override { mConnection->SqlExecute(Text16(text)); }
  void DropIndex(char const* index, char const* table) override {
    Exec((std::string("DROP INDEX ") + index + " ON " + table).c_str());
  }
  // The engine keeps no transactions: what a transaction makes durable on the
  // peers, a flush of the database makes durable here.
  void Begin() override {}
  void Commit() override { mKernel->Flush(); }

  class Statement final : public Prepared {
   public:
    Statement(zsql::I_SqlDatabase& database, char const* text) : mStatement(database.Create(Text16(text))) {}
    // The columns are LONG: a key binds as one where it fits.
    void Int(int position, int64_t value) override {
      mBound = true;
      if (value >= INT32_MIN && value <= INT32_MAX)
        mStatement->BindLong(static_cast<uint32_t>(position), static_cast<int32_t>(value));
      else
        mStatement->BindLLong(static_cast<uint32_t>(position), value);
    }
    void Real(int position, double value) override {
      mBound = true;
      mStatement->BindDouble(static_cast<uint32_t>(position), value);
    }
    void Text(int position, std::string const& value) override {
      if (position == 1 && !mBound && value.size() >= kHandedOverText) {
        bench::BindOnlyText(*mStatement, value);
      } else {
        mStatement->BindString(static_cast<uint32_t>(position), Text16(value));
      }
      mBound = true;
    }
    void Run() override { mStatement->SqlExecute(); }
    void Select(Digest& digest) override {
      smart_ptr<zsql::I_Cursor> cursor =
          mStatement->SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_ForwardOnly);
      ReadCursor(*cursor, digest);
    }

   private:
    // Past this size a first text is bound as a client mindful of its memory binds it.
    static constexpr size_t kHandedOverText = size_t{1} << 20;

    smart_ptr<zsql::I_SqlStatement> mStatement;
    bool mBound = false;
  };
  std::unique_ptr<Prepared> Prepare(char const* text) override {
    return std::make_unique<Statement>(*mDatabase, text);
  }
  void Query(std::string const& text, Digest& digest) override {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(Text16(text));
    ReadCursor(*cursor, digest);
  }
  bool CheckIntegrity() override {
    Digest found;
    Query("SELECT DIAGNOSE_DB()", found);
    return found.rows == 1 && found.sums.size() == 1 && found.sums[0] == 1;
  }

 private:
  smart_ptr<zsql::I_SqlConnection> mConnection;
  smart_ptr<zsql::I_SqlDatabase> mDatabase;
  I_DatabaseEx* mKernel = nullptr;
};

// ------------------------------------------------------------------ the steps

enum class Peer { Zarquine, Sqlite, DuckDB };
char const* NameOf(Peer peer) {
  return peer == Peer::Zarquine ? "Zarquine" : peer == Peer::Sqlite ? "SQLite" : "DuckDB";
}

double PeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Timed(Results& results, char const* step, std::function<void(Digest&)> const& body) {
  if (!IsChosen(step)) return;
  static double peakBefore = 0;
  StepResult& result = results[step];
  result.seconds = Seconds([&] { body(result.digest); });
  result.peakMiB = PeakMiB();
  result.raisedMiB = result.peakMiB - peakBefore;
  peakBefore = result.peakMiB;
}

void Load(Side& side, Work const& work, Results& results) {
  side.Exec(sql::kCreate);
  side.Exec(sql::kIndex);
  Timed(results, kInsertStep, [&](Digest&) {
    std::unique_ptr<Side::Prepared> insert = side.PrepareLoad();
    side.Begin();
    for (uint32_t i = 0; i < work.n; ++i) {
      int64_t const k = work.Key(i);
      insert->Int(1, k);
      insert->Text(2, Work::Name(k));
      insert->Real(3, Work::Value(k));
      insert->Int(4, Work::Group(k));
      insert->Run();
    }
    insert = nullptr;
    side.Commit();
  });
}

void Analytics(Side& side, Results& results) {
  for (sql::Analytic const& query : sql::kAnalytic) {
    std::unique_ptr<Side::Prepared> statement = side.Prepare(query.text);
    Timed(results, query.step, [&](Digest& digest) {
      for (int run = 0; run < kAnalyticRuns; ++run) {
        Digest one;
        statement->Select(one);
        if (run == 0) digest = one;
      }
    });
  }
}

void Subqueries(Side& side, Results& results) {
  if (!IsChosen(kExistsStep) && !IsChosen(kNotExistsStep) && !IsChosen(kInCorrelatedStep) &&
      !IsChosen(kAllCorrelatedStep) && !IsChosen(kCountCorrelatedStep))
    return;
  side.Exec(sql::kCreateOuter);
  side.Exec(sql::kCreateInner);
  {
    std::unique_ptr<Side::Prepared> outer = side.Prepare(sql::kInsertOuter);
    std::unique_ptr<Side::Prepared> inner = side.Prepare(sql::kInsertInner);
    side.Begin();
    for (uint32_t i = 0; i < kSubqueryRows; ++i) {
      outer->Int(1, i);
      outer->Int(2, (i * 37) % kSubqueryRows);
      outer->Run();
      inner->Int(1, i);
      inner->Int(2, (i * 53) % kSubqueryRows);
      inner->Run();
    }
    outer = nullptr;
    inner = nullptr;
    side.Commit();
  }
  for (auto [step, text] :
       {std::pair{kExistsStep, sql::kExists}, std::pair{kNotExistsStep, sql::kNotExists},
        std::pair{kInCorrelatedStep, sql::kInCorrelated},
        std::pair{kAllCorrelatedStep,
                  side.HasQuantifiers() ? sql::kAllCorrelated : sql::kAllCorrelatedAsNotExists},
        std::pair{kCountCorrelatedStep, sql::kCountCorrelated}}) {
    std::unique_ptr<Side::Prepared> statement = side.Prepare(text);
    Timed(results, step, [&](Digest& digest) { statement->Select(digest); });
  }
}

void TextIndex(Side& side, Results& results) {
  Timed(results, kTextIndexStep, [&](Digest&) { side.Exec(sql::kTextIndex); });
  if (!IsChosen(kTextIndexStep)) return;
  side.Query(sql::kTextIndexCount, results[kTextIndexStep].digest);
  side.DropIndex("t_s", "t");
}

void Oltp(Side& side, Work const& work, Results& results) {
  Timed(results, kPointStep, [&](Digest& digest) {
    std::unique_ptr<Side::Prepared> point = side.Prepare(sql::kPoint);
    side.BeginRead();
    for (uint32_t j = 0; j < kLookups; ++j) {
      point->Int(1, work.Lookup(j));
      point->Select(digest);
    }
    side.EndRead();
  });
  Timed(results, kRangeStep, [&](Digest& digest) {
    std::unique_ptr<Side::Prepared> range = side.Prepare(sql::kRange);
    side.BeginRead();
    for (uint32_t j = 0; j < kRanges; ++j) {
      int64_t const a = work.RangeStart(j);
      range->Int(1, a);
      range->Int(2, a + kRangeWidth - 1);
      range->Select(digest);
    }
    side.EndRead();
  });
  Timed(results, kTextPointStep, [&](Digest& digest) {
    side.BeginRead();
    for (uint32_t j = 0; j < kTextLookups; ++j) side.Query(sql::PointText(work.TextLookup(j)), digest);
    side.EndRead();
  });
  Timed(results, kTextRangeStep, [&](Digest& digest) {
    side.BeginRead();
    for (uint32_t j = 0; j < kTextRanges; ++j)
      side.Query(sql::RangeText(work.RangeStart(j + kRanges)), digest);
    side.EndRead();
  });
  // The joined table is made untimed.
  side.Exec(sql::kCreateJoined);
  {
    std::unique_ptr<Side::Prepared> insert = side.Prepare(sql::kInsertJoined);
    side.Begin();
    for (uint32_t j = 0; j < work.JoinRows(); ++j) {
      insert->Int(1, work.JoinKey(j));
      insert->Int(2, j);
      insert->Run();
    }
    side.Commit();
  }
  Timed(results, kJoinStep, [&](Digest& digest) {
    std::unique_ptr<Side::Prepared> join = side.Prepare(sql::kJoin);
    side.BeginRead();
    join->Select(digest);
    side.EndRead();
  });
  Timed(results, kJoinUnindexedStep, [&](Digest& digest) {
    std::unique_ptr<Side::Prepared> join = side.Prepare(sql::kJoinUnindexed);
    side.BeginRead();
    join->Select(digest);
    side.EndRead();
  });
  Timed(results, kUpdateStep, [&](Digest&) {
    std::unique_ptr<Side::Prepared> update = side.Prepare(sql::kUpdate);
    side.Begin();
    for (uint32_t j = 0; j < work.Tenth(); ++j) {
      int64_t const k = work.Updated(j);
      update->Text(1, Work::Name(-k));
      update->Real(2, static_cast<double>(k % 1000));
      update->Int(3, k);
      update->Run();
    }
    side.Commit();
  });
  Timed(results, kDeleteStep, [&](Digest&) {
    std::unique_ptr<Side::Prepared> erase = side.Prepare(sql::kDelete);
    side.Begin();
    for (uint32_t j = 0; j < work.Tenth(); ++j) {
      erase->Int(1, work.Deleted(j));
      erase->Run();
    }
    side.Commit();
  });
  // The indexed table is made untimed, its indexes over its rows.
  if (IsChosen(kDeleteIndexedStep)) {
    side.Exec(sql::kCreateIndexed);
    std::unique_ptr<Side::Prepared> insert = side.Prepare(sql::kInsertIndexed);
    side.Begin();
    for (uint32_t i = 0; i < work.n; ++i) {
      int64_t const k = work.Key(i);
      insert->Int(1, k);
      insert->Text(2, Work::Name(k).substr(0, 20));
      insert->Real(3, Work::Value(k));
      insert->Run();
    }
    insert = nullptr;
    for (char const* index : sql::kIndexesOfIndexed) side.Exec(index);
    side.Commit();
  }
  Timed(results, kDeleteIndexedStep, [&](Digest&) {
    side.Begin();
    side.Exec(sql::kDeleteIndexed);
    side.Commit();
  });
  if (IsChosen(kDeleteIndexedStep)) side.Query(sql::kStateIndexed, results[kDeleteIndexedStep].digest);
  Timed(results, kCommitStep, [&](Digest&) {
    std::unique_ptr<Side::Prepared> insert = side.Prepare(sql::kInsert);
    for (uint32_t j = 1; j <= kSingleCommits; ++j) {
      int64_t const k = work.Committed(j);
      side.Begin();
      insert->Int(1, k);
      insert->Text(2, Work::Name(k));
      insert->Real(3, 1.5);
      insert->Int(4, Work::Group(k));
      insert->Run();
      side.Commit();
    }
  });
  Timed(results, kWideStep, [&](Digest&) { side.Exec(sql::CreateWide().c_str()); });
  if (IsChosen(kWideDropStep)) {
    // The table to drop is made untimed when its creation is not measured.
    if (!IsChosen(kWideStep)) side.Exec(sql::CreateWide().c_str());
    Timed(results, kWideDropStep, [&](Digest&) { side.Exec("DROP TABLE wide"); });
  }
  // A long text makes a long chain of segments for the check to walk; made
  // only for the check, so that it weighs on no other step's measure.
  if (IsChosen(kCheckStep)) {
    side.Exec(sql::kCreateLong);
    std::unique_ptr<Side::Prepared> insert = side.Prepare(sql::kInsertLong);
    side.Begin();
    insert->Text(1, std::string(kLongTextBytes, 'a'));
    insert->Run();
    insert = nullptr;
    side.Commit();
  }
  Timed(results, kCheckStep, [&](Digest&) {
    if (!side.CheckIntegrity()) throw std::runtime_error("the check of the database found a fault");
  });
  // Untimed: what the table holds after every change, and what the updated
  // rows hold.
  Digest& state = results[kStateStep].digest;
  side.Query(sql::kState, state);
  std::unique_ptr<Side::Prepared> point = side.Prepare(sql::kPoint);
  for (uint32_t j = 0; j < std::min<uint32_t>(work.Tenth(), 10000); ++j) {
    point->Int(1, work.Updated(j));
    point->Select(state);
  }
}

// Runs the side's steps, in the child process of the side.
Results RunSide(Peer peer, Work const& work) {
  Folder folder("zq-sql-bench-");
  Results results;
  switch (peer) {
    case Peer::Zarquine: {
      ZarquineInit_imp(kCacheBytes, nullptr, nullptr, nullptr);
      {
        ZarquineSide side(folder / "zarquine.zdb");
        Load(side, work, results);
        Analytics(side, results);
        Subqueries(side, results);
        TextIndex(side, results);
        Oltp(side, work, results);
      }
      ZarquineShutDown();
      break;
    }
    case Peer::Sqlite: {
      SqliteSide side(folder / "sqlite.db");
      Load(side, work, results);
      Analytics(side, results);
      Subqueries(side, results);
      TextIndex(side, results);
      Oltp(side, work, results);
      break;
    }
    case Peer::DuckDB: {
      DuckSide side(folder / "duck.db");
      Load(side, work, results);
      Analytics(side, results);
      Subqueries(side, results);
      TextIndex(side, results);
      break;
    }
  }
  return results;
}

// ------------------------------------------------------------------ the children

struct SideRun {
  Results results;
  double peakMiB = 0;
  std::string error;
};

// The report a child writes on its pipe: a line per step, its name, then
// its seconds, its row count and its sums.
std::string Encode(Results const& results) {
  std::ostringstream out;
  out.precision(17);
  for (auto const& [step, result] : results) {
    out << step << '\t' << result.seconds << '\t' << result.peakMiB << '\t' << result.raisedMiB << '\t'
        << result.digest.rows;
    for (double sum : result.digest.sums) out << '\t' << sum;
    out << '\n';
  }
  return out.str();
}

Results Decode(std::string const& text) {
  Results results;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t const tab = line.find('\t');
    if (tab == std::string::npos) continue;
    StepResult& result = results[line.substr(0, tab)];
    std::istringstream fields(line.substr(tab + 1));
    fields >> result.seconds >> result.peakMiB >> result.raisedMiB >> result.digest.rows;
    for (double sum; fields >> sum;) result.digest.sums.push_back(sum);
  }
  return results;
}

SideRun RunChild(Peer peer, Work const& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  pid_t const child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string report;
    int status = 0;
    try {
      report = Encode(RunSide(peer, work));
    } catch (xException const& error) {
      report = std::string("!error\t") + error.what() + "\n";
      status = 1;
    } catch (std::exception const& error) {
      report = std::string("!error\t") + error.what() + "\n";
      status = 1;
    }
    for (size_t written = 0; written < report.size();) {
      ssize_t const n = ::write(pipeEnds[1], report.data() + written, report.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    ::_exit(status);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  SideRun run;
  if (text.rfind("!error\t", 0) == 0) {
    run.error = text.substr(7);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = "the side's process ended abnormally\n";
  } else {
    run.results = Decode(text);
  }
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

bool Close(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The steps on which `other` disagrees with `zarquine`, each named.
std::vector<std::string> Disagreements(Results const& zarquine, Results const& other, char const* otherName) {
  std::vector<std::string> found;
  for (auto const& [step, result] : other) {
    auto const mine = zarquine.find(step);
    if (mine == zarquine.end()) {
      found.push_back(step + ": Zarquine has no result");
      continue;
    }
    Digest const& a = mine->second.digest;
    Digest const& b = result.digest;
    bool same = a.rows == b.rows && a.sums.size() == b.sums.size();
    for (size_t c = 0; same && c < a.sums.size(); ++c) same = Close(a.sums[c], b.sums[c]);
    if (!same) {
      std::ostringstream text;
      text.precision(12);
      text << step << ": Zarquine " << a.rows << " rows";
      for (double sum : a.sums) text << ' ' << sum;
      text << "; " << otherName << ' ' << b.rows << " rows";
      for (double sum : b.sums) text << ' ' << sum;
      found.push_back(text.str());
    }
  }
  return found;
}

// Runs every side on `rows` rows; false after printing what failed or disagreed.
bool RunAll(uint32_t rows, std::map<Peer, SideRun>& runs) {
  Work const work(rows);
  bool good = true;
  for (Peer peer : {Peer::Zarquine, Peer::Sqlite, Peer::DuckDB}) {
    runs[peer] = RunChild(peer, work);
    if (!runs[peer].error.empty()) {
      std::fprintf(stderr, "%s failed: %s", NameOf(peer), runs[peer].error.c_str());
      good = false;
    }
  }
  if (!good) return false;
  for (Peer peer : {Peer::Sqlite, Peer::DuckDB})
    for (std::string const& line :
         Disagreements(runs[Peer::Zarquine].results, runs[peer].results, NameOf(peer))) {
      std::fprintf(stderr, "the sides disagree at %u rows on %s\n", rows, line.c_str());
      good = false;
    }
  return good;
}

void PrintTable(uint32_t rows, std::map<Peer, SideRun> const& runs) {
  Results const& zarquine = runs.at(Peer::Zarquine).results;
  Results const& sqlite = runs.at(Peer::Sqlite).results;
  Results const& duck = runs.at(Peer::DuckDB).results;
  auto seconds = [](Results const& results, char const* step) {
    auto const found = results.find(step);
    return found == results.end() ? -1.0 : found->second.seconds;
  };
  std::printf("\nSQL through each side, %u rows (time ratio Zarquine / peer: below 1 is faster)\n", rows);
  std::printf("%-30s %10s %10s %10s %9s %9s\n", "step", "Zarquine s", "SQLite s", "DuckDB s", "Z/SQLite",
              "Z/DuckDB");
  std::vector<char const*> steps = {kInsertStep};
  for (sql::Analytic const& query : sql::kAnalytic) steps.push_back(query.step);
  for (char const* step :
       {kExistsStep, kNotExistsStep, kInCorrelatedStep, kAllCorrelatedStep, kCountCorrelatedStep})
    steps.push_back(step);
  for (char const* step :
       {kTextIndexStep, kPointStep, kRangeStep, kTextPointStep, kTextRangeStep, kJoinStep, kJoinUnindexedStep,
        kUpdateStep, kDeleteStep, kDeleteIndexedStep, kCommitStep, kWideStep, kWideDropStep, kCheckStep})
    steps.push_back(step);
  for (char const* step : steps) {
    if (!IsChosen(step)) continue;
    double const z = seconds(zarquine, step);
    double const s = seconds(sqlite, step);
    double const d = seconds(duck, step);
    std::printf("%-30s %10.4f %10.4f ", step, z, s);
    if (d >= 0 && step == kInsertStep)
      std::printf("%10.4f %9.2f %9s\n", d, z / s, "-");
    else if (d >= 0)
      std::printf("%10.4f %9.2f %9.2f\n", d, z / s, z / d);
    else
      std::printf("%10s %9.2f %9s\n", "-", z / s, "-");
  }
  std::printf("%-30s %10.1f %10.1f %10.1f %9.2f %9.2f\n", "peak memory MiB", runs.at(Peer::Zarquine).peakMiB,
              runs.at(Peer::Sqlite).peakMiB, runs.at(Peer::DuckDB).peakMiB,
              runs.at(Peer::Zarquine).peakMiB / runs.at(Peer::Sqlite).peakMiB,
              runs.at(Peer::Zarquine).peakMiB / runs.at(Peer::DuckDB).peakMiB);
  // The step at whose end each side's peak stood first, with what it (and
  // the untimed work before it) added.
  for (Peer peer : {Peer::Zarquine, Peer::Sqlite, Peer::DuckDB}) {
    Results const& results = runs.at(peer).results;
    auto const last = std::max_element(results.begin(), results.end(), [](auto const& a, auto const& b) {
      return a.second.peakMiB < b.second.peakMiB ||
             (a.second.peakMiB == b.second.peakMiB && a.second.raisedMiB <= 0 && b.second.raisedMiB > 0);
    });
    if (last == results.end()) continue;
    if (last->second.peakMiB + 0.05 < runs.at(peer).peakMiB)
      std::printf("  %s's peak reached after its last step\n", NameOf(peer));
    else
      std::printf("  %s's peak reached by: %s (+%.1f MiB)\n", NameOf(peer), last->first.c_str(),
                  last->second.raisedMiB);
  }
  std::printf(
      "(SQLite %s, DuckDB %s; DuckDB loads through its appender and runs the analytic and subquery rows "
      "only)\n",
      Sqlite().libversion(), duckdb_library_version());
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t rows = 1000000;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    constexpr char kRows[] = "--rows=";
    constexpr char kOnly[] = "--only=";
    constexpr char kSteps[] = "--steps=";
    if (std::strncmp(argv[i], kRows, sizeof kRows - 1) == 0) {
      rows = static_cast<uint32_t>(std::strtoul(argv[i] + sizeof kRows - 1, nullptr, 10));
    } else if (std::strncmp(argv[i], kOnly, sizeof kOnly - 1) == 0) {
      only = argv[i] + sizeof kOnly - 1;
    } else if (std::strncmp(argv[i], kSteps, sizeof kSteps - 1) == 0) {
      std::istringstream list(argv[i] + sizeof kSteps - 1);
      for (std::string name; std::getline(list, name, ',');) {
        bool const known = std::any_of(std::begin(kStepNames), std::end(kStepNames),
                                       [&](StepName const& step) { return name == step.name; });
        if (!known) {
          std::fprintf(stderr, "no step %s (see --help)\n", name.c_str());
          return 2;
        }
        gChosenSteps.push_back(name);
      }
    } else {
      bool const help = std::strcmp(argv[i], "--help") == 0;
      std::fprintf(help ? stdout : stderr,
                   "usage: %s [--rows=N] [--only=Zarquine|SQLite|DuckDB] [--steps=LIST]\n", argv[0]);
      std::fprintf(help ? stdout : stderr, "  --steps takes a comma list of:");
      for (StepName const& step : kStepNames) std::fprintf(help ? stdout : stderr, " %s", step.name);
      std::fprintf(help ? stdout : stderr, "\n  (the load of the rows always runs; insert runs it alone)\n");
      return help ? 0 : 2;
    }
  }
  rows = std::max<uint32_t>(rows, 1000) / 100 * 100;
  // One side in this process, for a profiler: its steps' seconds, no check.
  if (!only.empty()) {
    for (Peer peer : {Peer::Zarquine, Peer::Sqlite, Peer::DuckDB})
      if (only == NameOf(peer)) {
        for (auto const& [step, result] : RunSide(peer, Work(rows)))
          std::printf("%-30s %10.4f\n", step.c_str(), result.seconds);
        return 0;
      }
    std::fprintf(stderr, "no side %s\n", only.c_str());
    return 2;
  }
  // The check first, untimed: a small table through every step.
  std::map<Peer, SideRun> runs;
  uint32_t const checkRows = std::min<uint32_t>(rows, 5000);
  if (!RunAll(checkRows, runs)) return 1;
  std::printf("the sides agree on every result at %u rows\n", checkRows);
  if (!RunAll(rows, runs)) return 1;
  PrintTable(rows, runs);
  return 0;
}
