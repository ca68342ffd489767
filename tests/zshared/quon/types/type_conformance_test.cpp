#include <gtest/gtest.h>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;

namespace type_conformance_test {
namespace {

Type of(builtin which) {
  return Type(builtin_class_handle(which));
}

I_Callable<Boolean> always(bool answer) {
  return I_Callable<Boolean>(make_callable(1, [answer](std::span<Any const>) { return Any(answer); }));
}

Class_Generic instantiate(builtin generic, std::initializer_list<Type> arguments) {
  object_value_class::type_arguments args;
  for (Type const& t : arguments) args.push_back(t);
  return Class_Generic(builtin_class(generic)->instantiate(std::move(args)).unwrap());
}

TEST(TypeConformance, SpecialTypes) {
  Class_Generic k = kept_class("ConformK");
  I_Callable<Boolean> f = always(true);
  Type const& any = Any::getType();
  Type const& untyped = Untyped::getType();
  EXPECT_TRUE(any.conformsTo(any));
  EXPECT_TRUE(any.conformsTo(untyped));
  EXPECT_FALSE(any.conformsTo(k));
  EXPECT_FALSE(any.conformsTo(f));
  EXPECT_TRUE(of(builtin::INTEGER).conformsTo(any));
  EXPECT_TRUE(of(builtin::INTEGER).conformsTo(untyped));
  EXPECT_TRUE(untyped.conformsTo(k));
  EXPECT_TRUE(untyped.conformsTo(of(builtin::INTEGER)));
  EXPECT_TRUE(void_type().conformsTo(k));
  EXPECT_TRUE(void_type().conformsTo(f));
  EXPECT_TRUE(void_type().conformsTo(of(builtin::STRING)));
  EXPECT_FALSE(void_type().conformsTo(TypeValue(Any(1))));
}

TEST(TypeConformance, ClassesInterfacesUnionsAndIntersections) {
  Class_Generic iface = kept_class("ConformInterface");
  Class_Generic text = kept_class("ConformText", iface);
  Class_Generic unrelated = kept_class("ConformUnrelated");
  Type t(text);
  EXPECT_TRUE(t.conformsTo(Type(iface)));
  EXPECT_TRUE(t.conformsTo(iface));
  EXPECT_TRUE(t.conformsTo(type_union_of_unsafe({iface, of(builtin::INTEGER)})));
  EXPECT_FALSE(t.conformsTo(type_intersection_unsafe({iface, unrelated})));
  Type both = type_intersection_unsafe({iface, unrelated});
  EXPECT_TRUE(both.conformsTo(Type(iface)));
  EXPECT_FALSE(Type(iface).conformsTo(both));

  Class_Generic computed_k = instantiate(builtin::COMPUTED, {t});
  EXPECT_TRUE(t.conformsTo(computed_k));
  EXPECT_TRUE(Type(computed_k).conformsTo(Type(iface)));
  Class_Generic failure = kept_class("ConformFailure", builtin_class_handle(builtin::ERROR));
  EXPECT_TRUE(Type(failure).conformsTo(unrelated));
  EXPECT_TRUE(Type(failure).conformsTo(of(builtin::INTEGER)));
}

TEST(TypeConformance, VariablesPredicatesAndValues) {
  Type variable{TypeVariable(String("T"))};
  Class_Generic k = kept_class("ConformVar");
  I_Callable<Boolean> f = always(true), g = always(true);
  EXPECT_TRUE(Type(k).conformsTo(variable));
  EXPECT_FALSE(Type(f).conformsTo(variable));
  EXPECT_FALSE(Type(TypeValue(Any(5))).conformsTo(variable));
  EXPECT_TRUE(variable.conformsTo(Type(k)));
  EXPECT_TRUE(variable.conformsTo(of(builtin::INTEGER)));
  EXPECT_TRUE(Type(f).conformsTo(Type(f)));
  EXPECT_FALSE(Type(f).conformsTo(Type(g)));

  Type five{TypeValue(Any(5))};
  EXPECT_TRUE(five.conformsTo(of(builtin::INTEGER)));
  EXPECT_TRUE(five.conformsTo(Type(TypeValue(Any(5)))));
  EXPECT_FALSE(five.conformsTo(Type(TypeValue(Any(6)))));
  EXPECT_TRUE(five.conformsTo(TypeValue(Any(5))));
  EXPECT_FALSE(of(builtin::INTEGER).conformsTo(TypeValue(Any(5))));
}

TEST(TypeConformance, GenericInstantiationsThroughTheConformancePredicate) {
  Class_Generic maps = kept_class("ConformMap");
  maps.object()->set_parameter_names_unsafe({String("K"), String("V")});
  object_value_class::type_arguments sv{of(builtin::STRING), of(builtin::INTEGER)};
  Class_Generic string_to_int(maps.object()->instantiate(std::move(sv)).unwrap());
  object_value_class::type_arguments ss{of(builtin::STRING), of(builtin::STRING)};
  Class_Generic string_to_string(maps.object()->instantiate(std::move(ss)).unwrap());
  Class_Generic derived = kept_class("ConformDerivedMap", string_to_int);

  I_Callable<Boolean> conforms = Type::conformancePredicate(string_to_int);
  auto accepts = [&](Any const& x) { return conforms(x).get() == Any(true).get(); };
  EXPECT_TRUE(accepts(string_to_int));
  EXPECT_TRUE(accepts(derived));
  EXPECT_FALSE(accepts(string_to_string));
  EXPECT_FALSE(accepts(Any(1)));

  // Through the hook, an instantiation conforms to the type of one whose
  // arguments are more general.
  object_value_class::type_arguments sa{of(builtin::STRING), Any::getType()};
  Class_Generic string_to_any(maps.object()->instantiate(std::move(sa)).unwrap());
  small_vector<Any, 6> parts{string_to_any};
  Type map_type = make_type(make_constant_callable(Any(false)), std::move(parts), 0);
  set_type_slot(map_type, TYPE_CONFORMED_BY, Type::conformancePredicate(string_to_any));
  string_to_any.object()->set_typemask(map_type);
  EXPECT_TRUE(Type(string_to_int).conformsTo(map_type));
  EXPECT_TRUE(Type(derived).conformsTo(map_type));
  EXPECT_FALSE(Type(kept_class("ConformPlain")).conformsTo(map_type));
}

TEST(TypePredicates, ValuePredicateAndErrors) {
  Type one{TypeValue(Any(1))};
  EXPECT_TRUE(one.matches(Any(1)));
  EXPECT_FALSE(one.matches(Any(2)));
  Type yes(I_Callable<Boolean>(make_callable(1, [](std::span<Any const>) { return Any("yes"); })));
  EXPECT_FALSE(yes.matches(Any(1)));
  Type failing(
      I_Callable<Boolean>(make_callable(1, [](std::span<Any const>) { return Any(Error(String("no"))); })));
  EXPECT_FALSE(failing.matches(Any(1)));
  Type nothing = type_intersection_unsafe({always(true), always(true)});
  EXPECT_TRUE(nothing.matches(Any(1)));
}

}  // namespace
}  // namespace type_conformance_test
