// The process-wide warning switches and the object system's own log calls.
// The switches are bits of one set. log_error and log_warning write to the
// default logger (see logger.h), unless a sink is installed: then the sink
// takes every record instead (tests and embedding programs capture the log
// so). A thread may suppress its own error records (a trial whose failures
// are expected), without touching what other threads log.
#pragma once

#include <cstdint>

#include "zshared/quon/text/string.h"

namespace quon {

enum class WarningID : uint32_t {
  ANONYMOUS_ASYNC_FUNC = 1,
  CLASS_ABSTRACT_METHOD_WITHOUT_SIGNATURE = 2,
  CLASS_MISSING_DOC = 4,
  CLASS_NAME_FIRST_NOT_UPPER = 8,
  CLASS_PERSISTENT_FIELD_DEFAULT_OPTIONAL_TYPE = 16,
  CLASS_PERSISTENT_FIELD_PUBLIC = 32,
  LAZY_EVALUATION_IN_MAIN_THREAD = 64,
  WARNING_IS_ERROR = 128,
  // Not named to scripts: a class that inherits the 'clone' or 'deepClone'
  // method of a cloneable parent without overriding it.
  CLASS_CLONE_NOT_OVERRIDDEN = 256,
  CLASS_DEEP_CLONE_NOT_OVERRIDDEN = 512,
};

bool is_warning_enabled(WarningID id) noexcept;
void set_warning_enabled(WarningID id, bool on) noexcept;

enum class log_level : uint8_t { WARNING, ERROR };
using log_sink = void (*)(log_level level, String const& text);

// Logs at WARNING, or at ERROR while WARNING_IS_ERROR is on.
void log_warning(String const& text);
void log_error(String const& text);
// Installs a sink (null: the default logger); gives the previous one.
log_sink set_log_sink(log_sink sink) noexcept;

// While alive, error records of the calling thread are dropped.
class suppress_thread_errors {
 public:
  suppress_thread_errors() noexcept;
  ~suppress_thread_errors();
  suppress_thread_errors(suppress_thread_errors const&) = delete;
  suppress_thread_errors& operator=(suppress_thread_errors const&) = delete;
};

}  // namespace quon
