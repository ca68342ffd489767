// The full-text MATCH predicate through SQL, over the test engine (which
// finds the records one of whose indexed texts holds the query): which
// records it finds, alone, planned with other conditions and in joins;
// which index it searches; what it refuses and why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fts_test_engine.h"
#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {
namespace {

class FtsMatch : public DefinitionsTest {
 protected:
  FtsMatch() {
    Run("CREATE TABLE docs (id LONG, title VARCHAR(40), body TEXT, code STRING(8))");
    Run("INSERT INTO docs VALUES (1, 'red fox', 'runs fast', 'c1'), (2, 'blue whale', 'swims', 'c2'), "
        "(3, 'grey fox', 'sleeps', 'c3'), (4, NULL, 'a fox hides', 'c4')");
  }
  // The tables keep the engine's runtimes of their indexes: they go before
  // the engine does.
  ~FtsMatch() override {
    mConnection->put_ActiveDatabase(nullptr);
    if (Base()->get_IsOpen()) Base()->Close();
  }

  // The first column of every row, "NULL" for NULL.
  std::vector<std::string> Select(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(String(sql.c_str()));
    return Column(cursor.get());
  }
  static std::vector<std::string> Column(zsql::I_Cursor* cursor) {
    std::vector<std::string> rows;
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      smart_ptr<I_Value> value = cursor->get_Field(1)->get_Value();
      rows.push_back(value->get_IsNull() ? "NULL" : std::string(value->get_String().getBufferUtf8()));
    }
    return rows;
  }

  // The statement's EXPLAIN text.
  std::string Explain(std::string const& sql) const {
    smart_ptr<zsql::QueryResult> result =
        mSql->SqlQueryEx(String(sql.c_str()), zsql::kQueryOption_Tunes, zsql::kCursor_Server,
                         zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr);
    std::string text;
    for (uint32_t i = 1; result->get_Tunes() && i <= result->get_Tunes()->get_Count(); ++i)
      text += result->get_Tunes()->get_ItemAt(i).getBufferUtf8();
    return text;
  }

  struct Failure {
    uint32_t code = 0;
    std::string parameter;
  };
  Failure FailureOf(std::string const& sql) const {
    try {
      Select(sql);
    } catch (xException const& error) {
      return {error.get_ErrorCode(), error.get_Param(1).getBufferUtf8()};
    }
    return {};
  }

  InstalledFtsEngine mEngine;
};

using Rows = std::vector<std::string>;

// The test engine, whose searches also answer RecID 0 and one past any
// table's records.
class StrayHitsEngine final : public UnknownImpl<I_FtsExtension> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kIID_Unknown, 0}, {0, 0}};
    return kTable;
  }
  FtsAnalyzerPolicy NormalizeAnalyzerPolicy(FtsAnalyzerPolicy policy) override {
    return mEngine->NormalizeAnalyzerPolicy(std::move(policy));
  }
  std::unique_ptr<FtsStorageRuntimeContract> OpenIndexRuntime(smart_ptr<I_Storage> storage,
                                                              uint64_t storageId, FtsAnalyzerPolicy policy,
                                                              FtsManifestState* state) override {
    return std::make_unique<Runtime>(
        mEngine->OpenIndexRuntime(std::move(storage), storageId, std::move(policy), state));
  }

 private:
  class Runtime final : public FtsStorageRuntimeContract {
   public:
    explicit Runtime(std::unique_ptr<FtsStorageRuntimeContract> inner) : mInner(std::move(inner)) {}
    void CreateEmptyIndex() override { mInner->CreateEmptyIndex(); }
    void OpenIndex() override { mInner->OpenIndex(); }
    void BuildIndex(FtsIndexFields const* fields) override { mInner->BuildIndex(fields); }
    void AddDocument(uint32_t recID, FtsDocument const& document) override {
      mInner->AddDocument(recID, document);
    }
    void UpdateDocument(uint32_t recID, FtsDocument const& document) override {
      mInner->UpdateDocument(recID, document);
    }
    void DeleteDocument(uint32_t recID) override { mInner->DeleteDocument(recID); }
    void CommitChanges(int32_t flags) override { mInner->CommitChanges(flags); }
    void SearchIndex(FtsSearchResult& result, char const* query, size_t queryLength, int32_t limit,
                     std::vector<FtsSearchFieldSpec> const& fields) override {
      result.push_back(FtsSearchHit{0, 1.0});
      mInner->SearchIndex(result, query, queryLength, limit, fields);
      result.push_back(FtsSearchHit{1000000, 1.0});
    }
    smart_ptr<I_Set> MatchRecords(std::string_view query, std::vector<FtsSearchFieldSpec> const& fields,
                                  I_Set const* candidates) override {
      return mInner->MatchRecords(query, fields, candidates);
    }
    void RefreshIndex() override { mInner->RefreshIndex(); }

   private:
    std::unique_ptr<FtsStorageRuntimeContract> mInner;
  };

  smart_ptr<FtsTestEngine> mEngine{new FtsTestEngine()};
};

