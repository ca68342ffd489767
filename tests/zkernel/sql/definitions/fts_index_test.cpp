// CREATE FTS INDEX through SQL, over the test engine: what it checks before
// the engine is asked, and what it hands the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fts_test_engine.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

class FtsIndex : public DefinitionsTest {
 protected:
  FtsIndex() {
    Run("CREATE TABLE docs (title VARCHAR(40), body TEXT, code STRING(8), n LONG)");
    Run("INSERT INTO docs VALUES ('first title', 'a body of text', 'c1', 1)");
    Run("CREATE TABLE other (title VARCHAR(40))");
  }

  uint32_t CodeOf(std::string const& sql) const {
    try {
      Run(sql);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }

  // The names of the table's full-text indexes, in catalog order.
  std::vector<std::string> IndexNames(char16_t const* table) const {
    std::vector<std::string> names;
    I_TableEx* kernel = Table(table);
    if (!kernel || !kernel->Fts_HasIndexes()) return names;
    for (FtsCatalog::Definition const& index :
         FtsCatalog(kernel->get_TableStorage(), kernel->Fts_GetManifestState()).LoadEntries())
      names.push_back(index.name);
    return names;
  }

  bool Logged(std::string const& line) const {
    std::vector<std::string> const& log = mEngine->Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  InstalledFtsEngine mEngine;
};

TEST_F(FtsIndex, AnIndexIsMadeOverTheRecordsWithTheOptionsGiven) {
  EXPECT_EQ(FlagsOf("CREATE FTS INDEX texts ON docs (body, title) WITH LANGUAGE 'en', ANALYZER 'words'") &
                zsql::kSchemaWasModified,
            zsql::kSchemaWasModified);
  EXPECT_EQ(IndexNames(u"docs"), std::vector<std::string>{"texts"});
  EXPECT_TRUE(Logged("normalize words/en"));
  ASSERT_FALSE(mEngine->Calls("built").empty());
  // A later option of a kind replaces the earlier.
  Run("CREATE FTS INDEX codes ON docs (code) WITH LANGUAGE 'de', LANGUAGE 'fr'");
  EXPECT_EQ(IndexNames(u"docs").size(), 2u);
  EXPECT_FALSE(mEngine->Calls("normalize").empty());
  EXPECT_TRUE(Logged("normalize icu/fr"));
}

TEST_F(FtsIndex, TheChecksRefuseBeforeTheEngineIsAsked) {
  Run("CREATE FTS INDEX texts ON docs (body, title)");
  Run("CREATE RAM TABLE memory (t VARCHAR(10))");
  Run("CREATE TEMPORARY TABLE scratch (t VARCHAR(10))");
  struct Case {
    char const* sql;
    uint32_t code;
  } const cases[] = {
      {"CREATE FTS INDEX again ON docs (title, body)", ERR_INDEX_EXISTS},
      {"CREATE FTS INDEX TEXTS ON docs (code)", ERR_INDEX_EXISTS},
      {"CREATE FTS INDEX Texts ON other (title)", ERR_INDEX_EXISTS},
      {"CREATE FTS INDEX numbers ON docs (n)", ERR_INDEX_FTS_CREATE_FIELD_TYPE_NOT_SUPPORTED},
      {"CREATE FTS INDEX twice ON docs (code, code)", ERR_INDEX_FTS_MANAGER_NOT_UNIQUE_FIELDS},
      {"CREATE FTS INDEX missing ON docs (nosuch)", ERR_FIELD_NOT_FOUND},
      {"CREATE FTS INDEX missing ON nosuch (title)", ERR_TABLE_NOT_FOUND},
      // A RAM table of a database on disk has no persistent storage, though
      // its files lie beside the temporary tables'.
      {"CREATE FTS INDEX kept ON memory (t)", ERR_INDEX_FTS_CREATE_REQUIRES_PERSISTENT_TABLE},
      {"CREATE FTS INDEX kept ON scratch (t)", ERR_INDEX_FTS_CREATE_TEMPORARY_TABLE_NOT_SUPPORTED},
  };
  size_t const calls = mEngine->Log().size();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(CodeOf(c.sql), c.code);
  }
  EXPECT_EQ(mEngine->Log().size(), calls);
  EXPECT_EQ(IndexNames(u"docs"), std::vector<std::string>{"texts"});
  EXPECT_TRUE(IndexNames(u"other").empty());
}

TEST_F(FtsIndex, ATableOfADatabaseInMemoryHasNoFullTextStore) {
  smart_ptr<zsql::I_SqlDatabase> memory = zsql::CreateSqlDatabase(kStorage_RAM, false);
  memory->get_BaseDatabase()->put_Location(
      smart_ptr<I_Location>(CreateDiskLocation((mFolder / "memory.zdb").c_str())));
  dynamic_cast<I_DatabaseEx&>(*memory->get_BaseDatabase()).Create();
  mConnection->put_ActiveDatabase(memory);
  Run("CREATE TABLE docs (title VARCHAR(40))");
  EXPECT_EQ(CodeOf("CREATE FTS INDEX titles ON docs (title)"),
            static_cast<uint32_t>(ERR_INDEX_FTS_CREATE_REQUIRES_PERSISTENT_TABLE));
  mConnection->put_ActiveDatabase(mSql);
  memory->get_BaseDatabase()->Close();
}

TEST_F(FtsIndex, DropIndexAndAlterTableDropIndexTakeItOut) {
  Run("CREATE FTS INDEX texts ON docs (body)");
  Run("CREATE FTS INDEX codes ON docs (code)");
  EXPECT_EQ(CodeOf("DROP INDEX texts ON other"), static_cast<uint32_t>(ERR_INDEX_NOT_FOUND));
  Run("DROP INDEX TEXTS ON docs");
  Run("ALTER TABLE docs DROP INDEX codes");
  EXPECT_TRUE(IndexNames(u"docs").empty());
  // The names and the fields are free again.
  Run("CREATE FTS INDEX texts ON docs (body)");
  EXPECT_EQ(IndexNames(u"docs"), std::vector<std::string>{"texts"});
}

TEST_F(FtsIndex, AnIndexComesBackWhenTheDatabaseOpensAgain) {
  Run("CREATE FTS INDEX texts ON docs (title)");
  Reopen();
  EXPECT_EQ(IndexNames(u"docs"), std::vector<std::string>{"texts"});
  EXPECT_EQ(CodeOf("CREATE FTS INDEX texts ON other (title)"), static_cast<uint32_t>(ERR_INDEX_EXISTS));
}

// An index that a function or a trigger makes inside a statement that then
// fails goes again with the statement, its files too, also after the
// database opens again; the records the statement added after it go first.
TEST_F(FtsIndex, AnIndexMadeInsideAFailingStatementGoesWithIt) {
  Run("CREATE TABLE cc (z LONG UNIQUE)");
  Run("INSERT INTO cc VALUES (0)");
  Run("CREATE TABLE src (x LONG)");
  Run("INSERT INTO src VALUES (1), (2)");
  Run("CREATE TABLE checked (x LONG CHECK (x < 2))");
  Run("CREATE FUNCTION indexer(x LONG) RETURNS LONG BEGIN IF x = 1 THEN EXECUTE IMMEDIATE 'CREATE FTS INDEX "
      "texts ON docs (body)'; INSERT INTO docs (body) VALUES ('made inside'); END IF RETURN x - 2; END");
  Run("CREATE TRIGGER indexing AFTER INSERT ON checked FOR EACH ROW BEGIN IF NEW.x = 1 THEN EXECUTE "
      "IMMEDIATE 'CREATE FTS INDEX texts ON docs (body)'; INSERT INTO docs (body) VALUES ('made inside'); "
      "END IF END");
  struct Case {
    char const* statement;
    uint32_t code;
  } const cases[] = {
      {"INSERT INTO cc SELECT indexer(x) FROM src", ERR_CONSTRAINT_UNIQUE_VIOLATION},
      {"INSERT INTO checked SELECT x FROM src ORDER BY x", ERR_CONSTRAINT_CHECK_VIOLATION},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.statement);
    mEngine->Log().clear();
    EXPECT_EQ(CodeOf(c.statement), c.code);
    std::vector<std::string> const built = mEngine->Calls("built ");
    ASSERT_EQ(built.size(), 1u);
    uint64_t const storageId = std::stoull(built.front().substr(6));
    auto filesOfTheIndex = [&] {
      I_TableEx* docs = Table(u"docs");
      return FtsTestEngine::ReadIndex(docs->get_TableStorage(), storageId, docs->Fts_GetManifestState());
    };
    EXPECT_TRUE(IndexNames(u"docs").empty());
    EXPECT_TRUE(filesOfTheIndex().empty());
    Reopen();
    EXPECT_TRUE(IndexNames(u"docs").empty());
    EXPECT_TRUE(filesOfTheIndex().empty());
    EXPECT_EQ(Table(u"docs")->get_RecordCount(), 1u);
  }
  // The name and the fields are free again, and a statement that succeeds
  // keeps the index.
  Run("SELECT indexer(1)");
  Reopen();
  EXPECT_EQ(IndexNames(u"docs"), std::vector<std::string>{"texts"});
}

