#include <gtest/gtest.h>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;
using quon::testing::new_class;
using quon::testing::returning;

TEST(ClassObject, FreshClassDefaults) {
  Class_Generic c = new_class("Fresh");
  auto* cls = c.object();
  EXPECT_EQ(cls->type(), ObjectType::CLASS);
  EXPECT_EQ(cls->importance(), 30);
  cls->set_importance(0);
  EXPECT_EQ(cls->importance(), 0);
  EXPECT_EQ(cls->find_field(meta_field_untyped("nothing")), -1);
  EXPECT_EQ(cls->defining_class_of_field(meta_field_untyped("nothing")), nullptr);
  EXPECT_FALSE(cls->is_ancestor(builtin_class(builtin::ERROR)));
  EXPECT_FALSE(cls->is_abstract());
  EXPECT_TRUE(cls->typemask().empty());
}

TEST(ClassObject, AddingKeepsTheFirstEntryAndPatchingReplaces) {
  Class_Generic c = new_class("Adder");
  auto* cls = c.object();
  meta_method_untyped run("run");
  I_Callable_Generic first = returning(1);
  cls->add_class_method_unsafe(run, cls, first);
  cls->add_class_method_unsafe(run, builtin_class(builtin::ERROR), returning(2));
  EXPECT_TRUE(cls->find_method(run)->same_object(first));
  EXPECT_EQ(cls->defining_class_of_method(run), cls);
  cls->patch_method_unsafe(run, returning(3));
  EXPECT_EQ(Integer((*cls->find_method(run))()).value(), 3);
  cls->patch_method_unsafe(meta_method_untyped("absent"), returning(4));
  EXPECT_EQ(cls->find_method(meta_method_untyped("absent")), nullptr);

  I_Callable_Generic abstract_first = returning(5);
  cls->add_abstract_method_unsafe(run, abstract_first);
  cls->add_abstract_method_unsafe(run, returning(6));
  EXPECT_TRUE(cls->find_abstract_method(run)->same_object(abstract_first));
  EXPECT_TRUE(cls->is_abstract());
  cls->remove_abstract_method_unsafe(run);
  EXPECT_FALSE(cls->is_abstract());
}

TEST(ClassObject, PropertiesRecordGetterAndSetter) {
  Class_Generic c = new_class("Props");
  auto* cls = c.object();
  meta_property_untyped size("size");
  cls->add_class_property_unsafe(size, cls, Property::create(returning(1), returning(0)));
  ASSERT_NE(cls->find_property_getter(size), nullptr);
  ASSERT_NE(cls->find_property_setter(size), nullptr);
  cls->patch_property_unsafe(size, Property::create(returning(2)));
  EXPECT_EQ(cls->find_property_setter(size), nullptr);
  EXPECT_EQ(Integer(cls->find_property_getter(size)->callable()).value(), 2);
}

TEST(ClassObject, ParentsMergeCastMasksAndChildrenUnregisterOnDestruction) {
  Class_Generic parent = new_class("Parent");
  parent.object()->set_cast_mask_flag(cast_bits::SEQUENCE);
  {
    Class_Generic child = new_class("Child");
    child.object()->add_parent_unsafe(parent);
    parent.object()->add_child(child.object());
    EXPECT_TRUE(child.object()->is_ancestor(parent.object()));
    EXPECT_EQ(child.object()->cast_mask() & cast_bits::SEQUENCE, cast_bits::SEQUENCE);
    auto kids = parent.object()->children();
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_TRUE(kids[0].same_object(child));
  }
  EXPECT_EQ(parent.object()->children().size(), 0u);
}

TEST(ClassObject, ParameterNamesSetTheCount) {
  Class_Generic c = new_class("Generic");
  c.object()->set_parameter_names_unsafe({});
  EXPECT_EQ(c.object()->parameter_count(), -1);
  c.object()->set_parameter_names_unsafe({String("K"), String("V"), String("X")});
  EXPECT_EQ(c.object()->parameter_count(), 3);
}

TEST(ClassObject, AnnotationsWithEmptyValuesReadAsNone) {
  Class_Generic c = new_class("Annotated");
  c.object()->set_annotation(String("empty"), Any());
  c.object()->set_annotation(String("full"), Any(1));
  EXPECT_TRUE(c.object()->has_annotation(String("empty")));
  EXPECT_TRUE(c.object()->annotation_value(String("empty")).empty());
  EXPECT_EQ(Integer(c.object()->annotation_value(String("full"))).value(), 1);
  EXPECT_FALSE(c.object()->has_annotation(String("absent")));
}

