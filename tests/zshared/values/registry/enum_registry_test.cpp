// Enumerated values by type: only 8-bit and 16-bit enumerated types qualify.
#include <gtest/gtest.h>

#include "zshared/values/value_test_support.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {
namespace {

class FakeEnumType final : public UnknownImpl<FakeEnumType, I_Type_Enumerated> {
public:
    explicit FakeEnumType(uint16_t maxIdents) : mMax(maxIdents) {}
    const INTERFACE_ITEM* GetInterfaceTable() const {
        static const INTERFACE_ITEM kTable[] = {{2006, 0}, {0, 0}};
        return kTable;
    }
    void put_MaxIdentCount(uint16_t count) override { mMax = count; }
    uint16_t get_MaxIdentCount() const override { return mMax; }
    void AddIdent(const String&) override {}
    const String& get_IdentAsString(uint16_t) const override { return String::sEmpty(); }
    String get_LocaleIdentAsString(const String&, uint16_t) const override { return String(); }
    uint16_t get_IdentAsLong(const String&) const override { return 0; }
    uint16_t get_LocaleIdentAsLong(const String&, const String&) const override { return 0; }

private:
    uint16_t mMax;
};

TEST(EnumRegistry, RefusesTypesThatAreNeitherEightNorSixteenBit) {
    test::UseKernelStrings();
    smart_ptr<I_Type_Enumerated> type(new FakeEnumType(1000));
    try {
        delete internal::CreateValue_Enum(type, 0);
        ADD_FAILURE() << "no error";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(test::Utf8(e.get_Param(1)), "Not enum8 or enum16");
    }
    EXPECT_EQ(type->get_RefsCount(), 1u);
}

} // namespace
} // namespace tqr
