// The class object: identity, inheritance, member tables keyed by interned
// member keys, member caches, instance hooks and generic parameters. An
// instantiation of a generic class reads most tables from its tables owner
// (the generic definition) instead of holding copies. Tables are written only
// while a class is built, extended or patched (init_from, update_from_parent,
// the _unsafe members) and read without locks afterwards. Everything an
// extension exchanges (members, caches, inheritance, hooks, field tables and
// records) is published as one set through an atomic pointer, so that an
// extension of a class that others already read (the built-in class of
// classes takes its members so) gives each reader either the old set or the
// new one; a replaced set lives as long as the class, since readers may hold
// references into it. The instance initialisation plan, and the field
// records holding the defaults it works out, are published the same way. The annotations, the field
// types, and the children, instantiations and type mask (under the object's
// own lock) are guarded separately, and the class of the class is published
// once through an atomic pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/members/field_info.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/types/class_caches.h"

namespace quon {
template <class T>
class List;
}

namespace quon::internal {

struct class_info;

// Cast-mask bits of the built-in classes and interfaces.
namespace cast_bits {
inline constexpr uint64_t BOXED = uint64_t(1) << 1;
inline constexpr uint64_t DATE = uint64_t(1) << 2;
inline constexpr uint64_t DATE_TIME = uint64_t(1) << 3;
inline constexpr uint64_t DECIMAL = uint64_t(1) << 4;
inline constexpr uint64_t DURATION = uint64_t(1) << 5;
inline constexpr uint64_t ERROR = uint64_t(1) << 6;
inline constexpr uint64_t GENERATOR = uint64_t(1) << 7;
inline constexpr uint64_t CALLABLE = uint64_t(1) << 8;
inline constexpr uint64_t CLONEABLE = uint64_t(1) << 9;
inline constexpr uint64_t CONNECTABLE = uint64_t(1) << 10;
inline constexpr uint64_t FLAGS = uint64_t(1) << 11;
inline constexpr uint64_t HAS_CODE = uint64_t(1) << 12;
inline constexpr uint64_t HAS_NAME = uint64_t(1) << 13;
inline constexpr uint64_t IMMUTABLE = uint64_t(1) << 14;
inline constexpr uint64_t ITERABLE = uint64_t(1) << 15;
inline constexpr uint64_t ITERATOR = uint64_t(1) << 16;
inline constexpr uint64_t MAP = uint64_t(1) << 17;
inline constexpr uint64_t MUTABLE_MAP = uint64_t(1) << 18;
inline constexpr uint64_t MUTABLE_SEQUENCE = uint64_t(1) << 19;
inline constexpr uint64_t MUTABLE_SET = uint64_t(1) << 20;
inline constexpr uint64_t OPEN_ENUM = uint64_t(1) << 21;
inline constexpr uint64_t OPEN_STRING_ENUM = uint64_t(1) << 22;
inline constexpr uint64_t RUNTIME_ONLY = uint64_t(1) << 23;
inline constexpr uint64_t SEQUENCE = uint64_t(1) << 24;
inline constexpr uint64_t SET = uint64_t(1) << 25;
inline constexpr uint64_t STRING_ENUM = uint64_t(1) << 26;
inline constexpr uint64_t RANGE = uint64_t(1) << 27;
inline constexpr uint64_t TUPLE = uint64_t(1) << 29;
inline constexpr uint64_t JSON_ARRAY = uint64_t(1) << 31;
inline constexpr uint64_t JSON_DOCUMENT = uint64_t(1) << 32;
inline constexpr uint64_t JSON_OBJECT = uint64_t(1) << 33;
inline constexpr uint64_t STRING = uint64_t(1) << 38;
inline constexpr uint64_t TIME = uint64_t(1) << 40;
inline constexpr uint64_t TYPE = uint64_t(1) << 41;
inline constexpr uint64_t TYPE_VALUE = uint64_t(1) << 42;
inline constexpr uint64_t TYPE_VARIABLE = uint64_t(1) << 43;
// Lists and the classes derived from a list class: their instances keep
// their items in the field "_items".
inline constexpr uint64_t LIST = uint64_t(1) << 44;
}  // namespace cast_bits

// Handles compared and hashed by the object they hold.
struct object_identity_hash {
  std::size_t operator()(Any const& a) const noexcept { return std::hash<void const*>()(a.get()); }
};
struct object_identity_equal {
  bool operator()(Any const& a, Any const& b) const noexcept { return a.same_object(b); }
};

// How a field is marked in its class besides its record.
struct field_marks {
  bool indexed = false;
  bool local = false;
  bool persistent = false;
  bool versioned = false;
  std::optional<unsigned> fixed_index;
};

// The annotation map of a class while its lock is held.
class annotations_guard {
 public:
  annotations_guard(spinlock& lock, annotation_map& map) noexcept : m_lock(lock), m_map(map) {
    m_lock.lock();
  }
  ~annotations_guard() { m_lock.unlock(); }
  annotations_guard(annotations_guard const&) = delete;
  annotations_guard& operator=(annotations_guard const&) = delete;
  annotation_map& operator*() const noexcept { return m_map; }
  annotation_map* operator->() const noexcept { return &m_map; }

