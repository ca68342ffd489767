// Record changes on their way from the table to the engine: the table's own
// manager queues them, reduces each index's queue to one call per record in
// RecID order and hands it over in batches of 100; a batch the engine does
// not take becomes a rebuild; the catalog marks an index while changes wait.
// And the searches by name, which rebuild a marked index first unless a
// flush catches it up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fts_table.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;
using Docs = test::FtsTestDocuments;

class FtsChangesTest : public test::FtsTableTest {
 protected:
  void SetUp() override {
    FtsTableTest::SetUp();
    CreateIndex("words", {u"title", u"body"});
    mEngine->Log().clear();
  }
  // The document calls of the engine's log, in order.
  Log DocumentCalls() const {
    Log calls;
    for (std::string const& line : mEngine->Log())
      if (line.starts_with("add ") || line.starts_with("update ") || line.starts_with("delete "))
        calls.push_back(line);
    return calls;
  }
  void Flush() { mTable->Fts_GetMaintenanceManager()->FlushAll(); }
  bool Marked() { return Catalog().LoadEntries().at(0).needsRebuild; }

  test::InstalledFtsEngine mEngine;
};

TEST_F(FtsChangesTest, ChangesWaitMarkedUntilTheFlush) {
  uint32_t const rec = Add("queued");
  EXPECT_TRUE(mTable->Fts_HasMaintenanceManager());
  EXPECT_EQ(mTable->Fts_GetMaintenanceManager()->get_PendingChangeCount(), 1u);
  EXPECT_TRUE(Marked()) << "the index lags behind the table";
  EXPECT_EQ(DocumentCalls(), Log{});
  Flush();
  EXPECT_EQ(DocumentCalls(), Log{"add 1:" + std::to_string(rec)});
  EXPECT_EQ(mEngine->Calls("commit"), Log{"commit 1"});
  EXPECT_FALSE(Marked());
  EXPECT_EQ(mTable->Fts_GetMaintenanceManager()->get_PendingChangeCount(), 0u);
  EXPECT_EQ(Indexed(1), (Docs{{rec, {"queued", ""}}})) << "a NULL field gives its key an empty text";
}

TEST_F(FtsChangesTest, EachRecordReachesTheEngineOnceInRecIdOrder) {
  std::vector<uint32_t> recs;
  for (int i = 1; i <= 12; ++i) recs.push_back(Add("text " + std::to_string(i)));
  Flush();
  mEngine->Log().clear();

  uint32_t const addedTwice = Add("first");
  Update(addedTwice, "second");
  Update(addedTwice, "third");
  Update(recs[6], "about to go");
  Delete(recs[6]);
  for (uint32_t rec : {recs[11], recs[2], recs[7]}) Update(rec, "changed " + std::to_string(rec));
  Delete(recs[8]);
  uint32_t const back = Add("back again");
  ASSERT_EQ(back, recs[6]) << "the lowest free RecID";
  Flush();
  Log expected{"update 1:" + std::to_string(recs[2]),  "add 1:" + std::to_string(back),
               "update 1:" + std::to_string(recs[7]),  "delete 1:" + std::to_string(recs[8]),
               "update 1:" + std::to_string(recs[11]), "add 1:" + std::to_string(addedTwice)};
  EXPECT_EQ(DocumentCalls(), expected);
  Docs const indexed = Indexed(1);
  EXPECT_EQ(indexed.at(addedTwice), (std::vector<std::string>{"third", ""})) << "the last texts";
  EXPECT_EQ(indexed.at(back), (std::vector<std::string>{"back again", ""}));
  EXPECT_FALSE(indexed.contains(recs[8]));
  EXPECT_EQ(indexed.size(), 12u);
}

TEST_F(FtsChangesTest, ARecordAddedAndDeletedInOneBatchNeverReachesTheEngine) {
  Add("kept");
  uint32_t const gone = Add("gone");
  Update(gone, "still going");
  Delete(gone);
  Flush();
  EXPECT_EQ(DocumentCalls(), Log{"add 1:1"});
  EXPECT_EQ(mEngine->Calls("commit"), Log{"commit 1"});
}

