#include <gtest/gtest.h>

#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/callables/object_value_getter_field.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;
using quon::testing::new_class;
using quon::testing::returning;

namespace {

I_Callable_Generic abstract_method() {
  return I_Callable_Generic(Any(instance_ptr{new object_value_callable_abstract(nullptr)}));
}

I_Callable_Generic field_getter(char const* field) {
  return I_Callable_Generic(Any(instance_ptr{new object_value_getter_field_base(meta_field_untyped(field))}));
}

void add_method(object_value_class* cls, char const* name, I_Callable_Generic fn) {
  cls->add_class_method_unsafe(meta_method_untyped(name), cls, std::move(fn));
}

void add_property(object_value_class* cls, char const* name, I_Callable_Generic getter) {
  cls->add_class_property_unsafe(meta_property_untyped(name), cls, Property::create(std::move(getter)));
}

meta_method_untyped all_methods() {
  return meta_method_untyped("");
}
meta_property_untyped all_properties() {
  return meta_property_untyped("");
}

}  // namespace

TEST(ClassCaches, MethodEntriesPointAtImplementationsOnly) {
  Class_Generic c = new_class("Seq");
  auto* cls = c.object();
  add_method(cls, "append", returning(1));
  add_method(cls, "__init__", returning(2));
  add_method(cls, "clear", abstract_method());
  add_method(cls, "__tryFrom__", returning(3));
  EXPECT_EQ(cls->methods_raw()[raw_method::APPEND], nullptr);  // adding leaves the caches alone
  cls->cache_methods(all_methods());
  ASSERT_NE(cls->methods_raw()[raw_method::APPEND], nullptr);
  EXPECT_EQ(Integer((*cls->methods_raw()[raw_method::APPEND])()).value(), 1);
  EXPECT_EQ(Integer((*cls->methods_raw()[raw_method::INIT])()).value(), 2);
  EXPECT_EQ(Integer((*cls->methods_raw()[raw_method::TRY_FROM])()).value(), 3);
  EXPECT_EQ(cls->methods_raw()[raw_method::CLEAR], nullptr);
  EXPECT_EQ(cls->methods_raw()[raw_method::AT], nullptr);

  // Patching follows the table; an abstract replacement is not cached.
  cls->patch_method_unsafe(meta_method_untyped("append"), returning(4));
  EXPECT_EQ(Integer((*cls->methods_raw()[raw_method::APPEND])()).value(), 4);
  cls->patch_method_unsafe(meta_method_untyped("append"), abstract_method());
  EXPECT_EQ(cls->methods_raw()[raw_method::APPEND], nullptr);
  cls->patch_method_unsafe(meta_method_untyped("clear"), returning(5));
  EXPECT_EQ(Integer((*cls->methods_raw()[raw_method::CLEAR])()).value(), 5);
}

TEST(ClassCaches, DynamicResolutionLeavesTheInterfaceGroupEmpty) {
  struct Case {
    char const* what;
    bool method_resolver;
    bool class_property;
  } cases[] = {{"__method__", true, false}, {"__class__", false, true}};
  for (auto const& c : cases) {
    Class_Generic k = new_class("Dynamic");
    auto* cls = k.object();
    add_method(cls, "append", returning(1));
    add_method(cls, "__compare__", returning(2));
    add_property(cls, "name", returning(3));
    add_property(cls, "__hash__", returning(4));
    cls->cache_methods(all_methods());
    cls->cache_properties(all_properties());
    ASSERT_NE(cls->methods_raw()[raw_method::APPEND], nullptr) << c.what;
    ASSERT_FALSE(cls->properties_raw()[raw_property::NAME].empty()) << c.what;

    if (c.method_resolver) {
      add_method(cls, "__method__", returning(0));
      cls->cache_methods(meta_method_untyped("__method__"));
    }
    if (c.class_property) add_property(cls, "__class__", returning(0));
    cls->cache_methods(all_methods());
    cls->cache_properties(all_properties());
    EXPECT_EQ(cls->methods_raw()[raw_method::APPEND], nullptr) << c.what;
    EXPECT_NE(cls->methods_raw()[raw_method::COMPARE], nullptr) << c.what;
    EXPECT_TRUE(cls->properties_raw()[raw_property::NAME].empty()) << c.what;
    EXPECT_FALSE(cls->properties_raw()[raw_property::HASH].empty()) << c.what;
  }
}

