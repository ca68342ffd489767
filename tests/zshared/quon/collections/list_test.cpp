#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/value_text.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/recorder.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;
using quon::testing::recorder;

namespace list_test {
namespace {

struct list_handle {
  Any handle;
  object_value_list* operator->() const { return static_cast<object_value_list*>(handle.get()); }
};

list_handle make_list(std::initializer_list<Any> items) {
  return {Any(instance_ptr{new object_value_list(items)})};
}

std::string text(Any const& value) {
  Any const one[] = {value};
  return std::string(plain_text_of(one).u8());
}

std::string items(list_handle const& l) {
  return text(l.handle);
}

std::string message(Any const& result) {
  Error e = Error::cast(result);
  return e.empty() ? std::string("<no error>") : std::string(e.what());
}

int id(MessageId m) {
  return static_cast<int>(m);
}

TEST(Lists, InsertingSendsTheIndexAndTheValue) {
  list_handle l = make_list({Any(1), Any(2), Any(3)});
  recorder watched(l.handle);
  EXPECT_TRUE(l->append(Any(4)));
  EXPECT_TRUE(l->append_at(100, Any(5)));
  EXPECT_TRUE(l->append_at(-1, Any(6)));
  ASSERT_EQ(watched.size(), 3u);
  EXPECT_EQ(watched.log()[0].id, id(MessageId::SEQUENCE_INSERTED));
  EXPECT_EQ(text(watched.log()[0].payload), "[3,4]");
  EXPECT_EQ(text(watched.log()[1].payload), "[4,5]");
  EXPECT_EQ(text(watched.log()[2].payload), "[4,6]");
  EXPECT_EQ(items(l), "[1,2,3,4,6,5]");
  small_vector<Any, 6> more{Any(7), Any(8)};
  EXPECT_TRUE(l->extend(std::move(more)));
  EXPECT_EQ(watched.last().id, id(MessageId::SEQUENCE_EXTENDED));
  EXPECT_EQ(text(watched.last().payload), "[7,8]");
  EXPECT_EQ(l->length(), 8u);
}

TEST(Lists, FrozenListsRefuseAsTheirOperationsSay) {
  list_handle l = make_list({Any(1), Any(2), Any(3)});
  recorder watched(l.handle);
  l.handle.get()->freeze();
  EXPECT_FALSE(l->append(Any(4)));
  EXPECT_FALSE(l->append_at(0, Any(4)));
  small_vector<Any, 6> none;
  EXPECT_TRUE(l->extend(std::move(none)));
  small_vector<Any, 6> two{Any(4), Any(5)};
  EXPECT_FALSE(l->extend(std::move(two)));
  EXPECT_EQ(message(l->set(1, Any(9))), "Cannot modify frozen value");
  EXPECT_TRUE(l->set(1, Any(2)).empty());  // an equal value changes nothing
  EXPECT_EQ(message(l->swap_items_at(0, 1)), "Cannot modify frozen value");
  EXPECT_EQ(message(l->remove_at(0, 1)), "Cannot modify frozen value");
  EXPECT_TRUE(l->shrink(5));
  EXPECT_FALSE(l->shrink(1));
  EXPECT_FALSE(l->clear());
  EXPECT_FALSE(l->reverse());
  list_handle empty = make_list({});
  empty.handle.get()->freeze();
  EXPECT_TRUE(empty->clear());
  EXPECT_EQ(watched.size(), 0u);
  EXPECT_EQ(items(l), "[1,2,3]");
}

TEST(Lists, IndexesCountFromTheEndAndReportTheAdjustedIndex) {
  list_handle l = make_list({Any(10), Any(20), Any(30)});
  EXPECT_EQ(Integer(l->at(-1)).value(), 30);
  EXPECT_EQ(message(l->at(-5)), "Index out of range: -2.");
  EXPECT_EQ(message(l->at(3)), "Index out of range: 3.");
  EXPECT_EQ(Integer(l->at_or(7, Any(-1))).value(), -1);
  EXPECT_EQ(message(l->set(5, Any(1))), "Index out of range: 5.");
  EXPECT_EQ(message(l->swap_items_at(0, -4)), "Index out of range: -1.");
  EXPECT_EQ(message(l->pop(3)), "Index out of range: 3.");
  EXPECT_EQ(l->pop_at(10, 2).size(), 0u);
}

TEST(Lists, ReplacingAndRemovingByPosition) {
  list_handle l = make_list({Any(1), Any(2), Any(3), Any(4)});
  recorder watched(l.handle);
  EXPECT_TRUE(l->set(0, Any(100)).empty());
  EXPECT_EQ(watched.last().id, id(MessageId::SEQUENCE_UPDATED));
  EXPECT_EQ(text(watched.last().payload), "[0,1,100]");
  EXPECT_TRUE(l->swap_items_at(0, 1).empty());
  EXPECT_EQ(watched.last().id, id(MessageId::RESET));
  EXPECT_TRUE(watched.last().payload.empty());
  EXPECT_EQ(Integer(l->pop(0)).value(), 2);
  EXPECT_EQ(text(watched.last().payload), "[0,1]");
  EXPECT_TRUE(l->remove_at(1, 0).empty());
  EXPECT_EQ(watched.last().id, id(MessageId::SEQUENCE_REMOVED));
  EXPECT_EQ(text(watched.last().payload), "[1,0]");
  small_vector<Any, 6> popped = l->pop_at(1, 5);
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(text(watched.last().payload), "[1,2]");
  EXPECT_EQ(items(l), "[100]");
  std::size_t before = watched.size();
  EXPECT_TRUE(l->shrink(5));
  EXPECT_EQ(watched.size(), before);
}

TEST(Lists, SlicesAndCopiesKeepTheElementType) {
  Type integers = Integer::getType();
  small_vector<Any, 6> abc{Any("a"), Any("b"), Any("c")};
  list_handle l{Any(instance_ptr{new object_value_list(integers, std::move(abc))})};
  struct Case {
    char const* name;
    List_Generic made;
    char const* expected;
  } const cases[] = {
      {"sliced(-2)", l->sliced(-2), "[b,c]"},  {"sliced(1, -1)", l->sliced(1, -1), "[b]"},
      {"sliced(2, 1)", l->sliced(2, 1), "[]"}, {"sliced(5)", l->sliced(5), "[]"},
      {"copy", l->copy(), "[a,b,c]"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(c.made), c.expected);
    EXPECT_TRUE(c.made.object()->element_type_unsafe().same_object(integers));
  }
  EXPECT_TRUE(make_list({})->elements_type().same_object(Any::getType()));
}

TEST(Lists, FindingUsesTheQuickComparisonFirst) {
  list_handle l = make_list({Any(1), Any("x"), Any(1)});
  EXPECT_EQ(l->index_of(Any(1.0)), -1);  // a float and an integer are different kinds to the quick pass
  EXPECT_EQ(l->index_of(Any(1)), 0);
  EXPECT_EQ(l->index_of(Any(1), -1), 2);
  EXPECT_EQ(l->last_index_of(Any(1), 10), 2);
  EXPECT_EQ(l->last_index_of(Any(1), 1), 0);
  EXPECT_EQ(l->index_of(Any("nothing")), -1);
  // Lists are undecided for the quick pass and compared fully.
  list_handle inner = make_list({Any(5)});
  list_handle outer = make_list({Any(0), inner.handle});
  EXPECT_EQ(outer->index_of(make_list({Any(5)}).handle), 1);
  EXPECT_EQ(outer->last_index_of(make_list({Any(5)}).handle), 1);
  EXPECT_TRUE(outer->remove_one(make_list({Any(5)}).handle));
  EXPECT_EQ(outer->length(), 1u);
}

TEST(Lists, RemovingByValue) {
  Any same(12345);
  list_handle l = make_list({same, Any(1), same, Any(2), same});
  recorder watched(l.handle);
  EXPECT_EQ(l->remove_all(same), 3u);
  EXPECT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched.last().id, id(MessageId::RESET));
  EXPECT_EQ(l->remove_all(Any(99)), 0u);
  EXPECT_EQ(watched.size(), 1u);
  EXPECT_TRUE(l->remove_raw(l->at(0)));
  EXPECT_FALSE(l->remove_raw(Any(100000)));
  EXPECT_EQ(items(l), "[2]");

