#include "zshared/quon/runtime/builtin_classes.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_boxed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/spinlock.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/raw_pointer.h"
#include "zshared/quon/types/generic_class.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace internal {

namespace {

struct builtin_spec {
  char const* name;
  uint64_t cast_mask;
  int parent;                   // index into the table, or -1
  char const* const* fields;    // null-terminated, or null
  char const* const* generics;  // type parameter names; an empty list is variadic
  bool final_class;
};

constexpr char const* type_fields[] = {"_predicate", "_parts",        "_flags", "_name",        "_doc",
                                       "_decl",      "_conformed_by", "_alias", "_annotations", nullptr};
constexpr char const* type_value_fields[] = {"_value", nullptr};
constexpr char const* type_variable_fields[] = {"_name", nullptr};
constexpr char const* parameter_fields[] = {"_doc", "_name", "_optional", "_type", nullptr};
constexpr char const* signature_fields[] = {
    "_params", "_defs", "_ret", "_param_types", "_has_variadic_params", nullptr};
constexpr char const* field_fields[] = {"_type",        "_doc",        "_persistent",   "_local",
                                        "_versioned",   "_indexed",    "_initialValue", "_annotations",
                                        "_initializer", "_fixedIndex", nullptr};
// A class derived from a list class keeps its items here.
constexpr char const* list_fields[] = {"_items", nullptr};
constexpr char const* variadic[] = {nullptr};
constexpr char const* one_t[] = {"T", nullptr};
constexpr char const* one_r[] = {"R", nullptr};
constexpr char const* key_value[] = {"K", "V", nullptr};

constexpr std::array<builtin_spec, builtin_count> specs = {{
    {"Error", cast_bits::ERROR, -1, nullptr, nullptr, false},
    {"BadAlloc", 0, 0, nullptr, nullptr, false},
    {"BadArgument", 0, 0, nullptr, nullptr, false},
    {"EvaluationError", 0, 0, nullptr, nullptr, false},
    {"StopIteration", 0, 0, nullptr, nullptr, false},
    {"UnsupportedConversion", 0, 0, nullptr, nullptr, false},
    {"xException", 0, 0, nullptr, nullptr, false},
    {"Integer", 0, -1, nullptr, nullptr, false},
    {"Float", 0, -1, nullptr, nullptr, false},
    {"Boolean", 0, -1, nullptr, nullptr, false},
    {"String", cast_bits::SEQUENCE | cast_bits::STRING, -1, nullptr, nullptr, false},
    {"None", 0, -1, nullptr, nullptr, false},
    {"List", cast_bits::SEQUENCE | cast_bits::LIST, -1, list_fields, one_t, false},
    {"Type", cast_bits::TYPE, -1, type_fields, nullptr, true},
    {"Property", 0, -1, nullptr, nullptr, false},
    {"Class", 0, -1, nullptr, one_r, false},
    {"Undefined", 0, -1, nullptr, nullptr, true},
    {"ByteArray", cast_bits::SEQUENCE, -1, nullptr, nullptr, false},
    {"HashMap", 0, -1, nullptr, key_value, false},
    {"HashSet", 0, -1, nullptr, one_t, false},
    {"TypeValue", cast_bits::TYPE_VALUE, -1, type_value_fields, nullptr, true},
    {"TypeVariable", cast_bits::TYPE_VARIABLE, -1, type_variable_fields, nullptr, true},
    {"Parameter", 0, -1, parameter_fields, nullptr, true},
    {"Signature", 0, -1, signature_fields, nullptr, false},
    {"Field", 0, -1, field_fields, nullptr, true},
    {"Tuple", cast_bits::SEQUENCE, -1, nullptr, variadic, false},
    {"Ellipsis", cast_bits::SEQUENCE, -1, nullptr, one_t, false},
    {"Computed", 0, -1, nullptr, one_r, false},
    {"WeakRef", 0, -1, nullptr, one_t, true},
    {"Boxed", cast_bits::BOXED, -1, nullptr, one_t, false},
}};

struct builtin_doc {
  builtin which;
  char const* text;
};

// The documentation of the built-in classes. An extension keeps a class's
// documentation, so the texts are set here, before any thread can read them.
constexpr builtin_doc builtin_docs[] = {
    {builtin::CLASS, "Instances of the 'Class' represent classes and interfaces in a running application."},
    {builtin::BOOLEAN, "Boolean type with two values: TRUE or FALSE."},
    {builtin::INTEGER,
     "\n            64-bit signed integer.\n\n            Use constrained types (Int8, Int16, Int32) for "
     "range "
     "validation without storage overhead.\n            Types check bounds, instances store full int64.\n    "
     "    "},
    {builtin::FLOAT, "Primitive type to manage floating point numbers."},
    {builtin::STRING,
     "The 'String' class represents character strings.\n\n**Native interface**\nQuon uses UTF-16 to store "
     "strings, so it should be the preferred input data."},
    {builtin::BYTE_ARRAY,
     "A sequence of bytes, which may or may not be null-terminated.\nIt can point to external data or manage "
     "its "
     "own memory.\n\n**Native interface**\nCreate instances with the literal operator \"\"_bytea."},
    {builtin::NONE, "No object."},
};

struct builtin_table {
  std::array<object_value_class*, specs.size()> classes{};

