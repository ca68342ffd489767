// The NULL literal, the keyword placeholders, CURRENT_USER, time intervals,
// exception holders, enumerations and variants.
#include "zkernel/sql/expressions/constants/enode_const.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "constant_support.h"
#include "support/error_of.h"
#include "support/two_member_enum.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace enode_const_test {
namespace {

using test::Printed;
using test::Utf8;

TEST(KeywordConstants, NodeTypesKindsAndPrintedForms) {
  struct Case {
    const char* name;
    std::function<ENode_Const*()> make;
    ENodeType nodeType;
    int32_t specialKind;
    int32_t stability;
    std::string printed;
  };
  const Case cases[] = {
      {"NULL", [] { return new ENode_Null(); }, kENode_Plain, kSpecial_NullLiteral, 4, "ENode_Null\n"},
      {"USER", [] { return new ENode_User(); }, kENode_Plain, kSpecial_None, 4, "User\n"},
      {"SESSION_USER", [] { return new ENode_Session_User(); }, kENode_Plain, kSpecial_None, 4,
       "Session_User\n"},
      {"SYSTEM_USER", [] { return new ENode_System_User(); }, kENode_Plain, kSpecial_None, 4,
       "System_User\n"},
      {"VALUE", [] { return new ENode_Value(); }, kENode_Plain, kSpecial_None, 4, "Value\n"},
      {"DEFAULT", [] { return new ENode_Default(); }, kENode_Plain, kSpecial_Default, 4, "Default\n"},
      {"CURRENT_USER", [] { return new ENode_Current_User(); }, kENode_IntConst, kSpecial_None, 2,
       "Current_User\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Const> node(c.make());
    EXPECT_EQ(node->get_NodeType(), c.nodeType);
    EXPECT_EQ(node->get_SpecialKind(), c.specialKind);
    EXPECT_EQ(node->get_Stability(), c.stability);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_NULL);
    EXPECT_EQ(node->get_ValueType(), 0u);
    EXPECT_EQ(Printed(*node), c.printed);
    smart_ptr<I_ENode> copy = node->CloneENode();
    EXPECT_EQ(copy->get_SpecialKind(), c.specialKind);
    EXPECT_EQ(test::PrintedNode(*copy), c.printed);
  }
}

TEST(KeywordConstants, PlaceholdersReadAsNull) {
  smart_ptr<ENode_Default> node(new ENode_Default());
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(node->get_LLong(0), 0);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_FALSE(node->get_Value());
}

TEST(KeywordConstants, TheNullLiteralReadsAsNullEverywhere) {
  smart_ptr<ENode_Null> node(new ENode_Null());
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "");
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_DOUBLE_EQ(node->get_Double(0), 0.0);
  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), kTypeLong);
  EXPECT_TRUE(value->get_IsNull());
  smart_ptr<I_Value> variant = node->get_Variant(0);
  ASSERT_TRUE(variant);
  EXPECT_EQ(variant->get_Type(), kTypeVariant);
}

class NamedClient final : public I_ClientHandler {
 public:
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return nullptr; }
  EDumpSortOrder get_DumpSortOrder() override { return kSorted; }
  uint32_t get_LanguageID() override { return 1; }
  String get_UserName() override { return String(u"alice"); }
};

// Puts a client handler in the thread's context for one scope.
class ClientScope {
 public:
  explicit ClientScope(I_ClientHandler* handler) { GetClientContext()->ClientHandler = handler; }
  ~ClientScope() { GetClientContext()->ClientHandler = nullptr; }
};

TEST(KeywordConstants, CurrentUserIsTheConnectionsUserName) {
  smart_ptr<ENode_Current_User> node(new ENode_Current_User());
  {
    NamedClient client;
    ClientScope scope(&client);
    EXPECT_EQ(Utf8(node->get_String(0, -1)), "alice");
    EXPECT_EQ(Utf8(node->get_String(0, 2)), "al");
    char16_t buffer[8] = {};
    EXPECT_EQ(node->CopyString(0, buffer, 3), buffer + 3);
    EXPECT_EQ(std::u16string(buffer), u"ali");
  }
  // The kernel used locally has no connection to name.
  try {
    node->get_String(0, -1);
    ADD_FAILURE() << "no error without a client handler";
  } catch (xConnectionError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_CONNECTION_OPERATION_NOT_ALLOWED);
    EXPECT_EQ(Utf8(error.get_Param(1)), "CURRENT USER");
  }
  char16_t buffer[4];
  EXPECT_EQ(test::ErrorOf([&] { node->CopyString(0, buffer, 3); }), ERR_CONNECTION_OPERATION_NOT_ALLOWED);
}