  list_handle numbers = make_list({Any(1), Any(2), Any(3), Any(4)});
  I_Callable<Boolean> even(
      make_callable(1, [](std::span<Any const> args) { return Any(Integer(args[0]).value() % 2 == 0); }));
  EXPECT_EQ(Integer(numbers->remove_if(even)).value(), 2);
  EXPECT_EQ(items(numbers), "[1,3]");
  I_Callable_Generic pending = make_callable(0, [](std::span<Any const>) { return Any(true); });
  I_Callable<Boolean> later(make_callable(1, [pending](std::span<Any const>) {
    return Any(instance_ptr{new object_value_computed(pending, {}, Type(), Computed_Generic::Policy::LAZY)});
  }));
  EXPECT_EQ(Integer(numbers->remove_if(later)).value(), 0);  // a pending answer keeps the item
  I_Callable<Boolean> wrong(make_callable(1, [](std::span<Any const>) { return Any(5); }));
  EXPECT_TRUE(is_error_result(numbers->remove_if(wrong)));
  EXPECT_EQ(numbers->length(), 2u);
}

TEST(Lists, WholeListChanges) {
  list_handle l = make_list({Any(1), Any(2)});
  recorder watched(l.handle);
  EXPECT_TRUE(l->reverse());
  EXPECT_EQ(items(l), "[2,1]");
  EXPECT_TRUE(l->clear());
  EXPECT_EQ(watched.last().id, id(MessageId::SEQUENCE_CLEARED));
  list_handle empty = make_list({});
  recorder empty_watched(empty.handle);
  EXPECT_TRUE(empty->reverse());
  EXPECT_EQ(empty_watched.last().id, id(MessageId::RESET));
}

TEST(Lists, SwapLocksInAddressOrderAndLeavesItselfAlone) {
  list_handle a = make_list({Any(1)}), b = make_list({Any(2), Any(3)});
  recorder wa(a.handle), wb(b.handle);
  EXPECT_TRUE(a->swap(*static_cast<object_value_list*>(b.handle.get())));
  EXPECT_EQ(items(a), "[2,3]");
  EXPECT_EQ(items(b), "[1]");
  EXPECT_EQ(wa.last().id, id(MessageId::RESET));
  EXPECT_EQ(wb.last().id, id(MessageId::RESET));
  EXPECT_TRUE(a->swap(*static_cast<object_value_list*>(a.handle.get())));
  EXPECT_EQ(items(a), "[2,3]");

  // Two threads swapping the same pair in opposite directions finish.
  std::atomic<bool> go{false};
  auto swapper = [&go](list_handle x, list_handle y) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 20000; ++i) x->swap(*static_cast<object_value_list*>(y.handle.get()));
  };
  std::thread one(swapper, a, b), two(swapper, b, a);
  go = true;
  one.join();
  two.join();
  EXPECT_EQ(a->length() + b->length(), 3u);
}

