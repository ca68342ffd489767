#include <gtest/gtest.h>

#include <string>

#include "zkernel/startup/kernel_start.h"
#include "zkernel/startup/object_system_setup.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/logger.h"
#include "zshared/quon/runtime/warnings.h"
#include "zshared/quon/support/log_capture.h"
#include "zshared/quon/tables/table_header.h"

namespace tqr {
namespace object_system_test {
namespace {

constexpr uint32_t kCacheSize = 4 * 1024 * 1024;

int gRuns = 0;
void Counted() {
  ++gRuns;
}

void FailsWithAKernelError() {
  throw xTableError(ERR_TABLE_NOT_FOUND, u"T9");
}

// Every test begins with the object system set up by an earlier start (the
// first start of the process empties the default logger's handlers, which the
// tests then fill themselves) and the kernel stopped, and ends so.
class ObjectSystemSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(IsKernelStarted());
    ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
    ZarquineShutDown();
    gRuns = 0;
  }
  void TearDown() override {
    ZarquineShutDown();
    ZarquineInit_imp(0, nullptr, nullptr, nullptr);
  }
};

TEST_F(ObjectSystemSetup, AStartRunsARegisteredHandlerOnce) {
  quon::internal::add_init_handler(quon::internal::InitLevel::Classes, &Counted);
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(gRuns, 1);
  ZarquineShutDown();
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(gRuns, 1) << "a handler runs once, not at every start";
}

TEST_F(ObjectSystemSetup, AStopAndAStartDoNotSetTheObjectSystemUpAgain) {
  // The set-up empties the default logger's handlers: one added now stays
  // through a later start.
  quon::testing::log_capture log;
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  ZarquineShutDown();
  ASSERT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  quon::log_error(quon::String("still heard"));
  EXPECT_EQ(log.count("still heard"), 1u);
}

TEST_F(ObjectSystemSetup, AFailingHandlerIsLoggedWithTheKernelsMessageAndTheStartGoesOn) {
  quon::testing::log_capture log;
  quon::internal::add_init_handler(quon::internal::InitLevel::Classes, &FailsWithAKernelError);
  quon::internal::add_init_handler(quon::internal::InitLevel::Functions, &Counted);
  EXPECT_NE(ZarquineInit_imp(kCacheSize, nullptr, nullptr, nullptr), 0u);
  EXPECT_TRUE(IsKernelStarted());
  EXPECT_EQ(gRuns, 1) << "the handler after the failing one ran";
  EXPECT_EQ(log.count("Table \"T9\" not found."), 1u);
}

TEST_F(ObjectSystemSetup, TheTableHeaderClassJoinsTheModuleZarquineWhenItExists) {
  quon::Union<quon::Module, quon::Error> zarquine = quon::get_module(quon::String("zarquine"));
  quon::Module const module = zarquine.unwrap();
  // The set-up itself, as the first start of a process that made the module
  // before would run it.
  quon::testing::log_capture log;
  SetUpObjectSystem();
  quon::Union<quon::Class_Generic, quon::None> found = module.findClass(quon::String("TableHeader"));
  ASSERT_FALSE(found.isNone());
  EXPECT_TRUE(found.same_object(quon::TableHeader::getClass()));
}

}  // namespace
}  // namespace object_system_test
}  // namespace tqr
