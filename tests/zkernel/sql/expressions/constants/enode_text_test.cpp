// String, UTF-8 and hexadecimal constants.
#include "zkernel/sql/expressions/constants/enode_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "constant_support.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace enode_text_test {
namespace {

using test::Printed;
using test::Utf8;

TEST(TextConstants, ATextReadAsANumberIsOneAfterTrueElseItsLeadingNumber) {
  struct Case {
    const char16_t* text;
    int32_t asLong;
    int64_t asLLong;
    double asDouble;
  };
  const Case cases[] = {
      {u"TRUE", 1, 1, 1.0},
      {u"true", 1, 1, 1.0},
      {u"TrueColor", 1, 1, 1.0},
      {u"FALSE", 0, 0, 0.0},
      {u"42", 42, 42, 42.0},
      {u"-7.5", -7, -7, -7.5},
      {u"", 0, 0, 0.0},
      {u" tru", 0, 0, 0.0},
      {u"12345678901", 2147483647, 12345678901ll, 12345678901.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(String(c.text)));
    smart_ptr<ENode_Str> node(new ENode_Str(String(c.text)));
    EXPECT_EQ(node->get_Long(0), c.asLong);
    EXPECT_EQ(node->get_LLong(0), c.asLLong);
    EXPECT_DOUBLE_EQ(node->get_Double(0), c.asDouble);
  }
}

TEST(TextConstants, TheWaysToMakeAString) {
  struct Case {
    const char* name;
    std::function<ENode_Str*()> make;
    std::string text;
    int32_t maxLength;
    uint32_t valueType;
    std::string printed;
  };
  const Case cases[] = {
      {"String", [] { return new ENode_Str(String(u"abc")); }, "abc", 3, kTypeString, "ENode_Str( 'abc' )\n"},
      {"UTF-16 with length", [] { return new ENode_Str(u"abcdef", 2); }, "ab", 2, kTypeString,
       "ENode_Str( 'ab' )\n"},
      {"UTF-8", [] { return new ENode_Str(std::string("\xC3\xA9t\xC3\xA9")); }, "\xC3\xA9t\xC3\xA9", 3,
       kTypeString, "ENode_Str( '\xC3\xA9t\xC3\xA9' )\n"},
      {"capacity alone", [] { return new ENode_Str(20); }, "", 20, kTypeString, "ENode_Str( '' )\n"},
      {"text of a blob", [] { return new ENode_BlobText(std::string("long")); }, "long", 4, kTypeText,
       "ENode_BlobText( 'long' )\n"},
      {"method text", [] { return new ENode_Method_Str(String(u"a+b")); }, "a+b", 3, kTypeString,
       "ENode_Method_Str( 'a+b' )\n"},
      {"error text", [] { return new ENode_ErrorStr(String(u"bad")); }, "bad", 3, kTypeString,
       "ENode_Str( 'bad' )\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Str> node(c.make());
    EXPECT_EQ(node->get_NodeType(), kENode_StringConst);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_STRING);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Fixed);
    EXPECT_EQ(node->get_MaxStringLength(0), c.maxLength);
    EXPECT_EQ(Printed(*node), c.printed);
    // Storage asks for a String as long as the text may be.
    uint32_t length = 0;
    EXPECT_EQ(node->get_StorageValueType(&length, nullptr), kTypeString);
    EXPECT_EQ(length, static_cast<uint32_t>(c.maxLength));
    EXPECT_EQ(Utf8(node->get_String(0, -1)), c.text);
  }
}

TEST(TextConstants, GettersCutTheTextToTheLimit) {
  smart_ptr<ENode_Str> node(new ENode_Str(String(u"abc")));
  EXPECT_EQ(Utf8(node->get_String(0, 0)), "");
  EXPECT_EQ(Utf8(node->get_String(0, 2)), "ab");
  EXPECT_EQ(Utf8(node->get_String(0, 10)), "abc");
  char16_t buffer[5];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(node->CopyString(0, buffer, 2), buffer + 2);
  EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"ab\0", 3));
  EXPECT_EQ(node->CopyString(0, buffer, 4), buffer + 3);
}

