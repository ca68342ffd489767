// The enumeration fields: item numbers that come back after the column is
// reopened in either byte order, in 8 or 16 bits; searched values and ranges
// brought into the field's enum type; the type shared with a clone, kept in
// the schema by its id, and told of the field as a dependant until it goes.
#include "zkernel/catalog/fields/fld_enum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace fld_enum_test {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;

// An enumerated type of `count` items "m1", "m2", ... with an id among the
// database's types and a list of dependants.
class ItemsEnum final : public UnknownJoined<UnknownImpl<I_Type_Enumerated, I_Type>, Goods_Imp>,
                        public I_SchemaObjectIdentity {
 public:
  ItemsEnum(uint16_t maximum, uint16_t count, int32_t id) : mMax(maximum), mId(id) {
    for (uint16_t i = 1; i <= count; ++i) mItems.push_back(String(("m" + std::to_string(i)).c_str()));
  }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_Type_Enumerated::kInterfaceId, FaceOffset<I_Type_Enumerated>(this)},
        {I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
        {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
        {0, 0}};
    return kTable;
  }
  const String& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 6; }
  const String& get_DefaultValue() const override { return mEmpty; }
  void put_MaxIdentCount(uint16_t count) override { mMax = count; }
  uint16_t get_MaxIdentCount() const override { return mMax; }
  void AddIdent(const String& ident) override { mItems.push_back(ident); }
  const String& get_IdentAsString(uint16_t index) const override {
    return index >= 1 && index <= mItems.size() ? mItems[index - 1] : mEmpty;
  }
  String get_LocaleIdentAsString(const String&, uint16_t index) const override {
    return get_IdentAsString(index);
  }
  uint16_t get_IdentAsLong(const String& name) const override {
    for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i] == name) return static_cast<uint16_t>(i + 1);
    return 0;
  }
  uint16_t get_LocaleIdentAsLong(const String&, const String& name) const override {
    return get_IdentAsLong(name);
  }
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }

 private:
  uint16_t mMax;
  int32_t mId;
  String mName{u"Items"};
  String mEmpty{u""};
  std::vector<String> mItems;
};

smart_ptr<ItemsEnum> NewEnum(uint16_t maximum, uint16_t count, int32_t id = 12) {
  return smart_ptr<ItemsEnum>(new ItemsEnum(maximum, count, id));
}

smart_ptr<I_PropertyContainer> WithType(ItemsEnum& type) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(
      smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type_Enumerated*>(&type)))));
  return properties;
}

// The class of the field is the one the type's width makes.
template <class Field>
smart_ptr<ZEnum_imp> NewField(RealTable& table, ItemsEnum& type, uint16_t flags = 0) {
  smart_ptr<ZEnum_imp> field = table.Add<ZEnum_imp>(
      u"e", type.get_MaxIdentCount() == 255 ? kTypeEnum8 : kTypeEnum16, flags, WithType(type));
  if (!dynamic_cast<Field*>(field.get())) throw std::logic_error("another class of enumeration field");
  return field;
}

smart_ptr<I_Value> ValueOf(ItemsEnum& type, const char16_t* item) {
  smart_ptr<I_Value> value(internal::CreateValue_Enum(
      smart_ptr<I_Type_Enumerated>(static_cast<I_Type_Enumerated*>(&type)), internal::kValueNullable));
  value->put_String(String(item));
  return value;
}

smart_ptr<I_Value> Text(const char16_t* text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 20, nullptr));
  value->put_String(String(text));
  return value;
}

struct WidthCase {
  const char* name;
  bool sixteen;
  bool swapped;
};

class EnumValuesTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(EnumValuesTest, ItemsAndNullsComeBackAfterTheColumnIsReopened) {
  WidthCase const& row = GetParam();
  RealTable table(row.swapped ? RealTable::kOnDiskSwapped : RealTable::kOnDisk);
  // The 16-bit type has items past what one byte holds.
  smart_ptr<ItemsEnum> type = NewEnum(row.sixteen ? 65535 : 255, row.sixteen ? 300 : 255);
  smart_ptr<ZEnum_imp> field = row.sixteen ? NewField<ZEnum16>(table, *type, kFieldFlagNullable)
                                           : NewField<ZEnum8>(table, *type, kFieldFlagNullable);
  EXPECT_EQ(field->get_Type(), row.sixteen ? kTypeEnum16 : kTypeEnum8);
  const uint16_t last = row.sixteen ? 300 : 255;
  const std::vector<int32_t> items{1, last, 0};
  for (int32_t item : items)
    table.AddRecord([&] {
      I_Value* value = field->get_ValueForUpdate(kValueAccess_ForAdd);
      if (item == 0)
        value->put_IsNull(true);
      else
        value->put_Long(item);
    });
  RealTable::ReopenColumn(*field);
  field->ReadValue(1);
  EXPECT_EQ(field->get_Value()->get_Long(), 1);
  EXPECT_EQ(field->get_Value()->get_String(-1), String(u"m1"));
  field->ReadValue(2);
  EXPECT_EQ(field->get_Value()->get_Long(), last);
  EXPECT_EQ(field->get_Value()->get_String(-1), String(("m" + std::to_string(last)).c_str()));
  field->ReadValue(3);
  EXPECT_TRUE(field->get_Value()->get_IsNull());
  EXPECT_EQ(test::Members(field->FindValue(*Text(u"m1"), nullptr, 0)), (Ids{1}));
}

INSTANTIATE_TEST_SUITE_P(
    WidthsAndByteOrders, EnumValuesTest,
    ::testing::Values(WidthCase{"EightBitNative", false, false}, WidthCase{"EightBitSwapped", false, true},
                      WidthCase{"SixteenBitNative", true, false}, WidthCase{"SixteenBitSwapped", true, true}),
    [](::testing::TestParamInfo<WidthCase> const& row) { return std::string(row.param.name); });

class EnumConversionTest : public ::testing::Test {
 protected:
  RealTable mTable;
  smart_ptr<ItemsEnum> mType = NewEnum(255, 3);
  smart_ptr<ZEnum_imp> mField = NewField<ZEnum8>(mTable, *mType);
};

TEST_F(EnumConversionTest, AValueOfTheFieldsTypeIsNotConverted) {
  smart_ptr<I_Value> same = ValueOf(*mType, u"m2");
  EXPECT_EQ(mField->ConvertValueToFieldType(*same).get(), same.get());
}

TEST_F(EnumConversionTest, AnItemTextBecomesTheItem) {
  smart_ptr<I_Value> converted = mField->ConvertValueToFieldType(*Text(u"m3"));
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->get_Type(), kTypeEnum8);
  EXPECT_EQ(converted->get_Long(), 3);
}

TEST_F(EnumConversionTest, AValueOfAnotherEnumTypeIsConvertedByThisType) {
  smart_ptr<ItemsEnum> other = NewEnum(255, 5, 13);
  smart_ptr<I_Value> foreign = ValueOf(*other, u"m2");
  smart_ptr<I_Value> converted = mField->ConvertValueToFieldType(*foreign);
  ASSERT_NE(converted, nullptr);
  EXPECT_NE(converted.get(), foreign.get());
  EXPECT_EQ(converted->get_String(-1), String(u"m2"));
}

TEST_F(EnumConversionTest, AnUnknownItemIsRefused) {
  EXPECT_THROW(mField->ConvertValueToFieldType(*Text(u"m9")), xException);
}

TEST_F(EnumConversionTest, ARangeOfTheFieldsTypeIsReturnedItself) {
  smart_ptr<Range> range(new Range(true, ValueOf(*mType, u"m1"), ValueOf(*mType, u"m2"), false));
  EXPECT_EQ(mField->ConvertRangeToFieldType(*range).get(), range.get());
  smart_ptr<Range> open(new Range(false, nullptr, ValueOf(*mType, u"m2"), true));
  EXPECT_EQ(mField->ConvertRangeToFieldType(*open).get(), open.get()) << "a missing bound stays missing";
}

TEST_F(EnumConversionTest, ARangeWithABoundOfAnotherTypeIsNewWithTheSameInclusion) {
  smart_ptr<const I_Value> left = ValueOf(*mType, u"m1");
  smart_ptr<Range> range(new Range(false, left, Text(u"m3"), true));
  smart_ptr<Range> converted = mField->ConvertRangeToFieldType(*range);
  ASSERT_NE(converted.get(), range.get());
  EXPECT_FALSE(converted->get_IsLeftIncluded());
  EXPECT_TRUE(converted->get_IsRightIncluded());
  ASSERT_NE(converted->get_LeftValue(), nullptr);
  EXPECT_EQ(converted->get_LeftValue()->get_Long(), 1);
  ASSERT_NE(converted->get_RightValue(), nullptr);
  EXPECT_EQ(converted->get_RightValue()->get_Type(), kTypeEnum8);
  EXPECT_EQ(converted->get_RightValue()->get_Long(), 3);
}