TEST_F(FtsMatch, FindsTheRecordsTheIndexFinds) {
  Run("CREATE FTS INDEX titles ON docs (title)");
  Run("CREATE FTS INDEX texts ON docs (title, body)");
  struct Case {
    char const* sql;
    Rows rows;
  } const cases[] = {
      {"SELECT id FROM docs WHERE title MATCH 'fox' ORDER BY id", {"1", "3"}},
      {"SELECT id FROM docs WHERE title MATCH ('whale')", {"2"}},
      {"SELECT id FROM docs WHERE title MATCH 'none'", {}},
      {"SELECT id FROM docs WHERE (title, body) MATCH 'fox' ORDER BY id", {"1", "3", "4"}},
      {"SELECT id FROM docs WHERE (body, title) MATCH 'fox' ORDER BY id", {"1", "3", "4"}},
      // The query is any value that reads no record.
      {"SELECT id FROM docs WHERE title MATCH 'f' || 'ox' ORDER BY id", {"1", "3"}},
      {"SELECT id FROM docs WHERE title MATCH 'fox' AND id > 1", {"3"}},
      {"SELECT id FROM docs WHERE title MATCH 'fox' AND code = 'c1'", {"1"}},
      {"SELECT id FROM docs WHERE title MATCH 'whale' OR id = 4 ORDER BY id", {"2", "4"}},
      // Never unknown: a record without a title is simply not found.
      {"SELECT id FROM docs WHERE NOT (title MATCH 'fox') ORDER BY id", {"2", "4"}},
      {"SELECT COUNT(*) FROM docs WHERE (title, body) MATCH 's'", {"4"}},
      // In a subquery, a view and a select list alike.
      {"SELECT id FROM docs WHERE id IN (SELECT id FROM docs WHERE title MATCH 'grey')", {"3"}},
      {"SELECT id FROM foxes ORDER BY id", {"1", "3"}},
      {"SELECT id FROM foxes WHERE id < 3", {"1"}},
      {"SELECT title MATCH 'fox' FROM docs ORDER BY id", {"1", "0", "1", "0"}},
  };
  Run("CREATE VIEW foxes AS SELECT id FROM docs WHERE title MATCH 'fox'");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Select(c.sql), c.rows);
  }
}

TEST_F(FtsMatch, TheRecordsAsTheyAreNowAreSearched) {
  Run("CREATE FTS INDEX titles ON docs (title)");
  Run("INSERT INTO docs VALUES (5, 'old fox', '', 'c5')");
  Run("UPDATE docs SET title = 'red cat' WHERE id = 1");
  Run("DELETE FROM docs WHERE id = 3");
  EXPECT_EQ(Select("SELECT id FROM docs WHERE title MATCH 'fox' ORDER BY id"), (Rows{"5"}));
  EXPECT_EQ(Select("SELECT id FROM docs WHERE title MATCH 'cat'"), (Rows{"1"}));
}

