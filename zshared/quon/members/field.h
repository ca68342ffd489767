// The descriptor of one field of a script-visible class: an instance of the
// class "Field" with ten slots (type, doc, the four flags, initial value,
// annotations, initializer, fixed index). Copies of a handle share the
// descriptor, so the setters are const; each tells the descriptor's watchers
// which property changed.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon {

class Field : public Any {
 public:
  Field();
  explicit Field(Any object) noexcept : Any(std::move(object)) {}

  String doc() const;
  void setDoc(String doc) const;
  void setAnnotation(String name, Any value) const;
  void removeAnnotation(String const& name) const;
  bool hasAnnotation(String const& name) const;
  Union<Any, None> annotationValue(String const& name) const;
  HashMap<String, Any> annotations() const;
  Union<Any, None> initialValue() const;
  void setInitialValue(Any value) const;
  void resetInitialValue() const;
  Union<I_Callable_Generic, None> initializer() const;
  void setInitializer(I_Callable_Generic initializer) const;
  void resetInitializer() const;
  bool isIndexed() const;
  void setIndexed(bool on) const;
  bool isLocal() const;
  void setLocal(bool on) const;
  bool isPersistent() const;
  void setPersistent(bool on) const;
  bool isVersioned() const;
  void setVersioned(bool on) const;
  Union<Integer, None> fixedIndex() const;
  void setFixedIndex(Integer index) const;
  void resetFixedIndex() const;
  // The type: a stored type as it is; a stored type text parsed, or a
  // stored callable that declares a Type result called, once, the outcome
  // written back; None when there is no type.
  Union<Type, None> type() const;
  void setType(Type type) const;
  void setType(String type_text) const;
  void setType(I_Callable_Generic type_function) const;
  void resetType() const;
  // The slot as it stands, unresolved.
  Any type_spec() const;

  static Union<Field, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

}  // namespace quon
