#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/generic_class.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace class_script_test {
namespace {

std::string error_text(Any const& result) {
  Error e = Error::cast(unwrap(result));
  return e.hasError() ? std::string(e.message().u8()) : std::string();
}

Class_Generic kept(Class_Generic cls) {
  static auto* all = new std::vector<Class_Generic>;
  all->push_back(cls);
  return cls;
}

// A script's call of a member of a class object: the class is the instance.
Any call_member(Any const& owner, char const* name, std::vector<Any> const& arguments) {
  Union<I_Callable_Generic, None> found = method_of(owner, meta_method_untyped(name));
  if (found.empty()) {
    ADD_FAILURE() << "no member " << name;
    return Any();
  }
  small_vector<Any, 6> items;
  items.push_back(owner);
  for (Any const& a : arguments) items.push_back(a);
  return unwrap(
      I_Callable_Generic(static_cast<Any const&>(found)).callWith(List_Generic::create(std::move(items))));
}

Any read_property(Any const& owner, char const* name) {
  return unwrap(property_value_impl(owner, meta_property_untyped(name)));
}

std::vector<std::string> class_names(Any const& list) {
  std::vector<std::string> names;
  for (Any const& item : List_Generic(list).copyAndLoadItems())
    names.emplace_back(item.empty() ? "" : Class_Generic(item).name().u8());
  return names;
}

// Base has a method "size" and the field "x"; Derived overrides "size" and
// takes (self, a, b = 1) in its initializer.
struct family {
  Class_Generic base, derived;
};

family const& classes() {
  static family const* f = [] {
    auto* made = new family;
    made->base =
        kept(define({Any("ScriptBase"),
                     list_of({Any(10), class_builder_base::field_entry(String("x"), Integer::getType())}),
                     list_of({Any(18), named("size", 1, 1)})}));
    I_Callable_Generic init = named("__init__", 3);
    init.object()->set_signature(String("self, a, b = 1"));
    init.object()->set_defaults(std::vector<Any>{Any(1)});
    made->derived =
        kept(define({Any("ScriptDerived"), list_of({Any(9), made->base}),
                     list_of({Any(23), made->base, named("size", 1, 2)}), list_of({Any(18), init})}));
    return made;
  }();
  return *f;
}

TEST(ClassScript, TheClassOfClassesIsAnAbstractGeneric) {
  Class_Generic const& cls = Class_Generic::getClass();
  EXPECT_EQ(Generic_Generic(Class_Generic::getClass()).nameWithParameters().u8(), "Class<R>");
  EXPECT_TRUE(cls.isAbstract());
  Union<I_Callable_Generic, None> init = cls.definedAbstractMethod(meta_method_untyped("__init__"));
  ASSERT_FALSE(init.empty());
  small_vector<Any, 6> init_parameters =
      I_Callable_Generic(static_cast<Any const&>(init)).signature().parameter_items();
  ASSERT_EQ(init_parameters.size(), 1u);
  EXPECT_EQ(Parameter(init_parameters[0]).name().u8(), "self");
  EXPECT_TRUE(cls.definedMethod(meta_method_untyped("__init__")).empty());
  EXPECT_EQ(class_names(cls.parentClasses()),
            (std::vector<std::string>{"I_HasDoc", "I_HasName", "I_Callable", "I_Immutable"}));
  EXPECT_EQ(cls.object()->doc().u8(),
            "Instances of the 'Class' represent classes and interfaces in a running application.");
  EXPECT_EQ(error_text(cls.allocateInstance()), "Unable to allocate instance of generic.");
  // A class object is still a value of the class of classes.
  EXPECT_TRUE(Class_Generic::getType().matches(classes().base));

  // Each instantiation takes the callable interface of the same argument.
  Any integers = unwrap(Class_Generic::getClass().instantiate(Integer::getType()));
  ASSERT_EQ(error_text(integers), "");
  EXPECT_TRUE(Class_Generic(integers).isAncestor(I_Callable<Integer>::getClass()));
  EXPECT_TRUE(Class_Generic(integers).isAbstract());
}

TEST(ClassScript, GenericIsAnAbstractFinalClassOfClasses) {
  Class_Generic const& generic = Generic_Generic::getClass();
  EXPECT_TRUE(generic.isAbstract());
  EXPECT_TRUE(generic.isFinalized());
  EXPECT_TRUE(generic.isAncestor(Class_Generic::getClass()));
  // Its own members stand in for those of the class of classes.
  Union<Class_Generic, None> call = generic.definingClassOfMethod(meta_method_untyped("call"));
  EXPECT_TRUE(call.same_object(generic));
  EXPECT_TRUE(
      generic.originClassOfMethod(meta_method_untyped("call")).same_object(I_Callable_Generic::getClass()));
  EXPECT_TRUE(generic.definingClassOfProperty(meta_property_untyped("signature")).same_object(generic));
  EXPECT_TRUE(generic.definingClassOfProperty(meta_property_untyped("ancestors"))
                  .same_object(Class_Generic::getClass()));
  // Generic<X> takes Class<X> as a parent.
  Any integers = unwrap(Generic_Generic::getClass().instantiate(Integer::getType()));
  ASSERT_EQ(error_text(integers), "");
  Any classes_of_integers = unwrap(Class_Generic::getClass().instantiate(Integer::getType()));
  EXPECT_TRUE(Class_Generic(integers).isAncestor(Class_Generic(classes_of_integers)));
}

TEST(ClassScript, MethodsAnswerAsTheHandleDoes) {
  family const& f = classes();
  Generic_Generic list(List_Generic::getClass());
  struct row {
    char const* name;
    char const* method;
    std::vector<Any> arguments;
    Any expected;  // compared by identity; empty: None
  };
  row const rows[] = {
      {"AncestorOfItself", "isAncestor", {f.derived}, Any(true)},
      {"AncestorBase", "isAncestor", {f.base}, Any(true)},
      {"NotAncestor", "isAncestor", {Class_Generic::getClass()}, Any(false)},
      {"DefiningMethod", "definingClassOfMethod", {String("size")}, f.derived},
      {"OriginMethod", "originClassOfMethod", {String("size")}, f.base},
      {"OriginField", "originClassOfField", {String("x")}, f.base},
      {"DefiningField", "definingClassOfField", {String("x")}, f.base},
      {"AbsentMethod", "definedMethod", {String("absent")}, Any()},
      {"AbsentAbstract", "definedAbstractMethod", {String("size")}, Any()},
      {"AbsentProperty", "definedProperty", {String("absent")}, Any()},
      {"AbsentAnnotation", "annotationValue", {String("absent")}, Any()},
      {"NoAnnotation", "hasAnnotation", {String("absent")}, Any(false)},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Any answer = call_member(f.derived, r.method, r.arguments);
    EXPECT_EQ(error_text(answer), "");
    if (r.expected.empty())
      EXPECT_TRUE(answer.empty() || answer.is_kind(ObjectType::NONE));
    else
      EXPECT_TRUE(answer.same_object(r.expected) || answer == r.expected);
  }
  Any method = call_member(f.derived, "definedMethod", {String("size")});
  EXPECT_EQ(I_Callable_Generic(method)(), Any(2));
  EXPECT_EQ(error_text(call_member(f.derived, "parametersOf", {list})),
            "[ScriptDerived] Unable to find the generic in ancestors list: List.");
  Any strings = List<String>::getClass();
  Any parameters = call_member(strings, "parametersOf", {list});
  ASSERT_EQ(error_text(parameters), "");
  EXPECT_TRUE(List_Generic(parameters).at(0) == Any(String::getType()));
  // A name that is no text and a class that is no class are refused.
  EXPECT_NE(error_text(call_member(f.derived, "isAncestor", {Any(3)})), "");
  EXPECT_NE(error_text(call_member(f.derived, "parametersOf", {f.base})), "");
  Any instance = call_member(f.base, "allocateInstance", {});
  ASSERT_EQ(error_text(instance), "");
  EXPECT_TRUE(kind_of(instance, f.base));
  EXPECT_TRUE(call_member(f.base, "coerce", {instance}).same_object(instance));
}

TEST(ClassScript, AnnotationsAndCallsThroughMembers) {
  Class_Generic cls = kept(define({Any("ScriptAnnotated")}));
  EXPECT_EQ(error_text(call_member(cls, "setAnnotation", {String("tag"), Any(7)})), "");
  EXPECT_EQ(call_member(cls, "hasAnnotation", {String("tag")}), Any(true));
  EXPECT_EQ(call_member(cls, "annotationValue", {String("tag")}), Any(7));
  call_member(cls, "removeAnnotation", {String("tag")});
  EXPECT_EQ(call_member(cls, "hasAnnotation", {String("tag")}), Any(false));

  // Calling takes the class and any number of values.
  Union<I_Callable_Generic, None> call = Class_Generic::getClass().definedMethod(meta_method_untyped("call"));
  ASSERT_FALSE(call.empty());
  Signature call_signature = I_Callable_Generic(static_cast<Any const&>(call)).signature();
  ASSERT_FALSE(call_signature.empty());
  EXPECT_EQ(call_signature.parameter_items().size(), 2u);
  EXPECT_TRUE(call_signature.hasVariadicParameters());

  Any made = call_member(cls, "call", {});
  ASSERT_EQ(error_text(made), "");
  EXPECT_TRUE(kind_of(made, cls));
  Any from_list = call_member(cls, "callWith", {List_Generic::create(small_vector<Any, 6>())});
  ASSERT_EQ(error_text(from_list), "");
  EXPECT_TRUE(kind_of(from_list, cls));
  EXPECT_NE(error_text(call_member(cls, "callWith", {Any(5)})), "");
}

TEST(ClassScript, PropertiesAnswerAsTheHandleDoes) {
  family const& f = classes();
  EXPECT_EQ(String(read_property(f.derived, "name")).u8(), "ScriptDerived");
  EXPECT_EQ(read_property(f.derived, "isIndependent"), Any(true));
  EXPECT_EQ(read_property(f.derived, "isAbstract"), Any(false));
  EXPECT_EQ(read_property(f.derived, "isFinalized"), Any(false));
  EXPECT_EQ(read_property(f.derived, "parameterCount"), Any(2));
  EXPECT_EQ(read_property(f.derived, "requiredParameterCount"), Any(1));
  EXPECT_EQ(read_property(f.derived, "hasVariadicParameters"), Any(false));
  Signature signature(read_property(f.derived, "signature"));
  ASSERT_EQ(signature.parameter_items().size(), 2u);
  EXPECT_EQ(Parameter(signature.parameter_items()[0]).name().u8(), "a");
  ASSERT_EQ(signature.default_items().size(), 1u);
  EXPECT_EQ(signature.default_items()[0], Any(1));
  EXPECT_EQ(signature.parameter_type_items().size(), 0u);
  // The class's own signature keeps its parameter types for the calls.
  EXPECT_EQ(f.derived.signature().parameter_type_items().size(), 2u);
  EXPECT_TRUE(Type(read_property(f.derived, "resultType")) == Type(f.derived));
  EXPECT_EQ(class_names(read_property(f.derived, "parentClasses")), std::vector<std::string>{"ScriptBase"});
  EXPECT_EQ(class_names(read_property(f.base, "childClasses")), std::vector<std::string>{"ScriptDerived"});
  EXPECT_EQ(List_Generic(read_property(f.derived, "parameters")).length(), 0u);
  EXPECT_TRUE(read_property(f.derived, "genericDefinition").empty() ||
              read_property(f.derived, "genericDefinition").is_kind(ObjectType::NONE));
  EXPECT_TRUE(
      read_property(List<String>::getClass(), "genericDefinition").same_object(List_Generic::getClass()));
  EXPECT_TRUE(HashMap_Generic(read_property(f.derived, "definedMethods")).object()->contains(String("size")));
  EXPECT_TRUE(HashMap_Generic(read_property(f.derived, "definedFields")).object()->contains(String("x")));

  Class_Generic placed = kept(define({Any("ScriptPlaced")}));
  Any context = String("somewhere");
  EXPECT_EQ(error_text(set_property_value_impl(placed, meta_property_untyped("declaringContext"), context)),
            "");
  EXPECT_TRUE(read_property(placed, "declaringContext") == context);
  // The read-only ones refuse a value.
  EXPECT_NE(error_text(set_property_value_impl(placed, meta_property_untyped("name"), String("other"))), "");
}

// A generic definition is a value of "Generic<R>", whose members answer for
// it; an instantiation and a plain class are values of the class of classes
// instantiated for their instances.
TEST(ClassScript, GenericDefinitionsAnswerThroughTheirOwnClass) {
  Any list = List_Generic::getClass();
  struct row {
    char const* name;
    Any value;
    Any expected_class;  // empty: Class<the value's instances>
  };
  row const rows[] = {
      {"Definition", list, Generic_Generic::getClass()},
      {"Instantiation", List<String>::getClass(), Any()},
      {"Plain", classes().base, Any()},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    // Looking a member up makes sure both classes have theirs.
    read_property(r.value, "name");
    Class_Generic own = class_of(r.value);
    if (!r.expected_class.empty()) {
      EXPECT_TRUE(own.same_object(r.expected_class));
    } else {
      ASSERT_FALSE(own.empty());
      EXPECT_EQ(own.object()->parent_generic(), Class_Generic::getClass().object());
      ASSERT_EQ(own.object()->parameter_values().size(), 1u);
      EXPECT_TRUE(own.object()->parameter_values()[0].same_object(Type(Class_Generic(r.value))));
    }
    EXPECT_TRUE(Class_Generic::getType().matches(r.value));
  }
  EXPECT_EQ(String(read_property(list, "nameWithParameters")).u8(), "List<T>");
  EXPECT_EQ(read_property(list, "parameterCount"), Any(1));
  EXPECT_EQ(read_property(list, "hasVariadicParameters"), Any(false));
  EXPECT_EQ(read_property(Tuple_Generic::getClass(), "hasVariadicParameters"), Any(true));
  EXPECT_TRUE(call_member(list, "call", {String::getType()}).same_object(List<String>::getClass()));
  // The members of the class of classes stay within reach.
  EXPECT_EQ(call_member(list, "isAncestor", {list}), Any(true));
}

}  // namespace
}  // namespace class_script_test
