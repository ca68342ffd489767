#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/thread_pool.h"
#include "zshared/quon/support/recorder.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;
using quon::testing::recorder;
using Policy = Computed_Generic::Policy;

namespace computed_test {
namespace {

// A source that counts its calls and answers the count.
struct counting_source {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  I_Callable_Generic function(int parameters = 0) const {
    auto c = calls;
    return make_callable(parameters, [c](std::span<Any const>) { return Any(++*c); });
  }
  int count() const { return calls->load(); }
};

// Spins until `done` holds or a generous limit passes.
template <class F>
bool eventually(F done) {
  auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

char const* policy_name(Policy p) {
  switch (p) {
    case Policy::CACHED:
      return "CACHED";
    case Policy::DEFERRED:
      return "DEFERRED";
    case Policy::EAGER:
      return "EAGER";
    case Policy::LAZY:
      return "LAZY";
  }
  return "?";
}

// A list object that a test can notify as a watched argument.
Any new_list() {
  return Any(instance_ptr{new object_value_list()});
}

TEST(ComputedValues, AValueIsComputedOnceOnFirstRequest) {
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source.function());
  EXPECT_FALSE(value.isEvaluated());
  EXPECT_FALSE(value.isRequested());
  EXPECT_EQ(Integer(value.evaluate()).value(), 1);
  EXPECT_EQ(Integer(value.evaluate()).value(), 1);
  EXPECT_EQ(source.count(), 1);
  EXPECT_TRUE(value.isEvaluated());
  EXPECT_TRUE(value.isRequested());
}

TEST(ComputedValues, RequestedIsSetWhileTheCallStillRuns) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> running{false};
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, make_callable(0, [&](std::span<Any const>) {
                                                    running = true;
                                                    gate.wait();
                                                    return Any(7);
                                                  }));
  std::thread requester([&] { value.evaluate(); });
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  EXPECT_TRUE(value.isRequested());
  EXPECT_FALSE(value.isEvaluated());
  release.set_value();
  requester.join();
  EXPECT_TRUE(value.isEvaluated());
}

TEST(ComputedValues, AnEvaluatedValueHasNoSourceAndIsLazy) {
  Computed_Generic value = Computed_Generic::make(Any(42));
  EXPECT_TRUE(value.isEvaluated());
  EXPECT_TRUE(value.isRequested());
  EXPECT_EQ(value.policy(), Policy::LAZY);
  EXPECT_TRUE(value.sourceFunction().isNone());
  EXPECT_TRUE(value.sourceArguments().isNone());
  EXPECT_EQ(Integer(value.evaluate()).value(), 42);
}

TEST(ComputedValues, OnlyACachedValueKeepsItsSourceAfterEvaluation) {
  for (Policy policy : {Policy::CACHED, Policy::DEFERRED, Policy::EAGER, Policy::LAZY}) {
    SCOPED_TRACE(policy_name(policy));
    counting_source source;
    Computed_Generic value = Computed_Generic::make(policy, source.function(2), {Any(1), Any("two")});
    ASSERT_FALSE(value.sourceFunction().isNone());
    List_Generic before(value.sourceArguments());
    ASSERT_EQ(before.length(), 2u);
    EXPECT_EQ(Integer(before.at(0)).value(), 1);
    value.evaluate();
    EXPECT_EQ(value.sourceFunction().isNone(), policy != Policy::CACHED);
    EXPECT_EQ(value.sourceArguments().isNone(), policy != Policy::CACHED);
  }
  Computed_Generic bare = Computed_Generic::make(Policy::LAZY, counting_source().function());
  EXPECT_EQ(List_Generic(bare.sourceArguments()).length(), 0u) << "a present function without arguments";
}

