#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;

namespace {

Any instance_of(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

Class_Generic cls(builtin which) {
  return builtin_class_handle(which);
}

Type of(builtin which) {
  return Type(cls(which));
}

// The parts of a type, named for comparison.
std::string part_names(Type const& t) {
  std::string out;
  for (Any const& p : t.part_items()) {
    if (!out.empty()) out += ",";
    out += type_from_part(p).name().u8();
  }
  return out;
}

I_Callable<Boolean> always(bool answer) {
  return I_Callable<Boolean>(make_callable(1, [answer](std::span<Any const>) { return Any(answer); }));
}

}  // namespace

TEST(TypeUnion, NormalisesItsParts) {
  struct Case {
    char const* name;
    std::vector<Any> parts;
    char const* expected;  // the name of the result
  } const cases[] = {
      {"empty", {}, "Void"},
      {"one class", {cls(builtin::INTEGER)}, "Integer"},
      {"sorted by name, repeats dropped",
       {cls(builtin::STRING), cls(builtin::INTEGER), cls(builtin::STRING)},
       "Integer | String"},
      {"Any absorbs", {of(builtin::INTEGER), Any::getType()}, "Any"},
      {"Untyped absorbs", {Untyped::getType(), of(builtin::INTEGER)}, "Untyped"},
      {"values once", {TypeValue(Any(1)), TypeValue(Any(1)), TypeValue(Any(2))}, "1 | 2"},
      {"computed first", {cls(builtin::BOOLEAN), cls(builtin::COMPUTED)}, "Computed | Boolean"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(type_union_of_unsafe(c.parts).name().u8(), c.expected);
  }
  EXPECT_TRUE(type_union_of_unsafe({cls(builtin::INTEGER)}).same_object(of(builtin::INTEGER)));
}

TEST(TypeUnion, OrderAndRepetitionDoNotMatter) {
  Type a = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::NONE)});
  Type b = type_union_of_unsafe({of(builtin::NONE), of(builtin::INTEGER), of(builtin::NONE)});
  EXPECT_EQ(part_names(a), part_names(b));
  EXPECT_EQ(a.name().u8(), b.name().u8());
  EXPECT_TRUE(a == b);
  // Nested unions flatten; an intersection stays one member.
  Type nested = type_union_of_unsafe({a, of(builtin::STRING)});
  EXPECT_EQ(part_names(nested), "Integer,None,String");
  Type meet = type_intersection_unsafe({of(builtin::INTEGER), always(true)});
  Type with_meet = type_union_of_unsafe({meet, of(builtin::STRING)});
  EXPECT_EQ(with_meet.part_items().size(), 2u);
  EXPECT_NE(with_meet.name().u8().find(" & "), std::string::npos);
}

TEST(TypeUnion, DerivedClassesAddNothingAndMatchesFollowAllParts) {
  Class_Generic base = kept_class("AlgebraBase");
  Class_Generic derived = kept_class("AlgebraDerived", base);
  EXPECT_TRUE(type_union_of_unsafe({base, derived}).same_object(Type(base)));
  EXPECT_TRUE(type_intersection_unsafe({base, derived}).same_object(Type(derived)));

  Type mixed = type_union_of_unsafe({TypeValue(Any("x")), cls(builtin::INTEGER)});
  EXPECT_TRUE(mixed.matches(Any("x")));
  EXPECT_TRUE(mixed.matches(Any(7)));
  EXPECT_FALSE(mixed.matches(Any("y")));

  Type with_variable = type_union_of_unsafe({cls(builtin::INTEGER), TypeVariable(String("T"))});
  EXPECT_TRUE(with_variable.matches(Any(1)));
  EXPECT_FALSE(with_variable.matches(Any("s")));
  Class_Generic other = kept_class("AlgebraOther");
  Type of_classes = type_union_of_unsafe({other, base});
  EXPECT_TRUE(of_classes.matches(instance_of(derived)));
}

TEST(TypeIntersection, NeutralsValuesAndVoid) {
  struct Case {
    char const* name;
    std::vector<Any> parts;
    char const* expected;
  } const cases[] = {
      {"empty", {}, "Void"},
      {"Any is neutral", {Any::getType(), cls(builtin::INTEGER)}, "Integer"},
      {"Any alone stays", {Any::getType()}, "Any"},
      {"two neutrals stay", {Any::getType(), Untyped::getType()}, "Any & Untyped"},
      {"value and its class", {TypeValue(Any(5)), cls(builtin::INTEGER)}, "Void"},
      {"value with itself", {TypeValue(Any(5)), TypeValue(Any(5))}, "5"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(type_intersection_unsafe(c.parts).name().u8(), c.expected);
  }
  Type never = type_intersection_unsafe({always(true), always(false)});
  EXPECT_FALSE(never.matches(Any(1)));
  Type both = type_intersection_unsafe({always(true), cls(builtin::INTEGER)});
  EXPECT_TRUE(both.matches(Any(1)));
  EXPECT_FALSE(both.matches(Any("1")));
}

TEST(TypeWithout, RemovesPartsOrKeepsTheType) {
  Type option = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::NONE)});
  EXPECT_TRUE(option.without(of(builtin::STRING)).same_object(option));
  EXPECT_TRUE(option.without(of(builtin::NONE)).same_object(of(builtin::INTEGER)));
  EXPECT_EQ(of(builtin::INTEGER).without(of(builtin::INTEGER)).name().u8(), "Void");
}