// A record's id deleted, taken again and deleted again within one batch:
// the record the index holds goes from it, and a record new to the batch
// never reaches it; a search and a rebuild then agree.
TEST_F(FtsChangesTest, AnIdDeletedTakenAgainAndDeletedLeavesTheIndexAsTheTable) {
  struct Case {
    char const* name;
    bool indexedBefore;
    bool updatedFirst;
  } const cases[] = {
      {"a record the index holds", true, false},
      {"a record the index holds, updated first", true, true},
      {"a record new to the batch", false, false},
  };
  uint32_t const kept = Add("kept");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t rec = c.indexedBefore ? Add("ghost") : 0;
    Flush();
    mEngine->Log().clear();
    if (!c.indexedBefore) rec = Add("ghost");
    if (c.updatedFirst) Update(rec, "ghost again");
    Delete(rec);
    ASSERT_EQ(Add("ghost too"), rec) << "the lowest free RecID";
    Delete(rec);
    Flush();
    EXPECT_EQ(DocumentCalls(), c.indexedBefore ? Log{"delete 1:" + std::to_string(rec)} : Log{});
    EXPECT_EQ(Indexed(1), (Docs{{kept, {"kept", ""}}}));
    FtsManager statement{smart_ptr<I_TableEx>(mTable.get())};
    FtsSearchResult found;
    statement.SearchByName(found, "words", 5, "ghost", 5, 10);
    EXPECT_TRUE(found.empty());
    Catalog().SetDefinitionState("words", true);
    mEngine->Log().clear();
    FtsManager rebuilding{smart_ptr<I_TableEx>(mTable.get())};
    FtsSearchResult foundAfterRebuild;
    rebuilding.SearchByName(foundAfterRebuild, "words", 5, "ghost", 5, 10);
    EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
    EXPECT_TRUE(foundAfterRebuild.empty());
    EXPECT_EQ(Indexed(1), (Docs{{kept, {"kept", ""}}}));
  }
}

TEST_F(FtsChangesTest, TheHundredthChangeFlushes) {
  for (int i = 1; i <= 99; ++i) Add("record " + std::to_string(i));
  EXPECT_EQ(mEngine->Calls("commit"), Log{}) << "99 changes wait";
  EXPECT_EQ(mTable->Fts_GetMaintenanceManager()->get_PendingChangeCount(), 99u);
  Add("record 100");
  EXPECT_EQ(mEngine->Calls("commit"), Log{"commit 1"});
  EXPECT_EQ(DocumentCalls().size(), 100u);
  EXPECT_EQ(mTable->Fts_GetMaintenanceManager()->get_PendingChangeCount(), 0u);
  EXPECT_FALSE(Marked());
}

TEST_F(FtsChangesTest, ABatchTheEngineDoesNotTakeBecomesARebuild) {
  uint32_t const rec = Add("one");
  mEngine->FailOn("commit", test::FtsTestEngine::Failure::kStandard, 1);
  EXPECT_NO_THROW(Flush());
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
  EXPECT_FALSE(Marked());
  EXPECT_EQ(Indexed(1), (Docs{{rec, {"one", ""}}}));
  mEngine->Log().clear();
  Flush();
  EXPECT_EQ(DocumentCalls(), Log{}) << "the queue went with the failed batch";

  // When the rebuild fails too, its error reaches the caller and the mark stays.
  Add("two");
  mEngine->FailOn("add");
  mEngine->FailOn("build");
  EXPECT_THROW(Flush(), std::runtime_error);
  EXPECT_TRUE(Marked());
  mEngine->ClearFailures();
  mEngine->Log().clear();
  Flush();
  EXPECT_EQ(DocumentCalls(), Log{}) << "emptied by the failed flush too";
}

