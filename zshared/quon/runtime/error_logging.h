// While alive, every new error is written to the log as an ERROR record (the
// error handler of the object system is this logging one); the handler that
// was installed before comes back afterwards.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon::internal {

class error_logging_scope {
 public:
  error_logging_scope();
  ~error_logging_scope();
  error_logging_scope(error_logging_scope const&) = delete;
  error_logging_scope& operator=(error_logging_scope const&) = delete;

  // Inside a handler: logs the exception being handled once (the error made
  // for it is not logged a second time).
  void log_current_exception() const;

 private:
  Any m_previous;
};

// The logging error handler: writes the message of the error it is called
// with.
I_Callable_Generic const& error_logging_handler();

}  // namespace quon::internal