  builtin_table() {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      auto* cls = new object_value_class(String(specs[i].name));
      if (!cls) std::abort();
      cls->mark_immortal();
      cls->set_cast_mask_flag(specs[i].cast_mask);
      if (specs[i].parent >= 0) {
        object_value_class* parent = classes[specs[i].parent];
        parent->add_strong();
        cls->add_parent_unsafe(Class_Generic(Any(instance_ptr{parent})));
        // A derived class keeps its parent's slots first.
        for (field_info const& f : parent->fields()) cls->add_field_unsafe(f);
        parent->add_child(cls);
      }
      if (specs[i].fields)
        for (char const* const* f = specs[i].fields; *f; ++f)
          cls->add_field_unsafe(
              field_info(helpers::create_literal_meta_field(*f, static_cast<unsigned>(std::strlen(*f)))));
      if (specs[i].generics) {
        std::vector<String> names;
        for (char const* const* g = specs[i].generics; *g; ++g) names.emplace_back(*g);
        cls->set_parameter_names_unsafe(std::move(names));
      }
      if (specs[i].final_class) cls->set_finalized_unsafe(true);
      classes[i] = cls;
    }
    auto* error = classes[std::size_t(builtin::ERROR)];
    if (error->find_field(error_message_field()) < 0)
      error->add_field_unsafe(field_info(error_message_field()));
    // Derived errors were made before the field existed on the parent.
    for (std::size_t i = 1; i <= std::size_t(builtin::KERNEL_EXCEPTION); ++i) {
      field_info f(error_message_field());
      f.defining_class = error;
      classes[i]->add_field_unsafe(std::move(f));
    }
    // Set before the class is reachable: the one-time binding of its members
    // runs while other threads may already read the class, and an extension
    // keeps the documentation as it is.
    for (builtin_doc const& d : builtin_docs) classes[std::size_t(d.which)]->set_doc_unsafe(String(d.text));
    auto* property = classes[std::size_t(builtin::PROPERTY)];
    property->add_field_unsafe(field_info(property_getter_field()));
    property->add_field_unsafe(field_info(property_setter_field()));
    for (char const* f : {"_doc", "_class", "_importance", "_annotations"})
      property->add_field_unsafe(field_info(meta_field_untyped(f)));
    bind_type_members(classes.data());
    bind_type_part_members(classes.data());
    bind_descriptor_members(classes.data());
    bind_weak_ref_members(classes.data());
    bind_ellipsis_members(classes.data());
  }
};

builtin_table const& table() {
  static builtin_table const t;  // lives for the process
  // The interface parents are classes of the definition engine, which needs
  // the table first; they join once it exists.
  ensure_builtin_interfaces();
  return t;
}

// Classes made findable by name beside the built-in ones, and the
// placeholder classes of native type names.
struct class_registry {
  spinlock lock;
  std::unordered_map<std::string, Any> named;
  std::unordered_map<std::string, Any> placeholders;
};

class_registry& registry() {
  static auto* r = new class_registry;  // outlives every static destructor
  return *r;
}

}  // namespace

object_value_class* builtin_class(builtin which) {
  return table().classes[std::size_t(which)];
}

Class_Generic builtin_class_handle(builtin which) {
  object_value_class* cls = builtin_class(which);
  cls->add_strong();
  return Class_Generic(Any(instance_ptr{cls}));
}

meta_field_untyped error_message_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("message", 7);
  return key;
}
meta_field_untyped property_getter_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("getter", 6);
  return key;
}
meta_field_untyped property_setter_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("setter", 6);
  return key;
}

bool is_type_value(Any const& value) {
  if (!value.is_kind(ObjectType::INSTANCE)) return false;
  return (static_cast<object_value_instance*>(value.get())->class_value()->cast_mask() & cast_bits::TYPE) !=
         0;
}

Any parse_type_name(String const& name) {
  if (name.length() == 0) return Any();
  if (name.u8() == "Any") return Any::getType();
  if (name.u8() == "Untyped") return Untyped::getType();
  Union<Class_Generic, None> cls = find_class(name);
  if (cls.empty()) return Any();
  return Type(Class_Generic(cls));
}

void register_class(Class_Generic const& cls) {
  class_registry& r = registry();
  std::string key(cls.name().u8());
  Any replaced;
  data_lock_guard guard(r.lock);
  replaced = std::exchange(r.named[key], cls);
}

void ensure_class_and_generic_members(object_value* cls) {
  ensure_class_members();
  if (class_members_bound() && static_cast<object_value_class*>(cls)->parameter_count() != 0)
    ensure_generic_class();
}

