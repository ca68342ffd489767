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

#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr {
namespace keyvalue_crash_test {
namespace {

using Layout = test::CrashLayout;
using test::Joined;
using test::RowsOf;
using test::Sorted;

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
constexpr char kThen[] = "KEYVALUE zk UPSERT ('then' : 'x')";

using KeyValueCase = test::SweptStatement<kThen>;

using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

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

class KeyValueCrash : public test::SqlStatementCrash<KeyValueCase> {
 protected:
  char const* FileName() const override { return "stores.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override { sql.SqlExecute(String(FixtureText().c_str())); }
  std::string State(zsql::I_SqlDatabase& sql, bool, std::string&) override {
    return keyvalue_crash_test::State(sql);
  }
};

TEST_P(KeyValueCrash, EveryCrashLeavesTheStoresBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, KeyValueCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<KeyValueCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace keyvalue_crash_test
}  // namespace tqr
