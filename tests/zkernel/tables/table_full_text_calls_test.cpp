// What a table asks of its full-text side: switching index changes back on
// rebuilds its full-text indexes, converting a field drops the indexes over
// that field, and a truncation removes the full-text files.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/factories/full_text_hooks.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using Log = std::vector<std::string>;

// A table of no database whose full-text side logs every step asked of it.
class FullTextLoggingTable final : public Table, public I_TableFullText {
 public:
  FullTextLoggingTable() : Table(nullptr, String(u"F"), 5, kTableStorage_Separate) {}

  bool get_HasFullTextIndexes() override { return mHas; }
  void put_HasFullTextIndexes(std::optional<bool> known) override {
    mHas = known.value_or(!mCatalog.empty());
  }
  void DiscardMaintainer() override { mLog.push_back("discard"); }
  std::unique_ptr<I_FullTextMaintainer> MakeMaintainer() override {
    mLog.push_back("make");
    return nullptr;
  }
  std::vector<FullTextCatalogEntry> ReadCatalog() const override { return mCatalog; }
  void RegisterDefinitions(std::vector<FullTextCatalogEntry> const& entries) override {
    mLog.push_back("register:" + std::to_string(entries.size()));
  }
  void ClearIndexStore(FullTextCatalogEntry const& entry) override {
    mLog.push_back(std::string("clear:") + entry.mName.getBufferUtf8());
  }
  void RemoveCatalogEntry(FullTextCatalogEntry const& entry) override {
    std::erase_if(mCatalog, [&](FullTextCatalogEntry const& known) { return known.mName == entry.mName; });
  }
  bool ClearTableStore() override {
    mLog.push_back("clear table");
    return true;
  }

  bool mHas = true;
  std::vector<FullTextCatalogEntry> mCatalog;
  Log mLog;
};

struct Fixture {
  smart_ptr<FullTextLoggingTable> table{new FullTextLoggingTable()};
  smart_ptr<I_Field> a;
  smart_ptr<I_Field> b;

  Fixture() {
    table->get_TableStorage()->Create();
    a = table->CreateField(String(u"a"), kTypeLong, kFieldFlagIndexed, nullptr);
    b = table->CreateField(String(u"b"), kTypeLong, 0, nullptr);
    for (int32_t i = 1; i <= 2; ++i) {
      a->get_Value()->put_Long(i);
      b->get_Value()->put_Long(-i);
      table->AddRecord();
    }
    table->mCatalog = {FullTextCatalogEntry{String(u"over_a"), {a->get_ID()}, 0},
                       FullTextCatalogEntry{String(u"over_b"), {b->get_ID()}, 0}};
    table->mLog.clear();
  }
};

bool Has(Log const& log, char const* step) {
  return std::find(log.begin(), log.end(), step) != log.end();
}

TEST(TableFullTextCalls, IndexChangesSwitchedBackOnRebuildTheFullTextIndexes) {
  Fixture t;
  t.table->put_IndexChanges(false);
  EXPECT_EQ(t.table->mLog, Log{}) << "switching off leaves the full-text indexes";
  t.table->put_IndexChanges(false);
  t.table->put_IndexChanges(true);
  EXPECT_EQ(t.table->mLog, (Log{"discard", "make"})) << "one rebuild with a fresh maintainer";
  t.table->mLog.clear();
  t.table->put_IndexChanges(true);
  EXPECT_EQ(t.table->mLog, Log{}) << "already on: nothing to catch up";
}

TEST(TableFullTextCalls, ConvertingAFieldDropsOnlyTheFullTextIndexesOverIt) {
  Fixture t;
  smart_ptr<I_Field> converted = t.table->ConvertField(t.b, kTypeDouble, 0, nullptr);
  ASSERT_TRUE(converted);
  EXPECT_TRUE(Has(t.table->mLog, "clear:over_b")) << ::testing::PrintToString(t.table->mLog);
  EXPECT_FALSE(Has(t.table->mLog, "clear:over_a")) << ::testing::PrintToString(t.table->mLog);
  ASSERT_EQ(t.table->mCatalog.size(), 1u);
  EXPECT_EQ(t.table->mCatalog.front().mName, String(u"over_a"));
}

TEST(TableFullTextCalls, TruncateRemovesTheFullTextFiles) {
  Fixture t;
  t.table->Truncate();
  EXPECT_TRUE(Has(t.table->mLog, "clear table")) << ::testing::PrintToString(t.table->mLog);
  EXPECT_FALSE(t.table->mHas) << "the table has no full-text index left";
  EXPECT_EQ(t.table->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace tqr
