#include "sql/runner/sort_mode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace tqr::sqltest {
namespace {

struct SortCase {
  const char* name;
  SortMode mode;
  size_t columns;
  std::vector<std::string> values;
  std::vector<std::string> sorted;
};

void PrintTo(const SortCase& row, std::ostream* out) {
  *out << row.name;
}

class SortValuesTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortValuesTest, OrdersAsTheModeSays) {
  std::vector<std::string> values = GetParam().values;
  SortValues(GetParam().mode, GetParam().columns, values);
  EXPECT_EQ(values, GetParam().sorted);
}

const SortCase kSortCases[] = {
    {"nosort keeps the order", SortMode::NoSort, 1, {"3", "1", "2"}, {"3", "1", "2"}},
    {"rowsort keeps each row together",
     SortMode::RowSort,
     2,
     {"b", "1", "a", "9", "a", "2"},
     {"a", "2", "a", "9", "b", "1"}},
    {"rowsort compares texts, not numbers",
     SortMode::RowSort,
     1,
     {"9", "10", "NULL", "-1"},
     {"-1", "10", "9", "NULL"}},
    {"valuesort sorts every value alone", SortMode::ValueSort, 2, {"b", "1", "a", "9"}, {"1", "9", "a", "b"}},
    {"rowsort of a broken row count leaves them", SortMode::RowSort, 2, {"b", "a", "c"}, {"b", "a", "c"}},
    {"bytes, not letters",
     SortMode::ValueSort,
     1,
     {"a", "B", "\xC3\xBC", "(empty)"},
     {"(empty)", "B", "a", "\xC3\xBC"}},
};

INSTANTIATE_TEST_SUITE_P(Modes, SortValuesTest, ::testing::ValuesIn(kSortCases),
                         [](const auto& row) { return tqr::test::CaseName(row.index, row.param.name); });

}  // namespace
}  // namespace tqr::sqltest
