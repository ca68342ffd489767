// The field factory: names, the class each type code gets, the checks of the
// creation properties, identity fields, what a failed creation leaves, and
// copies for joins.
#include "zkernel/catalog/fields/field_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "support/dynamic_type.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "support/two_member_enum.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_byte.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_boolean.h"
#include "zkernel/catalog/fields/fld_date.h"
#include "zkernel/catalog/fields/fld_enum.h"
#include "zkernel/catalog/fields/fld_fixed_binary.h"
#include "zkernel/catalog/fields/fld_json.h"
#include "zkernel/catalog/fields/fld_numeric.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/fld_picture.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_text.h"
#include "zkernel/catalog/fields/fld_time.h"
#include "zkernel/catalog/fields/fld_var_binary.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zkernel/catalog/fields/pseudo_fields.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/core/type_names.h"

namespace tqr {
namespace field_factory_test {
namespace {

using test::RealTable;

// Runs `action` and answers the code of the error it throws, 0 when none.
template <class Error, class Action>
uint32_t CodeOf(Action action) {
  try {
    action();
  } catch (Error const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

String Repeated(char16_t unit, int count) {
  String text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

// Creation properties naming an enumerated type of that shape.
smart_ptr<I_PropertyContainer> EnumProperties(test::TwoMembers const& shape) {
  smart_ptr<test::TwoMemberEnum> type(new test::TwoMemberEnum(shape));
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(
      new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type_Enumerated*>(type.get())))));
  return properties;
}

test::TwoMembers Wide() {
  test::TwoMembers wide;
  wide.maximum = 65535;
  return wide;
}

TEST(FieldFactoryNames, NamesAreCheckedByLengthAndFirstCharacter) {
  struct Case {
    String name;
    bool valid;
  };
  const Case cases[] = {{Repeated(u'a', 128), true},
                        {Repeated(u'a', 129), false},
                        {String(u"_x"), true},
                        {String(u"1x"), true},
                        {String(u"-x"), false},
                        {String(), false},
                        {String(u"\u00e9t\u00e9"), true},
                        {String(u" x"), false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.name.getBufferUtf8()) + " of " + std::to_string(c.name.length()));
    EXPECT_EQ(IsValidSchemaName(c.name), c.valid);
    const uint32_t code = CodeOf<xFieldError>([&] { CreateFieldByType(c.name, kTypeLong); });
    EXPECT_EQ(code, c.valid ? 0u : ERR_FIELD_BAD_NAME);
  }
}

TEST(FieldFactoryTypes, EachTypeCodeGetsItsClass) {
  struct Case {
    uint32_t type;
    std::type_info const& klass;
  };
  const Case cases[] = {
      {kTypeBoolean, typeid(ZBoolean)},
      {kTypeByte, typeid(ZByte)},
      {kTypeShort, typeid(ZField_Numeric_imp)},
      {kTypeUShort, typeid(ZField_Numeric_imp)},
      {kTypeMedium, typeid(ZMedium)},
      {kTypeUMedium, typeid(ZUMedium)},
      {kTypeLong, typeid(ZLong)},
      {kTypeULong, typeid(ZULong)},
      {kTypeLLong, typeid(ZLLong)},
      {kTypeULLong, typeid(ZULLong)},
      {kTypeFloat, typeid(ZFloat)},
      {kTypeDouble, typeid(ZDouble)},
      {kTypeDecimal, typeid(ZDouble)},
      {kTypeDate, typeid(ZDate)},
      {kTypeTime, typeid(ZTime)},
      {kTypeDateTime, typeid(ZDateTime)},
      {kTypeString, typeid(ZString)},
      {kTypeVarChar, typeid(ZVarChar)},
      {kTypeFixedBinary, typeid(ZFixedBinary)},
      {kTypeVarBinary, typeid(ZVarBinary)},
      {kTypeBLOB, typeid(ZBlob)},
      {kTypeRecID, typeid(ZRecID)},
      {kTypeOID, typeid(ZOID)},
      {kTypeEnum8, typeid(ZEnum8)},
      {kTypeEnum16, typeid(ZEnum16)},
      {kTypeMoney, typeid(ZMoney)},
      {kTypeJSONB, typeid(ZJSONB)},
      {kTypeObjectPtr, typeid(ZObjectPtr)},
      {kTypeVariant, typeid(ZVariant)},
      {kTypeArray, typeid(ZArray)},
      {kTypeText, typeid(ZText)},
      {kTypePicture, typeid(ZPicture)},
      {kTypeJSON, typeid(ZJSON)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(TypeCode2String(c.type, "en_US").getBufferUtf8());
    smart_ptr<Field_Imp> field = CreateFieldByType(String(u"f"), c.type);
    ASSERT_TRUE(field);
    EXPECT_EQ(test::DynamicTypeOf(field), c.klass);
    EXPECT_EQ(field->get_Table(), nullptr) << "only constructed";
    EXPECT_EQ(field->get_RefsCount(), 1u);
  }
}

TEST(FieldFactoryTypes, DefaultSizesOfStringsAndBlobs) {
  RealTable table(RealTable::kNoDatabase);
  auto complete = [&](const char16_t* name, uint32_t type) {
    return CreateFieldFromProperties(String(name), type, 0, nullptr, &table.table());
  };
  EXPECT_EQ(complete(u"s", kTypeString)->get_MaxLength(), 20u);
  EXPECT_EQ(complete(u"v", kTypeVarChar)->get_MaxLength(), 2044u);
  EXPECT_EQ(CreateFieldByType(String(u"b"), kTypeBLOB)->get_SegmentSize(), 1024u);
  EXPECT_EQ(CreateFieldByType(String(u"j"), kTypeJSONB)->get_SegmentSize(), 1024u);
  for (uint32_t type : {kTypeText, kTypePicture, kTypeJSON}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(CreateFieldByType(String(u"t"), type)->get_SegmentSize(), 1024u);
  }
}

TEST(FieldFactoryTypes, TypesWithoutFieldClassAreRefusedWithTheirName) {
  for (uint32_t type : {kTypeEmpty, kTypeEnum, kTypeLDouble, kTypeSound, kTypeMovie, kTypeObjectsPtr,
                        kTypeTimeStamp, kTypeSerial32, kTypeSerial64, 42u, kTypeCompound}) {
    SCOPED_TRACE(type);
    try {
      CreateFieldByType(String(u"f"), type);
      ADD_FAILURE() << "accepted";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_WRONG_TYPE);
      EXPECT_EQ(error.get_Param(1), String(u"f"));
      EXPECT_EQ(error.get_Param(2), TypeCode2String(type, "en_US"));
    }
  }
}

TEST(FieldFactoryTypes, ByteFieldsUseTheByteIndexUnlessUnique) {
  RealTable table(RealTable::kNoDatabase);
  smart_ptr<I_Field> plain =
      CreateFieldFromProperties(String(u"b"), kTypeByte, kFieldFlagIndexed, nullptr, &table.table());
  smart_ptr<I_Field> unique =
      CreateFieldFromProperties(String(u"u"), kTypeByte, kFieldFlagUnique, nullptr, &table.table());
  auto& plainEx = dynamic_cast<Field_Imp&>(*plain);
  auto& uniqueEx = dynamic_cast<Field_Imp&>(*unique);
  EXPECT_EQ(plainEx.get_IndexKind(false), kIndexKind_Byte);
  EXPECT_EQ(uniqueEx.get_IndexKind(false), kIndexKind_Unique);
  EXPECT_EQ(uniqueEx.get_IndexKind(true), kIndexKind_Byte);
  EXPECT_EQ(dynamic_cast<Field_Imp&>(*CreateFieldByType(String(u"l"), kTypeLong)).get_IndexKind(false),
            kIndexKind_NonUnique);
}

TEST(FieldFactoryTypes, AByteFieldFindsItsValuesThroughTheByteIndex) {
  RealTable table;
  smart_ptr<Field_Imp> field = table.Add(u"b", kTypeByte);
  Field_Imp& byte = *field;
  for (uint8_t value : {7, 200, 7, 0})
    table.AddRecord([&] { byte.get_ValueForUpdate(kValueAccess_ForAdd)->put_Byte(value); });
  field->put_Indexed(true);
  EXPECT_NE(dynamic_cast<Index_Byte*>(byte.get_Storage()->get_Index()), nullptr);
  smart_ptr<I_Value> wanted = field->get_Value()->Clone(false);
  wanted->put_Byte(7);
  EXPECT_EQ(test::Members(field->FindValue(*wanted, nullptr, 0)), (std::vector<uint32_t>{1, 3}));
  wanted->put_Byte(200);
  EXPECT_EQ(test::Members(field->FindValue(*wanted, nullptr, 0)), (std::vector<uint32_t>{2}));
}

// ---- creation from properties

// A method factory that records the texts it was asked for; uninstalled with the fixture.
class FromProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    sTexts.clear();
    mPrevious = SetFieldMethodFactory([](I_Table* table, String const& text) -> smart_ptr<I_Method> {
      sTexts.emplace_back(text.getBufferUtf8());
      if (text != u"RecID") return nullptr;
      return smart_ptr<I_Method>(new RecordIdMethod(false, table));
    });
  }
  void TearDown() override { SetFieldMethodFactory(mPrevious); }

