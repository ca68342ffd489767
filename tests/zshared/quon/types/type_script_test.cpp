#include <gtest/gtest.h>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace type_script_test {
namespace {

// Calls a member of the class Type on `self` as a script would.
Any call(char const* method, Any const& self, Any const& argument = Any()) {
  Union<I_Callable_Generic, None> fn = method_of(self, meta_method_untyped(method));
  if (fn.empty()) return Error(String("no such method"));
  I_Callable_Generic m(fn);
  if (m.isIndependent()) return m(argument);
  return m.parameterCount() == 1 ? m(self) : m(self, argument);
}

Any property(char const* name, Any const& self) {
  return self.propertyValue(meta_property_untyped(name));
}

Type of(builtin which) {
  return Type(builtin_class_handle(which));
}

// Writes a property through its class's setter; a property without one is
// read-only.
Any set_property(Any const& self, char const* name, Any value) {
  meta_property_untyped key(name);
  auto const* setter = class_of(self).object()->find_property_setter(key);
  if (!setter) return Error(String("The property '{}' is read-only.").arg(key.name()));
  return setter->callable(self, value);
}

TEST(TypeScript, InitMakesATypeOfEveryPartKind) {
  Type integer = of(builtin::INTEGER);
  Any from_value = call("__init__", integer, Any(1));
  EXPECT_TRUE(Type(from_value).isTypeValue());
  EXPECT_TRUE(Type(from_value).matches(Any(1)));
  EXPECT_TRUE(call("__init__", integer, builtin_class_handle(builtin::INTEGER)).same_object(integer));
  EXPECT_TRUE(call("__init__", integer, integer).same_object(integer));
  EXPECT_TRUE(Boolean(call("__isSame__", integer, integer)).value());
  EXPECT_TRUE(Type(call("__init__", integer, TypeVariable(String("T")))).isTypeVariable());
  I_Callable<Boolean> f(make_callable(1, [](std::span<Any const>) { return Any(true); }));
  EXPECT_TRUE(Type(call("__init__", integer, f)).toCallable().same_object(f));
}

TEST(TypeScript, TryFromAndTryConvertTo) {
  Type integer = of(builtin::INTEGER);
  EXPECT_TRUE(call("__tryFrom__", integer, Any(5)).empty());
  EXPECT_TRUE(
      call("__tryFrom__", integer, builtin_class_handle(builtin::STRING)).same_object(of(builtin::STRING)));
  EXPECT_TRUE(Type(call("__tryFrom__", integer, TypeValue(Any(5)))).isTypeValue());
  Any to_class = call("__tryConvertTo__", integer, Class_Generic::getClass());
  EXPECT_TRUE(to_class.same_object(builtin_class_handle(builtin::INTEGER)));
  Type option = type_union_of_unsafe({integer, of(builtin::NONE)});
  Any refused = call("__tryConvertTo__", option, Class_Generic::getClass());
  EXPECT_EQ(std::string(Error::cast(refused).what()), "Unsupported conversion");
}

TEST(TypeScript, ConformsToDispatchesOnItsArgument) {
  Type text = of(builtin::STRING);
  EXPECT_EQ(Boolean(call("conformsTo", text, Any(5))).value(), false);
  EXPECT_EQ(Boolean(call("conformsTo", text, builtin_class_handle(builtin::STRING))).value(), true);
  EXPECT_EQ(Boolean(call("conformsTo", text, Any::getType())).value(), true);
  EXPECT_EQ(Boolean(call("conformsTo", text, TypeVariable(String("T")))).value(), true);
  EXPECT_EQ(Boolean(call("matches", text, Any("s"))).value(), true);
  Any difference = call("difference", type_union_of_unsafe({text, of(builtin::NONE)}), of(builtin::NONE));
  EXPECT_TRUE(difference.same_object(text));
  EXPECT_TRUE(is_error_result(call("difference", text, Any(5))));
}

TEST(TypeScript, PropertiesAndTheirSetters) {
  Type t = type_union_of_unsafe({of(builtin::INTEGER), of(builtin::STRING)});
  EXPECT_EQ(String(property("name", t)).u8(), "Integer | String");
  EXPECT_TRUE(Boolean(property("isUnion", t)).value());
  EXPECT_FALSE(Boolean(property("hasExplicitName", t)).value());
  Any renamed = set_property(t, "name", Any("Scalar"));
  EXPECT_FALSE(is_error_result(renamed));
  EXPECT_TRUE(t.hasExplicitName());
  EXPECT_EQ(String(call("__display__", t)).u8(), "Scalar");
  EXPECT_TRUE(is_error_result(set_property(t, "doc", Any("read only"))));
  EXPECT_EQ(List_Generic(property("parts", t)).length(), 2u);
}

TEST(TypeScript, MemberBindingsAreTheSameOnlyForPlainFunctions) {
  object_value_class const* type = builtin_class(builtin::TYPE);
  I_Callable_Generic compare = *type->find_method(meta_method_untyped("__compare__"));
  I_Callable_Generic clone(Any(instance_ptr{compare.object()->clone()}));
  EXPECT_TRUE(compare.object()->is_same(*clone.object()));
  I_Callable_Generic matches = *type->find_method(meta_method_untyped("matches"));
  EXPECT_FALSE(compare.object()->is_same(*matches.object()));
}

}  // namespace
}  // namespace type_script_test