 private:
  spinlock& m_lock;
  annotation_map& m_map;
};

class object_value_class;

// Calls the class with the arguments: a generic definition is instantiated
// with type arguments; any other class gives its factory's result, or a new
// instance initialised and handed to its __init__ and post-initializers; an
// Error when the class is abstract or the arguments do not fit.
Any call_class(object_value_class* cls, Any const* args, unsigned count);
// Calls the instance through its "call" method with a list of the arguments:
// the class's own unless the instance has methods of its own.
Any call_instance(Any const& instance, Any const* args, unsigned count);

class object_value_class : public object_value {
 public:
  struct stored_function {
    I_Callable_Generic callable;
    bool independent = false;
  };
  // A field computed for each new instance: the initializer is called
  // without arguments or with the instance.
  struct field_initializer {
    bool call_without_arguments = false;
    unsigned slot = 0;
    I_Callable<Any> initializer;
  };
  using field_key_set = std::unordered_set<meta_field_untyped>;
  using instantiation_map = std::unordered_map<Class_Generic, Union<I_Callable<List<Type>>, None>,
                                               object_identity_hash, object_identity_equal>;
  using field_value_hook_t = Any (*)(Any const& object, meta_field_untyped key);
  using method_hook_t = Any (*)(Any const& object, meta_method_untyped key);
  using property_value_hook_t = Any (*)(Any const& object, meta_property_untyped key);
  using set_field_value_hook_t = Any (*)(Any const& object, meta_field_untyped key, Any value);
  using set_property_value_hook_t = Any (*)(Any const& object, meta_property_untyped key, Any const& value);

  template <class K, class V>
  using key_map = std::unordered_map<K, V>;

  explicit object_value_class(String name);
  ~object_value_class() override;
  ObjectType type() const noexcept override { return ObjectType::CLASS; }
  void on_release_last_strong() override { destroy_and_release(); }

  // ---- identity and flags
  String name() const { return m_name; }
  void set_name_unsafe(String name) { m_name = std::move(name); }
  String doc() const { return source()->m_doc; }
  void set_doc_unsafe(String doc) { m_doc = std::move(doc); }
  uint64_t cast_mask() const noexcept { return tables().cast_mask; }
  void set_cast_mask_flag(uint64_t bits) noexcept { tables().cast_mask |= bits; }
  bool is_extension() const noexcept { return tables().is_extension; }
  bool finalized() const noexcept { return tables().finalized; }
  void set_finalized_unsafe(bool finalized) noexcept { tables().finalized = finalized; }
  // Own value when set, else the tables owner's, else 30.
  int importance() const noexcept;
  void set_importance(int importance) noexcept { tables().importance = importance; }

