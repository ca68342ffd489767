// SQL statements run on a disk that loses every write not yet synced: a
// table definition, its indexes and rows changed by one statement (or one
// text of several), then written and closed. Whatever write the crash falls
// on, the database opens again through the SQL layer with the schema SHOW
// lists, every table's rows, the rows each index finds and the sequence all
// of the state before the statement or all of the state after it, and the
// next statement runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr {
namespace statement_crash_test {
namespace {

using Layout = test::CrashLayout;

// "parent" (a primary key, a UNIQUE VARCHAR, an indexed VARCHAR, a TEXT with
// a short default and a BLOB) with a trigger that notes each changed row in
// "audit"; "child", whose rows go with their parent (ON DELETE CASCADE), with
// an indexed number, a compound index and a VARCHAR long enough to grow past
// a page, whose default is longer than the schema keeps beside the other
// attributes; "tagged", whose rows follow their parent's code (ON UPDATE
// CASCADE, ON DELETE SET NULL) through an update of each row, under a check
// and a TEXT NOT NULL, with a trigger noting each such update in "audit";
// "incoming", the rows a MERGE brings; "tones", whose column of
// the enumeration "shade" has a default; the sequence "ids", the procedure
// "restock", which changes a parent's children and notes it in "audit", and
// the function "widening".
constexpr int kParents = 12;
constexpr int kChildrenPerParent = 3;

std::string FixtureText() {
  std::string text =
      "CREATE TABLE parent (id LONG PRIMARY KEY, code VARCHAR(12) UNIQUE, name VARCHAR(40), note TEXT, "
      "payload BLOB);"
      "CREATE INDEX parent_name ON parent (name);"
      "CREATE TABLE child (id LONG PRIMARY KEY, pid LONG REFERENCES parent (id) ON DELETE CASCADE, "
      "qty LONG, label VARCHAR(2000));"
      "CREATE INDEX child_qty ON child (qty);"
      "ALTER TABLE child ALTER label SET DEFAULT '" +
      std::string(600, 'd') +
      "';"
      "ALTER TABLE parent ALTER note SET DEFAULT 'n';"
      "CREATE TABLE audit (n LONG, what VARCHAR(20));"
      "CREATE TABLE tagged (id LONG, pcode VARCHAR(12) REFERENCES parent (code) ON UPDATE CASCADE ON DELETE "
      "SET NULL, tag TEXT NOT NULL, CHECK (pcode <> 'R9'));"
      "CREATE TRIGGER tagged_changed AFTER UPDATE ON tagged FOR EACH ROW INSERT INTO audit VALUES (NEW.id, "
      "'followed');"
      "CREATE TABLE incoming (id LONG, code VARCHAR(12), name VARCHAR(40));"
      "CREATE INDEX incoming_id ON incoming (id);"
      "CREATE SEQUENCE ids START 100;"
      "CREATE TRIGGER parent_changed AFTER UPDATE ON parent FOR EACH ROW "
      "INSERT INTO audit VALUES (NEW.id, 'changed');";
  text += "INSERT INTO parent VALUES ";
  for (int id = 1; id <= kParents; ++id) {
    std::string const n = std::to_string(id);
    // Every fourth note is longer than a segment; every third parent has no BLOB.
    std::string const note = id % 4 == 0 ? std::string(5000, static_cast<char>('a' + id % 26)) : "note " + n;
    text += (id > 1 ? ", (" : "(") + n + ", 'P" + n + "', 'name " + std::to_string(id % 5) + "', '" + note +
            "', " + (id % 3 == 0 ? std::string("NULL") : "'bytes " + n + "'") + ")";
  }
  text += "; INSERT INTO child VALUES ";
  for (int id = 1; id <= kParents * kChildrenPerParent; ++id) {
    std::string const n = std::to_string(id);
    text += (id > 1 ? ", (" : "(") + n + ", " + std::to_string((id - 1) / kChildrenPerParent + 1) + ", " +
            (id % 11 == 0 ? std::string("NULL") : std::to_string(id % 7)) + ", 'label " + n + "')";
  }
  text += "; INSERT INTO tagged VALUES ";
  for (int id = 1; id <= kParents * 2; ++id) {
    std::string const n = std::to_string(id);
    text +=
        (id > 1 ? ", (" : "(") + n + ", 'P" + std::to_string((id - 1) % kParents + 1) + "', 'tag " + n + "')";
  }
  text +=
      "; INSERT INTO audit VALUES (0, 'made'), (0, 'filled');"
      "INSERT INTO incoming VALUES (3, 'P3', 'merged 3'), (7, 'P7', 'merged 7'), (30, 'P30', 'new 30'), "
      "(31, 'P31', 'new 31');"
      // A table dropped after a compound index frees schema records that
      // come before the index's (more than what is made later takes): a
      // compound index made next takes one of them.
      "CREATE TABLE scratch (k LONG, m LONG, n LONG, o LONG, p LONG);"
      "CREATE INDEX child_pid_id ON child (pid, id);"
      "DROP TABLE scratch;"
      // A column that keeps its default by the enumeration's identifier.
      "CREATE TYPE shade AS ENUM ('light', 'dark');"
      "CREATE TABLE tones (k LONG, tone shade DEFAULT 'dark');"
      "INSERT INTO tones VALUES (1, 'light'), (2, 'dark');";
  return text;
}

constexpr char const* kProcedure =
    "CREATE PROCEDURE restock(p LONG, q LONG) BEGIN UPDATE child SET qty = qty + q WHERE pid = p; "
    "INSERT INTO audit VALUES (p, 'restock'); END";

// A function that adds a column to "audit" when it is given 2.
constexpr char const* kWidening =
    "CREATE FUNCTION widening(x LONG) RETURNS LONG BEGIN IF x = 2 THEN EXECUTE IMMEDIATE 'ALTER TABLE audit "
    "ADD extra LONG'; END IF RETURN x; END";

// A function that refuses 5, so that a statement calling it row by row
// fails half way.
constexpr char const* kRefusing =
    "CREATE FUNCTION refusing(x LONG) RETURNS LONG BEGIN IF x = 5 THEN RAISE 50001, 'refused'; END IF "
    "RETURN x; END";

// The statement most cases run after each reopening: a child of a parent no
// case deletes.
constexpr char const* kThen = "INSERT INTO child (id, pid, qty, label) VALUES (999, 12, 1, 'then')";

// One statement (or text) of a sweep. `mThen` runs after each reopening and
// must work in the state before and in the state after; `mMostCrashes`
// spreads the crash points of a statement of many writes. A statement that
// `mFails` leaves the database as it was: its state after is the one before.
struct StatementCase {
  char const* mName;
  char const* mText;
  Layout mLayout;
  uint64_t mMostCrashes = 2;
  char const* mThen = kThen;
  bool mFails = false;
};

void PrintTo(StatementCase const& c, std::ostream* out) {
  *out << c.mName << " (" << c.mText << ")";
}

using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

// A default's text written over the one the schema holds: the long text
// becomes a short one, a longer one, and a short one a long one.
std::string const kLongerDefault =
    "ALTER TABLE child ALTER label SET DEFAULT '" + std::string(900, 'e') + "'";
std::string const kDefaultGrownLong =
    "ALTER TABLE parent ALTER note SET DEFAULT '" + std::string(600, 'n') + "'";

// A table of 200 columns, each a new field whose counted schema changes
// step the counter the create writes; the same failing on a name its 200th
// column repeats, or on a constraint name taken twice after every column is
// made.
std::string WideColumns() {
  std::string columns;
  for (int i = 1; i <= 199; ++i) columns += "c" + std::to_string(i) + " LONG, ";
  return columns;
}
std::string const kWideTable = "CREATE TABLE wide (" + WideColumns() + "c200 VARCHAR(10))";
std::string const kWideTableRepeatingAName = "CREATE TABLE wide (" + WideColumns() + "c7 LONG)";
std::string const kWideTableTakingAConstraintNameTwice =
    "CREATE TABLE wide (" + WideColumns() +
    "c200 LONG, CONSTRAINT twice UNIQUE (c1), CONSTRAINT twice UNIQUE (c2))";

// The trigger replaced by a text longer than the schema keeps as a string.
std::string const kLongTrigger =
    "CREATE OR REPLACE TRIGGER parent_changed AFTER UPDATE ON parent FOR EACH ROW INSERT INTO audit VALUES "
    "(NEW.id, '" +
    std::string(15, 'c') + "') /* " + std::string(500, 'l') + " */";

StatementCase const kCases[] = {
    {"CreateTable", "CREATE TABLE extra (k LONG PRIMARY KEY, s VARCHAR(30) UNIQUE, t TEXT)", kOneFile},
    {"CreateIndexOverRows", "CREATE INDEX child_label ON child (label)", kFourFiles},
    {"DropIndex", "DROP INDEX parent_name ON parent", kOneFile},
    {"CreateCompoundIndexInAFreedRecord", "CREATE INDEX child_qty_id ON child (qty, id)", kFourFiles, 6},
    {"AddColumn", "ALTER TABLE child ADD extra VARCHAR(20) DEFAULT 'x'", kOneFile},
    {"LongDefaultMadeShort", "ALTER TABLE child ALTER label SET DEFAULT 'short'", kSwapped, 8},
    {"LongDefaultMadeLonger", kLongerDefault.c_str(), kOneFile, 8},
    {"ShortDefaultGrownLong", kDefaultGrownLong.c_str(), kFourFiles, 8},
    {"DropColumn", "ALTER TABLE parent DROP COLUMN note", kSwapped},
    {"ModifyConverting", "ALTER TABLE child MODIFY qty DOUBLE", kOneFile},
    // A column made with its own unique index or check over the rows; one
    // converted under a new unique key the rows break, which fails; one
    // renamed and cut shorter than its texts; an indexed one dropped; a text
    // column whose values become data.
    {"AddUniqueColumn", "ALTER TABLE child ADD serial LONG UNIQUE", kFourFiles, 8},
    {"AddCheckedColumn", "ALTER TABLE child ADD w LONG DEFAULT 3 CHECK (w > 0)", kOneFile, 8},
    {"FailingModifyIntoAUniqueKey", "ALTER TABLE child MODIFY qty LONG UNIQUE", kOneFile, 8, kThen, true},
    {"ChangeRenamingAndCutting", "ALTER TABLE child CHANGE label caption VARCHAR(8)", kSwapped, 8,
     "INSERT INTO audit VALUES (-1, 'then')"},
    {"DropIndexedColumn", "ALTER TABLE child DROP COLUMN qty", kSwapped, 8,
     "INSERT INTO audit VALUES (-1, 'then')"},
    {"ModifyTextToBlob", "ALTER TABLE parent MODIFY note BLOB", kFourFiles, 8},
    {"RenameTable", "ALTER TABLE child RENAME item", kOneFile, 2, "INSERT INTO audit VALUES (-1, 'then')"},
    {"RenameEnumValue", "ALTER TYPE shade CHANGE VALUE 'dark' TO 'deep'", kFourFiles, 2,
     "INSERT INTO tones (k) VALUES (3)"},
    {"UpdateGrowingPastAPage", "UPDATE child SET label = label || REPEAT('x', 300) WHERE qty >= 3",
     kFourFiles},
    // A TEXT of one segment and one of several grown to many, a BLOB with
    // them; and the long TEXTs cut to a few characters, their BLOBs gone.
    {"UpdateGrowingTextsToSeveralPages",
     "UPDATE parent SET note = REPEAT('g', 6000), payload = REPEAT('h', 3000) WHERE id IN (4, 5)", kFourFiles,
     0},
    {"UpdateShrinkingTextsOfSeveralPages", "UPDATE parent SET note = 'cut', payload = NULL WHERE id % 4 = 0",
     kOneFile, 0},
    {"DeleteWithCascade", "DELETE FROM parent WHERE id <= 6", kOneFile},
    // Each row of "tagged" pointing at a changed or deleted code is updated
    // as its own UPDATE would be, its trigger writing "audit".
    {"UpdateCascadingToEachRow", "UPDATE parent SET code = 'R' || id WHERE id <= 5", kFourFiles, 8},
    {"DeleteSettingNullInEachRow", "DELETE FROM parent WHERE id IN (10, 11)", kOneFile, 8},
    // The check refuses the cascade into the rows of the ninth parent, after
    // those of the parents before it were written.
    {"FailingUpdateCascade", "UPDATE parent SET code = 'R' || id", kSwapped, 8, kThen, true},
    {"Truncate", "TRUNCATE audit", kOneFile},
    {"DropTable", "DROP TABLE incoming", kSwapped},
    // Files made and dropped by one text: the volumes' headers count them
    // only with the write-back that ends it.
    {"CreateDropAndCreateTables",
     "CREATE TABLE made (k LONG PRIMARY KEY, t TEXT, b BLOB); DROP TABLE incoming; "
     "CREATE TABLE again (k LONG, s VARCHAR(20) UNIQUE)",
     kFourFiles, 6},
    {"DropTableOfOneFile", "DROP TABLE incoming", kOneFile, 4},
    {"InsertSelect", "INSERT INTO child SELECT id + 1000, pid, qty + 1, label FROM child WHERE qty < 4",
     kOneFile},
    {"Merge",
     "MERGE INTO incoming USING parent ON incoming.id = parent.id WHEN MATCHED THEN UPDATE SET name = "
     "parent.name WHEN NOT MATCHED THEN INSERT (id, code, name) VALUES (parent.id, parent.code, parent.name)",
     kFourFiles},
    {"UpdateFiringTrigger", "UPDATE parent SET name = 'renamed' WHERE id % 3 = 0", kOneFile},
    // Trigger definitions: a new one, one replaced by a text too long to be
    // kept beside the other attributes, one dropped, one disabled, and one
    // whose text a rename of its table rewrites.
    {"CreateTrigger",
     "CREATE TRIGGER child_added AFTER INSERT ON child FOR EACH ROW INSERT INTO audit VALUES (NEW.id, "
     "'added')",
     kOneFile},
    {"ReplaceTriggerByALongText", kLongTrigger.c_str(), kFourFiles, 4},
    {"DropTrigger", "DROP TRIGGER parent_changed", kSwapped},
    {"DisableTrigger", "ALTER TRIGGER parent_changed DISABLE", kOneFile},
    {"RenameTriggersTable", "ALTER TABLE parent RENAME AS parents", kOneFile, 4,
     "INSERT INTO audit VALUES (-1, 'then')"},
    {"ProcedureWritingTwoTables", "CALL restock(5, 10)", kOneFile},
    {"Nextval", "SELECT NEXTVAL('ids'), NEXTVAL('ids')", kOneFile},
    {"TransactionOfSeveral",
     "BEGIN TRANSACTION; INSERT INTO parent (id, code, name) VALUES (40, 'P40', 'forty'); "
     "UPDATE child SET pid = 40 WHERE pid = 1; DELETE FROM parent WHERE id = 2; "
     "INSERT INTO audit VALUES (NEXTVAL('ids'), 'moved'); COMMIT",
     kSwapped},
    // A key met twice half way through the rows: the rows changed before it,
    // and what the trigger wrote for them, go back.
    {"FailingUpdate", "UPDATE parent SET code = 'Q' || (id % 6)", kOneFile, 2, kThen, true},
    {"FailingInsertSelect", "INSERT INTO child SELECT 54 - id, pid, qty, label FROM child", kFourFiles, 2,
     kThen, true},
    // The function alters another table on the second row: the definition's
    // own flush must not make the rows inserted before it the state a crash
    // leaves, whether the statement then succeeds or fails.
    {"InsertSelectWhoseFunctionAltersATable",
     "INSERT INTO incoming SELECT widening(id), code, name FROM parent WHERE id <= 3", kFourFiles, 3},
    {"FailingInsertSelectWhoseFunctionAltersATable",
     "INSERT INTO child SELECT 54 - widening(id), pid, qty, label FROM child", kOneFile, 3, kThen, true},
    {"WideCreateTable", kWideTable.c_str(), kFourFiles, 8},
    {"FailingWideCreateTableRepeatingAName", kWideTableRepeatingAName.c_str(), kOneFile, 8, kThen, true},
    {"FailingWideCreateTableTakingAConstraintNameTwice", kWideTableTakingAConstraintNameTwice.c_str(),
     kSwapped, 8, kThen, true},
    // Statements that fail half way through their rows, after their cascades
    // and triggers wrote for the rows before.
    {"FailingDeleteCascade", "DELETE FROM parent WHERE refusing(id) <= 6", kOneFile, 4, kThen, true},
    {"FailingMerge",
     "MERGE INTO parent USING incoming ON parent.id = incoming.id WHEN MATCHED THEN UPDATE SET code = 'M' || "
     "(incoming.id % 2) WHEN NOT MATCHED THEN INSERT (id, code, name) VALUES (incoming.id, incoming.code, "
     "incoming.name)",
     kFourFiles, 4, kThen, true},
    {"FailingUpsert",
     "INSERT INTO parent (id, code, name) VALUES (3, 'x', 'a'), (50, 'P50', 'fifty'), (5, 'y', 'b') ON "
     "DUPLICATE KEY UPDATE code = 'Z', note = REPEAT('z', 5000)",
     kSwapped, 4, kThen, true},
    {"FailingInsertOfLongRows",
     "INSERT INTO parent VALUES (60, 'P60', 'sixty', REPEAT('s', 7000), REPEAT('b', 3000)), (61, 'P61', "
     "'sixty-one', 'short', NULL), (62, 'P1', 'taken', REPEAT('t', 5000), NULL)",
     kOneFile, 4, kThen, true},
    {"FailingUniqueIndexOverDuplicates", "CREATE UNIQUE INDEX parent_name_once ON parent (name)", kFourFiles,
     4, kThen, true},
    {"FailingCreateTableAsSelect",
     "CREATE TABLE copied AS SELECT refusing(id) AS id, code, note, payload FROM parent", kOneFile, 4, kThen,
     true},
    {"FailingUpdateOfLongTexts",
     "UPDATE parent SET note = REPEAT('u', 6000 + refusing(id)), name = 'long ' || id WHERE id <= 8",
     kFourFiles, 4, kThen, true},
};

class StatementCrash : public test::SqlStatementCrash<StatementCase> {
 protected:
  char const* FileName() const override { return "statements.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override {
    sql.SqlExecute(String(FixtureText().c_str()));
    sql.SqlExecute(String(kProcedure));
    sql.SqlExecute(String(kWidening));
    sql.SqlExecute(String(kRefusing));
  }
  std::string State(zsql::I_SqlDatabase& sql, bool storedIndexes, std::string& mismatch) override {
    return test::SchemaAndRowsState(sql, storedIndexes, mismatch);
  }
};

TEST_P(StatementCrash, EveryCrashLeavesTheStateBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, StatementCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<StatementCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace statement_crash_test
}  // namespace tqr
