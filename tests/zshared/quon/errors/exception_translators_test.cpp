#include "zshared/quon/errors/exception_translators.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "zshared/quon/errors/error.h"

using namespace quon;

namespace {

struct foreign_failure {};
struct unknown_failure {};

// Registered once for the process: translators cannot be removed.
void register_foreign_translator() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_exception_handler([](std::function<void()> const& call) {
      try {
        call();
      } catch (foreign_failure const&) {
        throw Error(String("foreign failure"));
      }
    });
  });
}

template <class E>
std::string converted(E thrown) {
  try {
    throw thrown;
  } catch (...) {
    // The conversion under test reads the exception being handled.
    return std::string(Error::fromCurrentException().message().u8());
  }
}

}  // namespace

TEST(ExceptionTranslators, ForeignExceptionsBecomeTheirErrors) {
  register_foreign_translator();
  EXPECT_EQ(converted(foreign_failure{}), "foreign failure");
  EXPECT_EQ(converted(std::runtime_error("plain")), "plain");
  EXPECT_EQ(converted(unknown_failure{}), "Unhandled exception.");
  EXPECT_EQ(converted(Error(String("own"))), "own");
}
