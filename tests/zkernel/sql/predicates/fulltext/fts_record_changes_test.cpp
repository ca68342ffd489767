// A full-text index kept up with its table through SQL, over the test engine
// (which finds the records one of whose indexed texts holds the query): rows
// there before the index, rows changed after it, statements that fail half
// way, the index dropped and made again, the column altered, a reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fts_test_engine.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace fts_record_changes_test {
namespace {

using Rows = std::vector<std::string>;

class FtsRecordChanges : public test::DefinitionsTest {
 protected:
  FtsRecordChanges() {
    Run("CREATE TABLE docs (id LONG UNIQUE, title VARCHAR(40), body TEXT, n LONG CHECK (n < 100))");
    Run("INSERT INTO docs VALUES (1, 'red fox', 'runs', 1), (2, 'blue whale', 'swims', 2), "
        "(3, 'grey fox', 'sleeps', 3)");
    Run("CREATE FTS INDEX titles ON docs (title)");
  }
  // The tables keep the engine's runtimes of their indexes: they go before
  // the engine does.
  ~FtsRecordChanges() override {
    mConnection->put_ActiveDatabase(nullptr);
    if (Base()->get_IsOpen()) Base()->Close();
  }

  // The ids, ascending, of the rows whose title matches.
  Rows Matching(std::string const& query) const {
    std::string const sql = "SELECT id FROM docs WHERE title MATCH '" + query + "' ORDER BY id";
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(sql.c_str()));
    Rows rows;
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
      rows.push_back(cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8());
    return rows;
  }
  // The first column of the query's first row, as text.
  std::string Value(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(sql.c_str()));
    if (!cursor || !cursor->FirstRecord()) return "no row";
    return cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8();
  }
  bool Fails(std::string const& sql) const {
    try {
      Run(sql);
    } catch (xException const&) {
      return true;
    }
    return false;
  }

  test::InstalledFtsEngine mEngine;
};

TEST_F(FtsRecordChanges, RowsChangedAfterTheIndexIsMadeAreFound) {
  Run("INSERT INTO docs VALUES (4, 'old fox', '', 4)");
  Run("UPDATE docs SET title = 'red cat' WHERE id = 1");
  Run("UPDATE docs SET title = NULL WHERE id = 3");
  Run("UPDATE docs SET body = 'fox' WHERE id = 2");
  EXPECT_EQ(Matching("fox"), (Rows{"4"}));
  EXPECT_EQ(Matching("cat"), (Rows{"1"}));
  EXPECT_EQ(Matching("whale"), (Rows{"2"}));
  Run("DELETE FROM docs WHERE id = 4");
  Run("INSERT INTO docs VALUES (5, 'new', '', 5)");
  EXPECT_EQ(Matching("fox"), Rows{});
  EXPECT_EQ(Matching("new"), (Rows{"5"}));
  Run("UPDATE docs SET title = 'grey fox' WHERE id = 3");
  EXPECT_EQ(Matching("fox"), (Rows{"3"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"3"}));
  EXPECT_EQ(Matching("cat"), (Rows{"1"}));
}

TEST_F(FtsRecordChanges, TextOutsideAsciiIsFoundAsItIsWritten) {
  Run("INSERT INTO docs VALUES (4, 'Straße in Zürich', '', 4), (5, 'ÉCOLE', '', 5), (6, 'q', '', 6)");
  EXPECT_EQ(Matching("Zürich"), (Rows{"4"}));
  EXPECT_EQ(Matching("ße"), (Rows{"4"}));
  EXPECT_EQ(Matching("ÉCO"), (Rows{"5"}));
  EXPECT_EQ(Matching("q"), (Rows{"6"}));
  EXPECT_EQ(Matching("x"), (Rows{"1", "3"}));
  EXPECT_EQ(Matching("nowhere"), Rows{});
}

