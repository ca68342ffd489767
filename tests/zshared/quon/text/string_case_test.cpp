#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/text/string.h"

using namespace quon;

namespace {

struct lower_row {
  char const* name;
  char const* text;
  char const* lowered;
};

class StringToLower : public ::testing::TestWithParam<lower_row> {};

TEST_P(StringToLower, MapsEveryCharacter) {
  lower_row const& row = GetParam();
  String lowered = String(row.text).toLower();
  EXPECT_EQ(std::string(lowered.u8()), row.lowered);
  EXPECT_EQ(lowered.length(), String(row.text).length());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StringToLower,
    ::testing::Values(lower_row{"Ascii", "EQUAL_To9", "equal_to9"}, lower_row{"Empty", "", ""},
                      lower_row{"Latin", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
                      lower_row{"Greek", "\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},
                      lower_row{"Cyrillic", "\xD0\x96\xD0\xB8", "\xD0\xB6\xD0\xB8"},
                      lower_row{"OutsideTheBasicPlane", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
                      lower_row{"AlreadyLower",
                                "stra\xC3\x9F"
                                "e",
                                "stra\xC3\x9F"
                                "e"}),
    [](::testing::TestParamInfo<lower_row> const& row) { return std::string(row.param.name); });

}  // namespace