Class_Generic class_of_class(object_value_class* cls) {
  if (object_value_class* kept = cls->class_of_class()) {
    kept->add_strong();
    return Class_Generic(Any(instance_ptr{kept}));
  }
  // An instantiation made before the class of classes took its members
  // would miss them for good: until then (while this thread binds them),
  // the definition itself answers and nothing is kept.
  ensure_class_members();
  if (!class_members_bound()) return builtin_class_handle(builtin::CLASS);
  cls->add_strong();
  Type instances{Class_Generic(Any(instance_ptr{cls}))};
  object_value_class::type_arguments arguments;
  arguments.push_back(std::move(instances));
  Class_Generic made = builtin_class(builtin::CLASS)->instantiate_unsafe(std::move(arguments));
  if (made.empty()) return builtin_class_handle(builtin::CLASS);
  made.object()->add_strong();  // the reference the class keeps
  object_value_class* kept = cls->keep_class_of_class(made.object());
  kept->add_strong();
  return Class_Generic(Any(instance_ptr{kept}));
}

Class_Generic get_placeholder_class(String const& name) {
  class_registry& r = registry();
  std::string key(name.u8());
  {
    data_lock_guard guard(r.lock);
    auto it = r.placeholders.find(key);
    if (it != r.placeholders.end()) return Class_Generic(it->second);
  }
  Class_Generic made(Any(instance_ptr{new object_value_class(name)}));
  data_lock_guard guard(r.lock);
  auto [it, inserted] = r.placeholders.try_emplace(key, made);
  (void)inserted;
  return Class_Generic(it->second);
}

}  // namespace internal

Union<Class_Generic, None> find_class(String const& name) {
  using namespace internal;
  std::string_view text = name.u8();
  for (std::size_t i = 0; i < specs.size(); ++i)
    if (text == specs[i].name) return Union<Class_Generic, None>(builtin_class_handle(builtin(i)));
  class_registry& r = registry();
  data_lock_guard guard(r.lock);
  auto it = r.named.find(std::string(text));
  return it == r.named.end() ? Union<Class_Generic, None>() : Union<Class_Generic, None>(it->second);
}

Class_Generic class_of(Any const& value) {
  using internal::builtin;
  using internal::ObjectType;
  internal::object_value* p = value.get();
  if (!p) return Class_Generic();
  auto of = [](builtin which) { return internal::builtin_class_handle(which); };
  switch (p->type()) {
    case ObjectType::INSTANCE: {
      auto* cls = static_cast<internal::object_value_instance*>(p)->class_value();
      cls->add_strong();
      return Class_Generic(Any(internal::instance_ptr{cls}));
    }
    case ObjectType::INTEGER:
      if (static_cast<internal::object_value_integer*>(p)->is_raw_pointer()) return RawPointer::getClass();
      if (auto* cls = internal::enum_class_of(p)) {
        cls->add_strong();
        return Class_Generic(Any(internal::instance_ptr{cls}));
      }
      return Integer::getClass();
    case ObjectType::FLOAT:
      return Float::getClass();
    case ObjectType::BOOLEAN:
      return Boolean::getClass();
    case ObjectType::STRING:
      return String::getClass();
    case ObjectType::NONE:
      return None::getClass();
    case ObjectType::LIST:
      return internal::list_class_of(value);
    case ObjectType::CLASS: {
      auto* cls = static_cast<internal::object_value_class*>(p);
      // A generic definition is a value of "Generic<R>", once that exists.
      if (cls->parameter_count() != 0) {
        if (internal::object_value_class* generic = internal::generic_class_if_built()) {
          generic->add_strong();
          return Class_Generic(Any(internal::instance_ptr{generic}));
        }
        return of(builtin::CLASS);
      }
      return internal::class_of_class(cls);
    }
    case ObjectType::UNDEFINED:
      return of(builtin::UNDEFINED);
    case ObjectType::BYTE_ARRAY:
      return ByteArray::getClass();
    case ObjectType::HASH_MAP:
      return HashMap_Generic::getClass();
    case ObjectType::HASH_SET:
      return HashSet_Generic::getClass();
    case ObjectType::TUPLE:
      return Tuple_Generic::getClass();
    case ObjectType::WEAK_REF:
      return of(builtin::WEAK_REF);
    case ObjectType::CALLABLE:
      return internal::callable_class_of(value);
    case ObjectType::BOXED:
      return Class_Generic(static_cast<internal::object_value_boxed_base*>(p)->value_class());
    default:
      return Class_Generic();
  }
}

bool kind_of(Any const& value, Class_Generic const& cls) {
  if (cls.empty()) return false;
  Any plain = internal::unwrap(value);
  Class_Generic own = class_of(plain);
  if (own.empty()) return false;
  if (own.same_object(cls) || own.object()->is_ancestor(cls.object())) return true;
  // Tuples, maps and sets report their plain generic class: a value of one is
  // of an instantiation of it when it fits the type that the instantiation's
  // factory gives (without a factory that type would ask this test again).
  internal::object_value_class* target = cls.object();
  if (target->parent_generic() == own.object() && target->has_type_factory()) {
    Any mask = target->typemask();
    return !mask.empty() && Type(std::move(mask)).matches(plain);
  }
  return false;
}

}  // namespace quon