TEST_F(FtsMatch, AStatementRunAgainSearchesAgain) {
  Run("CREATE FTS INDEX titles ON docs (title)");
  Run("CREATE TABLE notes (doc LONG, note VARCHAR(20))");
  // Planned as a search of the index, and told row by row above a join.
  char const* const queries[] = {
      "SELECT id FROM docs WHERE title MATCH 'fox' ORDER BY id",
      "SELECT docs.id FROM docs LEFT JOIN notes ON docs.id = notes.doc "
      "WHERE docs.title MATCH 'fox' OR notes.note = 'none' ORDER BY docs.id",
  };
  std::vector<smart_ptr<zsql::I_SqlStatement>> statements;
  for (char const* query : queries) statements.push_back(mSql->Create(String(query)));
  auto run = [](zsql::I_SqlStatement& statement) {
    return Column(
        statement.SqlSelect(zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random).get());
  };
  for (size_t i = 0; i < statements.size(); ++i) {
    SCOPED_TRACE(queries[i]);
    EXPECT_EQ(run(*statements[i]), (Rows{"1", "3"}));
  }
  Run("INSERT INTO docs VALUES (5, 'old fox', '', 'c5')");
  Run("DELETE FROM docs WHERE id = 1");
  for (size_t i = 0; i < statements.size(); ++i) {
    SCOPED_TRACE(queries[i]);
    EXPECT_EQ(run(*statements[i]), (Rows{"3", "5"}));
  }
}

TEST_F(FtsMatch, AnIndexOverExactlyTheFieldsComesFirst) {
  Run("CREATE FTS INDEX wide ON docs (title, body, code)");
  Run("CREATE FTS INDEX pair ON docs (body, title)");
  std::string const explain = Explain("SELECT id FROM docs WHERE (title, body) MATCH 'fox'");
  EXPECT_NE(explain.find("pair"), std::string::npos) << explain;
  EXPECT_EQ(explain.find("wide"), std::string::npos) << explain;
  EXPECT_NE(explain.find("USES INDEX = TRUE"), std::string::npos) << explain;
  // One index covering the fields serves them.
  EXPECT_NE(Explain("SELECT id FROM docs WHERE code MATCH 'c'").find("wide"), std::string::npos);
}

TEST_F(FtsMatch, TheIndexMustBeFoundAndOne) {
  Run("CREATE FTS INDEX texts ON docs (title, body)");
  Run("CREATE FTS INDEX codes ON docs (title, code)");
  struct Case {
    char const* sql;
    uint32_t code;
    char const* fields;
  } const cases[] = {
      {"SELECT id FROM docs WHERE title MATCH 'fox'", ERR_INDEX_AMBIGUOUS, "title"},
      {"SELECT id FROM docs WHERE (body, code) MATCH 'fox'", ERR_INDEX_NOT_FOUND, "body, code"},
      {"SELECT id FROM docs WHERE id MATCH 'fox'", ERR_INDEX_NOT_FOUND, "id"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    Failure const failure = FailureOf(c.sql);
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.parameter, c.fields);
  }
  EXPECT_EQ(Select("SELECT id FROM docs WHERE body MATCH 'hides'"), (Rows{"4"}));
}

TEST_F(FtsMatch, WhatIsRefusedAndWhy) {
  Run("CREATE FTS INDEX texts ON docs (title, body)");
  Run("CREATE TABLE other (id LONG, note VARCHAR(20))");
  Run("INSERT INTO other VALUES (1, 'fox')");
  struct Case {
    char const* sql;
    char const* reason;
  } const cases[] = {
      {"SELECT id FROM docs WHERE (title, title) MATCH 'fox'",
       "FTS MATCH field list contains duplicate fields"},
      {"SELECT id FROM docs WHERE title MATCH body",
       "FTS MATCH query argument must not contain field references"},
      {"SELECT id FROM docs WHERE title MATCH 'x' || code",
       "FTS MATCH query argument must not contain field references"},
      {"SELECT id FROM docs WHERE (title, id + 1) MATCH 'fox'",
       "FTS MATCH left operand must contain only fields"},
      {"SELECT id FROM docs WHERE 'fox' MATCH 'fox'", "FTS MATCH left operand must contain only fields"},
      {"SELECT docs.id FROM docs, other WHERE docs.id = other.id AND (docs.title, other.note) MATCH 'fox'",
       "FTS MATCH fields must belong to the same table"},
      {"SELECT id FROM docs WHERE title MATCH CAST(NULL AS VARCHAR(5))", "FTS MATCH query is null"},
  };
  size_t const searches = mEngine->Calls("search").size();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    Failure const failure = FailureOf(c.sql);
    EXPECT_EQ(failure.code, static_cast<uint32_t>(ERR_SQL_SEMANTIC_ERROR));
    EXPECT_EQ(failure.parameter, c.reason);
  }
  EXPECT_EQ(mEngine->Calls("search").size(), searches);
}