TEST(ClassObject, TypeFactoryRunsOnceAndFieldTypesResolveLazily) {
  Class_Generic c = new_class("Typed");
  int calls = 0;
  c.object()->set_type_factory_unsafe(make_callable(1, [&calls](std::span<Any const>) {
    ++calls;
    return Any(Type::getType());
  }));
  Any mask = c.object()->typemask();
  EXPECT_TRUE(mask.same_object(Type::getType()));
  EXPECT_TRUE(c.object()->typemask().same_object(Type::getType()));
  EXPECT_EQ(calls, 1);
  c.object()->set_typemask(Any());  // break the class's cycle with itself

  field_info f(meta_field_untyped("amount"));
  f.set_type_spec(Any("Integer"));
  unsigned slot = c.object()->add_field_unsafe(std::move(f));
  EXPECT_EQ(c.object()->find_field(meta_field_untyped("amount")), static_cast<int>(slot));
  EXPECT_EQ(c.object()->defining_class_of_field(meta_field_untyped("amount")), c.object());
  EXPECT_EQ(Type(c.object()->field_type(slot)).name().u8(), "Integer");
  EXPECT_THROW(c.object()->field_type(slot + 1), std::out_of_range);
}

TEST(ClassObject, InstancesHaveOneSlotPerField) {
  Class_Generic c = new_class("Point");
  c.object()->add_field_unsafe(field_info(meta_field_untyped("x")));
  c.object()->add_field_unsafe(field_info(meta_field_untyped("y")));
  Any p{instance_ptr{object_value_instance::create(c.object())}};
  auto* inst = static_cast<object_value_instance*>(p.get());
  EXPECT_EQ(inst->slot_count(), 2u);
  EXPECT_TRUE(inst->raw_field_unsafe(1).empty());
  Any big(1000);
  inst->set_raw_field_unsafe(1, big);
  EXPECT_EQ(big.get()->strong_count(), 2);
  inst->set_raw_field_unsafe(1, Any(2));
  EXPECT_EQ(big.get()->strong_count(), 1);
  EXPECT_EQ(Integer(inst->raw_field_unsafe(1)).value(), 2);
  EXPECT_TRUE(class_of(p).same_object(c));
  EXPECT_EQ(class_of(Any(1)).name().u8(), "Integer");
}

TEST(ClassObject, FieldMarksFillTheirTables) {
  Class_Generic c = new_class("Row");
  auto* cls = c.object();
  field_marks id_marks;
  id_marks.indexed = id_marks.persistent = true;
  id_marks.fixed_index = 7;
  field_marks cache_marks;
  cache_marks.local = cache_marks.versioned = true;
  meta_field_untyped id("id"), cache("cache");
  EXPECT_EQ(cls->add_field_unsafe(field_info(id), id_marks), 0);
  EXPECT_EQ(cls->add_field_unsafe(field_info(cache), cache_marks), 1);
  EXPECT_EQ(cls->add_field_unsafe(field_info(id)), -1);  // a key is one field
  EXPECT_EQ(cls->fields_count(), 2u);
  EXPECT_EQ(cls->fields().size(), 2u);
  EXPECT_EQ(cls->fields_indexes().at(cache), 1u);
  EXPECT_EQ(cls->fields_fixed().at(id), 7u);
  EXPECT_EQ(cls->fields_fixed().count(cache), 0u);
  EXPECT_TRUE(cls->fields_indexed().count(id) && cls->fields_persistent().count(id));
  EXPECT_TRUE(cls->fields_local().count(cache) && cls->fields_versioned().count(cache));
  EXPECT_FALSE(cls->fields_local().count(id) || cls->fields_indexed().count(cache));
  EXPECT_EQ(cls->fields_methods_getters().size(), 2u);
  EXPECT_EQ(cls->fields_properties_getters().size(), 2u);
}

TEST(ClassObject, FieldTypesResolveOnceAndFailuresRetry) {
  Class_Generic c = new_class("Typed");
  auto* cls = c.object();
  int calls = 0;
  struct Case {
    char const* field;
    Any spec;
    char const* resolved;  // null: no type
  } cases[] = {
      {"text", Any("String"), "String"},
      {"made",
       make_callable(
           0, [&calls](std::span<Any const>) { return ++calls, Any(builtin_class_handle(builtin::FLOAT)); }),
       "Float"},
      {"unknown", Any("NoSuchType"), nullptr},
      {"failing", make_callable(0, [](std::span<Any const>) { return Any(3); }), nullptr},
      {"untyped", Any(), nullptr},
  };
  for (auto const& k : cases) {
    field_info f{meta_field_untyped(k.field)};
    f.set_type_spec(k.spec);
    int slot = cls->add_field_unsafe(std::move(f));
    for (int round = 0; round < 2; ++round) {
      Union<Type, None> type = cls->field_type(static_cast<unsigned>(slot));
      if (!k.resolved) {
        EXPECT_TRUE(type.isNone()) << k.field;
        // The declared type stays for the next attempt.
        EXPECT_TRUE(cls->fields_raw().fields_types[slot].same_object(k.spec)) << k.field;
        continue;
      }
      EXPECT_EQ(Type(type).name().u8(), k.resolved) << k.field;
      EXPECT_TRUE(is_type_value(cls->fields_raw().fields_types[slot])) << k.field;
    }
  }
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(cls->field_type(static_cast<unsigned>(std::size(cases))), std::out_of_range);

  // Collecting again takes the records' declared types afresh.
  cls->fields_unsafe()[0].set_type_spec(Any("Integer"));
  cls->collect_field_types();
  EXPECT_EQ(cls->fields_raw().fields_types.size(), std::size(cases));
  EXPECT_EQ(Type(cls->field_type(0)).name().u8(), "Integer");
}

