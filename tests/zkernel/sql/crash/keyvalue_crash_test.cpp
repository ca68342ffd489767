// KEYVALUE and sequence statements run on a disk that loses every write not
// yet synced: pairs put, changed and deleted in stores of the database, of a
// table and of compound keys, stores made, made anew and dropped, a table's
// rows deleted with their pairs, numbers drawn from sequences that stop or
// cycle, then written and closed. Whatever write the crash falls on, the
// database opens again through the SQL layer with the stores SHOW lists,
// every pair of each and the sequences all of the state before the
// statement or all of the state after it, and the next statement runs.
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
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
namespace keyvalue_crash_test {
namespace {

using Layout = test::CrashLayout;

// Values of every third pair are longer than a segment.
std::string PairValue(int n) {
  return n % 3 == 0 ? std::string(5000, static_cast<char>('a' + n % 26)) : "value " + std::to_string(n);
}

// "t" with five records; "kv", a store of text keys; "ck", a store of
// (LONG, VARCHAR) keys; "notes", the store of "t"'s records; "zk", a
// compressed store; "up", a sequence one number before its end, "round",
// one that counts down and cycles, and "done", one that has no number to
// give.
std::string FixtureText() {
  std::string text = "CREATE TABLE t (id LONG PRIMARY KEY); INSERT INTO t VALUES (1), (2), (3), (4), (5);";
  text += "CREATE KEYVALUE kv; KEYVALUE kv INSERT (";
  for (int n = 1; n <= 24; ++n)
    text += (n > 1 ? ", 'k" : "'k") + std::to_string(n) + "' : '" + PairValue(n) + "'";
  text += "); CREATE KEYVALUE ck WITH KEY (LONG, VARCHAR); KEYVALUE ck INSERT (";
  for (int n = 1; n <= 18; ++n)
    text += (n > 1 ? ", '" : "'") + std::to_string(n % 4) + ".part" + std::to_string(n) + "' : '" +
            PairValue(n) + "'";
  text += "); CREATE KEYVALUE notes FOR TABLE t; KEYVALUE notes OF TABLE t INSERT (";
  for (int n = 1; n <= 10; ++n)
    text += (n > 1 ? ", '" : "'") + std::to_string((n - 1) % 5 + 1) + ".note" + std::to_string(n) + "' : '" +
            PairValue(n) + "'";
  text +=
      "); CREATE COMPRESSED KEYVALUE zk; KEYVALUE zk INSERT ('z1' : '" + PairValue(3) + "', 'z2' : 'two');";
  text +=
      "CREATE SEQUENCE up MINVALUE 1 MAXVALUE 3 START 2; CREATE SEQUENCE round INCREMENT -2 MINVALUE -3 "
      "MAXVALUE 3 CYCLE; CREATE SEQUENCE done MINVALUE 1 MAXVALUE 1;";
  return text;
}

std::string const kLongValue(7000, 'L');

// The statement most cases run after each reopening: a pair no case has.
constexpr char const* kThen = "KEYVALUE zk UPSERT ('then' : 'x')";

// One statement of a sweep. `mThen` runs after each reopening and must work
// in the state before and in the state after; `mMostCrashes` spreads the
// crash points of a statement of many writes. A statement that `mFails`
// leaves the database as it was: its state after is the one before.
struct KeyValueCase {
  char const* mName;
  std::string mText;
  Layout mLayout;
  uint64_t mMostCrashes = 6;
  char const* mThen = kThen;
  bool mFails = false;
};

void PrintTo(KeyValueCase const& c, std::ostream* out) {
  *out << c.mName << " (" << c.mText.substr(0, 120) << ")";
}

constexpr Layout kOneFile{"OneFile", kDscDatBlbInd};
constexpr Layout kFourFiles{"FourFiles", kDsc_Dat_Blb_Ind};
constexpr Layout kSwapped{"Swapped", kDsc_Dat_Blb_Ind, true};

KeyValueCase const kCases[] = {
    {"InsertPairs", "KEYVALUE kv INSERT ('n1' : 'one', 'n2' : '" + kLongValue + "', 'n3' : 'three')",
     kOneFile},
    {"UpdateToALongValue", "KEYVALUE kv UPDATE ('k1' : '" + kLongValue + "', 'k3' : 'short')", kFourFiles},
    {"UpsertCompoundKeys", "KEYVALUE ck UPSERT ('1.part1' : 'changed', '9.new' : '" + kLongValue + "')",
     kSwapped},
    {"DeleteKeys", "KEYVALUE kv DELETE ('k2', 'k3', 'k24', 'missing')", kOneFile},
    {"DeleteAll", "KEYVALUE kv DELETE (ALL)", kOneFile},
    {"DeleteAllOfCompoundKeys", "KEYVALUE ck DELETE (ALL)", kFourFiles},
    {"DeleteByMask", "KEYVALUE ck DELETE LIKE ('1')", kSwapped},
    {"DeleteByPattern", "KEYVALUE kv DELETE RLIKE ('^k1')", kFourFiles},
    {"InsertForARecord", "KEYVALUE notes OF TABLE t INSERT ('more' : '" + kLongValue + "') FOR RECORD 4",
     kOneFile},
    {"DeleteRecordsWithTheirPairs", "DELETE FROM t WHERE id <= 2", kFourFiles},
    {"CreateStore", "CREATE KEYVALUE fresh WITH KEY (LONG, LONG)", kOneFile},
    {"CreateOrReplace", "CREATE OR REPLACE KEYVALUE kv", kFourFiles},
    {"CreateOrReplaceWithAnotherKey", "CREATE OR REPLACE KEYVALUE ck WITH KEY (VARCHAR)", kOneFile},
    {"DropStore", "DROP KEYVALUE ck", kSwapped},
    {"DropTableStore", "DROP KEYVALUE notes OF TABLE t", kOneFile},
    // A key met twice half way through the list: the pairs put before it go back.
    {"FailingInsert", "KEYVALUE kv INSERT ('n1' : '" + kLongValue + "', 'n2' : 'two', 'k5' : 'again')",
     kOneFile, 6, kThen, true},
    {"NextvalAtTheEnd", "SELECT NEXTVAL('up')", kOneFile},
    {"NextvalCyclingRound",
     "SELECT NEXTVAL('round'), NEXTVAL('round'), NEXTVAL('round'), NEXTVAL('round'), NEXTVAL('round')",
     kFourFiles},
    {"Setval", "SELECT SETVAL('round', -3)", kSwapped},
    {"CreateSequence", "CREATE SEQUENCE fresh INCREMENT -5 START 40", kOneFile},
    {"DropSequence", "DROP SEQUENCE round", kFourFiles},
    // A sequence that has no number left refuses the second row, whose
    // record goes back with the first.
    {"NextvalPastTheEnd", "INSERT INTO t VALUES (6), (NEXTVAL('done'))", kOneFile, 6, kThen, true},
    {"FailingUpdate", "KEYVALUE ck UPDATE ('1.part1' : '" + kLongValue + "', '7.none' : 'x')", kFourFiles, 6,
     kThen, true},
};

std::vector<std::string> RowsOf(zsql::I_SqlDatabase& sql, std::string const& query) {
  smart_ptr<zsql::I_Cursor> cursor = sql.SqlSelect(String(query.c_str()));
  return cursor ? test::CursorTextRows(*cursor) : std::vector<std::string>{};
}

std::string Joined(std::vector<std::string> const& rows) {
  std::string text;
  for (std::string const& row : rows) text += row + "\n";
  return text;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// What a state is made of, read through SQL: the stores SHOW lists, every
// pair of each, the rows of "t" and the sequences.
std::string State(zsql::I_SqlDatabase& sql) {
  std::vector<std::string> const stores = Sorted(
      RowsOf(sql, "SELECT fld_name, fld_type, fld_owner_name, fld_keystructure FROM (SHOW KEYVALUES) AS x"));
  std::string state = Joined(stores) + Joined(RowsOf(sql, "SELECT RecID, id FROM t"));
  for (std::string const& listed : stores) {
    std::string const name = listed.substr(0, listed.find('|'));
    std::string const owner = name == "notes" ? " OF TABLE t" : "";
    state += "store " + name + "\n" + Joined(RowsOf(sql, "KEYVALUE " + name + owner + " GET (ALL)"));
  }
  return state + Joined(Sorted(RowsOf(sql, "SHOW SEQUENCES")));
}

class KeyValueCrash : public ::testing::TestWithParam<KeyValueCase> {
 protected:
  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Layout const& layout = GetParam().mLayout;
    test::PlaceOnCrashDisk(Native(*sql), mDisk, "stores.zdb", layout.mMode, layout.mSwapped);
    return sql;
  }
  static Database_imp& Native(zsql::I_SqlDatabase& sql) {
    return dynamic_cast<Database_imp&>(*sql.get_BaseDatabase());
  }

  // The fixture's files and their state, made once a layout.
  struct Base {
    test::CrashDisk::Images mImages;
    std::string mState;
  };
  Base const& Prepared() {
    static std::map<std::string, Base> bases;
    auto [it, made] = bases.try_emplace(GetParam().mLayout.mName);
    if (!made) return it->second;
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Create();
    sql->SqlExecute(String(FixtureText().c_str()));
    Native(*sql).Flush();
    Native(*sql).Close();
    sql = nullptr;
    mDisk.Restart();
    it->second.mImages = mDisk.Durable();
    mDisk.Load(it->second.mImages);
    sql = MakeDatabase();
    Native(*sql).Open();
    it->second.mState = State(*sql);
    Native(*sql).Close();
    return it->second;
  }

  void Transaction() {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Database_imp& native = Native(*sql);
    native.Open();
    bool failed = false;
    try {
      sql->SqlExecute(String(GetParam().mText.c_str()));
    } catch (xException const&) {
      if (!GetParam().mFails) throw;
      failed = true;
    }
    EXPECT_EQ(failed, GetParam().mFails);
    native.Flush();
    native.Close();
  }

  // After crash k (0: none), "before", "after" or what was found instead.
  // The state without a crash is the state after.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Database_imp& native = Native(*sql);
    try {
      native.Open();
    } catch (xException const& error) {
      return where + "does not open: " + error.what();
    }
    std::string state;
    std::string failure;
    try {
      state = State(*sql);
      if (!native.get_Storage()->Diagnose(nullptr, kVerbose_None)) failure += "volumes do not check\n";
      try {
        sql->SqlExecute(String(GetParam().mThen));
      } catch (xException const& error) {
        failure += std::string("the next statement fails: ") + error.what();
      }
      native.Close();
    } catch (xException const& error) {
      failure += std::string(" reading fails: ") + error.what();
    }
    if (!failure.empty()) return where + failure;
    if (crashAt == 0) {
      mAfter = state;
      if (GetParam().mFails)
        return state == mBefore ? "after" : where + "the failed statement left changes:\n" + state;
      return state == mBefore ? where + "the statement changed nothing" : "after";
    }
    if (state == mBefore) return "before";
    if (state == mAfter) return "after";
    return where + "of neither state:\n" + state;
  }

  test::CrashDisk mDisk;
  std::string mBefore;
  std::string mAfter;
};

TEST_P(KeyValueCrash, EveryCrashLeavesTheStoresBeforeOrAfter) {
  Base const& base = Prepared();
  mBefore = base.mState;
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, base.mImages, [&] { Transaction(); }, [&](uint64_t k) { return Check(k); },
      GetParam().mMostCrashes);
}

INSTANTIATE_TEST_SUITE_P(Statements, KeyValueCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<KeyValueCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace keyvalue_crash_test
}  // namespace tqr
