// What a table's operations do to its full-text indexes: every record a
// set-wise update writes reaches them, switching index changes back on and a
// reindex rebuild them, dropping or converting a field drops the indexes
// over it (only a conversion to a type without text does), a truncation
// and the deletion of every record empty them and keep their definitions,
// and the counts and sizes of the table's indexes include them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fts_table.h"
#include "zkernel/catalog/fulltext/fts_store_diagnosis.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/key_values/install_key_values.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/factories/quick_values.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;
using Docs = test::FtsTestDocuments;

class TableFullTextCalls : public test::FtsTableTest {
 protected:
  std::vector<std::string> IndexNames() {
    std::vector<std::string> names;
    for (FtsCatalog::Definition const& definition : Catalog().LoadEntries()) names.push_back(definition.name);
    return names;
  }
  void Flush() { mTable->Fts_GetMaintenanceManager()->FlushAll(); }

  test::InstalledFtsEngine mEngine;
};

TEST_F(TableFullTextCalls, EveryRecordASetWiseUpdateWritesIsTold) {
  uint32_t const one = Add("one");
  uint32_t const two = Add("two");
  uint32_t const three = Add("three");
  CreateIndex("titles", {u"title"});
  mEngine->Log().clear();
  static_cast<I_FieldEx*>(Field(u"title")->QueryInterface(kIID_FieldEx))
      ->get_ValueForUpdate(kValueAccess_ForUpdate)
      ->put_String(String(u"changed"));
  smart_ptr<ArraySet> set(new ArraySet(2));
  set->Append(one);
  set->Append(three);
  mTable->UpdateAllRecords(smart_ptr<I_Set>(set.get()));
  Flush();
  EXPECT_EQ(mEngine->Calls("update"),
            (Log{"update 1:" + std::to_string(one), "update 1:" + std::to_string(three)}));
  EXPECT_EQ(Indexed(1), (Docs{{one, {"changed"}}, {two, {"two"}}, {three, {"changed"}}}));
}

TEST_F(TableFullTextCalls, IndexChangesSwitchedBackOnRebuildTheFullTextIndexes) {
  CreateIndex("titles", {u"title"});
  mTable->put_IndexChanges(false);
  uint32_t const rec = Add("while off");
  mEngine->Log().clear();
  mTable->put_IndexChanges(false);
  EXPECT_EQ(mEngine->Calls("build "), Log{});
  mTable->put_IndexChanges(true);
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"}) << "one rebuild with a fresh manager";
  EXPECT_EQ(Indexed(1), (Docs{{rec, {"while off"}}}));
  mEngine->Log().clear();
  mTable->put_IndexChanges(true);
  EXPECT_EQ(mEngine->Log(), Log{}) << "already on: nothing to catch up";
}

TEST_F(TableFullTextCalls, WithoutFullTextIndexesNothingIsRebuilt) {
  mTable->put_IndexChanges(false);
  mTable->put_IndexChanges(true);
  mTable->Reindex();
  EXPECT_EQ(mEngine->Log(), Log{});
}

TEST_F(TableFullTextCalls, AReindexRebuildsThem) {
  uint32_t const rec = Add("indexed");
  CreateIndex("titles", {u"title"});
  CreateIndex("bodies", {u"body"});
  FtsEmbeddedStore(Storage(), "1").Clear();
  mEngine->Log().clear();
  mTable->Reindex();
  EXPECT_EQ(mEngine->Calls("build "), (Log{"build 2", "build 1"}));
  EXPECT_EQ(Indexed(1), (Docs{{rec, {"indexed"}}}));
}

TEST_F(TableFullTextCalls, DroppingAFieldDropsTheIndexesOverIt) {
  CreateIndex("titles", {u"title"});
  CreateIndex("bodies", {u"body"});
  CreateIndex("both", {u"title", u"body"});
  Add("t", "b");
  EXPECT_TRUE(mTable->Fts_HasMaintenanceManager());
  mTable->DropField(Field(u"body"));
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"titles"});
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "2").get_FileCount(), 0u);
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "3").get_FileCount(), 0u);
  EXPECT_GT(FtsEmbeddedStore(Storage(), "1").get_FileCount(), 0u);
  EXPECT_FALSE(mTable->Fts_HasMaintenanceManager()) << "the manager of the old fields went";
  uint32_t const rec = Add("after the drop");
  Flush();
  EXPECT_EQ(Indexed(1).at(rec), std::vector<std::string>{"after the drop"});
}

