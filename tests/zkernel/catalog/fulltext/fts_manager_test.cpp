// The full-text manager's indexes: creation (built or empty, refused
// without an engine, on a temporary table, for a name or fields the catalog
// does not take, rolled back when the engine's build fails), dropping,
// opening the catalog's definitions, rebuilding and readying them, and the
// runtimes a statement's manager and the table's own manager work with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fts_table.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;
using Docs = test::FtsTestDocuments;

class FtsManagerTest : public test::FtsTableTest {
 protected:
  FtsManager Statement() { return FtsManager{smart_ptr<I_TableEx>(mTable.get())}; }
  std::vector<FtsCatalog::Definition> Definitions() { return Catalog().LoadEntries(); }

  test::InstalledFtsEngine mEngine;
};

TEST_F(FtsManagerTest, ACreatedIndexIsBuiltOverTheRecords) {
  uint32_t const first = Add("first title", "first body");
  uint32_t const second = Add(std::nullopt, "only a body");
  mEngine->Log().clear();
  CreateIndex("words", {u"title", u"body"});
  EXPECT_EQ(mEngine->Log(), (Log{"normalize icu/root", "runtime 1", "build 1", "built 1", "close 1"}));
  std::vector<FtsCatalog::Definition> const stored = Definitions();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].storageId, 1u);
  EXPECT_EQ(stored[0].fieldIds, (std::vector<uint16_t>{IdOf(u"title"), IdOf(u"body")}));
  EXPECT_FALSE(stored[0].needsRebuild) << "built: the mark is cleared";
  EXPECT_EQ(Indexed(1), (Docs{{first, {"first title", "first body"}}, {second, {"", "only a body"}}}));
  EXPECT_TRUE(mTable->Fts_HasIndexes());
}

TEST_F(FtsManagerTest, AnIndexMadeEmptyIsNotBuilt) {
  Add("a record", "");
  mEngine->Log().clear();
  CreateIndex("words", {u"title"}, false);
  EXPECT_EQ(mEngine->Calls("empty"), Log{"empty 1"});
  EXPECT_EQ(mEngine->Calls("build "), Log{});
  EXPECT_FALSE(Definitions()[0].needsRebuild);
  EXPECT_TRUE(Indexed(1).empty());
}

TEST_F(FtsManagerTest, CreationRefusalsLeaveNothingBehind) {
  struct Case {
    char const* name;
    std::string index;
    std::vector<char16_t const*> fields;
    uint32_t code;
  };
  CreateIndex("Words", {u"title"});
  for (Case const& c : std::vector<Case>{
           {"the name in other case", "wORDS", {u"body"}, ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_INDEX_NAME},
           {"the same field set", "other", {u"title"}, ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_FIELD_SET},
           {"no name", "", {u"body"}, ERR_INDEX_FTS_EMPTY_INDEX_NAME},
           {"a field twice", "twice", {u"body", u"body"}, ERR_INDEX_FTS_MANAGER_NOT_UNIQUE_FIELDS},
           {"no field", "none", {}, ERR_INDEX_FTS_MANAGER_INVALID_FIELDS},
           {"a field that holds no text", "count", {u"count"}, ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND}}) {
    SCOPED_TRACE(c.name);
    mEngine->Log().clear();
    EXPECT_EQ(test::ErrorOf([&] { CreateIndex(c.index, c.fields); }), c.code);
    EXPECT_EQ(Definitions().size(), 1u);
    EXPECT_EQ(mEngine->Calls("build "), Log{});
    EXPECT_EQ(FtsEmbeddedStore(Storage(), "2").get_FileCount(), 0u);
  }
}

TEST_F(FtsManagerTest, WithoutAnEngineOrOnATemporaryTableThereIsNoIndex) {
  {
    test::NoFtsEngine const none;
    EXPECT_EQ(test::ErrorOf([&] { CreateIndex("words", {u"title"}); }), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_TRUE(Definitions().empty());
  }
  smart_ptr<I_Table> scratch = mDatabase->CreateTable(String(u"scratch"), kTblTemporary, kStorage_Default, 0);
  smart_ptr<I_Field> note = scratch->CreateField(String(u"note"), kTypeVarChar, kFieldFlagNullable, nullptr);
  FtsManager::CreateIndexRequest request;
  request.fields = {note};
  request.name = "notes";
  auto* kernel = static_cast<I_TableEx*>(scratch->QueryInterface(I_TableEx::kInterfaceId));
  FtsManager manager{smart_ptr<I_TableEx>(kernel)};
  try {
    manager.CreateIndex(request);
    ADD_FAILURE() << "an index on a temporary table";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "FTS indexes for temporary tables");
  }
  EXPECT_TRUE(FtsCatalog(kernel->get_TableStorage()).LoadEntries().empty());
}

