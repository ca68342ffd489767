// The interface classes that other classes list among their parents: named
// objects (I_HasName), documented ones (I_HasDoc), annotated ones
// (I_HasAnnotations) and cloneable ones (I_Cloneable), beside the immutable
// and runtime-only interfaces whose handles live with Any. Native code reaches
// an interface through its cast, which looks through computed values and
// weak references, then tries the prototype chain, and gives None for a value
// without the interface. The built-in classes take their interface parents
// when the built-in table is first used.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/text/string.h"

namespace quon {

namespace internal {
class object_value_class;
}

// Copy and move members of a handle over the shared virtual Any.
#define QUON_INTERFACE_HANDLE(Name)                                 \
  Name() noexcept = default;                                        \
  Name(Name const& o) noexcept : Any(static_cast<Any const&>(o)) {} \
  Name(Name&& o) noexcept : Any(std::move(static_cast<Any&>(o))) {} \
  Name& operator=(Name const& o) noexcept {                         \
    Any::operator=(static_cast<Any const&>(o));                     \
    return *this;                                                   \
  }                                                                 \
  Name& operator=(Name&& o) noexcept {                              \
    Any::operator=(std::move(static_cast<Any&>(o)));                \
    return *this;                                                   \
  }                                                                 \
  explicit Name(Any const& a) noexcept : Any(a) {}                  \
  explicit Name(Any&& a) noexcept : Any(std::move(a)) {}

class I_HasName : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_HasName)
  // Callables and classes always; an instance whose class derives from the
  // interface; any object that answers a property "name" (its own, its
  // class's or a prototype's), the object itself being the result.
  static Union<I_HasName, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // A class's or callable's own name, else the text of the "name" property;
  // empty when there is none.
  String name() const;
};

class I_HasDoc : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_HasDoc)
  // Callables and classes always; an instance whose class derives from the
  // interface; an object with a dynamic "doc" property.
  static Union<I_HasDoc, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // The documentation text; empty when there is none.
  String doc() const;
};

class I_HasAnnotations : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_HasAnnotations)
  // Classes, callables and instances whose class derives from the interface.
  static Union<I_HasAnnotations, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // The key of the annotations property, named in change notifications.
  static meta_property_untyped const& annotations_key();
  // Through the object's own "setAnnotation" method and "annotations"
  // property; an object without them changes nothing and has none.
  void setAnnotation(String const& name, Any const& value) const;
  HashMap_Generic annotations() const;
};

class I_Cloneable : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_Cloneable)
  // None for classes, external values, instances of classes that do not
  // implement cloning, boxed values, None and undefined.
  static Union<I_Cloneable, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // A copy sharing the values it holds: the object's own "clone" method
  // when it has one, else a field copy; an Error when nothing copies it.
  Any clone() const;
  // A copy with its values deep-copied, or an Error.
  Any deepClone() const;
};

#undef QUON_INTERFACE_HANDLE

namespace internal {

// Makes `iface` a parent of `cls`: its ancestors, cast bits and implemented
// members reach `cls` and the classes derived from it. Nothing happens when
// it is an ancestor already.
void attach_interface(object_value_class* cls, Class_Generic const& iface);
// The interface parents of the built-in classes, attached once per process;
// callers wait while another thread attaches them, and a nested call on the
// attaching thread returns at once.
void ensure_builtin_interfaces();

}  // namespace internal
}  // namespace quon
