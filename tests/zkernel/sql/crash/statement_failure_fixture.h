// The fixture of the sweeps that make one disk operation fail while a
// session goes on, and what a failure names of a state it did not find.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "support/error_of.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr::test {

// "parent" (a primary key, a UNIQUE text, an indexed text, a TEXT and a
// BLOB, some over a page) with a trigger noting each update in "audit";
// "child", whose rows go with their parent, with an indexed number and an
// indexed calculated column; "incoming", the rows a MERGE brings; the view
// "totals", the sequence "ids" and the procedure "restock", which changes
// a parent's children and notes it in "audit". "later" takes the statement
// run after the failure, and is no part of the state.
inline std::string FixtureText() {
  std::string text =
      "CREATE TABLE parent (id LONG PRIMARY KEY, code VARCHAR(12) UNIQUE, name VARCHAR(40), note TEXT, "
      "payload BLOB);"
      "CREATE INDEX parent_name ON parent (name);"
      "CREATE TABLE child (id LONG PRIMARY KEY, pid LONG REFERENCES parent (id) ON DELETE CASCADE, "
      "qty LONG, label VARCHAR(60), twice LONG METHOD('qty * 2') INDEXED);"
      "CREATE INDEX child_qty ON child (qty);"
      "CREATE TABLE audit (n LONG, what VARCHAR(20));"
      "CREATE TRIGGER parent_changed AFTER UPDATE ON parent FOR EACH ROW "
      "INSERT INTO audit VALUES (NEW.id, 'changed');"
      "CREATE TABLE incoming (id LONG, code VARCHAR(12), name VARCHAR(40));"
      "CREATE TABLE later (n LONG);"
      "CREATE SEQUENCE ids START 100;"
      "CREATE VIEW totals AS SELECT pid, SUM(qty) AS total FROM child GROUP BY pid;"
      "INSERT INTO parent VALUES ";
  for (int id = 1; id <= 6; ++id) {
    std::string const n = std::to_string(id);
    std::string const note = id % 3 == 2 ? std::string(5000, static_cast<char>('a' + id)) : "note " + n;
    std::string const payload = id == 3 ? "REPEAT('b', 3000)" : id % 2 == 0 ? "NULL" : "'bytes " + n + "'";
    text += (id > 1 ? ", (" : "(") + n + ", 'P" + n + "', 'name " + std::to_string(id % 3) + "', '" + note +
            "', " + payload + ")";
  }
  text += "; INSERT INTO child (id, pid, qty, label) VALUES ";
  for (int id = 1; id <= 18; ++id) {
    std::string const n = std::to_string(id);
    text += (id > 1 ? ", (" : "(") + n + ", " + std::to_string((id - 1) / 3 + 1) + ", " +
            (id % 7 == 0 ? std::string("NULL") : std::to_string(id % 5)) + ", 'label " + n + "')";
  }
  text +=
      "; INSERT INTO audit VALUES (0, 'made');"
      "INSERT INTO incoming VALUES (2, 'P2', 'merged 2'), (30, 'P30', 'new 30'), (31, 'P31', 'new 31');"
      "CREATE PROCEDURE restock(p LONG, q LONG) BEGIN UPDATE child SET qty = qty + q WHERE pid = p; "
      "INSERT INTO audit VALUES (p, 'restock'); END";
  return text;
}

// The fixture's state: the tables, their rows and indexes, the view's rows.
inline std::string FixtureStateOf(zsql::I_SqlDatabase& sql, std::string& mismatch) {
  return SchemaAndRowsState(sql, true, mismatch, "later") +
         Joined(RowsOf(sql, "SELECT * FROM totals ORDER BY pid"));
}

// The lines of `wanted` that `got` lacks and those it has besides, each set
// in order: what a failure names.
inline std::string Difference(std::string const& wanted, std::string const& got) {
  auto lines = [](std::string const& text) {
    std::multiset<std::string> set;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
      set.insert(text.substr(begin, end - begin));
    return set;
  };
  std::multiset<std::string> const a = lines(wanted);
  std::multiset<std::string> const b = lines(got);
  std::string text;
  for (std::string const& line : a)
    if (!b.count(line)) text += "- " + line.substr(0, 160) + "\n";
  for (std::string const& line : b)
    if (!a.count(line)) text += "+ " + line.substr(0, 160) + "\n";
  return text;
}

