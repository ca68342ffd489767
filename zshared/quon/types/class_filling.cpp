// Filling a class object from its description, updating a class after a
// parent changed, and the plan by which new instances get their fields.
#include <algorithm>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/dates/date.h"
#include "zshared/quon/dates/date_time.h"
#include "zshared/quon/dates/time_of_day.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/text/decimal.h"
#include "zshared/quon/types/class_info.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

template <class Map>
auto const* find_in(Map const& map, typename Map::key_type const& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

object_value_class::stored_function stored(I_Callable_Generic const& callable) {
  return {callable, !callable.empty() && callable.isIndependent()};
}

// Whether a callable object can be called with no arguments beyond what
// its defaults give; `instance` counts the instance as given already.
bool callable_without_arguments(object_value_callable const& fn, bool instance) {
  int parameters = fn.parameter_count();
  if (instance && !fn.is_independent()) --parameters;
  return parameters < 0 || parameters <= static_cast<int>(fn.defaults_count());
}

// The error a field of the class Error starts with.
Any const& unknown_error() {
  static Any const shared = Error::unknown();
  return shared;
}

// The default-constructed value when `cls` is one of the value classes
// whose default construction gives a value; empty otherwise. A class
// derived from one of them is not that class. The cast bit is tested
// first: only a class built with it can be one of them, so no class is
// built here.
Any value_class_default(object_value_class const* cls) {
  uint64_t const mask = cls->cast_mask();
  if ((mask & cast_bits::DATE) && cls == Date::getClass().object()) return Date();
  if ((mask & cast_bits::DATE_TIME) && cls == DateTime::getClass().object()) return DateTime();
  if ((mask & cast_bits::DECIMAL) && cls == Decimal::getClass().object()) return Decimal();
  if ((mask & cast_bits::TIME) && cls == Time::getClass().object()) return Time();
  return Any();
}

// What a field typed with `cls` starts with when it declares nothing: a
// value (`initial`) or an initializer, or neither. `owner` is the class whose
// plan is made: a field typed with that class or one related to it gets no
// initializer, since each new instance would make another without end.
void field_default(object_value_class const* owner, object_value_class* cls, Any& initial, Any& initializer) {
  if (cls->initial_value()) {
    initial = *cls->initial_value();
    return;
  }
  if (Any value = value_class_default(cls); !value.empty()) {
    initial = std::move(value);
    return;
  }
  if (cls == builtin_class(builtin::ERROR)) {
    initial = unknown_error();
    return;
  }
  if (cls->parent_generic() == WeakRef_Generic::getClass().object()) {
    initial = WeakRef_Generic();
    return;
  }
  if (cls->is_abstract()) return;
  if (cls == owner || cls->is_ancestor(owner) || owner->is_ancestor(cls)) return;
  std::optional<I_Callable<Any>> const& factory = cls->factory();
  if (!factory) {
    I_Callable_Generic const* init = cls->methods_raw()[raw_method::INIT];
    object_value_callable* fn = init ? init->object() : nullptr;
    if (!init || (fn && callable_without_arguments(*fn, true)))
      initializer = Class_Generic(Any(instance_ptr{cls->resolve().release()}));
    return;
  }
  object_value_callable* fn = factory->object();
  if (!fn) return;
  if (object_value_multimethod* set = as_overload_set(*factory)) {
    for (I_Callable_Generic const& overload : set->functions())
      if (overload.object() && callable_without_arguments(*overload.object(), false)) {
        initializer = overload;
        return;
      }
  }
  if (callable_without_arguments(*fn, false)) initializer = *factory;
}

}  // namespace

object_value_class::fields_initialization_info_t object_value_class::fields_initialization_info() const {
  fields_plan const* plan = m_fields_plan.load(std::memory_order_acquire);
  // A field added since the plan was made (classes built by hand add fields
  // one by one) makes it stale.
  if (!plan || plan->initial_values.size() != fields().size()) plan = make_fields_plan();
  return {plan->initializers, plan->initial_values_static, plan->initial_values};
}

