#include "zshared/quon/errors/error.h"

#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/exception_translators.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

// A new error object of the class with the message; null on exhausted memory.
internal::object_value* make_error_object(internal::builtin which, String message) {
  internal::object_value_class* cls = internal::builtin_class(which);
  internal::object_value_instance* obj = internal::object_value_instance::create(cls);
  if (!obj) return nullptr;
  int slot = cls->find_field(internal::error_message_field());
  if (slot >= 0) obj->set_raw_field_unsafe(static_cast<unsigned>(slot), std::move(message));
  return obj;
}

internal::object_value* shared_error(internal::builtin which, char const* text) {
  internal::object_value* obj = make_error_object(which, String(text));
  if (!obj) std::abort();
  return obj;
}

// The shared errors live for the process; handles on them add a reference.
Any share(internal::object_value* obj) {
  obj->add_strong();
  return Any(internal::instance_ptr{obj});
}

// The error handler slot. The flag spares every error the lock while no
// handler is installed.
std::mutex g_error_handler_lock;
Any& error_handler_slot() {
  static auto* const slot = new Any;  // a handler is not released while the process exits
  return *slot;
}
std::atomic<bool> g_has_error_handler{false};
thread_local bool t_in_error_handler = false;

void call_error_handler(Error const& error) {
  if (!g_has_error_handler.load(std::memory_order_acquire) || t_in_error_handler) return;
  Any handler;
  {
    std::lock_guard lock(g_error_handler_lock);
    handler = error_handler_slot();
  }
  if (handler.empty()) return;
  t_in_error_handler = true;
  struct reset {
    ~reset() { t_in_error_handler = false; }
  } const reset_flag;
  // The handler's result, an Error included, is not the construction's.
  static_cast<void>(I_Callable_Generic(handler).callWith(List_Generic::create({error})));
}

internal::object_value* allocation_failed() {
  static internal::object_value* const obj = shared_error(internal::builtin::BAD_ALLOC, "Allocation failed");
  return obj;
}

}  // namespace

Error::Error(String message) : Error(internal::builtin::ERROR, std::move(message)) {}

// Any is a virtual base: a derived error class initialises it, so the object
// is assigned here rather than in the initialiser list.
Error::Error(internal::builtin cls, String message) {
  internal::object_value* obj = make_error_object(cls, std::move(message));
  Any::operator=(obj ? Any(internal::instance_ptr{obj}) : share(allocation_failed()));
  if (obj) call_error_handler(*this);
}

Union<I_Callable<None>, None> Error::installErrorHandler(Union<I_Callable<None>, None> handler) {
  Any next = handler.is_kind(internal::ObjectType::NONE) ? Any() : Any(std::move(handler));
  Any previous;
  {
    std::lock_guard lock(g_error_handler_lock);
    previous = std::exchange(error_handler_slot(), next);
    g_has_error_handler.store(!next.empty(), std::memory_order_release);
  }
  return Union<I_Callable<None>, None>(std::move(previous));
}

Error::~Error() = default;

String Error::message() const {
  internal::object_value* p = get();
  if (!p || p->type() != internal::ObjectType::INSTANCE) return String(Any());
  auto* inst = static_cast<internal::object_value_instance*>(p);
  int slot = inst->class_value()->find_field(internal::error_message_field());
  if (slot < 0) return String(Any());
  return String(inst->raw_field_unsafe(static_cast<unsigned>(slot)));
}

char const* Error::what() const noexcept {
  try {
    String m = message();
    // The message object lives as long as the error object holds it.
    if (m.empty() || !m.is_kind(internal::ObjectType::STRING)) return "";
    return m.object()->u8_data_null_terminated();
  } catch (...) {
    // what() may not throw: a message that cannot be read gives the shared
    // allocation-failure text.
    return "Allocation failed";
  }
}

Error Error::cast(Any const& object) {
  if (!internal::is_error_result(object)) return Error();
  return Error(internal::instance_ptr{share(object.get()).release()});
}

Error Error::frozen() {
  static internal::object_value* const obj =
      shared_error(internal::builtin::ERROR, "Cannot modify frozen value");
  return Error(internal::instance_ptr{share(obj).release()});
}

Error Error::internal() {
  static internal::object_value* const obj = shared_error(internal::builtin::ERROR, "Internal error");
  return Error(internal::instance_ptr{share(obj).release()});
}

Error Error::notImplemented() {
  return Error(String("Not implemented."));
}

Error Error::unknown() {
  static internal::object_value* const obj = shared_error(internal::builtin::ERROR, "Unknown error");
  return Error(internal::instance_ptr{share(obj).release()});
}

Error Error::fromCurrentException() {
  std::exception_ptr stored = std::current_exception();
  try {
    if (!stored) throw std::bad_exception();
    internal::rethrow_translated(stored);
  } catch (Error const& e) {
    return e;
  } catch (std::bad_alloc const&) {
    return BadAlloc();
  } catch (std::bad_exception const&) {
    return Error(String("Unhandled exception."));
  } catch (std::exception const& e) {
    return Error(String(e.what()));
  } catch (...) {
    // Anything outside std::exception becomes an Error too: this is the
    // function that turns exceptions into errors.
    return Error(String("Unhandled exception."));
  }
}

#define QUON_ERROR_BODY(Name, Which)                                                         \
  Name::Name(String message) : Any(), Error(internal::builtin::Which, std::move(message)) {} \
  Name::~Name() = default;

QUON_ERROR_BODY(BadArgument, BAD_ARGUMENT)
QUON_ERROR_BODY(EvaluationError, EVALUATION_ERROR)
QUON_ERROR_BODY(StopIteration, STOP_ITERATION)
QUON_ERROR_BODY(UnsupportedConversion, UNSUPPORTED_CONVERSION)

BadAlloc::BadAlloc() : Any(share(allocation_failed())) {}
BadAlloc::BadAlloc(String message) : Any(), Error(internal::builtin::BAD_ALLOC, std::move(message)) {}
BadAlloc::~BadAlloc() = default;

namespace internal {

Error unsupported_conversion() {
  static internal::object_value* const obj =
      shared_error(internal::builtin::UNSUPPORTED_CONVERSION, "Unsupported conversion");
  return Error(internal::instance_ptr{share(obj).release()});
}

std::string stack_text() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  std::string out;
  char** names = ::backtrace_symbols(frames, n);
  for (int i = 0; i < n; ++i) {
    out += names ? names[i] : "?";
    out += '\n';
  }
  std::free(names);
  return out;
}

bad_option_access::bad_option_access(Type const& type)
    : std::logic_error("[Option<" + std::string(type.name().u8()) + ">] Bad option access." + stack_text()) {}

bad_option_access::bad_option_access(Type const& type, Any const& value)
    : std::logic_error("[Option<" + std::string(type.name().u8()) +
                       ">] Bad option access. Value: " + std::string(display(value).u8()) + stack_text()) {}

bad_result_access::bad_result_access(char const* type_name)
    : std::logic_error("[Result<" + std::string(type_name) + ">] Bad result access" + stack_text()) {}

}  // namespace internal
}  // namespace quon

namespace zarquine {
xException::xException(quon::String message)
    : quon::Any(), quon::Error(quon::internal::builtin::KERNEL_EXCEPTION, std::move(message)) {}
xException::~xException() = default;
}  // namespace zarquine
