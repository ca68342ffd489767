#include "zkernel/faces/nodes/function_info.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

TEST(FunctionInfo, EveryCategoryHasItsTitleAndTheOthersNone) {
  struct Case {
    uint32_t mCategory;
    char const* mTitle;
  };
  Case const cases[] = {
      {0, ""},
      {1, "Aggregation functions"},
      {2, "Bitwise functions"},
      {3, "DateTime functions"},
      {4, "FlowControl functions"},
      {5, "Link functions"},
      {6, "List functions"},
      {7, "Numeric functions"},
      {8, "Operators"},
      {9, "Predicates"},
      {10, "Service functions"},
      {11, "String functions"},
      {12, "Trigonometry functions"},
      {13, ""},
      {14, "JSON functions"},
      {15, "Array functions"},
      {16, "Window functions"},
      {17, "Extension aggregation functions"},
      {18, ""},
      {0xFFFFFFFF, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mCategory);
    EXPECT_EQ(std::string(GetCategoryTitle(c.mCategory).getBufferUtf8()), c.mTitle);
  }
}

TEST(FunctionInfo, ADefaultDescriptionAcceptsAnyNumberOfArguments) {
  FuncInfo const description;
  EXPECT_EQ(description.mMinArgs, 0u);
  EXPECT_EQ(description.mMaxArgs, kUnlimitedArgs);
  EXPECT_EQ(description.mCategory, 0u);
}

TEST(FunctionInfo, TheArgumentCountIsCheckedAgainstBothBounds) {
  struct Case {
    uint16_t mMin;
    uint16_t mMax;
    uint32_t mCount;
    uint32_t mCode;
    char const* mBound;
  };
  Case const cases[] = {
      {0, 0, 0, 0, ""},
      {0, 0, 1, ERR_METHOD_PARAMS_TOO_MUCH, "0"},
      {1, 2, 0, ERR_METHOD_PARAMS_TOO_FEW, "1"},
      {1, 2, 1, 0, ""},
      {1, 2, 2, 0, ""},
      {1, 2, 3, ERR_METHOD_PARAMS_TOO_MUCH, "2"},
      {4, kUnlimitedArgs, 3, ERR_METHOD_PARAMS_TOO_FEW, "4"},
      {4, kUnlimitedArgs, 70000, 0, ""},
      {0, 65534, 65535, ERR_METHOD_PARAMS_TOO_MUCH, "65534"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.mMin) + ".." + std::to_string(c.mMax) + " given " +
                 std::to_string(c.mCount));
    uint32_t code = 0;
    std::string name;
    std::string bound;
    try {
      CheckArgumentCount("Fn", c.mMin, c.mMax, c.mCount);
    } catch (xMethodError const& error) {
      code = error.get_ErrorCode();
      name = error.get_Param(1).getBufferUtf8();
      bound = error.get_Param(2).getBufferUtf8();
    }
    EXPECT_EQ(code, c.mCode);
    if (c.mCode == 0) continue;
    EXPECT_EQ(name, "Fn");
    EXPECT_EQ(bound, c.mBound);
  }
}

}  // namespace
}  // namespace tqr
