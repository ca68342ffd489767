// Value handles. Any holds one pointer to an object header or null and owns
// one strong reference to it (shared static objects are handed out without
// counting). Untyped, None and WeakRef_Generic share Any's semantics; the
// constructors from native values build or pick the object of that value.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zshared/quon/core/object_value.h"

namespace quon {

class Error;
class I_Callable_Generic;
class None;
class Type;
class Class_Generic;
template <class T>
class Computed;
template <class... T>
class Union;

class Any {
 public:
  Any() noexcept = default;
  Any(Any const& other) noexcept : m_ptr(other.m_ptr) {
    if (m_ptr) m_ptr->add_strong();
  }
  Any(Any&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  explicit Any(internal::instance_ptr adopted) noexcept : m_ptr(adopted.ptr) {}
  Any& operator=(Any const& other) noexcept {
    internal::object_value* old = m_ptr;
    m_ptr = other.m_ptr;
    if (m_ptr) m_ptr->add_strong();
    if (old) old->release_strong();
    return *this;
  }
  Any& operator=(Any&& other) noexcept {
    std::swap(m_ptr, other.m_ptr);
    return *this;
  }
  ~Any() {
    if (m_ptr) m_ptr->release_strong();
  }

  // Native values. Booleans, small integers, 0.0 and the empty text never
  // allocate.
  Any(bool value) noexcept;
  Any(char value) noexcept;
  Any(signed char value) noexcept;
  Any(unsigned char value) noexcept;
  Any(short value) noexcept : Any(static_cast<long long>(value)) {}
  Any(unsigned short value) noexcept : Any(static_cast<unsigned long long>(value)) {}
  Any(int value) noexcept : Any(static_cast<long long>(value)) {}
  Any(unsigned value) noexcept : Any(static_cast<unsigned long long>(value)) {}
  Any(long value) noexcept : Any(static_cast<long long>(value)) {}
  Any(unsigned long value) noexcept : Any(static_cast<unsigned long long>(value)) {}
  Any(long long value) noexcept;
  Any(unsigned long long value) noexcept;
  Any(double value) noexcept;
  Any(char const* text);
  Any(char const* text, int length);
  Any(char16_t const* text);
  Any(char16_t const* text, int length);
  Any(char32_t const* text);
  Any(char32_t const* text, int length);
  Any(wchar_t const* text);
  Any(wchar_t const* text, int length);
  Any(std::string const& text);
  Any(std::string_view const& text);
  Any(std::u16string const& text);
  Any(std::u16string_view const& text);
  Any(std::u32string const& text);
  Any(std::u32string_view const& text);
  Any(std::wstring const& text);
  Any(std::wstring_view const& text);

  internal::object_value* get() const noexcept { return m_ptr; }
  bool empty() const noexcept { return m_ptr == nullptr; }
  explicit operator bool() const noexcept { return m_ptr != nullptr; }
  // Gives up the reference without releasing it.
  internal::object_value* release() noexcept { return std::exchange(m_ptr, nullptr); }
  bool is_kind(internal::ObjectType kind) const noexcept { return m_ptr && m_ptr->type() == kind; }
  bool same_object(Any const& other) const noexcept { return m_ptr == other.m_ptr; }

  // The type that every value matches.
  static Type const& getType();

  // Value comparison of the object system (compare_objects_value).
  bool operator==(Any const& other) const;
  std::partial_ordering operator<=>(Any const& other) const;

  // Calls a callable object with 0 to 12 arguments; the result is the value,
  // a pending computation or an error object.
  template <class... A>
  Any operator()(A const&... args) const {
    static_assert(sizeof...(A) <= 12, "at most 12 arguments");
    Any const converted[sizeof...(A) + 1] = {Any(args)..., Any()};
    return call_n(converted, sizeof...(A));
  }
  Any call_n(Any const* args, unsigned count) const;

  // Member reads by key: the value, a pending computation or an Error.
  Union<Any, Computed<Any>, Error> fieldValue(meta_field_untyped const& key) const;
  Union<Any, Computed<Any>, Error> propertyValue(meta_property_untyped const& key) const;
  // Member writes by key: None, a pending computation or an Error.
  Union<None, Computed<None>, Error> setFieldValue(meta_field_untyped const& key, Any value) const;
  Union<None, Computed<None>, Error> setPropertyValue(meta_property_untyped const& key,
                                                      Any const& value) const;
  // The method of the key bound to this object, or None when the object has
  // no such method.
  Union<I_Callable_Generic, None> boundMethod(meta_method_untyped const& key) const;

 private:
  internal::object_value* m_ptr = nullptr;
};

// "Any value" in signatures and results.
class Untyped : public Any {
 public:
  using Any::Any;
  Untyped() noexcept = default;
  Untyped(Any const& a) noexcept : Any(a) {}
  Untyped(Any&& a) noexcept : Any(std::move(a)) {}
  static Untyped cast(Any&& value) noexcept { return Untyped(std::move(value)); }
  // The type of values that are not type-checked.
  static Type const& getType();
  // What the read gives, the error object included, as an untyped value.
  Untyped fieldValue(meta_field_untyped const& key) const;
  Untyped propertyValue(meta_property_untyped const& key) const;
};

// The no-object value. A default None handle is empty.
class None : public Any {
 public:
  None() noexcept = default;
  explicit None(Any a) noexcept : Any(std::move(a)) {}
  static None value() noexcept;  // the shared None object
  // The None object when the value is (or leads to) nothing, else empty.
  static Union<None, None> cast(Any const& value);
  static Type const& getType();
  // The class "None": calling it gives None.
  static Class_Generic const& getClass();
};

// Handles of values that are immutable or live only at run time. They share
// one Any with the other handle faces of an error.
class I_Immutable : public virtual Any {
 public:
  I_Immutable() noexcept = default;
  I_Immutable(I_Immutable const& o) noexcept : Any(static_cast<Any const&>(o)) {}
  I_Immutable(I_Immutable&& o) noexcept : Any(std::move(static_cast<Any&>(o))) {}
  I_Immutable& operator=(I_Immutable const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  I_Immutable& operator=(I_Immutable&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  explicit I_Immutable(Any const& a) noexcept : Any(a) {}
  explicit I_Immutable(Any&& a) noexcept : Any(std::move(a)) {}
  I_Immutable(bool v) noexcept : Any(v) {}
  I_Immutable(int v) noexcept : Any(v) {}
  I_Immutable(long long v) noexcept : Any(v) {}
  I_Immutable(double v) noexcept : Any(v) {}
  I_Immutable(char const* t) : Any(t) {}
  I_Immutable(char const* t, int n) : Any(t, n) {}
  I_Immutable(char16_t const* t) : Any(t) {}
  I_Immutable(char16_t const* t, int n) : Any(t, n) {}
  I_Immutable(std::string const& t) : Any(t) {}
  I_Immutable(std::string_view const& t) : Any(t) {}
  I_Immutable(std::u16string const& t) : Any(t) {}
  I_Immutable(std::u16string_view const& t) : Any(t) {}
  I_Immutable(char32_t const* t) : Any(t) {}
  I_Immutable(char32_t const* t, int n) : Any(t, n) {}
  I_Immutable(wchar_t const* t) : Any(t) {}
  I_Immutable(wchar_t const* t, int n) : Any(t, n) {}
  I_Immutable(std::u32string const& t) : Any(t) {}
  I_Immutable(std::u32string_view const& t) : Any(t) {}
  I_Immutable(std::wstring const& t) : Any(t) {}
  I_Immutable(std::wstring_view const& t) : Any(t) {}

  // The type of every immutable value, and the value as an immutable one.
  static Type const& getType();
  static Union<I_Immutable, None> cast(Any const& value);
  // The interface class that immutable classes list among their parents.
  static Class_Generic const& getClass();
  // "__hash__": the property an immutable class may give, which hashing of
  // its instances reads (the class declares no member of its own).
  static meta_property_untyped const& hash_key();
};

class I_RuntimeOnly : public virtual Any {
 public:
  I_RuntimeOnly() noexcept = default;
  I_RuntimeOnly(I_RuntimeOnly const& o) noexcept : Any(static_cast<Any const&>(o)) {}
  I_RuntimeOnly(I_RuntimeOnly&& o) noexcept : Any(std::move(static_cast<Any&>(o))) {}
  I_RuntimeOnly& operator=(I_RuntimeOnly const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  I_RuntimeOnly& operator=(I_RuntimeOnly&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  explicit I_RuntimeOnly(Any const& a) noexcept : Any(a) {}
  // The interface class of values that are never stored.
  static Class_Generic const& getClass();
  // The class's plain type: it matches by class conformance.
  static Type const& getType();
  // Callables, boxes, Undefined and instances of runtime-only classes;
  // computed values and weak references are looked through, and any other
  // value defers to its prototype.
  static Union<I_RuntimeOnly, None> cast(Any const& value);
};

}  // namespace quon

template <>
struct std::hash<quon::I_Immutable> {
  std::size_t operator()(quon::I_Immutable const& v) const;
};
template <>
struct std::equal_to<quon::I_Immutable> {
  bool operator()(quon::I_Immutable const& a, quon::I_Immutable const& b) const;
};