  smart_ptr<I_Field> Create(const char16_t* name, uint32_t type, uint16_t flags = 0,
                            smart_ptr<I_PropertyContainer> properties = nullptr) {
    return CreateFieldFromProperties(String(name), type, flags, std::move(properties), &mTable.table());
  }
  uint16_t FieldCount() { return mTable->get_FieldCount(); }
  // The buffer's fields besides the system fields.
  uint16_t BufferCount() {
    Record_Imp const& record = *mTable->get_Record();
    return static_cast<uint16_t>(record.get_FieldCount() - record.get_SystemFieldCount());
  }

  static inline std::vector<std::string> sTexts;
  FieldMethodFactory mPrevious = nullptr;
  RealTable mTable{RealTable::kNoDatabase};
};

TEST_F(FromProperties, EveryBuiltTypeIsCreatedAndRegistered) {
  smart_ptr<I_PropertyContainer> enumProperties = EnumProperties(test::TwoMembers{});
  smart_ptr<I_PropertyContainer> enum16Properties = EnumProperties(Wide());
  struct Case {
    const char16_t* name;
    uint32_t type;
    smart_ptr<I_PropertyContainer> properties;
    // A VarChar field keeps the value model of String.
    uint32_t valueType = 0;
  };
  const Case cases[] = {{u"boolean", kTypeBoolean, nullptr},
                        {u"byte", kTypeByte, nullptr},
                        {u"short", kTypeShort, nullptr},
                        {u"ushort", kTypeUShort, nullptr},
                        {u"medium", kTypeMedium, nullptr},
                        {u"umedium", kTypeUMedium, nullptr},
                        {u"long", kTypeLong, nullptr},
                        {u"ulong", kTypeULong, nullptr},
                        {u"llong", kTypeLLong, nullptr},
                        {u"ullong", kTypeULLong, nullptr},
                        {u"float", kTypeFloat, nullptr},
                        {u"double", kTypeDouble, nullptr},
                        {u"date", kTypeDate, nullptr},
                        {u"time", kTypeTime, nullptr},
                        {u"datetime", kTypeDateTime, nullptr},
                        {u"string", kTypeString, nullptr},
                        {u"varchar", kTypeVarChar, nullptr, kTypeString},
                        {u"fixedbinary", kTypeFixedBinary, nullptr},
                        {u"varbinary", kTypeVarBinary, nullptr},
                        {u"money", kTypeMoney, nullptr},
                        {u"enum8", kTypeEnum8, enumProperties},
                        {u"enum16", kTypeEnum16, enum16Properties}};
  uint16_t expected = FieldCount();
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.name).getBufferUtf8());
    smart_ptr<I_Field> field = Create(c.name, c.type, kFieldFlagNullable, c.properties);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_Type(), c.valueType ? c.valueType : c.type);
    EXPECT_EQ(field->get_Name(), String(c.name));
    EXPECT_TRUE(field->get_Nullable());
    EXPECT_EQ(FieldCount(), ++expected);
    EXPECT_EQ(mTable->get_FieldPtr(expected), field.get());
  }
}

