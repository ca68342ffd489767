// Building definition lists in tests: lists, pairs, named callables and
// classes made by the engine itself.
#pragma once

#include <initializer_list>
#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/support/test_callable.h"

namespace quon::testing {

inline Any list_of(std::initializer_list<Any> items) {
  internal::small_vector<Any, 6> v;
  for (Any const& i : items) v.push_back(i);
  return List_Generic::create(std::move(v));
}

inline Any pair_of(Any a, Any b) {
  internal::small_vector<Any, 6> v;
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return Any(internal::instance_ptr{internal::object_value_tuple::create(std::move(v))});
}

// A callable named `name` of `parameters` parameters that answers `answer`.
inline I_Callable_Generic named(char const* name, int parameters = 1, int answer = 0) {
  I_Callable_Generic fn = make_callable(parameters, [answer](std::span<Any const>) { return Any(answer); });
  fn.object()->rename(String(name));
  return fn;
}

inline std::string message_of(Union<Class_Generic, Error> const& result) {
  Error error = Error::cast(result);
  return error.hasError() ? std::string(error.message().u8()) : std::string();
}

// The class a definition gives; fails the test with the message otherwise.
inline Class_Generic defined(Union<Class_Generic, Error> const& result) {
  std::string message = message_of(result);
  if (!message.empty()) ADD_FAILURE() << "definition failed: " << message;
  return message.empty() ? Class_Generic(result) : Class_Generic();
}

inline Class_Generic define(std::initializer_list<Any> items) {
  return defined(defclass(List_Generic(list_of(items))));
}

}  // namespace quon::testing