TEST(ComputedValues, InvalidateRecomputesOnlyACachedValue) {
  for (Policy policy : {Policy::CACHED, Policy::DEFERRED, Policy::EAGER, Policy::LAZY}) {
    SCOPED_TRACE(policy_name(policy));
    counting_source source;
    Computed_Generic value = Computed_Generic::make(policy, source.function(1), {Any(5)});
    recorder watched(value);
    value.invalidate();  // not evaluated yet: nothing happens
    EXPECT_EQ(watched.size(), 0u);
    EXPECT_EQ(Integer(value.evaluate()).value(), 1);
    value.invalidate();
    bool cached = policy == Policy::CACHED;
    EXPECT_EQ(value.isEvaluated(), !cached);
    ASSERT_EQ(watched.size(), cached ? 1u : 0u);
    if (cached) {
      EXPECT_EQ(watched.last().id, int(MessageId::MAP_CLEARED));
    }
    EXPECT_EQ(Integer(value.evaluate()).value(), cached ? 2 : 1);
  }
}

TEST(ComputedValues, AWatchedChangeInvalidatesACachedValue) {
  struct message_case {
    MessageId id;
    bool invalidates;
  };
  message_case const cases[] = {
      {MessageId::DESTROYING, true},       {MessageId::FIELD_CHANGED, true},
      {MessageId::CLASS_EXTENDED, false},  {MessageId::METHOD_CHANGED, false},
      {MessageId::PROPERTY_CHANGED, true}, {MessageId::RESET, true},
      {MessageId::MAP_CLEARED, true},      {MessageId::SEQUENCE_INSERTED, true},
      {MessageId::SET_REMOVED, true},      {MessageId::HISTORY_ADD_REVISION, true},
      {MessageId::HISTORY_CLEAR, false},   {MessageId::TRANSACTION_BEGIN, false},
      {MessageId::USER_NOTICE, false},
  };
  for (message_case const& c : cases) {
    SCOPED_TRACE(int(c.id));
    counting_source source;
    Any argument = new_list();
    Computed_Generic value = Computed_Generic::make(Policy::CACHED, source.function(1), {argument});
    value.evaluate();
    argument.get()->notify(Any(int(c.id)), Any());
    EXPECT_EQ(value.isEvaluated(), !c.invalidates);
  }
}

TEST(ComputedValues, InvalidatingACachedArgumentInvalidatesItsUser) {
  counting_source inner_source, outer_source;
  Computed_Generic inner = Computed_Generic::make(Policy::CACHED, inner_source.function());
  Computed_Generic outer = Computed_Generic::make(Policy::CACHED, outer_source.function(1), {inner});
  inner.evaluate();
  outer.evaluate();
  inner.invalidate();
  EXPECT_FALSE(outer.isEvaluated());
  outer.evaluate();
  EXPECT_EQ(outer_source.count(), 2);
}

TEST(ComputedValues, AWatcherDoesNotKeepTheValueAlive) {
  Any argument = new_list();
  counting_source source;
  {
    Computed_Generic value = Computed_Generic::make(Policy::CACHED, source.function(1), {argument});
    value.evaluate();
    EXPECT_EQ(argument.get()->watchers().size(), 1u);
  }
  EXPECT_EQ(argument.get()->watchers().size(), 0u) << "the gone value leaves no watcher behind";
  argument.get()->notify(Any(int(MessageId::FIELD_CHANGED)), Any());
}

TEST(ComputedValues, ADeferredValueIsEvaluatedOnceAtTheLatestWhenDropped) {
  counting_source dropped, used;
  { Computed_Generic value = Computed_Generic::make(Policy::DEFERRED, dropped.function()); }
  EXPECT_EQ(dropped.count(), 1);
  {
    Computed_Generic value = Computed_Generic::make(Policy::DEFERRED, used.function());
    value.evaluate();
  }
  EXPECT_EQ(used.count(), 1);
  counting_source lazy;
  { Computed_Generic value = Computed_Generic::make(Policy::LAZY, lazy.function()); }
  EXPECT_EQ(lazy.count(), 0);
}

