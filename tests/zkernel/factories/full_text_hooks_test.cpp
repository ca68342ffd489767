// The full-text upkeep steps: what each asks of the table, in which order,
// and which indexes a field conversion drops.
#include "zkernel/factories/full_text_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/table_stand_in.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// A table's full-text side that logs every step asked of it.
class LoggingFullText final : public test::TableStandIn, public I_TableFullText {
 public:
  LoggingFullText() : TableStandIn(1, nullptr, 0) {}

  bool get_HasFullTextIndexes() override {
    if (!mKnown) mKnown = !mCatalog.empty();
    return *mKnown;
  }
  void put_HasFullTextIndexes(std::optional<bool> known) override {
    mKnown = known;
    mLog.push_back(known ? (*known ? "known:yes" : "known:no") : "unknown");
  }
  void DiscardMaintainer() override { mLog.push_back("discard"); }
  std::unique_ptr<I_FullTextMaintainer> MakeMaintainer() override {
    mLog.push_back("make");
    return std::make_unique<Maintainer>(mLog);
  }
  std::vector<FullTextCatalogEntry> ReadCatalog() const override { return mCatalog; }
  void RegisterDefinitions(std::vector<FullTextCatalogEntry> const& entries) override {
    mLog.push_back("register:" + std::to_string(entries.size()));
  }
  void ClearIndexStore(FullTextCatalogEntry const& entry) override {
    mLog.push_back(std::string("clear:") + entry.mName.getBufferUtf8());
  }
  void RemoveCatalogEntry(FullTextCatalogEntry const& entry) override {
    mLog.push_back(std::string("remove:") + entry.mName.getBufferUtf8());
    std::erase_if(mCatalog, [&](FullTextCatalogEntry const& known) { return known.mName == entry.mName; });
  }
  bool ClearTableStore() override {
    mLog.push_back("clear table");
    return mStoreClears;
  }

  std::vector<FullTextCatalogEntry> mCatalog;
  std::optional<bool> mKnown;
  bool mStoreClears = true;
  std::vector<std::string> mLog;

 private:
  class Maintainer final : public I_FullTextMaintainer {
   public:
    explicit Maintainer(std::vector<std::string>& log) : mLog(log) {}
    ~Maintainer() override { mLog.push_back("destroy"); }
    void RebuildAll() override { mLog.push_back("rebuild"); }

   private:
    std::vector<std::string>& mLog;
  };
};

using Log = std::vector<std::string>;

FullTextCatalogEntry Entry(const char16_t* name, std::vector<uint16_t> fields) {
  return FullTextCatalogEntry{String(name), std::move(fields), 0};
}

TEST(FullTextHooks, WithoutFullTextIndexesRebuildsDoNothing) {
  smart_ptr<LoggingFullText> table(new LoggingFullText());
  RebuildTableFullText(*table);
  ResetAndRebuildTableFullText(*table);
  EXPECT_EQ(table->mLog, Log{});
}

TEST(FullTextHooks, RebuildsUseAFreshMaintainerAndDestroyIt) {
  smart_ptr<LoggingFullText> table(new LoggingFullText());
  table->mCatalog = {Entry(u"a", {1}), Entry(u"b", {2, 3})};
  RebuildTableFullText(*table);
  EXPECT_EQ(table->mLog, (Log{"discard", "make", "rebuild", "destroy"}));
  table->mLog.clear();
  ResetAndRebuildTableFullText(*table);
  EXPECT_EQ(table->mLog, (Log{"discard", "register:2", "make", "rebuild", "destroy"}));
}

TEST(FullTextHooks, AConvertedFieldDropsOnlyTheIndexesOverIt) {
  smart_ptr<LoggingFullText> table(new LoggingFullText());
  table->mCatalog = {Entry(u"a", {1}), Entry(u"b", {2, 3}), Entry(u"c", {3}), Entry(u"d", {4})};
  table->mKnown = true;
  DropFieldFullText(*table, 3);
  EXPECT_EQ(table->mLog, (Log{"discard", "clear:b", "remove:b", "clear:c", "remove:c", "unknown"}));
  ASSERT_EQ(table->mCatalog.size(), 2u);
  EXPECT_EQ(table->mCatalog[1].mName, String(u"d"));
  table->mLog.clear();
  DropFieldFullText(*table, 9);
  EXPECT_EQ(table->mLog, (Log{"discard", "unknown"}));
}

TEST(FullTextHooks, DroppingTheTableStoreLeavesNoIndexesOrFails) {
  smart_ptr<LoggingFullText> table(new LoggingFullText());
  table->mCatalog = {Entry(u"a", {1})};
  DropTableFullText(*table);
  EXPECT_EQ(table->mLog, (Log{"discard", "clear table", "known:no"}));
  EXPECT_FALSE(table->get_HasFullTextIndexes()) << "known without reading the catalog";

  table->mLog.clear();
  table->mStoreClears = false;
  table->mKnown = true;
  try {
    DropTableFullText(*table);
    ADD_FAILURE() << "reported as dropped";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_FTS_FAILED_TO_FROP_STORAGE);
  }
  EXPECT_EQ(table->mLog, (Log{"discard", "clear table"}));
  EXPECT_EQ(table->mKnown, std::optional<bool>(true)) << "a failed drop keeps what is known";
}

TEST(FullTextHooks, TablesReachTheStepsThroughTheirFullTextSide) {
  smart_ptr<LoggingFullText> table(new LoggingFullText());
  table->mCatalog = {Entry(u"a", {1})};
  I_Table* asTable = table.get();
  RebuildTableFullText(asTable);
  DropFieldFullText(asTable, 1);
  DropTableFullText(asTable);
  EXPECT_EQ(table->mLog, (Log{"discard", "make", "rebuild", "destroy", "discard", "clear:a", "remove:a",
                              "unknown", "discard", "clear table", "known:no"}));

  smart_ptr<test::TableStandIn> plain(new test::TableStandIn(2, nullptr, 0));
  RebuildTableFullText(plain.get());
  ResetAndRebuildTableFullText(plain.get());
  DropFieldFullText(plain.get(), 1);
  DropTableFullText(plain.get());
  DropTableFullText(static_cast<I_Table*>(nullptr));
}

}  // namespace
}  // namespace tqr