// What the sweeps share: the fixture's database on the disk, its files and
// state made once a layout, the state a reopening finds, and the checks of
// a session that met a failure.
class FailureSweep {
 protected:
  explicit FailureSweep(char const* fileName) : mFileName(fileName) {}
  virtual ~FailureSweep() = default;
  virtual CrashLayout const& Layout() const = 0;

  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    PlaceOnCrashDisk(Native(*sql), mDisk, mFileName, Layout().mMode, Layout().mSwapped);
    return sql;
  }
  static Database_imp& Native(zsql::I_SqlDatabase& sql) {
    return dynamic_cast<Database_imp&>(*sql.get_BaseDatabase());
  }
  static std::string Hex(uint32_t error) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", error);
    return text;
  }

  struct Base {
    CrashDisk::Images mImages;
    std::string mState;
  };
  Base const& Prepared() {
    // The sweeps share one program: their files differ by name.
    static std::map<std::string, Base> bases;
    auto [it, made] = bases.try_emplace(std::string(mFileName) + " " + Layout().mName);
    if (!made) return it->second;
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Create();
    sql->SqlExecute(String(FixtureText().c_str()));
    Native(*sql).Close();
    sql = nullptr;
    mDisk.Restart();
    it->second.mImages = mDisk.Durable();
    it->second.mState = Reopened();
    return it->second;
  }

  // The state after opening the files the disk holds, or what is wrong;
  // `later` takes the rows of "later".
  std::string Reopened(std::string* later = nullptr) {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Database_imp& native = Native(*sql);
    if (uint32_t const error = ErrorOf([&] { native.Open(); })) return "does not open: " + Hex(error);
    std::string mismatch;
    std::string state;
    uint32_t const error = ErrorOf([&] {
      state = FixtureStateOf(*sql, mismatch);
      if (Joined(RowsOf(*sql, "SELECT DIAGNOSE_DB()")) != "1\n") mismatch += "DIAGNOSE_DB fails\n";
      if (later) *later = Joined(RowsOf(*sql, "SELECT * FROM later"));
      native.Close();
    });
    if (error) return "reading fails: " + Hex(error);
    return mismatch.empty() ? state : "indexes disagree:\n" + mismatch;
  }

  // What the session shows after its statement met a failure, and what
  // comes of the statement run next, its flush and the close.
  struct SessionAfter {
    bool mRefusing = false;
    uint32_t mLaterError = 0;
    uint32_t mLaterFlushError = 0;
    uint32_t mCloseError = 0;
  };
  // Adds to `problems` what does not hold: the session reads `wanted` (the
  // state after a statement that succeeded, before one that failed) unless
  // it refuses commits, when it may hold anything until opened again; a
  // refusing session commits and closes nothing; another goes on.
  SessionAfter CheckSession(zsql::I_SqlDatabase& sql, uint32_t statementError, std::string const& wanted,
                            std::string& problems) {
    Database_imp& native = Native(sql);
    SessionAfter session;
    session.mRefusing = native.get_Storage()->get_RefusesCommits();
    std::string mismatch;
    std::string state;
    uint32_t const readError = ErrorOf([&] { state = FixtureStateOf(sql, mismatch); });
    if (!session.mRefusing) {
      if (readError) problems += "the session cannot read its tables: " + Hex(readError) + "\n";
      if (!mismatch.empty()) problems += "in the session:\n" + mismatch;
      if (!readError && state != wanted)
        problems += std::string("the session does not read the state ") +
                    (statementError == 0 ? "after" : "before") + ":\n" + Difference(wanted, state);
    }
    session.mLaterError = ErrorOf([&] { sql.SqlExecute(String("INSERT INTO later VALUES (1)")); });
    session.mLaterFlushError = ErrorOf([&] { native.Flush(); });
    if (session.mRefusing && session.mLaterFlushError == 0) problems += "a refusing database committed\n";
    if (!session.mRefusing && (session.mLaterError || session.mLaterFlushError))
      problems += "the next statement fails: " + Hex(session.mLaterError) + ", its flush " +
                  Hex(session.mLaterFlushError) + "\n";
    session.mCloseError = ErrorOf([&] { native.Close(); });
    if (session.mRefusing && session.mCloseError == 0) problems += "a refusing database closed\n";
    return session;
  }

  CrashDisk mDisk;

 private:
  char const* mFileName;
};

}  // namespace tqr::test