TEST_F(TableFullTextCalls, ConvertingAFieldDropsOnlyTheIndexesItNoLongerFeeds) {
  CreateIndex("titles", {u"title"});
  CreateIndex("bodies", {u"body"});
  uint32_t const rec = Add("a title", "a body");
  smart_ptr<I_Field> const string = mTable->ConvertField(Field(u"title"), kTypeString, 0, nullptr);
  ASSERT_TRUE(string);
  EXPECT_EQ(IndexNames(), (std::vector<std::string>{"bodies", "titles"})) << "text stays text";
  Update(rec, "still text");
  Flush();
  EXPECT_EQ(Indexed(1).at(rec), std::vector<std::string>{"still text"}) << "the new field feeds the index";
  smart_ptr<I_Field> const number = mTable->ConvertField(Field(u"body"), kTypeLong, 0, nullptr);
  ASSERT_TRUE(number);
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"titles"});
  EXPECT_EQ(FtsEmbeddedStore(Storage(), "2").get_FileCount(), 0u);
}

TEST_F(TableFullTextCalls, TruncationEmptiesTheIndexesAndKeepsThem) {
  Add("one");
  Add("two");
  CreateIndex("titles", {u"title"});
  FtsEmbeddedStore(Storage(), "77").Write("stray", std::vector<uint8_t>{1});
  mTable->Truncate();
  EXPECT_EQ(mTable->get_RecordCount(), 0u);
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"titles"});
  EXPECT_TRUE(Indexed(1).empty());
  EXPECT_FALSE(FtsEmbeddedStore(Storage(), "77").Exists("stray")) << "every other file of the store went";
  FtsSearchResult result;
  FtsManager{smart_ptr<I_TableEx>(mTable.get())}.SearchByName(result, "titles", 6, "one", 3, 10);
  EXPECT_TRUE(result.empty());
  uint32_t const rec = Add("after");
  Flush();
  EXPECT_EQ(Indexed(1), (Docs{{rec, {"after"}}}));
}

TEST_F(TableFullTextCalls, ACatalogThatCannotBeReadRefusesTheTruncation) {
  InstallKeyValueStores();
  uint32_t const rec = Add("kept");
  smart_ptr<I_KeyValue> pairs = mTable->CreateKeyValue(String(u"pairs"));
  auto& store = *static_cast<I_KeyValueEx*>(pairs->QueryInterface(I_KeyValueEx::kInterfaceId));
  smart_ptr<I_Value> key = store.MakeNewKeyHolder();
  auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_ValueCompound));
  parts->get_SubValue(1)->put_ULong(rec);
  parts->get_SubValue(2)->put_String(String(u"k"));
  store.Insert(key.get(), smart_ptr<I_Value>(toValue_ulong(7)).get());
  CreateIndex("titles", {u"title"});
  FtsEmbeddedStore(Storage(), "").Write(kFtsCatalogFileName, std::vector<uint8_t>{'Z'});
  EXPECT_EQ(test::ErrorOf([&] { mTable->Truncate(); }), ERR_INDEX_FTS_CATALOG_INVALID_HEADER);
  EXPECT_EQ(mTable->get_RecordCount(), 1u) << "refused before anything changed";
  EXPECT_EQ(store.get_PairCount(), 1u) << "the key-value store too";
}

TEST_F(TableFullTextCalls, TruncationWithoutAnEngineLeavesTheIndexesMarked) {
  Add("one");
  CreateIndex("titles", {u"title"});
  {
    test::NoFtsEngine const none;
    mTable->Truncate();
  }
  EXPECT_TRUE(Catalog().LoadEntries().at(0).needsRebuild);
  mEngine->Log().clear();
  FtsManager{smart_ptr<I_TableEx>(mTable.get())}.EnsureIndexReady("titles");
  EXPECT_EQ(mEngine->Calls("build "), Log{"build 1"});
  EXPECT_TRUE(Indexed(1).empty());
}

TEST_F(TableFullTextCalls, DeletingEveryRecordEmptiesThem) {
  Add("one");
  Add("two");
  CreateIndex("titles", {u"title"});
  mTable->DeleteAllRecords();
  Flush();
  EXPECT_TRUE(Indexed(1).empty());
  EXPECT_EQ(IndexNames(), std::vector<std::string>{"titles"});
}

TEST_F(TableFullTextCalls, TheTablesIndexesIncludeTheFullTextOnes) {
  mTable->CreateField(String(u"key"), kTypeLong, kFieldFlagIndexed, nullptr);
  Add("some text", "more");
  uint64_t const before = mTable->get_IndexesSize();
  EXPECT_EQ(mTable->get_IndexCount(), 1u);
  CreateIndex("titles", {u"title"});
  CreateIndex("bodies", {u"body"});
  EXPECT_EQ(mTable->get_IndexCount(), 3u);
  uint64_t const files = GetFtsEmbeddedFileSize(Storage());
  EXPECT_GT(files, 0u);
  EXPECT_EQ(mTable->get_IndexesSize(), before + files);
}

}  // namespace
}  // namespace tqr
