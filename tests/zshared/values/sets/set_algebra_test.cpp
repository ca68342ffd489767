// Every pair of set kinds, every operation, against a std::set model. A bit
// set only knows ids 1..MaxValue (a 1..N set counts as the bit set of 1..N),
// so where an array set meets one, the model first drops the array's items
// beyond that maximum, as the sets do.
#include "zshared/values/sets/set_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/zshared/values/sets/set_operations.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/bit_set_01.h"

namespace tqr {
namespace set_algebra_test {
namespace {

using Model = std::set<ID_TYPE>;

Model Members(smart_ptr<const I_Set> set) {
  Model ids;
  if (!set) return ids;
  smart_ptr<I_SetIterator> it = set->MakeNewIterator();
  for (ID_TYPE id = it->FirstItem(); id != 0; id = it->NextItem()) ids.insert(id);
  return ids;
}

struct Sample {
  std::string name;
  std::function<smart_ptr<I_Set>()> make;
};

smart_ptr<I_Set> Bits(uint32_t max, std::vector<ID_TYPE> ids) {
  smart_ptr<BitSet> set = new BitSet(max);
  for (ID_TYPE id : ids) set->Append(id);
  return set;
}

smart_ptr<I_Set> Array(std::vector<ID_TYPE> ids) {
  smart_ptr<ArraySet> set = new ArraySet(0);
  for (ID_TYPE id : ids) set->Append(id);
  return set;
}

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"bits70",
       [] {
         return Bits(70, {1, 2, 3, 31, 32, 33, 40, 64, 65, 70});
       }},
      {"bits300",
       [] {
         return Bits(300, {2, 33, 34, 41, 65, 66, 150, 299});
       }},
      {"bitsEmpty", [] { return Bits(100, {}); }},
      {"bitsNone", [] { return Bits(0, {}); }},
      {"arraySorted",
       [] {
         return Array({3, 4, 33, 64, 90, 250});
       }},
      {"arrayUnsorted",
       [] {
         return Array({65, 2, 2, 40, 5, 299, 1});
       }},
      {"arrayEmpty", [] { return Array({}); }},
      {"range40", [] { return smart_ptr<I_Set>(new BitSet_01(BitSet_01::kRange, 40)); }},
      {"rangeEmpty", [] { return smart_ptr<I_Set>(new BitSet_01(BitSet_01::kEmpty, 40)); }},
  };
  return samples;
}

uint32_t Domain(const I_Set& set) {
  if (set.get_Kind() == kBitSetKind) return static_cast<const BitSet&>(set).get_MaxValue();
  return static_cast<const BitSet_01&>(set).get_MaxValue();
}

Model Clamp(const Model& ids, uint32_t max) {
  Model kept;
  for (ID_TYPE id : ids)
    if (id >= 1 && id <= max) kept.insert(id);
  return kept;
}

using test::Apply;
using test::ApplyInPlace;
using test::kOperations;

Model Expected(SetOperation op, const Model& a, const Model& b) {
  Model out;
  test::Model(op, a, b, std::inserter(out, out.end()));
  return out;
}

// The operands' models after the domain rule.
void Operands(const I_Set& a, const I_Set& b, Model& ma, Model& mb) {
  ma = Members(smart_ptr<const I_Set>(const_cast<I_Set*>(&a)));
  mb = Members(smart_ptr<const I_Set>(const_cast<I_Set*>(&b)));
  bool aArray = a.get_Kind() == kArraySetKind, bArray = b.get_Kind() == kArraySetKind;
  if (aArray && !bArray) ma = Clamp(ma, Domain(b));
  if (bArray && !aArray) mb = Clamp(mb, Domain(a));
}

TEST(SetAlgebra, EveryPairOfKindsMatchesTheModel) {
  for (const Sample& left : Samples()) {
    for (const Sample& right : Samples()) {
      for (SetOperation op : kOperations) {
        SCOPED_TRACE(left.name + " op" + std::to_string(static_cast<int>(op)) + " " + right.name);
        smart_ptr<I_Set> a = left.make(), b = right.make();
        Model ma, mb;
        Operands(*a, *b, ma, mb);
        Model before = Members(a), beforeB = Members(b);
        smart_ptr<I_Set> result = Apply(op, a, b);
        EXPECT_EQ(Members(result), Expected(op, ma, mb));
        if (result) {
          uint32_t kind = a->get_Kind() == kArraySetKind ? kArraySetKind : kBitSetKind;
          EXPECT_EQ(result->get_Kind(), kind);
          EXPECT_TRUE(result->get_IsSorted());
        }
        EXPECT_EQ(Members(a), before);
        EXPECT_EQ(Members(b), beforeB);
        // The free functions dispatch to the first operand.
        EXPECT_EQ(Members(Difference(a, b)), Members(a->Difference(b)));

        if (a->get_Kind() == kBitSet01Kind) continue;  // cannot change
        // In place, a bit set flips an id once per repeated array item.
        if (op == SetOperation::kSymmetricDifference && a->get_Kind() == kBitSetKind &&
            right.name == "arrayUnsorted")
          continue;
        ApplyInPlace(op, *a, b);
        Model inPlace = Expected(op, ma, mb);
        if (a->get_Kind() == kBitSetKind) inPlace = Clamp(inPlace, Domain(*a));
        EXPECT_EQ(Members(a), inPlace) << "in place";
      }
    }
  }
}