TEST(Lists, DeepCopies) {
  list_handle inner = make_list({Any(1)});
  list_handle outer = make_list({inner.handle, Any("s"), Any()});
  Any copy = outer->deepcopy();
  ASSERT_FALSE(is_error_result(copy));
  auto* copied = static_cast<object_value_list*>(copy.get());
  EXPECT_EQ(text(copy), "[[1],s,none]");
  EXPECT_FALSE(copied->at(0).same_object(inner.handle));

  list_handle with_error = make_list({Any(Error(String("broken")))});
  EXPECT_EQ(message(with_error->deepcopy()), "broken");
  list_handle with_class = make_list({builtin_class_handle(builtin::INTEGER)});
  EXPECT_EQ(message(with_class->deepcopy()), "Unable to copy child element: <class Integer>.");
}

// A list that holds itself is copied, compared and written without running
// out of stack.
TEST(Lists, ListsThatHoldThemselves) {
  list_handle l = make_list({Any(1)});
  l->append(l.handle);
  EXPECT_EQ(message(l->deepcopy()), "Unable to copy a value that contains itself.");
  EXPECT_EQ(items(l), "[1,[...]]");
  EXPECT_EQ(std::string(display(l.handle).u8()), "<List<Any> [1,<List<Any> [...]>]>");
  list_handle twin = make_list({Any(1)});
  twin->append(twin.handle);
  EXPECT_NE(compare_objects_value(l.handle, twin.handle), 0);
  l->remove_raw(l.handle);  // break the cycle
  twin->remove_raw(twin.handle);
}

