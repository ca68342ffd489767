// Enumerated values by type: only 8-bit and 16-bit enumerated types qualify.
#include <gtest/gtest.h>

#include "support/two_member_enum.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace enum_registry_test {
namespace {

TEST(EnumRegistry, RefusesTypesThatAreNeitherEightNorSixteenBit) {
  test::UseKernelStrings();
  smart_ptr<I_Type_Enumerated> type = test::MakeTwoMemberEnum({.maximum = 1000});
  try {
    delete internal::CreateValue_Enum(type, 0);
    ADD_FAILURE() << "no error";
  } catch (const xFeatureError& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(test::Utf8(e.get_Param(1)), "Not enum8 or enum16");
  }
  EXPECT_EQ(type->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace enum_registry_test
}  // namespace tqr
