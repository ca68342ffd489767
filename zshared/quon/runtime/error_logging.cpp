#include "zshared/quon/runtime/error_logging.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

namespace {

void log_error_value(Any error) {
  log_error(Error::cast(error).message());
}

}  // namespace

I_Callable_Generic const& error_logging_handler() {
  // Kept for the process: objects are not released while it exits.
  static auto const* const handler =
      new I_Callable_Generic(make_closure(&log_error_value, String("log_error")));
  return *handler;
}

error_logging_scope::error_logging_scope()
    : m_previous(Error::installErrorHandler(Union<I_Callable<None>, None>(error_logging_handler()))) {}

error_logging_scope::~error_logging_scope() {
  Error::installErrorHandler(Union<I_Callable<None>, None>(m_previous));
}

void error_logging_scope::log_current_exception() const {
  String message;
  {
    // The error made for the exception is logged below, not by the handler.
    Error::installErrorHandler(Union<I_Callable<None>, None>());
    struct reinstall {
      ~reinstall() { Error::installErrorHandler(Union<I_Callable<None>, None>(error_logging_handler())); }
    } const again;
    message = Error::fromCurrentException().message();
  }
  log_error(message);
}

}  // namespace quon::internal