TEST_F(FromProperties, IdentityNeedsAnIntegerOfThreeToEightBytes) {
  for (uint32_t type : {kTypeByte, kTypeShort, kTypeUShort, kTypeDouble, kTypeMoney, kTypeString}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(CodeOf<xFieldError>([&] { Create(u"id", type, kFieldFlagIdentity); }), ERR_FIELD_WRONG_TYPE);
  }
  EXPECT_EQ(FieldCount(), 0u) << "a refused field is not registered";
  EXPECT_TRUE(sTexts.empty()) << "refused before any method is made";
}

TEST_F(FromProperties, IdentityFieldIsTheRecordIdMethodEvenWithoutProperties) {
  for (uint32_t type : {kTypeMedium, kTypeUMedium, kTypeLong, kTypeULong, kTypeLLong, kTypeULLong}) {
    SCOPED_TRACE(type);
    sTexts.clear();
    String name(u"id");
    name.addUInt(type);
    smart_ptr<I_Field> field =
        CreateFieldFromProperties(name, type, kFieldFlagIdentity, nullptr, &mTable.table());
    EXPECT_TRUE(field->get_IsMethod());
    EXPECT_TRUE(field->get_Identity());
    EXPECT_EQ(field->get_MethodText(), String(u"RecID"));
    EXPECT_EQ(sTexts, std::vector<std::string>{"RecID"});
  }
}

