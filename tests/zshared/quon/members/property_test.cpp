#include <gtest/gtest.h>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace {

I_Callable_Generic documented_getter(char const* doc) {
  I_Callable_Generic g = make_callable(1, [](std::span<Any const> args) { return args[0]; });
  if (doc) g.object()->set_doc(String(doc));
  return g;
}

I_Callable_Generic setter_of(int parameters) {
  return make_callable(parameters, [](std::span<Any const>) { return Any(); });
}

// Calls the script method `name` of the property with the arguments.
template <class... A>
Any script(Any const& self, char const* name, A const&... args) {
  Union<I_Callable_Generic, None> method = method_of(self, meta_method_untyped(name));
  if (method.empty()) return Error(String(std::string_view(std::string("no method ") + name)));
  return I_Callable_Generic(method)(self, Any(args)...);
}

// Reads the script property `name` of the property.
Any script_property(Property const& self, char const* name) {
  Property const* p = builtin_class(builtin::PROPERTY)->find_property(meta_property_untyped(name));
  if (!p) return Error(String(std::string_view(std::string("no property ") + name)));
  return p->getValue(self);
}

Property bare_property() {
  return Property(Any(instance_ptr{object_value_instance::create(builtin_class(builtin::PROPERTY))}));
}

}  // namespace

TEST(PropertyDescriptors, DocFallsBackToTheGettersDoc) {
  Property p = Property::create(documented_getter("Reads the value."));
  EXPECT_EQ(p.doc().u8(), "Reads the value.");
  p.setDoc(String("Own text."));
  EXPECT_EQ(p.doc().u8(), "Own text.");
  p.setDoc(String());
  EXPECT_EQ(p.doc().u8(), "Reads the value.");
  EXPECT_EQ(Property::create(documented_getter(nullptr)).doc().u8(), "");
}

TEST(PropertyDescriptors, ImportanceAndSetter) {
  Property p = Property::create(documented_getter(nullptr));
  EXPECT_EQ(p.importance(), 30);
  p.setImportance(40);
  EXPECT_EQ(p.importance(), 40);
  EXPECT_TRUE(p.setter().empty());
  EXPECT_TRUE(p.definingClass().empty());
}

TEST(PropertyDescriptors, GetValueByTheGettersShape) {
  int calls = 0;
  I_Callable_Generic counted = make_callable(0, [&calls](std::span<Any const>) {
    ++calls;
    return Any(5);
  });
  EXPECT_EQ(Integer(Property::create(counted).getValue(Any(1))).value(), 5);  // no parameters: no owner
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Integer(Property::create(documented_getter(nullptr)).getValue(Any(9))).value(), 9);
  I_Callable_Generic constant = make_constant_callable(Any(7));
  EXPECT_EQ(Integer(Property::create(constant).getValue(Any(1))).value(), 7);
  // A getter's error reaches the caller unchanged.
  Error failure(String("broken"));
  I_Callable_Generic failing = make_callable(1, [failure](std::span<Any const>) { return Any(failure); });
  EXPECT_TRUE(Property::create(failing).getValue(Any(1)).same_object(failure));
}

TEST(PropertyDescriptors, DeepCloneCopiesAccessorsAndAnnotations) {
  I_Callable_Generic getter = make_closure_of<Any, Any>([](Any v) { return v; }, String("get"));
  I_Callable_Generic setter = make_closure_of<void, Any, Any>([](Any, Any) {}, String("set"));
  Property p = Property::create(getter, setter);
  p.setDoc(String("Doc."));
  p.setAnnotation(String("unit"), Any("cm"));
  p.setImportance(20);
  Union<Property, Computed<Property>, Error> made = p.deepClone();
  ASSERT_FALSE(made.isError());
  Property copy(static_cast<Any const&>(made));
  EXPECT_FALSE(copy.same_object(p));
  EXPECT_FALSE(copy.getter().same_object(p.getter()));
  EXPECT_FALSE(copy.setter().same_object(p.setter()));
  EXPECT_EQ(copy.doc().u8(), "Doc.");
  EXPECT_EQ(copy.importance(), 20);
  EXPECT_EQ(String(static_cast<Any const&>(copy.annotationValue(String("unit")))).u8(), "cm");
  copy.setAnnotation(String("unit"), Any("mm"));
  EXPECT_EQ(String(static_cast<Any const&>(p.annotationValue(String("unit")))).u8(), "cm");
  EXPECT_EQ(Integer(copy.getValue(Any(3))).value(), 3);
}

TEST(PropertyDescriptors, RemoveAnnotation) {
  Property p = Property::create(documented_getter(nullptr));
  p.removeAnnotation(String("absent"));  // no table yet: nothing happens
  p.setAnnotation(String("a"), Any(1));
  EXPECT_TRUE(p.hasAnnotation(String("a")));
  p.removeAnnotation(String("a"));
  EXPECT_FALSE(p.hasAnnotation(String("a")));
  EXPECT_TRUE(p.annotationValue(String("a")).empty());
}

