#include <gtest/gtest.h>

#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/class_info.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;
using quon::testing::new_class;
using quon::testing::returning;

namespace {

int result_of(I_Callable_Generic const* fn) {
  return fn ? static_cast<int>(Integer((*fn)()).value()) : -1;
}

// A description of a class with one parent, two fields and a few members.
class_info describe(Class_Generic const& parent, object_value_class* self) {
  class_info info;
  info.doc = String("described");
  info.importance = 12;
  info.parent_classes.push_back(parent);
  info.ancestors.push_back(parent);
  info.annotations.emplace(String("tag"), Any(1));
  for (char const* name : {"size", "_items"}) {
    meta_field_untyped key(name);
    info.fields_indexes.emplace(key, static_cast<unsigned>(info.fields.size()));
    field_info f(key);
    f.set_type_spec(Any("Integer"));
    info.fields.push_back(std::move(f));
  }
  info.fields_persistent.insert(meta_field_untyped("size"));
  info.fields_fixed.emplace(meta_field_untyped("size"), 3u);
  info.methods.emplace(meta_method_untyped("append"), returning(1));
  info.methods_origins.emplace(meta_method_untyped("append"), self);
  info.methods_final.insert(meta_method_untyped("append"));
  info.properties.emplace(meta_property_untyped("name"), Property::create(returning(2), returning(0)));
  info.properties_origins.emplace(meta_property_untyped("name"), self);
  return info;
}

}  // namespace

TEST(ClassFilling, AFreshClassTakesOverTheDescription) {
  Class_Generic parent = new_class("Parent");
  Class_Generic c = new_class("Filled");
  auto* cls = c.object();
  class_info info = describe(parent, cls);
  cls->init_from(info);

  EXPECT_TRUE(info.methods.empty() && info.fields.empty() && info.parent_classes.empty());
  EXPECT_EQ(cls->doc().u8(), "described");
  EXPECT_EQ(cls->importance(), 12);
  EXPECT_TRUE(cls->is_ancestor(parent.object()));
  ASSERT_EQ(parent.object()->children().size(), 1u);
  EXPECT_TRUE(parent.object()->children()[0].same_object(c));
  EXPECT_EQ(Integer(cls->annotation_value(String("tag"))).value(), 1);

  EXPECT_EQ(cls->fields_count(), 2u);
  EXPECT_EQ(cls->defining_class_of_field(meta_field_untyped("size")), cls);
  EXPECT_TRUE(cls->fields_persistent().count(meta_field_untyped("size")));
  EXPECT_EQ(cls->fields_fixed().at(meta_field_untyped("size")), 3u);
  EXPECT_EQ(cls->fields_raw().items_slot, 1);
  EXPECT_EQ(Type(cls->field_type(1)).name().u8(), "Integer");

  EXPECT_EQ(result_of(cls->methods_raw()[raw_method::APPEND]), 1);
  EXPECT_TRUE(cls->is_method_final(meta_method_untyped("append")));
  EXPECT_NE(cls->find_property_setter(meta_property_untyped("name")), nullptr);
  EXPECT_EQ(Integer(cls->properties_raw()[raw_property::NAME]()).value(), 2);
}

TEST(ClassFilling, AnExtensionReplacesTablesButKeepsIdentity) {
  Class_Generic parent = new_class("Parent"), other = new_class("Other");
  Class_Generic c = new_class("Extended");
  auto* cls = c.object();
  class_info first = describe(parent, cls);
  cls->init_from(first);
  I_Callable_Generic const* old_entry = cls->methods_raw()[raw_method::APPEND];
  ASSERT_NE(old_entry, nullptr);

  class_info extension;
  extension.is_extension = true;
  extension.doc = String("ignored");
  extension.parent_classes = {parent, other};
  extension.ancestors = {parent, other};
  extension.methods.emplace(meta_method_untyped("clear"), returning(5));
  cls->init_from(extension);

  EXPECT_EQ(cls->doc().u8(), "described");
  EXPECT_EQ(cls->parent_classes().size(), 2u);  // the known parent is not repeated
  EXPECT_EQ(parent.object()->children().size(), 1u);
  EXPECT_EQ(other.object()->children().size(), 1u);
  // The old table is gone with the description: no entry may point into it.
  first = class_info();
  extension = class_info();
  EXPECT_EQ(cls->methods_raw()[raw_method::APPEND], nullptr);
  EXPECT_EQ(result_of(cls->methods_raw()[raw_method::CLEAR]), 5);
  EXPECT_EQ(cls->fields_count(), 0u);
  EXPECT_TRUE(cls->fields_raw().fields_types.empty());
}

TEST(ClassFilling, ChangesOfAParentReachChildrenThatInheritedFromTheSameOrigin) {
  Class_Generic base = new_class("Base");
  auto* b = base.object();
  meta_method_untyped run("run"), added("added");
  I_Callable_Generic inherited = returning(1);
  b->add_class_method_unsafe(run, b, inherited);

  Class_Generic child = new_class("Child");
  auto* c = child.object();
  c->add_parent_unsafe(base);
  c->add_class_method_unsafe(run, b, inherited);
  c->cache_methods(meta_method_untyped(""));
  EXPECT_FALSE(c->update_from_parent(b));  // nothing new yet

  b->patch_method_unsafe(run, returning(2));
  b->add_class_method_unsafe(added, b, returning(3));
  b->add_final_method_unsafe(added);
  b->add_class_property_unsafe(meta_property_untyped("name"), b, Property::create(returning(4)));
  b->set_cast_mask_flag(cast_bits::SEQUENCE);
  EXPECT_TRUE(c->update_from_parent(b));
  EXPECT_EQ(result_of(c->find_method(run)), 2);
  EXPECT_EQ(result_of(c->find_method(added)), 3);
  EXPECT_EQ(c->defining_class_of_method(added), b);
  EXPECT_TRUE(c->is_method_final(added));
  EXPECT_EQ(Integer(c->properties_raw()[raw_property::NAME]()).value(), 4);
  EXPECT_NE(c->cast_mask() & cast_bits::SEQUENCE, 0u);
  EXPECT_FALSE(c->update_from_parent(b));

  // A method the child defined itself is not replaced.
  Class_Generic own = new_class("Own");
  own.object()->add_parent_unsafe(base);
  own.object()->add_class_method_unsafe(run, own.object(), returning(9));
  own.object()->update_from_parent(b);
  EXPECT_EQ(result_of(own.object()->find_method(run)), 9);
}
