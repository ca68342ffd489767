#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/text/patterns/deterministic_level.h"
#include "zkernel/text/patterns/record_ordinal_map.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

TEST(DeterministicLevel2String, NamesTheFourLevels) {
  std::vector<std::pair<int32_t, char const*>> const cases = {
      {1, "Volatile"}, {2, "Stable"}, {3, "Immutable"}, {4, "Const"},
      {0, nullptr},    {5, nullptr},  {-1, nullptr}};
  for (auto const& [level, name] : cases) {
    char const* got = DeterministicLevel2String(level);
    if (name == nullptr)
      EXPECT_EQ(got, nullptr) << level;
    else
      EXPECT_STREQ(got, name) << level;
  }
}

TEST(RecordOrdinalMap, NumbersTheRecordsInTheOrderOfTheSet) {
  // Records 2 and 4 are deleted.
  smart_ptr<ArraySet> records(new ArraySet(4));
  for (ID_TYPE id : {1u, 3u, 5u, 6u}) records->Append(id);
  RecordOrdinalMap map(6, records.get());
  std::vector<uint32_t> ordinals;
  for (ID_TYPE id = 0; id <= 8; ++id) ordinals.push_back(map.get_Ordinal(id));
  EXPECT_EQ(ordinals, (std::vector<uint32_t>{0, 1, 0, 2, 0, 3, 4, 0, 0}));
}

TEST(RecordOrdinalMap, EmptyMapsAndStrayIdsGiveZero) {
  EXPECT_EQ(RecordOrdinalMap().get_Ordinal(1), 0u);
  EXPECT_EQ(RecordOrdinalMap(3, nullptr).get_Ordinal(2), 0u);
  // An id past the physical record count is counted but has no place.
  smart_ptr<ArraySet> records(new ArraySet(3));
  for (ID_TYPE id : {9u, 2u}) records->Append(id);
  RecordOrdinalMap map(3, records.get());
  EXPECT_EQ(map.get_Ordinal(2), 2u);
  EXPECT_EQ(map.get_Ordinal(9), 0u);
}

}  // namespace
}  // namespace tqr
