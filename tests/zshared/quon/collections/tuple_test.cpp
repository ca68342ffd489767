#include <gtest/gtest.h>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/value_text.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/recorder.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::recorder;

namespace tuple_test {
namespace {

struct tuple_handle {
  Any handle;
  object_value_tuple* operator->() const { return static_cast<object_value_tuple*>(handle.get()); }
};

tuple_handle make_tuple(std::initializer_list<Any> items) {
  small_vector<Any, 6> v(items);
  return {Any(instance_ptr{object_value_tuple::create(std::move(v))})};
}

std::string text(Any const& value) {
  Any const one[] = {value};
  return std::string(plain_text_of(one).u8());
}

std::string message(Any const& result) {
  Error e = Error::cast(result);
  return e.empty() ? std::string("<no error>") : std::string(e.what());
}

TEST(Tuples, IndexesAndSlices) {
  tuple_handle t = make_tuple({Any(1), Any(2), Any(3)});
  EXPECT_EQ(Integer(t->at(-1)).value(), 3);
  EXPECT_EQ(message(t->at(3)), "Index out of range: 3.");
  EXPECT_EQ(message(t->at(-4)), "Index out of range: -1.");
  EXPECT_EQ(Integer(t->at_or(5, Any(-7))).value(), -7);
  struct Case {
    char const* name;
    Tuple_Generic made;
    char const* expected;
  } const cases[] = {
      {"sliced(1)", t->sliced(1), "(2,3)"},    {"sliced(-1)", t->sliced(-1), "(3)"},
      {"sliced(5)", t->sliced(5), "()"},       {"sliced(0, -1)", t->sliced(0, -1), "(1,2)"},
      {"sliced(2, 1)", t->sliced(2, 1), "()"}, {"copy", t->copy(), "(1,2,3)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(c.made), c.expected);
  }
}

TEST(Tuples, ElementTypeIsComputedOnceAndKept) {
  EXPECT_TRUE(make_tuple({})->elements_type().same_object(Untyped::getType()));
  tuple_handle t = make_tuple({Any(1), Any("s")});
  Type first = t->elements_type();
  EXPECT_EQ(first.name().u8(), "Integer | String");
  t->set(0, Any(1.5));
  EXPECT_TRUE(t->elements_type().same_object(first));
}

TEST(Tuples, SetAndSwapTellTheWatchers) {
  tuple_handle t = make_tuple({Any(1), Any(2)});
  recorder watched(t.handle);
  EXPECT_TRUE(t->set(0, Any(1)).empty());
  EXPECT_EQ(watched.size(), 0u);
  EXPECT_TRUE(t->set(-1, Any(20)).empty());
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched.last().id, static_cast<int>(MessageId::SEQUENCE_UPDATED));
  EXPECT_EQ(text(watched.last().payload), "[1,2,20]");
  EXPECT_EQ(message(t->set(2, Any(0))), "Index out of range: 2.");

  tuple_handle other = make_tuple({Any(8), Any(9)});
  EXPECT_TRUE(t->swap(*other.operator->()).empty());
  EXPECT_EQ(text(t.handle), "(8,9)");
  EXPECT_EQ(watched.last().id, static_cast<int>(MessageId::RESET));
  EXPECT_TRUE(t->swap(*t.operator->()).empty());
  EXPECT_EQ(text(t.handle), "(8,9)");
  tuple_handle longer = make_tuple({Any(1), Any(2), Any(3)});
  EXPECT_EQ(message(t->swap(*longer.operator->())), "Items counts mismatch.");
  EXPECT_EQ(text(longer.handle), "(1,2,3)");
}

TEST(Tuples, TakeAndDeepCopy) {
  Any inner = List_Generic::create({Any(1)});
  tuple_handle t = make_tuple({inner, Any()});
  Any copy = t->deepcopy();
  ASSERT_FALSE(is_error_result(copy));
  EXPECT_FALSE(static_cast<object_value_tuple*>(copy.get())->at(0).same_object(inner));
  EXPECT_TRUE(static_cast<object_value_tuple*>(copy.get())->at(1).empty());
  tuple_handle classes = make_tuple({builtin_class_handle(builtin::STRING)});
  EXPECT_EQ(message(classes->deepcopy()), "Unable to copy the child element: <class String>.");
  small_vector<Any, 6> taken = t->take_items_unsafe();
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(t->length(), 2u);
  EXPECT_EQ(text(t.handle), "(none,none)");
}

}  // namespace
}  // namespace tuple_test