TEST(Lists, BlockedNotificationsAreNotSent) {
  list_handle l = make_list({Any(1)});
  recorder watched(l.handle);
  l.handle.get()->set_notifications_blocked(true);
  l->append(Any(2));
  l->set(0, Any(5));
  l->clear();
  EXPECT_EQ(watched.size(), 0u);
  l.handle.get()->set_notifications_blocked(false);
  l->append(Any(3));
  EXPECT_EQ(watched.size(), 1u);
}

// Items whose class compares by script code are compared after the list's
// lock is released: a hook that reads the list does not wait for ever.
TEST(Lists, ScriptComparisonsRunOutsideTheLock) {
  static Class_Generic const cls = [] {
    Class_Generic made = quon::testing::kept_class("ListComparedItem");
    made.object()->add_field_unsafe(field_info(meta_field_untyped("value")));
    made.object()->add_field_unsafe(field_info(meta_field_untyped("owner")));
    made.object()->add_class_method_unsafe(
        meta_method_untyped("__compare__"), made.object(), make_callable(2, [](std::span<Any const> args) {
          auto* self = static_cast<object_value_instance*>(args[0].get());
          Any owner = static_cast<weak_ref_builtin*>(self->raw_field_unsafe(1).get())->resolve();
          if (!owner.empty()) (void)static_cast<object_value_list*>(owner.get())->length();
          if (!args[1].is_kind(ObjectType::INSTANCE)) return Any(2);
          Any b = static_cast<object_value_instance*>(args[1].get())->raw_field_unsafe(0);
          return Any(compare_objects_value(self->raw_field_unsafe(0), b));
        }));
    made.object()->cache_methods(meta_method_untyped(""));
    return made;
  }();
  list_handle l = make_list({});
  auto item = [&](int value) {
    object_value_instance* obj = object_value_instance::create(cls.object());
    obj->set_raw_field_unsafe(0, Any(value));
    obj->set_raw_field_unsafe(1, WeakRef_Generic(l.handle));
    return Any(instance_ptr{obj});
  };
  l->append(item(1));
  l->append(item(2));
  EXPECT_EQ(l->index_of(item(2)), 1);
  EXPECT_EQ(l->last_index_of(item(1)), 0);
  EXPECT_TRUE(l->remove_one(item(1)));
  EXPECT_EQ(l->remove_all(item(2)), 1u);
  EXPECT_EQ(l->length(), 0u);
}

// A typed list names the generic list class instantiated for its element
// type: one class per element type, the one a type text names.
TEST(TypedListClass, InstantiatesTheGenericListOncePerElementType) {
  Class_Generic const& generic = List_Generic::getClass();
  ASSERT_FALSE(generic.empty());
  EXPECT_NE(generic.object()->parameter_count(), 0);
  Class_Generic const& integers = List<Integer>::getClass();
  ASSERT_FALSE(integers.empty());
  EXPECT_TRUE(&integers == &List<Integer>::getClass());
  EXPECT_EQ(integers.object()->parent_generic(), generic.object());
  EXPECT_EQ(integers.name().u8(), "List<Integer>");
  ASSERT_EQ(integers.object()->parameter_values().size(), 1u);
  EXPECT_TRUE(integers.object()->parameter_values()[0] == Integer::getType());
  EXPECT_TRUE(integers.object()->is_ancestor(generic.object()));
  // The generic keeps it: calling the generic again gives the same class.
  EXPECT_TRUE(unwrap(generic(Integer::getType())).same_object(integers));
  Union<Type, Computed<Type>, Error> parsed = Type::parse(String("List<Integer>"));
  ASSERT_FALSE(parsed.isError());
  Union<Class_Generic, None> named = Type(unwrap(parsed)).toClass();
  ASSERT_FALSE(named.empty());
  EXPECT_TRUE(named.same_object(integers));
  EXPECT_FALSE(List<String>::getClass().same_object(integers));
}

}  // namespace
}  // namespace list_test