  // ---- inheritance
  std::vector<Any> const& ancestors() const noexcept { return tables().ancestors; }
  std::vector<Any> const& parent_classes() const noexcept { return tables().parent_classes; }
  bool is_ancestor(object_value_class const* cls) const { return tables().ancestor_set.count(cls) != 0; }
  // Appends without checking duplicates and ORs the parent's cast mask.
  void add_parent_unsafe(Class_Generic parent);
  // Registers `child` among this class's children (weakly).
  void add_child(object_value_class* child);
  // Drops `child` (and children already gone) from this class's children.
  void remove_child(object_value_class const* child);
  // One strong handle per registered child; empty for a child being destroyed.
  small_vector<Any, 6> children() const;
  object_value_class* parent_generic() const noexcept { return m_parent_generic; }
  object_value_class* tables_owner() const noexcept { return m_tables_owner; }

  // ---- generic parameters
  int parameter_count() const noexcept { return m_parameter_count; }
  std::vector<String> const& parameter_names() const noexcept { return source()->m_parameter_names; }
  void set_parameter_names_unsafe(std::vector<String>&& names);
  small_vector<Type, 2> const& parameter_defaults() const noexcept { return tables().parameter_defaults; }
  void set_parameter_defaults(small_vector<Type, 2>&& defaults) {
    tables().parameter_defaults = std::move(defaults);
  }
  small_vector<Type, 2> const& parameter_values() const noexcept { return m_parameter_values; }

  instantiation_map const& instantiation_data() const noexcept { return tables().instantiation_data; }

  // ---- generic instantiation
  using type_arguments = small_vector<Type, 2>;
  // The instantiation of this generic definition for the arguments (missing
  // trailing ones taken from the defaults), made once per distinct argument
  // list and kept; an Error for a class that is not generic, a count
  // mismatch, a failing generic parent or a refusing validator.
  Union<Class_Generic, Computed<Class_Generic>, Error> instantiate(type_arguments&& arguments);
  // The same without the checks, for arguments that cannot fail; empty when
  // the instantiation fails anyway.
  Class_Generic instantiate_unsafe(type_arguments&& arguments);
  // A new instantiation outside the cache, not validated; null on exhausted
  // memory.
  object_value_class* create_instance_unsafe(type_arguments&& arguments, String name);
  std::vector<Any> instantiations() const;
  Any instantiation_error() const { return m_instantiation_error; }
  instantiation_map& instantiation_data_unsafe() noexcept { return tables().instantiation_data; }
  void add_validator_unsafe(I_Callable_Generic validator) {
    tables().validators.push_back(std::move(validator));
  }

  // ---- declaring context (held weakly)
  // Empty when unset or gone; wrappers are looked through.
  Any declaring_context() const;
  void set_declaring_context(Any const& context);

  // ---- instance hooks
  std::optional<I_Callable<Any>> const& factory() const noexcept { return m_factory; }
  void set_factory_unsafe(I_Callable<Any>&& factory) { m_factory = std::move(factory); }
  std::vector<I_Callable_Generic> const& finalizers() const noexcept { return source()->tables().finalizers; }
  std::vector<I_Callable_Generic> const& post_initializers() const noexcept {
    return source()->tables().post_initializers;
  }
  std::vector<I_Callable_Generic> const& static_watchers() const noexcept {
    return source()->tables().static_watchers;
  }
  std::vector<I_Callable_Generic> const& validators() const noexcept { return source()->tables().validators; }
  void add_static_watcher_unsafe(I_Callable_Generic watcher) {
    tables().static_watchers.push_back(std::move(watcher));
  }
  std::optional<I_Immutable> const& initial_value() const noexcept { return m_initial_value; }
  void set_initial_value_for_fields(I_Immutable value) { m_initial_value = std::move(value); }
  std::unordered_map<int64_t, Any> const& enum_items() const noexcept { return m_enum_items; }
  void set_enum_items(std::unordered_map<int64_t, Any>&& items) {
    if (&items != &m_enum_items) m_enum_items.swap(items);
  }
  std::optional<I_Callable_Generic> const& type_factory() const noexcept {
    return type_factory_class()->tables().type_factory;
  }
  bool has_type_factory() const noexcept { return type_factory().has_value(); }
  void set_type_factory_unsafe(I_Callable_Generic factory) { tables().type_factory = std::move(factory); }
  // The cached type mask, made by the type factory on first request.
  Any typemask() const;
  void set_typemask(Any value);
  // Stores the mask unless one is stored already; gives the stored one.
  Any set_typemask_if_empty(Any value);
  // The class of this class object (the class of classes instantiated for
  // the type of its instances) once kept, else null: read on every class_of
  // of a class, so it is one atomic load.
  object_value_class* class_of_class() const noexcept {
    return m_class_of_class.load(std::memory_order_acquire);
  }
  // Keeps `made`, taking over one strong reference to it, unless a class was
  // kept first (the reference is then dropped); gives the kept class.
  object_value_class* keep_class_of_class(object_value_class* made) noexcept;

