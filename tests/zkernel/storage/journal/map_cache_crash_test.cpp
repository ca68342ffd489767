// A journaled volume whose segment map is written through a map cache, on
// files that lose every write not yet synced: the map's changed pages reach
// the volume when the volume is flushed or when the cache evicts them, and
// a crash after any write still leaves the data as before or as after, with
// a sound map. The rollback here is a plain replay of the journal's records
// onto the volume file, so the journal's content itself is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/crash_sweep.h"
#include "support/kernel_strings.h"
#include "support/volume_crash.h"
#include "zkernel/storage/cache/make_file_iterator.h"

namespace tqr {
namespace map_cache_crash_test {
namespace {

constexpr uint64_t kDataName = 0x2468;
constexpr uint32_t kSegment = 4096;

struct Scenario {
  char const* mName;
  bool mSwapped;
  // Segments of the data file before the transaction, and the pages it
  // writes (page index, fill byte); pages past the end grow it.
  uint32_t mSegmentsBefore;
  std::vector<std::pair<uint32_t, uint8_t>> mWrites;
  // Pages of the map cache: one page makes the cache write a changed map
  // page back before the commit whenever another one is needed.
  uint32_t mMapCachePages;
  // The data pages go through the data cache instead of straight to the file.
  bool mDataThroughCache;
};

void PrintTo(Scenario const& scenario, std::ostream* out) {
  *out << scenario.mName;
}

std::vector<uint8_t> Pattern(uint64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(3 + i * 11 + (i >> 12));
  return bytes;
}

class MapCacheCrashTest : public ::testing::TestWithParam<Scenario> {
 protected:
  MapCacheCrashTest() : mCrash(kDataName, kSegment, GetParam().mSwapped, GetParam().mMapCachePages) {
    test::UseKernelStrings();
  }

  void Prepare() {
    mCrash.WriteBase(Pattern(uint64_t{GetParam().mSegmentsBefore} * kSegment));
    std::vector<uint8_t>& after = mCrash.mAfter;
    for (auto const& [page, fill] : GetParam().mWrites) {
      if (after.size() < (page + 1) * kSegment) after.resize((page + 1) * kSegment, 0);
      std::fill_n(after.begin() + page * kSegment, kSegment, fill);
    }
  }

  // The transaction; a crash inside it only loses writes, so it runs on.
  void Transaction() {
    test::VolumeCrash::Run run = mCrash.Begin();
    I_File& file = *run.file;
    file.Open();
    std::vector<uint8_t> page(kSegment);
    smart_ptr<I_FileIterator> iterator =
        GetParam().mDataThroughCache ? MakeNewFileIterator(1, run.file) : nullptr;
    for (auto const& [index, fill] : GetParam().mWrites) {
      std::fill(page.begin(), page.end(), fill);
      if (iterator) {
        iterator->put_Position(uint64_t{index} * kSegment);
        iterator->Write(page.data(), kSegment);
      } else {
        file.Write(page.data(), uint64_t{index} * kSegment, kSegment);
      }
    }
    if (iterator) {
      iterator->Flush();
      iterator->ReleasePage();
      iterator = nullptr;
    }
    file.Close();
    test::VolumeCrash::Commit(run);
  }

  test::VolumeCrash mCrash;
};

TEST_P(MapCacheCrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mCrash.mDisk, mCrash.mBase, [this] { Transaction(); }, [this](uint64_t k) { return mCrash.Check(k); });
}

INSTANTIATE_TEST_SUITE_P(
    Transactions, MapCacheCrashTest,
    ::testing::Values(
        Scenario{"ThreePagesTwoNewSegments", false, 4, {{0, 0xA1}, {4, 0xA2}, {5, 0xA3}}, 8, false},
        Scenario{"ThreePagesSwapped", true, 4, {{1, 0xB1}, {4, 0xB2}, {6, 0xB3}}, 8, true},
        // 508 data segments leave the first map segment two
        // free records: the transaction grows the map.
        Scenario{"GrowsTheSegmentMap",
                 false,
                 508,
                 {{10, 0xC1}, {508, 0xC2}, {509, 0xC3}, {510, 0xC4}, {511, 0xC5}},
                 8,
                 false},
        Scenario{"GrowsTheSwappedMapThroughOneCachePage",
                 true,
                 508,
                 {{3, 0xD1}, {508, 0xD2}, {509, 0xD3}, {510, 0xD4}, {511, 0xD5}},
                 1,
                 true}),
    [](::testing::TestParamInfo<Scenario> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace map_cache_crash_test
}  // namespace tqr
