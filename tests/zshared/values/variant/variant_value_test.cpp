#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/factories/text_binary_factories.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/value_test_support.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

class VariantValue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::MakeValue(kTypeLong);
    internal::RegisterTextAndBinaryValues();
    internal::RegisterVariantValues();
  }
  static smart_ptr<I_Value> Long(int32_t n) {
    auto v = test::MakeValue(kTypeLong);
    v->put_Long(n);
    return v;
  }
  static smart_ptr<I_Value> Text(const char* text, uint32_t code = kTypeString) {
    smart_ptr<I_Value> v(internal::CreateValue(code, 0));
    v->put_String(String(text));
    return v;
  }
  static Bytes BytesOf(const I_Value& v) { return Bytes(v.begin(), v.end()); }
};

TEST_F(VariantValue, PayloadBytesAndTypes) {
  Value_Variant v;
  v.put_VariantValue(Long(5));
  EXPECT_EQ(BytesOf(v), (Bytes{8, 5, 0, 0, 0}));
  EXPECT_EQ(v.get_VariantValueType(), kTypeLong);
  EXPECT_EQ(v.get_VariantValue()->get_Long(), 5);

  v.put_VariantValue(Text("abc", kTypeText));
  auto back = v.get_VariantValue();
  EXPECT_EQ(back->get_Type(), kTypeString) << "a text payload comes back as a String";
  EXPECT_EQ(test::Text(*back), "abc");
  EXPECT_EQ(v.get_Category(), VALUE_CATEGORY::Variant);
  EXPECT_NE(v.QueryInterface(kIID_I_ValueBinary), nullptr);
  EXPECT_NE(v.QueryInterface(kIID_I_ValueVariant), nullptr);
}

TEST_F(VariantValue, UnsupportedPayloadsAreRefused) {
  Value_Variant v;
  smart_ptr<ValueArray> items(new ValueArray());
  items->AddItem(Long(1));
  const smart_ptr<I_Value> refused[] = {
      smart_ptr<I_Value>(new Value_Variant()),
      smart_ptr<I_Value>(CreateValueCompound(items)),
      test::MakeValue(kTypeObjectPtr),
  };
  for (const auto& value : refused) {
    value->put_IsNull(false);
    if (value->get_Type() == kTypeVariant)
      static_cast<Value_Variant*>(value.get())->put_VariantValue(Long(1));
    EXPECT_THROW(v.put_VariantValue(value), xFeatureError) << value->get_Type();
  }
  // A stored code that cannot be a payload is refused on the way out too.
  const uint8_t enumPayload[] = {33, 1};
  v.put_Data(enumPayload, 2);
  EXPECT_THROW(v.get_VariantValue(), xFeatureError);
}

TEST_F(VariantValue, NullStatesOfBothClasses) {
  Value_Variant plain;
  auto real = test::MakeValue(kTypeDouble);
  real->put_Double(2.5);
  plain.put_VariantValue(real);
  plain.put_IsNull(true);
  ASSERT_NE(plain.get_VariantValue(), nullptr);
  EXPECT_EQ(plain.get_VariantValue()->get_Double(), 0.0);

  plain.put_VariantValue(Text("abc"));
  auto nullText = test::MakeValue(kTypeLong, true);
  plain.put_VariantValue(nullText);
  EXPECT_EQ(plain.get_VariantValue()->get_Type(), kTypeString);
  EXPECT_EQ(test::Text(*plain.get_VariantValue()), "");

  Value_Variant_null nullable;
  EXPECT_TRUE(nullable.get_IsNull());
  nullable.put_VariantValue(Long(5));
  nullable.put_IsNull(true);
  EXPECT_EQ(nullable.get_VariantValue(), nullptr);
  EXPECT_EQ(test::PacketOf(nullable), (std::vector<uint8_t>{1}));
  nullable.put_IsNull(false);
  EXPECT_EQ(nullable.get_VariantValue()->get_Long(), 5);
}

TEST_F(VariantValue, ComparisonsLookAtTheBytes) {
  Value_Variant three, five, a, b;
  const uint8_t x3[] = {1, 2, 3}, x5[] = {1, 2, 3, 4, 5}, xa[] = {1, 2}, xb[] = {1, 3};
  three.put_Data(x3, 3);
  five.put_Data(x5, 5);
  a.put_Data(xa, 2);
  b.put_Data(xb, 2);
  // One order both ways, as sorts and groups need: the bytes both hold
  // decide, then the shorter comes first.
  EXPECT_EQ(three.Compare(five, NatureCompare), -1);
  EXPECT_EQ(five.Compare(three, NatureCompare), 1);
  EXPECT_EQ(b.Compare(five, NatureCompare), 1);
  EXPECT_EQ(five.Compare(b, NatureCompare), -1);
  EXPECT_EQ(three.Compare(three, NatureCompare), 0);
  EXPECT_EQ(a.Compare(b, NatureCompare), -1);
  EXPECT_EQ(b.Compare(a, NatureCompare), 1);
  EXPECT_EQ(a.CompareIndexValues(xa, xb, false), -1);

  Value_Variant_null null1, null2, some;
  some.put_VariantValue(Long(1));
  EXPECT_EQ(null1.Compare(null2, NatureCompare), 0);
  EXPECT_EQ(null1.Compare(some, NatureCompare), -1);
  EXPECT_EQ(some.Compare(null1, NatureCompare), 1);
}