  // ---- fields
  // The field records by slot: one acquiring load, since the first plan
  // publishes a copy that holds the defaults it worked out.
  std::vector<field_info> const& fields() const noexcept {
    return *source()->members().fields.load(std::memory_order_acquire);
  }
  std::vector<field_info>& fields_unsafe() noexcept {
    return *source()->tables().fields.load(std::memory_order_relaxed);
  }
  unsigned fields_count() const noexcept { return tables().fields_count; }
  key_map<meta_field_untyped, unsigned> const& fields_fixed() const noexcept {
    return source()->tables().fields_fixed;
  }
  key_map<meta_field_untyped, unsigned> const& fields_indexes() const noexcept {
    return source()->tables().fields_indexes;
  }
  field_key_set const& fields_indexed() const noexcept { return source()->tables().fields_indexed; }
  field_key_set const& fields_local() const noexcept { return source()->tables().fields_local; }
  field_key_set const& fields_persistent() const noexcept { return source()->tables().fields_persistent; }
  field_key_set const& fields_versioned() const noexcept { return source()->tables().fields_versioned; }
  // Per slot, the names of the methods and of the properties whose callable
  // is a plain getter of that slot's field.
  std::vector<std::vector<String>> const& fields_methods_getters() const noexcept {
    return source()->tables().fields_methods_getters;
  }
  std::vector<std::vector<String>> const& fields_properties_getters() const noexcept {
    return source()->tables().fields_properties_getters;
  }
  fields_raw_t const& fields_raw() const noexcept { return source()->tables().fields_raw; }
  // The class's own initializers (an instantiation's take precedence over
  // its definition's in the plan).
  std::vector<field_initializer> const& fields_initializers() const noexcept { return m_fields_initializers; }
  // How a new instance gets its field values: the initial values by slot
  // (all static objects when `initial_values_static`), then the
  // initializers in order; a field that declares neither gets the default
  // its type gives here, while its record keeps what it declared. Computed
  // on first request (by whichever thread comes first; one plan is kept),
  // again after an extension or a field added; the lists stay valid while
  // the class lives.
  struct fields_initialization_info_t {
    std::vector<field_initializer> const& initializers;
    bool initial_values_static;
    std::vector<Any> const& initial_values;
  };
  fields_initialization_info_t fields_initialization_info() const;
  // Appends a field in the next slot with its marks; a key that is a field
  // already is refused (-1). Gives the slot.
  int add_field_unsafe(field_info info, field_marks marks = {});
  int find_field(meta_field_untyped key) const;
  object_value_class* defining_class_of_field(meta_field_untyped key) const;
  // The resolved type of the slot's field, stored back once resolved;
  // std::out_of_range for a slot beyond the recorded types.
  Union<Type, None> field_type(unsigned slot) const;
  // Replaces or adds the initializer of a field; nothing for a key that is no
  // field.
  void set_field_initializer_unsafe(meta_field_untyped key, I_Callable<Any> initializer);
  // Whether the callable can be called without arguments.
  static bool accepts_no_arguments(I_Callable_Generic const& callable);

