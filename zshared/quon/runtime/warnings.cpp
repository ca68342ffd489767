#include "zshared/quon/runtime/warnings.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "zshared/quon/runtime/logger.h"

namespace quon {

namespace {

// Every switch starts on except warnings-as-errors.
constexpr uint32_t k_default_switches = 0x7f;
std::atomic<uint32_t> g_switches{k_default_switches};
std::atomic<log_sink> g_sink{nullptr};
thread_local int t_suppressed_errors = 0;

thread_local bool t_dispatching = false;

void print(String const& text) {
  std::string line(text.u8());
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

// A sink takes the record in place of the loggers. Otherwise it goes to the
// default logger; a record logged on a thread that is already handing one to
// the loggers (a handler that logs, or the loggers' own first set-up) is
// printed instead, so logging never recurses.
void write(log_level level, String const& text) {
  if (level == log_level::ERROR && t_suppressed_errors > 0) return;
  if (log_sink sink = g_sink.load(std::memory_order_acquire)) {
    sink(level, text);
    return;
  }
  if (t_dispatching) {
    print(text);
    return;
  }
  t_dispatching = true;
  struct reset {
    ~reset() { t_dispatching = false; }
  } const reset_flag;
  // Fetched once and kept for the process.
  static auto const* const root = new Logger(get_logger(String()));
  if (level == log_level::ERROR)
    root->error(text);
  else
    root->warning(text);
}

}  // namespace

bool is_warning_enabled(WarningID id) noexcept {
  return (g_switches.load(std::memory_order_relaxed) & static_cast<uint32_t>(id)) != 0;
}

void set_warning_enabled(WarningID id, bool on) noexcept {
  if (on)
    g_switches.fetch_or(static_cast<uint32_t>(id));
  else
    g_switches.fetch_and(~static_cast<uint32_t>(id));
}

void log_warning(String const& text) {
  write(is_warning_enabled(WarningID::WARNING_IS_ERROR) ? log_level::ERROR : log_level::WARNING, text);
}

void log_error(String const& text) {
  write(log_level::ERROR, text);
}

log_sink set_log_sink(log_sink sink) noexcept {
  return g_sink.exchange(sink);
}

suppress_thread_errors::suppress_thread_errors() noexcept {
  ++t_suppressed_errors;
}
suppress_thread_errors::~suppress_thread_errors() {
  --t_suppressed_errors;
}

}  // namespace quon
