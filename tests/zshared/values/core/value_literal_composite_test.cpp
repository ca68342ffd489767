// Literal texts of binary, variant and array values in every dialect.
#include <gtest/gtest.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/array/value_array.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/value_test_support.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {
namespace value_literal_composite_test {
namespace {

using test::MakeValue;
using test::Utf8;

std::string Literal(const I_Value* value, uint16_t flags, uint32_t type) {
  String out;
  Value2StringAlg(type, value, flags, out);
  return Utf8(out);
}

struct Case {
  const I_Value* value;
  uint32_t type;
  uint16_t flags;
  const char* expected;
};

void Check(const Case* first, const Case* last) {
  for (; first != last; ++first)
    EXPECT_EQ(Literal(first->value, first->flags, first->type), first->expected)
        << "type " << first->type << " flags " << first->flags;
}

TEST(CompositeLiteral, BinaryValues) {
  const uint8_t bytes[] = {0x01, 0xAB};
  Value_varbinary varbinary(bytes, bytes + 2);
  Value_fixedbinary fixed(bytes, bytes + 1);
  Value_picture_raw picture(bytes, bytes + 2);
  Value_varbinary empty(4, 0);
  Value_varbinary_null none(4, 0);
  none.put_IsNull(true);
  const Case cases[] = {
      {&varbinary, kTypeVarBinary, 0, "X'01 AB'"},
      {&varbinary, kTypeVarBinary, 1, "VARBINARY'01 AB'"},
      {&varbinary, kTypeVarBinary, 2, "VARBINARY'01 AB'"},
      {&varbinary, kTypeVarBinary, 4, "\"Aas=\""},
      {&varbinary, kTypeVarBinary, 7, "\"Aas=\""},
      {&fixed, kTypeFixedBinary, 2, "FIXEDBINARY'01'"},
      {&picture, kTypePicture, 1, "PICTURE'01 AB'"},
      {&empty, kTypeVarBinary, 0, "X''"},
      {&empty, kTypeVarBinary, 4, "\"\""},
      {&none, kTypeVarBinary, 0, "NULL"},
      {&none, kTypeVarBinary, 4, "null"},
  };
  Check(std::begin(cases), std::end(cases));

  // A value that is not raw bytes gives its payload, however long its text.
  smart_ptr<I_Value> number = MakeValue(kTypeULong);
  number->put_ULong(0x04030201u);
  EXPECT_EQ(number->get_Length(), 8u);
  EXPECT_EQ(Literal(number.get(), 0, kTypeVarBinary), "X'01 02 03 04'");
  EXPECT_EQ(Literal(number.get(), 4, kTypePicture), "\"AQIDBA==\"");
}

TEST(CompositeLiteral, VariantsNameTheirContent) {
  smart_ptr<I_Value> five = MakeValue(kTypeLong);
  five->put_Long(5);
  smart_ptr<I_Value> text(internal::CreateValue(kTypeString, 0));
  text->put_String(String("it's"));
  Value_Variant holdsLong, holdsText, holdsNothing;
  holdsLong.put_VariantValue(five);
  holdsText.put_VariantValue(text);
  Value_Variant_null none;
  const Case cases[] = {
      {&holdsLong, kTypeVariant, 0, "LONG'5'"},
      {&holdsLong, kTypeVariant, 2, "LONG'5'"},
      {&holdsLong, kTypeVariant, 4, "5"},
      {&holdsText, kTypeVariant, 0, "'it\\'s'"},
      {&holdsText, kTypeVariant, 4, "\"it's\""},
      {&holdsNothing, kTypeVariant, 0, "NULL"},
      {&holdsNothing, kTypeVariant, 4, "null"},
      {&none, kTypeVariant, 1, "NULL"},
      // A value that is no variant has no content to write.
      {five.get(), kTypeVariant, 0, "NULL"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(CompositeLiteral, ArraysWriteTheirItems) {
  MakeValue(kTypeLong);
  Value_Array longs(kTypeLong, 3);
  for (uint32_t i = 1; i <= 3; ++i) {
    smart_ptr<I_Value> item = MakeValue(kTypeLong);
    item->put_Long(static_cast<int32_t>(i));
    longs.put_ValueAt(i, item);
  }
  Value_Array gaps(kTypeString, 3);
  smart_ptr<I_Value> quote(internal::CreateValue(kTypeString, 0));
  quote->put_String(String("a\"b'"));
  gaps.put_ValueAt(2, quote);
  Value_Array variants(kTypeVariant, 2);
  smart_ptr<I_Value> half = MakeValue(kTypeDouble);
  half->put_Double(0.5);
  variants.put_ValueAt(1, half);
  Value_Array empty(kTypeLong, 0);
  Value_Array_null none;
  const Case cases[] = {
      {&longs, kTypeArray, 0, "[1,2,3]"},
      {&longs, kTypeArray, 1, "[LONG'1',LONG'2',LONG'3']"},
      {&longs, kTypeArray, 2, "ARRAY[1,2,3]"},
      {&longs, kTypeArray, 4, "[1,2,3]"},
      {&longs, kTypeArray, 6, "[1,2,3]"},
      {&gaps, kTypeArray, 0, "[NULL,'a\"b\\'',NULL]"},
      {&gaps, kTypeArray, 4, "[null,\"a\\\"b'\",null]"},
      {&variants, kTypeArray, 2, "ARRAY[DOUBLE'0.5',NULL]"},
      {&variants, kTypeArray, 4, "[0.5,null]"},
      {&empty, kTypeArray, 0, "[]"},
      {&empty, kTypeArray, 2, "ARRAY[]"},
      {&none, kTypeArray, 2, "NULL"},
      {&none, kTypeArray, 4, "null"},
      // A value that is no array writes empty brackets.
      {half.get(), kTypeArray, 0, "[]"},
  };
  Check(std::begin(cases), std::end(cases));
}

// Each array holds a variant holding the array before it.
smart_ptr<I_Value> NestedArrays(int depth) {
  MakeValue(kTypeLong);
  smart_ptr<I_Value> inner(new Value_Array(kTypeVariant, 1));
  for (int level = 1; level < depth; ++level) {
    smart_ptr<Value_Array> outer(new Value_Array(kTypeVariant, 1));
    outer->put_ValueAt(1, inner);
    inner = outer;
  }
  return inner;
}

TEST(CompositeLiteral, NestingStopsBeforeTheStackRunsOut) {
  EXPECT_EQ(Literal(NestedArrays(3).get(), 4, kTypeArray), "[[[null]]]");
  EXPECT_THROW(Literal(NestedArrays(40).get(), 0, kTypeArray), xValueError);
  // The depth count starts again after a refusal.
  EXPECT_EQ(Literal(NestedArrays(2).get(), 2, kTypeArray), "ARRAY[ARRAY[NULL]]");
}

}  // namespace
}  // namespace value_literal_composite_test
}  // namespace tqr
