// The marker interfaces: which values pass the immutability test and the
// runtime-only test, and the bits their classes give the classes below them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::define;
using quon::testing::list_of;
using quon::testing::make_callable;

namespace {

Any marker_instance_of(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

Any lazily(Any value) {
  I_Callable_Generic fn = make_callable(0, [value](std::span<Any const>) { return value; });
  return Any(instance_ptr{new object_value_computed(fn, {}, Type(), Computed_Generic::Policy::LAZY)});
}

Any tuple_of(std::initializer_list<Any> items) {
  small_vector<Any, 6> v;
  for (Any const& i : items) v.push_back(i);
  return Any(instance_ptr{object_value_tuple::create(std::move(v))});
}

Any frozen_map_of(Any values_type, bool frozen) {
  Any map(instance_ptr{object_value_hash_map::create(Any(), std::move(values_type), immutable_map())});
  if (frozen) map.get()->freeze();
  return map;
}

Any empty_list() {
  return List_Generic::create(small_vector<Any, 6>{});
}

Class_Generic derived_from(char const* name, Class_Generic const& parent) {
  return define({Any(name), list_of({Any(9), parent})});
}

}  // namespace

TEST(MarkerInterfaces, TheImmutabilityTestGoesByKind) {
  Any frozen_list = empty_list();
  frozen_list.get()->freeze();
  Any undefined(instance_ptr{g_value_undefined});
  Class_Generic immutable_child = derived_from("ImmutableChild", I_Immutable::getClass());
  Any with_mutable_prototype = marker_instance_of(immutable_child);
  with_mutable_prototype.get()->set_prototype(Any(empty_list()));
  Class_Generic plain_class = define({Any("PlainClass")});
  struct row {
    char const* name;
    Any value;
    bool immutable;
  };
  row const rows[] = {
      {"integer", Any(1), true},
      {"string", Any("a"), true},
      {"byte array", ByteArray("ab", 2), true},
      {"class", Integer::getClass(), true},
      {"Undefined", undefined, true},
      {"None", None::value(), false},
      {"list", empty_list(), false},
      {"frozen list", frozen_list, false},
      {"callable", make_callable(0, [](std::span<Any const>) { return Any(); }), false},
      {"map not frozen", frozen_map_of(String::getType(), false), false},
      {"frozen map of strings", frozen_map_of(Type(String::getClass()), true), true},
      {"frozen map of lists", frozen_map_of(Type(class_of(empty_list())), true), false},
      {"tuple of immutables", tuple_of({Any(1), Any("a")}), true},
      {"tuple with a list", tuple_of({Any(1), empty_list()}), false},
      {"empty tuple", tuple_of({}), true},
      {"instance of an immutable class, whatever its prototype", with_mutable_prototype, true},
      {"instance of another class", marker_instance_of(plain_class), false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_Immutable, None> cast = I_Immutable::cast(r.value);
    EXPECT_EQ(!cast.empty(), r.immutable);
    if (r.immutable) {
      EXPECT_TRUE(Any(cast).same_object(r.value)) << "the value comes back unchanged";
    }
    EXPECT_EQ(I_Immutable::getType().matches(r.value), r.immutable);
  }
  Union<I_Immutable, None> evaluated = I_Immutable::cast(lazily(Any(7)));
  ASSERT_FALSE(evaluated.empty());
  EXPECT_TRUE(Any(evaluated).is_kind(ObjectType::INTEGER)) << "the result holds the evaluated value";
  EXPECT_TRUE(I_Immutable::cast(Any()).empty());
}

TEST(MarkerInterfaces, TheRuntimeOnlyTestLooksThroughPrototypes) {
  Any undefined(instance_ptr{g_value_undefined});
  Class_Generic parent = derived_from("RuntimeParent", I_RuntimeOnly::getClass());
  Class_Generic grandchild = derived_from("RuntimeGrandchild", parent);
  Class_Generic plain_class = define({Any("NotRuntimeOnly")});
  Any runtime_instance = marker_instance_of(grandchild);
  Any carrier = marker_instance_of(plain_class);
  carrier.get()->set_prototype(Any(runtime_instance));
  struct row {
    char const* name;
    Any value;
    Any expected;  // what the result holds; empty for None
  };
  Any callable = make_callable(0, [](std::span<Any const>) { return Any(); });
  row const rows[] = {
      {"callable", callable, callable},
      {"Undefined", undefined, undefined},
      {"None", None::value(), Any()},
      {"integer", Any(3), Any()},
      {"instance of a grandchild", runtime_instance, runtime_instance},
      {"instance whose prototype is runtime-only", carrier, runtime_instance},
      {"instance without such a prototype", marker_instance_of(plain_class), Any()},
      {"computed runtime-only value", lazily(callable), callable},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    Union<I_RuntimeOnly, None> cast = I_RuntimeOnly::cast(r.value);
    EXPECT_TRUE(Any(cast).same_object(r.expected));
  }
  EXPECT_TRUE(I_Immutable::cast(callable).empty()) << "a callable is runtime-only and not immutable";
  EXPECT_TRUE(I_RuntimeOnly::getType().matches(runtime_instance));
  EXPECT_FALSE(I_RuntimeOnly::getType().matches(Any(3)));
}

TEST(MarkerInterfaces, TheClassesCarryTheirBitsAndTexts) {
  struct row {
    char const* name;
    Class_Generic const& cls;
    uint64_t bit;
    char const* doc;
  };
  row const rows[] = {
      {"I_Immutable", I_Immutable::getClass(), cast_bits::IMMUTABLE, "Base class for immutable objects."},
      {"I_RuntimeOnly", I_RuntimeOnly::getClass(), cast_bits::RUNTIME_ONLY,
       "Base class for objects that must not to be saved into a storage.\n"
       "For example, that can be wrapper around of native pointer."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.cls.name().u8(), r.name);
    EXPECT_EQ(r.cls.doc().u8(), r.doc);
    EXPECT_EQ(r.cls.object()->importance(), 20);
    EXPECT_NE(r.cls.object()->cast_mask() & r.bit, 0u);
    Class_Generic child = derived_from((std::string(r.name) + "Child").c_str(), r.cls);
    EXPECT_NE(child.object()->cast_mask() & r.bit, 0u) << "the validator marks derived classes";
  }
}

// A script class under I_Immutable that gives "__hash__" and "__compare__":
// its instances are keys by what they hold, not by identity.
TEST(MarkerInterfaces, AnImmutableClassHashesByItsOwnProperty) {
  Any hash_getter = quon::testing::pair_of(
      Any("__hash__"), Property::create(make_callable(1, [](std::span<Any const>) { return Any(99); })));
  I_Callable_Generic compare = make_callable(
      2, [](std::span<Any const> args) { return Any(args[1].is_kind(ObjectType::INSTANCE) ? 0 : 2); });
  compare.object()->rename(String("__compare__"));
  Class_Generic cls = define({Any("HashedValue"), list_of({Any(9), I_Immutable::getClass()}),
                              list_of({Any(27), hash_getter}), list_of({Any(18), compare})});
  Any a = marker_instance_of(cls), b = marker_instance_of(cls);
  ASSERT_FALSE(I_Immutable::cast(a).empty());
  EXPECT_EQ(hash_of(I_Immutable(a)), 99u);
  Any set(instance_ptr{new object_value_hash_set(Type())});
  auto* items = static_cast<object_value_hash_set*>(set.get());
  EXPECT_TRUE(items->insert(a));
  EXPECT_FALSE(items->insert(b)) << "an equal instance is already there";
  EXPECT_TRUE(items->contains(b));
}