// A statement that fails after some of its rows were written leaves the
// index as it was, as it leaves the table.
TEST_F(FtsRecordChanges, AFailedStatementLeavesTheIndexAsItWas) {
  struct Case {
    char const* sql;
  } const cases[] = {
      {"INSERT INTO docs VALUES (4, 'old fox', '', 4), (1, 'dup fox', '', 5)"},
      {"INSERT INTO docs VALUES (4, 'old fox', '', 4), (5, 'bad fox', '', 500)"},
      {"UPDATE docs SET title = 'cat', n = n * 40 WHERE id IN (1, 3)"},
      {"UPDATE docs SET title = NULL, id = 3 WHERE id IN (1, 2)"},
      {"INSERT INTO docs SELECT id + 10, 'cat', body, n * 40 FROM docs"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_TRUE(Fails(c.sql));
    EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
    EXPECT_EQ(Matching("whale"), (Rows{"2"}));
    EXPECT_EQ(Matching("cat"), Rows{});
  }
  Run("CREATE TABLE keep (k LONG)");
  Run("INSERT INTO keep VALUES (1)");
  Run("CREATE BINARY LINK guard ON TABLES (docs, keep) AS ONE TO MANY");
  Run("LINK RECORDS (3) OF docs WITH RECORDS (1) OF keep");
  EXPECT_TRUE(Fails("DELETE FROM docs WHERE id <> 2"));
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  EXPECT_EQ(Matching("cat"), Rows{});
}

// More changes than one batch: the first hundred reach the engine before
// the statement fails on its last row.
TEST_F(FtsRecordChanges, AFailedStatementOfManyRowsLeavesTheIndexAsItWas) {
  std::string rows;
  for (int id = 4; id <= 160; ++id)
    rows += (rows.empty() ? "(" : ", (") + std::to_string(id) + ", 'many fox', '', " +
            (id == 160 ? "99" : "1") + ")";
  Run("INSERT INTO docs VALUES " + rows);
  Rows foxes{"1", "3"};
  for (int id = 4; id <= 160; ++id) foxes.push_back(std::to_string(id));
  std::sort(foxes.begin(), foxes.end(),
            [](std::string const& a, std::string const& b) { return std::stoi(a) < std::stoi(b); });
  ASSERT_EQ(Matching("fox"), foxes);
  EXPECT_TRUE(Fails("UPDATE docs SET title = 'cat', n = n + 1"));
  EXPECT_EQ(Matching("fox"), foxes);
  EXPECT_EQ(Matching("cat"), Rows{});
  Run("CREATE TABLE keep (k LONG)");
  Run("INSERT INTO keep VALUES (1)");
  Run("CREATE BINARY LINK guard ON TABLES (docs, keep) AS ONE TO MANY");
  Run("LINK RECORDS (SELECT RecID FROM docs WHERE id = 160) OF docs WITH RECORDS (1) OF keep");
  EXPECT_TRUE(Fails("DELETE FROM docs WHERE id > 2"));
  EXPECT_EQ(Matching("fox"), foxes);
  EXPECT_TRUE(Fails(
      "INSERT INTO docs SELECT id + 1000, 'cat', body, CASE WHEN id = 160 THEN 500 ELSE 1 END FROM docs"));
  EXPECT_EQ(Matching("cat"), Rows{});
  Reopen();
  EXPECT_EQ(Matching("fox"), foxes);
  EXPECT_EQ(Matching("cat"), Rows{});
}

TEST_F(FtsRecordChanges, AnIndexDroppedAndMadeAgainHoldsTheRowsAsTheyAreNow) {
  Run("ALTER TABLE docs DROP INDEX titles");
  EXPECT_TRUE(Fails("SELECT id FROM docs WHERE title MATCH 'fox'"));
  Run("UPDATE docs SET title = 'cat' WHERE id = 1");
  Run("INSERT INTO docs VALUES (4, 'old fox', '', 4)");
  Run("CREATE FTS INDEX titles ON docs (title)");
  EXPECT_EQ(Matching("fox"), (Rows{"3", "4"}));
  EXPECT_EQ(Matching("cat"), (Rows{"1"}));
}

TEST_F(FtsRecordChanges, AnIndexedColumnAlteredKeepsOrDropsTheIndex) {
  Run("ALTER TABLE docs CHANGE title heading VARCHAR(40)");
  Run("INSERT INTO docs VALUES (4, 'old fox', '', 4)");
  smart_ptr<zsql::I_Cursor> cursor =
      mConnection->SqlSelect(String("SELECT COUNT(*) FROM docs WHERE heading MATCH 'fox'"));
  ASSERT_TRUE(cursor && cursor->FirstRecord());
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_Long(), 3);
  Run("ALTER TABLE docs CHANGE heading title VARCHAR(40)");
  Run("ALTER TABLE docs MODIFY title VARCHAR(80)");
  Run("UPDATE docs SET title = 'a much longer title about a fox' WHERE id = 2");
  EXPECT_EQ(Matching("fox"), (Rows{"1", "2", "3", "4"}));
  Run("ALTER TABLE docs ADD extra LONG");
  Run("UPDATE docs SET extra = 1, title = 'cat' WHERE id = 1");
  EXPECT_EQ(Matching("fox"), (Rows{"2", "3", "4"}));
}

