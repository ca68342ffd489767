#include "zshared/quon/runtime/init_handlers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/support/log_capture.h"

using namespace quon;
using namespace quon::internal;

namespace init_handlers_test {
namespace {

std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

void classes() {
  trace().push_back("classes");
}
void properties() {
  trace().push_back("properties");
}
void functions() {
  trace().push_back("functions");
}
void fails() {
  trace().push_back("fails");
  throw std::runtime_error("the handler broke");
}
void makes_an_error() {
  trace().push_back("makes an error");
  Error made(String("made while starting"));
}
void registers_another() {
  trace().push_back("registers another");
  add_init_handler(InitLevel::Classes, &classes);
}

// Each test starts with no pending handlers and an empty trace; what was
// pending before comes back afterwards.
class InitHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved.swap(init_handlers_unsafe());
    trace().clear();
  }
  void TearDown() override {
    init_handlers_unsafe().swap(m_saved);
    trace().clear();
  }

 private:
  init_handler_list m_saved;
};

using Trace = std::vector<std::string>;

TEST_F(InitHandlers, AllLevelsRunLowestFirstAndLeaveTheListEmpty) {
  add_init_handler(InitLevel::Functions, &functions);
  add_init_handler(InitLevel::Classes, &classes);
  add_init_handler(InitLevel::Properties, &properties);
  EXPECT_TRUE(trace().empty()) << "registering runs nothing";
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace(), (Trace{"classes", "properties", "functions"}));
  EXPECT_TRUE(init_handlers_unsafe().empty());
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace().size(), 3u) << "each handler runs once";
}

TEST_F(InitHandlers, OneLevelRunsAloneAndTheOthersWait) {
  add_init_handler(InitLevel::Functions, &functions);
  add_init_handler(InitLevel::Properties, &properties);
  add_init_handler(InitLevel::Classes, &classes);
  invoke_init_handlers_unsafe(InitLevel::Setup);
  EXPECT_TRUE(trace().empty()) << "a level without handlers runs nothing";
  EXPECT_EQ(init_handlers_unsafe().size(), 3u) << "and removes nothing";
  invoke_init_handlers_unsafe(InitLevel::Properties);
  EXPECT_EQ(trace(), (Trace{"properties"}));
  EXPECT_EQ(init_handlers_unsafe().size(), 2u);
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace(), (Trace{"properties", "classes", "functions"}));
}

TEST_F(InitHandlers, TheSameFunctionTwiceRunsTwice) {
  add_init_handler(InitLevel::Classes, &classes);
  init_handlers_unsafe().emplace_back(InitLevel::Classes, &classes);
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace(), (Trace{"classes", "classes"}));
}

TEST_F(InitHandlers, AHandlerRegisteredDuringARunWaitsForTheNext) {
  add_init_handler(InitLevel::Properties, &registers_another);
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace(), (Trace{"registers another"}));
  ASSERT_EQ(init_handlers_unsafe().size(), 1u);
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace(), (Trace{"registers another", "classes"}));
}

TEST_F(InitHandlers, AFailingHandlerIsLoggedOnceAndTheRunGoesOn) {
  quon::testing::log_capture log;
  add_init_handler(InitLevel::Classes, &fails);
  add_init_handler(InitLevel::Functions, &functions);
  EXPECT_NO_THROW(invoke_init_handlers_unsafe(InitLevel::All));
  EXPECT_EQ(trace(), (Trace{"fails", "functions"}));
  EXPECT_EQ(log.count("the handler broke"), 1u);
  for (auto const& [level, text] : log.records()) {
    if (text == "the handler broke") {
      EXPECT_EQ(level, LogRecord::ERROR_LEVEL);
    }
  }
  invoke_init_handlers_unsafe(InitLevel::All);
  EXPECT_EQ(trace().size(), 2u) << "a failed handler is not retried";
}

TEST_F(InitHandlers, ErrorsMadeDuringTheRunAreLoggedAndTheHandlerBeforeComesBack) {
  int seen = 0;
  I_Callable_Generic counting = quon::testing::make_callable(1, [&seen](std::span<Any const>) {
    ++seen;
    return Any();
  });
  Union<I_Callable<None>, None> before = Error::installErrorHandler(Union<I_Callable<None>, None>(counting));
  {
    quon::testing::log_capture log;
    add_init_handler(InitLevel::Classes, &makes_an_error);
    add_init_handler(InitLevel::Properties, &fails);
    invoke_init_handlers_unsafe(InitLevel::All);
    EXPECT_EQ(log.count("made while starting"), 1u);
    EXPECT_EQ(log.count("the handler broke"), 1u);
  }
  EXPECT_EQ(seen, 0) << "the run's own handler stood in for the installed one";
  Error after(String("after the run"));
  EXPECT_EQ(seen, 1);
  Union<I_Callable<None>, None> mine = Error::installErrorHandler(before);
  EXPECT_TRUE(mine.same_object(counting));
}

TEST_F(InitHandlers, AnEmptyRunKeepsTheInstalledHandler) {
  I_Callable_Generic mine = quon::testing::make_callable(1, [](std::span<Any const>) { return Any(); });
  Union<I_Callable<None>, None> before = Error::installErrorHandler(Union<I_Callable<None>, None>(mine));
  invoke_init_handlers_unsafe(InitLevel::All);
  Union<I_Callable<None>, None> current = Error::installErrorHandler(before);
  EXPECT_TRUE(current.same_object(mine));
}

}  // namespace
}  // namespace init_handlers_test