TEST(ClassObject, FieldInitializersAreReplacedPerSlot) {
  Class_Generic c = new_class("Defaults");
  auto* cls = c.object();
  meta_field_untyped a("a"), b("b");
  cls->add_field_unsafe(field_info(a));
  cls->add_field_unsafe(field_info(b));
  I_Callable_Generic needs_self = make_callable(1, [](std::span<Any const>) { return Any(1); });
  I_Callable_Generic defaulted = make_callable(1, [](std::span<Any const>) { return Any(2); });
  defaulted.object()->set_defaults({Any(0)});

  cls->set_field_initializer_unsafe(meta_field_untyped("nofield"), returning(0));
  EXPECT_TRUE(cls->fields_initializers().empty());
  cls->set_field_initializer_unsafe(b, needs_self);
  cls->set_field_initializer_unsafe(a, returning(0));
  ASSERT_EQ(cls->fields_initializers().size(), 2u);
  EXPECT_EQ(cls->fields_initializers()[0].slot, 1u);
  EXPECT_FALSE(cls->fields_initializers()[0].call_without_arguments);
  EXPECT_TRUE(cls->fields_initializers()[1].call_without_arguments);
  cls->set_field_initializer_unsafe(b, defaulted);
  ASSERT_EQ(cls->fields_initializers().size(), 2u);
  EXPECT_TRUE(cls->fields_initializers()[0].initializer.same_object(defaulted));
  EXPECT_TRUE(cls->fields_initializers()[0].call_without_arguments);
  EXPECT_TRUE(object_value_class::accepts_no_arguments(I_Callable_Generic(Any(c))));
}

TEST(ClassObject, AnnotationsAsAMapAndUnderTheGuard) {
  Class_Generic c = new_class("Annotated");
  c.object()->set_annotation(String("empty"), Any());
  c.object()->set_annotation(String("size"), Any(4));
  {
    auto guard = c.object()->annotations_unsafe();
    guard->emplace(String("added"), Any(5));
  }
  HashMap<String, Any> map = c.object()->annotations();
  EXPECT_EQ(map.length(), 3u);
  EXPECT_EQ(Integer(map.get(Any("size"))).value(), 4);
  EXPECT_EQ(Integer(map.get(Any(u"added"))).value(), 5);
  EXPECT_EQ(Type(map.object()->keys_type_unsafe()).name().u8(), "String");
  EXPECT_TRUE(map.object()->values_type_unsafe().empty());
  // The map is a copy: later changes of the class do not show in it.
  c.object()->set_annotation(String("late"), Any(6));
  EXPECT_TRUE(map.get(Any("late")).empty());
}

TEST(ClassObject, DeclaringContextIsHeldWeakly) {
  Class_Generic c = new_class("Inner");
  EXPECT_TRUE(c.object()->declaring_context().empty());
  {
    Class_Generic outer = new_class("Outer");
    c.object()->set_declaring_context(outer);
    EXPECT_TRUE(c.object()->declaring_context().same_object(outer));
    EXPECT_EQ(outer.get()->strong_count(), 1);
  }
  EXPECT_TRUE(c.object()->declaring_context().empty());
  Any module = Any("module");
  c.object()->set_declaring_context(WeakRef_Generic(module));
  EXPECT_TRUE(c.object()->declaring_context().same_object(module));
  c.object()->set_declaring_context(Any());
  EXPECT_TRUE(c.object()->declaring_context().empty());
}

TEST(ClassObject, SlotsBeyondTheInstanceAreRefused) {
  Class_Generic c = new_class("One");
  c.object()->add_field_unsafe(field_info(meta_field_untyped("only")));
  Any p{instance_ptr{object_value_instance::create(c.object())}};
  auto* inst = static_cast<object_value_instance*>(p.get());
  inst->set_raw_field_unsafe(5, Any(1));
  EXPECT_TRUE(inst->raw_field_unsafe(5).empty());
  EXPECT_TRUE(inst->raw_field_unsafe(0).empty());
}
