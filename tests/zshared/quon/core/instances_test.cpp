#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/class_info.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;

namespace {

Any instance_of(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

char const* verdict(quick_result r) {
  switch (r) {
    case quick_result::EQUAL:
      return "equal";
    case quick_result::DIFFERENT:
      return "different";
    default:
      return "undecided";
  }
}

}  // namespace

TEST(Instances, FinalizersAndStaticWatchersRunAtTheLastRelease) {
  static std::vector<Any>* revived = new std::vector<Any>;
  Class_Generic cls = kept_class("Finalized");
  int finalized = 0, told = 0;
  cls.object()->add_static_watcher_unsafe(make_callable(2, [&told](std::span<Any const> args) {
    if (Integer(args[1]).value() == static_cast<int>(MessageId::DESTROYING)) ++told;
    return Any();
  }));
  class_info info;
  info.finalizers.push_back(make_callable(1, [&finalized](std::span<Any const> args) {
    if (++finalized == 1) revived->push_back(args[0]);  // keeps it the first time
    return Any();
  }));
  info.static_watchers.push_back(cls.object()->static_watchers()[0]);
  cls.object()->init_from(info);
  { Any x = instance_of(cls); }
  EXPECT_EQ(finalized, 1);
  EXPECT_EQ(told, 1);
  ASSERT_EQ(revived->size(), 1u);
  revived->clear();  // the second release runs them again
  EXPECT_EQ(finalized, 2);
  EXPECT_EQ(told, 2);

  Class_Generic fieldless = kept_class("Fieldless");
  Any bare = instance_of(fieldless);
  EXPECT_EQ(static_cast<object_value_instance*>(bare.get())->slot_count(), 0u);
}

TEST(Instances, EffectiveClassComesFromTheClassSelector) {
  Class_Generic own = kept_class("Selecting"), other = kept_class("Selected");
  Any x = instance_of(own);
  EXPECT_TRUE(static_cast<object_value_instance*>(x.get())->effective_class_value().same_object(own));
  auto* cls = own.object();
  cls->add_class_property_unsafe(
      meta_property_untyped("__class__"), cls,
      Property::create(make_callable(1, [other](std::span<Any const>) { return Any(other); })));
  cls->cache_properties(meta_property_untyped(""));
  EXPECT_TRUE(static_cast<object_value_instance*>(x.get())->effective_class_value().same_object(other));

  Class_Generic texty = kept_class("SelectingText");
  texty.object()->add_class_property_unsafe(
      meta_property_untyped("__class__"), texty.object(),
      Property::create(make_callable(1, [](std::span<Any const>) { return Any("not a class"); })));
  texty.object()->cache_properties(meta_property_untyped(""));
  Any y = instance_of(texty);
  EXPECT_TRUE(static_cast<object_value_instance*>(y.get())->effective_class_value().same_object(texty));
}

TEST(Instances, QuickComparison) {
  Class_Generic plain = kept_class("QuickPlain");
  Class_Generic same = kept_class("QuickSame");
  same.object()->add_class_method_unsafe(meta_method_untyped("__isSame__"), same.object(),
                                         make_callable(2, [](std::span<Any const>) { return Any(true); }));
  same.object()->cache_methods(meta_method_untyped(""));
  Any nan(std::nan(""));
  Any list = List_Generic::create({});
  I_Callable_Generic fn = make_callable(0, [](std::span<Any const>) { return Any(); });
  Any lazy(instance_ptr{new object_value_computed(fn, {}, Type(), Computed_Generic::Policy::LAZY)});
  Any target = instance_of(plain);
  // A second true object: booleans ignore their releases, so it is freed here.
  std::unique_ptr<object_value_boolean> other_true(new object_value_boolean(true));
  struct Case {
    char const* name;
    Any a, b;
    char const* expected;
  } const cases[] = {
      {"two booleans", Any(instance_ptr{other_true.get()}), Any(true), "different"},
      {"NaN with itself", nan, nan, "equal"},
      {"two NaN objects", nan, Any(std::nan("")), "different"},
      {"two lists", list, List_Generic::create({}), "undecided"},
      {"empty and computed", Any(), lazy, "undecided"},
      {"instances with __isSame__", instance_of(same), instance_of(same), "undecided"},
      {"plain instances", instance_of(plain), instance_of(plain), "different"},
      {"float and integer", Any(1.0), Any(1), "different"},
      {"equal strings", Any("ab"), Any(u"ab"), "equal"},
      {"weak reference and target", WeakRef_Generic(target), target, "equal"},
      {"empty and a value", Any(), Any(1), "different"},
      {"two empties", Any(), Any(), "equal"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(verdict(quick_compare(c.a, c.b)), c.expected);
  }
}

TEST(ExternalValues, LoadThroughTheOwnerClass) {
  Class_Generic owner_class = kept_class("ExternalOwner");
  auto* cls = owner_class.object();
  Any loaded_list = List_Generic::create({Any(1)});
  WeakRef_Generic weak_to_list(loaded_list);
  int loads = 0;
  cls->add_class_method_unsafe(
      meta_method_untyped("loadObject"), cls,
      make_callable(2, [&loads, loaded_list, weak_to_list](std::span<Any const> args) {
        ++loads;
        if (Integer(args[1]).value() == 1) return Any(loaded_list);
        if (Integer(args[1]).value() == 2) return Any(weak_to_list);
        return Any(Error(String("no such row")));
      }));
  cls->cache_methods(meta_method_untyped(""));
  Any owner = instance_of(owner_class);
  auto external = [&](int64_t id, bool weak) {
    return Any(instance_ptr{new object_value_external(owner, id, weak)});
  };
  EXPECT_TRUE(static_cast<object_value_external*>(external(1, false).get())->load().same_object(loaded_list));
  Any as_weak = static_cast<object_value_external*>(external(1, true).get())->load();
  ASSERT_TRUE(as_weak.is_kind(ObjectType::WEAK_REF));
  EXPECT_TRUE(static_cast<weak_ref_builtin*>(as_weak.get())->resolve().same_object(loaded_list));
  Any from_weak = static_cast<object_value_external*>(external(2, true).get())->load();
  EXPECT_FALSE(from_weak.same_object(weak_to_list));
  EXPECT_TRUE(static_cast<weak_ref_builtin*>(from_weak.get())->resolve().same_object(loaded_list));
  EXPECT_EQ(
      std::string(Error::cast(static_cast<object_value_external*>(external(3, true).get())->load()).what()),
      "no such row");

  Any orphan(instance_ptr{new object_value_external(instance_of(kept_class("NoLoader")), 1, false)});
  EXPECT_EQ(std::string(Error::cast(static_cast<object_value_external*>(orphan.get())->load()).what()),
            "none: Method not found: loadObject");

  // A list reads an external item once and keeps what it loaded.
  small_vector<Any, 6> items{external(1, false)};
  Any list(instance_ptr{new object_value_list(std::move(items))});
  auto* l = static_cast<object_value_list*>(list.get());
  int before = loads;
  EXPECT_TRUE(l->at(0).same_object(loaded_list));
  EXPECT_TRUE(l->at(0).same_object(loaded_list));
  EXPECT_EQ(loads, before + 1);
}
