// Field nodes of the classes that read through the value object: arrays,
// money, variants, enumerations of a user type, and the text length kinds of
// string and text fields.
#include <gtest/gtest.h>

#include <string>

#include "field_tables.h"
#include "support/fake_schema.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

class FieldNodeValues : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    table = NewTable(u"t");
  }

  // Adds a record whose field value `put` sets, and a record where it is NULL.
  template <class Put>
  std::pair<uint32_t, uint32_t> AddSetAndNull(I_FieldEx& field, Put put) {
    table->SetBlank(kValueAccess_ForAdd);
    put(*field.get_ValueForUpdate(kValueAccess_ForAdd));
    uint32_t const set = table->AddRecord();
    table->SetBlank(kValueAccess_ForAdd);
    field.get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    return {set, table->AddRecord()};
  }
  static smart_ptr<I_Value> Stored(I_FieldEx& field, uint32_t record) {
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadValueInto(record, *value);
    return value;
  }

  smart_ptr<I_Table> table;
};

TEST_F(FieldNodeValues, AnArrayFieldTellsItsItemsAndReadsACopyOfItsArray) {
  // Array fields hold their database: a table of its own keeps this test apart.
  table = test::StandaloneTable(u"arrays");
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  I_FieldEx* field = AddField(*table, u"arr", kTypeArray, properties);
  auto [set, null] = AddSetAndNull(*field, [](I_Value& value) {
    auto* array = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
    for (uint32_t i = 1; i <= 3; ++i) {
      smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, internal::kValueNullable));
      item->put_Long(static_cast<int32_t>(i * 11));
      array->put_ValueAt(i, item);
    }
  });
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  ASSERT_TRUE(dynamic_cast<ENode_ArrayField*>(node.get()));
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_ARRAY);
  EXPECT_EQ(node->get_ElementResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(node->get_ElementCount(), 3u);

  smart_ptr<I_Value> stored = Stored(*field, set);
  String const text = Array2String_Bare(static_cast<I_ValueArray*>(stored->QueryInterface(kIID_ValueArray)));
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(node->get_String(set, -1), text);
  EXPECT_EQ(node->get_String(set, 2), String(text.c_str(), text.c_str() + 2)) << "cut to the length asked";
  smart_ptr<I_Value> copy = node->get_Array(set);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), node->get_Value().get()) << "a copy, not the node's own value";
  auto* items = static_cast<I_ValueArray*>(copy->QueryInterface(kIID_ValueArray));
  ASSERT_TRUE(items);
  EXPECT_EQ(items->get_ValueAt(2)->get_Long(), 22);

  EXPECT_FALSE(node->get_Array(null));
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_String(null, -1), String());
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_Long(set), 0) << "arrays are no numbers";
  EXPECT_TRUE(node->get_IsNull());
}

TEST_F(FieldNodeValues, MoneyReadsThroughItsValue) {
  I_FieldEx* field = AddField(*table, u"price", kTypeMoney);
  auto [set, null] = AddSetAndNull(*field, [](I_Value& value) { value.put_Double(1234.5); });
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  ASSERT_TRUE(dynamic_cast<ENode_MoneyField*>(node.get()));
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_MONEY);
  smart_ptr<I_Value> stored = Stored(*field, set);
  EXPECT_EQ(node->get_Double(set), stored->get_Double());
  EXPECT_EQ(node->get_LLong(set), stored->get_LLong());
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(node->get_Double(null), 0.0);
  EXPECT_TRUE(node->get_IsNull());
}

TEST_F(FieldNodeValues, AVariantIsReadAsTheValueItHolds) {
  I_FieldEx* field = AddField(*table, u"var", kTypeVariant);
  auto [set, null] = AddSetAndNull(*field, [](I_Value& value) {
    smart_ptr<I_Value> held(internal::CreateValue(kTypeLong, internal::kValueNullable));
    held->put_Long(77);
    static_cast<I_ValueVariant*>(value.QueryInterface(kIID_ValueVariant))
        ->put_VariantValue(smart_ptr<const I_Value>(held.get()));
  });
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_VARIANT);
  smart_ptr<I_Value> variant = node->get_Variant(set);
  ASSERT_TRUE(variant);
  EXPECT_TRUE(variant->QueryInterface(kIID_ValueVariant));
  EXPECT_EQ(node->get_String(set, -1), String(u"77")) << "the text of the value held";
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(node->get_String(null, -1), String());
  EXPECT_TRUE(node->get_IsNull());

  I_FieldEx* number = AddField(*table, u"num", kTypeLong);
  EXPECT_FALSE(MakeFieldNode(nullptr, number, kTriggerReferencing_None)->get_Variant(set))
      << "a field that is no variant";
}

TEST_F(FieldNodeValues, AnEnumerationFieldReportsItsUserType) {
  smart_ptr<test::FakeEnumType> type(new test::FakeEnumType(String(u"Colour")));
  type->put_MaxIdentCount(255);
  type->AddIdent(String(u"red"));
  type->AddIdent(String(u"green"));
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(
      smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Type*>(type.get())))));
  I_FieldEx* field = AddField(*table, u"colour", kTypeEnum8, properties);
  auto [set, null] = AddSetAndNull(*field, [](I_Value& value) { value.put_Byte(2); });
  smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, field, kTriggerReferencing_None);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_ENUM);
  EXPECT_EQ(node->get_UserType().get(), static_cast<I_Type*>(type.get()));
  EXPECT_EQ(node->get_Long(set), 2);
  EXPECT_EQ(node->get_Long(null), 0);
  EXPECT_TRUE(node->get_IsNull());
  node = nullptr;
  mDatabase->DropTable(table);
  table = nullptr;
}

TEST_F(FieldNodeValues, StringsHaveAFixedLengthAndTextsOneForEachValue) {
  I_FieldEx* string = AddField(*table, u"s", kTypeString, MaxLength(12));
  I_FieldEx* text = AddField(*table, u"txt", kTypeText);
  table->SetBlank(kValueAccess_ForAdd);
  string->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"abc"));
  text->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"abcdefg"));
  uint32_t const first = table->AddRecord();
  table->SetBlank(kValueAccess_ForAdd);
  string->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"a"));
  text->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"abcdefghijklmnopqrstuvwxyz"));
  uint32_t const second = table->AddRecord();

  smart_ptr<ENode_Field> stringNode = MakeFieldNode(nullptr, string, kTriggerReferencing_None);
  smart_ptr<ENode_Field> textNode = MakeFieldNode(nullptr, text, kTriggerReferencing_None);
  ASSERT_TRUE(dynamic_cast<ENode_TextField*>(textNode.get()));
  EXPECT_EQ(stringNode->get_StringKind(), I_ENode::kStringKind_Fixed);
  EXPECT_EQ(textNode->get_StringKind(), I_ENode::kStringKind_Variable);
  EXPECT_EQ(stringNode->get_MaxStringLength(first), 12);
  EXPECT_EQ(stringNode->get_MaxStringLength(second), 12);
  EXPECT_EQ(textNode->get_MaxStringLength(first), 7);
  EXPECT_EQ(textNode->get_MaxStringLength(second), 26);
  EXPECT_EQ(textNode->get_String(second, 5), String(u"abcde"));
  char16_t buffer[8] = {};
  char16_t* end = stringNode->CopyString(first, buffer, 8);
  ASSERT_TRUE(end);
  EXPECT_EQ(String(buffer, end), String(u"abc"));
  EXPECT_TRUE(stringNode->get_Localizable()) << "a string value has its settings";
}

}  // namespace
}  // namespace tqr
