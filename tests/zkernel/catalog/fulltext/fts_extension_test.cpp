// The registry of the full-text engine: installing, replacing and removing
// it, and the refusal of an operation that needs one when none is there.
#include "zkernel/catalog/fulltext/fts_extension.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fts_test_engine.h"
#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

TEST(FtsExtension, InstalledReplacedAndRemoved) {
  test::NoFtsEngine const none;
  EXPECT_FALSE(GetFtsExtension());
  smart_ptr<test::FtsTestEngine> first(new test::FtsTestEngine());
  smart_ptr<test::FtsTestEngine> second(new test::FtsTestEngine());
  SetFtsExtension(smart_ptr<I_FtsExtension>(first.get()));
  EXPECT_EQ(GetFtsExtension().get(), first.get());
  EXPECT_EQ(&RequireFtsExtension(), first.get());
  uint32_t const held = first->get_RefsCount();
  SetFtsExtension(smart_ptr<I_FtsExtension>(second.get()));
  EXPECT_EQ(first->get_RefsCount(), held - 1) << "the engine before is let go";
  EXPECT_EQ(&RequireFtsExtension(), second.get());
  SetFtsExtension(nullptr);
  EXPECT_FALSE(GetFtsExtension());
}

TEST(FtsExtension, WithoutAnEngineTheOperationIsNotSupported) {
  test::NoFtsEngine const none;
  try {
    RequireFtsExtension();
    ADD_FAILURE() << "answered without an engine";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(std::string(error.get_ErrorString().getBufferUtf8()),
              "\"FTS operation without a loaded extension\" is not supported.");
  }
}

}  // namespace
}  // namespace tqr
