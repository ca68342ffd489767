// What SQL cannot show of the array functions: an array-producing function
// never changes the array value it reads, even when its argument hands out
// the same value object on every call (as an array field does).
#include "zkernel/sql/functions/arrays/array_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "../strings/string_nodes.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::Call;
using test::Number;

// Gives the same array value object on every call.
class HeldArray final : public ENode {
 public:
  explicit HeldArray(smart_ptr<I_Value> value) : ENode(kENode_Plain), mValue(std::move(value)) {
    mResultType = kResult_ARRAY;
  }
  HeldArray(HeldArray const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new HeldArray(*this)); }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  smart_ptr<I_Value> get_Array(uint32_t) override {
    mIsNull = false;
    return mValue;
  }

 private:
  smart_ptr<I_Value> mValue;
};

I_ValueArray& ItemsOf(I_Value& value) {
  return *static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
}

smart_ptr<I_Value> ArrayOf(std::initializer_list<int64_t> numbers) {
  smart_ptr<I_Value> array(internal::CreateValue(kTypeArray, internal::kValueNullable));
  I_ValueArray& items = ItemsOf(*array);
  items.put_ItemsType(kTypeLLong);
  items.put_DimSize(static_cast<uint32_t>(numbers.size()));
  array->put_IsNull(false);
  uint32_t position = 1;
  for (int64_t number : numbers) {
    smart_ptr<I_Value> item(internal::CreateValue(kTypeLLong, internal::kValueNullable));
    item->put_LLong(number);
    items.put_ValueAt(position++, item);
  }
  return array;
}

std::string Joined(I_Value& array) {
  I_ValueArray& items = ItemsOf(array);
  std::string text;
  for (uint32_t i = 1; i <= items.get_DimSize(); ++i) {
    if (i > 1) text += ",";
    text += std::to_string(items.get_ValueAt(i)->get_LLong());
  }
  return text;
}

TEST(ArrayFunctions, TheEditingFunctionsChangeACopyAndLeaveTheSourceAsItWas) {
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> (*mMake)(smart_ptr<I_ENode> source);
    std::string mResult;
  };
  Case const cases[] = {
      {"array_set",
       [](smart_ptr<I_ENode> a) {
         return Call<ENode_Func_Array_Set>({a, Number(2), Number(9)});
       },
       "1,9,3"},
      {"array_replace",
       [](smart_ptr<I_ENode> a) {
         return Call<ENode_Func_Array_Replace>({a, Number(1), Number(7)});
       },
       "7,2,3"},
      {"array_fill",
       [](smart_ptr<I_ENode> a) {
         return Call<ENode_Func_Array_Fill>({a, Number(0)});
       },
       "0,0,0"},
      {"array_append",
       [](smart_ptr<I_ENode> a) {
         return Call<ENode_Func_Array_Append>({a, Number(4)});
       },
       "1,2,3,4"},
      {"array_remove",
       [](smart_ptr<I_ENode> a) {
         return Call<ENode_Func_Array_Remove>({a, Number(2)});
       },
       "1,3"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_Value> const source = ArrayOf({1, 2, 3});
    smart_ptr<I_ENode> const node = c.mMake(smart_ptr<I_ENode>(new HeldArray(source)));
    for (uint32_t record = 1; record <= 2; ++record) {
      smart_ptr<I_Value> const result = node->get_Array(record);
      ASSERT_TRUE(result);
      EXPECT_NE(result.get(), source.get());
      EXPECT_EQ(Joined(*result), c.mResult);
      EXPECT_EQ(Joined(*source), "1,2,3") << "the source after record " << record;
    }
  }
}

}  // namespace
}  // namespace tqr