TEST(TypeDifference, SimplifiesUnionsOnly) {
  Type u = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::STRING), of(builtin::NONE)});
  EXPECT_EQ(part_names(u.difference(of(builtin::INTEGER))), "None,String");
  EXPECT_EQ(u.difference(u).name().u8(), "Void");
  Type apart = u.difference(of(builtin::FLOAT));
  EXPECT_EQ(apart.flags(), uint32_t(Type::DIFFERENCE));
  ASSERT_EQ(apart.part_items().size(), 2u);
  EXPECT_TRUE(apart.part_items()[0].same_object(u));
  Type self_difference = of(builtin::INTEGER).difference(of(builtin::INTEGER));
  EXPECT_TRUE(self_difference.isDifference());
  Type not_text = I_Immutable::getType().difference(of(builtin::STRING));
  EXPECT_FALSE(not_text.matches(Any("s")));
  EXPECT_TRUE(not_text.matches(Any(1)));
  EXPECT_EQ(std::string(apart.name().u8()), std::string(u.name().u8()) + " - Float");
}

TEST(TypeOrdering, EqualityIgnoresExplicitNamesAndIdentityOfValues) {
  Type one{TypeValue(Any(1))}, also_one{TypeValue(Any(1))};
  EXPECT_TRUE(one == also_one);
  EXPECT_FALSE(one < one);
  Type t1{TypeVariable(String("T"))}, t2{TypeVariable(String("T"))};
  EXPECT_FALSE(t1 == t2);
  EXPECT_TRUE((t1 < t2) != (t2 < t1));
  EXPECT_TRUE(Any::getType() == Any::getType());
  EXPECT_FALSE(Any::getType() == Untyped::getType());
  Type renamed = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::STRING)});
  Type plain = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::STRING)});
  renamed.rename(String("Scalar"));
  EXPECT_TRUE(renamed == plain);
  Type three = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::STRING), of(builtin::FLOAT)});
  EXPECT_TRUE(plain < three);
  EXPECT_NE(type_compare(of(builtin::INTEGER), Any(5)), 0);
}

// Any mix of flags, part counts, values that have no natural order and
// identities sorts the same way whatever the input order: the comparison is
// a strict weak order.
TEST(TypeOrdering, SortingIsCanonicalForMixedTypes) {
  Class_Generic a = kept_class("OrderA"), b = kept_class("OrderB");
  std::vector<Type> types = {
      Type(a),
      Type(b),
      type_union_of_unsafe({a, b}),
      type_union_of_unsafe({a, b, of(builtin::INTEGER)}),
      type_intersection_unsafe({always(true), a}),
      Type(TypeValue(Any(1))),
      Type(TypeValue(Any("x"))),
      Type(TypeValue(Any(std::nan("")))),
      Type(TypeValue(Any(std::nan("")))),
      Type(TypeVariable(String("T"))),
      Any::getType(),
      Untyped::getType(),
  };
  for (Type const& x : types)
    for (Type const& y : types)
      for (Type const& z : types) {
        bool xy = x < y, yz = y < z, xz = x < z;
        ASSERT_FALSE(xy && yz && !xz) << x.name().u8() << " < " << y.name().u8() << " < " << z.name().u8();
      }
  std::vector<std::string> first;
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(types.begin(), types.end(), random);
    std::vector<Any> parts(types.begin(), types.end());
    Type u = type_union_of_unsafe(parts);
    std::vector<std::string> names;
    for (Any const& p : u.part_items()) names.push_back(std::to_string(reinterpret_cast<uintptr_t>(p.get())));
    if (round == 0)
      first = names;
    else
      EXPECT_EQ(names, first) << "round " << round;
  }
}

TEST(TypeAlgebra, UnionOfAndIntersectionOfIterables) {
  small_vector<Any, 6> items{cls(builtin::INTEGER), cls(builtin::STRING), cls(builtin::INTEGER)};
  List_Generic list = List_Generic::create(std::move(items));
  EXPECT_EQ(Type::unionOf(list).name().u8(), "Integer | String");
  EXPECT_EQ(Type::unionOf(List_Generic::create({})).name().u8(), "Void");
  EXPECT_EQ(Type::unionOf(Any(5)).name().u8(), "Void");
  small_vector<Any, 6> meet{Any::getType(), cls(builtin::INTEGER)};
  EXPECT_TRUE(Type::intersection(List_Generic::create(std::move(meet))).same_object(of(builtin::INTEGER)));
}
