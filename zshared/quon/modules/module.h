// Modules: named containers that publish classes and callables. A module is
// an instance of the class "Module" whose fixed fields hold its name, doc,
// importance, annotations and two tables (name to class, name to callable).
// The registry makes modules by dotted name, parents first, and keeps them
// for the process.
//
// Locks: `g_modules_lock` guards the registry, the members lock serialises
// additions to every module's tables. The registry lock is taken first when
// both are needed; nothing is built while either is held.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"

namespace quon {

class Module : public Any {
 public:
  Module() noexcept = default;
  explicit Module(Any v) noexcept : Any(std::move(v)) {}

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
  Union<Class_Generic, None> findClass(String const& name) const;
  Union<I_Callable_Generic, None> findCallable(String const& name) const;
  // Copies of the tables.
  HashMap<String, Class_Generic> classes() const;
  HashMap<String, I_Callable_Generic> callables() const;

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
}  // namespace internal

}  // namespace quon
