// A sweep of one SQL statement (or text) over a disk that loses every write
// not yet synced. The fixture is made once a layout; the statement runs on
// it and is written and closed; after a crash at each write the database
// opens again through the SQL layer, its state read through SQL is all of
// the state before the statement or all of the state after it, and the next
// statement runs. A test derives from `SqlStatementCrash<Case>`, where Case
// holds `mText`, `mLayout`, `mMostCrashes`, `mThen` and `mFails`, and gives
// the fixture and what its state is made of.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
namespace test {

// The layouts the sweeps run their statements on: one file, four files, and
// four files in the other byte order.
inline constexpr CrashLayout kOneFile{"OneFile", kDscDatBlbInd};
inline constexpr CrashLayout kFourFiles{"FourFiles", kDsc_Dat_Blb_Ind};
inline constexpr CrashLayout kSwapped{"Swapped", kDsc_Dat_Blb_Ind, true};

// One statement (or text) of a sweep. `mThen` runs after each reopening and
// must work in the state before and in the state after; `mMostCrashes`
// spreads the crash points of a statement of many writes. A statement that
// `mFails` leaves the database as it was: its state after is the one before.
template <char const* kThen>
struct SweptStatement {
  char const* mName;
  std::string mText;
  CrashLayout mLayout;
  uint64_t mMostCrashes = 6;
  char const* mThen = kThen;
  bool mFails = false;
};

// A case by its name and the start of its text, as a failure names it.
template <typename Case>
void PrintCase(Case const& c, std::ostream* out) {
  *out << c.mName << " (" << c.mText.substr(0, 120) << ")";
}

template <char const* kThen>
void PrintTo(SweptStatement<kThen> const& c, std::ostream* out) {
  PrintCase(c, out);
}

inline std::vector<std::string> RowsOf(zsql::I_SqlDatabase& sql, std::string const& query) {
  smart_ptr<zsql::I_Cursor> cursor = sql.SqlSelect(String(query.c_str()));
  return cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
}

inline std::string Joined(std::vector<std::string> const& rows) {
  std::string text;
  for (std::string const& row : rows) text += row + "\n";
  return text;
}

inline std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

inline String StatementText(char const* text) {
  return String(text);
}
inline String StatementText(std::string const& text) {
  return String(text.c_str());
}

// The position of `field` among the columns SHOW COLUMNS lists, from 0.
inline size_t ColumnOf(std::vector<std::string> const& columns, std::string const& field) {
  for (size_t n = 0; n < columns.size(); ++n)
    if (columns[n].compare(0, field.size() + 1, field + "|") == 0) return n;
  return columns.size();
}

// The cell of a "|"-joined row at `column` (no value of the fixture holds a "|").
inline std::string CellOf(std::string const& row, size_t column) {
  size_t begin = 0;
  for (size_t n = 0; n < column; ++n) begin = row.find('|', begin) + 1;
  return row.substr(begin, row.find('|', begin) - begin);
}

// What a state is made of, read through SQL: the tables SHOW lists with
// their columns and indexes (each with its constraints) and every row, the
// triggers, procedures and sequences. With `lookUps`, `mismatch` gets what
// an index finds that the scan does not, or the other way round. The table
// `leftOut` is no part of the state.
inline std::string SchemaAndRowsState(zsql::I_SqlDatabase& sql, bool lookUps, std::string& mismatch,
                                      std::string const& leftOut = "") {
  std::vector<std::string> const tables =
      Sorted(RowsOf(sql,
                    "SELECT fld_name, fld_field_count, fld_record_count FROM (SHOW TABLES) AS x "
                    "WHERE fld_type = 'TABLE' AND fld_name <> '" +
                        leftOut + "'"));
  std::string state = Joined(tables);
  for (std::string const& listed : tables) {
    std::string const table = CellOf(listed, 0);
    std::vector<std::string> const columns = RowsOf(sql, "SHOW COLUMNS FROM " + table);
    std::vector<std::string> const indexes =
        Sorted(RowsOf(sql,
                      "SELECT fld_field_name, fld_name, fld_unique, fld_valid, fld_constraint_name FROM "
                      "(SHOW INDEXES FROM " +
                          table + ") AS x"));
    // Every column by its name: `*` leaves out the calculated ones. A BLOB
    // reads as its bytes, not its reference, which bytes written back after
    // a failed statement may change.
    std::string list = "RecID";
    std::string lengths;
    for (std::string const& column : columns) {
      std::string const name = CellOf(column, 0);
      bool const blob = CellOf(column, 1) == "BLOB";
      list += ", " + (blob ? "SUBSTR(" + name + ", 1, 40)" : name);
      if (blob) lengths += ", LENGTH(" + name + ")";
    }
    list += lengths;
    std::vector<std::string> const rows = RowsOf(sql, "SELECT " + list + " FROM " + table);
    state += "table " + table + "\n" + Joined(columns) + Joined(indexes) + Joined(rows);
    // Each index, asked for every value it holds, finds exactly the records
    // the scan finds holding it.
    for (std::string const& index : lookUps ? indexes : std::vector<std::string>{}) {
      std::string const field = CellOf(index, 0);
      size_t const column = ColumnOf(columns, field);
      if (column == columns.size()) continue;
      std::vector<std::string> scanned;
      for (std::string const& row : rows)
        if (std::string const value = CellOf(row, column + 1); value != "NULL")
          scanned.push_back(value + "|" + CellOf(row, 0));
      std::vector<std::string> const found =
          Sorted(RowsOf(sql, "SELECT d.v, t.RecID FROM (SELECT DISTINCT " + field + " AS v FROM " + table +
                                 ") AS d JOIN " + table + " t ON t." + field + " = d.v"));
      if (found != Sorted(scanned))
        mismatch += "index " + index + " of " + table + " finds\n" + Joined(found) +
                    "where the scan finds\n" + Joined(Sorted(scanned));
    }
  }
  state += Joined(Sorted(RowsOf(sql, "SHOW TRIGGERS")));
  state += Joined(Sorted(RowsOf(sql, "SHOW PROCEDURES")));
  state += Joined(Sorted(RowsOf(sql, "SHOW SEQUENCES")));
  return state;
}

template <class Case>
class SqlStatementCrash : public ::testing::TestWithParam<Case> {
 protected:
  // The database file's name on the crash disk.
  virtual char const* FileName() const = 0;
  // Runs the fixture's statements on a database just made.
  virtual void MakeFixture(zsql::I_SqlDatabase& sql) = 0;
  // The state, read through SQL. `storedIndexes`: the open did not roll
  // back, so the indexes are the ones stored, worth comparing with the rows;
  // `mismatch` gets what does not agree.
  virtual std::string State(zsql::I_SqlDatabase& sql, bool storedIndexes, std::string& mismatch) = 0;

