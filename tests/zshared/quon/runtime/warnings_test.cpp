#include "zshared/quon/runtime/warnings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quon;

namespace {

std::atomic<int> g_errors{0};
std::atomic<int> g_warnings{0};
void counting_sink(log_level level, String const&) {
  (level == log_level::ERROR ? g_errors : g_warnings)++;
}

class sink_scope {
 public:
  sink_scope() : m_previous(set_log_sink(&counting_sink)) {
    g_errors = 0;
    g_warnings = 0;
  }
  ~sink_scope() { set_log_sink(m_previous); }

 private:
  log_sink m_previous;
};

}  // namespace

TEST(Warnings, SuppressionHidesOnlyTheCallingThreadsErrors) {
  sink_scope sink;
  {
    suppress_thread_errors quiet;
    log_error(String("hidden"));
    std::thread other([] { log_error(String("kept")); });
    other.join();
  }
  log_error(String("kept again"));
  EXPECT_EQ(g_errors.load(), 2);
}

TEST(Warnings, WarningsBecomeErrorsWhileSwitchedSo) {
  sink_scope sink;
  bool was = is_warning_enabled(WarningID::WARNING_IS_ERROR);
  set_warning_enabled(WarningID::WARNING_IS_ERROR, true);
  log_warning(String("as error"));
  set_warning_enabled(WarningID::WARNING_IS_ERROR, false);
  log_warning(String("as warning"));
  set_warning_enabled(WarningID::WARNING_IS_ERROR, was);
  EXPECT_EQ(g_errors.load(), 1);
  EXPECT_EQ(g_warnings.load(), 1);
}
