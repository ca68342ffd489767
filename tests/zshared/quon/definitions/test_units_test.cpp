#include "zshared/quon/definitions/test_units.h"

#include <gtest/gtest.h>

#include <string>

using namespace quon;
using namespace quon::internal;

namespace {

struct unit_name_row {
  char const* name;
  char const* path;
  char const* unit;
};

class TestUnitName : public ::testing::TestWithParam<unit_name_row> {};

TEST_P(TestUnitName, FollowsTheSourcePath) {
  EXPECT_EQ(std::string(generate_test_unit_name(GetParam().path).u8()), GetParam().unit);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TestUnitName,
    ::testing::Values(unit_name_row{"NoExtensionAfterSeparator", "a/b.c/d", "a/b.c/d"},
                      unit_name_row{"PlainFile", "x.cpp", "x"},
                      unit_name_row{"LeadingParents", "../../src/x.cpp", "src/x"},
                      unit_name_row{"Backslashes", "..\\..\\src\\strings\\format.cpp", "src/strings/format"},
                      unit_name_row{"OnlyAnExtension", ".cpp", ""},
                      unit_name_row{"InnerParentKept", "a/../b.h", "a/../b"}),
    [](::testing::TestParamInfo<unit_name_row> const& row) { return std::string(row.param.name); });

TEST(TestUnitName, NullPathGivesTheEmptyName) {
  EXPECT_EQ(generate_test_unit_name(nullptr).length(), 0);
}

TEST(TestUnitInitializer, StartsEmptyAndCopiesBothParts) {
  test_unit_initializer unit;
  EXPECT_TRUE(unit.checks.empty());
  EXPECT_EQ(unit.unit.length(), 0);
  unit.unit = String("core/any");
  unit.checks.emplace_back(String("construct"), intptr_t(7));
  test_unit_initializer copy = unit;
  EXPECT_EQ(copy.unit.u8(), "core/any");
  ASSERT_EQ(copy.checks.size(), 1u);
  EXPECT_EQ(copy.checks[0].second, 7);
  test_unit_initializer moved = std::move(copy);
  EXPECT_EQ(moved.checks.size(), 1u);
}

TEST(TestUnitInitializer, TheRegistryIsOneList) {
  std::size_t before = test_units_initializers().size();
  test_units_initializers().push_back(test_unit_initializer());
  EXPECT_EQ(&test_units_initializers(), &test_units_initializers());
  EXPECT_EQ(test_units_initializers().size(), before + 1);
  test_units_initializers().pop_back();
}

}  // namespace