TEST_F(FtsRecordChanges, AnIndexMadeOverDeletedRecordsFindsOnlyTheRowsThere) {
  Run("ALTER TABLE docs DROP INDEX titles");
  Run("DELETE FROM docs WHERE id = 2");
  Run("CREATE FTS INDEX titles ON docs (title)");
  EXPECT_EQ(Matching("whale"), Rows{});
  Run("INSERT INTO docs VALUES (4, 'fox cub', '', 4)");
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3", "4"}));
  EXPECT_EQ(Matching("whale"), Rows{});
}

// Changes of the table around the index: the rows it finds stay the rows
// whose titles hold the word.
TEST_F(FtsRecordChanges, TheTableChangedAroundTheIndexKeepsItsRows) {
  struct Case {
    char const* sql;
  } const cases[] = {
      {"ALTER TABLE docs DROP COLUMN body"},
      {"ALTER TABLE docs MODIFY n DOUBLE"},
      {"ALTER TABLE docs RENAME AS papers"},
      {"ALTER TABLE papers RENAME AS docs"},
  };
  Run("DELETE FROM docs WHERE id = 2");
  Run("INSERT INTO docs VALUES (4, 'fox cub', 'x', 4)");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(c.sql);
    if (Table(u"docs") == nullptr) continue;
    EXPECT_EQ(Matching("fox"), (Rows{"1", "3", "4"}));
    EXPECT_EQ(Matching("whale"), Rows{});
  }
  Run("INSERT INTO docs (id, title, n) VALUES (5, 'blue whale', 5)");
  EXPECT_EQ(Matching("whale"), (Rows{"5"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3", "4"}));
  EXPECT_EQ(Matching("whale"), (Rows{"5"}));
}

TEST_F(FtsRecordChanges, ATableMadeAgainUnderTheNameHasNoneOfTheOldEntries) {
  Run("DROP TABLE docs");
  Run("CREATE TABLE docs (id LONG, title VARCHAR(40))");
  Run("INSERT INTO docs VALUES (7, 'blue whale')");
  EXPECT_TRUE(Fails("SELECT id FROM docs WHERE title MATCH 'fox'"));
  Run("CREATE FTS INDEX titles ON docs (title)");
  EXPECT_EQ(Matching("fox"), Rows{});
  EXPECT_EQ(Matching("whale"), (Rows{"7"}));
}

// The index is the table's own: another table does not drop it, its name
// is found whatever the case, and a second index of the name is refused.
TEST_F(FtsRecordChanges, TheIndexIsDroppedByItsTableUnderItsName) {
  Run("CREATE TABLE other (t VARCHAR(10))");
  EXPECT_TRUE(Fails("ALTER TABLE other DROP INDEX titles"));
  EXPECT_TRUE(Fails("CREATE FTS INDEX TITLES ON other (t)"));
  EXPECT_TRUE(Fails("CREATE FTS INDEX again ON docs (title)"));
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  Run("ALTER TABLE docs DROP INDEX Titles");
  EXPECT_TRUE(Fails("SELECT id FROM docs WHERE title MATCH 'fox'"));
  EXPECT_TRUE(Fails("ALTER TABLE docs DROP INDEX titles"));
  Run("CREATE FTS INDEX titles ON other (t)");
  Run("INSERT INTO other VALUES ('fox')");
  Run("CREATE FTS INDEX again ON docs (title)");
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
}

// Rows that a link's CASCADE deletes leave the index with them, and come
// back to it when the statement fails.
TEST_F(FtsRecordChanges, RowsALinkDeletesLeaveTheIndex) {
  Run("CREATE TABLE owners (o LONG)");
  Run("INSERT INTO owners VALUES (1), (2)");
  Run("CREATE BINARY LINK owns ON TABLES (owners, docs) AS ONE TO MANY ON DELETE CASCADE");
  Run("LINK RECORDS (1, 2) OF owners WITH RECORDS (1, 3) OF docs");
  Run("CREATE TABLE keep (k LONG)");
  Run("INSERT INTO keep VALUES (1)");
  Run("CREATE BINARY LINK guard ON TABLES (owners, keep) AS ONE TO MANY");
  Run("LINK RECORDS (2) OF owners WITH RECORDS (1) OF keep");
  EXPECT_TRUE(Fails("DELETE FROM owners"));
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  Run("DELETE FROM owners WHERE o = 1");
  EXPECT_EQ(Matching("fox"), (Rows{"3"}));
  Run("INSERT INTO docs VALUES (4, 'blue', '', 4)");
  EXPECT_EQ(Matching("fox"), (Rows{"3"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"3"}));
}

TEST_F(FtsRecordChanges, ATruncatedTableLeavesAnEmptyIndexThatTakesNewRows) {
  Run("TRUNCATE TABLE docs");
  EXPECT_EQ(Matching("fox"), Rows{});
  Run("INSERT INTO docs VALUES (7, 'blue', '', 1), (8, 'green', '', 1), (9, 'fox', '', 1)");
  EXPECT_EQ(Matching("fox"), (Rows{"9"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"9"}));
}

TEST_F(FtsRecordChanges, MergeAndUpsertKeepTheIndexUp) {
  Run("CREATE TABLE src (id LONG, title VARCHAR(40))");
  Run("INSERT INTO src VALUES (1, 'cat'), (5, 'new fox')");
  Run("MERGE INTO docs USING src ON docs.id = src.id WHEN MATCHED THEN UPDATE SET title = src.title "
      "WHEN NOT MATCHED THEN INSERT (id, title, n) VALUES (src.id, src.title, 5)");
  EXPECT_EQ(Matching("fox"), (Rows{"3", "5"}));
  EXPECT_EQ(Matching("cat"), (Rows{"1"}));
  Run("INSERT INTO docs (id, title, n) VALUES (3, 'dog', 3) ON DUPLICATE KEY UPDATE title = 'owl'");
  EXPECT_EQ(Matching("fox"), (Rows{"5"}));
  EXPECT_EQ(Matching("owl"), (Rows{"3"}));
  Run("MERGE INTO docs USING src ON docs.id = src.id WHEN MATCHED THEN DELETE");
  EXPECT_EQ(Matching("fox"), Rows{});
  EXPECT_EQ(Matching("cat"), Rows{});
  Reopen();
  EXPECT_EQ(Matching("owl"), (Rows{"3"}));
  EXPECT_EQ(Matching("fox"), Rows{});
}

// A column that is no text any more, or is gone, takes its index with it, for
// the rows written after and through a reopen; a column of the name added
// later is indexed only when asked.
TEST_F(FtsRecordChanges, AnIndexedColumnMadeANumberOrDroppedTakesTheIndexWithIt) {
  EXPECT_FALSE(Fails("ALTER TABLE docs MODIFY title LONG"));
  EXPECT_TRUE(Fails("SELECT id FROM docs WHERE title MATCH 'fox'"));
  Run("INSERT INTO docs VALUES (4, 5, '', 4)");
  Reopen();
  Run("INSERT INTO docs VALUES (5, 6, '', 4)");
  EXPECT_TRUE(Fails("SELECT id FROM docs WHERE title MATCH 'fox'"));
  Run("ALTER TABLE docs DROP COLUMN title");
  Run("INSERT INTO docs VALUES (6, 'x', 4)");
  Reopen();
  Run("INSERT INTO docs VALUES (7, 'y', 4)");
  Run("ALTER TABLE docs ADD title VARCHAR(40)");
  Run("UPDATE docs SET title = 'fox' WHERE id = 7");
  EXPECT_TRUE(Fails("SELECT id FROM docs WHERE title MATCH 'fox'"));
  Run("CREATE FTS INDEX titles ON docs (title)");
  EXPECT_EQ(Matching("fox"), (Rows{"7"}));
}

TEST_F(FtsRecordChanges, AnIndexedColumnRenamedOrMadeAnotherTextKeepsItsIndexThroughReopening) {
  Run("ALTER TABLE docs CHANGE title heading VARCHAR(40)");
  Reopen();
  Run("INSERT INTO docs VALUES (4, 'old fox', '', 4)");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM docs WHERE heading MATCH 'fox'"), "3");
  Run("ALTER TABLE docs CHANGE heading title VARCHAR(40)");
  Run("DELETE FROM docs WHERE id = 4");
  for (char const* sql : {"ALTER TABLE docs MODIFY title TEXT", "ALTER TABLE docs MODIFY title STRING(40)",
                          "ALTER TABLE docs MODIFY title VARCHAR(10)"}) {
    SCOPED_TRACE(sql);
    Run(sql);
    EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
    Run("UPDATE docs SET title = 'cat' WHERE id = 1");
    EXPECT_EQ(Matching("fox"), (Rows{"3"}));
    Reopen();
    EXPECT_EQ(Matching("fox"), (Rows{"3"}));
    Run("UPDATE docs SET title = 'red fox' WHERE id = 1");
  }
}

// A column made shorter holds its texts cut: the index finds the rows by
// what they hold now, where it kept the whole texts and found "fox" in rows
// that had "red", "gre" and "a l" left.
TEST_F(FtsRecordChanges, AnIndexedColumnCutShorterIsFoundByTheTextsItKeeps) {
  Run("INSERT INTO docs VALUES (4, 'a long title with a fox in it', '', 4)");
  Run("ALTER TABLE docs MODIFY title VARCHAR(3)");
  EXPECT_EQ(Matching("fox"), Rows{});
  EXPECT_EQ(Matching("gre"), (Rows{"3"}));
  Run("UPDATE docs SET title = 'fox' WHERE id = 2");
  EXPECT_EQ(Matching("fox"), (Rows{"2"}));
  Reopen();
  EXPECT_EQ(Matching("fox"), (Rows{"2"}));
  EXPECT_EQ(Matching("a l"), (Rows{"4"}));
  Run("ALTER TABLE docs MODIFY title STRING(2)");
  Reopen();
  EXPECT_EQ(Matching("fox"), Rows{});
  EXPECT_EQ(Matching("fo"), (Rows{"2"}));
}

// The index names its column by id: a column dropped before it, or added
// after it, leaves the index on its own column.
TEST_F(FtsRecordChanges, ColumnsDroppedOrAddedBesideTheIndexedOneLeaveItsIndexOnIt) {
  Run("CREATE TABLE d2 (a LONG, t VARCHAR(20), k LONG)");
  Run("INSERT INTO d2 VALUES (1, 'red fox', 1), (2, 'cat', 2)");
  Run("CREATE FTS INDEX d2t ON d2 (t)");
  Run("ALTER TABLE d2 DROP COLUMN a");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM d2 WHERE t MATCH 'fox'"), "1");
  Run("INSERT INTO d2 VALUES ('fox two', 3)");
  EXPECT_EQ(Value("SELECT SUM(k) FROM d2 WHERE t MATCH 'fox'"), "4");
  Reopen();
  EXPECT_EQ(Value("SELECT SUM(k) FROM d2 WHERE t MATCH 'fox'"), "4");
  Run("ALTER TABLE d2 ADD z VARCHAR(10)");
  Run("UPDATE d2 SET z = 'fox' WHERE k = 2");
  EXPECT_EQ(Value("SELECT SUM(k) FROM d2 WHERE t MATCH 'fox'"), "4");
}

TEST_F(FtsRecordChanges, AnIndexOverTwoColumnsFindsARowByEitherText) {
  Run("ALTER TABLE docs DROP INDEX titles");
  Run("CREATE FTS INDEX texts ON docs (title, body)");
  Run("UPDATE docs SET body = 'fox' WHERE id = 2");
  Run("UPDATE docs SET title = NULL WHERE id = 1");
  char const* const both = "SELECT GROUP_CONCAT(id) FROM docs WHERE (title, body) MATCH 'fox'";
  EXPECT_EQ(Value(both), "2,3");
  Run("UPDATE docs SET body = NULL, title = NULL WHERE id = 3");
  EXPECT_EQ(Value(both), "2");
}

// The index takes the texts a BEFORE trigger sets, and a trigger that fails
// after the change takes the index back with the rows.
TEST_F(FtsRecordChanges, TriggersChangingTheTextsOrFailingAreSeenByTheIndex) {
  Run("CREATE TRIGGER tr BEFORE INSERT ON docs FOR EACH ROW SET NEW.title = 'owl'");
  Run("INSERT INTO docs VALUES (4, 'fox', '', 4)");
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  EXPECT_EQ(Matching("owl"), (Rows{"4"}));
  Run("CREATE TABLE bad (x LONG CHECK (x <> 3))");
  Run("CREATE TRIGGER ta AFTER UPDATE ON docs FOR EACH ROW INSERT INTO bad VALUES (NEW.id)");
  EXPECT_TRUE(Fails("UPDATE docs SET title = 'cat'"));
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  EXPECT_EQ(Matching("cat"), Rows{});
  Run("CREATE TRIGGER td AFTER DELETE ON docs FOR EACH ROW INSERT INTO bad VALUES (OLD.id)");
  EXPECT_TRUE(Fails("DELETE FROM docs"));
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  Run("DROP TRIGGER ta");
  Run("CREATE TRIGGER tu BEFORE UPDATE ON docs FOR EACH ROW SET NEW.title = 'bee'");
  Run("UPDATE docs SET n = 9 WHERE id = 1");
  EXPECT_EQ(Matching("fox"), (Rows{"3"}));
  EXPECT_EQ(Matching("bee"), (Rows{"1"}));
}

// The rows a MATCH chooses are changed, copied and deleted while the
// statement's own changes reach the index.
TEST_F(FtsRecordChanges, ChangesOfTheRowsAMatchChoosesKeepTheIndexUp) {
  Run("UPDATE docs SET title = 'fox and more fox' WHERE title MATCH 'fox'");
  EXPECT_EQ(Matching("more"), (Rows{"1", "3"}));
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3"}));
  Run("INSERT INTO docs SELECT id + 10, title, body, n FROM docs WHERE title MATCH 'fox'");
  EXPECT_EQ(Matching("fox"), (Rows{"1", "3", "11", "13"}));
  Run("DELETE FROM docs WHERE title MATCH 'more' AND id < 10");
  EXPECT_EQ(Matching("fox"), (Rows{"11", "13"}));
  Run("UPDATE docs SET title = NULL WHERE title MATCH 'fox'");
  EXPECT_EQ(Matching("fox"), Rows{});
  Run("INSERT INTO docs VALUES (20, 'fox', '', 1)");
  Run("DELETE FROM docs WHERE id IN (SELECT id FROM docs WHERE title MATCH 'fox')");
  EXPECT_EQ(Matching("fox"), Rows{});
  EXPECT_EQ(Matching("whale"), (Rows{"2"}));
  Reopen();
  EXPECT_EQ(Matching("whale"), (Rows{"2"}));
  EXPECT_EQ(Matching("fox"), Rows{});
}

TEST_F(FtsRecordChanges, MatchInSubqueriesAndViewsSeesTheRowsAsTheyAreNow) {
  Run("CREATE TABLE other (k LONG)");
  Run("INSERT INTO other VALUES (1), (2), (3)");
  Run("CREATE VIEW foxes AS SELECT id FROM docs WHERE title MATCH 'fox'");
  EXPECT_EQ(Value("SELECT GROUP_CONCAT(k) FROM other WHERE EXISTS (SELECT 1 FROM docs "
                  "WHERE title MATCH 'fox' AND docs.id = other.k)"),
            "1,3");
  Run("INSERT INTO docs VALUES (4, 'fox', '', 4)");
  EXPECT_EQ(Value("SELECT GROUP_CONCAT(id) FROM foxes"), "1,3,4");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM other WHERE k IN (SELECT id FROM docs WHERE title MATCH 'whale')"),
            "1");
}

}  // namespace
}  // namespace fts_record_changes_test
}  // namespace tqr
