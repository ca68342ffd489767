#include <gtest/gtest.h>

#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/factories/text_binary_factories.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace compound_value_test {
namespace {

class CompoundValue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::MakeValue(kTypeLong);
    internal::RegisterTextAndBinaryValues();
  }
  static smart_ptr<I_Value> Make(uint32_t code, bool nullable = false) {
    return smart_ptr<I_Value>(internal::CreateValue(code, nullable ? internal::kValueNullable : 0));
  }
  // A compound over templates of the given codes, filled with the given texts.
  static smart_ptr<Value_Compound> Compound(const std::vector<uint32_t>& codes,
                                            const std::vector<const char*>& texts = {}) {
    smart_ptr<ValueArray> items(new ValueArray());
    for (uint32_t code : codes) items->AddItem(Make(code, true));
    smart_ptr<Value_Compound> c(static_cast<Value_Compound*>(CreateValueCompound(items)));
    for (size_t i = 0; i < texts.size(); ++i)
      c->get_SubValue(static_cast<uint16_t>(i + 1))->put_String(String(texts[i]));
    return c;
  }
};

TEST_F(CompoundValue, ShapeFromTemplates) {
  smart_ptr<ValueArray> items(new ValueArray());
  auto number = Make(kTypeLong);
  number->put_Long(5);
  auto text = Make(kTypeString, true);
  text->put_String(String("x"));
  items->AddItem(number);
  items->AddItem(text);
  Value_Compound c(items);
  EXPECT_EQ(c.get_SubValueCount(), 2);
  EXPECT_EQ(c.get_SubValue(1)->get_Long(), 0) << "sub-values hold no data";
  EXPECT_TRUE(c.get_SubValue(2)->get_IsNull());
  EXPECT_TRUE(c.get_IsVariableLength());
  EXPECT_EQ(c.get_Type(), 99u);
  EXPECT_EQ(test::Utf8(c.get_TypeString(nullptr)), "Compound");
  EXPECT_THROW(c.ToBinaryRepresentation(nullptr), xFeatureError);
  EXPECT_EQ(c.get_SubValue(3), nullptr);

  c.get_SubValue(1)->put_Long(7);
  c.get_SubValue(2)->put_String(String("y"));
  EXPECT_FALSE(c.get_IsNull());
  auto full = c.Clone(true);
  auto* fullFace = static_cast<I_ValueCompound*>(full->QueryInterface(kIID_I_ValueCompound));
  EXPECT_EQ(fullFace->get_SubValue(1)->get_Long(), 7);
  auto empty = c.Clone(false);
  EXPECT_TRUE(empty->get_IsNull());
  Value_Compound copy(c);
  EXPECT_TRUE(copy.get_SubValue(2)->get_IsNull());

  auto subValues = c.get_SubValues();
  ASSERT_EQ(subValues->get_Count(), 2u);
  EXPECT_EQ(subValues->get_ItemAt(1)->get_Long(), 7) << "the array shares the sub-values";

  c.put_IsNull(true);
  EXPECT_TRUE(c.get_SubValue(1)->get_IsNull() || c.get_SubValue(1)->get_Long() == 0);
  EXPECT_TRUE(c.get_SubValue(2)->get_IsNull());
}

TEST_F(CompoundValue, FixedKeysHaveNoLengthPrefix) {
  auto c = Compound({kTypeLong, kTypeLong}, {"1", "2"});
  EXPECT_FALSE(c->get_IsVariableLength());
  std::vector<uint8_t> key(c->get_ByteLengthForIndex());
  EXPECT_EQ(c->CopyToIndex(key.data(), false), 8u);
  EXPECT_EQ(key, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));

  auto v = Compound({kTypeLong, kTypeString, kTypeLong}, {"1", "ab", "3"});
  std::vector<uint8_t> vkey(v->get_ByteLengthForIndex());
  const uint32_t size = v->CopyToIndex(vkey.data(), false);
  EXPECT_EQ(size, 2u + 4 + 5 + 4);
  EXPECT_EQ(vkey[0] | (vkey[1] << 8), 13);

  auto back = Compound({kTypeLong, kTypeString, kTypeLong});
  back->CopyFromIndex(vkey.data(), false);
  EXPECT_EQ(back->Compare(*v, NatureCompare), 0);
  EXPECT_EQ(back->get_SubValue(3)->get_Long(), 3);
}