TEST_F(FtsMatch, EachTableOfAJoinSearchesItsOwnIndex) {
  Run("CREATE TABLE notes (doc LONG, note VARCHAR(20))");
  Run("INSERT INTO notes VALUES (1, 'fast'), (3, 'slow'), (3, 'fast'), (2, 'fast')");
  Run("CREATE FTS INDEX titles ON docs (title)");
  Run("CREATE FTS INDEX notes_text ON notes (note)");
  struct Case {
    char const* sql;
    Rows rows;
  } const cases[] = {
      {"SELECT docs.id FROM docs JOIN notes ON docs.id = notes.doc "
       "WHERE docs.title MATCH 'fox' AND notes.note MATCH 'fast' ORDER BY docs.id",
       {"1", "3"}},
      {"SELECT notes.note FROM docs, notes WHERE docs.id = notes.doc AND docs.title MATCH 'grey' "
       "ORDER BY notes.note",
       {"fast", "slow"}},
      // Above an outer join the predicate tells each joined row by the
      // record of its own table; a NULL-extended row has none.
      {"SELECT docs.id FROM docs LEFT JOIN notes ON docs.id = notes.doc "
       "WHERE notes.note MATCH 'slow' OR docs.id = 4 ORDER BY docs.id",
       {"3", "4"}},
      {"SELECT docs.id FROM docs LEFT JOIN notes ON docs.id = notes.doc "
       "WHERE notes.note MATCH 'fast' ORDER BY docs.id",
       {"1", "2", "3"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Select(c.sql), c.rows);
  }
}

TEST_F(FtsMatch, AnEngineRecIdOutsideTheTableIsNoRecord) {
  smart_ptr<I_FtsExtension> before = GetFtsExtension();
  SetFtsExtension(smart_ptr<I_FtsExtension>(new StrayHitsEngine()));
  try {
    Run("CREATE FTS INDEX titles ON docs (title)");
    EXPECT_EQ(Select("SELECT id FROM docs WHERE title MATCH 'fox' ORDER BY id"), (Rows{"1", "3"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM docs WHERE NOT (title MATCH 'fox')"), (Rows{"2"}));
  } catch (...) {
    ADD_FAILURE() << "the search failed";
  }
  mConnection->put_ActiveDatabase(nullptr);
  Base()->Close();
  SetFtsExtension(before);
}

TEST_F(FtsMatch, AnEmptyTableFindsNothing) {
  Run("CREATE TABLE empty (t VARCHAR(10))");
  Run("CREATE FTS INDEX e ON empty (t)");
  EXPECT_EQ(Select("SELECT t FROM empty WHERE t MATCH 'x'"), Rows{});
  EXPECT_EQ(Select("SELECT COUNT(*) FROM empty WHERE NOT (t MATCH 'x')"), (Rows{"0"}));
}

TEST_F(FtsMatch, TheEnginesFailuresAreTheStatements) {
  Run("CREATE FTS INDEX titles ON docs (title)");
  mEngine->FailOn("search", FtsTestEngine::Failure::kStandard, 1);
  Failure const failure = FailureOf("SELECT id FROM docs WHERE title MATCH 'fox'");
  EXPECT_EQ(failure.code, static_cast<uint32_t>(ERR_SQL_SEMANTIC_ERROR));
  EXPECT_NE(failure.parameter.find("engine refused search"), std::string::npos) << failure.parameter;
  // The next search goes through.
  EXPECT_EQ(Select("SELECT id FROM docs WHERE title MATCH 'fox' ORDER BY id"), (Rows{"1", "3"}));
}

TEST_F(FtsMatch, WithoutAnEngineTheSearchIsRefused) {
  Run("CREATE FTS INDEX titles ON docs (title)");
  // A new database object, so that no runtime of the index is kept.
  Reopen();
  NoFtsEngine none;
  EXPECT_EQ(FailureOf("SELECT id FROM docs WHERE title MATCH 'fox'").code,
            static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
}

}  // namespace
}  // namespace tqr::test