TEST(TextConstants, AssigningNullKeepsTheTextButMarksTheConstant) {
  smart_ptr<ENode_Str> node(new ENode_Str(String(u"kept")));
  smart_ptr<ENode_Str> null(new ENode_Str(String(u"other")));
  null->SetNull();
  node->Assign(null);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(Utf8(node->get_Text()), "kept");

  node->Assign(smart_ptr<I_ENode>(new ENode_Int(-12)));
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "-12");
  EXPECT_EQ(node->get_MaxStringLength(0), 3);

  node->put_String(String(u"longer text"));
  EXPECT_EQ(node->get_MaxStringLength(0), 11);
  node->SetNull();
  node->put_String(String(u"x"));
  EXPECT_FALSE(node->get_IsNull());
}

TEST(TextConstants, TheValueIsANullableStringAsLongAsTheText) {
  smart_ptr<ENode_Str> node(new ENode_Str(String(u"hello")));
  smart_ptr<I_Value> value = node->get_Value();
  EXPECT_EQ(value->get_Type(), kTypeString);
  EXPECT_TRUE(value->get_IsNullable());
  EXPECT_EQ(value->get_MaxChars(), 5u);
  EXPECT_EQ(Utf8(value->get_String(-1)), "hello");
  node->SetNull();
  EXPECT_TRUE(node->get_Value()->get_IsNull());
  smart_ptr<ENode_Str> empty(new ENode_Str(String()));
  smart_ptr<I_Value> emptyValue = empty->get_Value();
  EXPECT_FALSE(emptyValue->get_IsNull());
  EXPECT_EQ(Utf8(emptyValue->get_String(-1)), "");
}

TEST(TextConstants, AnErrorTextIsReadOnce) {
  smart_ptr<ENode_ErrorStr> node(new ENode_ErrorStr(String(u"failed")));
  EXPECT_EQ(node->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "failed");
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "");
  smart_ptr<ENode_ErrorStr> number(new ENode_ErrorStr(String(u"17")));
  EXPECT_EQ(number->get_Long(0), 17);
  EXPECT_EQ(number->get_Long(0), 0);
}

