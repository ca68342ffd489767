#include "zshared/values/raw/stored_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zshared/values/value_test_support.h"

namespace tqr {
namespace stored_form_test {
namespace {

std::vector<uint8_t> Counted(uint32_t count, uint32_t bytesAfter) {
  std::vector<uint8_t> form(4 + bytesAfter, 'x');
  std::memcpy(form.data(), &count, 4);
  return form;
}

TEST(StoredForm, CountedFormsMustLieInsideTheBytes) {
  struct Case {
    uint32_t type;
    uint32_t count;
    uint32_t bytesAfter;
    uint32_t expected;
  } const cases[] = {
      {kTypeVarBinary, 3, 3, 7}, {kTypeVarBinary, 3, 5, 7},
      {kTypeVarBinary, 4, 3, 0}, {kTypeVarBinary, 0xFFFFFFFF, 3, 0},
      {kTypeVarChar, 6, 6, 10},  {kTypeVarChar, 0x80000000, 8, 0},
      {kTypeText, 0, 0, 4},
  };
  for (const Case& c : cases) {
    auto value = test::MakeValue(c.type);
    const std::vector<uint8_t> form = Counted(c.count, c.bytesAfter);
    EXPECT_EQ(StoredFormLength(*value, form.data(), static_cast<uint32_t>(form.size())), c.expected)
        << c.type << " " << c.count;
  }
  auto bytes = test::MakeValue(kTypeVarBinary);
  const uint8_t three[3] = {1, 0, 0};
  EXPECT_EQ(StoredFormLength(*bytes, three, 3), 0u);  // not even room for the count
}

TEST(StoredForm, FixedFormsTakeTheirSize) {
  auto number = test::MakeValue(kTypeLLong);
  const uint8_t bytes[8] = {};
  EXPECT_EQ(StoredFormLength(*number, bytes, 8), 8u);
  EXPECT_EQ(StoredFormLength(*number, bytes, 7), 0u);
}

}  // namespace
}  // namespace stored_form_test
}  // namespace tqr
