#include "zshared/quon/definitions/script_members.h"

#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"

namespace quon::internal {

namespace {
List_Generic list_of(std::initializer_list<Any> first, std::vector<Any> const& rest = {}) {
  small_vector<Any, 6> items;
  for (Any const& a : first) items.push_back(a);
  for (Any const& a : rest) items.push_back(a);
  return List_Generic::create(std::move(items));
}
}  // namespace

Any class_entry(DefClassEntries kind, std::initializer_list<Any> arguments) {
  return class_entry(kind, arguments, {});
}

Any class_entry(DefClassEntries kind, std::initializer_list<Any> first, std::vector<Any> const& rest) {
  small_vector<Any, 6> items;
  items.push_back(Any(static_cast<int>(kind)));
  for (Any const& a : first) items.push_back(a);
  for (Any const& a : rest) items.push_back(a);
  return List_Generic::create(std::move(items));
}

I_Callable_Generic describe_method(I_Callable_Generic function, char const* signature, char const* doc,
                                   member_examples const& examples, bool independent,
                                   std::vector<Any> defaults) {
  object_value_callable* fn = function.object();
  if (!defaults.empty()) fn->set_defaults(std::move(defaults));
  if (signature) fn->set_signature(String(signature));
  if (doc) fn->set_doc(String(doc));
  if (independent) fn->set_independent(true);
  HashMap_Generic map;
  if (examples.cpp) set_builder_example(map, language_name_cpp(), String(examples.cpp));
  if (examples.js) set_builder_example(map, language_name_js(), String(examples.js));
  if (examples.py) set_builder_example(map, language_name_python(), String(examples.py));
  if (!map.empty()) fn->set_annotation(String("@examples"), map);
  return function;
}

void extend_builtin_class(std::initializer_list<Any> definition) {
  Union<Class_Generic, Error> extended = extension(list_of(definition));
  if (extended.isError()) throw Error::cast(extended);
}

Class_Generic define_builtin_class(std::initializer_list<Any> definition, bool generic) {
  Union<Class_Generic, Error> defined =
      generic ? defgeneric(list_of(definition)) : defclass(list_of(definition));
  if (defined.isError()) throw Error::cast(defined);
  Class_Generic cls(defined);
  register_class(cls);
  return cls;
}

void member_binding::ensure() {
  if (m_done.load(std::memory_order_acquire)) return;
  if (m_binder.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_done.load(std::memory_order_relaxed)) return;
  m_binder.store(std::this_thread::get_id(), std::memory_order_release);
  struct clear_binder {
    std::atomic<std::thread::id>& binder;
    ~clear_binder() { binder.store(std::thread::id(), std::memory_order_release); }
  } cleared{m_binder};
  m_bind();
  m_done.store(true, std::memory_order_release);
}

}  // namespace quon::internal