TEST_F(FtsManagerTest, AnIndexTheEngineCannotBuildIsRolledBack) {
  Add("some text");
  // The engine fails once it wrote its file: the file goes with the rest.
  mEngine->FailOn("built");
  EXPECT_THROW(CreateIndex("words", {u"title"}), std::runtime_error);
  EXPECT_TRUE(Definitions().empty());
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "1").get_FileCount(), 0u);
  EXPECT_FALSE(mTable->Fts_HasIndexes());
  mEngine->ClearFailures();
  mEngine->FailOn("normalize", test::FtsTestEngine::Failure::kStandard, 1);
  EXPECT_THROW(CreateIndex("words", {u"title"}), std::runtime_error) << "a policy the engine refuses";
  EXPECT_TRUE(Definitions().empty());
  CreateIndex("words", {u"title"});
  EXPECT_EQ(Definitions().size(), 1u);
}

TEST_F(FtsManagerTest, FieldsOfAnotherTableAreRefusedByName) {
  smart_ptr<I_Table> other = mDatabase->CreateTable(String(u"notes"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> note = other->CreateField(String(u"note"), kTypeVarChar, kFieldFlagNullable, nullptr);
  FtsManager manager = Statement();
  struct Case {
    char const* name;
    FtsIndexFields fields;
    std::string parameter;
  };
  for (Case const& c : std::vector<Case>{{"another table's field", {Field(u"title"), note}, "notes.note"},
                                         {"a Long field", {Field(u"count")}, "count"},
                                         {"no field at all", {nullptr}, ""}}) {
    SCOPED_TRACE(c.name);
    try {
      manager.FieldIdsOf(c.fields);
      ADD_FAILURE() << "fields taken";
    } catch (xIndexError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), c.parameter);
      EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "docs");
    }
  }
  EXPECT_EQ(manager.FieldIdsOf({Field(u"body"), Field(u"title")}),
            (std::vector<uint16_t>{IdOf(u"body"), IdOf(u"title")}));
  EXPECT_EQ(test::ErrorOf([&] { manager.GetField(0); }), ERR_INDEX_FTS_INVALID_FIELD_ID);
  EXPECT_EQ(test::ErrorOf([&] { manager.GetField(999); }), ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND);
}

TEST_F(FtsManagerTest, DroppingTakesTheEntryTheFilesAndTheDefinition) {
  Add("text");
  CreateIndex("words", {u"title"});
  CreateIndex("bodies", {u"body"});
  FtsManager manager = Statement();
  manager.LoadIndexEntries(false);
  ASSERT_EQ(manager.get_IndexEntryCount(), 2u);
  EXPECT_GT(FtsEmbeddedStore(Storage(), "1").get_FileCount(), 0u);
  manager.DropIndex("WORDS");
  EXPECT_EQ(manager.get_IndexEntryCount(), 1u);
  EXPECT_EQ(manager.FindIndexEntry("words"), nullptr);
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "1").get_FileCount(), 0u);
  ASSERT_EQ(Definitions().size(), 1u);
  EXPECT_EQ(Definitions()[0].name, "bodies");
  EXPECT_NO_THROW(manager.DropIndex("unknown"));
  EXPECT_EQ(test::ErrorOf([&] { manager.DropIndex(""); }), ERR_INDEX_FTS_EMPTY_INDEX_NAME);
  manager.DropIndex("bodies");
  EXPECT_FALSE(mTable->Fts_HasIndexes());
}

