#include <gtest/gtest.h>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;

namespace type_test {
namespace {

Any instance_of(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

I_Callable<Boolean> predicate(std::function<bool(Any const&)> test) {
  return I_Callable<Boolean>(
      make_callable(1, [test](std::span<Any const> args) { return Any(test(args[0])); }));
}

TEST(TypeForms, ClassTypeIsTheClassTypemaskAndMatchesInstancesAndPrototypes) {
  Class_Generic point = kept_class("TypePoint");
  Type first(point), second(point);
  EXPECT_TRUE(first.same_object(second));
  EXPECT_TRUE(point.object()->typemask().same_object(first));
  EXPECT_EQ(first.flags(), 0u);
  EXPECT_EQ(first.name().u8(), "TypePoint");
  Any p = instance_of(point);
  EXPECT_TRUE(first.matches(p));
  EXPECT_FALSE(first.matches(Any(1)));
  EXPECT_FALSE(first.matches(Any()));

  // A value whose prototype chain reaches an instance matches.
  Any carrier = instance_of(kept_class("TypeCarrier"));
  Any middle = instance_of(kept_class("TypeMiddle"));
  middle.get()->set_prototype(Any(p));
  carrier.get()->set_prototype(Any(middle));
  EXPECT_TRUE(first.matches(carrier));
  EXPECT_TRUE(first.toClass().same_object(point));
  EXPECT_TRUE(first.toCallable().same_object(point));
  EXPECT_TRUE(first.toTypeValue().isNone());
}

TEST(TypeForms, SpecialTypesCarryTheirFlagsAndNames) {
  struct Case {
    char const* name;
    Type const& type;
    uint32_t flags;
    bool matches_value;
  } const cases[] = {
      {"Any", Any::getType(), Type::ANY, true},
      {"Untyped", Untyped::getType(), Type::UNTYPED, true},
      {"Void", void_type(), 0, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type.name().u8(), c.name);
    EXPECT_EQ(c.type.flags(), c.flags);
    EXPECT_EQ(c.type.part_items().size(), 0u);
    EXPECT_EQ(c.type.matches(Any(5)), c.matches_value);
    EXPECT_FALSE(c.type.matches(Any()));
    EXPECT_TRUE(c.type.toClass().isNone());
    EXPECT_TRUE(c.type.toTypeVariable().isNone());
  }
}

TEST(TypeForms, ValueVariableAndPredicateTypes) {
  Type v{TypeValue(Any(123))};
  EXPECT_TRUE(v.isTypeValue());
  EXPECT_TRUE(v.matches(Any(123)));
  EXPECT_TRUE(v.matches(Any(123.0)));
  EXPECT_FALSE(v.matches(Any(124)));
  EXPECT_EQ(v.name().u8(), "123");
  EXPECT_EQ(Integer(TypeValue::adopt(v.toTypeValue()).value()).value(), 123);

  Type t{TypeVariable(String("T"))};
  EXPECT_TRUE(t.isTypeVariable());
  EXPECT_EQ(t.name().u8(), "T");
  EXPECT_FALSE(t.matches(Any(1)));
  EXPECT_EQ(TypeVariable::adopt(t.toTypeVariable()).name().u8(), "T");

  I_Callable<Boolean> positive =
      predicate([](Any const& x) { return x.is_kind(ObjectType::INTEGER) && Integer(x).value() > 0; });
  Type p(positive);
  EXPECT_EQ(p.name().u8(), "{function}");
  EXPECT_TRUE(p.matches(Any(3)));
  EXPECT_FALSE(p.matches(Any(-3)));
  EXPECT_TRUE(p.predicate().same_object(positive));  // stored without a wrapper
  EXPECT_TRUE(p.toCallable().same_object(positive));
  EXPECT_TRUE(p.toClass().isNone());
  positive.object()->rename(String("positive"));
  EXPECT_EQ(Type(positive).name().u8(), "positive");
}

TEST(TypeForms, ATypeFactoryDecidesTheMatchesOfItsClass) {
  Class_Generic odd = kept_class("TypeOddNumbers");
  odd.object()->set_type_factory_unsafe(make_callable(1, [](std::span<Any const>) {
    return Any(Type(
        predicate([](Any const& x) { return x.is_kind(ObjectType::INTEGER) && Integer(x).value() % 2; })));
  }));
  EXPECT_TRUE(class_matches(Any(3), odd.object()));
  EXPECT_FALSE(class_matches(Any(4), odd.object()));
}

TEST(TypeNames, RenameCachedNamesAndFramedUnions) {
  Type k(kept_class("TypeK")), a(kept_class("TypeA")), b(kept_class("TypeB"));
  Type ab = type_union_of_unsafe({a, b});
  EXPECT_EQ(ab.name().u8(), "TypeA | TypeB");
  EXPECT_FALSE(ab.hasExplicitName());
  EXPECT_TRUE(type_slot_value(ab, TYPE_NAME).is_kind(ObjectType::STRING));  // cached
  Type both = type_intersection_unsafe({k, ab});
  EXPECT_EQ(both.name().u8(), "TypeK & ( TypeA | TypeB )");
  ab.rename(String("Letters"));
  EXPECT_TRUE(ab.hasExplicitName());
  EXPECT_EQ(ab.name().u8(), "Letters");
  EXPECT_TRUE(ab.isUnion());
}

TEST(TypeAnnotations, SetRemoveAndNotify) {
  Type t = type_union_of_unsafe({Integer::getType(), String::getType()});
  int told = 0;
  t.get()->watch(I_Callable<None>(make_callable(2, [&told](std::span<Any const> args) {
    if (Integer(args[0]).value() == static_cast<int>(MessageId::PROPERTY_CHANGED)) ++told;
    return Any();
  })));
  EXPECT_EQ(t.annotations().length(), 0u);
  t.setAnnotation(String(), Any(1));
  EXPECT_EQ(told, 0);
  t.setAnnotation(String("unit"), Any("m"));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(t.hasAnnotation(String("unit")));
  EXPECT_EQ(String(t.annotationValue(String("unit"))).u8(), "m");
  EXPECT_TRUE(t.annotationValue(String("other")).isNone());
  t.removeAnnotation(String("other"));
  EXPECT_EQ(told, 1);
  t.removeAnnotation(String("unit"));
  EXPECT_EQ(told, 2);
  EXPECT_FALSE(t.hasAnnotation(String("unit")));
  t.setDoc(String("numbers or words"));
  EXPECT_EQ(t.doc().u8(), "numbers or words");
  EXPECT_EQ(Integer::getType().doc().length(), 0);
}

TEST(TypeCasts, LookThroughWrappersAndPrototypes) {
  Type t = Integer::getType();
  EXPECT_TRUE(Type::cast(t).same_object(t));
  EXPECT_TRUE(Type::cast(WeakRef_Generic(t)).same_object(t));
  EXPECT_TRUE(Type::cast(Any(1)).isNone());
  EXPECT_TRUE(Type::cast(None::value()).isNone());
  Any holder = instance_of(kept_class("TypeHolder"));
  holder.get()->set_prototype(Any(t));
  EXPECT_TRUE(Type::cast(holder).same_object(t));
  // The type of Types takes instances of exactly the class Type.
  EXPECT_TRUE(Type::getType().matches(t));
  EXPECT_FALSE(Type::getType().matches(Type::getClass()));
  Class_Generic sub = kept_class("TypeSubclass", Type::getClass());
  EXPECT_FALSE(Type::getType().matches(instance_of(sub)));
}

TEST(TypeParts, TypeValueAndTypeVariableClasses) {
  TypeValue one(Any(42)), same(Any(42)), other(Any(43));
  auto compare = [](TypeValue const& a, Any const& b) { return compare_objects_value(a, b); };
  EXPECT_EQ(compare(one, same), 0);
  EXPECT_EQ(compare(one, other), -1);
  EXPECT_NE(compare(one, Any(42)), 0);  // a plain value orders by identity
  TypeValue none_value{Any(None::value())};
  EXPECT_TRUE(none_value.value().is_kind(ObjectType::NONE));
  WeakRef_Generic weak(one);
  EXPECT_TRUE(TypeValue::cast(weak).same_object(one));
  EXPECT_TRUE(TypeVariable::cast(one).isNone());
  EXPECT_TRUE(TypeValue::cast(TypeVariable(String("T"))).isNone());
  EXPECT_FALSE(TypeVariable::getType().matches(Any("T")));
  EXPECT_TRUE(TypeVariable::getType().matches(TypeVariable(String("T"))));
  Any dead;
  {
    TypeValue short_lived(Any(7));
    dead = WeakRef_Generic(short_lived);
  }
  EXPECT_TRUE(TypeValue::cast(dead).isNone());
}

}  // namespace
}  // namespace type_test