TEST_F(FromProperties, IdentityLeavesTheCallersPropertiesAlone) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  Create(u"id", kTypeLong, kFieldFlagIdentity, properties);
  EXPECT_EQ(properties->get_Count(), 1u);
  EXPECT_FALSE(properties->get_Property(u"METHOD_TEXT"));
}

TEST_F(FromProperties, IdentityWithAMethodOfItsOwnIsRefused) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"a + 1")));
  EXPECT_EQ(CodeOf<xFieldError>([&] { Create(u"id", kTypeLong, kFieldFlagIdentity, properties); }),
            ERR_FIELD_CANT_BE_METHOD);
  EXPECT_EQ(FieldCount(), 0u);
}

TEST_F(FromProperties, EnumerationsNeedATypeOfTheirWidth) {
  EXPECT_EQ(CodeOf<xTypeError>([&] { Create(u"e", kTypeEnum8); }), ERR_TYPE_NOT_FOUND);
  smart_ptr<I_PropertyContainer> notAType(new PropertyContainer());
  notAType->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(new PropertyContainer()))));
  EXPECT_EQ(CodeOf<xTypeError>([&] { Create(u"e", kTypeEnum16, 0, notAType); }), ERR_TYPE_NOT_FOUND);

  const test::TwoMembers narrow;  // a limit of 255
  const test::TwoMembers wide = Wide();
  auto with = EnumProperties;
  EXPECT_EQ(CodeOf<xFieldError>([&] { Create(u"e16", kTypeEnum16, 0, with(narrow)); }), ERR_FIELD_WRONG_TYPE);
  EXPECT_EQ(CodeOf<xFieldError>([&] { Create(u"e8", kTypeEnum8, 0, with(wide)); }), ERR_FIELD_WRONG_TYPE);
  EXPECT_EQ(FieldCount(), 0u);
  EXPECT_EQ(Create(u"e8", kTypeEnum8, 0, with(narrow))->get_Type(), kTypeEnum8);
  EXPECT_EQ(Create(u"e16", kTypeEnum16, 0, with(wide))->get_Type(), kTypeEnum16);
}

