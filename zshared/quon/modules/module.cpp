#include "zshared/quon/modules/module.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/spinlock.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::instance_ptr;
using internal::object_value_hash_map;
using internal::object_value_instance;
using internal::ObjectType;

enum slot : unsigned { NAME, DOC, IMPORTANCE, ANNOTATIONS, CLASSES, CALLABLES, SLOT_COUNT };
constexpr char const* slot_names[SLOT_COUNT] = {"_name",        "_doc",     "_importance",
                                                "_annotations", "_classes", "_callables"};

spinlock g_module_members_lock;

struct module_registry {
  spinlock lock;
  std::unordered_map<std::string, Module> modules;
};
module_registry& registry() {
  static auto* r = new module_registry;  // modules live for the process
  return *r;
}

object_value_instance* instance_of(Module const& m) {
  return m.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(m.get()) : nullptr;
}

Any read_slot(Module const& m, slot s) {
  object_value_instance* obj = instance_of(m);
  if (!obj) return Any();
  return obj->raw_field_unsafe(s);  // takes the descriptor's lock itself
}

void write_slot(Module const& m, slot s, Any value) {
  object_value_instance* obj = instance_of(m);
  if (!obj) return;
  obj->set_raw_field_unsafe(s, std::move(value));  // the displaced value is released after the lock
}

HashMap_Generic new_table() {
  auto* map = object_value_hash_map::create(String::getType(), Any::getType(), internal::immutable_map{});
  if (!map) throw std::bad_alloc();
  return HashMap_Generic(Any(instance_ptr{map}));
}

Any table_get(HashMap_Generic const& table, String const& name) {
  Any found = table.get(name);
  return found.is_kind(ObjectType::NONE) ? Any() : found;
}

Error refused(char const* what, String const& name, Module const& m) {
  return Error(String("Unable to store the {} '{}' in the module '{}'.").arg(String(what), name, m.name()));
}

Module make_module(String const& name) {
  object_value_instance* obj = object_value_instance::create(Module::getClass());
  if (!obj) throw std::bad_alloc();
  Module made(Any(instance_ptr{obj}));
  obj->set_raw_field_unsafe(NAME, name);
  obj->set_raw_field_unsafe(CLASSES, new_table());
  obj->set_raw_field_unsafe(CALLABLES, new_table());
  return made;
}

}  // namespace

String Module::name() const {
  Any v = read_slot(*this, NAME);
  return v.is_kind(ObjectType::STRING) ? String(v) : String();
}

String Module::doc() const {
  Any v = read_slot(*this, DOC);
  return v.is_kind(ObjectType::STRING) ? String(v) : String();
}

void Module::setDoc(String doc) const {
  write_slot(*this, DOC, std::move(doc));
}

int Module::importance() const {
  Any v = read_slot(*this, IMPORTANCE);
  return v.is_kind(ObjectType::INTEGER) ? static_cast<int>(Integer(v).value()) : 30;
}

void Module::setImportance(int importance) const {
  write_slot(*this, IMPORTANCE, Any(importance));
}

Union<None, Error> Module::addClass(Class_Generic const& cls) const {
  String key = cls.name();
  HashMap_Generic table(read_slot(*this, CLASSES));
  Union<None, Error> result;
  g_module_members_lock.lock();
  Any existing = table_get(table, key);
  if (!existing.same_object(cls)) {
    if (cls.object()->declaring_context().empty()) cls.object()->set_declaring_context(*this);
    if (!table.set(key, cls)) result = refused("class", key, *this);
  }
  g_module_members_lock.unlock();
  return result;
}

Union<None, Error> Module::addCallable(I_Callable_Generic const& callable) const {
  return addCallable(callable.name(), callable);
}

