// Picture values are the foundation's raw byte values of type code 25; the
// kernel's picture fields and expressions hold them.
#include <gtest/gtest.h>

#include <vector>

#include "support/kernel_environment.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/raw/value_raw.h"

namespace tqr {
namespace {

TEST(PictureValue, AnEmptyCloneKeepsTheRoomAndTheFlags) {
  constexpr uint32_t kRoom = 10 * 1024;
  std::vector<uint8_t> bytes(kRoom, 0x5A);
  for (bool nullable : {false, true}) {
    smart_ptr<Value_Raw_imp> picture(nullable ? new Value_picture_raw_null(kRoom, 0)
                                              : static_cast<Value_Raw_imp*>(new Value_picture_raw(kRoom, 0)));
    picture->put_Data(bytes.data(), 100);
    picture->put_IsRemote(true);
    smart_ptr<I_Value> empty = picture->Clone(false);
    EXPECT_EQ(empty->get_Type(), kTypePicture);
    EXPECT_EQ(empty->get_Length(), 0u);
    EXPECT_EQ(empty->get_IsNullable(), nullable);
    EXPECT_EQ(empty->get_IsNull(), nullable);
    EXPECT_TRUE(empty->get_IsRemote());
    ASSERT_EQ(empty->get_Allocated(), kRoom);
    char const* block = empty->begin();
    auto* binary = static_cast<I_ValueBinary*>(empty->QueryInterface(kIID_I_ValueBinary));
    ASSERT_NE(binary, nullptr);
    binary->put_Data(bytes.data(), kRoom);
    EXPECT_EQ(empty->get_Length(), kRoom);
    EXPECT_EQ(empty->begin(), block);  // no new block

    smart_ptr<I_Value> full = picture->Clone(true);
    EXPECT_EQ(full->get_Length(), 100u);
    EXPECT_EQ(full->get_IsNullable(), nullable);
    EXPECT_TRUE(full->get_IsRemote());
    EXPECT_EQ(full->get_TypeString(nullptr).compare(TypeCode2String(kTypePicture, nullptr)), 0);
  }
}

}  // namespace
}  // namespace tqr
