#include "zshared/quon/modules/module.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/spinlock.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::instance_ptr;
using internal::object_value_hash_map;
using internal::object_value_instance;
using internal::ObjectType;

enum slot : unsigned { NAME, DOC, IMPORTANCE, CLASSES, CALLABLES, ANNOTATIONS, SLOT_COUNT };
constexpr char const* slot_names[SLOT_COUNT] = {"_name",    "_doc",   "_importance",
                                                "_classes", "_funcs", "_annotations"};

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

// The read-only property under which a member is published: a constant
// getter, made before any lock is taken.
Property published(Any const& member) {
  return Property::create(internal::make_constant_callable(member));
}

// Publishes under the members lock; a frozen module object keeps its
// properties (the tables still hold the member).
void publish(Module const& m, String const& name, Property const& property) {
  if (object_value_instance* obj = instance_of(m))
    obj->insert_property_unsafe(meta_property_untyped(name), property);
}

bool is_absent(Any const& value) {
  return value.empty() || value.is_kind(ObjectType::NONE);
}

void annotations_changed(Module const& m) {
  static meta_property_untyped const key("annotations");
  property_changed(m, key);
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
  return internal::add_module_class(*this, cls.name(), cls);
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
  // An overload set refuses a function whose result does not fit the type
  // it answers.
  if (held && held->is_multimethod() && fn) {
    Type expected = held->result_type();
    Type given = fn->result_type();
    if (!expected.empty() && !expected.isAny() && !given.empty() && !given.conformsTo(expected))
      return Union<None, Error>(Error(String("Return type of the function doesn't match: {} and {}.")
                                          .arg(expected.name(), given.name())));
  }
  // What is stored and published is made before the lock: nothing is built
  // under it.
  I_Callable_Generic set;
  if (held && !held->is_multimethod()) {
    set = internal::make_overload_set(name);
    set.object()->set_declaring_context(*this);
  }
  Property property;
  if (!held) property = published(callable);
  if (!set.empty()) property = published(set);
  if (fn) fn->set_declaring_context(*this);
  Union<None, Error> result;
  g_module_members_lock.lock();
  if (!held) {
    if (internal::is_error_result(table.setChecked(name, callable)))
      result = refused("callable", name, *this);
    else
      publish(*this, name, property);
  } else if (held->is_multimethod()) {
    static_cast<internal::object_value_multimethod*>(held)->add_function(callable);
  } else {
    auto* made = static_cast<internal::object_value_multimethod*>(set.object());
    made->add_function(I_Callable_Generic(existing));
    made->add_function(callable);
    if (internal::is_error_result(table.setChecked(name, set)))
      result = refused("callable", name, *this);
    else
      publish(*this, name, property);
  }
  g_module_members_lock.unlock();
  return result;
}

