// The full-text steps of the wholesale table operations, over a table with
// full-text indexes and a test engine: each lets the table's manager go
// first; the rebuilds use a statement's manager (and without an engine leave
// the indexes marked); a converted field drops only the indexes over it; the
// drop of a table's store leaves no index or fails with its own error; the
// emptying keeps the definitions; and tables without full-text indexes, or
// of no kernel kind, pass through untouched.
#include "zkernel/catalog/fulltext/full_text_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_schema.h"
#include "support/fts_table.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;

class FullTextHooks : public test::FtsTableTest {
 protected:
  std::vector<std::string> IndexNames() {
    std::vector<std::string> names;
    for (FtsCatalog::Definition const& definition : Catalog().LoadEntries()) names.push_back(definition.name);
    return names;
  }
  I_Table* Plain() const { return static_cast<I_TableEx*>(mTable.get()); }

  test::InstalledFtsEngine mEngine;
};

// A table of another library: it shows only the plain table face.
class ForeignTable final : public UnknownImpl<test::TableStub> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Table::kInterfaceId, FaceOffset<I_Table>(this)}, {0, 0}};
    return kTable;
  }
  smart_ptr<I_Field> CreateField(const String& name, uint32_t, uint16_t,
                                 smart_ptr<I_PropertyContainer>) override {
    throw xFieldError(ERR_FIELD_ERROR, name.c_str());
  }
  uint16_t get_FieldCount() const override { return 0; }
  smart_ptr<I_Field> get_Field(uint16_t) const override { return nullptr; }
};

TEST_F(FullTextHooks, WithoutFullTextIndexesRebuildsDoNothing) {
  Add("text");
  RebuildTableFullText(Plain());
  ResetAndRebuildTableFullText(Plain());
  EXPECT_EQ(mEngine->Log(), Log{});
  EXPECT_FALSE(FtsEmbeddedStore(Storage(), "").Exists(kFtsCatalogFileName));
}

TEST_F(FullTextHooks, RebuildsLetTheTablesManagerGoAndUseAFreshOne) {
  uint32_t const rec = Add("text");
  CreateIndex("a", {u"title"});
  CreateIndex("b", {u"title", u"body"});
  Add("queued");
  ASSERT_TRUE(mTable->Fts_HasMaintenanceManager());
  mEngine->Log().clear();
  RebuildTableFullText(Plain());
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  EXPECT_EQ(mEngine->Calls("commit"), (Log{"commit 1", "commit 2"})) << "the queue went first";
  EXPECT_EQ(mEngine->Calls("build "), (Log{"build 1", "build 2"}));
  mEngine->Log().clear();
  ResetAndRebuildTableFullText(Plain());
  EXPECT_EQ(mEngine->Calls("build "), (Log{"build 1", "build 2"}));
  EXPECT_EQ(IndexNames(), (std::vector<std::string>{"a", "b"})) << "registered again";
  EXPECT_EQ(Indexed(1).count(rec), 1u);
}

TEST_F(FullTextHooks, WithoutAnEngineARebuildLeavesTheIndexesMarked) {
  CreateIndex("a", {u"title"});
  test::NoFtsEngine const none;
  RebuildTableFullText(Plain());
  EXPECT_TRUE(Catalog().LoadEntries().at(0).needsRebuild);
}

TEST_F(FullTextHooks, AConvertedFieldDropsOnlyTheIndexesOverIt) {
  CreateIndex("a", {u"title"});
  CreateIndex("b", {u"title", u"body"});
  CreateIndex("c", {u"body"});
  Add("t", "b");
  DropFieldFullText(Plain(), IdOf(u"body"));
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"a"});
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "2").get_FileCount(), 0u);
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "3").get_FileCount(), 0u);
  EXPECT_GT(FtsEmbeddedStore(Storage(), "1").get_FileCount(), 0u);
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager());
  DropFieldFullText(Plain(), 999);
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"a"});
  EXPECT_TRUE(mTable->Fts_HasIndexes()) << "read from the catalog again";
}

TEST_F(FullTextHooks, DroppingTheTableStoreLeavesNoIndexesOrFails) {
  CreateIndex("a", {u"title"});
  Add("t");
  DropTableFullText(Plain());
  EXPECT_FALSE(mTable->Fts_HasIndexes()) << "known without reading the catalog";
  EXPECT_TRUE(Catalog().LoadEntries().empty());
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "").get_FileCount(), 0u);

  // A store whose manifest is damaged cannot be cleared.
  CreateIndex("b", {u"title"});
  mTable->Fts_ReleaseStore();
  {
    FtsManifestState scratch;
    scratch.mLoaded = true;
    FtsEmbeddedStore(Storage(), "", &scratch).WriteFileData(0, std::vector<uint8_t>{'Z'});
  }
  try {
    DropTableFullText(Plain());
    ADD_FAILURE() << "reported as dropped";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE);
  }
}

TEST_F(FullTextHooks, TheEmptyingKeepsTheDefinitionsMarked) {
  CreateIndex("a", {u"title"});
  Add("gone");
  ClearFtsIndexes(Plain());
  std::vector<FtsCatalog::Definition> const kept = Catalog().LoadEntries();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].needsRebuild);
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "1").get_FileCount(), 0u);
  EXPECT_TRUE(mTable->Fts_HasIndexes());
}

TEST_F(FullTextHooks, TablesOfNoKernelKindPassThrough) {
  smart_ptr<ForeignTable> plain(new ForeignTable());
  RebuildTableFullText(plain.get());
  ResetAndRebuildTableFullText(plain.get());
  DropFieldFullText(plain.get(), 1);
  DropTableFullText(plain.get());
  ClearFtsIndexes(plain.get());
  FlushTableFullText(plain.get());
  DropTableFullText(static_cast<I_Table*>(nullptr));
  EXPECT_EQ(mEngine->Log(), Log{});
}

}  // namespace
}  // namespace tqr
