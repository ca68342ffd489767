#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/value_text.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/support/recorder.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;
using quon::testing::recorder;

namespace hash_map_test {
namespace {

struct map_handle {
  Any handle;
  object_value_hash_map* operator->() const { return static_cast<object_value_hash_map*>(handle.get()); }
};

map_handle make_map() {
  return {Any(instance_ptr{new object_value_hash_map()})};
}

struct set_handle {
  Any handle;
  object_value_hash_set* operator->() const { return static_cast<object_value_hash_set*>(handle.get()); }
};

set_handle make_set() {
  return {Any(instance_ptr{new object_value_hash_set(Type())})};
}

std::string text(Any const& value) {
  Any const one[] = {value};
  return std::string(plain_text_of(one).u8());
}

int id(MessageId m) {
  return static_cast<int>(m);
}

// A class whose instances compare by a script-level __compare__ on their
// first field; the hook counts its calls.
struct compared_keys {
  Class_Generic cls;
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

  compared_keys() {
    cls = kept_class("ComparedKey");
    cls.object()->add_field_unsafe(field_info(meta_field_untyped("value")));
    auto counter = calls;
    cls.object()->add_class_method_unsafe(
        meta_method_untyped("__compare__"), cls.object(),
        make_callable(2, [counter](std::span<Any const> args) {
          ++*counter;
          Any a = static_cast<object_value_instance*>(args[0].get())->raw_field_unsafe(0);
          if (!args[1].is_kind(ObjectType::INSTANCE)) return Any(2);
          Any b = static_cast<object_value_instance*>(args[1].get())->raw_field_unsafe(0);
          return Any(compare_objects_value(a, b));
        }));
    cls.object()->cache_methods(meta_method_untyped(""));
  }