TEST(ComputedValues, ASourceThatAsksForItsOwnValueGetsTheRecursionError) {
  auto self = std::make_shared<Computed_Generic>();
  std::string inner;
  *self = Computed_Generic::make(Policy::LAZY, make_callable(0, [&inner, self](std::span<Any const>) {
                                   inner = message_of(self->evaluate());
                                   return Any(3);
                                 }));
  EXPECT_EQ(Integer(self->evaluate()).value(), 3);
  EXPECT_EQ(inner, "Recursion detected!");
  *self = Computed_Generic();  // breaks the cycle through the lambda
}

TEST(ComputedValues, TwoThreadsShareOneEvaluation) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> calls{0};
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, make_callable(0, [&](std::span<Any const>) {
                                                    ++calls;
                                                    gate.wait();
                                                    return Any(String("shared"));
                                                  }));
  Any first, second;
  std::thread a([&] { first = value.evaluate(); });
  ASSERT_TRUE(eventually([&] { return calls.load() == 1; }));
  std::thread b([&] { second = value.evaluate(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  release.set_value();
  a.join();
  b.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(first.same_object(second));
}

TEST(ComputedValues, MoreThanTwelveArgumentsGiveTheTooManyArgumentsError) {
  auto fn = make_callable(13, [](std::span<Any const>) { return Any(0); });
  fn.object()->rename(String("wide"));
  small_vector<Any, 6> arguments;
  for (int i = 0; i < 13; ++i) arguments.push_back(Any(i));
  Computed_Generic value(
      instance_ptr{new object_value_computed(fn, std::move(arguments), Type(), Policy::LAZY)});
  EXPECT_EQ(message_of(value.evaluate()), "[wide] Too many arguments.");
}

TEST(ComputedValues, AnErrorOutcomeIsKeptLikeAnyValue) {
  std::atomic<int> calls{0};
  Computed_Generic value =
      Computed_Generic::make(Policy::LAZY, make_callable(0, [&](std::span<Any const>) -> Any {
                               ++calls;
                               return Error(String("no"));
                             }));
  EXPECT_EQ(message_of(value.evaluate()), "no");
  EXPECT_EQ(message_of(value.evaluate()), "no");
  EXPECT_EQ(calls.load(), 1);
}

// ---- asynchronous evaluation ----------------------------------------------------

TEST(ComputedAsync, TheCallbackReceivesTheValueOrNothing) {
  std::promise<int> with_value;
  std::promise<bool> without;
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source.function());
  value.evaluateAsync(I_Callable<None>(make_callable(1, [&](std::span<Any const> args) {
    with_value.set_value(static_cast<int>(Integer(args[0]).value()));
    return Any();
  })));
  EXPECT_EQ(with_value.get_future().get(), 1);
  Computed_Generic other = Computed_Generic::make(Policy::LAZY, source.function());
  other.evaluateAsync(I_Callable<None>(make_callable(0, [&](std::span<Any const> args) {
    without.set_value(args.empty());
    return Any();
  })));
  EXPECT_TRUE(without.get_future().get());
  EXPECT_TRUE(other.waitFor(0));
}

TEST(ComputedAsync, OnAnEvaluatedValueTheCallbackRunsAtOnceOnTheCaller) {
  Computed_Generic value = Computed_Generic::make(Any(9));
  std::thread::id ran_on;
  int got = 0;
  value.evaluateAsync(I_Callable<None>(make_callable(1, [&](std::span<Any const> args) {
    ran_on = std::this_thread::get_id();
    got = static_cast<int>(Integer(args[0]).value());
    return Any();
  })));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(got, 9);
}

TEST(ComputedAsync, WaitForTimesOutWithoutStartingAnything) {
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source.function());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(value.waitFor(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(source.count(), 0);
  EXPECT_FALSE(value.isRequested());
}

TEST(ComputedAsync, WaitForZeroWaitsUntilAnotherThreadEvaluates) {
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source.function());
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    value.evaluate();
  });
  EXPECT_TRUE(value.waitFor(0));
  later.join();
}

