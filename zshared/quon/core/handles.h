// Handles of the built-in object kinds as far as the object core needs them:
// each is an Any with typed accessors. They assume the object is of their
// kind; the cast helpers test it.
#pragma once

#include <cstdint>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/text/string.h"

namespace quon {

namespace internal {
class object_value_class;
class object_value_callable;
class object_value_list;
class object_value_hash_map;
class object_value_weak_ref;
}  // namespace internal

class Boolean : public Any {
 public:
  Boolean(bool v) noexcept : Any(v) {}
  explicit Boolean(Any v) noexcept : Any(std::move(v)) {}
  bool value() const noexcept;
  static Union<Boolean, None> cast(Any const& v) noexcept;
};

class Integer : public Any {
 public:
  Integer(long long v) noexcept : Any(v) {}
  Integer(int v) noexcept : Any(v) {}
  explicit Integer(Any v) noexcept : Any(std::move(v)) {}
  int64_t value() const noexcept;
  static Union<Integer, None> cast(Any const& v) noexcept;
};

class Float : public Any {
 public:
  Float(double v) noexcept : Any(v) {}
  explicit Float(Any v) noexcept : Any(std::move(v)) {}
  double value() const noexcept;
};

// A class object seen as a class.
class Class_Generic : public Any {
 public:
  Class_Generic() noexcept = default;
  explicit Class_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_class* object() const noexcept;
  String name() const;
};

// A type. The built-in types are represented by their class objects.
class Type : public Any {
 public:
  Type() noexcept = default;
  explicit Type(Any v) noexcept : Any(std::move(v)) {}
  String name() const;
};

class I_Callable_Generic : public Any {
 public:
  I_Callable_Generic() noexcept = default;
  explicit I_Callable_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_callable* object() const noexcept;
  int parameterCount() const;
  bool isIndependent() const;
};

template <class R>
class I_Callable : public I_Callable_Generic {
 public:
  using I_Callable_Generic::I_Callable_Generic;
  I_Callable() noexcept = default;
  I_Callable(I_Callable_Generic const& c) noexcept : I_Callable_Generic(c) {}
};

// A property: an instance of the class Property with a getter and an optional
// setter.
class Property : public Any {
 public:
  Property() noexcept = default;
  explicit Property(Any v) noexcept : Any(std::move(v)) {}
  static Property create(I_Callable_Generic getter, I_Callable_Generic setter = I_Callable_Generic());
  I_Callable_Generic getter() const;
  I_Callable_Generic setter() const;
  // The getter's value for `owner`: an independent getter is called without
  // arguments, any other with the owner.
  Any getValue(Any const& owner) const;
};

class List_Generic : public Any {
 public:
  List_Generic() noexcept = default;
  explicit List_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_list* object() const noexcept;
  unsigned length() const;
  Any at(unsigned index) const;
};

class HashMap_Generic : public Any {
 public:
  HashMap_Generic() noexcept = default;
  explicit HashMap_Generic(Any v) noexcept : Any(std::move(v)) {}
  internal::object_value_hash_map* object() const noexcept;
  unsigned length() const;
  // The value under the key, or an empty handle.
  Any get(Any const& key) const;
};

template <class K, class V>
class HashMap : public HashMap_Generic {
 public:
  using HashMap_Generic::HashMap_Generic;
  HashMap(HashMap_Generic const& m) noexcept : HashMap_Generic(m) {}
};

class Computed_Generic : public Any {
 public:
  enum class Policy : uint8_t { CACHED, DEFERRED, EAGER, LAZY };
  Computed_Generic() noexcept = default;
  explicit Computed_Generic(Any v) noexcept : Any(std::move(v)) {}
};

template <class T>
class Computed : public Computed_Generic {
 public:
  using Computed_Generic::Computed_Generic;
};

class WeakRef_Generic : public Any {
 public:
  WeakRef_Generic() noexcept;  // the shared empty weak reference
  explicit WeakRef_Generic(Any const& target);
  // The target while it is alive, else empty.
  Union<Untyped, None> lock() const;
  Union<Untyped, None> resolve() const { return lock(); }
  bool expired() const;
  long use_count() const;
};

// The message ids sent to watchers.
enum class MessageId : int { DESTROYING = 1 };

}  // namespace quon