  void ExpectEveryCrashLeavesTheStateBeforeOrAfter() {
    Base const& base = Prepared();
    mBefore = base.mState;
    ExpectEveryCrashLeavesOldOrNewState(
        mDisk, base.mImages, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); },
        this->GetParam().mMostCrashes);
  }

 private:
  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    CrashLayout const& layout = this->GetParam().mLayout;
    PlaceOnCrashDisk(Native(*sql), mDisk, FileName(), layout.mMode, layout.mSwapped);
    return sql;
  }
  static Database_imp& Native(zsql::I_SqlDatabase& sql) {
    return dynamic_cast<Database_imp&>(*sql.get_BaseDatabase());
  }

  // The fixture's files and their state, made once a layout.
  struct Base {
    CrashDisk::Images mImages;
    std::string mState;
  };
  Base const& Prepared() {
    static std::map<std::string, Base> bases;
    auto [it, made] = bases.try_emplace(this->GetParam().mLayout.mName);
    if (!made) return it->second;
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Create();
    MakeFixture(*sql);
    Native(*sql).Flush();
    Native(*sql).Close();
    sql = nullptr;
    mDisk.Restart();
    it->second.mImages = mDisk.Durable();
    mDisk.Load(it->second.mImages);
    sql = MakeDatabase();
    Native(*sql).Open();
    std::string mismatch;
    it->second.mState = State(*sql, true, mismatch);
    EXPECT_EQ(mismatch, "");
    Native(*sql).Close();
    return it->second;
  }

  void Transaction() {
    Case const& step = this->GetParam();
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Database_imp& native = Native(*sql);
    native.Open();
    bool failed = false;
    try {
      sql->SqlExecute(StatementText(step.mText));
    } catch (xException const&) {
      if (!step.mFails) throw;
      failed = true;
    }
    EXPECT_EQ(failed, step.mFails);
    native.Flush();
    native.Close();
  }

  // After crash k (0: none), "before", "after" or what was found instead.
  // The state without a crash is the state after.
  std::string Check(uint64_t crashAt) {
    Case const& step = this->GetParam();
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Database_imp& native = Native(*sql);
    try {
      native.Open();
    } catch (xException const& error) {
      return where + "does not open: " + error.what();
    }
    std::string state;
    std::string mismatch;
    std::string failure;
    try {
      // An open that rolled back made every index again from its records.
      state = State(*sql, !native.get_RolledBack(), mismatch);
      if (!native.get_Storage()->Diagnose(nullptr, kVerbose_None)) mismatch += "volumes do not check\n";
      mismatch += test::FileCountMismatch(native);
      try {
        sql->SqlExecute(String(step.mThen));
      } catch (xException const& error) {
        failure = std::string("the next statement fails: ") + error.what();
      }
      native.Close();
    } catch (xException const& error) {
      failure += std::string(" reading fails: ") + error.what();
    }
    if (!failure.empty()) return where + failure;
    if (!mismatch.empty()) return where + mismatch;
    if (crashAt == 0) {
      mAfter = state;
      if (step.mFails)
        return state == mBefore ? "after" : where + "the failed statement left changes:\n" + state;
      return state == mBefore ? where + "the statement changed nothing" : "after";
    }
    if (state == mBefore) return "before";
    if (state == mAfter) return "after";
    return where + "of neither state:\n" + state;
  }

  CrashDisk mDisk;
  std::string mBefore;
  std::string mAfter;
};

}  // namespace test
}  // namespace tqr