// The pool's workers all wait for a value whose task is queued behind them:
// a request from outside must evaluate it, not wait for that task.
TEST(ComputedAsync, AFullPoolDoesNotHoldBackARequest) {
  thread_pool pool(2);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  for (int i = 0; i < 2; ++i)
    pool.add_task(I_Callable<Any>(make_callable(0,
                                                [gate](std::span<Any const>) {
                                                  gate.wait();
                                                  return Any();
                                                })),
                  String("busy"));
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source.function());
  static_cast<object_value_computed*>(value.get())->evaluate_async(Any(), pool);
  EXPECT_EQ(Integer(value.evaluate()).value(), 1);
  release.set_value();
  pool.stop();
  EXPECT_EQ(source.count(), 1);
}

TEST(ComputedAsync, ATaskThePoolDropsLeavesTheValueFree) {
  thread_pool stopped(1);
  stopped.stop();
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::LAZY, source.function());
  static_cast<object_value_computed*>(value.get())->evaluate_async(Any(), stopped);
  EXPECT_TRUE(value.isRequested());
  EXPECT_FALSE(value.isEvaluated());
  EXPECT_EQ(Integer(value.evaluate()).value(), 1);
}

TEST(ComputedAsync, AThrowingSourceLeavesTheValueFreeForTheNextRequest) {
  std::atomic<int> calls{0};
  Computed_Generic value =
      Computed_Generic::make(Policy::LAZY, make_callable(0, [&](std::span<Any const>) -> Any {
                               if (++calls == 1) throw std::runtime_error("first fails");
                               return Any(2);
                             }));
  EXPECT_THROW(value.evaluate(), std::runtime_error);
  EXPECT_FALSE(value.isEvaluated());
  EXPECT_FALSE(value.sourceFunction().isNone()) << "the source stays for the next request";
  std::promise<int> other_thread;
  std::thread t([&] { other_thread.set_value(static_cast<int>(Integer(value.evaluate()).value())); });
  EXPECT_EQ(other_thread.get_future().get(), 2);
  t.join();
  EXPECT_EQ(calls.load(), 2);
}

// ---- invalidation while the source runs -------------------------------------------

TEST(ComputedCached, AnInvalidationDuringTheCallIsNotHiddenByTheStaleResult) {
  std::promise<void> entered, release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> calls{0};
  Computed_Generic value = Computed_Generic::make(Policy::CACHED, make_callable(0, [&](std::span<Any const>) {
                                                    if (++calls == 1) {
                                                      entered.set_value();
                                                      gate.wait();
                                                    }
                                                    return Any(calls.load());
                                                  }));
  std::promise<int> first;
  std::thread t([&] { first.set_value(static_cast<int>(Integer(value.evaluate()).value())); });
  entered.get_future().wait();
  value.invalidate();  // the source's inputs changed while it ran
  release.set_value();
  EXPECT_EQ(first.get_future().get(), 1) << "the requester still gets what it asked for";
  t.join();
  EXPECT_FALSE(value.isEvaluated());
  EXPECT_EQ(Integer(value.evaluate()).value(), 2);
}

TEST(ComputedCached, AWatcherMayReadTheValueWhileBeingToldOfTheInvalidation) {
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::CACHED, source.function());
  value.evaluate();
  bool saw_source = false;
  value.get()->watch(I_Callable<None>(make_callable(1, [&](std::span<Any const>) {
    saw_source = !value.sourceFunction().isNone() && !value.isEvaluated();
    return Any();
  })));
  value.invalidate();
  EXPECT_TRUE(saw_source);
}

TEST(ComputedCached, ReadersAndInvalidationsRunConcurrently) {
  counting_source source;
  Computed_Generic value = Computed_Generic::make(Policy::CACHED, source.function());
  std::atomic<int> done{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      for (int n = 0; n < 300; ++n) EXPECT_TRUE(value.evaluate().is_kind(ObjectType::INTEGER));
      ++done;
    });
  while (done.load() < 3) value.invalidate();
  for (std::thread& r : readers) r.join();
  EXPECT_GE(source.count(), 1);
}

}  // namespace
}  // namespace computed_test
