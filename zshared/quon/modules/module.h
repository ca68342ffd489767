// Modules: named containers that publish classes and callables. A module is
// an instance of the class "Module" whose fixed fields hold its name, doc,
// importance, two tables (name to class, name to callable) and its
// annotations. The registry makes modules by dotted name, parents first, and
// keeps them for the process. Every member added is also published as a
// read-only property of the module object, which is how scripts reach it.
//
// Locks: `g_modules_lock` guards the registry, the members lock serialises
// additions to every module's tables. The registry lock is taken first when
// both are needed; nothing is built while either is held.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"

namespace quon {

class Module : public I_HasDoc, public I_HasAnnotations, public I_HasName, public I_RuntimeOnly {
 public:
  QUON_DERIVED_HANDLE(Module, I_HasDoc(), I_HasAnnotations(), I_HasName(), I_RuntimeOnly())

  String name() const;
  String doc() const;
  void setDoc(String doc) const;
  int importance() const;
  void setImportance(int importance) const;

  // Adds the class under its name. The same class again changes nothing; a
  // class without a declaring context gets this module. A table that refuses
  // the store gives the Error.
  Union<None, Error> addClass(Class_Generic const& cls) const;
  // Adds the callable under its own name, or under `name`. A second callable
  // of one name makes an overload set of both.
  Union<None, Error> addCallable(I_Callable_Generic const& callable) const;
  Union<None, Error> addCallable(String const& name, I_Callable_Generic const& callable) const;
  // The class of the table, else the value of a property of the module
  // object when that is a class.
  Union<Class_Generic, None> findClass(String const& name) const;
  Union<I_Callable_Generic, None> findCallable(String const& name) const;
  // Copies of the tables.
  HashMap<String, Class_Generic> classes() const;
  HashMap<String, I_Callable_Generic> callables() const;

  // Annotations: an empty name is ignored; every accepted store and every
  // removal notify the change of the property "annotations".
  void setAnnotation(String name, Any value) const;
  void removeAnnotation(String const& name) const;
  bool hasAnnotation(String const& name) const;
  Union<Any, None> annotationValue(String const& name) const;
  // A new map of the annotations (empty when there are none).
  HashMap<String, Any> annotations() const;

  static Union<Module, None> cast(Any const& value);
  static Class_Generic const& getClass();
};

// The module of the dotted name, made with its missing parents; an Error for
// an empty name or an empty part.
Union<Module, Error> get_module(String const& dotted_name);
// The registered module of the name, or None.
Union<Module, None> find_module(String const& dotted_name);

namespace internal {
// The class table of the module (not a copy), for tests of refused stores.
HashMap_Generic module_class_table(Module const& module);
// Adds the class under `name` (addClass with a name of its own).
Union<None, Error> add_module_class(Module const& module, String const& name, Class_Generic const& cls);
// Inserts the property into the module object; a constant class or callable
// behind its getter also joins the module's tables under `name`.
void module_insert_property(Module const& module, String const& name, Property const& property);
// The module's annotation table, or an empty handle while it has none.
HashMap_Generic module_annotation_map(Module const& module);
// Binds the script members of the class Module (the class being built).
void bind_module_members(object_value_class* cls);
}  // namespace internal

}  // namespace quon