TEST(ClassCaches, PropertyGettersAreCopiedAndFollowPatches) {
  Class_Generic c = new_class("Sized");
  auto* cls = c.object();
  add_property(cls, "__len__", returning(3));
  add_property(cls, "resultType", abstract_method());
  cls->cache_properties(meta_property_untyped("__len__"));
  EXPECT_EQ(Integer(cls->properties_raw()[raw_property::LEN]()).value(), 3);
  cls->cache_properties(all_properties());
  EXPECT_TRUE(cls->properties_raw()[raw_property::RESULT_TYPE].empty());
  cls->patch_property_unsafe(meta_property_untyped("__len__"), Property::create(returning(8)));
  EXPECT_EQ(Integer(cls->properties_raw()[raw_property::LEN]()).value(), 8);
}

TEST(ClassCaches, ItemsSlotUnlessFieldAccessIsOverridden) {
  Class_Generic c = new_class("ListLike");
  auto* cls = c.object();
  EXPECT_EQ(cls->fields_raw().items_slot, -1);
  cls->add_field_unsafe(field_info(meta_field_untyped("size")));
  cls->add_field_unsafe(field_info(meta_field_untyped("_items")));
  cls->cache_fields();
  EXPECT_EQ(cls->fields_raw().items_slot, 1);

  Class_Generic d = new_class("Custom");
  d.object()->add_field_unsafe(field_info(meta_field_untyped("_items")));
  add_method(d.object(), "__fieldValue__", returning(0));
  d.object()->cache_methods(all_methods());
  d.object()->cache_fields();
  EXPECT_EQ(d.object()->fields_raw().items_slot, -1);
}

TEST(ClassCaches, GettersAreListedPerSlot) {
  Class_Generic c = new_class("Point");
  auto* cls = c.object();
  cls->add_field_unsafe(field_info(meta_field_untyped("x")));
  cls->add_field_unsafe(field_info(meta_field_untyped("y")));
  add_method(cls, "getY", field_getter("y"));
  add_method(cls, "ordinary", returning(1));
  add_method(cls, "getGone", field_getter("gone"));
  add_property(cls, "x", field_getter("x"));
  add_property(cls, "abscissa", field_getter("x"));
  cls->collect_getters();
  cls->collect_getters();  // rebuilding does not repeat names
  auto const& methods = cls->fields_methods_getters();
  auto const& properties = cls->fields_properties_getters();
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_TRUE(methods[0].empty());
  ASSERT_EQ(methods[1].size(), 1u);
  EXPECT_EQ(methods[1][0].u8(), "getY");
  ASSERT_EQ(properties[0].size(), 2u);
  EXPECT_TRUE(properties[1].empty());
}

TEST(ClassCaches, FieldGetterReadsTheSlotOrReportsTheMissingField) {
  Class_Generic c = new_class("Point");
  c.object()->add_field_unsafe(field_info(meta_field_untyped("x")));
  Any p{instance_ptr{object_value_instance::create(c.object())}};
  static_cast<object_value_instance*>(p.get())->set_raw_field_unsafe(0, Any(42));
  EXPECT_EQ(Integer(field_getter("x")(p)).value(), 42);
  Any missing = field_getter("z")(p);
  ASSERT_TRUE(is_error_result(missing));
  EXPECT_STREQ(Error::cast(missing).what(), "A field not found: Point.z, in <Point>.");
  EXPECT_TRUE(is_error_result(field_getter("x")(Any(1))));
}
