#include "zshared/quon/types/object_value_class.h"

#include <algorithm>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/callables/object_value_getter_field.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/class_coerce.h"
#include "zshared/quon/types/generic_class.h"

namespace quon::internal {

object_value_class::object_value_class(String name) : m_name(std::move(name)) {
  auto first = std::make_unique<member_tables>();
  {
    data_lock_guard guard(m_fields_plan_lock);
    publish_fields_locked(*first, std::make_unique<std::vector<field_info>>());
  }
  publish_members(std::move(first));
}

void object_value_class::publish_fields_locked(member_tables& into,
                                               std::unique_ptr<std::vector<field_info>> next) const {
  into.fields.store(next.get(), std::memory_order_release);
  const_cast<object_value_class*>(this)->m_field_sets.push_back(std::move(next));
}

void object_value_class::publish_members(std::unique_ptr<member_tables> next) {
  m_members.store(next.get(), std::memory_order_release);
  m_member_sets.push_back(std::move(next));
}

object_value_class::~object_value_class() {
  if (object_value_class* kept = m_class_of_class.load(std::memory_order_acquire)) kept->release_strong();
  // Leave the children lists of the parents.
  for (Any const& parent_handle : tables().parent_classes) {
    auto* parent = static_cast<object_value_class*>(parent_handle.get());
    Any removed;  // released after the parent's lock
    parent->lock_data();
    auto& list = parent->m_children;
    auto it = std::find_if(list.begin(), list.end(), [this](Any const& w) {
      return !w.empty() && static_cast<weak_ref_builtin*>(w.get())->is_target(this);
    });
    if (it != list.end()) {
      std::rotate(it, it + 1, list.end());
      removed = std::move(list.back());
      list.pop_back();
    }
    parent->unlock_data();
  }
}

object_value_class const* object_value_class::source() const noexcept {
  object_value_class const* c = this;
  while (c->m_tables_owner) c = c->m_tables_owner;
  return c;
}

object_value_class const* object_value_class::type_factory_class() const noexcept {
  if (m_parent_generic) return m_parent_generic;
  return source();
}

int object_value_class::importance() const noexcept {
  if (tables().importance >= 0) return tables().importance;
  if (m_tables_owner) {
    int owner = source()->tables().importance;
    if (owner >= 0) return owner;
  }
  return 30;
}

void object_value_class::add_parent_unsafe(Class_Generic parent) {
  auto* p = parent.object();
  tables().ancestors.push_back(parent);
  tables().ancestor_set.insert(p);
  tables().cast_mask |= p->tables().cast_mask;
  tables().parent_classes.push_back(std::move(parent));
}

// Exhausted memory registers an empty entry, which reads as a child that has
// gone.
void object_value_class::add_child(object_value_class* child) {
  child->add_strong();
  Any child_ref(instance_ptr{child});
  auto* weak = new object_value_weak_ref(child_ref);
  Any held = weak ? Any(instance_ptr{weak}) : Any();
  data_lock_guard guard(data_spinlock());
  m_children.push_back(std::move(held));
}

void object_value_class::remove_child(object_value_class const* child) {
  std::vector<Any> dropped;  // released after the lock
  data_lock_guard guard(data_spinlock());
  for (auto it = m_children.begin(); it != m_children.end();) {
    Any target = it->empty() ? Any() : static_cast<weak_ref_builtin*>(it->get())->resolve();
    if (target.empty() || target.get() == child) {
      dropped.push_back(std::move(*it));
      it = m_children.erase(it);
    } else {
      dropped.push_back(std::move(target));
      ++it;
    }
  }
}

small_vector<Any, 6> object_value_class::children() const {
  small_vector<Any, 6> out;
  data_lock_guard guard(data_spinlock());
  for (Any const& w : m_children)
    out.push_back(w.empty() ? Any() : static_cast<weak_ref_builtin*>(w.get())->resolve());
  return out;
}

void object_value_class::set_parameter_names_unsafe(std::vector<String>&& names) {
  m_parameter_names = std::move(names);
  m_parameter_count = m_parameter_names.empty() ? -1 : static_cast<int>(m_parameter_names.size());
}

Any object_value_class::typemask() const {
  {
    data_lock_guard guard(data_spinlock());
    if (!m_typemask.empty()) return m_typemask;
  }
  object_value_class const* consulted = m_parent_generic ? m_parent_generic : this;
  if (!consulted->tables().type_factory) return Any();
  const_cast<object_value_class*>(this)->add_strong();
  Any self(instance_ptr{const_cast<object_value_class*>(this)});
  Any made = (*consulted->tables().type_factory)(self);
  if (made.empty() || is_error_result(made) || !is_type_value(made)) return Any();
  data_lock_guard guard(data_spinlock());
  if (m_typemask.empty()) const_cast<object_value_class*>(this)->m_typemask = made;
  return m_typemask;
}

Any object_value_class::set_typemask_if_empty(Any value) {
  data_lock_guard guard(data_spinlock());
  if (m_typemask.empty()) m_typemask = std::move(value);
  return m_typemask;
}

object_value_class* object_value_class::keep_class_of_class(object_value_class* made) noexcept {
  object_value_class* kept = nullptr;
  if (m_class_of_class.compare_exchange_strong(kept, made, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
    return made;
  made->release_strong();
  return kept;
}

void object_value_class::set_typemask(Any value) {
  lock_data();
  std::swap(m_typemask, value);
  unlock_data();
}

int object_value_class::add_field_unsafe(field_info info, field_marks marks) {
  if (tables().fields_indexes.count(info.key)) return -1;
  std::vector<field_info>& records = fields_unsafe();
  unsigned slot = static_cast<unsigned>(records.size());
  meta_field_untyped key = info.key;
  if (!info.defining_class) info.defining_class = this;
  Any spec = info.type_spec();
  records.push_back(std::move(info));
  tables().fields_indexes.emplace(key, slot);
  if (marks.indexed) tables().fields_indexed.insert(key);
  if (marks.local) tables().fields_local.insert(key);
  if (marks.persistent) tables().fields_persistent.insert(key);
  if (marks.versioned) tables().fields_versioned.insert(key);
  if (marks.fixed_index) tables().fields_fixed.emplace(key, *marks.fixed_index);
  tables().fields_count = slot + 1;
  tables().fields_methods_getters.resize(tables().fields_count);
  tables().fields_properties_getters.resize(tables().fields_count);
  data_lock_guard guard(tables().fields_raw.fields_types_lock);
  tables().fields_raw.fields_types.push_back(std::move(spec));
  return static_cast<int>(slot);
}

int object_value_class::find_field(meta_field_untyped key) const {
  auto const& idx = source()->tables().fields_indexes;
  auto it = idx.find(key);
  return it == idx.end() ? -1 : static_cast<int>(it->second);
}

object_value_class* object_value_class::defining_class_of_field(meta_field_untyped key) const {
  int slot = find_field(key);
  return slot < 0 ? nullptr : fields()[slot].defining_class;
}

Union<Type, None> object_value_class::field_type(unsigned slot) const {
  fields_raw_t const& raw = source()->tables().fields_raw;
  Any spec;
  {
    data_lock_guard guard(raw.fields_types_lock);
    if (slot >= raw.fields_types.size()) throw std::out_of_range("field slot out of range");
    spec = raw.fields_types[slot];
  }
  if (spec.empty()) return Union<Type, None>();
  // Resolved without the lock: a type callable may run script code.
  Any resolved = resolve_type_spec(spec);
  if (resolved.empty() || resolved.same_object(spec)) return Union<Type, None>(resolved);
  Any replaced;  // released after the lock
  {
    data_lock_guard guard(raw.fields_types_lock);
    Any& cell = raw.fields_types[slot];
    if (cell.same_object(spec)) {
      replaced = std::move(cell);
      cell = resolved;
    }
  }
  return Union<Type, None>(resolved);
}

void object_value_class::set_field_initializer_unsafe(meta_field_untyped key, I_Callable<Any> initializer) {
  int slot = find_field(key);
  if (slot < 0) return;
  bool without_arguments = accepts_no_arguments(initializer);
  for (field_initializer& entry : m_fields_initializers)
    if (entry.slot == static_cast<unsigned>(slot)) {
      entry.initializer = std::move(initializer);
      entry.call_without_arguments = without_arguments;
      return;
    }
  m_fields_initializers.push_back(
      field_initializer{without_arguments, static_cast<unsigned>(slot), std::move(initializer)});
}

bool object_value_class::accepts_no_arguments(I_Callable_Generic const& callable) {
  if (callable.is_kind(ObjectType::CLASS)) return true;
  object_value_callable* fn = callable.object();
  if (!fn) return callable.parameterCount() < 1;
  int parameters = fn->parameter_count();
  return parameters < 1 || static_cast<int>(fn->defaults_unsafe().size()) >= parameters;
}

template <class Map, class Key>
static auto const* find_in(Map const& map, Key key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

I_Callable_Generic const* object_value_class::find_method(meta_method_untyped key) const {
  return find_in(source()->members().methods, key);
}
I_Callable_Generic const* object_value_class::find_abstract_method(meta_method_untyped key) const {
  return find_in(source()->members().methods_abstract, key);
}
Property const* object_value_class::find_property(meta_property_untyped key) const {
  return find_in(source()->members().properties, key);
}
Property const* object_value_class::find_abstract_property(meta_property_untyped key) const {
  return find_in(source()->members().properties_abstract, key);
}
object_value_class::stored_function const* object_value_class::find_property_getter(
    meta_property_untyped key) const {
  return find_in(source()->members().properties_getters, key);
}
object_value_class::stored_function const* object_value_class::find_property_setter(
    meta_property_untyped key) const {
  return find_in(source()->members().properties_setters, key);
}
object_value_class* object_value_class::defining_class_of_method(meta_method_untyped key) const {
  auto const* p = find_in(source()->members().methods_origins, key);
  return p ? *p : nullptr;
}
object_value_class* object_value_class::defining_class_of_property(meta_property_untyped key) const {
  auto const* p = find_in(source()->members().properties_origins, key);
  return p ? *p : nullptr;
}

bool object_value_class::is_abstract() const noexcept {
  auto const* s = source();
  member_tables const& t = s->members();
  return !t.methods_abstract.empty() || !t.properties_abstract.empty();
}

void object_value_class::delete_class_method_unsafe(meta_method_untyped key) {
  member_tables& t = members_unsafe();
  t.methods.erase(key);
  t.methods_origins.erase(key);
  t.methods_deleted.insert(key);
  cache_methods_of(t, key);
}

void object_value_class::add_class_method_unsafe(meta_method_untyped key, object_value_class* defining,
                                                 I_Callable_Generic callable) {
  member_tables& t = members_unsafe();
  t.methods.try_emplace(key, std::move(callable));
  t.methods_origins.try_emplace(key, defining);
}

void object_value_class::replace_class_method_unsafe(meta_method_untyped key, object_value_class* defining,
                                                     I_Callable_Generic callable) {
  member_tables& t = members_unsafe();
  t.methods.insert_or_assign(key, std::move(callable));
  t.methods_origins.insert_or_assign(key, defining);
}

void object_value_class::add_class_property_unsafe(meta_property_untyped key, object_value_class* defining,
                                                   Property property) {
  member_tables& t = members_unsafe();
  t.properties_origins.try_emplace(key, defining);
  I_Callable_Generic getter = property.getter();
  bool getter_independent = !getter.empty() && getter.isIndependent();
  t.properties_getters.try_emplace(key, stored_function{getter, getter_independent});
  I_Callable_Generic setter = property.setter();
  if (!setter.empty()) t.properties_setters.try_emplace(key, stored_function{setter, setter.isIndependent()});
  t.properties.try_emplace(key, std::move(property));
}

void object_value_class::add_abstract_method_unsafe(meta_method_untyped key, I_Callable_Generic callable) {
  member_tables& t = members_unsafe();
  t.methods_abstract.try_emplace(key, std::move(callable));
}

void object_value_class::add_abstract_property_unsafe(meta_property_untyped key, Property property) {
  member_tables& t = members_unsafe();
  t.properties_abstract.try_emplace(key, std::move(property));
}

void object_value_class::patch_method_unsafe(meta_method_untyped key, I_Callable_Generic callable) {
  member_tables& t = members_unsafe();
  auto it = t.methods.find(key);
  if (it == t.methods.end()) return;
  it->second = std::move(callable);
  cache_methods(key);
}

void object_value_class::patch_property_unsafe(meta_property_untyped key, Property property) {
  member_tables& t = members_unsafe();
  auto it = t.properties.find(key);
  if (it == t.properties.end()) return;
  I_Callable_Generic getter = property.getter();
  t.properties_getters[key] = stored_function{getter, !getter.empty() && getter.isIndependent()};
  I_Callable_Generic setter = property.setter();
  if (setter.empty())
    t.properties_setters.erase(key);
  else
    t.properties_setters[key] = stored_function{setter, setter.isIndependent()};
  it->second = std::move(property);
  cache_properties(key);
}

Union<Any, None> object_value_class::annotation_value(String const& name) const {
  {
    data_lock_guard guard(m_annotations_lock);
    auto it = m_annotations.find(name);
    if (it != m_annotations.end()) return Union<Any, None>(it->second.empty() ? Any() : it->second);
  }
  if (m_tables_owner) return m_tables_owner->annotation_value(name);
  return Union<Any, None>();
}

bool object_value_class::has_annotation(String const& name) const {
  {
    data_lock_guard guard(m_annotations_lock);
    if (m_annotations.count(name)) return true;
  }
  if (!m_tables_owner) return false;
  data_lock_guard guard(m_tables_owner->m_annotations_lock);
  return m_tables_owner->m_annotations.count(name) != 0;
}

void object_value_class::set_annotation(String name, Any value) {
  Any old;
  data_lock_guard guard(m_annotations_lock);
  auto [it, inserted] = m_annotations.try_emplace(std::move(name), Any());
  old = std::exchange(it->second, std::move(value));
  (void)inserted;
}

Any object_value_class::declaring_context() const {
  Any held;
  {
    data_lock_guard guard(data_spinlock());
    held = m_declaring_context;
  }
  return unwrap(std::move(held));
}

void object_value_class::set_declaring_context(Any const& context) {
  Any made;
  if (!context.empty()) {
    auto* weak = new object_value_weak_ref(context);
    if (weak) made = Any(instance_ptr{weak});  // exhausted memory leaves the context unset
  }
  lock_data();
  std::swap(m_declaring_context, made);
  unlock_data();
}

HashMap<String, Any> object_value_class::annotations() const {
  immutable_map entries;
  {
    data_lock_guard guard(m_annotations_lock);
    for (auto const& [name, value] : m_annotations) entries.try_emplace(I_Immutable(Any(name)), value);
  }
  if (m_tables_owner) {
    // One lock at a time: the owner's after the class's.
    data_lock_guard guard(m_tables_owner->m_annotations_lock);
    for (auto const& [name, value] : m_tables_owner->m_annotations)
      entries.try_emplace(I_Immutable(Any(name)), value);
  }
  auto* map =
      new object_value_hash_map(Type(builtin_class_handle(builtin::STRING)), Type(), std::move(entries));
  if (!map) throw std::bad_alloc();
  return HashMap<String, Any>(HashMap_Generic(Any(instance_ptr{map})));
}

// ---- member caches ---------------------------------------------------------------

// An entry follows the table: it points at the stored implementation, and is
// cleared when the name is absent or only abstract, so that it never refers
// to a placeholder or to a table node that has gone.
void object_value_class::refresh_method_entry(member_tables& t, raw_method which) {
  auto it = t.methods.find(raw_method_key(which));
  bool usable = it != t.methods.end() && !is_abstract_callable(it->second);
  t.methods_raw.entries[std::size_t(which)] = usable ? &it->second : nullptr;
}

void object_value_class::refresh_property_entry(member_tables& t, raw_property which) {
  I_Callable_Generic getter;
  auto it = t.properties.find(raw_property_key(which));
  if (it != t.properties.end()) getter = it->second.getter();
  if (is_abstract_callable(getter)) getter = I_Callable_Generic();
  t.properties_raw.getters[std::size_t(which)] = std::move(getter);
}

void object_value_class::cache_methods(meta_method_untyped key) {
  cache_methods_of(members_unsafe(), key);
}

void object_value_class::cache_properties(meta_property_untyped key) {
  cache_properties_of(members_unsafe(), key);
}

void object_value_class::cache_methods_of(member_tables& t, meta_method_untyped key) {
  bool all = key.name().u8().empty();
  auto matches = [&](raw_method which) { return all || key == raw_method_key(which); };
  for (std::size_t i = 0; i < raw_method_count; ++i)
    if (is_protocol_method(raw_method(i)) && matches(raw_method(i))) refresh_method_entry(t, raw_method(i));
  bool dynamic = t.methods_raw[raw_method::METHOD] != nullptr ||
                 t.properties.count(raw_property_key(raw_property::CLASS)) != 0;
  for (std::size_t i = 0; i < raw_method_count; ++i) {
    if (is_protocol_method(raw_method(i))) continue;
    if (dynamic)
      t.methods_raw.entries[i] = nullptr;
    else if (matches(raw_method(i)))
      refresh_method_entry(t, raw_method(i));
  }
}

void object_value_class::cache_properties_of(member_tables& t, meta_property_untyped key) {
  bool all = key.name().u8().empty();
  auto matches = [&](raw_property which) { return all || key == raw_property_key(which); };
  for (std::size_t i = 0; i < raw_property_count; ++i)
    if (is_protocol_property(raw_property(i)) && matches(raw_property(i)))
      refresh_property_entry(t, raw_property(i));
  bool dynamic = t.methods.count(raw_method_key(raw_method::METHOD)) != 0 ||
                 !t.properties_raw[raw_property::CLASS].empty();
  for (std::size_t i = 0; i < raw_property_count; ++i) {
    if (is_protocol_property(raw_property(i))) continue;
    if (dynamic)
      t.properties_raw.getters[i] = I_Callable_Generic();
    else if (matches(raw_property(i)))
      refresh_property_entry(t, raw_property(i));
  }
}

namespace {
meta_field_untyped items_key() {
  static meta_field_untyped const items = helpers::create_literal_meta_field("_items", 6);
  return items;
}
}  // namespace

void object_value_class::cache_fields() {
  cache_fields_of(tables(), find_field(items_key()));
}

void object_value_class::cache_fields_of(member_tables& into, int items_slot) {
  methods_raw_t const& raw = into.methods_raw;
  if (raw[raw_method::FIELD_VALUE] || raw[raw_method::SET_FIELD_VALUE]) return;
  into.fields_raw.items_slot = items_slot;
}

void object_value_class::collect_field_types() {
  collect_field_types_of(tables(), fields_unsafe());
}

void object_value_class::collect_field_types_of(member_tables& into, std::vector<field_info> const& records) {
  std::vector<Any> types;
  types.reserve(into.fields_count);
  for (field_info const& f : records) types.push_back(f.type_spec());
  data_lock_guard guard(into.fields_raw.fields_types_lock);
  into.fields_raw.fields_types.swap(types);
}

void object_value_class::collect_getters() {
  collect_getters_of(tables());
}

void object_value_class::collect_getters_of(member_tables& into) {
  unsigned count = into.fields_count;
  std::vector<std::vector<String>> methods(count), properties(count);
  auto slot_of = [&into, count](Any const& callable) -> int {
    if (!callable.is_kind(ObjectType::CALLABLE)) return -1;
    auto const* getter = dynamic_cast<object_value_getter_field_base const*>(callable.get());
    if (!getter) return -1;
    auto it = into.fields_indexes.find(getter->field_key());
    return it == into.fields_indexes.end() || it->second >= count ? -1 : static_cast<int>(it->second);
  };
  for (auto const& [key, callable] : into.methods)
    if (int slot = slot_of(callable); slot >= 0) methods[slot].push_back(key.name());
  for (auto const& [key, property] : into.properties)
    if (int slot = slot_of(property.getter()); slot >= 0) properties[slot].push_back(key.name());
  into.fields_methods_getters.swap(methods);
  into.fields_properties_getters.swap(properties);
}

}  // namespace quon::internal

// ---- the questions scripts ask of a class through its handle

namespace quon {

using internal::object_value_class;

namespace {

Class_Generic handle_of(object_value_class const* cls) {
  if (!cls) return Class_Generic();
  auto* k = const_cast<object_value_class*>(cls);
  k->add_strong();
  return Class_Generic(Any(internal::instance_ptr{k}));
}

Union<Class_Generic, None> optional_class(object_value_class const* cls) {
  return cls ? Union<Class_Generic, None>(handle_of(cls)) : Union<Class_Generic, None>();
}

List_Generic list_of_classes(std::vector<Any> const& classes) {
  internal::small_vector<Any, 6> items;
  for (Any const& c : classes) items.push_back(c);
  return List_Generic::create(std::move(items), Any(Class_Generic::getType()));
}

List_Generic list_of_types(internal::small_vector<Type, 2> const& types) {
  internal::small_vector<Any, 6> items;
  for (Type const& t : types) items.push_back(t);
  return List_Generic::create(std::move(items), Any(Type::getType()));
}

template <class Table>
HashMap_Generic map_by_name(Table const& table, Type const& values) {
  auto* made = new internal::object_value_hash_map(Type(String::getType()), values);
  HashMap_Generic map(Any(internal::instance_ptr{made}));
  made->reserve_unsafe(static_cast<unsigned>(table.size()));
  for (auto const& [key, member] : table) made->set(key.name(), member);
  return map;
}

// Nothing found is None; a member that is the None object too.
template <class Handle>
Union<Handle, None> found_member(Handle const* member) {
  if (!member || member->empty() || member->same_object(None::value())) return Union<Handle, None>();
  return Union<Handle, None>(*member);
}

// The first class along a depth-first walk of the parents that has the
// member; the class itself when no parent has it.
template <class Has>
object_value_class const* origin_of(object_value_class const* cls, Has const& has, int depth = 0) {
  if (depth > 256) return nullptr;
  for (Any const& parent : cls->parent_classes()) {
    auto const* p = static_cast<object_value_class const*>(parent.get());
    if (p == cls) continue;
    if (object_value_class const* found = origin_of(p, has, depth + 1)) return found;
  }
  return has(cls) ? cls : nullptr;
}

Field field_descriptor(object_value_class const* cls, meta_field_untyped key, unsigned slot) {
  internal::field_info const& info = cls->fields()[slot];
  Field field;
  Any type_cell = info.type_spec();
  if (type_cell.is_kind(internal::ObjectType::STRING))
    field.setType(String(type_cell));
  else if (type_cell.is_kind(internal::ObjectType::CALLABLE))
    field.setType(I_Callable_Generic(type_cell));
  else if (!type_cell.empty())
    field.setType(Type(type_cell));
  if (!info.doc.empty()) field.setDoc(info.doc);
  field.setPersistent(cls->fields_persistent().count(key) != 0);
  field.setLocal(cls->fields_local().count(key) != 0);
  field.setVersioned(cls->fields_versioned().count(key) != 0);
  field.setIndexed(cls->fields_indexed().count(key) != 0);
  // What a new instance starts with: the declared value or initializer, or
  // the default the field's type gives.
  object_value_class::fields_initialization_info_t plan = cls->fields_initialization_info();
  if (slot < plan.initial_values.size() && !plan.initial_values[slot].empty())
    field.setInitialValue(plan.initial_values[slot]);
  for (auto const& init : plan.initializers)
    if (init.slot == slot) {
      field.setInitializer(init.initializer);
      break;
    }
  for (auto const& [name, value] : info.annotations) field.setAnnotation(name, value);
  return field;
}

}  // namespace

Union<Any, Computed<Any>, Error> Class_Generic::allocateInstance() const {
  using result = Union<Any, Computed<Any>, Error>;
  object_value_class* cls = object();
  if (cls->parameter_count() != 0) return result(Error(String("Unable to allocate instance of generic.")));
  if (cls->factory()) return result((*cls->factory())());
  auto unimplemented = [&](char const* what, auto const& table) {
    std::string text = "[" + std::string(cls->name().u8()) +
                       "] Unable to allocate instance of the abstract class, unimplemented " + what + ":";
    for (auto const& [key, member] : table) {
      (void)member;
      text += "\n - " + std::string(key.name().u8());
    }
    return result(Error(String(std::string_view(text))));
  };
  if (!cls->methods_abstract().empty()) return unimplemented("methods", cls->methods_abstract());
  if (!cls->properties_abstract().empty()) return unimplemented("properties", cls->properties_abstract());
  internal::object_value_instance* made = internal::object_value_instance::create(cls);
  if (!made) return result(Error(BadAlloc()));
  return result(Any(internal::instance_ptr{made}));
}

Union<Any, Computed<Any>, Error> Class_Generic::coerce(Any const& value) const {
  return coerce_to_class(*this, value);
}

Union<I_Callable_Generic, None> Class_Generic::definedMethod(meta_method_untyped const& key) const {
  return found_member(object()->find_method(key));
}

Union<I_Callable_Generic, None> Class_Generic::definedAbstractMethod(meta_method_untyped const& key) const {
  return found_member(object()->find_abstract_method(key));
}

Union<Property, None> Class_Generic::definedProperty(meta_property_untyped const& key) const {
  return found_member(object()->find_property(key));
}

Union<Property, None> Class_Generic::definedAbstractProperty(meta_property_untyped const& key) const {
  return found_member(object()->find_abstract_property(key));
}

Union<Field, None> Class_Generic::definedField(meta_field_untyped key) const {
  int slot = object()->find_field(key);
  if (slot < 0) return Union<Field, None>();
  return Union<Field, None>(field_descriptor(object(), key, static_cast<unsigned>(slot)));
}

HashMap_Generic Class_Generic::definedMethods() const {
  return map_by_name(object()->methods(), Type());
}

HashMap_Generic Class_Generic::definedAbstractMethods() const {
  return map_by_name(object()->methods_abstract(), Type());
}

HashMap_Generic Class_Generic::definedProperties() const {
  return map_by_name(object()->properties(), Type());
}

HashMap_Generic Class_Generic::definedAbstractProperties() const {
  return map_by_name(object()->properties_abstract(), Type());
}

HashMap<String, Field> Class_Generic::definedFields() const {
  object_value_class* cls = object();
  auto* made = new internal::object_value_hash_map(Type(String::getType()), Type(Field::getType()));
  HashMap_Generic map(Any(internal::instance_ptr{made}));
  made->reserve_unsafe(static_cast<unsigned>(cls->fields_indexes().size()));
  for (auto const& [key, slot] : cls->fields_indexes())
    made->set(key.name(), field_descriptor(cls, key, slot));
  return map;
}

Union<Class_Generic, None> Class_Generic::definingClassOfField(meta_field_untyped key) const {
  if (object()->find_field(key) < 0) return Union<Class_Generic, None>();
  return optional_class(object()->defining_class_of_field(key));
}

Union<Class_Generic, None> Class_Generic::definingClassOfMethod(meta_method_untyped const& key) const {
  return optional_class(object()->defining_class_of_method(key));
}

Union<Class_Generic, None> Class_Generic::definingClassOfProperty(meta_property_untyped const& key) const {
  return optional_class(object()->defining_class_of_property(key));
}

Union<Class_Generic, None> Class_Generic::originClassOfField(meta_field_untyped key) const {
  return optional_class(
      origin_of(object(), [key](object_value_class const* c) { return c->find_field(key) >= 0; }));
}

Union<Class_Generic, None> Class_Generic::originClassOfMethod(meta_method_untyped const& key) const {
  return optional_class(origin_of(object(), [&key](object_value_class const* c) {
    return c->methods().count(key) != 0 || c->methods_abstract().count(key) != 0;
  }));
}

Union<Class_Generic, None> Class_Generic::originClassOfProperty(meta_property_untyped const& key) const {
  return optional_class(origin_of(object(), [&key](object_value_class const* c) {
    return c->properties().count(key) != 0 || c->properties_abstract().count(key) != 0;
  }));
}

bool Class_Generic::isAncestor(Class_Generic const& other) const {
  if (other.empty()) return false;
  return same_object(other) || object()->is_ancestor(other.object());
}

Union<List_Generic, Computed<List_Generic>, Error> Class_Generic::parametersOf(
    Generic_Generic const& generic) const {
  using result = Union<List_Generic, Computed<List_Generic>, Error>;
  try {
    object_value_class const* wanted = generic.object();
    object_value_class const* cls = object();
    // No definition is instantiated by every class that has none.
    if (wanted && cls->parent_generic() == wanted) return result(list_of_types(cls->parameter_values()));
    for (Any const& ancestor : cls->ancestors()) {
      auto const* a = static_cast<object_value_class const*>(ancestor.get());
      if (wanted && a->parent_generic() == wanted) return result(list_of_types(a->parameter_values()));
    }
    return result(Error(String("[{}] Unable to find the generic in ancestors list: {}.")
                            .arg(cls->name(), wanted ? wanted->name() : String())));
  } catch (...) {  // the operation answers every failure as its Error
    return result(Error::fromCurrentException());
  }
}

List_Generic Class_Generic::parameters() const {
  return list_of_types(object()->parameter_values());
}

Union<Generic_Generic, None> Class_Generic::genericDefinition() const {
  object_value_class const* generic = object()->parent_generic();
  return generic ? Union<Generic_Generic, None>(handle_of(generic)) : Union<Generic_Generic, None>();
}

List_Generic Class_Generic::ancestors() const {
  return list_of_classes(object()->ancestors());
}

List_Generic Class_Generic::parentClasses() const {
  return list_of_classes(object()->parent_classes());
}

I_Sequence<Class_Generic> Class_Generic::childClasses() const {
  internal::small_vector<Any, 6> children = object()->children();
  std::vector<Any> items(children.begin(), children.end());
  return I_Sequence<Class_Generic>(Any(list_of_classes(items)));
}

bool Class_Generic::isAbstract() const {
  return object()->is_abstract();
}

bool Class_Generic::isFinalized() const {
  return object()->finalized();
}

Union<Any, None> Class_Generic::annotationValue(String const& name) const {
  return object()->annotation_value(name);
}

bool Class_Generic::hasAnnotation(String const& name) const {
  return object()->has_annotation(name);
}

void Class_Generic::setAnnotation(String name, Any value) const {
  if (name.length() == 0) return;
  object()->set_annotation(std::move(name), std::move(value));
}

void Class_Generic::removeAnnotation(String const& name) const {
  internal::annotations_guard guard = object()->annotations_unsafe();
  guard->erase(name);
}

HashMap<String, Any> Class_Generic::annotations() const {
  return object()->annotations();
}

}  // namespace quon
