// Reaching the script members of the value classes from tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::testing {

// The method of the value's class called with the value first.
template <class... A>
Any call_member(Any const& self, char const* name, A const&... args) {
  Class_Generic cls = class_of(self);
  I_Callable_Generic const* method =
      cls.empty() ? nullptr : cls.object()->find_method(meta_method_untyped(name));
  if (!method) {
    ADD_FAILURE() << "no method " << name;
    return Any();
  }
  return internal::unwrap((*method)(self, args...));
}

// An independent method of the class, called without an instance.
template <class... A>
Any call_independent(Class_Generic const& cls, char const* name, A const&... args) {
  I_Callable_Generic const* method = cls.object()->find_method(meta_method_untyped(name));
  if (!method) {
    ADD_FAILURE() << "no method " << name;
    return Any();
  }
  EXPECT_TRUE(method->isIndependent()) << name;
  return internal::unwrap((*method)(args...));
}

// The text of an Error value; empty for anything else.
inline std::string error_text(Any const& value) {
  Error error = Error::cast(internal::unwrap(value));
  return error.hasError() ? std::string(error.message().u8()) : std::string();
}

inline std::string text_of(Any const& value) {
  Any v = internal::unwrap(value);
  return v.is_kind(internal::ObjectType::STRING) ? std::string(String(v).u8()) : std::string("<no text>");
}

inline int64_t integer_of(Any const& value) {
  Any v = internal::unwrap(value);
  return v.is_kind(internal::ObjectType::INTEGER) ? Integer(v).value() : -999999;
}

}  // namespace quon::testing
