// Compact descriptions of the script members of built-in classes: a native
// function bound as a method with its signature text, doc, examples and
// defaults, a property from typed accessors, and the entries of a class
// description. Everything goes through the method and property builders'
// rules (examples under "@examples", getters and setters checked).
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/property_builder.h"

namespace quon::internal {

// Example code by language; a missing one is left out.
struct member_examples {
  char const* cpp = nullptr;
  char const* js = nullptr;
  char const* py = nullptr;
};

// The entry of the kind with its arguments, as a class description holds it.
Any class_entry(DefClassEntries kind, std::initializer_list<Any> arguments = {});
// The same with the arguments of a vector after the first ones.
Any class_entry(DefClassEntries kind, std::initializer_list<Any> first, std::vector<Any> const& rest);

// Gives the callable its signature text, doc, examples, independence and
// defaults (each only when given), and hands it back.
I_Callable_Generic describe_method(I_Callable_Generic function, char const* signature, char const* doc,
                                   member_examples const& examples = {}, bool independent = false,
                                   std::vector<Any> defaults = {});

// A method over a native function, converting its arguments by their types.
template <class R, class... P>
I_Callable_Generic script_method(char const* name, R (*function)(P...), char const* signature = nullptr,
                                 char const* doc = nullptr, member_examples const& examples = {},
                                 bool independent = false, std::vector<Any> defaults = {}) {
  return describe_method(make_closure(function, String(name)), signature, doc, examples, independent,
                         std::move(defaults));
}

// A property entry of value type T from its getter and optional setter.
template <class T>
Any script_property(char const* name, I_Callable_Generic getter, I_Callable_Generic setter, char const* doc,
                    member_examples const& examples = {}) {
  property_builder<T> builder{String(name)};
  builder.getter(std::move(getter));
  if (!setter.empty()) builder.setter(std::move(setter));
  if (doc) builder.doc(doc);
  if (examples.cpp) builder.example_cpp(examples.cpp);
  if (examples.js) builder.example_js(examples.js);
  if (examples.py) builder.example_py(examples.py);
  return class_builder_base::property_entry(builder);
}

template <class T, class R, class... P>
Any script_property(char const* name, R (*getter)(P...), char const* doc,
                    member_examples const& examples = {}) {
  return script_property<T>(name, make_closure(getter, String(name)), I_Callable_Generic(), doc, examples);
}

template <class T, class R, class... P, class RS, class... PS>
Any script_property(char const* name, R (*getter)(P...), RS (*setter)(PS...), char const* doc,
                    member_examples const& examples = {}) {
  return script_property<T>(name, make_closure(getter, String(name)), make_closure(setter, String(name)), doc,
                            examples);
}

// Runs an extension of a built-in class; the library's own description
// failing is a fault of the library, so its Error is thrown.
void extend_builtin_class(std::initializer_list<Any> definition);
// Defines a new class (or generic) from the description and makes it
// findable by name; the Error is thrown as above.
Class_Generic define_builtin_class(std::initializer_list<Any> definition, bool generic);

// The one-time binding of a built-in class's members: the first caller binds
// them while the others wait; calls from inside the binding (on the binding
// thread) return at once and see the class as far as it is bound. A binding
// that throws is tried again by the next caller.
class member_binding {
 public:
  explicit member_binding(void (*bind)()) noexcept : m_bind(bind) {}
  void ensure();
  bool done() const noexcept { return m_done.load(std::memory_order_acquire); }

 private:
  void (*m_bind)();
  std::atomic<bool> m_done{false};
  std::atomic<std::thread::id> m_binder{};
  std::mutex m_lock;
};

}  // namespace quon::internal