TEST_F(FtsManagerTest, ADefinitionWhoseFieldsAreGoneDoesNotOpen) {
  Catalog().AddDefinition(FtsCatalog::Definition{0, {IdOf(u"title"), 999}, false, "icu", "root", "ghost"});
  FtsManager manager = Statement();
  bool needsRebuild = true;
  EXPECT_EQ(test::ErrorOf([&] { manager.FindOrOpenIndexEntry("ghost", &needsRebuild); }),
            ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND);
  EXPECT_FALSE(needsRebuild);
  EXPECT_EQ(test::ErrorOf([&] { manager.LoadIndexEntries(false); }), ERR_INDEX_FTS_MANAGER_FIELD_NOT_FOUND);
  EXPECT_EQ(manager.FindOrOpenIndexEntry("missing", &needsRebuild), nullptr);
}

TEST_F(FtsManagerTest, AStatementWorksWithAFreshRuntimeAndTheTableKeepsItsOwn) {
  CreateIndex("words", {u"title"});
  FtsManager statement = Statement();
  FtsManager::IndexEntry* entry = statement.FindOrOpenIndexEntry("words", nullptr);
  ASSERT_NE(entry, nullptr);
  mEngine->Log().clear();
  statement.EnsureRuntime(*entry);
  statement.EnsureRuntime(*entry);
  EXPECT_EQ(mEngine->Log(),
            (Log{"runtime 1", "open 1", "refresh 1", "close 1", "runtime 1", "open 1", "refresh 1"}));

  std::shared_ptr<FtsManager> own = mTable->Fts_GetMaintenanceManager();
  EXPECT_TRUE(own->get_IsMaintenanceManager());
  FtsManager::IndexEntry* ownEntry = own->FindIndexEntry("words");
  ASSERT_NE(ownEntry, nullptr);
  mEngine->Log().clear();
  own->EnsureRuntime(*ownEntry);
  own->EnsureRuntime(*ownEntry);
  EXPECT_EQ(mEngine->Log(), (Log{"runtime 1", "open 1", "refresh 1", "refresh 1"}));
}

TEST_F(FtsManagerTest, AMarkedIndexIsRebuiltWhenMadeReady) {
  uint32_t const rec = Add("ready");
  CreateIndex("words", {u"title"});
  FtsManager manager = Statement();
  mEngine->Log().clear();
  manager.EnsureIndexReady("words");
  EXPECT_EQ(mEngine->Log(), (Log{"runtime 1", "open 1", "close 1"})) << "not marked: opened once";
  Catalog().SetDefinitionState("words", true);
  mEngine->Log().clear();
  manager.EnsureIndexReady("WORDS");
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
  EXPECT_FALSE(Definitions()[0].needsRebuild);
  EXPECT_EQ(Indexed(1), (Docs{{rec, {"ready"}}}));
  mEngine->Log().clear();
  manager.EnsureIndexReady("unknown");
  EXPECT_EQ(mEngine->Log(), Log{});

  // An index that does not open is made again.
  mEngine->FailOn("open", test::FtsTestEngine::Failure::kKernel, 1);
  mEngine->Log().clear();
  manager.LoadIndexEntries(true);
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
}

TEST_F(FtsManagerTest, RebuildsReachTheIndexesAsked) {
  Add("t", "b");
  CreateIndex("titles", {u"title"});
  CreateIndex("bodies", {u"body"});
  CreateIndex("both", {u"title", u"body"});
  FtsManager manager = Statement();
  mEngine->Log().clear();
  manager.RebuildIndexesOfField(IdOf(u"body"));
  EXPECT_EQ(mEngine->Calls("build "), (Log{"build 2", "build 3"}));
  mEngine->Log().clear();
  manager.RebuildAllIndexes();
  EXPECT_EQ(mEngine->Calls("build "), (Log{"build 2", "build 3", "build 1"})) << "in name order";
  EXPECT_EQ(test::ErrorOf([&] { manager.RebuildIndexesOfField(0); }), ERR_INDEX_FTS_INVALID_FIELD_ID);
  // A build cut short leaves the index marked.
  mEngine->FailOn("build 1");
  EXPECT_THROW(manager.RebuildAllIndexes(), std::runtime_error);
  for (FtsCatalog::Definition const& definition : Definitions()) {
    SCOPED_TRACE(definition.name);
    EXPECT_EQ(definition.needsRebuild, definition.name == "titles");
  }
}

}  // namespace
}  // namespace tqr