  // ---- methods and properties
  I_Callable_Generic const* find_method(meta_method_untyped key) const;
  I_Callable_Generic const* find_abstract_method(meta_method_untyped key) const;
  Property const* find_property(meta_property_untyped key) const;
  Property const* find_abstract_property(meta_property_untyped key) const;
  stored_function const* find_property_getter(meta_property_untyped key) const;
  stored_function const* find_property_setter(meta_property_untyped key) const;
  object_value_class* defining_class_of_method(meta_method_untyped key) const;
  object_value_class* defining_class_of_property(meta_property_untyped key) const;
  bool is_method_final(meta_method_untyped key) const { return members().methods_final.count(key) != 0; }
  bool is_abstract() const noexcept;
  key_map<meta_method_untyped, I_Callable_Generic> const& methods() const noexcept {
    return source()->members().methods;
  }
  key_map<meta_method_untyped, I_Callable_Generic> const& methods_abstract() const noexcept {
    return source()->members().methods_abstract;
  }
  key_map<meta_method_untyped, object_value_class*> const& methods_origins() const noexcept {
    return source()->members().methods_origins;
  }
  methods_raw_t const& methods_raw() const noexcept { return source()->members().methods_raw; }
  methods_raw_t& methods_raw_unsafe() noexcept { return members_unsafe().methods_raw; }
  key_map<meta_property_untyped, Property> const& properties() const noexcept { return members().properties; }
  properties_raw_t const& properties_raw() const noexcept { return members().properties_raw; }
  key_map<meta_property_untyped, Property> const& properties_abstract() const noexcept {
    return source()->members().properties_abstract;
  }
  key_map<meta_property_untyped, stored_function> const& properties_getters() const noexcept {
    return source()->members().properties_getters;
  }
  key_map<meta_property_untyped, stored_function> const& properties_setters() const noexcept {
    return source()->members().properties_setters;
  }
  key_map<meta_property_untyped, object_value_class*> const& properties_origins() const noexcept {
    return source()->members().properties_origins;
  }

  // Gives up the method, now and when a parent takes it later.
  void delete_class_method_unsafe(meta_method_untyped key);
  void add_class_method_unsafe(meta_method_untyped key, object_value_class* defining,
                               I_Callable_Generic callable);
  void add_class_property_unsafe(meta_property_untyped key, object_value_class* defining, Property property);
  // Puts the callable in place of the method the class has under the key,
  // an inherited one included.
  void replace_class_method_unsafe(meta_method_untyped key, object_value_class* defining,
                                   I_Callable_Generic callable);
  void add_abstract_method_unsafe(meta_method_untyped key, I_Callable_Generic callable);
  void add_abstract_property_unsafe(meta_property_untyped key, Property property);
  void remove_abstract_method_unsafe(meta_method_untyped key) {
    members_unsafe().methods_abstract.erase(key);
  }
  void remove_abstract_property_unsafe(meta_property_untyped key) {
    members_unsafe().properties_abstract.erase(key);
  }
  void add_final_method_unsafe(meta_method_untyped key) { members_unsafe().methods_final.insert(key); }
  void patch_method_unsafe(meta_method_untyped key, I_Callable_Generic callable);
  void patch_property_unsafe(meta_property_untyped key, Property property);

  // The field records of a set. A copy of a set starts with the same
  // records (they live as long as the class).
  struct fields_pointer : std::atomic<std::vector<field_info>*> {
    fields_pointer() noexcept : std::atomic<std::vector<field_info>*>(nullptr) {}
    fields_pointer(fields_pointer const& other) noexcept
        : std::atomic<std::vector<field_info>*>(other.load(std::memory_order_acquire)) {}
    fields_pointer& operator=(fields_pointer const&) = delete;
  };