  Any make(int value) const {
    object_value_instance* obj = object_value_instance::create(cls.object());
    obj->set_raw_field_unsafe(0, Any(value));
    return Any(instance_ptr{obj});
  }
};

TEST(HashMaps, SetSendsTheKeyUnlessTheValueIsTheSame) {
  map_handle m = make_map();
  recorder watched(m.handle);
  EXPECT_TRUE(m->set(Any("k"), Any(1)));
  EXPECT_EQ(watched.last().id, id(MessageId::MAP_INSERTED));
  EXPECT_EQ(text(watched.last().payload), "k");
  EXPECT_TRUE(m->set(Any(u"k"), Any(1)));  // the same key in UTF-16, a fast-equal value
  EXPECT_EQ(watched.size(), 1u);
  EXPECT_TRUE(m->set(Any("k"), Any(2)));
  EXPECT_EQ(watched.size(), 2u);
  EXPECT_EQ(Integer(m->get(Any(u"k"))).value(), 2);
  EXPECT_EQ(Integer(m->get(Any("absent"), Any(-1))).value(), -1);
  EXPECT_TRUE(m->contains(Any("k")));
  EXPECT_EQ(m->length(), 1u);
  EXPECT_TRUE(m->set(Any(3), Any(30)));
  EXPECT_EQ(Integer(m->get(Any(3.0))).value(), 30);  // integral floats are the same keys
}

TEST(HashMaps, FrozenMapsRefuse) {
  map_handle m = make_map();
  m->set(Any("k"), Any(1));
  recorder watched(m.handle);
  m.handle.get()->freeze();
  EXPECT_TRUE(m->set(Any("k"), Any(1)));
  EXPECT_FALSE(m->set(Any("k"), Any(2)));
  EXPECT_FALSE(m->set(Any("new"), Any(2)));
  EXPECT_FALSE(m->contains(Any("new")));
  EXPECT_TRUE(Any(m->remove(Any("k"))).same_object(Error::frozen())) << "refused, not taken as absent";
  EXPECT_TRUE(m->remove(Any("absent")).empty()) << "removing nothing changes nothing";
  EXPECT_TRUE(m->contains(Any("k")));
  EXPECT_FALSE(m->clear());
  immutable_map more;
  more.try_emplace(Any("x"), Any(1));
  EXPECT_FALSE(m->extend(std::move(more)));
  map_handle empty = make_map();
  empty.handle.get()->freeze();
  EXPECT_TRUE(empty->clear());
  EXPECT_EQ(watched.size(), 0u);
}

TEST(HashMaps, ExtendRemoveClearAndSwap) {
  map_handle m = make_map();
  m->set(Any("a"), Any(1));
  m->set(Any("b"), Any(2));
  recorder watched(m.handle);
  immutable_map more;
  more.try_emplace(Any("a"), Any(1));  // unchanged
  more.try_emplace(Any("b"), Any(20));
  more.try_emplace(Any("c"), Any(3));
  EXPECT_TRUE(m->extend(std::move(more)));
  ASSERT_EQ(watched.size(), 2u);
  EXPECT_EQ(text(watched.log()[0].payload), "b");
  EXPECT_EQ(text(watched.log()[1].payload), "c");
  EXPECT_EQ(Integer(m->remove(Any("b"))).value(), 20);
  EXPECT_EQ(watched.last().id, id(MessageId::MAP_REMOVED));
  EXPECT_TRUE(m->remove(Any("b")).empty());
  EXPECT_EQ(watched.size(), 3u);
  map_handle other = make_map();
  other->set(Any("z"), Any(26));
  EXPECT_TRUE(m->swap(*static_cast<object_value_hash_map*>(other.handle.get())));
  EXPECT_EQ(watched.last().id, id(MessageId::RESET));
  EXPECT_EQ(m->length(), 1u);
  EXPECT_TRUE(m->swap(*static_cast<object_value_hash_map*>(m.handle.get())));
  EXPECT_EQ(m->length(), 1u);
  EXPECT_TRUE(m->clear());
  EXPECT_EQ(watched.last().id, id(MessageId::MAP_CLEARED));
}

TEST(HashMaps, ReadingManyEntriesAndTypes) {
  map_handle m = make_map();
  for (int i = 0; i < 10; ++i) m->set(Any(i), Any(i * i));
  EXPECT_EQ(m->keys().size(), 10u);
  EXPECT_EQ(m->keys().capacity(), 10u);
  EXPECT_EQ(m->values().size(), 10u);
  small_vector<Any, 6> pairs = m->toList();
  ASSERT_EQ(pairs.size(), 10u);
  EXPECT_EQ(text(pairs[3]), "(3,9)");
  EXPECT_TRUE(m->keys_type().same_object(I_Immutable::getType()));
  EXPECT_TRUE(m->values_type().same_object(Any::getType()));
  EXPECT_EQ(m->elements_type().name().u8(), "Tuple<I_Immutable, Any>");
}

TEST(HashMaps, DeepCopySharesKeysAndClonesValues) {
  map_handle m = make_map();
  Any inner = List_Generic::create({Any(1)});
  m->set(Any("list"), inner);
  Any copy = m->deepcopy();
  ASSERT_FALSE(is_error_result(copy));
  auto* copied = static_cast<object_value_hash_map*>(copy.get());
  EXPECT_FALSE(copied->get(Any("list")).same_object(inner));
  EXPECT_EQ(text(copied->get(Any("list"))), "[1]");
  m->set(Any("class"), builtin_class_handle(builtin::INTEGER));
  EXPECT_EQ(std::string(Error::cast(m->deepcopy()).what()), "Unable to copy child value: <class Integer>.");
  m->set(Any("self"), m.handle);
  m->remove(Any("class"));
  EXPECT_EQ(std::string(Error::cast(m->deepcopy()).what()), "Unable to copy a value that contains itself.");
  EXPECT_EQ(text(m.handle).find("{...}") != std::string::npos, true);
  m->remove(Any("self"));
}

// Under the lock a table compares natively only: keys whose class compares
// by script code are handed back undecided, and the hook is not called.
TEST(HashMaps, KeysThatCompareByScriptCodeAreLeftToTheFullComparison) {
  compared_keys keys;
  immutable_map table;
  Any first = keys.make(1), second = keys.make(1);
  uint64_t shared_hash = 42;
  table.insert_new(shared_hash, first, Any("one"));
  small_vector<Any, 6> undecided, none;
  EXPECT_EQ(table.probe_native(shared_hash, second, undecided, none), -1);
  ASSERT_EQ(undecided.size(), 1u);
  EXPECT_TRUE(undecided[0].same_object(first));
  EXPECT_EQ(keys.calls->load(), 0);
  EXPECT_EQ(table.probe_native(shared_hash, first, undecided, none), 0);  // the same object
  EXPECT_EQ(compare_objects_value(first, second), 0);
  EXPECT_EQ(keys.calls->load(), 1);
}

// Instances are keys by their class's "__hash__" property; without one, a
// class with its own comparison gives all its instances one hash, so that
// equal instances still meet, and other instances hash by identity.
TEST(HashMaps, InstancesHashAsTheirClassSays) {
  compared_keys unhashed;
  EXPECT_EQ(hash_of_any(unhashed.make(1)), 7u);
  EXPECT_EQ(hash_of_any(unhashed.make(2)), 7u);
  compared_keys keys;
  keys.cls.object()->add_class_property_unsafe(
      I_Immutable::hash_key(), keys.cls.object(),
      Property::create(make_callable(1, [](std::span<Any const> args) {
        Any v = static_cast<object_value_instance*>(args[0].get())->raw_field_unsafe(0);
        return Integer(v).value() == 13 ? Any("not a number") : Any(Integer(v).value() * 1000);
      })));
  keys.cls.object()->cache_properties(meta_property_untyped(""));
  EXPECT_EQ(hash_of_any(keys.make(3)), 3000u);
  EXPECT_EQ(hash_of_any(keys.make(13)), 7u) << "a hash that is no integer";
  for (compared_keys const* kind : {&unhashed, &keys}) {
    map_handle m = make_map();
    for (int i = 0; i < 40; ++i) m->set(kind->make(i), Any(i));
    EXPECT_EQ(m->length(), 40u);
    for (int i = 0; i < 40; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Integer(m->get(kind->make(i), Any(-1))).value(), i) << "an equal instance finds its entry";
    }
    EXPECT_FALSE(m->contains(kind->make(40)));
  }
  Class_Generic plain = kept_class("PlainKey");
  Any a(instance_ptr{object_value_instance::create(plain.object())});
  Any b(instance_ptr{object_value_instance::create(plain.object())});
  EXPECT_EQ(hash_of_any(a), hash_of_any(a));
  EXPECT_NE(hash_of_any(a), hash_of_any(b));
}

// A key that only the full comparison can place (here a computed value) is
// compared without the lock and found again by identity under it.
TEST(HashMaps, ComputedKeysAreComparedOutsideTheLock) {
  map_handle m = make_map();
  m->set(Any("k"), Any(1));
  I_Callable_Generic give_k = make_callable(0, [m](std::span<Any const>) {
    (void)m->length();  // reads the map: it must not be locked meanwhile
    return Any("k");
  });
  Any key(instance_ptr{new object_value_computed(give_k, {}, Type(), Computed_Generic::Policy::LAZY)});
  EXPECT_EQ(Integer(m->get(key)).value(), 1);
  EXPECT_TRUE(m->set(key, Any(2)));
  EXPECT_EQ(m->length(), 1u);
  EXPECT_EQ(Integer(m->get(Any("k"))).value(), 2);
}

TEST(HashSets, InsertRemoveAndMessages) {
  set_handle s = make_set();
  recorder watched(s.handle);
  EXPECT_TRUE(s->insert(Any("a")));
  EXPECT_FALSE(s->insert(Any(u"a")));
  EXPECT_FALSE(s->insert(Error(String("no"))));
  EXPECT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched.last().id, id(MessageId::SET_INSERTED));
  EXPECT_TRUE(s->remove(Any("a")));
  EXPECT_EQ(watched.last().id, id(MessageId::SET_REMOVED));
  EXPECT_FALSE(s->remove(Any("a")));
  s.handle.get()->freeze();
  EXPECT_TRUE(s->insert(Any("b")));  // the callers test the frozen flag
  EXPECT_TRUE(s->clear() == false);
  set_handle empty = make_set();
  empty.handle.get()->freeze();
  EXPECT_TRUE(empty->clear());
}

