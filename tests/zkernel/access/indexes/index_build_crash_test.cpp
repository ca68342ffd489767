// An index build on a disk that loses every write not yet synced: whatever
// write the crash falls on, the index file opened again is either whole (it
// holds exactly the column's pairs) or known to need a rebuild (marked as a
// build under way, unreadable, or missing), and the rebuild then makes it
// whole. A file that opens as valid while it misses pairs is the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "index_fixture.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "zkernel/access/indexes/index_build.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/sorting/sort_fakes.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {
namespace {

struct CrashCase {
  char const* mName;
  uint32_t mType;
  bool mSorters;       // false: value sorters off, records go in one by one
  bool mOldFileFirst;  // the build replaces a whole index of the same column
  uint32_t mRecords;
};

void PrintTo(CrashCase const& row, std::ostream* out) {
  *out << row.mName;
}

constexpr char kFileName[] = "column.ind";

using Pairs = std::vector<std::pair<double, uint32_t>>;

class IndexBuildCrashTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    gIndex_Opt3_Allowed = GetParam().mSorters;
    mSource = SortSourceFake::Of(GetParam().mType, true);
    for (uint32_t n = 1; n <= GetParam().mRecords; ++n) {
      if (n % 97 == 0) {
        mSource->Add(nullptr);
        continue;
      }
      smart_ptr<I_Value> value = NewValue(GetParam().mType);
      value->put_Long(static_cast<int32_t>((n * 7919u) % 600u) - 300);
      mSource->Add(value);
      mModel.emplace_back(value->get_Double(), n);
    }
    std::sort(mModel.begin(), mModel.end());
  }
  void TearDown() override { gIndex_Opt3_Allowed = true; }

  smart_ptr<Index_Imp> OnDisk() {
    smart_ptr<I_File> file(new CrashFile(mDisk, kFileName));
    return smart_ptr<Index_Imp>(NewNotUnique(file, GetParam().mType).get());
  }

  void Build() {
    smart_ptr<Index_Imp> index = OnDisk();
    BuildIndex(smart_ptr<I_SortSource>(mSource.get()), nullptr, *index);
    index->Close();
  }

  static Pairs Walk(Index_Imp& index) {
    Pairs pairs;
    smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
    smart_ptr<I_Value> key = walk->get_Value();
    for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
      walk->ReadValue(*key);
      pairs.emplace_back(key->get_Double(), recID);
    }
    return pairs;
  }

  // "whole", or why the owner must rebuild ("marked", "refused",
  // "missing"), or what was found instead.
  std::string State() {
    if (!mDisk.Exists(kFileName)) return "missing";
    smart_ptr<Index_Imp> index = OnDisk();
    try {
      index->Open();
      if (!index->get_IsValid()) return "marked";
      if (index->get_RecordCount() != GetParam().mRecords)
        return "valid with " + std::to_string(index->get_RecordCount()) + " records";
      if (Walk(*index) != mModel) return "valid but its pairs differ from the column";
      if (!index->Diagnose(nullptr, kVerbose_None)) return "valid but its pages do not check";
    } catch (xException const&) {
      // A header or page that cannot be read is damage: the owner rebuilds.
      return "refused";
    }
    return "whole";
  }

  CrashDisk mDisk;
  smart_ptr<SortSourceFake> mSource;
  Pairs mModel;
};

TEST_P(IndexBuildCrashTest, EveryCrashLeavesAWholeIndexOrOneKnownToNeedARebuild) {
  if (GetParam().mOldFileFirst) Build();
  mDisk.Restart();
  CrashDisk::Images const base = mDisk.Durable();

  CrashReplay replay = RunForReplay(mDisk, base, [this] { Build(); });
  uint64_t const writes = replay.get_WriteCount();
  ASSERT_GT(writes, 3u);
  EXPECT_EQ(State(), "whole") << "without a crash";

  uint32_t marked = 0;
  std::vector<uint64_t> crashes(writes);
  for (uint64_t k = 1; k <= writes; ++k) crashes[k - 1] = k;
  ForEachCrashState(mDisk, replay, crashes, [&](uint64_t k, std::string const& variant) {
    SCOPED_TRACE("crash at write " + std::to_string(k) + " of " + std::to_string(writes) + ", " + variant);
    std::string const state = State();
    EXPECT_TRUE(state == "whole" || state == "marked" || state == "refused" || state == "missing") << state;
    if (state == "marked") ++marked;
    if (state != "whole") {
      Build();
      EXPECT_EQ(State(), "whole") << "after the rebuild";
    }
  });
  // The sweep met the files that only the mark tells apart from whole ones.
  EXPECT_GT(marked, 0u);
}

// A process that dies during a build loses nothing it wrote, but the header
// it would have written at the end: what it did write must not pass for a
// whole index.
TEST_P(IndexBuildCrashTest, AProcessDyingMidBuildLeavesAFileThatIsNotTakenForWhole) {
  if (GetParam().mOldFileFirst) Build();
  mDisk.Restart();
  CrashDisk::Images const base = mDisk.Durable();
  uint32_t const records = GetParam().mRecords;
  for (uint32_t dieAt : {1u, records / 3, records / 2, records - 20}) {
    SCOPED_TRACE("death at read " + std::to_string(dieAt));
    mDisk.Load(base);
    {
      smart_ptr<Index_Imp> index = OnDisk();
      // The process dies at that read: the build stops there, and the file
      // keeps every byte written so far, synced or not.
      smart_ptr<FailingSortSource> dying(new FailingSortSource(mSource, dieAt, "the process dies"));
      EXPECT_EQ(ErrorOf([&] { BuildIndex(smart_ptr<I_SortSource>(dying.get()), nullptr, *index); }),
                ERR_INDEX_ERROR);
      // The process is gone: its index object is never closed or flushed.
      CrashDisk::Images written;
      written[kFileName] = mDisk.Live(kFileName);
      mDisk.Load(written);
    }
    std::string const state = State();
    EXPECT_TRUE(state == "marked" || state == "refused") << state;
    Build();
    EXPECT_EQ(State(), "whole") << "after the rebuild";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, IndexBuildCrashTest,
    ::testing::Values(CrashCase{"SortedMap", kTypeLong, true, false, 1200},
                      CrashCase{"SortedMapOverAnOldIndex", kTypeLong, true, true, 1200},
                      CrashCase{"ValueSorter", kTypeDouble, true, false, 1200},
                      CrashCase{"ValueSorterOverAnOldIndex", kTypeDouble, true, true, 1200},
                      // Every insert writes: fewer records keep the sweep short.
                      CrashCase{"OneByOne", kTypeDouble, false, false, 300}),
    [](::testing::TestParamInfo<CrashCase> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace tqr::test