Union<Class_Generic, None> Module::findClass(String const& name) const {
  Any found = table_get(HashMap_Generic(read_slot(*this, CLASSES)), name);
  if (!found.empty()) return Union<Class_Generic, None>(found);
  // No dotted paths: the name is one property of the module object.
  Any value = internal::property_value_impl(*this, meta_property_untyped(name));
  if (value.is_kind(ObjectType::CLASS)) return Union<Class_Generic, None>(value);
  return Union<Class_Generic, None>();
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

void Module::setAnnotation(String name, Any value) const {
  if (name.length() == 0) return;
  HashMap_Generic table = internal::module_annotation_map(*this);
  if (!table.empty()) {
    if (!internal::is_error_result(table.setChecked(name, std::move(value)))) annotations_changed(*this);
    return;
  }
  auto* map = object_value_hash_map::create(String::getType(), Any::getType(), internal::immutable_map{});
  if (!map) throw std::bad_alloc();
  Any made(instance_ptr{map});
  map->set(name, std::move(value));
  object_value_instance* obj = instance_of(*this);
  if (!obj) return;
  // Two first annotations at once: the later table would drop the earlier
  // pair, so the store happens only while the slot is still free.
  obj->lock_data();
  Any& cell = obj->raw_fields_ptr_unsafe()[ANNOTATIONS];
  bool free = cell.empty();
  if (free) cell = made;
  obj->unlock_data();
  if (free) {
    annotations_changed(*this);
    return;
  }
  HashMap_Generic stored = internal::module_annotation_map(*this);
  if (!stored.empty() && !internal::is_error_result(stored.setChecked(name, map->get(name))))
    annotations_changed(*this);
}

void Module::removeAnnotation(String const& name) const {
  HashMap_Generic table = internal::module_annotation_map(*this);
  if (table.empty() || !table.object()->contains(name)) return;
  if (Any removed = table.object()->remove(name); !removed.empty() && !internal::is_error_result(removed))
    annotations_changed(*this);
}

bool Module::hasAnnotation(String const& name) const {
  HashMap_Generic table = internal::module_annotation_map(*this);
  return !table.empty() && table.object()->contains(name);
}

Union<Any, None> Module::annotationValue(String const& name) const {
  HashMap_Generic table = internal::module_annotation_map(*this);
  if (table.empty() || !table.object()->contains(name)) return Union<Any, None>();
  return Union<Any, None>(table.get(name));
}

HashMap<String, Any> Module::annotations() const {
  HashMap_Generic table = internal::module_annotation_map(*this);
  if (!table.empty()) return HashMap<String, Any>(table.object()->copy());
  auto* map = object_value_hash_map::create(String::getType(), Any::getType(), internal::immutable_map{});
  if (!map) throw std::bad_alloc();
  return HashMap<String, Any>(HashMap_Generic(Any(instance_ptr{map})));
}

Union<Module, None> Module::cast(Any const& value) {
  if (!value.is_kind(ObjectType::INSTANCE)) return Union<Module, None>();
  auto* obj = static_cast<object_value_instance*>(value.get());
  if (obj->class_value() != getClass().object()) return Union<Module, None>();
  return Union<Module, None>(value);
}

Class_Generic const& Module::getClass() {
  internal::ensure_builtin_interfaces();
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Module");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    auto* made = new internal::object_value_class(String("Module"));
    made->mark_immortal();
    made->set_doc_unsafe(String("Parent container for Quon's functions and classes."));
    for (char const* f : slot_names) made->add_field_unsafe(internal::field_info(meta_field_untyped(f)));
    internal::bind_module_members(made);
    for (Class_Generic const* iface : {&I_HasDoc::getClass(), &I_HasAnnotations::getClass(),
                                       &I_HasName::getClass(), &I_RuntimeOnly::getClass()})
      internal::attach_interface(made, *iface);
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

HashMap_Generic module_annotation_map(Module const& module) {
  Any table = read_slot(module, ANNOTATIONS);
  return table.is_kind(ObjectType::HASH_MAP) ? HashMap_Generic(table) : HashMap_Generic();
}

Union<None, Error> add_module_class(Module const& module, String const& name, Class_Generic const& cls) {
  HashMap_Generic table(read_slot(module, CLASSES));
  Property property = published(cls);
  Union<None, Error> result;
  g_module_members_lock.lock();
  Any existing = table_get(table, name);
  if (!existing.same_object(cls)) {
    if (is_absent(cls.object()->declaring_context())) cls.object()->set_declaring_context(module);
    if (internal::is_error_result(table.setChecked(name, cls)))
      result = refused("class", name, module);
    else
      publish(module, name, property);
  }
  g_module_members_lock.unlock();
  return result;
}

void module_insert_property(Module const& module, String const& name, Property const& property) {
  I_Callable_Generic getter = property.getter();
  I_Callable_Generic setter = property.setter();
  object_value_callable* get = getter.object();
  object_value_callable* set = setter.object();
  if (get && get->is_value()) {
    Any constant = static_cast<object_value_callable_constant*>(get)->value();
    if (constant.is_kind(ObjectType::CLASS))
      add_module_class(module, name, Class_Generic(constant));
    else if (!is_absent(constant) && I_Callable_Generic::is_callable(constant))
      module.addCallable(name, I_Callable_Generic(constant));
  }
  // The property as given goes in last, so that it, and not the one the
  // tables published, is what the module object answers under the name. An
  // accessor of an impossible shape is not inserted; the hook reports
  // nothing.
  bool getter_fits = !get || get->parameter_count() < 2;
  bool setter_fits = !set || set->parameter_count() == 2 || set->parameter_count() < 0;
  if (!getter_fits || !setter_fits) return;
  if (object_value_instance* obj = instance_of(module))
    obj->insert_property_unsafe(meta_property_untyped(name), property);
}

}  // namespace internal

}  // namespace quon