TEST(HashSets, ExtendReplaceSwapAndCopies) {
  set_handle s = make_set();
  s->insert(Any(1));
  recorder watched(s.handle);
  immutable_set more;
  more.insert(Any(1));
  more.insert(Any(2));
  EXPECT_TRUE(s->extend(std::move(more)));
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(text(watched.last().payload), "2");
  immutable_set fresh;
  fresh.insert(Any(9));
  s->replace(fresh);
  EXPECT_EQ(watched.last().id, id(MessageId::RESET));
  EXPECT_EQ(fresh.size(), 2u);  // the old items
  for (int i = 0; i < 6; ++i) s->insert(Any(100 + i));
  small_vector<Any, 6> items = s->to_list();
  EXPECT_EQ(items.size(), 7u);
  EXPECT_EQ(items.capacity(), 7u);
  s->swap(*static_cast<object_value_hash_set*>(s.handle.get()));
  EXPECT_EQ(s->length(), 7u);
  Any copy = s->deepcopy();
  ASSERT_FALSE(is_error_result(copy));
  EXPECT_EQ(static_cast<object_value_hash_set*>(copy.get())->length(), 7u);
  EXPECT_TRUE(s->elements_type().same_object(I_Immutable::getType()));
}

TEST(HashSets, SwapOfTwoSetsFromTwoThreadsFinishes) {
  set_handle a = make_set(), b = make_set();
  a->insert(Any(1));
  std::atomic<bool> go{false};
  auto swapper = [&go](set_handle x, set_handle y) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 20000; ++i) x->swap(*static_cast<object_value_hash_set*>(y.handle.get()));
  };
  std::thread one(swapper, a, b), two(swapper, b, a);
  go = true;
  one.join();
  two.join();
  EXPECT_EQ(a->length() + b->length(), 1u);
}

// Integer keys hash to their own bits; keys that share their low bits still
// spread over the index and stay reachable through removals and growth.
TEST(HashTables, PatternedKeysAndRemovals) {
  immutable_map table;
  std::vector<Any> keys;
  for (long long i = 0; i < 3000; ++i) keys.emplace_back(i << 24);
  for (Any const& k : keys) ASSERT_TRUE(table.try_emplace(k, k).second);
  EXPECT_EQ(table.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); i += 2) EXPECT_EQ(table.erase(keys[i]), 1u);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.contains(keys[i]), i % 2 == 1) << i;
  for (std::size_t i = 0; i < keys.size(); i += 2) table.try_emplace(keys[i], Any());
  EXPECT_EQ(table.size(), keys.size());
  std::size_t seen = 0;
  for (auto const& e : table) seen += e.alive ? 1 : 0;
  EXPECT_EQ(seen, keys.size());
  EXPECT_TRUE(table.contains(Any(static_cast<double>(5LL << 24))));  // an integral float is the same key
  table.clear();
  EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace hash_map_test