TEST_F(CompoundValue, KeyComparisonsFollowTheSubValues) {
  struct Case {
    std::vector<const char*> a, b;
    int expected;
  };
  const Case cases[] = {
      {{"1", "ab", "3"}, {"1", "ab", "3"}, 0},
      {{"1", "ab", "3"}, {"1", "ab", "4"}, -1},
      {{"1", "abc", "0"}, {"1", "ab", "9"}, 1},
      {{"2", "a", "0"}, {"1", "z", "0"}, 1},
  };
  for (const Case& c : cases) {
    auto a = Compound({kTypeLong, kTypeString, kTypeLong}, c.a);
    auto b = Compound({kTypeLong, kTypeString, kTypeLong}, c.b);
    for (uint16_t i = 1; i <= 3; ++i) {
      a->get_SubValue(i)->put_CompareType(BinaryCompare);
      b->get_SubValue(i)->put_CompareType(BinaryCompare);
    }
    std::vector<uint8_t> keyA(a->get_ByteLengthForIndex()), keyB(b->get_ByteLengthForIndex());
    a->CopyToIndex(keyA.data(), false);
    b->CopyToIndex(keyB.data(), false);
    EXPECT_EQ(a->Compare(*b, NatureCompare), c.expected);
    EXPECT_EQ(a->CompareIndexValues(keyA.data(), keyB.data(), false), c.expected);
    EXPECT_EQ(a->CompareToIndexValue(a.get(), keyB.data(), 0, false), c.expected);
  }
}

TEST_F(CompoundValue, EffectiveCountLimitsASearch) {
  auto stored = Compound({kTypeLong, kTypeLong}, {"1", "2"});
  std::vector<uint8_t> key(stored->get_ByteLengthForIndex());
  stored->CopyToIndex(key.data(), false);
  auto search = Compound({kTypeLong, kTypeLong}, {"1", "9"});
  EXPECT_EQ(stored->CompareToIndexValue(search.get(), key.data(), 0, false), 1);
  search->put_EffectiveValueCount(1);
  EXPECT_EQ(stored->CompareToIndexValue(search.get(), key.data(), 0, false), 0);
  EXPECT_EQ(stored->CompareToIndexValue(search.get(), key.data(), 2, false), 1);
}

TEST_F(CompoundValue, PacketFormIsTheSubValuesInOrder) {
  auto c = Compound({kTypeLong, kTypeString}, {"42", "hi"});
  auto back = Compound({kTypeLong, kTypeString});
  test::FromPacket(test::PacketOf(*c), *back);
  EXPECT_EQ(back->get_SubValue(1)->get_Long(), 42);
  EXPECT_EQ(test::Text(*back->get_SubValue(2)), "hi");
}

TEST_F(CompoundValue, AssignAndCompareRefuseAnotherShape) {
  auto two = Compound({kTypeLong, kTypeLong}, {"1", "2"});
  auto one = Compound({kTypeLong}, {"1"});
  auto other = Compound({kTypeLong, kTypeLong});
  other->Assign(*two);
  EXPECT_EQ(other->Compare(*two, NatureCompare), 0);
  EXPECT_THROW(two->Assign(*one), xException);
  EXPECT_THROW(two->Compare(*one, NatureCompare), xException);
  EXPECT_THROW(two->Compare(*Make(kTypeLong), NatureCompare), xException);
}

}  // namespace
}  // namespace compound_value_test
}  // namespace tqr
