#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/support/test_callable.h"

using namespace quon;

namespace {

// Installs a handler that records the message of each error it is called
// with, and puts back the handler from before.
class recording_handler {
 public:
  recording_handler()
      : m_handler(quon::testing::make_callable(1,
                                               [this](std::span<Any const> args) {
                                                 messages.push_back(
                                                     std::string(Error::cast(args[0]).message().u8()));
                                                 return Any();
                                               })),
        m_before(Error::installErrorHandler(Union<I_Callable<None>, None>(m_handler))) {}
  ~recording_handler() { Error::installErrorHandler(m_before); }
  recording_handler(recording_handler const&) = delete;
  recording_handler& operator=(recording_handler const&) = delete;

  I_Callable_Generic const& handler() const { return m_handler; }
  std::vector<std::string> messages;

 private:
  I_Callable_Generic m_handler;
  Union<I_Callable<None>, None> m_before;
};

}  // namespace

TEST(ErrorHandler, SeesEachNewErrorOfEveryClassButNotTheSharedOnes) {
  recording_handler recording;
  Error plain(String("plain"));
  BadArgument bad(String("bad argument"));
  static_cast<void>(Error::frozen());
  static_cast<void>(BadAlloc());
  EXPECT_EQ(recording.messages, (std::vector<std::string>{"plain", "bad argument"}));
}

TEST(ErrorHandler, InstallingGivesThePreviousHandlerAndNoneRemovesIt) {
  recording_handler recording;
  Union<I_Callable<None>, None> mine = Error::installErrorHandler(Union<I_Callable<None>, None>());
  EXPECT_TRUE(mine.same_object(recording.handler()));
  Error unseen(String("unseen"));
  EXPECT_TRUE(recording.messages.empty());
  EXPECT_TRUE(Error::installErrorHandler(mine).isNone());
  Error seen(String("seen"));
  EXPECT_EQ(recording.messages, (std::vector<std::string>{"seen"}));
}

TEST(ErrorHandler, AnErrorMadeByTheHandlerDoesNotCallItAgain) {
  int calls = 0;
  I_Callable_Generic nested = quon::testing::make_callable(1, [&calls](std::span<Any const>) {
    ++calls;
    Error inner(String("made by the handler"));
    return Any(inner);
  });
  Union<I_Callable<None>, None> before = Error::installErrorHandler(Union<I_Callable<None>, None>(nested));
  Error outer(String("outer"));
  Error::installErrorHandler(before);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(std::string(outer.message().u8()), "outer") << "the handler's result is not the construction's";
}
