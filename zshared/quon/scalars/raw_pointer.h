// Native addresses carried through the object system untouched: a raw
// pointer is an integer object that knows it is an address. Its integer
// value is the address; nothing reads, owns or frees the memory there.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon {

class RawPointer : public Integer {
 public:
  // The null address.
  RawPointer() noexcept;
  explicit RawPointer(void* address) noexcept;
  explicit RawPointer(Any value) noexcept : Integer(std::move(value)) {}

  void* address() const noexcept;
  // The value itself when it is (or leads to, through a computed value or a
  // weak reference) a raw pointer; None for any other integer.
  static Union<RawPointer, None> cast(internal::Argument argument);
  static Union<RawPointer, None> cast(Any const& value);
  // The class "RawPointer", a kind of Integer; calling it with an integer
  // gives the pointer of that address (a raw pointer gives itself), with
  // None or nothing the null pointer.
  static Class_Generic const& getClass();
  // The raw pointers; plain integers are not among them.
  static Type const& getType();
};

}  // namespace quon
