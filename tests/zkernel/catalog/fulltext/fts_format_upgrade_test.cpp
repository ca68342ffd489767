// The full-text side of the format version: a database of format 0x310 is
// converted in place by the open that finds an engine installed (or by the
// first full-text use with one), never without an engine and never on a
// read-only volume; a conversion that fails leaves the version for the next
// try; and an index created in an older database raises its version.
#include "zkernel/catalog/fulltext/fts_format_upgrade.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/fts_table.h"
#include "zkernel/catalog/database/format_version.h"
#include "zkernel/storage/volumes/db_storage.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;

class FtsFormatUpgrade : public test::FtsTableTest {
 protected:
  std::string File() const { return mFolder / "fts.zdb"; }
  uint16_t VersionOnDisk() const { return test::ReadFormatVersion(File(), false); }
  uint16_t Version() const { return mDatabase->get_Storage()->Header().get_FormatVersion(); }
  // Closes the database, makes its file one of format 0x310 and opens it.
  void ReopenAsOlder() {
    mTable = nullptr;
    mDatabase->Close();
    test::WriteFormatVersion(File(), kFtsOlderFormatVersion, false);
    mDatabase->Open();
    Take(mDatabase->get_Table(String(u"docs")));
  }
  // Another table with its own index over its only field.
  void AddIndexedTable(char16_t const* name, int indexes) {
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
    for (int i = 1; i <= indexes; ++i) {
      FtsManager::CreateIndexRequest request;
      String field(u"f");
      field.addUInt(static_cast<uint32_t>(i));
      request.fields = {table->CreateField(field, kTypeVarChar, kFieldFlagNullable, nullptr)};
      request.name = "index" + std::to_string(i);
      FtsManager{smart_ptr<I_TableEx>(kernel)}.CreateIndex(request);
    }
  }
};

TEST_F(FtsFormatUpgrade, AnOlderDatabaseWaitsForAnEngine) {
  uint32_t const rec = Add("kept");
  {
    test::InstalledFtsEngine const engine;
    CreateIndex("words", {u"title"});
  }
  test::FtsTestDocuments const indexed = Indexed(1);
  {
    test::NoFtsEngine const none;
    ReopenAsOlder();
    EXPECT_EQ(Version(), kFtsOlderFormatVersion);
    EXPECT_EQ(Indexed(1), indexed) << "nothing of the older data is touched";
    mDatabase->Close();
    EXPECT_EQ(VersionOnDisk(), kFtsOlderFormatVersion) << "the file keeps its version";
    mDatabase->Open();
    Take(mDatabase->get_Table(String(u"docs")));
  }
  test::InstalledFtsEngine engine;
  mTable = nullptr;
  mDatabase->Close();
  mDatabase->Open();
  Take(mDatabase->get_Table(String(u"docs")));
  EXPECT_EQ(Version(), kFtsCurrentFormatVersion);
  EXPECT_FALSE(engine->Calls("build ").empty()) << "the indexes are made anew";
  EXPECT_EQ(Indexed(1), (test::FtsTestDocuments{{rec, {"kept"}}}));
  mDatabase->Close();
  EXPECT_EQ(VersionOnDisk(), kFtsCurrentFormatVersion);
  mDatabase->Open();
}

TEST_F(FtsFormatUpgrade, TheFirstFullTextUseWithAnEngineConverts) {
  Add("found later");
  {
    test::InstalledFtsEngine const engine;
    CreateIndex("words", {u"title"});
  }
  {
    test::NoFtsEngine const none;
    ReopenAsOlder();
  }
  test::InstalledFtsEngine engine;
  FtsManager statement{smart_ptr<I_TableEx>(mTable.get())};
  FtsSearchResult result;
  statement.SearchByName(result, "words", 5, "found", 5, 10);
  EXPECT_EQ(result.size(), 1u);
  EXPECT_EQ(Version(), kFtsCurrentFormatVersion);
  EXPECT_FALSE(engine->Calls("build ").empty());
  engine->Log().clear();
  FtsManager{smart_ptr<I_TableEx>(mTable.get())}.SearchByName(result, "words", 5, "found", 5, 10);
  EXPECT_EQ(engine->Calls("build "), Log{}) << "converted once";
}