TEST_F(VariantValue, WireRoundTripsOfEveryPayloadKind) {
  auto date = test::MakeValue(kTypeDate);
  date->put_String(String("2024-02-29"));
  const smart_ptr<I_Value> payloads[] = {Long(-7), Text("hello"), date, test::MakeValue(kTypeMoney)};
  for (const auto& payload : payloads) {
    Value_Variant v;
    v.put_VariantValue(payload);
    Value_Variant_null back;
    test::FromPacket(test::PacketOf(v), back);
    EXPECT_FALSE(back.get_IsNull());
    EXPECT_EQ(BytesOf(back), BytesOf(v)) << payload->get_Type();
    EXPECT_EQ(back.get_VariantValue()->Compare(*payload, NatureCompare), 0) << payload->get_Type();
  }
  Value_Variant empty;
  EXPECT_EQ(test::PacketOf(empty), (std::vector<uint8_t>{1}));
  Value_Variant_null fromEmpty;
  fromEmpty.put_VariantValue(Long(1));
  test::FromPacket(test::PacketOf(empty), fromEmpty);
  EXPECT_TRUE(fromEmpty.get_IsNull());
}

TEST_F(VariantValue, TextTravelsInThePeersEncoding) {
  Value_Variant v;
  v.put_VariantValue(Text("h\xC3\xA9"));  // h and e-acute
  std::unique_ptr<I_Converter> latin1(CreateConverter("ISO-8859-1"));
  MemoryPacketSnd snd;
  snd.put_Converter(latin1.get());
  test::Wire(v).To(&snd, false);
  // byte 0, code 19, k = 6, count 2 (machine order), 'h', 0xE9
  EXPECT_EQ(snd.get_Body(), (std::vector<uint8_t>{0, 0, 0, 0, 19, 0, 0, 0, 6, 2, 0, 0, 0, 'h', 0xE9}));

  MemoryPacketRcv rcv(snd.get_Body());
  rcv.put_Converter(latin1.get());
  Value_Variant back;
  test::Wire(back).From(&rcv, false);
  EXPECT_EQ(BytesOf(back), BytesOf(v));
}

TEST_F(VariantValue, LengthsFromThePeerAreChecked) {
  struct Case {
    std::vector<uint8_t> body;
    bool withConverter;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 8, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2}, false},  // k beyond the packet
      {{0, 0, 0, 0, 19, 0, 0, 0, 2, 'a', 'b'}, true},          // a text block shorter than its count
  };
  std::unique_ptr<I_Converter> latin1(CreateConverter("ISO-8859-1"));
  for (const Case& c : cases) {
    MemoryPacketRcv rcv(c.body);
    if (c.withConverter) rcv.put_Converter(latin1.get());
    Value_Variant v;
    EXPECT_THROW(test::Wire(v).From(&rcv, false), xException);
  }
  // A string payload whose count runs past the Variant's bytes.
  Value_Variant lying;
  const uint8_t bytes[] = {19, 0xFF, 0, 0, 0, 'a', 0};
  lying.put_Data(bytes, sizeof bytes);
  EXPECT_THROW(lying.get_VariantValue(), xValueError);
  // A Long payload with two of its four bytes.
  const uint8_t shortLong[] = {8, 1, 2};
  lying.put_Data(shortLong, sizeof shortLong);
  EXPECT_THROW(lying.get_VariantValue(), xValueError);
}

TEST_F(VariantValue, FactoryAndAssignment) {
  smart_ptr<I_Value> plain(internal::CreateValue(kTypeVariant, 0));
  smart_ptr<I_Value> nullable(internal::CreateValue(kTypeVariant, internal::kValueNullable));
  EXPECT_FALSE(plain->get_IsNull());
  EXPECT_TRUE(nullable->get_IsNull());
  nullable->Assign(*Long(9));
  auto* face = static_cast<I_ValueVariant*>(nullable->QueryInterface(kIID_I_ValueVariant));
  EXPECT_EQ(face->get_VariantValue()->get_Long(), 9);
  plain->Assign(*nullable);
  EXPECT_EQ(BytesOf(*plain), BytesOf(*nullable));
  auto copy = nullable->Clone(true);
  EXPECT_EQ(copy->Compare(*nullable, NatureCompare), 0);
  EXPECT_TRUE(copy->get_IsNullable());
  auto empty = nullable->Clone(false);
  EXPECT_TRUE(empty->get_IsNull());
  nullable->Assign(*test::MakeValue(kTypeLong, true));
  EXPECT_TRUE(nullable->get_IsNull());
}

}  // namespace
}  // namespace tqr