  // The tables an extension exchanges, published as one set: the cache
  // entries point into the same set's tables.
  struct member_tables {
    key_map<meta_method_untyped, I_Callable_Generic> methods;
    key_map<meta_method_untyped, I_Callable_Generic> methods_abstract;
    std::unordered_set<meta_method_untyped> methods_final;
    // Methods the class gave up: a parent that takes one later does not
    // hand it down.
    std::unordered_set<meta_method_untyped> methods_deleted;
    key_map<meta_method_untyped, object_value_class*> methods_origins;
    methods_raw_t methods_raw;
    key_map<meta_property_untyped, Property> properties;
    key_map<meta_property_untyped, Property> properties_abstract;
    key_map<meta_property_untyped, stored_function> properties_getters;
    key_map<meta_property_untyped, stored_function> properties_setters;
    key_map<meta_property_untyped, object_value_class*> properties_origins;
    properties_raw_t properties_raw;
    // Inheritance, hooks and the field tables.
    uint64_t cast_mask = 0;
    std::vector<Any> ancestors;
    std::unordered_set<object_value_class const*> ancestor_set;
    std::vector<Any> parent_classes;
    bool is_extension = false;
    bool finalized = false;
    int importance = -1;
    std::vector<I_Callable_Generic> finalizers;
    std::vector<I_Callable_Generic> post_initializers;
    std::vector<I_Callable_Generic> static_watchers;
    std::vector<I_Callable_Generic> validators;
    std::optional<I_Callable_Generic> type_factory;
    instantiation_map instantiation_data;
    small_vector<Type, 2> parameter_defaults;
    // The field records of this set: replaced by a copy holding the
    // defaults that the first plan works out (same slots).
    fields_pointer fields;
    unsigned fields_count = 0;
    key_map<meta_field_untyped, unsigned> fields_fixed;
    key_map<meta_field_untyped, unsigned> fields_indexes;
    field_key_set fields_indexed;
    field_key_set fields_local;
    field_key_set fields_persistent;
    field_key_set fields_versioned;
    std::vector<std::vector<String>> fields_methods_getters;
    std::vector<std::vector<String>> fields_properties_getters;
    fields_raw_t fields_raw;
  };
  // The class's own current set (an instantiation reads the methods of its
  // tables owner's): one acquiring load.
  member_tables const& members() const noexcept { return *m_members.load(std::memory_order_acquire); }

  // ---- filling (while no other thread uses the class)
  // Takes over the description's tables (the description is left with the
  // class's previous ones), registers the class with its parents and
  // rebuilds the caches. An extension keeps the name, the documentation and
  // the parameters, and adds only the parents the class does not have yet.
  void init_from(class_info& info);
  // Brings the class up to date with a parent that changed: new ancestors,
  // cast bits, and methods and properties that the parent added or replaced
  // where the class inherited them from the same origin. True when anything
  // changed, and always for an instantiation (which is never updated). The
  // class may be in use meanwhile (an extension reaches every class below
  // the extended one): the changes go into a copy of its tables, published
  // whole, so a reader sees the old set or the new one.
  bool update_from_parent(object_value_class* parent);

  // ---- member caches (refreshed while the class is built or patched)
  // One key, or every entry for a key with the empty name.
  void cache_methods(meta_method_untyped key);
  void cache_properties(meta_property_untyped key);
  void cache_fields();
  void collect_field_types();
  void collect_getters();

  // ---- annotations (locked cell)
  Union<Any, None> annotation_value(String const& name) const;
  bool has_annotation(String const& name) const;
  void set_annotation(String name, Any value);
  // The class's own map under its lock, until the guard goes. The holder
  // must not ask for it again.
  annotations_guard annotations_unsafe() const noexcept {
    return annotations_guard(m_annotations_lock, m_annotations);
  }
  // A new map holding the class's annotations and those of its tables owner
  // that the class does not override.
  HashMap<String, Any> annotations() const;

