// Statements over a table of 300 columns run on a disk that loses every
// write not yet synced: the table dropped (alone, or with a table made in
// the segments it freed before the commit), a column of it dropped, added
// or converted, or a table as wide made beside it. Each frees or makes
// hundreds of files in one statement, whose journal reaches the disk once
// for all of them. Whatever write the crash falls on, the database opens
// again through the SQL layer with the tables, their columns and rows all of
// the state before the statement or all of the state after it, and the next
// statement runs. The crashes are spread over the wide table's writes; over
// a table of 12 columns they fall on every write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr {
namespace wide_table_crash_test {
namespace {

using test::Joined;
using test::RowsOf;
using test::Sorted;

// "kept", made first, and "wide" of `columns` columns behind it at the end
// of every volume: an indexed number, numbers, texts of a VARCHAR and a TEXT
// column, three rows.
std::string FixtureText(int columns) {
  std::string text =
      "CREATE TABLE kept (k LONG PRIMARY KEY, s VARCHAR(20));"
      "INSERT INTO kept VALUES (1, 'one'), (2, 'two');"
      "CREATE TABLE wide (id LONG PRIMARY KEY";
  for (int i = 1; i < columns - 2; ++i) text += ", c" + std::to_string(i) + " LONG";
  text += ", v VARCHAR(20), t TEXT); CREATE INDEX wide_c7 ON wide (c7);";
  std::string const middle = "c" + std::to_string(columns / 2);
  std::string const last = "c" + std::to_string(columns - 3);
  for (int row = 1; row <= 3; ++row) {
    std::string const n = std::to_string(row);
    text += "INSERT INTO wide (id, c1, c7, " + middle + ", " + last + ", v, t) VALUES (" + n + ", " + n +
            "1, " + n + "7, " + n + "50, " + n + "97, 'v" + n + "', '" +
            std::string(row * 40, static_cast<char>('a' + row)) + "');";
  }
  return text;
}

// The wide table dropped and, before the commit, a table of `columns`
// columns made in the segments it freed.
std::string DropThenCreateText(int columns) {
  std::string text = "DROP TABLE wide; CREATE TABLE fresh (id LONG PRIMARY KEY";
  for (int i = 1; i < columns - 2; ++i) text += ", f" + std::to_string(i) + " LONG";
  return text + ", v VARCHAR(20), t TEXT); INSERT INTO fresh (id, f1, t) VALUES (1, 2, 'fresh')";
}

// A table of `columns` columns made behind the others, BOOLEAN but its key:
// each column is indexed, so each makes two files.
std::string CreateText(int columns) {
  std::string text = "CREATE TABLE more (id LONG PRIMARY KEY";
  for (int i = 1; i < columns; ++i) text += ", b" + std::to_string(i) + " BOOLEAN";
  return text + ")";
}

constexpr char kThen[] = "INSERT INTO kept VALUES (9, 'then')";
constexpr int kColumns = 300;

using WideCase = test::SweptStatement<kThen>;

using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

WideCase const kCases[] = {
    {"DropTable", "DROP TABLE wide", kOneFile, 8},
    {"DropTable", "DROP TABLE wide", kFourFiles, 8},
    {"DropTable", "DROP TABLE wide", kSwapped, 8},
    {"DropColumn", "ALTER TABLE wide DROP COLUMN c150", kFourFiles},
    {"DropIndexedColumn", "ALTER TABLE wide DROP COLUMN c7", kOneFile},
    {"AddColumn", "ALTER TABLE wide ADD extra LONG DEFAULT 4", kSwapped},
    {"ModifyColumn", "ALTER TABLE wide MODIFY c297 DOUBLE", kOneFile},
    {"DropTableThenCreateInItsSegments", DropThenCreateText(60), kOneFile, 8},
    {"DropTableThenCreateInItsSegments", DropThenCreateText(60), kSwapped, 8},
    {"CreateTable", CreateText(kColumns), kOneFile, 8},
    {"CreateTable", CreateText(kColumns), kSwapped, 8},
};

// What a state is made of, read through SQL: the tables SHOW lists, each
// with its columns, its indexes and every row.
std::string State(zsql::I_SqlDatabase& sql) {
  std::vector<std::string> const tables = Sorted(RowsOf(
      sql,
      "SELECT fld_name, fld_field_count, fld_record_count FROM (SHOW TABLES) AS x WHERE fld_type = 'TABLE'"));
  std::string state = Joined(tables);
  for (std::string const& listed : tables) {
    std::string const table = listed.substr(0, listed.find('|'));
    state += "table " + table + "\n" + Joined(RowsOf(sql, "SHOW COLUMNS FROM " + table)) +
             Joined(Sorted(RowsOf(
                 sql, "SELECT fld_field_name, fld_name FROM (SHOW INDEXES FROM " + table + ") AS x"))) +
             Joined(RowsOf(sql, "SELECT RecID, * FROM " + table));
  }
  return state;
}

class WideTableCrash : public test::SqlStatementCrash<WideCase> {
 protected:
  char const* FileName() const override { return "wide.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override {
    sql.SqlExecute(String(FixtureText(kColumns).c_str()));
  }
  std::string State(zsql::I_SqlDatabase& sql, bool, std::string&) override {
    return wide_table_crash_test::State(sql);
  }
};

TEST_P(WideTableCrash, EveryCrashLeavesTheStateBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, WideTableCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<WideCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

// The same statements over a table of 12 columns, crashed at every write.
constexpr char kNarrowThen[] = "INSERT INTO kept VALUES (8, 'then')";
constexpr int kNarrowColumns = 12;

using NarrowCase = test::SweptStatement<kNarrowThen>;

NarrowCase const kNarrowCases[] = {
    {"DropTable", "DROP TABLE wide", kOneFile, 0},
    {"DropTableThenCreateInItsSegments", DropThenCreateText(6), kSwapped, 0},
    {"DropColumn", "ALTER TABLE wide DROP COLUMN c6", kSwapped, 0},
    {"AddColumn", "ALTER TABLE wide ADD extra LONG DEFAULT 4", kOneFile, 0},
    {"CreateTable", CreateText(kNarrowColumns), kFourFiles, 0},
};

class NarrowTableCrash : public test::SqlStatementCrash<NarrowCase> {
 protected:
  char const* FileName() const override { return "narrow.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override {
    sql.SqlExecute(String(FixtureText(kNarrowColumns).c_str()));
  }
  std::string State(zsql::I_SqlDatabase& sql, bool, std::string&) override {
    return wide_table_crash_test::State(sql);
  }
};

TEST_P(NarrowTableCrash, EveryCrashLeavesTheStateBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, NarrowTableCrash, ::testing::ValuesIn(kNarrowCases),
                         [](::testing::TestParamInfo<NarrowCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace wide_table_crash_test
}  // namespace tqr
