// SET PROPERTY statements run on a disk that loses every write not yet
// synced: user-defined properties put, changed and removed on every kind of
// object, the database's date, key and name settings, and collations that
// reorder a table's index. Whatever write the crash falls on, the database
// opens again through the SQL layer with every object's properties SHOW
// PROPERTIES lists, the rows as its index orders and finds them and the pairs
// of a store of compound keys all of the state before the statement or all
// of the state after it, and the next statement runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr {
namespace property_crash_test {
namespace {

using test::Joined;
using test::RowsOf;

// "t" with an index over texts that differ by case and accent, a date column
// and a check; a view, a sequence, a type, a trigger and a store over it;
// user-defined properties on some of them.
constexpr char kFixture[] =
    "CREATE TABLE t (id LONG PRIMARY KEY, s VARCHAR(20), d DATE, CONSTRAINT ck CHECK (id > 0));"
    "CREATE INDEX ts ON t (s);"
    "INSERT INTO t VALUES (1, 'b', '01/02/2020'), (2, 'A', '03/04/2021'), (3, 'a', '05/06/2022'),"
    " (4, 'B', '07/08/2023'), (5, 'å', '09/10/2024'), (6, 'z', '11/12/2025');"
    "CREATE VIEW v AS SELECT id FROM t;"
    "CREATE SEQUENCE q START 5;"
    "CREATE TYPE e AS ENUM ('x', 'y');"
    "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW SET @x = 1;"
    "CREATE KEYVALUE kv WITH KEY (VARCHAR, LONG);"
    "KEYVALUE kv INSERT ('a.1' : 'one', 'b.2' : 'two');"
    "SET PROPERTY Note OF TABLE t TO 'old';"
    "SET PROPERTY Note OF FIELD t.s TO 'old';"
    "SET PROPERTY Gone OF SEQUENCE q TO 'x';"
    "SET PROPERTY Gone OF DATABASE TO 'x';";

// The statement each case runs after each reopening.
constexpr char kThen[] = "INSERT INTO t (id, s) VALUES (100, 'then')";

using PropertyCase = test::SweptStatement<kThen>;

using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

PropertyCase const kCases[] = {
    {"UserPropertiesOfEveryKind",
     "SET PROPERTY Note, Added OF TABLE t TO 'new', 'more'; SET PROPERTY Note OF FIELD t.s TO 'new';"
     " SET PROPERTY Gone OF SEQUENCE q TO NULL; SET PROPERTY Note OF SEQUENCE q TO 'q';"
     " SET PROPERTY Note OF TABLE v TO 'v'; SET PROPERTY Note OF TYPE e TO 'e';"
     " SET PROPERTY Note OF TRIGGER tr TO 'tr'; SET PROPERTY Note OF CONSTRAINT t.ck TO 'ck';"
     " SET PROPERTY Gone, Note OF DATABASE TO NULL, 'db'",
     kOneFile},
    {"DateSettings",
     "SET PROPERTY DateTimeFormat, DateSeparator, TimeSeparator, CenturyBound, Century1 OF DATABASE TO "
     "'kYMD', '-', '.', 30, 1800",
     kFourFiles},
    {"KeyDelimiterAndNameCase", "SET PROPERTY KeyDelimiter, IdentsCaseSensitive OF DATABASE TO ';', 1",
     kSwapped},
    {"SchemaVersion", "SET PROPERTY SchemaVersion OF DATABASE TO 9", kOneFile},
    // A new strength or locale reorders the index over "s".
    {"TableStrength", "SET PROPERTY Strength OF TABLE t TO 'kPrimary'", kFourFiles},
    {"FieldLocaleAndCaseOrder", "SET PROPERTY LocaleName, CaseFirst OF FIELD t.s TO 'sv', 'kUpperFirst'",
     kOneFile},
    {"DatabaseStrength", "SET PROPERTY Strength, LocaleName OF DATABASE TO 'kSecondary', 'de'", kSwapped},
    // Rows inserted while the index does not follow them, then the index
    // made to follow again.
    {"IndexChangesOffAndOn",
     "SET PROPERTY IndexChanges OF TABLE t TO 0; INSERT INTO t VALUES (7, 'a', '01/01/2000'), (8, 'c', "
     "'01/01/2000'); SET PROPERTY IndexChanges OF TABLE t TO 1",
     kFourFiles},
};

// The rows of a SHOW PROPERTIES, less those that count the file's bytes or
// its schema's changes, which a rolled-back change may leave moved.
std::string PropertiesOf(zsql::I_SqlDatabase& sql, std::string const& object) {
  return "properties of " + object + "\n" +
         Joined(RowsOf(sql,
                       "SELECT fld_name, fld_prop_value, fld_isReadOnly FROM (SHOW PROPERTIES OF " + object +
                           ") AS x WHERE fld_name NOT IN ('Size', 'IndexSize', 'SchemaChangesCounter')"));
}

// What a state is made of, read through SQL: each object's properties, the
// rows in the order of "s" and those its index finds for one text, and the
// store's pairs.
std::string State(zsql::I_SqlDatabase& sql) {
  std::string state;
  for (char const* object : {"DATABASE", "TABLE t", "FIELD t.s", "FIELD t.d", "TABLE v", "SEQUENCE q",
                             "TYPE e", "TRIGGER tr", "CONSTRAINT t.ck"})
    state += PropertiesOf(sql, object);
  state += Joined(RowsOf(sql, "SELECT id, s, d FROM t ORDER BY s, id"));
  state += Joined(RowsOf(sql, "SELECT id FROM t WHERE s = 'a' ORDER BY id"));
  state += Joined(RowsOf(sql, "KEYVALUE kv GET (ALL)"));
  return state;
}

class PropertyCrash : public test::SqlStatementCrash<PropertyCase> {
 protected:
  char const* FileName() const override { return "properties.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override { sql.SqlExecute(String(kFixture)); }
  std::string State(zsql::I_SqlDatabase& sql, bool, std::string&) override {
    return property_crash_test::State(sql);
  }
};

TEST_P(PropertyCrash, EveryCrashLeavesThePropertiesBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, PropertyCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<PropertyCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace property_crash_test
}  // namespace tqr
