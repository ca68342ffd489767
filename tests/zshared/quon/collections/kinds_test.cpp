#include <gtest/gtest.h>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;

TEST(CollectionKinds, TupleTakesOverEightItemsAndEmptiesTheVector) {
  small_vector<Any, 6> items;
  for (int i = 0; i < 8; ++i) items.push_back(Any(1000 + i));
  Any first = items[0];
  Any tuple{instance_ptr{object_value_tuple::create(std::move(items))}};
  auto* t = static_cast<object_value_tuple*>(tuple.get());
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(t->length(), 8u);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(Integer(t->items()[i]).value(), 1000 + i);
  EXPECT_EQ(first.get()->strong_count(), 2);  // the tuple's reference passed over
  EXPECT_TRUE(t->type_unsafe().empty());
  EXPECT_TRUE(static_cast<object_value_tuple*>(g_value_tuple_empty)->is_empty());
}

TEST(CollectionKinds, HashMapKeepsTheFirstValueAndMatchesKeysByValue) {
  object_value_hash_map map;
  map.set_unsafe(I_Immutable(Any("k")), Any(1));
  map.set_unsafe(I_Immutable(Any(u"k")), Any(2));  // same key in UTF-16
  map.set_unsafe(I_Immutable(Any(3)), Any(30));
  EXPECT_EQ(map.entries_unsafe().size(), 2u);
  EXPECT_EQ(Integer(map.get(Any("k"))).value(), 1);
  EXPECT_EQ(Integer(map.get(Any(3.0))).value(), 30);
  EXPECT_TRUE(map.get(Any("absent")).empty());
  EXPECT_TRUE(map.keys_type_unsafe().empty());
  map.reserve_unsafe(100);
  std::size_t buckets = map.entries_unsafe().bucket_count();
  map.reserve_unsafe(0);
  EXPECT_EQ(map.entries_unsafe().bucket_count(), buckets);
}

TEST(CollectionKinds, HashSetAndListTypes) {
  object_value_hash_set set{Type()};
  set.insert_unsafe(I_Immutable(Any("a")));
  set.insert_unsafe(I_Immutable(Any(u"a")));
  EXPECT_EQ(set.elements_unsafe().size(), 1u);
  EXPECT_TRUE(set.element_type_unsafe().empty());
  Type integer(builtin_class_handle(builtin::INTEGER));
  object_value_list typed(integer);
  EXPECT_TRUE(typed.element_type_unsafe().same_object(integer));
  object_value_list untyped{Any(1), Any(2)};
  EXPECT_TRUE(untyped.element_type_unsafe().empty());
  EXPECT_EQ(untyped.length(), 2u);
}

TEST(CollectionKinds, TypesGivenAsPlainHandles) {
  Type integer(builtin_class_handle(builtin::INTEGER));
  small_vector<Any, 6> items{Any(1), Any(2)};
  Any list{instance_ptr{object_value_list::create(Any(integer), std::move(items))}};
  EXPECT_TRUE(static_cast<object_value_list*>(list.get())->element_type_unsafe().same_object(integer));
  EXPECT_EQ(static_cast<object_value_list*>(list.get())->length(), 2u);

  immutable_map entries;
  entries.emplace(I_Immutable(Any("k")), Any(1));
  Any map{instance_ptr{object_value_hash_map::create(Any(), Any(integer), std::move(entries))}};
  auto* m = static_cast<object_value_hash_map*>(map.get());
  EXPECT_TRUE(m->keys_type_unsafe().empty());
  EXPECT_TRUE(m->values_type_unsafe().same_object(integer));
  EXPECT_EQ(m->length(), 1u);

  immutable_set one;
  one.insert(I_Immutable(Any(1)));
  Any set{instance_ptr{object_value_hash_set::create(Any(integer), std::move(one))}};
  EXPECT_TRUE(static_cast<object_value_hash_set*>(set.get())->element_type_unsafe().same_object(integer));

  Any tuple{instance_ptr{object_value_tuple::create(small_vector<Any, 6>{Any(1)}, integer)}};
  EXPECT_TRUE(static_cast<object_value_tuple*>(tuple.get())->type_unsafe().same_object(integer));
}

TEST(CollectionKinds, ContainersTellTheirWatchersOfTheirEnd) {
  int told = 0;
  auto watcher = [&told]() {
    return I_Callable<None>(quon::testing::make_callable(1, [&told](std::span<Any const> args) {
      if (Integer(args[0]).value() == static_cast<int>(MessageId::DESTROYING)) ++told;
      return Any();
    }));
  };
  {
    Any list{instance_ptr{new object_value_list()}};
    Any map{instance_ptr{new object_value_hash_map()}};
    Any set{instance_ptr{new object_value_hash_set(Type())}};
    Any tuple{instance_ptr{object_value_tuple::create(small_vector<Any, 6>{Any(1)})}};
    for (Any* c : {&list, &map, &set, &tuple}) c->get()->watch(watcher());
  }
  EXPECT_EQ(told, 4);
}
