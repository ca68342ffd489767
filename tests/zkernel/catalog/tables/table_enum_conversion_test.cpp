// Converting a field into an enumeration: every value the records hold must
// name a member (a text: empty or a member's name; a number: 0 to the member
// count), or the conversion is refused with the first foreign value before
// anything changes. NULLs convert to NULL and are never foreign.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/two_member_enum.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_enum_conversion_test {
namespace {

class EnumTable final : public Table {
 public:
  EnumTable() : Table(nullptr, String(u"e"), 9, kTableStorage_Separate) { get_TableStorage()->Create(); }
};

struct Case {
  char const* name;
  uint32_t type;
  // Texts for a text field, numbers for any other; nullopt is NULL.
  std::vector<std::optional<std::u16string>> texts;
  std::vector<std::optional<double>> numbers;
  // The foreign value named by the refusal; nullopt when it converts.
  std::optional<std::string> foreign;
};

TEST(TableEnumConversionTest, ForeignValuesAreRefusedBeforeAnythingChanges) {
  Case const cases[] = {
      {"numbers within the members", kTypeLong, {}, {1, 2, 0}, std::nullopt},
      {"NULLs among members", kTypeLong, {}, {std::nullopt, 2}, std::nullopt},
      {"only NULLs", kTypeLong, {}, {std::nullopt, std::nullopt}, std::nullopt},
      {"past the last member", kTypeLong, {}, {1, 3, 7}, "3"},
      {"below no member", kTypeLong, {}, {-1}, "-1"},
      {"a fraction within the members", kTypeDouble, {}, {1.5}, std::nullopt},
      {"member names and the empty text", kTypeVarChar, {u"red", u"", u"green"}, {}, std::nullopt},
      {"a name of no member", kTypeVarChar, {u"red", u"blue", std::nullopt}, {}, "blue"},
      {"a name in other letters", kTypeVarChar, {u"Red"}, {}, "Red"},
  };
  smart_ptr<test::TwoMemberEnum> color(new test::TwoMemberEnum(test::TwoMembers{}));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<EnumTable> table(new EnumTable());
    smart_ptr<I_PropertyContainer> length(new PropertyContainer());
    length->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
    smart_ptr<I_Field> field = table->CreateField(String(u"v"), c.type, kFieldFlagNullable,
                                                  c.type == kTypeVarChar ? length : nullptr);
    size_t const count = c.type == kTypeVarChar ? c.texts.size() : c.numbers.size();
    for (size_t i = 0; i < count; ++i) {
      I_Value& value = *field->get_Value();
      if (c.type == kTypeVarChar) {
        if (c.texts[i])
          value.put_String(String(c.texts[i]->c_str()));
        else
          value.put_IsNull(true);
      } else if (c.numbers[i]) {
        value.put_Double(*c.numbers[i]);
      } else {
        value.put_IsNull(true);
      }
      table->AddRecord();
    }
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(
        new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type_Enumerated*>(color.get())))));

    uint32_t const before = field->get_Type();
    std::optional<std::string> refused;
    std::string typeName;
    try {
      table->ConvertField(field, kTypeEnum8, 0, properties);
    } catch (xValueError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_ENUM_VALUE_INVALID);
      refused = error.get_Param(1).getBufferUtf8();
      typeName = error.get_Param(2).getBufferUtf8();
    }
    if (c.foreign) {
      ASSERT_TRUE(refused) << "converted with a foreign value";
      EXPECT_EQ(*refused, *c.foreign);
      EXPECT_EQ(typeName, "Color");
      EXPECT_EQ(table->get_Field(1).get(), field.get()) << "the field stays as it was";
      EXPECT_EQ(table->get_Field(1)->get_Type(), before);
    } else {
      EXPECT_FALSE(refused) << "refused " << refused.value_or("");
      EXPECT_EQ(table->get_Field(1)->get_Type(), kTypeEnum8);
    }
  }
}

}  // namespace
}  // namespace table_enum_conversion_test
}  // namespace tqr