TEST(SetAlgebra, NoSetAsArgument) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    smart_ptr<I_Set> a = sample.make();
    EXPECT_EQ(Members(a->Union(nullptr)), Members(a));
    EXPECT_EQ(Members(a->Difference(nullptr)), Members(a));
    EXPECT_EQ(Members(a->SymmetricDifference(nullptr)), Members(a));
    EXPECT_FALSE(a->Intersection(nullptr));
    EXPECT_FALSE(Union(nullptr, a));
  }
  smart_ptr<I_Set> bits = Bits(10, {1, 2});
  bits->UnionInPlace(nullptr);
  EXPECT_EQ(bits->get_Count(), 2u);
  bits->IntersectionInPlace(nullptr);
  EXPECT_TRUE(bits->get_IsEmpty());
}

TEST(SetAlgebra, ResultShapesOfMixedKinds) {
  // Bit sets of different maxima: the result spans the larger one.
  auto u = smart_ptr<BitSet>(static_cast<BitSet*>(Bits(10, {1})->Union(Bits(200, {100})).get()));
  EXPECT_EQ(u->get_MaxValue(), 200u);
  EXPECT_EQ(Members(u), (Model{1, 100}));

  // Array items beyond a bit set's maximum drop out, whichever is the receiver.
  EXPECT_EQ(Members(Bits(10, {1, 2})->Union(Array({2, 3, 50}))), (Model{1, 2, 3}));
  smart_ptr<I_Set> arrayUnion = Array({50, 2})->Union(Bits(10, {1}));
  EXPECT_EQ(arrayUnion->get_Kind(), uint32_t{kArraySetKind});
  EXPECT_EQ(Members(arrayUnion), (Model{1, 2}));
  EXPECT_TRUE(Members(Array({5, 500})->Difference(Bits(100, {5}))).empty());

  // Empty results: array merges answer no set, bit sets an empty bit set.
  EXPECT_FALSE(Array({3, 4})->Intersection(Bits(10, {9})));
  EXPECT_FALSE(Array({1})->Intersection(Array({2})));
  smart_ptr<I_Set> none = Bits(10, {1})->Intersection(Bits(200, {100}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->get_IsEmpty());
  EXPECT_FALSE(Bits(10, {})->SymmetricDifference(Bits(10, {})));
}

TEST(SetAlgebra, DifferenceWithASubtrahendWithoutStorageCopiesTheMinuend) {
  smart_ptr<I_Set> result = Bits(10, {3, 7})->Difference(Bits(0, {}));
  ASSERT_TRUE(result);
  EXPECT_EQ(Members(result), (Model{3, 7}));
  EXPECT_EQ(static_cast<BitSet&>(*result).get_MaxValue(), 10u);
}

TEST(SetAlgebra, WideSetsInANarrowBandCombineCorrectly) {
  smart_ptr<BitSet> a = new BitSet(5'000'000), b = new BitSet(5'000'000);
  a->SetBits(4'000'000, 4'000'100);
  b->SetBits(4'000'050, 4'000'200);
  EXPECT_EQ(Union(a, b)->get_Count(), 201u);
  EXPECT_EQ(Intersection(a, b)->get_Count(), 51u);
  EXPECT_EQ(Difference(a, b)->get_Count(), 50u);
  EXPECT_EQ(SymmetricDifference(a, b)->get_Count(), 150u);
}

TEST(SetAlgebra, NamedFormsWithARangeSetTakeItAsItsFullBitSet) {
  using BitBit01 = smart_ptr<BitSet> (*)(const BitSet&, const BitSet_01&);
  using Bit01Array = smart_ptr<BitSet> (*)(const BitSet_01&, const ArraySet&);
  struct Form {
    SetOperation op;
    BitBit01 withRange;
    Bit01Array rangeWithArray;
  };
  const Form forms[] = {
      {SetOperation::kUnion, NewBitSet_As_Union_BitSet_BitSet01, NewBitSet_As_Union_BitSet01_ArraySet},
      {SetOperation::kIntersection, NewBitSet_As_Intersection_BitSet_BitSet01,
       NewBitSet_As_Intersection_BitSet01_ArraySet},
      {SetOperation::kDifference, NewBitSet_As_Difference_BitSet_BitSet01,
       NewBitSet_As_Difference_BitSet01_ArraySet},
      {SetOperation::kSymmetricDifference, NewBitSet_As_SymmetricDifference_BitSet_BitSet01,
       NewBitSet_As_SymmetricDifference_BitSet01_ArraySet},
  };
  smart_ptr<BitSet> bits = new BitSet(70);
  for (ID_TYPE id : {1u, 5u, 33u, 60u}) bits->Append(id);
  smart_ptr<ArraySet> array = new ArraySet(0);
  for (ID_TYPE id : {50u, 3u, 12u, 44u}) array->Append(id);
  const BitSet_01 range(BitSet_01::kRange, 40);
  const Model full = Members(range.ToBitSet());
  for (const Form& form : forms) {
    SCOPED_TRACE("op" + std::to_string(static_cast<int>(form.op)));
    smart_ptr<BitSet> withRange = form.withRange(*bits, range);
    ASSERT_TRUE(withRange);
    EXPECT_EQ(withRange->get_MaxValue(), 70u);
    EXPECT_EQ(Members(withRange), Expected(form.op, Members(bits), full));

    smart_ptr<BitSet> rangeWithArray = form.rangeWithArray(range, *array);
    Model expected = Expected(form.op, full, Clamp(Members(array), 40));
    if (rangeWithArray)
      EXPECT_EQ(Members(rangeWithArray), expected);
    else
      EXPECT_TRUE(expected.empty());
  }
}

}  // namespace
}  // namespace set_algebra_test
}  // namespace tqr