  // ---- native hooks
  field_value_hook_t field_value_hook = nullptr;
  method_hook_t method_hook = nullptr;
  property_value_hook_t property_value_hook = nullptr;
  set_field_value_hook_t set_field_value_hook = nullptr;
  set_property_value_hook_t set_property_value_hook = nullptr;

 private:
  // An instantiation of `generic`: shares its tables through the owner.
  object_value_class(object_value_class& generic, type_arguments&& arguments, String name);
  void add_generic_parents();
  // A cached instantiation for equal arguments, searched from `from` on;
  // the caller holds the lock.
  Any find_instantiation_unsafe(type_arguments const& arguments, std::size_t from) const;
  Any build_instantiation(type_arguments&& arguments, bool checked);

  // The class whose shared tables this class reads: the end of the owner chain.
  object_value_class const* source() const noexcept;
  object_value_class const* type_factory_class() const noexcept;
  member_tables& members_unsafe() noexcept { return *m_members.load(std::memory_order_relaxed); }
  // The current set of tables (written by the class's writers only).
  member_tables& tables() const noexcept { return *m_members.load(std::memory_order_acquire); }
  static void refresh_method_entry(member_tables& tables, raw_method which);
  static void refresh_property_entry(member_tables& tables, raw_property which);
  static void cache_methods_of(member_tables& tables, meta_method_untyped key);
  static void cache_properties_of(member_tables& tables, meta_property_untyped key);
  // Publishes `next` as the current set; the replaced one is kept.
  void publish_members(std::unique_ptr<member_tables> next);
  // Publishes `next` as the field records of `into`; the caller holds the
  // plan's lock.
  void publish_fields_locked(member_tables& into, std::unique_ptr<std::vector<field_info>> next) const;
  static void collect_field_types_of(member_tables& into, std::vector<field_info> const& records);
  static void collect_getters_of(member_tables& into);
  static void cache_fields_of(member_tables& into, int items_slot);
  struct fields_plan {
    std::vector<field_initializer> initializers;
    bool initial_values_static = true;
    std::vector<Any> initial_values;
  };
  // Works out a plan and publishes it unless another thread published a
  // current one first; gives the published plan.
  fields_plan const* make_fields_plan() const;

  Any m_declaring_context;
  std::optional<I_Immutable> m_initial_value;
  std::vector<Any> m_instantiations;
  Any m_typemask;
  std::atomic<object_value_class*> m_class_of_class{nullptr};  // one strong reference
  alignas(object_alignment) mutable spinlock m_annotations_lock;
  mutable annotation_map m_annotations;
  std::vector<Any> m_children;  // weak-reference objects
  String m_doc;
  Any m_instantiation_error;
  std::optional<I_Callable<Any>> m_factory;
  String m_name;
  small_vector<Type, 2> m_parameter_values;
  object_value_class* m_parent_generic = nullptr;
  Any m_parent_generic_handle;
  object_value_class* m_tables_owner = nullptr;
  std::unordered_map<int64_t, Any> m_enum_items;
  // Every field record list made, kept while the class lives (changed
  // under the plan's lock).
  std::vector<std::unique_ptr<std::vector<field_info>>> m_field_sets;
  std::vector<field_initializer> m_fields_initializers;
  // The instance initialisation plan (class_filling.cpp): null until made
  // and after an extension. Every plan made stays in `m_fields_plans`
  // (guarded by the lock, which only the making takes) while the class
  // lives, since instance creations may still be reading an older one.
  mutable std::atomic<fields_plan const*> m_fields_plan{nullptr};
  alignas(object_alignment) mutable spinlock m_fields_plan_lock;
  mutable std::vector<std::unique_ptr<fields_plan const>> m_fields_plans;
  int m_parameter_count = 0;
  std::vector<String> m_parameter_names;
  // The current member set, the last of `m_member_sets`; only the writers
  // of a class (its filling) touch the list.
  std::atomic<member_tables*> m_members{nullptr};
  std::vector<std::unique_ptr<member_tables>> m_member_sets;
};

}  // namespace quon::internal