TEST(KeywordConstants, ATimeIntervalPrintsItsAmountAndUnitOneLevelDeeper) {
  smart_ptr<ENode_TimeInterval> node(new ENode_TimeInterval(3, kTimeInterval_Day));
  EXPECT_EQ(node->get_Amount(), 3);
  EXPECT_EQ(node->get_Unit(), kTimeInterval_Day);
  EXPECT_EQ(Printed(*node), "TimeInterval\n\t3\n\tEnumTimeType = 4\n");
  // The indentation is back where it was for what follows.
  String out;
  smart_ptr<String_Stream> stream(new String_Stream(out));
  node->Print(*stream);
  smart_ptr<ENode_Null>(new ENode_Null())->Print(*stream);
  EXPECT_EQ(Utf8(out), "TimeInterval\n\t3\n\tEnumTimeType = 4\nENode_Null\n");
  EXPECT_EQ(test::PrintedNode(*node->CloneENode()), "TimeInterval\n\t3\n\tEnumTimeType = 4\n");
}

TEST(ExceptionConstants, APointerCarriesTheExceptionAndAssignCopiesIt) {
  smart_ptr<ENode_Exception> source(new ENode_Exception(xDBError(ERR_DB_ERROR, u"first")));
  EXPECT_EQ(source->get_ResultType(), I_ENode::kResult_POINTER);
  EXPECT_EQ(source->get_Stability(), kStability_PerStatement);
  EXPECT_EQ(Printed(*source), "");
  const int64_t address = source->get_LLong(0);
  ASSERT_NE(address, 0);
  EXPECT_EQ(reinterpret_cast<xException const*>(static_cast<intptr_t>(address))->get_ErrorCode(),
            ERR_DB_ERROR);

  smart_ptr<ENode_Exception> target(new ENode_Exception(xException(ERR_INTERNAL_ERROR)));
  target->Assign(source);
  EXPECT_FALSE(target->get_IsNull());
  EXPECT_EQ(target->get_Exception().get_ErrorCode(), ERR_DB_ERROR);
  EXPECT_EQ(Utf8(target->get_Exception().get_Param(1)), "first");

  source->SetNull();
  EXPECT_EQ(source->get_LLong(0), 0);
  target->Assign(source);
  EXPECT_TRUE(target->get_IsNull());

  smart_ptr<ENode_Exception> other(new ENode_Exception(xException(ERR_INTERNAL_ERROR)));
  EXPECT_EQ(test::ErrorOf([&] { other->Assign(smart_ptr<I_ENode>(new ENode_Int(5))); }), ERR_INTERNAL_ERROR);
}

TEST(EnumConstants, AMemberReadsAsItsPositionAndItsName) {
  smart_ptr<I_Type_Enumerated> type = test::MakeTwoMemberEnum();
  smart_ptr<ENode_Enum> node(new ENode_Enum(type, 2));
  EXPECT_EQ(node->get_NodeType(), kENode_IntConst);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_ENUM);
  EXPECT_EQ(node->get_ValueType(), kTypeEnum);
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Variable);
  EXPECT_EQ(node->get_UserType().get(), static_cast<I_Type*>(type->QueryInterface(I_Type::kInterfaceId)));
  EXPECT_EQ(node->get_Long(0), 2);
  EXPECT_EQ(node->get_LLong(0), 2);
  EXPECT_DOUBLE_EQ(node->get_Double(0), 2.0);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "green");
  EXPECT_EQ(Utf8(node->get_String(0, 3)), "gre");
  EXPECT_EQ(node->get_MaxStringLength(0), 5);
  EXPECT_EQ(Printed(*node), "ENode_Enum( 2 )\n");
  smart_ptr<ENode_Enum> none(new ENode_Enum(type, 0));
  EXPECT_EQ(Utf8(none->get_String(0, -1)), "");
  EXPECT_EQ(test::PrintedNode(*node->CloneENode()), "ENode_Enum( 2 )\n");
}

TEST(EnumConstants, AValueTheTypeDoesNotNameIsRefused) {
  smart_ptr<I_Type_Enumerated> type = test::MakeTwoMemberEnum();
  EXPECT_EQ(test::ErrorOf([&] { smart_ptr<ENode_Enum> node(new ENode_Enum(type, 3)); }),
            ERR_ENUM_VALUE_INVALID);
}

TEST(EnumConstants, TheValueHasTheWidthOfTheType) {
  struct Case {
    uint16_t maximum;
    uint32_t valueType;
  };
  const Case cases[] = {{255, kTypeEnum8}, {65535, kTypeEnum16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    test::TwoMembers shape;
    shape.maximum = c.maximum;
    smart_ptr<ENode_Enum> node(new ENode_Enum(test::MakeTwoMemberEnum(shape), 1));
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), c.valueType);
    EXPECT_EQ(value->get_ULong(), 1u);
    EXPECT_FALSE(value->get_IsNull());
    node->SetNull();
    EXPECT_TRUE(node->get_Value()->get_IsNull());
  }
  test::TwoMembers odd;
  odd.maximum = 1000;
  smart_ptr<ENode_Enum> node(new ENode_Enum(test::MakeTwoMemberEnum(odd), 1));
  try {
    node->get_Value();
    ADD_FAILURE() << "a type of neither width gave a value";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(Utf8(error.get_Param(1)), "Not enum8 or enum16");
  }
}

