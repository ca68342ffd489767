// Error handles: an error object (an instance of an error class, recognised by
// its class's cast mask) held through a handle that is also a native
// exception. The exception part holds no text: what() reads the message of the
// shared error object, so copying an error copies one pointer.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/text/string.h"

namespace quon {

namespace internal {
enum class builtin : uint8_t;
}

class Error : public std::exception, public I_Immutable, public I_RuntimeOnly {
 public:
  explicit Error(String message);
  Error(Error const& other) noexcept
      : Any(static_cast<Any const&>(other)), std::exception(), I_Immutable(), I_RuntimeOnly() {}
  Error(Error&& other) noexcept
      : Any(std::move(static_cast<Any&>(other))), std::exception(), I_Immutable(), I_RuntimeOnly() {}
  explicit Error(internal::instance_ptr adopted) noexcept : Any(adopted) {}
  Error& operator=(Error const& other) noexcept {
    Any::operator=(static_cast<Any const&>(other));
    return *this;
  }
  Error& operator=(Error&& other) noexcept {
    Any::operator=(std::move(static_cast<Any&>(other)));
    return *this;
  }
  ~Error() override;

  char const* what() const noexcept override;
  String message() const;
  // Whether the handle holds an error object.
  bool hasError() const noexcept { return !empty(); }

  // An error handle sharing `object` when it is an error object; empty
  // otherwise.
  static Error cast(Any const& object);
  // The shared "Cannot modify frozen value" error.
  static Error frozen();
  // The shared "Internal error": what a call of nothing callable gives.
  static Error internal();
  // "Not implemented.", a new error at each call: what a default member
  // answers that a class is meant to replace.
  static Error notImplemented();
  // The shared "Unknown error".
  static Error unknown();
  // Inside a handler: the error for the exception being handled.
  static Error fromCurrentException();
  // Makes `handler` the process-wide callable called with each new error
  // (None or an empty handle: no callable); gives the previous one. An error
  // made while the handler runs on the same thread does not call it again.
  static Union<I_Callable<None>, None> installErrorHandler(Union<I_Callable<None>, None> handler);

 protected:
  Error(internal::builtin cls, String message);
  Error() noexcept = default;
};

#define QUON_ERROR_CLASS(Name)                                                                              \
  class Name : public ::quon::Error {                                                                       \
   public:                                                                                                  \
    explicit Name(::quon::String message);                                                                  \
    explicit Name(::quon::internal::instance_ptr adopted) noexcept : ::quon::Any(adopted) {}                \
    Name(Name const& other) noexcept : ::quon::Any(static_cast<::quon::Any const&>(other)), Error(other) {} \
    Name(Name&& other) noexcept : ::quon::Any(std::move(static_cast<::quon::Any&>(other))) {}               \
    Name& operator=(Name const& other) noexcept {                                                           \
      Error::operator=(other);                                                                              \
      return *this;                                                                                         \
    }                                                                                                       \
    Name& operator=(Name&& other) noexcept {                                                                \
      Error::operator=(std::move(other));                                                                   \
      return *this;                                                                                         \
    }                                                                                                       \
    ~Name() override;                                                                                       \
  };

QUON_ERROR_CLASS(BadArgument)
QUON_ERROR_CLASS(EvaluationError)
QUON_ERROR_CLASS(StopIteration)
QUON_ERROR_CLASS(UnsupportedConversion)

// Exhausted memory. Made without a message it shares the one "Allocation
// failed" error object.
class BadAlloc : public Error {
 public:
  BadAlloc();
  explicit BadAlloc(String message);
  BadAlloc(BadAlloc const& other) noexcept : Any(static_cast<Any const&>(other)), Error(other) {}
  BadAlloc(BadAlloc&& other) noexcept : Any(std::move(static_cast<Any&>(other))) {}
  BadAlloc& operator=(BadAlloc const& other) noexcept {
    Error::operator=(other);
    return *this;
  }
  BadAlloc& operator=(BadAlloc&& other) noexcept {
    Error::operator=(std::move(other));
    return *this;
  }
  ~BadAlloc() override;
};

namespace internal {

// Misuse of an optional or a typed handle; carries only its text.
class bad_option_access : public std::logic_error {
 public:
  explicit bad_option_access(Type const& type);
  bad_option_access(Type const& type, Any const& value);
  using std::logic_error::logic_error;
};

class bad_result_access : public std::logic_error {
 public:
  explicit bad_result_access(char const* type_name);
  using std::logic_error::logic_error;
};

// The shared "Unsupported conversion" error.
Error unsupported_conversion();

// The calling thread's stack, one frame a line.
std::string stack_text();

// "[Result<type>] Unable to cast the source object: <display>.\n<stack>".
Error result_error_cast_source(char const* type_name, Any const& source);
// "The result doesn't contain an error.\n<stack>".
Error result_error_no_error();

}  // namespace internal
}  // namespace quon

namespace zarquine {
// The error that wraps a kernel exception.
QUON_ERROR_CLASS(xException)
}  // namespace zarquine
