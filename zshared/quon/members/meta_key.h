// Member keys: the address of an interned name object. Each member kind
// (field, method, property) has its own process-wide name table, so one text
// yields one key per kind. Keys compare and hash by identity and never dangle:
// interned names are never freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quon {

class Any;
class String;
class None;
class Error;
template <class T>
class Computed;
template <class... T>
class Union;

namespace internal {
class object_value_string;
class object_value_string_u8;
}  // namespace internal

namespace internal {

enum class member_kind : uint8_t { FIELD, METHOD, PROPERTY };

class meta_key_base {
 public:
  internal::object_value_string* id() const noexcept { return m_name; }
  // The interned name as a string handle (a new strong reference).
  String name() const;
  bool operator==(meta_key_base const& o) const noexcept { return m_name == o.m_name; }
  bool operator!=(meta_key_base const& o) const noexcept { return m_name != o.m_name; }
  bool operator<(meta_key_base const& o) const noexcept { return std::less<>()(m_name, o.m_name); }

 protected:
  explicit meta_key_base(internal::object_value_string* name) noexcept : m_name(name) {}
  internal::object_value_string* m_name;
};

internal::object_value_string* intern_copy(member_kind kind, char const* text, std::size_t length);
internal::object_value_string* intern_string(member_kind kind, String const& text);
internal::object_value_string* intern_literal(member_kind kind, char const* literal, std::size_t length);

}  // namespace internal

template <internal::member_kind K>
class meta_key_untyped : public internal::meta_key_base {
 public:
  // Interns run-time text (copied) up to its terminating zero.
  meta_key_untyped(char const* text);
  meta_key_untyped(char const* text, unsigned length)
      : meta_key_base(internal::intern_copy(K, text, length)) {}
  meta_key_untyped(String const& text);

  static meta_key_untyped from_interned(internal::object_value_string* name) noexcept {
    return meta_key_untyped(name, 0);
  }

 protected:
  meta_key_untyped(internal::object_value_string* name, int) noexcept : meta_key_base(name) {}
};

using meta_field_untyped = meta_key_untyped<internal::member_kind::FIELD>;
using meta_method_untyped = meta_key_untyped<internal::member_kind::METHOD>;
using meta_property_untyped = meta_key_untyped<internal::member_kind::PROPERTY>;

// Typed keys carry the member's value type for the handles that use them; the
// representation is the untyped key's.
template <class T>
class meta_field : public meta_field_untyped {
 public:
  using meta_field_untyped::meta_field_untyped;
  explicit meta_field(meta_field_untyped k) noexcept : meta_field_untyped(k) {}
};
template <class T>
class meta_method : public meta_method_untyped {
 public:
  using meta_method_untyped::meta_method_untyped;
  explicit meta_method(meta_method_untyped k) noexcept : meta_method_untyped(k) {}
};
// A method key of result None calls the method it names on an object: an
// independent method without arguments, any other with the object. A method
// that is missing, is the None object or declares a result that does not
// conform to None gives the method-not-found error.
template <>
class meta_method<None> : public meta_method_untyped {
 public:
  using meta_method_untyped::meta_method_untyped;
  explicit meta_method(meta_method_untyped k) noexcept : meta_method_untyped(k) {}
  Union<None, Computed<None>, Error> operator()(Any const& object) const;
};
template <class T>
class meta_property : public meta_property_untyped {
 public:
  using meta_property_untyped::meta_property_untyped;
  explicit meta_property(meta_property_untyped k) noexcept : meta_property_untyped(k) {}
};

namespace internal::helpers {
// Interns a literal without copying it; the literal must live for the process.
meta_field<Any> create_literal_meta_field(char const* literal, unsigned length);
meta_method<Any> create_literal_meta_method(char const* literal, unsigned length);
meta_property<Any> create_literal_meta_property(char const* literal, unsigned length);
}  // namespace internal::helpers

}  // namespace quon

template <quon::internal::member_kind K>
struct std::hash<quon::meta_key_untyped<K>> {
  std::size_t operator()(quon::meta_key_untyped<K> const& k) const noexcept {
    return reinterpret_cast<std::size_t>(k.id());
  }
};
template <class T>
struct std::hash<quon::meta_field<T>> : std::hash<quon::meta_field_untyped> {};
template <class T>
struct std::hash<quon::meta_method<T>> : std::hash<quon::meta_method_untyped> {};
template <class T>
struct std::hash<quon::meta_property<T>> : std::hash<quon::meta_property_untyped> {};