TEST(EnumConstants, AssignTakesANameOrANumber) {
  smart_ptr<ENode_Enum> node(new ENode_Enum(test::MakeTwoMemberEnum(), 1));
  node->Assign(smart_ptr<I_ENode>(new ENode_Str(String(u"green"))));
  EXPECT_EQ(node->get_Long(0), 2);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "green");
  node->Assign(smart_ptr<I_ENode>(new ENode_Int(1)));
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "red");
  smart_ptr<ENode_Int> null(new ENode_Int(2));
  null->SetNull();
  node->Assign(null);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_Long(0), 1);
  EXPECT_NE(test::ErrorOf([&] { node->Assign(smart_ptr<I_ENode>(new ENode_Int(7))); }), 0u);
  EXPECT_NE(test::ErrorOf([&] { node->Assign(smart_ptr<I_ENode>(new ENode_Str(String(u"blue")))); }), 0u);
  EXPECT_EQ(node->get_Long(0), 1);
}

smart_ptr<I_Value> VariantOf(I_Value const& content) {
  smart_ptr<I_Value> variant(internal::CreateValue(kTypeVariant, internal::kValueNullable));
  static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant))
      ->put_VariantValue(smart_ptr<const I_Value>(&content));
  return variant;
}

TEST(VariantConstants, GettersReadTheCurrentContent) {
  smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 0));
  number->put_Long(42);
  smart_ptr<ENode_Variant> node(new ENode_Variant(VariantOf(*number)));
  EXPECT_EQ(node->get_NodeType(), kENode_VariantConst);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_VARIANT);
  EXPECT_EQ(node->get_ValueType(), kTypeVariant);
  EXPECT_EQ(node->get_Long(0), 42);
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(node->get_LLong(0), 42);
  EXPECT_DOUBLE_EQ(node->get_Double(0), 42.0);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "42");
  EXPECT_EQ(Printed(*node), "ENode_Variant() \n");

  // The value is a copy: changing it leaves the constant.
  smart_ptr<I_Value> copy = node->get_Value();
  ASSERT_TRUE(copy->QueryInterface(kIID_ValueVariant));
  smart_ptr<I_Value> other(internal::CreateValue(kTypeLong, 0));
  other->put_Long(7);
  static_cast<I_ValueVariant*>(copy->QueryInterface(kIID_ValueVariant))
      ->put_VariantValue(smart_ptr<const I_Value>(other.get()));
  EXPECT_EQ(node->get_Long(0), 42);
  // So is the variant of get_Variant, which is the variant itself.
  EXPECT_EQ(node->get_Variant(0)->get_Type(), kTypeVariant);
}

TEST(VariantConstants, AnEmptyVariantReadsAsNull) {
  smart_ptr<ENode_Variant> node(new ENode_Variant());
  EXPECT_EQ(node->get_LLong(0), 0);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "");
  EXPECT_TRUE(node->get_IsNull());
}

TEST(VariantConstants, AssignPutsAValueInAndCopiesAreIndependent) {
  smart_ptr<ENode_Variant> node(new ENode_Variant());
  node->Assign(smart_ptr<I_ENode>(new ENode_Str(String(u"text"))));
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "text");

  smart_ptr<I_ENode> copy = node->CloneENode();
  node->Assign(smart_ptr<I_ENode>(new ENode_Int(5)));
  EXPECT_EQ(node->get_LLong(0), 5);
  EXPECT_EQ(Utf8(copy->get_String(0, -1)), "text");

  // Another variant constant's variant is taken whole.
  copy->Assign(node);
  EXPECT_EQ(copy->get_LLong(0), 5);

  smart_ptr<ENode_Null> null(new ENode_Null());
  node->Assign(null);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_LLong(0), 0);
  EXPECT_TRUE(node->get_IsNull());
}

TEST(VariantConstants, AnyConstantGivesItsValueInsideAVariant) {
  smart_ptr<ENode_Str> text(new ENode_Str(String(u"abc")));
  smart_ptr<I_Value> variant = text->get_Variant(0);
  ASSERT_TRUE(variant);
  auto* face = static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant));
  ASSERT_NE(face, nullptr);
  smart_ptr<I_Value> content = face->get_VariantValue();
  ASSERT_TRUE(content);
  EXPECT_EQ(Utf8(content->get_String(-1)), "abc");
}

}  // namespace
}  // namespace enode_const_test
}  // namespace tqr