TEST_F(FtsChangesTest, AChangeOfNoRecordOrOfOneTheTableLacksIsRefused) {
  Add("current");
  std::shared_ptr<FtsManager> manager = mTable->Fts_GetMaintenanceManager();
  Flush();
  EXPECT_FALSE(Marked());
  for (auto const& [what, run] : std::vector<std::pair<char const*, std::function<void()>>>{
           {"add", [&] { manager->onAfterAddRecord(0); }},
           {"update", [&] { manager->onAfterUpdateRecord(0); }},
           {"delete", [&] { manager->onAfterDeleteRecord(0); }}}) {
    SCOPED_TRACE(what);
    try {
      run();
      ADD_FAILURE() << "RecID 0 taken";
    } catch (xInternalError const& error) {
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "FTS: zero REC_ID");
    }
  }
  EXPECT_TRUE(Marked()) << "additions and updates mark before they look at the record";
  ASSERT_TRUE(mTable->put_RecID(1));
  EXPECT_EQ(test::ErrorOf([&] { manager->onAfterUpdateRecord(999); }), ERR_TABLE_RECORD_NOT_FOUND);
  EXPECT_EQ(mTable->get_RecID(), 1u) << "the table stays on its record";
  EXPECT_EQ(manager->get_PendingChangeCount(), 0u);
}

TEST_F(FtsChangesTest, ASearchByNameFindsTheRecords) {
  uint32_t const apple = Add("apple pie");
  Add("pear");
  uint32_t const tart = Add("tart", "with apple");
  Flush();
  FtsManager statement{smart_ptr<I_TableEx>(mTable.get())};
  FtsSearchResult result;
  std::string const query = "apple";
  statement.SearchByName(result, "WORDS", 5, query.data(), query.size(), 10);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].mRecID, apple);
  EXPECT_EQ(result[1].mRecID, tart);
  FtsSearchResult none;
  statement.SearchByName(none, "nothing", 7, query.data(), query.size(), 10);
  EXPECT_TRUE(none.empty());
}

TEST_F(FtsChangesTest, AMarkedIndexCaughtUpByAFlushIsNotRebuilt) {
  Add("first");
  Flush();
  uint32_t const waiting = Add("waiting");
  EXPECT_TRUE(Marked());
  mEngine->Log().clear();
  FtsManager statement{smart_ptr<I_TableEx>(mTable.get())};
  FtsSearchResult result;
  statement.SearchByName(result, "words", 5, "wait", 4, 10);
  EXPECT_EQ(mEngine->Calls("build "), Log{}) << "the table's manager flushed, which cleared the mark";
  EXPECT_EQ(DocumentCalls(), Log{"add 1:" + std::to_string(waiting)});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].mRecID, waiting);

  // A mark no flush clears (a batch that never arrived) is a rebuild.
  Catalog().SetDefinitionState("words", true);
  mEngine->Log().clear();
  FtsManager later{smart_ptr<I_TableEx>(mTable.get())};
  later.SearchByName(result, "words", 5, "first", 5, 10);
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
  EXPECT_FALSE(Marked());
}

TEST_F(FtsChangesTest, SearchFieldsMustBeTheIndexes) {
  CreateIndex("titles", {u"title"});
  FtsManager manager{smart_ptr<I_TableEx>(mTable.get())};
  FtsManager::IndexEntry* entry = manager.FindOrOpenIndexEntry("titles", nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(manager.SearchFields(*entry, {IdOf(u"title")}).size(), 1u);
  try {
    manager.SearchFields(*entry, {IdOf(u"title"), IdOf(u"body")});
    ADD_FAILURE() << "a field of another index taken";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_MANAGER_SEARCH_FIELD_NOT_PART_OF_INDEX);
    EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()),
              "FTS manager: search field \"body\" is not part of the index \"titles\".");
  }
  EXPECT_EQ(test::ErrorOf([&] { manager.SearchFields(*entry, {}); }), ERR_INDEX_FTS_MANAGER_INVALID_FIELDS);
  EXPECT_EQ(test::ErrorOf([&] { manager.SearchFields(*entry, {999}); }),
            ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND);
  std::vector<FtsManager::SearchFieldSpec> const specs = manager.MakeSearchFieldSpecs(entry->fields);
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].mFieldKey, std::to_string(IdOf(u"title")));
  EXPECT_EQ(specs[0].mFieldName, "title");
  EXPECT_EQ(specs[0].mBoost, 1.0);
}

}  // namespace
}  // namespace tqr