// A drop throws the index's files out at once, which a failure could not
// give back: a function inside a statement may not drop an index, also not
// one that the statement made; a CALL's body may.
TEST_F(FtsIndex, AFunctionInsideAStatementMayNotDropAnIndex) {
  Run("CREATE FTS INDEX texts ON docs (body)");
  Run("CREATE FUNCTION dropper(x LONG) RETURNS LONG BEGIN EXECUTE IMMEDIATE 'DROP INDEX texts ON docs'; "
      "RETURN x; END");
  Run("CREATE FUNCTION remaker(x LONG) RETURNS LONG BEGIN EXECUTE IMMEDIATE 'CREATE FTS INDEX codes ON docs "
      "(code)'; EXECUTE IMMEDIATE 'ALTER TABLE docs DROP INDEX codes'; RETURN x; END");
  EXPECT_EQ(CodeOf("SELECT dropper(1)"), static_cast<uint32_t>(ERR_TABLE_IN_USE));
  EXPECT_EQ(CodeOf("SELECT remaker(1)"), static_cast<uint32_t>(ERR_TABLE_IN_USE));
  EXPECT_EQ(IndexNames(u"docs"), std::vector<std::string>{"texts"});
  Run("CREATE PROCEDURE dropping() BEGIN DROP INDEX texts ON docs; END");
  Run("CALL dropping()");
  EXPECT_TRUE(IndexNames(u"docs").empty());
}

