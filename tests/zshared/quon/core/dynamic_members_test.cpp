#include <gtest/gtest.h>

#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace dynamic_members_test {
namespace {

struct DynamicMembers : ::testing::Test {
  Any object{instance_ptr{new object_value_list()}};
  object_value* obj() { return object.get(); }
  meta_method_untyped m{"run"};
  meta_property_untyped p{"size"};
  static I_Callable_Generic returning(int v) {
    return make_callable(0, [v](std::span<Any const>) { return Any(v); });
  }
};

TEST_F(DynamicMembers, RemovalMarkerHidesTheMethodUntilItIsInsertedAgain) {
  EXPECT_TRUE(obj()->remove_method(m));  // records a marker in a new table
  EXPECT_TRUE(obj()->has_dynamic_methods());
  EXPECT_TRUE(obj()->dynamic_method(m).empty());
  EXPECT_EQ(obj()->dynamic_methods().length(), 0u);
  EXPECT_FALSE(obj()->remove_method(m));
  EXPECT_TRUE(obj()->insert_method(m, returning(5)));
  Any found = obj()->dynamic_method(m);
  EXPECT_EQ(Integer(found()).value(), 5);
  EXPECT_EQ(obj()->dynamic_methods().length(), 1u);
  EXPECT_TRUE(obj()->remove_method(m));
  EXPECT_TRUE(obj()->dynamic_method(m).empty());
}

TEST_F(DynamicMembers, ReplacingAMethodReleasesTheOldOneOnce) {
  I_Callable_Generic first = returning(1);
  obj()->insert_method(m, first);
  EXPECT_EQ(first.get()->strong_count(), 2);
  obj()->insert_method(m, returning(2));
  EXPECT_EQ(first.get()->strong_count(), 1);
  EXPECT_EQ(Integer(obj()->dynamic_method(m)()).value(), 2);
}

TEST_F(DynamicMembers, FrozenObjectRefusesEveryInsertAndRemove) {
  obj()->insert_method(m, returning(1));
  obj()->freeze();
  EXPECT_FALSE(obj()->insert_method(m, returning(2)));
  EXPECT_FALSE(obj()->remove_method(m));
  EXPECT_FALSE(obj()->insert_property_value_unsafe(p, Any(3)));
  EXPECT_FALSE(obj()->insert_property_unsafe(p, Property::create(returning(3))));
  EXPECT_FALSE(obj()->remove_property(p));
  EXPECT_EQ(Integer(obj()->dynamic_method(m)()).value(), 1);
  EXPECT_FALSE(obj()->has_dynamic_properties());
}

TEST_F(DynamicMembers, PropertyValuesAndListingSkipRemovedOnes) {
  meta_property_untyped gone{"gone"};
  EXPECT_TRUE(obj()->insert_property_value_unsafe(p, Any(42)));
  EXPECT_TRUE(obj()->remove_property(gone));
  EXPECT_EQ(Integer(obj()->dynamic_property_value(p)).value(), 42);
  EXPECT_TRUE(obj()->dynamic_property_value(gone).empty());
  HashMap_Generic listed = obj()->dynamic_properties();
  EXPECT_EQ(listed.length(), 1u);
  EXPECT_FALSE(listed.get(Any("size")).empty());
}

TEST_F(DynamicMembers, GetterMayChangeTheSameObjectsMembers) {
  meta_method_untyped added{"added"};
  object_value* target = obj();
  auto getter = make_callable(1, [target, added](std::span<Any const> args) {
    EXPECT_TRUE(args[0].get() == target);
    target->insert_method(added, returning(9));  // takes the object's lock
    return Any(7);
  });
  obj()->insert_property_unsafe(p, Property::create(getter));
  EXPECT_EQ(Integer(obj()->dynamic_property_value(p)).value(), 7);
  EXPECT_FALSE(obj()->dynamic_method(added).empty());
}

TEST_F(DynamicMembers, PrototypeIsReplacedAndReleased) {
  Any proto{instance_ptr{new object_value_list()}};
  obj()->set_prototype(Any(proto));
  EXPECT_TRUE(obj()->prototype().same_object(proto));
  EXPECT_EQ(proto.get()->strong_count(), 2);
  obj()->set_prototype(Any());
  EXPECT_EQ(proto.get()->strong_count(), 1);
  EXPECT_TRUE(obj()->prototype().empty());
}

TEST_F(DynamicMembers, WatchersAreCalledInOrderByTheirParameterCount) {
  std::vector<int> calls;
  std::vector<I_Callable_Generic> watchers;
  for (int i = 0; i < 7; ++i) {
    watchers.push_back(make_callable(i % 3, [&calls, i](std::span<Any const> args) {
      EXPECT_EQ(args.size(), static_cast<std::size_t>(i % 3));
      calls.push_back(i);
      return Any();
    }));
    obj()->watch(I_Callable<None>(watchers.back()));
  }
  EXPECT_EQ(obj()->watchers().size(), 7u);
  obj()->notify(Any(3), Any("value"));
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  obj()->set_notifications_blocked(true);  // `calls` dies before the object
}

TEST_F(DynamicMembers, UnwatchRemovesOneByIdentity) {
  int count = 0;
  I_Callable_Generic w = make_callable(0, [&count](std::span<Any const>) {
    ++count;
    return Any();
  });
  obj()->watch(I_Callable<None>(w));
  obj()->watch(I_Callable<None>(w));
  obj()->notify(Any(1), Any());
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(obj()->unwatch(I_Callable<None>(returning(0))));  // another wrapper
  EXPECT_TRUE(obj()->unwatch(I_Callable<None>(w)));
  obj()->notify(Any(1), Any());
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(obj()->unwatch(I_Callable<None>(w)));
  EXPECT_FALSE(obj()->has_watchers());
  EXPECT_FALSE(obj()->unwatch(I_Callable<None>(w)));
}

TEST_F(DynamicMembers, WatcherMayUnwatchItselfWhileNotified) {
  int count = 0;
  object_value* target = obj();
  I_Callable_Generic self_removing;
  self_removing = make_callable(0, [&](std::span<Any const>) {
    ++count;
    target->unwatch(I_Callable<None>(self_removing));
    return Any();
  });
  obj()->watch(I_Callable<None>(self_removing));
  obj()->notify(Any(1), Any());
  obj()->notify(Any(1), Any());
  EXPECT_EQ(count, 1);
  self_removing = I_Callable_Generic();  // break the cycle through the lambda
}

TEST(Watchers, DestroyingIsSentOnceAndAWatcherMayReviveTheObject) {
  bool revive = true;
  int destroying = 0;
  Any kept;
  Any object{instance_ptr{new object_value_list()}};
  object_value* target = object.get();
  I_Callable_Generic w = make_callable(1, [&](std::span<Any const> args) {
    if (Integer(args[0]).value() == static_cast<int>(MessageId::DESTROYING)) {
      ++destroying;
      if (revive) kept = target->resolve();
    }
    return Any();
  });
  target->watch(I_Callable<None>(w));
  object = Any();
  EXPECT_EQ(destroying, 1);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(static_cast<object_value_list*>(kept.get())->length(), 0u);  // still usable
  revive = false;
  kept = Any();
  EXPECT_EQ(destroying, 2);
}

TEST(Watchers, BlockedNotificationsCallNobodyNotEvenStaticWatchersOrAtDestruction) {
  int calls = 0;
  auto counter = make_callable(0, [&calls](std::span<Any const>) {
    ++calls;
    return Any();
  });
  auto* cls = new object_value_class(String("Watched"));
  Any cls_handle{instance_ptr{cls}};
  cls->add_static_watcher_unsafe(counter);
  Any inst{instance_ptr{object_value_instance::create(cls)}};
  inst.get()->watch(I_Callable<None>(counter));
  inst.get()->notify(Any(2), Any());
  EXPECT_EQ(calls, 2);  // the class's static watcher and the object's own
  inst.get()->set_notifications_blocked(true);
  inst.get()->notify(Any(2), Any());
  inst = Any();
  EXPECT_EQ(calls, 2);
}

TEST(SmallVector, GrowsFromSixInPlaceToTwelveThenDoubles) {
  small_vector<Any, 6> v;
  for (int i = 0; i < 6; ++i) v.push_back(Any(i));
  EXPECT_TRUE(v.is_inline());
  v.push_back(Any(6));
  EXPECT_FALSE(v.is_inline());
  EXPECT_EQ(v.capacity(), 12u);
  for (int i = 7; i < 13; ++i) v.push_back(Any(i));
  EXPECT_EQ(v.capacity(), 24u);
  small_vector<Any, 6> moved(std::move(v));
  EXPECT_TRUE(v.empty());
  ASSERT_EQ(moved.size(), 13u);
  EXPECT_EQ(Integer(moved[12]).value(), 12);
  moved.erase(moved.begin());
  EXPECT_EQ(Integer(moved[0]).value(), 1);
}

}  // namespace
}  // namespace dynamic_members_test
