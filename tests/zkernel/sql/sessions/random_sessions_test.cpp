// Sessions on several threads run random statements on one database on the
// disk: counters raised one by one, rows of their own added, changed and
// deleted, reads, texts of several statements and transactions, cursors
// that hold record locks, indexes and columns made and dropped, tables made
// and dropped beside them, and cancels. What holds whatever the order in
// which they ran: every counter raise that reported success is counted once
// and none that failed; each session finds its own rows as it left them; no
// record lock outlives its cursor; and so after a reopen, with the database
// diagnosed sound. A watchdog ends the run, naming the statements then in
// flight, when no session gets on.
//
// The suite runs a few seeds of a short run; a long hunt raises them:
//   ZARQUINE_SESSION_HUNT_SEEDS=<count> or <first>-<last>
//   ZARQUINE_SESSION_HUNT_STEPS=<statements per session>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/extensions/engine_extensions.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/i_sql_connection.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace random_sessions_test {
namespace {

int EnvironmentNumber(char const* name, int fallback) {
  char const* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

std::vector<uint32_t> Seeds() {
  char const* text = std::getenv("ZARQUINE_SESSION_HUNT_SEEDS");
  uint32_t first = 1;
  uint32_t last = 4;
  if (text && *text) {
    std::string const range = text;
    size_t const dash = range.find('-');
    if (dash == std::string::npos) {
      last = static_cast<uint32_t>(std::stoul(range));
    } else {
      first = static_cast<uint32_t>(std::stoul(range.substr(0, dash)));
      last = static_cast<uint32_t>(std::stoul(range.substr(dash + 1)));
    }
  }
  std::vector<uint32_t> seeds;
  for (uint32_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
  return seeds;
}

std::u16string Utf16(std::string const& text) {
  return std::u16string(text.begin(), text.end());
}
String Text(std::string const& text) {
  return String(Utf16(text).c_str());
}

std::string RowOf(smart_ptr<zsql::I_Cursor> const& cursor) {
  std::vector<std::string> const rows = cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
  return rows.size() == 1 ? rows.front() : "rows: " + std::to_string(rows.size());
}

constexpr int32_t kCounters = 8;
// A session's keys in l lie in [number * kKeySpan, (number + 1) * kKeySpan).
constexpr int64_t kKeySpan = 1000000;

// The counter raises of all the texts: those that surely ran (reported),
// and those that may have (also the statements before the one stopped of a
// failed text).
struct Raises {
  int64_t low = 0;
  int64_t high = 0;
};

// Own schema objects whose state a cancelled statement leaves unknown.
enum class Presence { kAbsent, kPresent, kUnknown };

class RandomSessions : public ::testing::TestWithParam<uint32_t> {
 protected:
  struct Session {
    int32_t number = 0;
    std::mt19937 random;
    // key → v of the session's rows in l.
    std::map<int64_t, int64_t> rows;
    int64_t nextKey = 0;
    Presence column = Presence::kAbsent;
    int32_t columnDefault = 0;
    Presence table = Presence::kAbsent;
    int64_t tableRows = 0;
    smart_ptr<zsql::I_Cursor> held;
    int32_t heldId = 0;
    int heldSteps = 0;
    smart_ptr<zsql::I_SqlStatement> raise;
    int step = 0;

    int32_t Pick(int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); }
    std::string Name() const { return std::to_string(number); }
  };

  RandomSessions() {
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder.path() + "/hunt.zdb").c_str())));
    Kernel().Create();
  }
  ~RandomSessions() override {
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
    zsql::GetLocalConnection()->put_ActiveDatabase(nullptr);
    StGlobalEngineLock lock;
    if (Kernel().get_IsOpen()) Kernel().Close();
  }

  I_DatabaseEx& Kernel() const {
    return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get())->get_DatabaseObject();
  }

  void Execute(std::string const& text) const { mSql->SqlExecute(Text(text)); }
  std::string Row(std::string const& text) const { return RowOf(mSql->SqlSelect(Text(text))); }

  // ---- what the sessions saw

  void Note(Session const& session, std::string const& fault) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mFaults.size() < 30)
      mFaults.push_back("seed " + std::to_string(GetParam()) + " session " + session.Name() + " step " +
                        std::to_string(session.step) + ": " + fault);
  }

  // Runs `call` as the session's statement in flight, for the watchdog.
  // The error code, 0 when it succeeded; an error not in `allowed` (nor a
  // cancel, while cancels come) is a fault.
  uint32_t Run(Session& session, std::string const& text, std::set<uint32_t> const& allowed,
               std::function<void()> const& call) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      mInFlight[session.number] = text;
    }
    uint32_t code = 0;
    std::string message;
    try {
      call();
    } catch (xException const& error) {
      code = error.get_ErrorCode();
      message = error.get_ErrorString().getBufferUtf8();
    } catch (std::exception const& error) {
      code = 1;
      message = error.what();
    }
    {
      std::lock_guard<std::mutex> guard(mLock);
      mInFlight[session.number].clear();
    }
    ++mProgress;
    if (code && !allowed.count(code) && !(mCancels && code == ERR_INTERRUPT_QUERY))
      Note(session, text + " failed " + std::to_string(code) + " " + message);
    return code;
  }

  // ---- the statements

  void RaiseCounters(Session& s) {
    int32_t const a = 1 + s.Pick(kCounters);
    int32_t const b = 1 + s.Pick(kCounters);
    std::string const one = "UPDATE c SET n = n + 1 WHERE id = " + std::to_string(a);
    std::string const other = "UPDATE c SET n = n + 1 WHERE id = " + std::to_string(b);
    // The text, the raises it asks for, and how it runs.
    std::string text = one;
    int64_t raises = 1;
    // A ROLLBACK is refused when it runs, after the statements before it:
    // nothing can be undone.
    bool refused = false;
    std::function<uint32_t()> call = [&] { return mSql->SqlExecute(Text(text)); };
    switch (s.Pick(9)) {
      case 0:
        text = "UPDATE c SET n = n + 1 WHERE id = ?";
        call = [&] { return mSql->SqlExecute(Text(text), LongBinds({a})); };
        break;
      case 1:
        text = "(prepared) UPDATE c SET n = n + 1 WHERE id = ?";
        call = [&] {
          s.raise->BindLong(1, a);
          return s.raise->SqlExecute();
        };
        break;
      case 2:
        text = "(two bind rows) UPDATE c SET n = n + 1 WHERE id = ?";
        raises = 2;
        call = [&] {
          smart_ptr<zsql::BindRows> rows(new zsql::BindRows());
          rows->AddItem(LongBinds({a}));
          rows->AddItem(LongBinds({b}));
          return mSql->SqlExecute(Text("UPDATE c SET n = n + 1 WHERE id = ?"), rows);
        };
        break;
      case 3:
        text = "(connection) " + one;
        call = [&] { return zsql::GetLocalConnection()->SqlExecute(Text(one)); };
        break;
      case 4:
        call = [&] {
          return static_cast<uint32_t>(mSql->SqlQueryEx(Text(text), 0, zsql::kCursor_Server,
                                                        zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr)
                                           ->get_AsULong());
        };
        break;
      case 5:
        text = one + "; " + other;
        raises = 2;
        break;
      case 6:
        text = "BEGIN TRANSACTION; " + one + "; COMMIT";
        break;
      case 7:
        text = "BEGIN TRANSACTION; " + one + "; ROLLBACK";
        refused = true;
        break;
      default:
        break;
    }
    uint32_t affected = 0;
    uint32_t const error =
        Run(s, text, refused ? std::set<uint32_t>{ERR_FEATURE_NOT_SUPPORTED} : std::set<uint32_t>{},
            [&] { affected = call(); });
    if (refused && !error) Note(s, text + " ran its ROLLBACK");
    if (!error && affected != raises)
      Note(s, text + " reported " + std::to_string(affected) + " rows instead of " + std::to_string(raises));
    std::lock_guard<std::mutex> guard(mLock);
    if (refused && error == ERR_FEATURE_NOT_SUPPORTED) {
      mRaises.low += raises;
      mRaises.high += raises;
    } else if (error) {
      // Stopped: the statements before the last may have run.
      mRaises.high += refused ? raises : raises - 1;
    } else {
      mRaises.low += raises;
      mRaises.high += raises;
    }
  }

  void ReadCounters(Session& s) {
    Raises before;
    {
      std::lock_guard<std::mutex> guard(mLock);
      before = mRaises;
    }
    // Through the index of n when there is one, a view, a query in FROM,
    // a grouping; and as a client's rows.
    static char const* const kReads[] = {
        "SELECT COUNT(*), SUM(n) FROM c", "SELECT COUNT(*), SUM(n) FROM c WHERE n >= 0",
        "SELECT COUNT(*), SUM(n) FROM vc", "SELECT COUNT(*), SUM(m) FROM (SELECT id, n + 0 AS m FROM c) q",
        "SELECT COUNT(*), SUM(g) FROM (SELECT id, SUM(n) AS g FROM c GROUP BY id) q"};
    std::string const text = kReads[s.Pick(5)];
    bool const client = s.Pick(3) == 0;
    std::string row;
    if (Run(s, text + (client ? " (client rows)" : ""), {}, [&] {
          row = client ? RowOf(mSql->SqlQuery(Text(text), zsql::kCursor_Client, zsql::kLock_NoLocks,
                                              zsql::kDirection_Random)
                                   ->get_AsCursor())
                       : Row(text);
        }))
      return;
    Raises after;
    {
      std::lock_guard<std::mutex> guard(mLock);
      after = mRaises;
    }
    size_t const bar = row.find('|');
    int64_t const sum = bar == std::string::npos ? -1 : std::stoll(row.substr(bar + 1));
    // Each other session may have one text of two raises done but not yet
    // counted.
    int64_t const unheard = 2 * (mSessions - 1);
    if (row.substr(0, bar) != std::to_string(kCounters) || sum < before.low || sum > after.high + unheard)
      Note(s, text + " read " + row + " between " + std::to_string(before.low) + " and " +
                  std::to_string(after.high + unheard));
  }

  // A transfer between two rows of p in one statement: a reader sees it
  // whole or not at all, so p always sums to 0.
  void Transfer(Session& s) {
    int32_t const from = 1 + s.Pick(kCounters);
    int32_t const to = 1 + (from + s.Pick(kCounters - 1)) % kCounters;
    std::string const amount = std::to_string(1 + s.Pick(5));
    std::string const text = "UPDATE p SET v = v + CASE WHEN id = " + std::to_string(from) + " THEN -" +
                             amount + " ELSE " + amount + " END WHERE id IN (" + std::to_string(from) + ", " +
                             std::to_string(to) + ")";
    uint32_t affected = 0;
    if (!Run(s, text, {}, [&] { affected = mSql->SqlExecute(Text(text)); }) && affected != 2)
      Note(s, text + " reported " + std::to_string(affected));
  }
  void ReadTransfers(Session& s) {
    std::string const text =
        s.Pick(2) ? "SELECT COUNT(*), SUM(v) FROM p" : "SELECT COUNT(*), SUM(v) FROM p WHERE v > -1000000";
    std::string row;
    if (!Run(s, text, {}, [&] { row = Row(text); }) && row != std::to_string(kCounters) + "|0")
      Note(s, text + " read " + row);
  }

  // The session's own rows of l, counted through the index of k, or by
  // their t.
  std::string OwnRows(Session const& s) const {
    int64_t sumK = 0;
    int64_t sumV = 0;
    for (auto const& [k, v] : s.rows) {
      sumK += k;
      sumV += v;
    }
    return s.rows.empty()
               ? "0|NULL|NULL"
               : std::to_string(s.rows.size()) + "|" + std::to_string(sumK) + "|" + std::to_string(sumV);
  }
  void ReadOwnRows(Session& s) {
    std::string const low = std::to_string(s.number * kKeySpan);
    std::string const high = std::to_string((s.number + 1) * kKeySpan - 1);
    std::string const text =
        s.Pick(2) ? "SELECT COUNT(*), SUM(k), SUM(v) FROM l WHERE k BETWEEN " + low + " AND " + high
                  : "SELECT COUNT(*), SUM(k), SUM(v) FROM l WHERE t = " + s.Name();
    std::string row;
    if (!Run(s, text, {}, [&] { row = Row(text); }) && row != OwnRows(s))
      Note(s, text + " read " + row + " instead of " + OwnRows(s));
  }

  void AddOwnRows(Session& s) {
    int const count = 1 + s.Pick(3);
    std::string text = "INSERT INTO l (k, t, v, s) VALUES ";
    std::vector<int64_t> keys;
    for (int i = 0; i < count; ++i) {
      int64_t const key = s.number * kKeySpan + s.nextKey++;
      keys.push_back(key);
      text += (i ? ", (" : "(") + std::to_string(key) + ", " + s.Name() + ", " + std::to_string(key) +
              ", 'r" + std::to_string(key) + "')";
    }
    uint32_t affected = 0;
    if (Run(s, text, {}, [&] { affected = mSql->SqlExecute(Text(text)); })) return;
    if (affected != static_cast<uint32_t>(count)) Note(s, text + " reported " + std::to_string(affected));
    for (int64_t key : keys) s.rows[key] = key;
  }

  // A random row of the session's own; none when it has none.
  int64_t OwnKey(Session& s) {
    if (s.rows.empty()) return -1;
    auto row = s.rows.begin();
    std::advance(row, s.Pick(static_cast<int32_t>(s.rows.size())));
    return row->first;
  }

  void ChangeOwnRows(Session& s) {
    int64_t const key = OwnKey(s);
    if (key < 0) return AddOwnRows(s);
    std::string const k = std::to_string(key);
    std::string text;
    std::vector<int64_t> touched;
    bool const erase = s.Pick(3) == 0;
    if (s.Pick(3) == 0) {
      // Every own row from the key on.
      text = std::string(erase ? "DELETE FROM l" : "UPDATE l SET v = v + 1") + " WHERE t = " + s.Name() +
             " AND k >= " + k;
      for (auto row = s.rows.find(key); row != s.rows.end(); ++row) touched.push_back(row->first);
    } else {
      text = std::string(erase ? "DELETE FROM l" : "UPDATE l SET v = v + 1") + " WHERE k = " + k;
      touched.push_back(key);
    }
    uint32_t affected = 0;
    if (Run(s, text, {}, [&] { affected = mSql->SqlExecute(Text(text)); })) return;
    if (affected != touched.size())
      Note(s,
           text + " reported " + std::to_string(affected) + " instead of " + std::to_string(touched.size()));
    for (int64_t one : touched)
      if (erase)
        s.rows.erase(one);
      else
        ++s.rows[one];
  }

  // A cursor that locks a counter's row for reading or writing, kept for a
  // few steps; another session's lock refuses it at once.
  void LockCounter(Session& s) {
    if (s.held) return ReleaseCounter(s);
    int32_t const id = 1 + s.Pick(kCounters);
    zsql::ELockType const kind = s.Pick(2) ? zsql::kLock_ReadWrite : zsql::kLock_ReadOnly;
    std::string const text = "SELECT id FROM c WHERE id = " + std::to_string(id);
    smart_ptr<zsql::I_Cursor> cursor;
    uint32_t const error = Run(
        s, text + (kind == zsql::kLock_ReadWrite ? " (write locks)" : " (read locks)"),
        {ERR_TABLE_RECORD_LOCKED},
        [&] { cursor = mSql->SqlSelect(Text(text), zsql::kCursor_Server, kind, zsql::kDirection_Random); });
    if (error) return;
    s.held = cursor;
    s.heldId = id;
    s.heldSteps = 1 + s.Pick(4);
  }
  void ReleaseCounter(Session& s) {
    std::string row;
    // The held cursor reads its row, whatever was changed in the columns.
    Run(s, "(held cursor) SELECT id FROM c WHERE id = " + std::to_string(s.heldId), {},
        [&] { row = RowOf(s.held); });
    if (row != std::to_string(s.heldId)) Note(s, "the held cursor read " + row);
    Run(s, "(release of the held cursor)", {}, [&] { s.held = nullptr; });
  }
  void LockEveryCounter(Session& s) {
    std::string const text = "SELECT id, n FROM c (read locks)";
    std::string row;
    Run(s, text, {ERR_TABLE_RECORD_LOCKED}, [&] {
      smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(Text("SELECT id, n FROM c"), zsql::kCursor_Server,
                                                         zsql::kLock_ReadOnly, zsql::kDirection_Random);
      if (!cursor || cursor->get_RecordCount() != kCounters)
        Note(s, text + " gave no " + std::to_string(kCounters) + " rows");
    });
  }

  // Indexes that any session makes or drops: what it finds is whatever the
  // others left.
  void ChangeSharedIndex(Session& s) {
    static char const* const kIndexes[][3] = {
        {"c_n", "c", "n"}, {"l_s", "l", "s"}, {"l_v", "l", "v"}, {"p_v", "p", "v"}};
    auto const& index = kIndexes[s.Pick(4)];
    std::string const on = std::string(index[0]) + " ON " + index[1];
    std::string const text = s.Pick(2) ? "CREATE INDEX " + on + " (" + index[2] + ")" : "DROP INDEX " + on;
    Run(s, text, {ERR_INDEX_EXISTS, ERR_CONSTRAINT_FIELD_ALREADY_INDEXED, ERR_INDEX_NOT_FOUND},
        [&] { Execute(text); });
  }

  // A column of the session's own in c, read back with its default.
  void ChangeOwnColumn(Session& s) {
    std::string const name = "x" + s.Name();
    if (s.column == Presence::kAbsent) {
      s.columnDefault = 1 + s.Pick(9);
      std::string const text =
          "ALTER TABLE c ADD COLUMN " + name + " LONG DEFAULT " + std::to_string(s.columnDefault);
      uint32_t const error = Run(s, text, {}, [&] { Execute(text); });
      if (error == ERR_INTERRUPT_QUERY) s.column = Presence::kUnknown;
      if (error) return;
      s.column = Presence::kPresent;
      std::string const read = "SELECT COUNT(*), SUM(" + name + ") FROM c";
      std::string const expected =
          std::to_string(kCounters) + "|" + std::to_string(kCounters * s.columnDefault);
      std::string row;
      if (!Run(s, read, {}, [&] { row = Row(read); }) && row != expected)
        Note(s, read + " read " + row + " instead of " + expected);
      return;
    }
    std::string const text = "ALTER TABLE c DROP COLUMN " + name;
    uint32_t const error = Run(s, text, {}, [&] { Execute(text); });
    s.column = error == ERR_INTERRUPT_QUERY ? Presence::kUnknown : error ? s.column : Presence::kAbsent;
  }
  void DropUnknownColumn(Session& s) {
    std::string const text = "ALTER TABLE c DROP COLUMN x" + s.Name();
    uint32_t const error = Run(s, text, {ERR_FIELD_NOT_FOUND}, [&] { Execute(text); });
    if (error != ERR_INTERRUPT_QUERY) s.column = Presence::kAbsent;
  }

  // A table of the session's own, made, filled, counted and dropped.
  void ChangeOwnTable(Session& s) {
    std::string const name = "o" + s.Name();
    if (s.table == Presence::kUnknown) {
      std::string const text = "DROP TABLE " + name;
      if (Run(s, text, {ERR_TABLE_NOT_FOUND}, [&] { Execute(text); }) != ERR_INTERRUPT_QUERY)
        s.table = Presence::kAbsent;
      return;
    }
    if (s.table == Presence::kAbsent) {
      std::string const text = "CREATE TABLE " + name + " (a LONG INDEXED, b VARCHAR(10))";
      uint32_t const error = Run(s, text, {}, [&] { Execute(text); });
      s.table = error == ERR_INTERRUPT_QUERY ? Presence::kUnknown : error ? s.table : Presence::kPresent;
      s.tableRows = 0;
      return;
    }
    switch (s.Pick(4)) {
      case 0: {
        std::string const text = "INSERT INTO " + name + " VALUES (1, 'a'), (2, 'b')";
        if (!Run(s, text, {}, [&] { Execute(text); })) s.tableRows += 2;
        return;
      }
      case 1: {
        // The query read for the rows locks them for reading (a text run for
        // its count locks so): a row another session locked for writing
        // refuses the whole INSERT.
        int32_t const copied = 1 + s.Pick(kCounters);
        std::string const text =
            "INSERT INTO " + name + " SELECT id, 'c' FROM c WHERE id <= " + std::to_string(copied);
        uint32_t added = 0;
        if (Run(s, text, {ERR_TABLE_RECORD_LOCKED}, [&] { added = mSql->SqlExecute(Text(text)); })) return;
        if (added != static_cast<uint32_t>(copied)) Note(s, text + " reported " + std::to_string(added));
        s.tableRows += copied;
        return;
      }
      case 2: {
        std::string const text = "SELECT COUNT(*) FROM " + name + " WHERE a > 0";
        std::string row;
        if (!Run(s, text, {}, [&] { row = Row(text); }) && row != std::to_string(s.tableRows))
          Note(s, text + " read " + row + " instead of " + std::to_string(s.tableRows));
        return;
      }
      default: {
        std::string const text = "DROP TABLE " + name;
        uint32_t const error = Run(s, text, {}, [&] { Execute(text); });
        s.table = error == ERR_INTERRUPT_QUERY ? Presence::kUnknown : error ? s.table : Presence::kAbsent;
        return;
      }
    }
  }

  // A table that any session makes, fills or drops.
  void ChangeSharedTable(Session& s) {
    std::string text;
    switch (s.Pick(3)) {
      case 0:
        text = "CREATE TABLE w (a LONG)";
        break;
      case 1:
        text = "INSERT INTO w (a) SELECT n FROM c WHERE id = 1";
        break;
      default:
        text = "DROP TABLE w";
        break;
    }
    Run(s, text, {ERR_TABLE_NAME_NOT_UNIQUE, ERR_TABLE_NOT_FOUND, ERR_TABLE_RECORD_LOCKED},
        [&] { Execute(text); });
  }

  void Cancel(Session& s) {
    Run(s, "(cancel)", {}, [&] { mSql->CancelQuery(); });
  }

  void Step(Session& s) {
    if (s.held && --s.heldSteps <= 0) return ReleaseCounter(s);
    if (s.column == Presence::kUnknown) return DropUnknownColumn(s);
    int32_t const pick = s.Pick(100);
    if (pick < 20) return RaiseCounters(s);
    if (pick < 27) return ReadCounters(s);
    if (pick < 32) return Transfer(s);
    if (pick < 35) return ReadTransfers(s);
    if (pick < 45) return AddOwnRows(s);
    if (pick < 55) return ChangeOwnRows(s);
    if (pick < 62) return ReadOwnRows(s);
    if (pick < 70) return LockCounter(s);
    if (pick < 73) return LockEveryCounter(s);
    if (pick < 79) return ChangeSharedIndex(s);
    if (pick < 84) return ChangeOwnColumn(s);
    if (pick < 90) return ChangeOwnTable(s);
    if (pick < 95) return ChangeSharedTable(s);
    if (mCancels) return Cancel(s);
    return RaiseCounters(s);
  }

  // ---- the run

  // Ends the process, naming the statements in flight, when no session
  // got on for the limit.
  void Watch() {
    int const limit = EnvironmentNumber("ZARQUINE_SESSION_HUNT_STALL_SECONDS", 120);
    int64_t seen = -1;
    auto since = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(mLock);
    while (!mThrough) {
      mWake.wait_for(guard, std::chrono::milliseconds(200));
      int64_t const progress = mProgress.load();
      if (progress != seen) {
        seen = progress;
        since = std::chrono::steady_clock::now();
        continue;
      }
      if (std::chrono::steady_clock::now() - since < std::chrono::seconds(limit)) continue;
      std::fprintf(stderr, "seed %u: no session got on for %d seconds; in flight:\n", GetParam(), limit);
      for (auto const& [number, text] : mInFlight)
        std::fprintf(stderr, "  session %d: %s\n", number,
                     text.empty() ? "(between statements)" : text.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    }
  }

  // The checks that hold once every session is through, and again after a
  // reopen.
  void CheckSettled(std::vector<Session> const& sessions, char const* when) {
    SCOPED_TRACE(when);
    std::string const sum = Row("SELECT COUNT(*), SUM(n) FROM c");
    int64_t const counted = std::stoll(sum.substr(sum.find('|') + 1));
    EXPECT_EQ(sum.substr(0, sum.find('|')), std::to_string(kCounters));
    EXPECT_GE(counted, mRaises.low) << sum;
    EXPECT_LE(counted, mRaises.high) << sum;
    EXPECT_EQ(Row("SELECT COUNT(*), SUM(n) FROM c WHERE n >= 0"), sum) << "the index of n";
    EXPECT_EQ(Row("SELECT COUNT(*), SUM(v) FROM p"), std::to_string(kCounters) + "|0");
    EXPECT_EQ(Row("SELECT COUNT(*), SUM(v) FROM p WHERE v > -1000000"), std::to_string(kCounters) + "|0");
    size_t rows = 0;
    for (Session const& s : sessions) {
      rows += s.rows.size();
      std::string const low = std::to_string(s.number * kKeySpan);
      std::string const high = std::to_string((s.number + 1) * kKeySpan - 1);
      EXPECT_EQ(Row("SELECT COUNT(*), SUM(k), SUM(v) FROM l WHERE t = " + s.Name()), OwnRows(s)) << s.Name();
      EXPECT_EQ(Row("SELECT COUNT(*), SUM(k), SUM(v) FROM l WHERE k BETWEEN " + low + " AND " + high),
                OwnRows(s))
          << s.Name();
      if (s.table == Presence::kPresent) {
        EXPECT_EQ(Row("SELECT COUNT(*) FROM o" + s.Name() + " WHERE a > 0"), std::to_string(s.tableRows));
      }
    }
    EXPECT_EQ(Row("SELECT COUNT(*) FROM l"), std::to_string(rows));
    EXPECT_EQ(Row("SELECT COUNT(*) FROM l WHERE s >= 'r'"), std::to_string(rows)) << "the index of s";
    for (char16_t const* name : {u"c", u"l"}) {
      StGlobalEngineLock lock;
      smart_ptr<I_Table> table = Kernel().get_Table(String(name));
      auto* kernel =
          table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
      ASSERT_TRUE(kernel);
      EXPECT_FALSE(kernel->get_HasRecordLocks())
          << "a lock outlived its cursor in " << String(name).getBufferUtf8();
    }
    EXPECT_EQ(Row("SELECT DIAGNOSE_DB()"), "1");
  }

  void Hunt() {
    uint32_t const seed = GetParam();
    mSessions = 2 + static_cast<int>(seed % 5);
    mCancels = seed % 3 == 0;
    int const steps = EnvironmentNumber("ZARQUINE_SESSION_HUNT_STEPS", 30);
    Execute("CREATE TABLE c (id LONG INDEXED, n LONG)");
    for (int32_t id = 1; id <= kCounters; ++id)
      Execute("INSERT INTO c VALUES (" + std::to_string(id) + ", 0)");
    Execute("CREATE VIEW vc AS SELECT id, n FROM c");
    Execute("CREATE TABLE p (id LONG INDEXED, v LONG)");
    Execute("INSERT INTO p SELECT id, 0 FROM c");
    Execute("CREATE TABLE l (k LLONG INDEXED, t LONG, v LLONG, s VARCHAR(20))");
    zsql::GetLocalConnection()->put_ActiveDatabase(mSql);
    if (mCancels) zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
    std::vector<Session> sessions(static_cast<size_t>(mSessions));
    for (int32_t i = 0; i < mSessions; ++i) {
      sessions[i].number = i + 1;
      sessions[i].random.seed(seed * 100 + static_cast<uint32_t>(i));
      sessions[i].raise = mSql->Create(String(u"UPDATE c SET n = n + 1 WHERE id = ?"));
      mInFlight[i + 1];
    }
    std::thread watchdog([this] { Watch(); });
    std::vector<std::thread> threads;
    for (Session& session : sessions)
      threads.emplace_back([this, &session, steps] {
        for (session.step = 1; session.step <= steps; ++session.step) Step(session);
        if (session.held) ReleaseCounter(session);
        session.raise = nullptr;
      });
    for (std::thread& thread : threads) thread.join();
    {
      std::lock_guard<std::mutex> guard(mLock);
      mThrough = true;
    }
    mWake.notify_all();
    watchdog.join();
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
    for (std::string const& fault : mFaults) ADD_FAILURE() << fault;
    CheckSettled(sessions, "when the sessions are through");
    {
      StGlobalEngineLock lock;
      Kernel().Close();
      Kernel().Open();
    }
    CheckSettled(sessions, "after a reopen");
  }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlDatabase> mSql;
  int mSessions = 0;
  bool mCancels = false;
  std::mutex mLock;
  std::condition_variable mWake;
  bool mThrough = false;
  std::atomic<int64_t> mProgress{0};
  std::map<int32_t, std::string> mInFlight;
  Raises mRaises;
  std::vector<std::string> mFaults;
};

TEST_P(RandomSessions, KeepEveryReportedChangeAndNoLock) {
  Hunt();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSessions, ::testing::ValuesIn(Seeds()),
                         [](::testing::TestParamInfo<uint32_t> const& seed) {
                           return "seed" + std::to_string(seed.param);
                         });

}  // namespace
}  // namespace random_sessions_test
}  // namespace tqr::test
