// Captures the records that reach the default logger while it lives: adds a
// recording handler to the default logger and takes it away again. The
// records go to the loggers only while no log sink is installed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zshared/quon/runtime/logger.h"
#include "zshared/quon/support/test_callable.h"

namespace quon::testing {

class log_capture {
 public:
  log_capture() : m_state(std::make_shared<state>()) {
    auto shared = m_state;
    m_handler = make_callable(1, [shared](std::span<Any const> args) {
      Union<LogRecord, None> record = LogRecord::cast(args[0]);
      if (!record.empty()) {
        LogRecord r(static_cast<Any const&>(record));
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->records.emplace_back(r.level(), std::string(r.message().u8()));
      }
      return Any();
    });
    get_logger(String()).addHandler(m_handler);
  }
  ~log_capture() { get_logger(String()).removeHandler(m_handler); }
  log_capture(log_capture const&) = delete;
  log_capture& operator=(log_capture const&) = delete;

  // (level, message) of each record, in order.
  std::vector<std::pair<int64_t, std::string>> records() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->records;
  }
  // How many records carry the message.
  std::size_t count(std::string const& message) const {
    std::size_t n = 0;
    for (auto const& [level, text] : records()) n += text == message ? 1 : 0;
    return n;
  }

 private:
  struct state {
    std::mutex lock;
    std::vector<std::pair<int64_t, std::string>> records;
  };
  std::shared_ptr<state> m_state;
  I_Callable_Generic m_handler;
};

}  // namespace quon::testing
