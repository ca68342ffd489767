// The descriptor of one parameter of a callable: an instance of the class
// "Parameter" with the slots "_doc", "_name", "_optional" and "_type". Copies
// of a handle share the descriptor, so the setters are const.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon {

class Parameter : public Any {
 public:
  Parameter() noexcept = default;
  explicit Parameter(Any object) noexcept : Any(std::move(object)) {}
  Parameter(String name, Type type);

  String doc() const;
  void setDoc(String doc) const;
  String name() const;
  void rename(String name) const;
  Type type() const;
  Parameter const& setType(Type type) const;
  bool isOptional() const;
  Parameter const& setOptional(bool optional) const;
  // Whether the type is exactly one class that is, or derives from, the
  // generic class Ellipsis.
  bool isEllipsis() const;

  static Union<Parameter, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

namespace internal {
// Ordering of two parameters for scripts: by name, optional flag and type;
// a value that is no Parameter by identity.
Ordering parameter_compare(Parameter const& self, Any const& other);
}  // namespace internal

}  // namespace quon
