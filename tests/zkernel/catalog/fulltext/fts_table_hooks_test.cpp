// How a table keeps its full-text indexes current: the cached answer whether
// it has any, its own manager and its reset, failures that never fail the
// record change (the indexes are marked and a warning says why), index
// changes switched off and on, and the indexes kept across a reopen and
// handed over when the table or the database lets its manager go.
#include "zkernel/catalog/fulltext/fts_table_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fts_table.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fulltext/full_text_hooks.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;
using Docs = test::FtsTestDocuments;

bool StartsWith(std::string const& text, std::string const& start) {
  return text.rfind(start, 0) == 0;
}

class FtsTableHooks : public test::FtsTableTest {
 protected:
  bool Marked(size_t position = 0) { return Catalog().LoadEntries().at(position).needsRebuild; }
  // Puts bytes where the catalog is, past the table.
  void DamageCatalog() {
    FtsEmbeddedStore(Storage(), "").Write(kFtsCatalogFileName, std::vector<uint8_t>{'Z', 'F'});
    mTable->Fts_InvalidateIndexCache(nullptr);
  }

  test::InstalledFtsEngine mEngine;
};

TEST_F(FtsTableHooks, ATableWithoutIndexesAsksItsCatalogOnce) {
  Add("first");
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  // Written behind the table's back: the cached answer stands.
  Catalog().AddDefinition(FtsCatalog::Definition{0, {IdOf(u"title")}, false, "icu", "root", "late"});
  Add("second");
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  EXPECT_EQ(mEngine->Log(), Log{});
  mTable->Fts_InvalidateIndexCache(nullptr);
  Add("third");
  EXPECT_TRUE(mTable->Fts_HasMaintenanceManager()) << "asked again, the catalog answers";
}

TEST_F(FtsTableHooks, TheTablesManagerStaysForItselfAndGoesForOthers) {
  CreateIndex("words", {u"title"});
  uint32_t const rec = Add("queued");
  std::shared_ptr<FtsManager> own = mTable->Fts_GetMaintenanceManager();
  mTable->Fts_ResetMaintenanceManager(own.get());
  EXPECT_TRUE(mTable->Fts_HasMaintenanceManager());
  EXPECT_EQ(mEngine->Calls("commit"), Log{});
  mEngine->Log().clear();
  mTable->Fts_ResetMaintenanceManager(nullptr);
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  EXPECT_EQ(mEngine->Calls("add"), Log{"add 1:" + std::to_string(rec)}) << "flushed before it went";
  EXPECT_FALSE(Marked());
  mTable->Fts_SetIndexCache(false, nullptr);
  EXPECT_FALSE(mTable->Fts_HasIndexes());
  mTable->Fts_InvalidateIndexCache(nullptr);
  EXPECT_TRUE(mTable->Fts_HasIndexes());
}

TEST_F(FtsTableHooks, TheRecordIsPutBackOnlyWhenThereIsOne) {
  uint32_t const first = Add("one");
  uint32_t const second = Add("two");
  ASSERT_TRUE(mTable->put_RecID(second));
  RestoreFtsManagerRecID(mTable.get(), 0);
  EXPECT_EQ(mTable->get_RecID(), second);
  RestoreFtsManagerRecID(mTable.get(), first);
  EXPECT_EQ(mTable->get_RecID(), first);
  RestoreFtsManagerRecID(mTable.get(), 999);
  EXPECT_EQ(mTable->get_RecID(), first) << "a record that is not there leaves it";
  RestoreFtsManagerRecID(nullptr, first);
  EXPECT_EQ(test::ErrorOf([] { RequireFtsManagerTable(nullptr); }), ERR_INTERNAL_ERROR);
}