TEST(EnumFieldTest, PropertiesNameTheType) {
  RealTable table;
  smart_ptr<ItemsEnum> type = NewEnum(255, 2);
  smart_ptr<ZEnum_imp> field = NewField<ZEnum8>(table, *type);
  smart_ptr<I_Property> property = field->get_Properties()->get_Property(u"EnumType");
  ASSERT_NE(property, nullptr);
  ASSERT_NE(property->get_I_Unknown(), nullptr);
  EXPECT_EQ(property->get_I_Unknown()->QueryInterface(I_Type_Enumerated::kInterfaceId),
            static_cast<void*>(static_cast<I_Type_Enumerated*>(type.get())));
}

TEST(EnumFieldTest, ACloneUsesTheSameTypeObject) {
  RealTable table;
  smart_ptr<ItemsEnum> type = NewEnum(255, 2);
  smart_ptr<ZEnum_imp> field = NewField<ZEnum8>(table, *type);
  field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(2);
  smart_ptr<I_Table> other =
      table.database().CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<ZEnum_imp> clone(new ZEnum8(String(u"e")));
  clone->InitCloned(field.get(), &dynamic_cast<Table&>(*other));
  EXPECT_EQ(clone->get_EnumType().get(), field->get_EnumType().get());
  EXPECT_EQ(clone->get_Value()->get_Long(), 2);
}

TEST(EnumFieldTest, TheTypeKnowsTheFieldUntilTheFieldGoes) {
  smart_ptr<ItemsEnum> type = NewEnum(255, 2);
  {
    RealTable table;
    smart_ptr<ZEnum_imp> field = NewField<ZEnum8>(table, *type);
    EXPECT_FALSE(type->get_HasNoConsumers());
    EXPECT_FALSE(type->get_FirstConsumerName().isEmpty());
  }
  EXPECT_TRUE(type->get_HasNoConsumers());
}

// The field stores its type's id; the database, opened again, finds the type
// by it for the field made again from the schema.
TEST(EnumSchemaTest, TheTypeComesBackByItsId) {
  RealTable table(RealTable::kOnDisk);
  smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
  for (char16_t const* ident : {u"m1", u"m2", u"m3"}) idents->Append(String(ident));
  smart_ptr<I_Type_Enumerated> type =
      CreateEnumType(smart_ptr<I_Database>(&table.database()), String(u"Items"), idents, 65535);
  ASSERT_NE(type, nullptr);
  auto const* identity = dynamic_cast<I_SchemaObjectIdentity const*>(type.get());
  ASSERT_NE(identity, nullptr);
  int32_t const typeId = identity->get_ObjectID();
  ASSERT_NE(typeId, 0);
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(type.get()))));
  smart_ptr<ZEnum_imp> field = table.Add<ZEnum_imp>(u"e", kTypeEnum16, kFieldFlagNullable, properties);
  EXPECT_EQ(field->get_SchemaContainer()->ReadInt(*field, String(u"TypeID"), nullptr), typeId);
  field = nullptr;
  type = nullptr;

  table.Reopen();
  auto& loaded = table.Named<ZEnum_imp>(u"e");
  ASSERT_NE(loaded.get_EnumType(), nullptr);
  auto const* loadedIdentity = dynamic_cast<I_SchemaObjectIdentity const*>(loaded.get_EnumType().get());
  ASSERT_NE(loadedIdentity, nullptr);
  EXPECT_EQ(loadedIdentity->get_ObjectID(), typeId);
  EXPECT_EQ(loaded.get_EnumType()->get_IdentAsString(2), String(u"m2"));
  EXPECT_EQ(loaded.get_Type(), kTypeEnum16);
  EXPECT_TRUE(loaded.get_Nullable());
}

}  // namespace
}  // namespace fld_enum_test
}  // namespace tqr