// Made without a lock, since resolving a field's type may run script code.
// The field records are read without a lock by other threads (a class
// deriving from this one copies them): the defaults go into a copy of them,
// published with the plan, and those in use are never written.
object_value_class::fields_plan const* object_value_class::make_fields_plan() const {
  auto made = std::make_unique<fields_plan>();
  std::vector<Any>& initial_values = made->initial_values;
  std::vector<field_initializer>& initializers = made->initializers;
  initializers = m_fields_initializers;
  bool all_static = true;
  // Defaults worked out from the fields' types, written into a new copy of
  // the field records published with the plan.
  struct derived_default {
    unsigned slot;
    Any initial;
    Any initializer;
  };
  std::vector<derived_default> derived;
  auto has_entry = [&](unsigned slot) {
    return std::any_of(initializers.begin(), initializers.end(),
                       [&](field_initializer const& e) { return e.slot == slot; });
  };
  if (object_value_class const* owner = m_tables_owner) {
    fields_initialization_info_t plan = owner->fields_initialization_info();
    initial_values = plan.initial_values;
    all_static = plan.initial_values_static;
    for (field_initializer const& entry : plan.initializers)
      if (!has_entry(entry.slot)) initializers.push_back(entry);
  } else {
    std::vector<field_info> const& records = fields();
    for (unsigned slot = 0; slot < records.size(); ++slot) {
      field_info const& f = records[slot];
      Any initial = f.initial_value;
      Any initializer = f.initializer;
      if (initializer.is_kind(ObjectType::NONE)) initializer = Any();
      if (initial.empty() && initializer.empty()) {
        Union<Type, None> type = f.type();
        Union<Class_Generic, None> cls = type.empty() ? Union<Class_Generic, None>() : Type(type).toClass();
        if (!cls.empty()) field_default(this, Class_Generic(cls).object(), initial, initializer);
        if (!initial.empty() || !initializer.empty()) derived.push_back({slot, initial, initializer});
      }
      if (!initial.empty() && !initial.get()->is_static() && !initial.get()->is_immortal())
        all_static = false;
      initial_values.push_back(std::move(initial));
      if (!initializer.empty() && !has_entry(slot))
        initializers.push_back(field_initializer{accepts_no_arguments(I_Callable_Generic(initializer)), slot,
                                                 I_Callable<Any>(I_Callable_Generic(initializer))});
    }
  }
  std::sort(initializers.begin(), initializers.end(),
            [](field_initializer const& a, field_initializer const& b) { return a.slot < b.slot; });
  made->initial_values_static = all_static;

  std::unique_ptr<fields_plan const> discarded;  // a plan that lost, freed after the lock
  data_lock_guard guard(m_fields_plan_lock);
  fields_plan const* current = m_fields_plan.load(std::memory_order_relaxed);
  if (current && current->initial_values.size() == fields().size()) {
    discarded = std::move(made);
    return current;
  }
  if (!derived.empty()) {
    std::vector<field_info> const& current_records = fields();
    auto records = std::make_unique<std::vector<field_info>>(current_records);
    for (derived_default& d : derived) {
      field_info& f = (*records)[d.slot];
      if (f.initial_value.empty() && (f.initializer.empty() || f.initializer.is_kind(ObjectType::NONE))) {
        f.initial_value = std::move(d.initial);
        f.initializer = std::move(d.initializer);
      }
    }
    publish_fields_locked(tables(), std::move(records));
  }
  fields_plan const* published = made.get();
  m_fields_plans.push_back(std::move(made));
  m_fields_plan.store(published, std::memory_order_release);
  return published;
}