TEST_F(FtsTableHooks, AFailedUpkeepLeavesTheRecordMarksTheIndexesAndWarns) {
  CreateIndex("words", {u"title", u"body"});
  CreateIndex("titles", {u"title"});
  Add("before");
  mTable->Fts_GetMaintenanceManager()->FlushAll();
  ASSERT_FALSE(Marked(0) || Marked(1));
  mTable->Fts_ResetMaintenanceManager(nullptr);
  test::WarningsCollector const warnings;
  uint32_t const rec = Add("title", std::string(kFtsMaxValueBytes + 1, 'x'));
  EXPECT_NE(rec, 0u);
  EXPECT_TRUE(mTable->get_RecordExists(rec)) << "the record change stands";
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager()) << "the failed manager went";
  EXPECT_TRUE(Marked(0) && Marked(1)) << "every index of the table waits for a rebuild";
  EXPECT_EQ(warnings.Entries(),
            Log{"Eat throw from FTS AddRecordToIndex() : .docs. RecID: " + std::to_string(rec) +
                ". Msg: FTS indexed field \"body\" value is too large."});
}

TEST_F(FtsTableHooks, WithWarningsOffTheFailureIsMarkedAndNotTold) {
  CreateIndex("words", {u"body"});
  test::WarningsCollector const warnings;
  StWarningsModeSaver const quiet(0);
  Add("t", std::string(kFtsMaxValueBytes + 1, 'x'));
  EXPECT_TRUE(Marked());
  EXPECT_EQ(warnings.Entries(), Log{});
}

TEST_F(FtsTableHooks, EachChangeKindHasItsWarningTitle) {
  CreateIndex("words", {u"title"});
  uint32_t const rec = Add("one");
  test::WarningsCollector const warnings;
  MaintainFtsIndexes(*mTable, 999, kFtsChange_Update);
  MaintainFtsIndexes(*mTable, 0, kFtsChange_Delete);
  MaintainFtsIndexes(*mTable, rec, 7);
  DamageCatalog();
  MaintainFtsIndexes(*mTable, rec, 7);
  MarkFtsIndexesDirtyNoThrow(*mTable, rec);
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 4u) << ::testing::PrintToString(entries);
  EXPECT_EQ(entries[0],
            "Eat throw from FTS UpdateRecordInIndex() : .docs. RecID: 999. Msg: Record \"999\" does "
            "not exist in table \"docs\".");
  EXPECT_TRUE(StartsWith(entries[1], "Eat throw from FTS DeleteRecordFromIndex() : .docs. RecID: 0. Msg: "))
      << entries[1];
  EXPECT_EQ(entries[2], "Eat throw from FTS index maintenance : .docs. RecID: " + std::to_string(rec) +
                            ". Msg: FTS catalog: invalid header.");
  EXPECT_EQ(entries[3], "Eat throw from FTS MarkIndexesDirty() : .docs. RecID: " + std::to_string(rec) +
                            ". Msg: FTS catalog: invalid header.");
}

TEST_F(FtsTableHooks, AnEngineThatFailsTheHundredthChangeLeavesItStanding) {
  CreateIndex("words", {u"title"});
  mEngine->FailOn("add");
  mEngine->FailOn("build");
  test::WarningsCollector const warnings;
  for (int i = 1; i <= 100; ++i) Add("record " + std::to_string(i));
  EXPECT_EQ(mTable->get_RecordCount(), 100u);
  EXPECT_TRUE(Marked());
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(StartsWith(entries[0],
                         "Eat throw from FTS AddRecordToIndex() : .docs. RecID: 100. Msg: engine "
                         "refused build 1"))
      << entries[0];
  // The next use with a sound engine rebuilds the marked index.
  mEngine->ClearFailures();
  FtsManager statement{smart_ptr<I_TableEx>(mTable.get())};
  statement.EnsureIndexReady("words");
  EXPECT_EQ(Indexed(1).size(), 100u);
  EXPECT_FALSE(Marked());
}

TEST_F(FtsTableHooks, IndexChangesOffLeaveTheIndexesForTheRebuildOfSwitchingOn) {
  CreateIndex("words", {u"title"});
  uint32_t const queued = Add("queued");
  mEngine->Log().clear();
  mTable->put_IndexChanges(false);
  EXPECT_EQ(mEngine->Calls("add"), Log{"add 1:" + std::to_string(queued)}) << "the queue went first";
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  EXPECT_TRUE(Marked());
  mEngine->Log().clear();
  uint32_t const later = Add("added while off");
  Update(queued, "changed while off");
  EXPECT_EQ(mEngine->Log(), Log{}) << "nothing reaches the engine";
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  mTable->put_IndexChanges(true);
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
  EXPECT_FALSE(Marked());
  EXPECT_EQ(Indexed(1), (Docs{{queued, {"changed while off"}}, {later, {"added while off"}}}));
}