TEST_F(FromProperties, ArraysNeedTheirItemTypeAndCount) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  EXPECT_EQ(CodeOf<xTypeError>([&] { Create(u"a", kTypeArray, 0, properties); }), ERR_TYPE_NOT_FOUND);
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
  try {
    Create(u"a", kTypeArray, 0, properties);
    ADD_FAILURE() << "an array without its item count was accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(error.get_Param(1), String(u"Zero ArrayItemCount"));
  }
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(kMaxArrayDimension + 1)));
  EXPECT_EQ(CodeOf<xFeatureError>([&] { Create(u"a", kTypeArray, 0, properties); }),
            ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(FieldCount(), 0u);
}

TEST_F(FromProperties, AFieldThatFailsToCompleteLeavesNothingInTheTable) {
  Create(u"kept", kTypeLong);
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"no such method")));
  EXPECT_EQ(CodeOf<xFieldError>([&] { Create(u"calc", kTypeLong, 0, properties); }),
            ERR_FIELD_CANT_BE_METHOD);
  EXPECT_EQ(sTexts, std::vector<std::string>{"no such method"}) << "failed while completing";
  EXPECT_EQ(FieldCount(), 1u);
  EXPECT_EQ(BufferCount(), 1u);
  // The name is free again.
  EXPECT_EQ(Create(u"calc", kTypeLong)->get_Name(), String(u"calc"));
  EXPECT_EQ(FieldCount(), 2u);
}

TEST_F(FromProperties, ATakenNameIsRefusedBeforeAnythingElse) {
  Create(u"taken", kTypeLong);
  // Even a field that would be refused for its type or flags, in any case.
  for (char16_t const* name : {u"taken", u"TAKEN"}) {
    SCOPED_TRACE(String(name).getBufferUtf8());
    EXPECT_EQ(CodeOf<xFieldError>([&] { Create(name, kTypeByte, kFieldFlagIdentity); }),
              ERR_FIELD_NAME_NOT_UNIQUE);
  }
  EXPECT_EQ(FieldCount(), 1u);
  EXPECT_EQ(BufferCount(), 1u);
  EXPECT_TRUE(sTexts.empty());
}

TEST_F(FromProperties, WithoutATableNothingIsMade) {
  EXPECT_EQ(
      CodeOf<xFieldError>([] { CreateFieldFromProperties(String(u"f"), kTypeLong, 0, nullptr, nullptr); }),
      ERR_FIELD_CANT_BE_CREATED);
}

// ---- copies

TEST(FieldFactoryCopies, PseudoFieldsAndPointersBecomePlainIntegers) {
  RealTable source(RealTable::kNoDatabase, u"source");
  RealTable target(RealTable::kNoDatabase, u"target");
  struct Case {
    const char16_t* name;
    uint32_t type;
    uint32_t copied;
  };
  const Case cases[] = {{u"RecID", kTypeRecID, kTypeULong},
                        {u"OID", kTypeOID, kTypeLLong},
                        {u"l", kTypeLong, kTypeLong},
                        {u"d", kTypeDate, kTypeDate},
                        {u"s", kTypeString, kTypeString}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.name).getBufferUtf8());
    // The table's own system fields, or fields the table makes.
    smart_ptr<Field_Imp> original(dynamic_cast<Field_Imp*>(source->FindField(String(c.name))));
    if (!original) original = source.Add(c.name, c.type);
    ASSERT_EQ(original->get_StoredType(), c.type);
    smart_ptr<I_Field> copy = CreateFieldCopy(original.get(), &target.table());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_Name(), String(c.name));
    EXPECT_EQ(copy->get_Type(), c.copied);
    EXPECT_NE(copy.get(), static_cast<I_Field*>(original.get()));
    EXPECT_TRUE(dynamic_cast<Field_Imp&>(*copy).get_IsClone());
  }
  EXPECT_FALSE(CreateFieldCopy(nullptr, &target.table()));
}

}  // namespace
}  // namespace field_factory_test
}  // namespace tqr