// Everything the description brings goes into a new set of tables, which is
// published whole at the end: a reader of a class being extended (the
// built-in class of classes takes its members so, while others read it)
// keeps the set it holds.
void object_value_class::init_from(class_info& info) {
  {
    data_lock_guard guard(m_annotations_lock);
    m_annotations.swap(info.annotations);
  }
  member_tables const& old = tables();
  auto next = std::make_unique<member_tables>();
  member_tables& n = *next;
  n.cast_mask = old.cast_mask;
  n.ancestor_set = old.ancestor_set;
  n.ancestors.swap(info.ancestors);
  n.is_extension = info.is_extension;
  n.finalized = info.finalized;
  n.importance = info.importance;
  n.finalizers.swap(info.finalizers);
  n.instantiation_data.swap(info.instantiation_data);
  n.parameter_defaults = std::move(info.parameter_defaults);
  n.post_initializers.swap(info.post_initializers);
  n.static_watchers.swap(info.static_watchers);
  if (info.type_factory) n.type_factory = *info.type_factory;
  n.validators.swap(info.validators);

  if (!info.is_extension) {
    std::swap(m_doc, info.doc);
    n.parent_classes.swap(info.parent_classes);
    for (Any const& parent : n.parent_classes)
      static_cast<object_value_class*>(parent.get())->add_child(this);
    m_parameter_count = info.parameter_count;
    m_parameter_names.swap(info.parameter_names);
  } else {
    // Written only when set: a class with tables of its own may be read
    // meanwhile (the built-in class of classes takes its members this way
    // while its name and documentation are read through this pointer).
    if (m_tables_owner) m_tables_owner = nullptr;
    n.parent_classes = old.parent_classes;
    for (Any const& parent : info.parent_classes) {
      bool known = std::any_of(n.parent_classes.begin(), n.parent_classes.end(),
                               [&](Any const& p) { return p.same_object(parent); });
      if (known) continue;
      n.parent_classes.push_back(parent);
      static_cast<object_value_class*>(parent.get())->add_child(this);
    }
  }

  n.methods.swap(info.methods);
  n.methods_abstract.swap(info.methods_abstract);
  n.methods_final.swap(info.methods_final);
  n.methods_deleted = old.methods_deleted;
  n.methods_deleted.insert(info.methods_deleted.begin(), info.methods_deleted.end());
  n.methods_origins.swap(info.methods_origins);
  cache_methods_of(n, meta_method_untyped(""));

  n.properties.swap(info.properties);
  n.properties_abstract.swap(info.properties_abstract);
  n.properties_origins.swap(info.properties_origins);
  for (auto const& [key, property] : n.properties) {
    n.properties_getters.emplace(key, stored(property.getter()));
    I_Callable_Generic setter = property.setter();
    if (!setter.empty()) n.properties_setters.emplace(key, stored(setter));
  }
  cache_properties_of(n, meta_property_untyped(""));

  if (info.is_extension) {
    m_fields_initializers.clear();
    m_fields_plan.store(nullptr, std::memory_order_release);
  }

  n.fields_count = static_cast<unsigned>(info.fields.size());
  auto records = std::make_unique<std::vector<field_info>>();
  records->swap(info.fields);
  for (field_info& f : *records)
    if (!f.defining_class) f.defining_class = this;
  std::vector<field_info> const& fields_of_set = *records;
  {
    data_lock_guard guard(m_fields_plan_lock);
    publish_fields_locked(n, std::move(records));
  }
  n.fields_fixed.swap(info.fields_fixed);
  n.fields_indexed.swap(info.fields_indexed);
  n.fields_indexes.swap(info.fields_indexes);
  n.fields_local.swap(info.fields_local);
  n.fields_persistent.swap(info.fields_persistent);
  n.fields_versioned.swap(info.fields_versioned);

  collect_field_types_of(n, fields_of_set);
  collect_getters_of(n);
  n.fields_raw.items_slot = old.fields_raw.items_slot;
  auto items = n.fields_indexes.find(meta_field_untyped("_items"));
  cache_fields_of(n, items == n.fields_indexes.end() ? -1 : static_cast<int>(items->second));

  // The fast type tests of an interface (a callable, an error, a type)
  // reach every class below it.
  for (Any const& ancestor : n.ancestors) {
    auto const* cls = static_cast<object_value_class const*>(ancestor.get());
    n.ancestor_set.insert(cls);
    n.cast_mask |= cls->members().cast_mask;
    if (cls->m_parent_generic) n.ancestor_set.insert(cls->m_parent_generic);
  }
  publish_members(std::move(next));
}

