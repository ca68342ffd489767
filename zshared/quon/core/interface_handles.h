// The handles of the small interfaces that many handle classes share as
// bases: named (I_HasName), documented (I_HasDoc), annotated
// (I_HasAnnotations), made from code (I_HasCode) and cloneable (I_Cloneable)
// values. Every one derives
// virtually from Any, so a handle with several of them still holds one
// object pointer. Their classes and casts are built with the interface
// classes (definitions/interface_classes.cpp).
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/text/string.h"

namespace quon {

class Class_Generic;
class HashMap_Generic;
class Type;

// Copy and move members of a handle over the shared virtual Any: the most
// derived handle initialises and assigns that one Any itself.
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

// The same for a handle with handle bases: their default constructors are
// named, the one Any is copied or moved.
#define QUON_DERIVED_HANDLE(Name, ...)                                           \
  Name() noexcept = default;                                                     \
  Name(Name const& o) noexcept : Any(static_cast<Any const&>(o)), __VA_ARGS__ {} \
  Name(Name&& o) noexcept : Any(std::move(static_cast<Any&>(o))), __VA_ARGS__ {} \
  Name& operator=(Name const& o) noexcept {                                      \
    Any::operator=(static_cast<Any const&>(o));                                  \
    return *this;                                                                \
  }                                                                              \
  Name& operator=(Name&& o) noexcept {                                           \
    Any::operator=(std::move(static_cast<Any&>(o)));                             \
    return *this;                                                                \
  }                                                                              \
  explicit Name(Any const& a) noexcept : Any(a) {}                               \
  explicit Name(Any&& a) noexcept : Any(std::move(a)) {}

class I_HasName : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_HasName)
  // The member keys: each names the member of the interface class.
  static meta_property_untyped const& name_key();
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
  // The member keys: each names the member of the interface class.
  static meta_property_untyped const& doc_key();
  // Callables and classes always; an instance whose class derives from the
  // interface; an object with a dynamic "doc" property.
  static Union<I_HasDoc, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // The documentation text; empty when there is none.
  String doc() const;
};

// A value made from source code in a language.
class I_HasCode : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_HasCode)
  // The member keys: each names the member of the interface class.
  static meta_property_untyped const& code_key();
  static meta_property_untyped const& language_key();
  static meta_property_untyped const& languageName_key();
  // Callables always; an instance whose class carries the interface's
  // mark; any object that answers a property "code".
  static Union<I_HasCode, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
  // The properties "code" and "languageName" as text, empty when they give
  // none; "language" when it gives a language object (I_Language), else
  // None.
  String code() const;
  String languageName() const;
  Any language() const;
};

class I_HasAnnotations : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_HasAnnotations)
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& annotationValue_key();
  static meta_method_untyped const& hasAnnotation_key();
  static meta_method_untyped const& removeAnnotation_key();
  static meta_method_untyped const& setAnnotation_key();
  // Classes, callables and instances whose class derives from the interface.
  static Union<I_HasAnnotations, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // The key of the annotations property, named in change notifications.
  static meta_property_untyped const& annotations_key();
  // Through the object's own "setAnnotation" method and "annotations"
  // property; an object without them changes nothing and has none.
  void setAnnotation(String const& name, Any const& value) const;
  HashMap_Generic annotations() const;
  // Callables and classes answer from their own tables (a class made from a
  // generic falls back to the generic's); other values through their
  // members. A value without "annotationValue" gives the method-not-found
  // Error as its value; without "hasAnnotation", false.
  Union<Any, None> annotationValue(String const& name) const;
  bool hasAnnotation(String const& name) const;
  void removeAnnotation(String const& name) const;
};

class I_Cloneable : public virtual Any {
 public:
  QUON_INTERFACE_HANDLE(I_Cloneable)
  // The member keys: each names the member of the interface class.
  static meta_method_untyped const& clone_key();
  static meta_method_untyped const& cloneFields_key();
  static meta_method_untyped const& clonePersistentFields_key();
  static meta_method_untyped const& copyFields_key();
  static meta_method_untyped const& copyPersistentFields_key();
  static meta_method_untyped const& deepClone_key();
  static meta_method_untyped const& deepCloneFields_key();
  static meta_method_untyped const& deepClonePersistentFields_key();
  // None for classes, external values, instances of classes that do not
  // implement cloning, boxes of types that cannot be copied, None and
  // undefined.
  // What every copy gives: the copy, a copy still being computed, or why
  // the value cannot be copied.
  using Result = Union<I_Cloneable, Computed<I_Cloneable>, Error>;

  static Union<I_Cloneable, None> cast(Any const& value);
  static Class_Generic const& getClass();
  // A copy by the object's kind: immutable scalars (and, for clone, classes)
  // are their own copy; containers copy sharing their items (clone) or
  // copying them deeply (deepClone); an instance answers through its class's
  // member; a box copies its native value. Anything else, a computed value
  // or a reference included, gives "The object is invalid.".
  Result clone() const;
  Result deepClone() const;

  // New instances of an instance's own class made from its fields, no
  // initializer run: sharing each field's value, cloning it or deep-cloning
  // it, each also over the persistent fields alone (the others stay empty).
  // "The object is invalid." for anything but an instance; a field that
  // cannot be copied gives an Error and no instance.
  static Result copyFields(Any const& obj);
  static Result copyPersistentFields(Any const& obj);
  static Result cloneFields(Any const& obj);
  static Result clonePersistentFields(Any const& obj);
  static Result deepCloneFields(Any const& obj);
  static Result deepClonePersistentFields(Any const& obj);
};

}  // namespace quon