// A table remembers that it has no full-text index: an index made or
// dropped while a prepared INSERT stays must still be seen by its next runs,
// and the memory starts afresh when the database opens again.
TEST_F(FtsIndex, APreparedInsertKeepsUpAnIndexMadeOrDroppedBetweenItsRuns) {
  auto insert = [&](smart_ptr<zsql::I_SqlStatement> const& statement, char16_t const* title) {
    statement->BindString(1, String(title));
    statement->SqlExecute();
  };
  auto added = [&] {
    std::vector<std::string> recIDs;
    for (std::string const& line : mEngine->Calls("add ")) recIDs.push_back(line.substr(line.rfind(':') + 1));
    mEngine->Log().clear();
    return recIDs;
  };
  char16_t const* const text = u"INSERT INTO docs (title) VALUES (?)";
  smart_ptr<zsql::I_SqlStatement> prepared = mSql->Create(String(text));
  insert(prepared, u"before the index");  // record 2
  Run("CREATE FTS INDEX texts ON docs (title)");
  mEngine->Log().clear();
  insert(prepared, u"after the index");  // record 3
  Reopen();
  EXPECT_EQ(added(), std::vector<std::string>{"3"}) << "the close hands the queued record over";
  prepared = mSql->Create(String(text));
  insert(prepared, u"after the reopen");  // record 4
  Run("DROP INDEX texts ON docs");
  insert(prepared, u"after the drop");  // record 5
  Run("CREATE FTS INDEX again ON docs (title)");
  mEngine->Log().clear();
  insert(prepared, u"after the second index");  // record 6
  Reopen();
  EXPECT_EQ(added(), std::vector<std::string>{"6"});
}

}  // namespace
}  // namespace tqr::test