bool object_value_class::update_from_parent(object_value_class* parent) {
  if (m_parent_generic) return true;
  bool changed = false;
  member_tables const& current = members();
  auto next = std::make_unique<member_tables>(current);
  member_tables& t = *next;
  // The copied cache entries still point into the current set's table;
  // those that do are moved to the copy's, any other is kept.
  for (std::size_t i = 0; i < raw_method_count; ++i) {
    I_Callable_Generic const*& entry = t.methods_raw.entries[i];
    if (!entry) continue;
    meta_method_untyped key = raw_method_key(raw_method(i));
    auto old = current.methods.find(key);
    if (old != current.methods.end() && entry == &old->second) entry = &t.methods.find(key)->second;
  }
  member_tables const& from = parent->members();
  for (Any const& ancestor : from.ancestors) {
    auto const* cls = static_cast<object_value_class const*>(ancestor.get());
    if (!t.ancestor_set.insert(cls).second) continue;
    t.ancestors.push_back(ancestor);
    changed = true;
  }
  if ((from.cast_mask & ~t.cast_mask) != 0) {
    t.cast_mask |= from.cast_mask;
    changed = true;
  }

  // Methods replaced in the parent reach the class where both recorded the
  // same origin for them.
  for (auto const& [key, origin] : t.methods_origins) {
    auto const* parent_origin = find_in(from.methods_origins, key);
    auto const* parent_method = find_in(from.methods, key);
    auto own = t.methods.find(key);
    if (!parent_origin || *parent_origin != origin || !parent_method || own == t.methods.end()) continue;
    if (own->second.same_object(*parent_method)) continue;
    own->second = *parent_method;
    cache_methods_of(t, key);
    changed = true;
  }
  for (auto const& [key, method] : from.methods) {
    if (t.methods.count(key) || t.methods_deleted.count(key)) continue;
    t.methods.emplace(key, method);
    t.methods_origins.try_emplace(key, parent);
    if (from.methods_final.count(key)) t.methods_final.insert(key);
    cache_methods_of(t, key);
    changed = true;
  }

  auto take_property = [&t](meta_property_untyped key, Property const& property) {
    t.properties_getters[key] = stored(property.getter());
    I_Callable_Generic setter = property.setter();
    if (setter.empty())
      t.properties_setters.erase(key);
    else
      t.properties_setters[key] = stored(setter);
    cache_properties_of(t, key);
  };
  for (auto const& [key, origin] : t.properties_origins) {
    auto const* parent_origin = find_in(from.properties_origins, key);
    auto const* parent_property = find_in(from.properties, key);
    auto own = t.properties.find(key);
    if (!parent_origin || *parent_origin != origin || !parent_property || own == t.properties.end()) continue;
    if (own->second.same_object(*parent_property)) continue;
    own->second = *parent_property;
    take_property(key, own->second);
    changed = true;
  }
  for (auto const& [key, property] : from.properties) {
    if (t.properties.count(key)) continue;
    t.properties.emplace(key, property);
    t.properties_origins.try_emplace(key, parent);
    take_property(key, property);
    changed = true;
  }
  if (!changed) return false;
  // A plan made meanwhile may have published field records into the
  // current set; the new set takes the latest, under the plan's lock.
  data_lock_guard guard(m_fields_plan_lock);
  t.fields.store(current.fields.load(std::memory_order_acquire), std::memory_order_release);
  publish_members(std::move(next));
  return true;
}

}  // namespace quon::internal
