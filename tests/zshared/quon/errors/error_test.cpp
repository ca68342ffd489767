#include "zshared/quon/errors/error.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace {

Any computed(int* calls, Any outcome, Computed_Generic::Policy policy = Computed_Generic::Policy::LAZY) {
  auto fn = make_callable(0, [calls, outcome](std::span<Any const>) {
    ++*calls;
    return outcome;
  });
  return Any(instance_ptr{new object_value_computed(fn, {}, Type(), policy)});
}

bool starts_with(std::string const& s, std::string const& prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

TEST(ErrorHandles, CopiesShareTheObjectAndMovesEmptyTheSource) {
  BadArgument a(String("bad value"));
  BadArgument copy = a;
  EXPECT_STREQ(copy.what(), "bad value");
  EXPECT_TRUE(copy.same_object(a));
  EXPECT_EQ(a.get()->strong_count(), 2);
  Error moved(std::move(copy));
  EXPECT_FALSE(copy.hasError());
  EXPECT_TRUE(moved.hasError());
  Error& itself = moved;
  moved = itself;
  EXPECT_TRUE(moved.same_object(a));
  moved = Error(String("other"));
  EXPECT_EQ(a.get()->strong_count(), 1);
}

TEST(ErrorHandles, ErrorsAreInstancesOfTheErrorFamily) {
  Error e(String("plain"));
  EvaluationError derived(String("derived"));
  EXPECT_TRUE(is_error_result(e));
  EXPECT_TRUE(is_error_result(derived));
  EXPECT_TRUE(class_of(derived).object()->is_ancestor(builtin_class(builtin::ERROR)));
  EXPECT_STREQ(derived.what(), "derived");
  for (Any v : {Any(), Any(None::value()), Any(5)}) EXPECT_FALSE(is_error_result(v));
  try {
    throw StopIteration(String("end"));
  } catch (std::exception const& ex) {
    EXPECT_STREQ(ex.what(), "end");
  }
  EXPECT_TRUE(BadAlloc().same_object(BadAlloc()));
  EXPECT_STREQ(BadAlloc().what(), "Allocation failed");
  EXPECT_STREQ(zarquine::xException(String("kernel")).what(), "kernel");
}

TEST(ErrorHandles, FromCurrentExceptionTranslates) {
  try {
    throw std::runtime_error("native");
  } catch (...) {
    EXPECT_STREQ(Error::fromCurrentException().what(), "native");
  }
  Error original(String("kept"));
  try {
    throw original;
  } catch (...) {
    EXPECT_TRUE(Error::fromCurrentException().same_object(original));
  }
}

TEST(Results, LazyResultsAreSeenWithoutStartingThem) {
  int calls = 0;
  Any pending = computed(&calls, Error(String("later")));
  EXPECT_TRUE(is_lazy_result(pending));
  EXPECT_FALSE(is_error_result(pending));
  EXPECT_FALSE(is_lazy_error_result(pending));
  EXPECT_EQ(calls, 0);
  Any outcome = result_unwrap_lazy(pending);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(is_lazy_result(pending));
  EXPECT_TRUE(is_lazy_error_result(pending));
  result_unwrap_lazy(pending);
  EXPECT_EQ(calls, 1);
}

TEST(Results, UnwrapGivesTheValueOrThrowsTheError) {
  int calls = 0;
  Union<Integer, Computed<Integer>, Error> ok(computed(&calls, Any(7)));
  EXPECT_EQ(ok.unwrap().value(), 7);
  Union<Integer, Computed<Integer>, Error> failed(Error(String("nope")));
  EXPECT_THROW(failed.unwrap(), Error);
  Union<Integer, Computed<Integer>, Error> nothing;
  EXPECT_THROW(nothing.unwrap(), bad_result_access);
}

TEST(Results, DeferredValueIsEvaluatedOnceAtLastRelease) {
  int deferred_calls = 0, lazy_calls = 0;
  computed(&deferred_calls, Any(1), Computed_Generic::Policy::DEFERRED);
  computed(&lazy_calls, Any(1), Computed_Generic::Policy::LAZY);
  EXPECT_EQ(deferred_calls, 1);
  EXPECT_EQ(lazy_calls, 0);
  Any evaluated = computed(&deferred_calls, Any(2), Computed_Generic::Policy::DEFERRED);
  result_unwrap_lazy(evaluated);
  evaluated = Any();
  EXPECT_EQ(deferred_calls, 2);
}

TEST(Results, MessagesOfTheMisuseErrors) {
  std::string cast = result_error_cast_source("Integer", Any(5)).what();
  EXPECT_TRUE(starts_with(cast, "[Result<Integer>] Unable to cast the source object: 5.\n")) << cast;
  std::string none = result_error_no_error().what();
  EXPECT_TRUE(starts_with(none, "The result doesn't contain an error.\n"));
  Type integer(builtin_class_handle(builtin::INTEGER));
  std::string option = bad_option_access(integer).what();
  EXPECT_TRUE(starts_with(option, "[Option<Integer>] Bad option access.")) << option;
  std::string with_value = bad_option_access(integer, Any(300)).what();
  EXPECT_TRUE(starts_with(with_value, "[Option<Integer>] Bad option access. Value: 300"));
  bad_option_access copy(integer);
  copy = bad_option_access(integer, Any(1));
  EXPECT_TRUE(starts_with(copy.what(), "[Option<Integer>] Bad option access. Value: 1"));
  EXPECT_TRUE(starts_with(bad_result_access("X").what(), "[Result<X>] Bad result access"));
}
