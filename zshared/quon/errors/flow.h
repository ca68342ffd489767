// Exceptions that carry an error object, or nothing, out of nested native
// calls, where returning a result through every frame would be clumsy. Like
// the error handles, they hold no text of their own: what() reads the message
// of the carried error object.
#pragma once

#include <exception>
#include <utility>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"

namespace quon::flow {

template <class Carried>
struct Bound;

// Carries an error of class E, or nothing; nothing means success.
template <class E>
struct Bound<Union<E, None>> : std::exception {
  Union<E, None> value;

  Bound() noexcept = default;
  // From a result or an error-or-None value: keeps its error object, or
  // nothing when it holds a value or None.
  explicit Bound(Any const& result) : value(Any(Error::cast(result))) {}

  bool hasError() const noexcept { return !value.empty(); }
  // The message lives in the carried error object, so the text outlives the
  // temporary handle that reads it.
  char const* what() const noexcept override { return Error::cast(value).what(); }
};

// Carries one error object that must reach an outer native frame.
struct BoundError : std::exception {
  Error error;

  explicit BoundError(Error carried) noexcept : error(std::move(carried)) {}
  char const* what() const noexcept override { return error.what(); }
};

}  // namespace quon::flow
