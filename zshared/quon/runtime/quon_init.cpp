#include "zshared/quon/runtime/quon_init.h"

#include <mutex>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/error_logging.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/warnings.h"

namespace {

std::mutex g_start_lock;
bool g_started = false;

void start() {
  // Every error made while the system starts is logged; afterwards no error
  // handler is installed, whatever was there before.
  quon::Error::installErrorHandler(
      quon::Union<quon::I_Callable<quon::None>, quon::None>(quon::internal::error_logging_handler()));
  struct remove_handler {
    ~remove_handler() {
      quon::Error::installErrorHandler(quon::Union<quon::I_Callable<quon::None>, quon::None>());
    }
  } const removed;

  // The shared errors, made now so that handing them out later allocates
  // nothing.
  static_cast<void>(quon::BadAlloc());
  static_cast<void>(quon::Error::frozen());
  static_cast<void>(quon::internal::unsupported_conversion());
  static_cast<void>(quon::Error::unknown());

  quon::Union<quon::Module, quon::Error> module = quon::get_module(quon::String("quon"));
  static_cast<void>(module.unwrap());

  quon::internal::invoke_init_handlers_unsafe(quon::internal::InitLevel::All);
}

}  // namespace

extern "C" bool quon_init() noexcept {
  std::lock_guard lock(g_start_lock);
  if (g_started) return true;
  try {
    start();
  } catch (...) {
    // The contract reports a failed start as false, the log says why; the
    // next call starts over.
    try {
      quon::log_error(quon::Error::fromCurrentException().message());
    } catch (...) {
      // Out of memory while describing the failure: false says enough.
    }
    return false;
  }
  g_started = true;
  return true;
}
