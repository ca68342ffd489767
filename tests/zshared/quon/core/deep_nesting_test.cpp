// Values nested a hundred thousand levels deep: releasing them takes no call
// depth, and every walk over nested values either finishes or stops with an
// Error at its depth limit, never running out of stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/value_text.h"
#include "zshared/quon/json/json.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/text/string_builder.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace deep_nesting_test {
namespace {

constexpr int k_depth = 100000;

enum class shape { LISTS, MAPS, TUPLES, MIXED };

char const* shape_name(shape s) {
  switch (s) {
    case shape::LISTS:
      return "lists";
    case shape::MAPS:
      return "maps";
    case shape::TUPLES:
      return "tuples";
    case shape::MIXED:
      return "mixed";
  }
  return "?";
}

Any list_of(std::initializer_list<Any> items) {
  return Any(instance_ptr{new object_value_list(items)});
}

Any map_of(Any const& key, Any value) {
  auto* map = new object_value_hash_map();
  Any handle(instance_ptr{map});
  EXPECT_TRUE(map->set(key, std::move(value)));
  return handle;
}

Any tuple_of(std::initializer_list<Any> items) {
  small_vector<Any, 6> v(items);
  return Any(instance_ptr{object_value_tuple::create(std::move(v))});
}

Any set_of(Any const& element) {
  auto* set = new object_value_hash_set(Type());
  Any handle(instance_ptr{set});
  EXPECT_TRUE(set->insert(element));
  return handle;
}

// One level of the shape around `inner`; the mixed shape turns through a
// list, a map, a tuple and a list beside a set.
Any wrap(shape s, int level, Any inner) {
  switch (s) {
    case shape::LISTS:
      return list_of({std::move(inner)});
    case shape::MAPS:
      return map_of(Any(1), std::move(inner));
    case shape::TUPLES:
      return tuple_of({std::move(inner)});
    case shape::MIXED:
      switch (level % 4) {
        case 0:
          return list_of({std::move(inner)});
        case 1:
          return map_of(Any(level), std::move(inner));
        case 2:
          return tuple_of({Any(level), std::move(inner)});
        default:
          return list_of({set_of(Any(level)), std::move(inner)});
      }
  }
  return Any();
}

// The innermost value is a list, so that a weak reference and a watcher can
// follow what happens to it.
Any nested(shape s, int depth, Any innermost) {
  Any value = std::move(innermost);
  for (int level = 0; level < depth; ++level) value = wrap(s, level, std::move(value));
  return value;
}

std::string message(Any const& result) {
  Error e = Error::cast(result);
  return e.empty() ? std::string("<no error>") : std::string(e.message().u8());
}

shape const all_shapes[] = {shape::LISTS, shape::MAPS, shape::TUPLES, shape::MIXED};

TEST(DeepNesting, ReleasingTakesNoCallDepthAndEndsTheInnermostFirstItsWatchers) {
  for (shape s : all_shapes) {
    SCOPED_TRACE(shape_name(s));
    Any innermost = list_of({Any(7)});
    auto told = std::make_shared<int>(0);
    innermost.get()->watch(I_Callable<None>(make_callable(1, [told](std::span<Any const> args) {
      if (Integer(args[0]).value() == static_cast<int>(MessageId::DESTROYING)) ++*told;
      return Any();
    })));
    Any weak(instance_ptr{new object_value_weak_ref(innermost)});
    Any value = nested(s, k_depth, std::move(innermost));
    auto const* ref = static_cast<object_value_weak_ref const*>(weak.get());
    ASSERT_FALSE(ref->resolve().empty());
    value = Any();
    EXPECT_TRUE(ref->resolve().empty());
    EXPECT_EQ(*told, 1);
  }
}

// Each thread keeps its own queue: a structure built on one thread and let
// go of on another goes whole there, while this thread frees its own.
TEST(DeepNesting, ReleasingOnOtherThreadsUsesTheirOwnQueues) {
  Any weak_left, weak_right;
  Any left = nested(shape::MIXED, k_depth / 2, list_of({}));
  Any right = nested(shape::LISTS, k_depth / 2, list_of({}));
  weak_left = Any(instance_ptr{new object_value_weak_ref(left)});
  weak_right = Any(instance_ptr{new object_value_weak_ref(right)});
  std::thread other([&left] { left = Any(); });
  right = Any();
  other.join();
  EXPECT_TRUE(static_cast<object_value_weak_ref const*>(weak_left.get())->resolve().empty());
  EXPECT_TRUE(static_cast<object_value_weak_ref const*>(weak_right.get())->resolve().empty());
}

// Items go in the order their container lets go of them (a list lets go of
// its last item first), each with its own items before the next sibling, as
// a recursive release would free them.
TEST(DeepNesting, ReleasingKeepsTheOrderOfTheRecursiveWalk) {
  auto order = std::make_shared<std::vector<int>>();
  auto watched = [&order](int id, std::initializer_list<Any> items) {
    Any l = list_of(items);
    l.get()->watch(I_Callable<None>(make_callable(0, [order, id](std::span<Any const>) {
      order->push_back(id);
      return Any();
    })));
    return l;
  };
  Any tree = watched(1, {watched(2, {watched(3, {}), watched(4, {})}), watched(5, {watched(6, {})})});
  tree = Any();
  EXPECT_EQ(*order, (std::vector<int>{1, 5, 6, 2, 4, 3}));
}

// A release that starts inside a watcher of a release still runs before the
// outermost release returns.
TEST(DeepNesting, ReleasesStartedByAWatcherEndBeforeTheOuterReleaseReturns) {
  auto kept = std::make_shared<Any>(nested(shape::LISTS, 1000, list_of({})));
  Any weak(instance_ptr{new object_value_weak_ref(*kept)});
  Any outer = list_of({});
  outer.get()->watch(I_Callable<None>(make_callable(0, [kept](std::span<Any const>) {
    *kept = Any();
    return Any();
  })));
  outer = Any();
  EXPECT_TRUE(static_cast<object_value_weak_ref const*>(weak.get())->resolve().empty());
}

// What each walk over nested values answers at a hundred thousand levels:
// deep copies and text forms stop at their limits, comparisons go on with a
// stack of their own, hashing stops descending, and none of them overflows
// the stack.
TEST(DeepNesting, DeepCopiesRefuseNestingBeyondTheirLimit) {
  for (shape s : all_shapes) {
    SCOPED_TRACE(shape_name(s));
    Any value = nested(s, k_depth, list_of({}));
    Any copy = deep_clone(value);
    EXPECT_EQ(message(copy), "Unable to copy a value nested too deeply.");
    Any shallow = nested(s, 100, list_of({Any(5)}));
    EXPECT_EQ(message(deep_clone(shallow)), "<no error>");
  }
}

TEST(DeepNesting, TextFormsCutTheNestingShort) {
  for (shape s : all_shapes) {
    SCOPED_TRACE(shape_name(s));
    Any const one[] = {nested(s, k_depth, list_of({}))};
    std::string plain(plain_text_of(one).u8());
    EXPECT_NE(plain.find("..."), std::string::npos);
    EXPECT_LT(plain.size(), 100000u);
    string_builder out;
    write_value_text(out, true, one[0]);
    std::string display(out.build().u8());
    EXPECT_NE(display.find("..."), std::string::npos);
  }
}

// Lists and tuples compare equal however deep they nest; maps compare by
// identity, so two maps (at any level) leave the values unordered.
TEST(DeepNesting, ComparisonsReachAnyDepthAndHashesStopDescending) {
  struct row {
    shape s;
    int depth;  // maps decide at the first level they meet
    int value;  // compare_objects_value of two equal structures
  };
  row const rows[] = {{shape::LISTS, k_depth, 0},
                      {shape::TUPLES, k_depth, 0},
                      {shape::MAPS, 1000, unordered_comparison},
                      {shape::MIXED, 1000, unordered_comparison}};
  for (row const& r : rows) {
    SCOPED_TRACE(shape_name(r.s));
    Any a = nested(r.s, r.depth, list_of({Any(1)}));
    Any b = nested(r.s, r.depth, list_of({Any(1)}));
    Any c = nested(r.s, r.depth, list_of({Any(2)}));
    EXPECT_EQ(compare_objects_value(a, b), r.value);
    EXPECT_EQ(compare_objects_total(a, a), 0);
    int total = compare_objects_total(a, b);
    EXPECT_EQ(compare_objects_total(b, a), -total);
    if (r.value == 0) {
      EXPECT_EQ(total, 0);
      EXPECT_EQ(compare_objects_value(a, c), -1);
      EXPECT_EQ(compare_objects_value(c, a), 1);
      EXPECT_EQ(compare_objects_total(a, c), -1);
    }
    if (r.s != shape::MAPS) {
      EXPECT_EQ(native_equal(a, b), quick_result::UNDECIDED);
    }
    EXPECT_EQ(hash_of_any(a), hash_of_any(a));
  }
  Any a = nested(shape::TUPLES, k_depth, Any(1));
  Any b = nested(shape::TUPLES, k_depth, Any(1));
  EXPECT_EQ(hash_of_any(a), hash_of_any(b));
  EXPECT_FALSE(is_immutable_value(a));
  EXPECT_TRUE(is_immutable_value(nested(shape::TUPLES, 100, Any(1))));
}

// A class's own comparison decides below the depth where lists are compared
// with a stack of their own. A chain of instances that each compare the
// instance they hold is cut where too many of those calls are open at once.
TEST(DeepNesting, ClassComparisonsDecideAtAnyDepth) {
  Class_Generic cls = quon::testing::kept_class("DeepCompared");
  cls.object()->add_field_unsafe(field_info(meta_field_untyped("value")));
  cls.object()->add_class_method_unsafe(
      meta_method_untyped("__compare__"), cls.object(), make_callable(2, [](std::span<Any const> args) {
        if (!args[1].is_kind(ObjectType::INSTANCE)) return Any(2);
        auto field = [](Any const& v) {
          return static_cast<object_value_instance*>(v.get())->raw_field_unsafe(0);
        };
        return Any(compare_objects_value(field(args[0]), field(args[1])));
      }));
  cls.object()->cache_methods(meta_method_untyped(""));
  auto make = [&](Any value) {
    object_value_instance* obj = object_value_instance::create(cls.object());
    obj->set_raw_field_unsafe(0, std::move(value));
    return Any(instance_ptr{obj});
  };
  Any low = nested(shape::LISTS, 1000, make(Any(1)));
  Any high = nested(shape::LISTS, 1000, make(Any(2)));
  Any low_again = nested(shape::LISTS, 1000, make(Any(1)));
  EXPECT_EQ(compare_objects_value(low, high), -1);
  EXPECT_EQ(compare_objects_value(high, low), 1);
  EXPECT_EQ(compare_objects_value(low, low_again), 0);
  Any chain_a = Any(1), chain_b = Any(1);
  for (int i = 0; i < 2000; ++i) {
    chain_a = make(chain_a);
    chain_b = make(chain_b);
  }
  EXPECT_EQ(compare_objects_value(chain_a, chain_b), unordered_comparison);
  Any short_a = Any(1), short_b = Any(2);
  for (int i = 0; i < 100; ++i) {
    short_a = make(short_a);
    short_b = make(short_b);
  }
  EXPECT_EQ(compare_objects_value(short_a, short_b), -1);
}

// Lists that hold themselves, below the depth where the own stack takes
// over: unordered, as they were before, and no endless walk.
TEST(DeepNesting, ListsHoldingThemselvesAreUnordered) {
  Any a = list_of({});
  Any b = list_of({});
  auto* la = static_cast<object_value_list*>(a.get());
  auto* lb = static_cast<object_value_list*>(b.get());
  ASSERT_TRUE(la->append(a));
  ASSERT_TRUE(lb->append(b));
  EXPECT_EQ(compare_objects_value(a, b), unordered_comparison);
  int total = compare_objects_total(a, b);
  EXPECT_NE(total, 0);
  EXPECT_EQ(compare_objects_total(b, a), -total);
  la->take_items_unsafe();
  lb->take_items_unsafe();
}

TEST(DeepNesting, FreezingIsShallow) {
  Any value = nested(shape::LISTS, k_depth, list_of({}));
  value.get()->freeze();
  EXPECT_TRUE(value.get()->is_frozen());
  Any inner = static_cast<object_value_list*>(value.get())->at(0);
  EXPECT_FALSE(inner.get()->is_frozen());
}

TEST(DeepNesting, JsonReadsDeepArraysAndObjectsWithoutCallDepth) {
  struct row {
    char const* name;
    std::string open, close;
  };
  row const rows[] = {{"arrays", "[", "]"}, {"objects", "{\"a\":", "}"}, {"mixed", "[{\"a\":", "}]"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string text;
    for (int i = 0; i < k_depth / 2; ++i) text += r.open;
    text += "1";
    for (int i = 0; i < k_depth / 2; ++i) text += r.close;
    Any root = unwrap(Any(parse_json(text)));
    ASSERT_EQ(message(root), "<no error>");
    Any const one[] = {root};
    // Arrays and objects are instances, whose text form names them alone.
    EXPECT_LT(plain_text_of(one).u8().size(), 64u);
    EXPECT_NE(message(deep_clone(root)), "<no error>");
  }
}

}  // namespace
}  // namespace deep_nesting_test
