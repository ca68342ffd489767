#include "zshared/quon/runtime/quon_init.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/init_handlers.h"

using namespace quon;
using namespace quon::internal;

namespace {

std::atomic<int> g_runs{0};
void counted() {
  ++g_runs;
}

}  // namespace

TEST(QuonInit, StartsOnceAndLaterCallsRunNothing) {
  init_handler_list saved;
  saved.swap(init_handlers_unsafe());
  g_runs = 0;
  add_init_handler(InitLevel::Classes, &counted);
  ASSERT_TRUE(quon_init());
  // The handler ran when this call started the system; when an earlier one
  // did, it still waits.
  int const first = g_runs.load();
  EXPECT_EQ(first + static_cast<int>(init_handlers_unsafe().size()), 1);

  init_handlers_unsafe().clear();
  add_init_handler(InitLevel::Classes, &counted);
  EXPECT_TRUE(quon_init());
  EXPECT_EQ(g_runs.load(), first) << "a later call runs no handler";
  EXPECT_EQ(init_handlers_unsafe().size(), 1u);
  init_handlers_unsafe().swap(saved);
}

TEST(QuonInit, ConcurrentCallsBothSeeAStartedSystem) {
  std::atomic<int> started{0};
  std::thread first([&] { started += quon_init() ? 1 : 0; });
  std::thread second([&] { started += quon_init() ? 1 : 0; });
  first.join();
  second.join();
  EXPECT_EQ(started.load(), 2);
}

TEST(QuonInit, LeavesTheModuleTheSharedErrorsAndNoErrorHandler) {
  ASSERT_TRUE(quon_init());
  EXPECT_FALSE(find_module(String("quon")).isNone());
  Error const frozen = Error::frozen();
  EXPECT_TRUE(Error::frozen().same_object(frozen));
  EXPECT_EQ(std::string(frozen.message().u8()), "Cannot modify frozen value");
}

// The module functions of the callables wait for the module "quon", then
// join it with the start-up handlers of their level.
TEST(QuonInit, ModuleFunctionsOfTheCallablesJoinModuleQuon) {
  Module quon_module(get_module(String("quon")).unwrap());
  invoke_init_handlers_unsafe(InitLevel::Functions);
  for (char const* name : {"is_computed", "is_none"}) {
    SCOPED_TRACE(name);
    Union<I_Callable_Generic, None> fn = quon_module.findCallable(String(name));
    ASSERT_FALSE(fn.isNone());
    EXPECT_TRUE(Boolean(I_Callable_Generic(static_cast<Any const&>(fn))(None::value())).value() ==
                (std::string(name) == "is_none"));
  }
}