TEST_F(FtsFormatUpgrade, AReadOnlyDatabaseIsNeverConverted) {
  test::InstalledFtsEngine engine;
  CreateIndex("words", {u"title"});
  DbStorage* storage = mDatabase->get_Storage();
  storage->Header().put_FormatVersion(kFtsOlderFormatVersion);
  mDatabase->put_IsReadOnly(true);
  engine->Log().clear();
  ConvertFtsFormat_31_32(*mDatabase);
  EXPECT_EQ(Version(), kFtsOlderFormatVersion);
  EXPECT_EQ(engine->Log(), Log{});
  mDatabase->put_IsReadOnly(false);
  ConvertFtsFormat_31_32(*mDatabase);
  EXPECT_EQ(Version(), kFtsCurrentFormatVersion);
  EXPECT_EQ(engine->Calls("build "), Log{"build 1"});
  engine->Log().clear();
  ConvertFtsFormat_31_32(*mDatabase);
  EXPECT_EQ(engine->Log(), Log{}) << "converted once";
}

TEST_F(FtsFormatUpgrade, AFailedConversionStartsAgainWithTheFirstTable) {
  {
    test::InstalledFtsEngine const engine;
    CreateIndex("words", {u"title"});
    AddIndexedTable(u"second", 2);
    AddIndexedTable(u"third", 1);
  }
  {
    test::NoFtsEngine const none;
    ReopenAsOlder();
  }
  test::InstalledFtsEngine engine;
  engine->FailOn("build 2", test::FtsTestEngine::Failure::kKernel, 1);
  EXPECT_EQ(test::ErrorOf([&] { ConvertFtsFormat_31_32(*mDatabase); }), ERR_INDEX_FTS_CREATE_WRITER_FAILED);
  EXPECT_EQ(Version(), kFtsOlderFormatVersion);
  EXPECT_EQ(engine->Calls("build "), (Log{"build 1", "build 1", "build 2"}));
  engine->Log().clear();
  ConvertFtsFormat_31_32(*mDatabase);
  EXPECT_EQ(engine->Calls("build "), (Log{"build 1", "build 1", "build 2", "build 1"})) << "all three again";
  EXPECT_EQ(Version(), kFtsCurrentFormatVersion);
}

TEST_F(FtsFormatUpgrade, AnOpenWhoseConversionFailsLeavesTheFileToConvertAgain) {
  {
    test::InstalledFtsEngine const engine;
    CreateIndex("words", {u"title"});
  }
  mTable = nullptr;
  mDatabase->Close();
  test::WriteFormatVersion(File(), kFtsOlderFormatVersion, false);
  {
    test::InstalledFtsEngine engine;
    engine->FailOn("build", test::FtsTestEngine::Failure::kKernel);
    EXPECT_EQ(test::ErrorOf([&] { mDatabase->Open(); }), ERR_INDEX_FTS_CREATE_WRITER_FAILED);
    EXPECT_FALSE(mDatabase->get_IsOpen());
  }
  EXPECT_EQ(VersionOnDisk(), kFtsOlderFormatVersion);
  test::InstalledFtsEngine engine;
  mDatabase->Open();
  EXPECT_EQ(Version(), kFtsCurrentFormatVersion);
}

TEST_F(FtsFormatUpgrade, AnIndexInAnOlderDatabaseRaisesItsVersion) {
  test::InstalledFtsEngine engine;
  Add("x");
  uint16_t const older = 0x300;
  mDatabase->get_Storage()->Header().put_FormatVersion(older);
  engine->Log().clear();
  CreateIndex("words", {u"title"});
  EXPECT_EQ(Version(), kFtsCurrentFormatVersion);
  EXPECT_EQ(VersionOnDisk(), kFtsCurrentFormatVersion) << "written at once";
  EXPECT_EQ(engine->Calls("build "), Log{"build 1"}) << "no conversion, only the new index";
}

}  // namespace
}  // namespace tqr