TEST(TextConstants, UTF8BytesReadAsHexadecimalNumbersAndAsDecodedText) {
  smart_ptr<ENode_Str_UTF8> ten(new ENode_Str_UTF8("10"));
  EXPECT_EQ(ten->get_Long(0), 16);
  EXPECT_EQ(ten->get_LLong(0), 16);
  EXPECT_DOUBLE_EQ(ten->get_Double(0), 16.0);
  EXPECT_EQ(ten->get_ValueType(), kTypeFixedBinary);

  smart_ptr<ENode_Str_UTF8> accented(new ENode_Str_UTF8("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(accented->get_MaxStringLength(0), 5);  // the byte count
  EXPECT_EQ(Utf8(accented->get_String(0, -1)), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Utf8(accented->get_String(0, 2)), "\xC3\xA9t");
  char16_t buffer[8] = {};
  EXPECT_EQ(accented->CopyString(0, buffer, 7), buffer + 3);
  EXPECT_EQ(std::u16string(buffer), u"\u00E9t\u00E9");
  EXPECT_EQ(Printed(*accented), "ENode_Str_UTF8( '\xC3\xA9t\xC3\xA9' )\n");
  EXPECT_EQ(accented->get_Value()->get_Type(), kTypeString);
  EXPECT_EQ(accented->get_Value()->get_CompareType(), BinaryCompare);

  accented->SetNull();
  EXPECT_TRUE(accented->get_Value()->get_IsNull());
  EXPECT_EQ(test::PrintedNode(*accented->CloneENode()), "ENode_Str_UTF8( '\xC3\xA9t\xC3\xA9' )\n");
}

TEST(BinaryConstants, HexadecimalDigitsStandForBytes) {
  smart_ptr<ENode_HexStr> node(new ENode_HexStr("414243"));
  EXPECT_EQ(node->get_ByteCount(), 3u);
  EXPECT_EQ(node->get_MaxStringLength(0), 3);
  ASSERT_NE(node->get_Bytes(0), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(node->get_Bytes(0)), 3), "ABC");
  EXPECT_EQ(node->get_LLong(0), 0x414243);
  EXPECT_EQ(node->get_Long(0), 0x414243);
  EXPECT_DOUBLE_EQ(node->get_Double(0), 0x414243);
  EXPECT_EQ(Printed(*node), "ENode_HexStr( '414243' )\n");
}

TEST(BinaryConstants, AsTextTheBytesAreUtf16Units) {
  smart_ptr<ENode_HexStr> node(new ENode_HexStr("410042"));
  // A limit of one unit takes the first two bytes.
  String one = node->get_String(0, 1);
  ASSERT_EQ(one.length(), 1);
  char16_t unit = 0;
  const uint8_t firstTwo[2] = {0x41, 0x00};
  std::memcpy(&unit, firstTwo, 2);
  EXPECT_EQ(one[0], unit);
  // Without a limit the odd last byte is a unit of its own, as CopyString
  // gives it.
  String const whole = node->get_String(0, -1);
  ASSERT_EQ(whole.length(), 2);
  EXPECT_EQ(whole[0], unit);
  char16_t const lastUnit = whole[1];
  uint8_t last[2];
  std::memcpy(last, &lastUnit, 2);
  EXPECT_EQ(last[0], 0x42);
  EXPECT_EQ(last[1], 0x00);

  char16_t buffer[4];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  char16_t* end = node->CopyString(0, buffer, 3);
  ASSERT_EQ(end, buffer + 2);
  EXPECT_EQ(buffer[0], unit);
  uint8_t second[2];
  std::memcpy(second, &buffer[1], 2);
  EXPECT_EQ(second[0], 0x42);
  EXPECT_EQ(second[1], 0x00);
  EXPECT_EQ(buffer[2], u'\0');
  // A capacity of one unit copies two bytes.
  EXPECT_EQ(node->CopyString(0, buffer, 1), buffer + 1);
}

TEST(BinaryConstants, EachKindGivesItsBinaryValue) {
  struct Case {
    const char* name;
    std::function<ENode_HexStr*()> make;
    uint32_t nodeValueType;
    uint32_t valueType;
    std::string printed;
  };
  const Case cases[] = {
      {"hex", [] { return new ENode_HexStr("0A0B"); }, kTypeFixedBinary, kTypeFixedBinary,
       "ENode_HexStr( '0A0B' )\n"},
      {"fixed", [] { return new ENode_FixedBinary("0A0B"); }, kTypeFixedBinary, kTypeFixedBinary,
       "ENode_FixedBinary( '0A0B' )\n"},
      {"var", [] { return new ENode_VarBinary("0A0B"); }, kTypeVarBinary, kTypeVarBinary,
       "ENode_VarBinary( '0A0B' )\n"},
      {"blob", [] { return new ENode_Blob("0A0B"); }, kTypeBLOB, kTypeFixedBinary, "ENode_Blob( '0A0B' )\n"},
      {"picture", [] { return new ENode_BlobPicture("0A0B"); }, kTypePicture, kTypePicture,
       "ENode_BlobPicture( '0A0B' )\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_HexStr> node(c.make());
    EXPECT_EQ(node->get_ValueType(), c.nodeValueType);
    EXPECT_EQ(Printed(*node), c.printed);
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), c.valueType);
    EXPECT_TRUE(value->get_IsNullable());
    EXPECT_FALSE(value->get_IsNull());
    ASSERT_EQ(value->get_ByteLength(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(value->begin()[0]), 0x0A);
    EXPECT_EQ(static_cast<uint8_t>(value->begin()[1]), 0x0B);
    node->SetNull();
    EXPECT_TRUE(node->get_Value()->get_IsNull());
    EXPECT_EQ(test::PrintedNode(*node->CloneENode()), c.printed);
  }
}

}  // namespace
}  // namespace enode_text_test
}  // namespace tqr
