#include "zshared/quon/members/parameter.h"

#include <gtest/gtest.h>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace {

Type ellipsis_of(Type const& item) {
  object_value_class::type_arguments args{item};
  return Type(Class_Generic(Ellipsis_Generic::getClass().object()->instantiate(std::move(args)).unwrap()));
}

// A new Parameter made as a script makes it: a bare instance and __init__.
Any script_parameter(Any name, Any type) {
  Any self(instance_ptr{object_value_instance::create(builtin_class(builtin::PARAMETER))});
  I_Callable_Generic init(method_of(self, meta_method_untyped("__init__")));
  Any result = init(self, name, type);
  return is_error_result(result) ? result : self;
}

}  // namespace

TEST(Parameters, NativeConstructionAndSlots) {
  Parameter count(String("count"), Integer::getType());
  EXPECT_EQ(count.name().u8(), "count");
  EXPECT_FALSE(count.isOptional());
  EXPECT_EQ(count.doc().length(), 0);
  EXPECT_FALSE(count.isEllipsis());
  Parameter alias = count;
  count.setOptional(true).setType(Float::getType());
  EXPECT_TRUE(alias.isOptional());
  EXPECT_TRUE(alias.type() == Float::getType());
  EXPECT_TRUE(Parameter(String("rest"), ellipsis_of(Integer::getType())).isEllipsis());
  Type either = type_union_of_unsafe({Integer::getType(), String::getType()});
  EXPECT_FALSE(Parameter(String("x"), either).isEllipsis());
}

TEST(Parameters, ComparisonIgnoresTheDoc) {
  Parameter a(String("a"), Integer::getType()), also_a(String("a"), Integer::getType());
  also_a.setDoc(String("the first"));
  EXPECT_EQ(parameter_compare(a, also_a), Ordering::EQUAL);
  EXPECT_EQ(compare_objects_value(a, also_a), 0);
  Parameter b(String("b"), Float::getType());
  EXPECT_EQ(parameter_compare(a, b), Ordering::LESS);
  EXPECT_NE(parameter_compare(a, Any("a")), Ordering::EQUAL);
  also_a.setOptional(true);
  EXPECT_NE(parameter_compare(a, also_a), Ordering::EQUAL);
}

TEST(Parameters, ScriptConstructorTakesEveryPartKind) {
  struct Case {
    char const* name;
    Any type;
    char const* type_name;
  } const cases[] = {
      {"class", builtin_class_handle(builtin::INTEGER), "Integer"},
      {"type", String::getType(), "String"},
      {"variable", TypeVariable(String("T")), "T"},
      {"value", TypeValue(Any(1)), "1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Any made = script_parameter(Any("p"), c.type);
    ASSERT_FALSE(is_error_result(made));
    Parameter p(made);
    EXPECT_EQ(p.type().name().u8(), c.type_name);
    EXPECT_FALSE(p.isOptional());
    EXPECT_EQ(p.doc().length(), 0);
  }
  I_Callable<Boolean> positive(make_callable(1, [](std::span<Any const>) { return Any(true); }));
  EXPECT_TRUE(Parameter(script_parameter(Any("p"), positive)).type().toCallable().same_object(positive));
  EXPECT_TRUE(Parameter(script_parameter(Any("p"), TypeVariable(String("T")))).type().isTypeVariable());
  EXPECT_TRUE(is_error_result(script_parameter(Any(5), Integer::getType())));
}