TEST(PropertyDescriptors, ScriptConstructorStoresWhatItIsGiven) {
  Property made = bare_property();
  I_Callable_Generic getter = documented_getter(nullptr);
  I_Callable_Generic setter = setter_of(5);  // not checked here
  EXPECT_TRUE(script(made, "__init__", getter, setter, Any("Own.")).empty());
  EXPECT_TRUE(made.getter().same_object(getter));
  EXPECT_TRUE(made.setter().same_object(setter));
  EXPECT_EQ(made.doc().u8(), "Own.");

  Property defaults = bare_property();
  I_Callable_Generic init(method_of(defaults, meta_method_untyped("__init__")));
  EXPECT_TRUE(init(defaults, getter).empty());
  EXPECT_TRUE(defaults.setter().empty());
  EXPECT_EQ(defaults.doc().u8(), "");

  Error refused = Error::cast(script(bare_property(), "__init__", Any(5), Any(), Any("")));
  ASSERT_TRUE(refused.hasError());
  EXPECT_EQ(refused.message().u8().substr(0, 27), "Expected argument of type '");
}

struct compare_row {
  char const* name;
  bool same_getter;
  bool same_setter;
  bool equal;
};

class PropertyComparison : public ::testing::TestWithParam<compare_row> {};

TEST_P(PropertyComparison, GettersThenSetters) {
  I_Callable_Generic g1 = documented_getter(nullptr), g2 = documented_getter(nullptr);
  I_Callable_Generic s1 = setter_of(2), s2 = setter_of(2);
  Property a = Property::create(g1, s1);
  a.setDoc(String("One."));
  Property b = Property::create(GetParam().same_getter ? g1 : g2, GetParam().same_setter ? s1 : s2);
  b.setDoc(String("Two."));
  b.setImportance(50);
  EXPECT_EQ(Integer(script(a, "__compare__", b)).value() == 0, GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(PropertyDescriptors, PropertyComparison,
                         ::testing::Values(compare_row{"SameAccessors", true, true, true},
                                           compare_row{"OtherGetter", false, true, false},
                                           compare_row{"OtherSetter", true, false, false},
                                           compare_row{"BothOther", false, false, false}),
                         [](::testing::TestParamInfo<compare_row> const& row) {
                           return std::string(row.param.name);
                         });

TEST(PropertyDescriptors, AValueThatIsNoPropertyIsNeverEqual) {
  Property p = Property::create(documented_getter(nullptr));
  EXPECT_NE(Integer(script(p, "__compare__", Any(1))).value(), 0);
  EXPECT_NE(Integer(script(p, "__compare__", p.getter())).value(), 0);
}

TEST(PropertyDescriptors, ScriptMembersReachTheNativeOperations) {
  I_Callable_Generic getter = make_closure_of<Any, Any>([](Any v) { return v; }, String("get"));
  getter.object()->set_doc(String("Getter doc."));
  Property p = Property::create(getter, setter_of(2));
  EXPECT_EQ(String(script_property(p, "doc")).u8(), "Getter doc.");
  EXPECT_TRUE(script_property(p, "getter").same_object(p.getter()));
  EXPECT_TRUE(script_property(p, "setter").same_object(p.setter()));
  EXPECT_EQ(Integer(script_property(p, "importance")).value(), 30);
  EXPECT_EQ(Integer(script(p, "getValue", Any(8))).value(), 8);

  script(p, "setAnnotation", Any("k"), Any(3));
  EXPECT_TRUE(Boolean(script(p, "hasAnnotation", Any("k"))).value());
  EXPECT_EQ(Integer(script(p, "annotationValue", Any("k"))).value(), 3);
  script(p, "removeAnnotation", Any("k"));
  EXPECT_FALSE(Boolean(script(p, "hasAnnotation", Any("k"))).value());

  Any copy = script(p, "clone");
  ASSERT_FALSE(Property::cast(copy).empty());
  EXPECT_TRUE(Property(copy).getter().same_object(p.getter()));
  Any deep = script(p, "deepClone");
  ASSERT_FALSE(Property::cast(deep).empty());
  EXPECT_FALSE(Property(deep).getter().same_object(p.getter()));

  Property const* doc = builtin_class(builtin::PROPERTY)->find_property(meta_property_untyped("doc"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->doc().u8(), "Description of a property.");
  Property const* getter_property =
      builtin_class(builtin::PROPERTY)->find_property(meta_property_untyped("getter"));
  ASSERT_NE(getter_property, nullptr);
  EXPECT_TRUE(getter_property->hasAnnotation(String("@examples")));
}

TEST(PropertyDescriptors, NoClassDerivesFromProperty) {
  Class_Generic property_class(builtin_class_handle(builtin::PROPERTY));
  Union<Class_Generic, Error> refused = defclass(List_Generic(
      quon::testing::list_of({Any("OwnProperty"), quon::testing::list_of({Any(9), property_class})})));
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(Error::cast(refused).message().u8(),
            "[OwnProperty] Unable to use finalized class 'Property' as parent.");
}
