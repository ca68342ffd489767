#include <gtest/gtest.h>

#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace class_instantiation_test {
namespace {

Class_Generic new_class(char const* name) {
  return Class_Generic(Any(instance_ptr{new object_value_class(String(name))}));
}

// A generic definition and its cached instantiations keep each other for the
// life of the process; the definitions of these tests stay reachable.
Class_Generic generic_class(char const* name, std::vector<String> parameters) {
  static auto* kept = new std::vector<Class_Generic>;
  Class_Generic g = new_class(name);
  g.object()->set_parameter_names_unsafe(std::move(parameters));
  kept->push_back(g);
  return g;
}

Type builtin_type(builtin which) {
  return Type(builtin_class_handle(which));
}

I_Callable_Generic returning(int v) {
  return make_callable(0, [v](std::span<Any const>) { return Any(v); });
}

Class_Generic instantiation_of(Class_Generic const& g, small_vector<Type, 2> arguments) {
  return Class_Generic(g.object()->instantiate(std::move(arguments)).unwrap());
}

std::string error_text(Any const& result) {
  return Error::cast(result).what();
}

TEST(ClassInstantiation, SharedTablesComeFromTheDefinitionAndOwnOnesStayOwn) {
  Class_Generic g = new_class("Box");
  auto* def = g.object();
  def->set_doc_unsafe(String("boxes"));
  def->add_field_unsafe(field_info(meta_field_untyped("value")));
  def->add_class_method_unsafe(meta_method_untyped("run"), def, returning(1));
  def->add_class_property_unsafe(meta_property_untyped("size"), def, Property::create(returning(2)));
  def->set_annotation(String("kind"), Any("container"));
  def->set_annotation(String("shadowed"), Any(1));
  def->set_cast_mask_flag(cast_bits::SEQUENCE);

  Class_Generic inst(Any(
      instance_ptr{def->create_instance_unsafe({builtin_type(builtin::INTEGER)}, String("Box<Integer>"))}));
  auto* cls = inst.object();
  EXPECT_EQ(cls->name().u8(), "Box<Integer>");
  EXPECT_EQ(cls->doc().u8(), "boxes");
  EXPECT_EQ(cls->tables_owner(), def);
  EXPECT_EQ(cls->parent_generic(), def);
  EXPECT_TRUE(cls->is_ancestor(def));
  EXPECT_TRUE(cls->parent_classes().back().same_object(g));
  EXPECT_EQ(cls->cast_mask() & cast_bits::SEQUENCE, cast_bits::SEQUENCE);
  EXPECT_EQ(cls->fields_count(), 1u);
  EXPECT_EQ(cls->find_field(meta_field_untyped("value")), 0);
  EXPECT_EQ(cls->parameter_count(), 0);
  ASSERT_EQ(cls->parameter_values().size(), 1u);

  // Later methods of the definition are seen at once; properties are the
  // instantiation's own copy, though the look-up reads the definition.
  def->add_class_method_unsafe(meta_method_untyped("later"), def, returning(3));
  def->add_class_property_unsafe(meta_property_untyped("late"), def, Property::create(returning(4)));
  EXPECT_NE(cls->find_method(meta_method_untyped("later")), nullptr);
  EXPECT_EQ(cls->methods().size(), 2u);
  EXPECT_EQ(cls->properties().size(), 1u);
  EXPECT_NE(cls->find_property(meta_property_untyped("late")), nullptr);

  EXPECT_EQ(cls->importance(), 30);
  def->set_importance(5);
  EXPECT_EQ(cls->importance(), 5);
  cls->set_importance(0);
  EXPECT_EQ(cls->importance(), 0);

  cls->set_annotation(String("shadowed"), Any(2));
  EXPECT_EQ(String(cls->annotation_value(String("kind"))).u8(), "container");
  EXPECT_TRUE(cls->has_annotation(String("kind")));
  HashMap<String, Any> annotations = cls->annotations();
  EXPECT_EQ(annotations.length(), 2u);
  EXPECT_EQ(Integer(annotations.get(Any("shadowed"))).value(), 2);

  int made = 0;
  def->set_type_factory_unsafe(make_callable(1, [&made](std::span<Any const>) {
    ++made;
    return Any(Type(builtin_class_handle(builtin::TYPE)));
  }));
  EXPECT_TRUE(cls->has_type_factory());
  EXPECT_EQ(Type(cls->typemask()).name().u8(), "Type");
  EXPECT_EQ(Type(cls->typemask()).name().u8(), "Type");
  EXPECT_EQ(made, 1);
  def->set_type_factory_unsafe(I_Callable_Generic());
}

TEST(ClassInstantiation, OneClassPerArgumentListWithDefaultsFillingTheTail) {
  Class_Generic pair = generic_class("Pair", {String("K"), String("V")});
  pair.object()->set_parameter_defaults({builtin_type(builtin::STRING), builtin_type(builtin::INTEGER)});
  Type integer = builtin_type(builtin::INTEGER), text = builtin_type(builtin::STRING);

  Class_Generic both = instantiation_of(pair, {integer, text});
  EXPECT_EQ(both.name().u8(), "Pair<Integer, String>");
  EXPECT_TRUE(instantiation_of(pair, {integer, text}).same_object(both));
  EXPECT_FALSE(instantiation_of(pair, {text, text}).same_object(both));
  EXPECT_TRUE(instantiation_of(pair, {integer}).same_object(instantiation_of(pair, {integer, integer})));
  EXPECT_TRUE(instantiation_of(pair, {}).same_object(instantiation_of(pair, {text, integer})));
  EXPECT_EQ(pair.object()->instantiations().size(), 4u);

  Class_Generic single = generic_class("Single", {String("T")});
  EXPECT_EQ(error_text(single.object()->instantiate({integer, text})), "Parameters count mismatch: Single.");
  Class_Generic plain = new_class("Plain");
  EXPECT_EQ(error_text(plain.object()->instantiate({integer})),
            "Must be called for generic classes only: Plain.");
  // A definition without parameter names takes any number of arguments.
  EXPECT_FALSE(generic_class("Variadic", {}).object()->instantiate({integer, text, integer}).isError());
}

TEST(ClassInstantiation, ARefusingValidatorLeavesTheCacheAlone) {
  Class_Generic g = generic_class("Checked", {String("T")});
  int calls = 0;
  g.object()->add_validator_unsafe(make_callable(1, [&calls](std::span<Any const> args) {
    ++calls;
    if (Class_Generic(args[0]).name().u8() == "Checked<String>") return Any(Error(String("no strings")));
    return Any();
  }));
  EXPECT_EQ(error_text(g.object()->instantiate({builtin_type(builtin::STRING)})), "no strings");
  EXPECT_TRUE(g.object()->instantiations().empty());
  EXPECT_FALSE(g.object()->instantiate({builtin_type(builtin::INTEGER)}).isError());
  EXPECT_TRUE(g.object()->instantiate_unsafe({builtin_type(builtin::STRING)}).object() != nullptr);
  EXPECT_EQ(g.object()->instantiations().size(), 2u);
  EXPECT_EQ(calls, 3);
}

TEST(ClassInstantiation, GenericParentsAreInstantiatedThroughTheirMappings) {
  Class_Generic base = generic_class("Base", {String("A"), String("B")});
  base.object()->set_field_initializer_unsafe(meta_field_untyped("none"), returning(0));  // no such field
  base.object()->add_field_unsafe(field_info(meta_field_untyped("a")));
  base.object()->set_field_initializer_unsafe(meta_field_untyped("a"), returning(1));

  Class_Generic derived = generic_class("Derived", {String("X"), String("Y")});
  derived.object()->add_field_unsafe(field_info(meta_field_untyped("a")));
  I_Callable_Generic reverse = make_callable(1, [](std::span<Any const> args) {
    auto items = static_cast<object_value_list*>(args[0].get())->copy_items_unsafe();
    auto* reversed = new object_value_list(Type(), {});
    for (unsigned i = items.size(); i-- > 0;) reversed->append(items[i]);
    return Any(instance_ptr{reversed});
  });
  derived.object()->instantiation_data_unsafe().emplace(base, Union<I_Callable<List<Type>>, None>(reverse));

  Type integer = builtin_type(builtin::INTEGER), text = builtin_type(builtin::STRING);
  Class_Generic made = instantiation_of(derived, {integer, text});
  Class_Generic parent = instantiation_of(base, {text, integer});
  EXPECT_TRUE(made.object()->is_ancestor(parent.object()));
  EXPECT_TRUE(made.object()->is_ancestor(derived.object()));
  ASSERT_EQ(made.object()->fields_initializers().size(), 1u);
  EXPECT_EQ(made.object()->fields_initializers()[0].slot, 0u);

  Class_Generic failing = generic_class("Failing", {String("T")});
  failing.object()->instantiation_data_unsafe().emplace(
      base, Union<I_Callable<List<Type>>, None>(
                make_callable(1, [](std::span<Any const>) { return Any(Error(String("bad mapping"))); })));
  EXPECT_EQ(error_text(failing.object()->instantiate({integer})), "bad mapping");
  EXPECT_TRUE(failing.object()->instantiations().empty());
}

TEST(ClassInstantiation, GenericParentsLeadingBackToTheirDefinitionAreRefused) {
  Class_Generic a = generic_class("Ping", {String("T")});
  Class_Generic b = generic_class("Pong", {String("T")});
  a.object()->instantiation_data_unsafe().emplace(b, Union<I_Callable<List<Type>>, None>());
  b.object()->instantiation_data_unsafe().emplace(a, Union<I_Callable<List<Type>>, None>());
  EXPECT_EQ(error_text(a.object()->instantiate({builtin_type(builtin::INTEGER)})),
            "[Ping] Cyclic generic parents.");
  EXPECT_TRUE(a.object()->instantiations().empty());
  EXPECT_TRUE(b.object()->instantiations().empty());
}

}  // namespace
}  // namespace class_instantiation_test