Union<None, Error> Module::addCallable(String const& name, I_Callable_Generic const& callable) const {
  HashMap_Generic table(read_slot(*this, CALLABLES));
  Any existing = table_get(table, name);
  if (existing.same_object(callable)) return Union<None, Error>();
  internal::object_value_callable* fn = callable.object();
  internal::object_value_callable* held = existing.empty() ? nullptr : I_Callable_Generic(existing).object();
  if (fn && held && held->is_same(*fn)) return Union<None, Error>();
  // A new overload set is made before the lock: nothing is built under it.
  I_Callable_Generic set;
  if (held && !held->is_multimethod()) {
    set = internal::make_overload_set(name);
    set.object()->set_declaring_context(*this);
  }
  if (fn) fn->set_declaring_context(*this);
  Union<None, Error> result;
  g_module_members_lock.lock();
  if (!held) {
    if (!table.set(name, callable)) result = refused("callable", name, *this);
  } else if (held->is_multimethod()) {
    static_cast<internal::object_value_multimethod*>(held)->add_function(callable);
  } else {
    auto* made = static_cast<internal::object_value_multimethod*>(set.object());
    made->add_function(I_Callable_Generic(existing));
    made->add_function(callable);
    if (!table.set(name, set)) result = refused("callable", name, *this);
  }
  g_module_members_lock.unlock();
  return result;
}

Union<Class_Generic, None> Module::findClass(String const& name) const {
  Any found = table_get(HashMap_Generic(read_slot(*this, CLASSES)), name);
  if (found.empty()) return Union<Class_Generic, None>();
  return Union<Class_Generic, None>(found);
}

Union<I_Callable_Generic, None> Module::findCallable(String const& name) const {
  Any found = table_get(HashMap_Generic(read_slot(*this, CALLABLES)), name);
  if (found.empty()) return Union<I_Callable_Generic, None>();
  return Union<I_Callable_Generic, None>(found);
}

HashMap<String, Class_Generic> Module::classes() const {
  HashMap_Generic table(read_slot(*this, CLASSES));
  return HashMap<String, Class_Generic>(table.object()->copy());
}

HashMap<String, I_Callable_Generic> Module::callables() const {
  HashMap_Generic table(read_slot(*this, CALLABLES));
  return HashMap<String, I_Callable_Generic>(table.object()->copy());
}

Union<Module, None> Module::cast(Any const& value) {
  if (!value.is_kind(ObjectType::INSTANCE)) return Union<Module, None>();
  auto* obj = static_cast<object_value_instance*>(value.get());
  if (obj->class_value() != getClass().object()) return Union<Module, None>();
  return Union<Module, None>(value);
}

Class_Generic const& Module::getClass() {
  static Class_Generic const cls = [] {
    auto* made = new internal::object_value_class(String("Module"));
    made->mark_immortal();
    made->set_doc_unsafe(String("Parent container for Quon's functions and classes."));
    for (char const* f : slot_names) made->add_field_unsafe(internal::field_info(meta_field_untyped(f)));
    made->set_finalized_unsafe(true);
    return Class_Generic(Any(instance_ptr{made}));
  }();
  return cls;
}

Union<Module, Error> get_module(String const& dotted_name) {
  std::string text(dotted_name.u8());
  if (text.empty()) return Union<Module, Error>(Error(String("Module need to have non-empty name.")));
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::size_t end = dot == std::string::npos ? text.size() : dot;
    if (end == start) return Union<Module, Error>(Error(String("Module need to have non-empty name.")));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  Module found;
  for (std::size_t dot = text.find('.');; dot = text.find('.', dot + 1)) {
    std::string prefix = dot == std::string::npos ? text : text.substr(0, dot);
    // The module object (and its class) is made before the registry lock.
    Module candidate;
    {
      module_registry& r = registry();
      r.lock.lock();
      auto it = r.modules.find(prefix);
      if (it != r.modules.end()) candidate = it->second;
      r.lock.unlock();
    }
    if (candidate.empty()) {
      Module made = make_module(String(std::string_view(prefix)));
      module_registry& r = registry();
      r.lock.lock();
      candidate = r.modules.try_emplace(prefix, made).first->second;
      r.lock.unlock();
    }
    found = candidate;
    if (dot == std::string::npos) break;
  }
  return Union<Module, Error>(found);
}

Union<Module, None> find_module(String const& dotted_name) {
  module_registry& r = registry();
  Module found;
  r.lock.lock();
  auto it = r.modules.find(std::string(dotted_name.u8()));
  if (it != r.modules.end()) found = it->second;
  r.lock.unlock();
  if (found.empty()) return Union<Module, None>();
  return Union<Module, None>(found);
}

namespace internal {
HashMap_Generic module_class_table(Module const& module) {
  return HashMap_Generic(read_slot(module, CLASSES));
}
}  // namespace internal

}  // namespace quon
