// Index changes whose writes fail: whichever write of a run of inserts and
// removals (splits, merges, deleted pages) fails, the caller hears the
// file's error, and the index is then either whole (it holds exactly the
// pairs of the changes that completed, in the process and in the file
// opened again) or marked invalid, in memory and in its file, so that its
// searches refuse it until a rebuild makes it whole again. An index that
// answers as valid while it holds half of a change is the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "support/crash_disk.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {
namespace index_write_failure_test {
namespace {

using Pair = std::pair<uint32_t, uint32_t>;  // key, record id
using Pairs = std::multiset<Pair>;

struct FailureCase {
  char const* mName;
  bool mUnique;
  // Key of record n: distinct keys (0: the key is 2n), or n modulo this
  // (1: one key whose records fill a run of pages).
  uint32_t mKeysModulo;
  // The removals go as one batch, where each key's records leave their
  // pages together.
  bool mAtOnce = false;
};

void PrintTo(FailureCase const& row, std::ostream* out) {
  *out << row.mName;
}

constexpr char kFileName[] = "keys.ind";
constexpr uint32_t kRecords = 1500;

class IndexWriteFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  uint32_t KeyOf(uint32_t recID) const {
    return GetParam().mKeysModulo == 0 ? 2 * recID : recID % GetParam().mKeysModulo;
  }

  smart_ptr<Index_Imp> OnDisk() {
    smart_ptr<I_File> file(new CrashFile(mDisk, kFileName));
    if (GetParam().mUnique) return smart_ptr<Index_Imp>(NewUnique(file).get());
    return smart_ptr<Index_Imp>(NewNotUnique(file).get());
  }

  // The change under test: inserts among the first keys (they split the
  // first pages), then removals of the last keys (they empty and merge
  // the last pages), then a flush. The model takes each step that returned.
  void Change(Index_Imp& index, Pairs& model) {
    for (uint32_t n = 0; n < 400; ++n) {
      uint32_t const recID = kRecords + 1 + n;
      // Between the keys there, or onto the run and onto a page after it.
      uint32_t const key = GetParam().mKeysModulo == 0 ? 2 * n + 1 : n % 2;
      index.Insert(ULong(key).get(), recID);
      model.emplace(key, recID);
    }
    if (GetParam().mAtOnce) {
      std::vector<I_Index::RecordKey> keys;
      for (uint32_t recID = kRecords - 699; recID <= kRecords; ++recID)
        keys.push_back({ULong(KeyOf(recID)), recID});
      static_cast<I_Index&>(index).RemoveKeys(keys);
      for (I_Index::RecordKey const& key : keys) model.erase(model.find({KeyOf(key.recID), key.recID}));
    } else {
      for (uint32_t recID = kRecords; recID > kRecords - 700; --recID) {
        index.Remove(ULong(KeyOf(recID)).get(), recID);
        model.erase(model.find({KeyOf(recID), recID}));
      }
    }
    index.Flush();
  }

  // A batch that failed part way took out its first pairs in its own order
  // (by key, then record id, from the last) and no others: the model loses
  // as many of them as the whole index lost.
  void TakeBatchPrefix(Index_Imp& index, Pairs& model) const {
    if (!GetParam().mAtOnce || !index.get_IsValid()) return;
    size_t const lost = model.size() - std::min<size_t>(model.size(), index.get_RecordCount());
    if (lost == 0) return;
    std::vector<Pair> batch;
    for (uint32_t recID = kRecords - 699; recID <= kRecords; ++recID) batch.emplace_back(KeyOf(recID), recID);
    std::sort(batch.rbegin(), batch.rend());
    for (size_t n = 0; n < lost && n < batch.size(); ++n)
      if (auto at = model.find(batch[n]); at != model.end()) model.erase(at);
  }

  static Pairs Walk(Index_Imp& index) {
    Pairs pairs;
    smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
    smart_ptr<I_Value> key = walk->get_Value();
    for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
      walk->ReadValue(*key);
      pairs.emplace(key->get_ULong(), recID);
    }
    return pairs;
  }

  // "whole", "marked", or what is wrong.
  static std::string StateOf(Index_Imp& index, Pairs const& model) {
    if (!index.get_IsValid()) {
      if (ErrorOf([&] { index.FindValue(*ULong(0), kRecords + 500); }) != ERR_INDEX_BUILD)
        return "marked, yet searched";
      return "marked";
    }
    if (index.get_RecordCount() != model.size())
      return "valid with " + std::to_string(index.get_RecordCount()) + " pairs counted for " +
             std::to_string(model.size());
    if (Walk(index) != model) return "valid but its pairs differ from the changes made";
    if (!index.Diagnose(nullptr, kVerbose_None)) return "valid but its pages do not check";
    return "whole";
  }

  CrashDisk mDisk;
};

TEST_P(IndexWriteFailureTest, EveryFailedWriteLeavesAWholeIndexOrOneMarkedInvalid) {
  Pairs base;
  {
    smart_ptr<Index_Imp> index = OnDisk();
    index->Create();
    for (uint32_t recID = 1; recID <= kRecords; ++recID) {
      index->Insert(ULong(KeyOf(recID)).get(), recID);
      base.emplace(KeyOf(recID), recID);
    }
    ASSERT_GE(index->get_DataPageCount(), 2u);
    index->Close();
  }
  CrashDisk::Images const image = mDisk.LiveImages();

  uint32_t marked = 0;
  uint32_t failures = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    mDisk.Load(image);
    Pairs model = base;
    smart_ptr<Index_Imp> index = OnDisk();
    index->Open();
    mDisk.PlanFailureAt(k);
    uint32_t const code = ErrorOf([&] { Change(*index, model); });
    mDisk.PlanFailureAt(0);
    if (code != 0) TakeBatchPrefix(*index, model);
    if (code == 0) {
      EXPECT_EQ(StateOf(*index, model), "whole") << "without a failure";
      break;
    }
    ++failures;
    EXPECT_EQ(code, ERR_OS_FILE) << "the file's own error reaches the caller";
    std::string const state = StateOf(*index, model);
    EXPECT_TRUE(state == "whole" || state == "marked") << state;
    // The next flush writes what the failed one left; the file opened
    // again says the same.
    index->Flush();
    index->Close();
    index->Open();
    EXPECT_EQ(StateOf(*index, model), state) << "opened again";
    if (state == "marked") {
      ++marked;
      index->Create();
      for (Pair const& pair : model) index->Insert(ULong(pair.first).get(), pair.second);
      EXPECT_EQ(StateOf(*index, model), "whole") << "after the rebuild";
    }
    index->Close();
  }
  EXPECT_GT(failures, 10u) << "the change met few failing writes";
  // Failures within a split or a merge leave half a change behind.
  EXPECT_GT(marked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexWriteFailureTest,
                         ::testing::Values(FailureCase{"Unique", true, 0}, FailureCase{"NotUnique", false, 0},
                                           FailureCase{"NotUniqueRun", false, 1},
                                           FailureCase{"NotUniqueListsAtOnce", false, 50, true},
                                           FailureCase{"NotUniqueRunAtOnce", false, 1, true}),
                         [](::testing::TestParamInfo<FailureCase> const& row) { return row.param.mName; });

}  // namespace
}  // namespace index_write_failure_test
}  // namespace tqr::test
