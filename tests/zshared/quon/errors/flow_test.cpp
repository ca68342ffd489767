#include "zshared/quon/errors/flow.h"

#include <gtest/gtest.h>

#include <string>

using namespace quon;

namespace {

// A native frame deep inside a call that reports failure by throwing.
template <class Exception, class... Args>
void fail_deep(int depth, Args const&... args) {
  if (depth == 0) throw Exception(args...);
  fail_deep<Exception>(depth - 1, args...);
}

}  // namespace

TEST(ErrorFlow, BoundKeepsTheErrorOfAResultOrNothing) {
  struct Case {
    std::string name;
    Any result;
    bool failed;
    std::string text;
  };
  Case const cases[] = {
      {"error", Error(String("broken")), true, "broken"},
      {"derived error", BadArgument(String("wrong type")), true, "wrong type"},
      {"value", Any(5), false, ""},
      {"None", Any(None::value()), false, ""},
      {"empty", Any(), false, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    flow::Bound<Union<Error, None>> bound(c.result);
    EXPECT_EQ(bound.hasError(), c.failed);
    EXPECT_EQ(std::string(bound.what()), c.text);
    if (c.failed) {
      EXPECT_TRUE(bound.value.same_object(c.result));
    }
  }
}

TEST(ErrorFlow, CarriersCrossNativeFramesWithTheSameObject) {
  Error original(String("deep failure"));
  try {
    fail_deep<flow::Bound<Union<Error, None>>>(5, Any(original));
    FAIL() << "nothing was thrown";
  } catch (flow::Bound<Union<Error, None>> const& caught) {
    EXPECT_TRUE(caught.value.same_object(original));
  }
  try {
    fail_deep<flow::BoundError>(5, original);
    FAIL() << "nothing was thrown";
  } catch (std::exception const& caught) {
    EXPECT_STREQ(caught.what(), "deep failure");
  }
  EXPECT_EQ(original.get()->strong_count(), 1) << "every carrier released the error object";
}

TEST(ErrorFlow, EvaluationErrorsTravelInTheirOwnCarrier) {
  EvaluationError failure(String("cannot evaluate"));
  flow::Bound<Union<EvaluationError, None>> bound(failure);
  EXPECT_TRUE(bound.hasError());
  EXPECT_STREQ(bound.what(), "cannot evaluate");
  flow::Bound<Union<EvaluationError, None>> success{Any(None::value())};
  EXPECT_FALSE(success.hasError());
}
