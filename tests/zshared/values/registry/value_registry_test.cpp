// The registry of value factories by type code.
#include "zshared/values/registry/value_registry.h"

#include <gtest/gtest.h>

#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace value_registry_test {
namespace {

using test::MakeValue;

I_Value* MakeSerialLong(bool, void*, void*) {
  return new Value_long();
}

I_Value* MakeOtherSerialLong(bool, void*, void*) {
  return nullptr;  // never called: only its address is compared
}

// The registry is process-wide: a factory a test adds is taken back however
// the test ends.
class AddedFactory {
 public:
  AddedFactory(uint32_t code, ValueFactory factory) : mCode(code), mFactory(factory) {}
  ~AddedFactory() { UnregisterValue(mCode, mFactory); }
  AddedFactory(const AddedFactory&) = delete;
  AddedFactory& operator=(const AddedFactory&) = delete;

 private:
  uint32_t mCode;
  ValueFactory mFactory;
};

TEST(ValueRegistry, RegistrationNeverReplaces) {
  MakeValue(kTypeLong);  // standard factories registered
  EXPECT_FALSE(RegisterValue(kTypeLong, MakeSerialLong));
  ASSERT_EQ(internal::CreateValue(kTypeSerial32, 0), nullptr) << "the code is free before the test";
  EXPECT_TRUE(RegisterValue(kTypeSerial32, MakeSerialLong));
  const AddedFactory added(kTypeSerial32, MakeSerialLong);
  EXPECT_FALSE(RegisterValue(kTypeSerial32, MakeSerialLong));
  smart_ptr<I_Value> serial(internal::CreateValue(kTypeSerial32, 0));
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->get_Type(), kTypeLong);
  internal::RegisterStandardValues();  // again: changes nothing
  EXPECT_EQ(MakeValue(kTypeLong)->get_Type(), kTypeLong);
}

TEST(ValueRegistry, APartyTakesBackOnlyItsOwnFactory) {
  MakeValue(kTypeLong);
  ASSERT_TRUE(RegisterValue(kTypeSerial32, MakeSerialLong));
  const AddedFactory added(kTypeSerial32, MakeSerialLong);
  EXPECT_FALSE(UnregisterValue(kTypeSerial32, MakeOtherSerialLong));
  EXPECT_FALSE(UnregisterValue(kTypeLong, MakeSerialLong)) << "the standard factory stays";
  EXPECT_NE(smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 0)), nullptr);

  EXPECT_TRUE(UnregisterValue(kTypeSerial32, MakeSerialLong));
  EXPECT_EQ(internal::CreateValue(kTypeSerial32, 0), nullptr);
  EXPECT_FALSE(UnregisterValue(kTypeSerial32, MakeSerialLong));
}

TEST(ValueRegistry, CreatesByCode) {
  struct Case {
    uint32_t code;
    uint16_t flags;
    uint32_t reportedType;
    bool nullable;
    bool isNull;
  };
  const Case cases[] = {
      {kTypeBLOB, 0, kTypeULong, true, true},          {kTypePicture, 0, kTypeULong, true, true},
      {kTypeRecID, 1, kTypeULong, true, true},         {kTypeRecID, 0, kTypeULong, false, false},
      {kTypeOID, 0, kTypeULLong, false, false},        {kTypeLong, 0, kTypeLong, false, false},
      {kTypeLong, 1, kTypeLong, true, true},           {kTypeMoney, 1, kTypeMoney, true, true},
      {kTypeDate, 0, kTypeDate, false, false},         {kTypeTime, 1, kTypeTime, true, true},
      {kTypeDateTime, 0, kTypeDateTime, false, false}, {kTypeDouble, 1, kTypeDouble, true, true},
      {kTypeFloat, 0, kTypeFloat, false, false},       {kTypeBoolean, 0, kTypeBoolean, false, false},
  };
  MakeValue(kTypeLong);
  for (const Case& c : cases) {
    smart_ptr<I_Value> v(internal::CreateValue(c.code, c.flags));
    ASSERT_TRUE(v) << c.code;
    EXPECT_EQ(v->get_Type(), c.reportedType) << c.code;
    EXPECT_EQ(v->get_IsNullable(), c.nullable) << c.code;
    EXPECT_EQ(v->get_IsNull(), c.isNull) << c.code;
    EXPECT_EQ(v->get_RefsCount(), 1u) << c.code;
  }
  for (uint32_t code : {0u, 1u, 14u, 15u, 33u, 34u, 99u, 100u, 5000u})
    EXPECT_EQ(internal::CreateValue(code, 0), nullptr) << code;
}

TEST(ValueRegistry, RemoteValues) {
  MakeValue(kTypeLong);
  smart_ptr<I_Value> remote(internal::CreateValue(kTypeLong, 0, nullptr, nullptr, true));
  EXPECT_TRUE(remote->get_IsRemote());
  EXPECT_FALSE(remote->get_IsNull());
  EXPECT_EQ(remote->get_Long(), 0);
  smart_ptr<I_Value> remoteNull(internal::CreateValue(kTypeLong, 1, nullptr, nullptr, true));
  EXPECT_TRUE(remoteNull->get_IsNull());
}

}  // namespace
}  // namespace value_registry_test
}  // namespace tqr
