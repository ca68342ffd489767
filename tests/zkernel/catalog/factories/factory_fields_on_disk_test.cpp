// Fields made by the factory keep their values in column files: for every
// type with a field class, a value and a NULL written through the field are
// read back after the column is closed and opened again, in both byte orders,
// through the field and through its copy for a join; the value is found by a
// scan and through the field's index.
#include <gtest/gtest.h>

#include <string>

#include "support/real_table.h"
#include "support/set_members.h"
#include "support/two_member_enum.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/record.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/type_names.h"

namespace tqr {
namespace {

smart_ptr<I_PropertyContainer> EnumProperties(uint16_t maximum) {
  test::TwoMembers shape;
  shape.maximum = maximum;
  smart_ptr<test::TwoMemberEnum> type(new test::TwoMemberEnum(shape));
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(
      new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type_Enumerated*>(type.get())))));
  return properties;
}

smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
  return test::RealTable::MaxLength(length);
}

// The current record's value as text, or as bytes for the BLOB family.
std::string ReadBack(Field_Imp& field) {
  if (auto* blob = dynamic_cast<I_FldBlob*>(&field)) {
    std::string data(blob->get_DataSize(), '\0');
    data.resize(blob->ReadData(data.data(), static_cast<uint32_t>(data.size())));
    return data;
  }
  return field.get_Value()->get_String().getBufferUtf8();
}

class FactoryFieldsOnDisk : public ::testing::TestWithParam<bool> {};

TEST_P(FactoryFieldsOnDisk, ValuesAndNullsSurviveReopening) {
  struct Case {
    uint32_t type;
    const char16_t* text;
    smart_ptr<I_PropertyContainer> properties;
  };
  const Case cases[] = {
      {kTypeBoolean, u"1", nullptr},
      {kTypeByte, u"200", nullptr},
      {kTypeShort, u"-12345", nullptr},
      {kTypeUShort, u"54321", nullptr},
      {kTypeMedium, u"-8000000", nullptr},
      {kTypeUMedium, u"16000000", nullptr},
      {kTypeLong, u"-2000000000", nullptr},
      {kTypeULong, u"4000000000", nullptr},
      {kTypeLLong, u"-9000000000000", nullptr},
      {kTypeULLong, u"18000000000000000000", nullptr},
      {kTypeFloat, u"1.5", nullptr},
      {kTypeDouble, u"-2.25", nullptr},
      {kTypeDecimal, u"3.125", nullptr},
      {kTypeDate, u"2024-02-29", nullptr},
      {kTypeTime, u"13:45:30", nullptr},
      {kTypeDateTime, u"2024-02-29 13:45:30", nullptr},
      {kTypeString, u"short text", nullptr},
      {kTypeVarChar, u"a longer text of its real length", nullptr},
      {kTypeFixedBinary, u"abcd", MaxLength(4)},
      {kTypeVarBinary, u"bytes", MaxLength(16)},
      {kTypeBLOB, u"a BLOB value", nullptr},
      {kTypeJSONB, u"{\"a\":1}", nullptr},
      {kTypeMoney, u"12.34", nullptr},
      {kTypeEnum8, u"green", EnumProperties(255)},
      {kTypeEnum16, u"red", EnumProperties(65535)},
  };
  test::RealTable table(GetParam() ? test::RealTable::kOnDiskSwapped : test::RealTable::kOnDisk);
  smart_ptr<Table> joined(new Table(nullptr, String(u"j"), 6, kTableStorage_Separate));
  for (Case const& c : cases) {
    SCOPED_TRACE(TypeCode2String(c.type, "en_US").getBufferUtf8());
    String name(u"f");
    name.addUInt(c.type);
    smart_ptr<Field_Imp> made = table.Add(name.c_str(), c.type, kFieldFlagNullable, c.properties);
    Field_Imp& field = *made;

    // The BLOB family moves its data through its own face, for the current record.
    auto* blob = dynamic_cast<I_FldBlob*>(&field);
    Record_Imp& current = *table->get_Record();
    std::string written = String(c.text).getBufferUtf8();
    const uint32_t valueRecord = table.AddRecord([&] {
      if (blob) {
        blob->WriteData(written.data(), static_cast<uint32_t>(written.size()));
      } else {
        field.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(c.text);
        written = field.get_Value()->get_String().getBufferUtf8();
      }
      ASSERT_FALSE(field.get_Value()->get_IsNull());
    });
    const uint32_t nullRecord = table.AddRecord([&] { field.put_IsNull(true, kValueAccess_ForAdd); });

    test::RealTable::ReopenColumn(field);
    current.put_RecID(valueRecord);
    field.ReadValue(valueRecord);
    EXPECT_FALSE(field.get_Value()->get_IsNull());
    EXPECT_EQ(ReadBack(field), written);
    if (!blob) {
      smart_ptr<I_Value> wanted = field.get_Value()->Clone(true);
      EXPECT_EQ(test::Members(field.FindValue(*wanted, nullptr, 0)), std::vector<uint32_t>{valueRecord});
      field.put_Indexed(true);
      EXPECT_EQ(test::Members(field.FindValue(*wanted, nullptr, 0)), std::vector<uint32_t>{valueRecord})
          << "through the index";
      EXPECT_EQ(test::Members(field.FindNotNulls(nullptr, 0)), std::vector<uint32_t>{valueRecord});
    }
    // A copy for a join reads the same column.
    smart_ptr<I_Field> copy = CreateFieldCopy(&field, joined.get());
    auto& copyEx = dynamic_cast<Field_Imp&>(*copy);
    joined->get_Record()->put_RecID(valueRecord);
    copyEx.ReadValue(valueRecord);
    EXPECT_EQ(ReadBack(copyEx), written) << "through the copy";
    joined->get_Record()->put_RecID(nullRecord);
    copyEx.ReadValue(nullRecord);
    EXPECT_TRUE(copy->get_Value()->get_IsNull()) << "through the copy";
    current.put_RecID(nullRecord);
    field.ReadValue(nullRecord);
    EXPECT_TRUE(field.get_Value()->get_IsNull());
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FactoryFieldsOnDisk, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace tqr