TEST_F(FtsTableHooks, TheIndexesComeBackWhenTheDatabaseOpensAgain) {
  uint32_t const before = Add("written before the index", "b");
  CreateIndex("words", {u"title", u"body"});
  uint32_t const queued = Add("queued at the close", "q");
  Reopen();
  EXPECT_TRUE(mTable->Fts_HasIndexes());
  std::vector<FtsCatalog::Definition> const stored = Catalog().LoadEntries();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "words");
  EXPECT_FALSE(stored[0].needsRebuild) << "the close handed the queue over";
  EXPECT_EQ(Indexed(1),
            (Docs{{before, {"written before the index", "b"}}, {queued, {"queued at the close", "q"}}}));
  FtsManager statement{smart_ptr<I_TableEx>(mTable.get())};
  FtsSearchResult result;
  statement.SearchByName(result, "words", 5, "queued", 6, 10);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].mRecID, queued);
  uint32_t const after = Add("after the reopen");
  mDatabase->Flush();
  EXPECT_EQ(Indexed(1).count(after), 1u) << "the database's flush hands the queue over";
}

TEST_F(FtsTableHooks, ATableOfNoDatabaseHandsItsQueueOverWhenItGoes) {
  smart_ptr<Table> table(new Table(nullptr, String(u"loose"), 3, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  smart_ptr<I_Field> text = table->CreateField(String(u"text"), kTypeVarChar, kFieldFlagNullable, nullptr);
  FtsManager::CreateIndexRequest request;
  request.fields = {text};
  request.name = "loose";
  FtsManager{smart_ptr<I_TableEx>(table.get())}.CreateIndex(request);
  table->SetBlank(kValueAccess_ForAdd);
  Put(*text, std::string("in memory"));
  uint32_t const rec = table->AddRecord();
  mEngine->Log().clear();
  text = nullptr;
  request.fields.clear();
  table = nullptr;
  EXPECT_EQ(mEngine->Calls("add"), Log{"add 1:" + std::to_string(rec)});
  EXPECT_EQ(mEngine->Calls("commit"), Log{"commit 1"});
}

class FtsDatabaseFlush : public FtsTableHooks {};

TEST_F(FtsDatabaseFlush, FailuresOfTheHandOverAreTyped) {
  CreateIndex("words", {u"title"});
  struct Case {
    char const* name;
    test::FtsTestEngine::Failure failure;
    uint32_t code;
  };
  for (Case const& c : std::vector<Case>{
           {"another library fails", test::FtsTestEngine::Failure::kStandard, ERR_INTERNAL_ERROR},
           {"a kernel error", test::FtsTestEngine::Failure::kKernel, ERR_INDEX_FTS_CREATE_WRITER_FAILED}}) {
    SCOPED_TRACE(c.name);
    Add("waiting");
    mEngine->FailOn("add", c.failure);
    mEngine->FailOn("build", c.failure);
    try {
      mDatabase->Flush();
      ADD_FAILURE() << "a failed hand-over reported as done";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      if (c.code == ERR_INTERNAL_ERROR) {
        EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "engine refused build 1");
      }
    }
    EXPECT_FALSE(mTable->Fts_HasMaintenanceManager()) << "the table let its manager go";
    EXPECT_TRUE(Marked());
    mEngine->ClearFailures();
  }
  mDatabase->Flush();
  EXPECT_NO_THROW(mTable->Flush());
}

TEST_F(FtsDatabaseFlush, TheTablesFlushHandsItsQueueOverAndKeepsTheManager) {
  CreateIndex("words", {u"title"});
  uint32_t const rec = Add("one");
  mEngine->Log().clear();
  mTable->Flush();
  EXPECT_EQ(mEngine->Calls("add"), Log{"add 1:" + std::to_string(rec)});
  EXPECT_TRUE(mTable->Fts_HasMaintenanceManager());
  EXPECT_FALSE(Marked());
}

}  // namespace
}  // namespace tqr
