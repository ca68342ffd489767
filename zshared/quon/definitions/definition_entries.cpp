// Reading a definition list's entries, and the entries that record single
// facts of the class: markers, annotations, default parameters, docs, groups,
// enums, examples, parents, hooks, importance and instantiated generics.
#include <algorithm>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/enum_classes.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon::internal {

namespace {

constexpr int k_importance_internal = 10;

Union<None, Error> ok() {
  return Union<None, Error>();
}
Union<None, Error> fail(char const* text, class_definition const& def) {
  return Union<None, Error>(definition_error(text, def));
}

Any element_at(std::vector<Any> const& entry, std::size_t i) {
  return i < entry.size() ? entry[i] : Any();
}

// Enum classes derive from one of the two enum interfaces.
bool is_enum_or_string_enum(Class_Generic const& cls) {
  return quon::internal::is_enum_class(cls) || quon::internal::is_string_enum_class(cls);
}

void insert_class_property(class_definition& def, String const& name, Any const& value) {
  Property property = Property::create(make_constant_callable(value));
  property.setImportance(k_importance_internal);
  meta_property_untyped key(name);
  def.properties_own.try_emplace(key, property);
  def.properties.try_emplace(key, property);
  def.class_properties_own.try_emplace(key, property);
  def.class_properties.try_emplace(key, property);
}

Union<None, Error> read_enums(class_definition& def, std::vector<Any> const& entry, bool expose) {
  char const* message = expose ? "[{}::enums_expose] Invalid entry." : "[{}::enums] Invalid entry.";
  for (std::size_t i = 1; i < entry.size(); ++i) {
    Class_Generic cls = read_class(entry[i]);
    if (!is_enum_or_string_enum(cls)) return fail(message, def);
    insert_class_property(def, cls.name(), cls);
    def.enum_classes.push_back(cls);
    if (!expose) continue;
    // Each item under its name (enums) or its text (string enums), in the
    // order of the class's values.
    bool strings = quon::internal::is_string_enum_class(cls);
    Tuple_Generic values;
    try {
      values = strings ? I_StringEnum::values(cls) : I_Enum::values(cls);
    } catch (quon::internal::bad_option_access const&) {
      // An interface itself (I_Enum, I_StringEnum) has no values to expose.
    }
    for (unsigned v = 0; !values.empty() && v < values.length(); ++v) {
      Any item = values.at(static_cast<int>(v));
      String name = strings ? I_StringEnum(item).text() : I_Enum(item).name();
      if (name.length() > 0) insert_class_property(def, name, item);
    }
  }
  return ok();
}

Union<None, Error> read_annotations(class_definition& def, std::vector<Any> const& entry) {
  for (std::size_t i = 1; i < entry.size(); i += 2) {
    std::optional<String> name = read_string(entry[i]);
    if (!name || name->length() == 0)
      return fail("[{}::annotations] Expected non-empty name of a property.", def);
    Any value = element_at(entry, i + 1);
    if (Error error = Error::cast(value); error.hasError()) return Union<None, Error>(error);
    if (def.annotations_own.count(*name))
      return Union<None, Error>(
          Error(String("[{}::annotation] Duplicated annotation: {}.").arg(def.name, *name)));
    Any stored = value.empty() ? Any(None::value()) : value;
    def.annotations_own.try_emplace(*name, stored);
    def.annotations.try_emplace(*name, stored);
  }
  return ok();
}

Union<None, Error> read_default_parameters(class_definition& def, std::vector<Any> const& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      def.parameter_defaults.push_back(Type(cls));
      continue;
    }
    if (Union<Type, None> type = Type::cast(entry[i]); !type.empty()) {
      def.parameter_defaults.push_back(Type(type));
      continue;
    }
    I_Callable_Generic predicate = read_callable(entry[i]);
    if (!predicate.empty() && predicate.resultType().conformsTo(builtin_class_handle(builtin::BOOLEAN))) {
      def.parameter_defaults.push_back(Type(I_Callable<Boolean>(predicate)));
      continue;
    }
    return fail("[{}::default_parameters] Expected list of types.", def);
  }
  return ok();
}

Union<None, Error> read_example(class_definition& def, std::vector<Any> const& entry) {
  std::optional<String> language = entry.size() == 3 ? read_string(entry[1]) : std::nullopt;
  std::optional<String> text = entry.size() == 3 ? read_string(entry[2]) : std::nullopt;
  if (!language || !text) return fail("[{}::example] Invalid entry.", def);
  if (def.examples.empty()) {
    auto* map = object_value_hash_map::create(String::getType(), String::getType(), immutable_map{});
    if (!map) throw std::bad_alloc();
    def.examples = Any(instance_ptr{map});
  }
  static_cast<object_value_hash_map*>(def.examples.get())->set(*language, *text);
  return ok();
}

Union<None, Error> read_extends(class_definition& def, std::vector<Any> const& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    Class_Generic cls = read_class(entry[i]);
    if (cls.empty()) return fail("[{}::extends] Expected list of classes.", def);
    bool known = std::any_of(def.parent_classes.begin(), def.parent_classes.end(),
                             [&](Any const& p) { return p.same_object(cls); });
    if (known)
      return Union<None, Error>(
          Error(String("[{}::extends] Duplicated parent class: {}.").arg(def.name, cls.name())));
    // A descendant of the extended class as its parent would make the class
    // its own ancestor, and the updates of its children would never end.
    if (!def.extended_class.empty() && cls.object()->is_ancestor(def.extended_class.object()))
      return Union<None, Error>(
          Error(String("[{}::extends] Unable to use a descendant of the extended class as its parent: {}.")
                    .arg(def.name, cls.name())));
    def.parent_classes.push_back(cls);
    def.ancestors.push_back(cls);
  }
  return ok();
}

Union<None, Error> read_hook(class_definition& def, std::vector<Any> const& entry, char const* message,
                             std::vector<I_Callable_Generic>& into, bool unique) {
  I_Callable_Generic callable = entry.size() >= 2 ? read_callable(entry[1]) : I_Callable_Generic();
  if (callable.empty()) return fail(message, def);
  if (unique && std::any_of(into.begin(), into.end(), [&](Any const& c) { return c.same_object(callable); }))
    return ok();
  into.push_back(callable);
  return ok();
}

Union<None, Error> read_instantiates(class_definition& def, std::vector<Any> const& entry) {
  Class_Generic generic = entry.size() >= 2 ? read_class(entry[1]) : Class_Generic();
  if (generic.empty() || generic.object()->parameter_count() == 0)
    return fail("[{}::instantiates] Invalid entry.", def);
  Union<I_Callable<List<Type>>, None> producer;
  if (entry.size() >= 3) {
    I_Callable_Generic callable = read_callable(entry[2]);
    if (callable.empty() || !callable.resultType().conformsTo(builtin_class_handle(builtin::LIST)))
      return fail("[{}::instantiates] Invalid entry.", def);
    producer = Union<I_Callable<List<Type>>, None>(callable);
  }
  def.instantiation_data.try_emplace(generic, producer);
  return ok();
}

Union<None, Error> read_type_factory(class_definition& def, std::vector<Any> const& entry) {
  if (entry.size() == 2)
    if (I_Callable_Generic callable = read_callable(entry[1]); !callable.empty()) def.type_factory = callable;
  if (!def.type_factory) return fail("[{}::type_factory] Expected invokable object as a type factory.", def);
  return ok();
}

Union<None, Error> read_one_entry(class_definition& def, std::vector<Any> const& entry);

// Steps shared by a definition list and a group of entries: element 0 is the
// head and is skipped.
Union<None, Error> read_elements(class_definition& def, std::vector<Any> const& elements) {
  if (++def.depth > k_max_entry_depth) {
    --def.depth;
    return fail("[{}] Entries nested too deeply.", def);
  }
  Union<None, Error> result;
  for (std::size_t i = 1; i < elements.size() && result.empty(); ++i) {
    Any const& element = elements[i];
    if (element.empty()) continue;
    if (std::optional<std::vector<Any>> entry = read_list(element)) {
      if (entry->empty()) continue;
      result = read_one_entry(def, *entry);
      continue;
    }
    std::optional<String> doc = read_string(element);
    if (!doc) {
      result = fail("[{}] Expected list with entry's definition.", def);
      break;
    }
    std::string_view text = doc->u8();
    std::size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    def.doc = begin == std::string_view::npos ? String() : String(text.substr(begin, end - begin + 1));
  }
  --def.depth;
  return result;
}

Union<None, Error> read_one_entry(class_definition& def, std::vector<Any> const& entry) {
  std::optional<int64_t> number = read_integer(entry[0]);
  if (!number) return fail("[{}] Expected kind as first element of an entry.", def);
  int kind = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*number)));
  switch (static_cast<DefClassEntries>(kind)) {
    case DefClassEntries::abstract:
      def.is_abstract = true;
      return ok();
    case DefClassEntries::final:
      def.finalized = true;
      return ok();
    case DefClassEntries::entries:
      return read_elements(def, entry);
    case DefClassEntries::doc: {
      std::optional<String> doc = entry.size() >= 2 ? read_string(entry[1]) : std::nullopt;
      if (!doc) return fail("[{}::doc] Expected string in a documentation's entry.", def);
      def.doc = *doc;
      return ok();
    }
    case DefClassEntries::annotations:
      return read_annotations(def, entry);
    case DefClassEntries::default_parameters:
      return read_default_parameters(def, entry);
    case DefClassEntries::enums:
      return read_enums(def, entry, false);
    case DefClassEntries::enums_expose:
      return read_enums(def, entry, true);
    case DefClassEntries::example:
      return read_example(def, entry);
    case DefClassEntries::extends:
      return read_extends(def, entry);
    case DefClassEntries::fields:
    case DefClassEntries::fields_local:
    case DefClassEntries::fields_persistent:
    case DefClassEntries::fields_versioned:
      return read_fields(def, kind, entry);
    case DefClassEntries::finalizer:
      return read_hook(def, entry, "[{}::finalizer] Expected callable object.", def.finalizers, false);
    case DefClassEntries::post_init:
      return read_hook(def, entry, "[{}:post_init] Expected callable object.", def.post_initializers, false);
    case DefClassEntries::importance: {
      std::optional<int64_t> value = entry.size() >= 2 ? read_integer(entry[1]) : std::nullopt;
      if (!value) return fail("[{}::importance] Expected integer value.", def);
      def.importance = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*value)));
      return ok();
    }
    case DefClassEntries::instantiates:
      return read_instantiates(def, entry);
    case DefClassEntries::methods:
    case DefClassEntries::methods_abstract:
    case DefClassEntries::methods_delete:
    case DefClassEntries::methods_final:
    case DefClassEntries::methods_inherit:
    case DefClassEntries::methods_override:
    case DefClassEntries::methods_override_final:
      return read_method_entry(def, kind, entry);
    case DefClassEntries::module:
    case DefClassEntries::properties:
    case DefClassEntries::properties_abstract:
    case DefClassEntries::properties_delete:
    case DefClassEntries::properties_inherit:
    case DefClassEntries::properties_override:
      return read_module_or_property_entry(def, kind, entry);
    case DefClassEntries::type_factory:
      return read_type_factory(def, entry);
    case DefClassEntries::validator:
      return read_hook(def, entry, "[{}::validator] Expected invokable object as a validator.",
                       def.validators, true);
    case DefClassEntries::watcher:
      return read_hook(def, entry, "[{}::watcher] Expected callable object.", def.static_watchers, true);
  }
  return ok();  // kinds outside 1 to 34 are ignored
}

}  // namespace

Error definition_error(char const* text, class_definition const& def) {
  return Error(String(text).arg(def.name));
}

std::optional<String> read_string(Any const& element) {
  Any value = unwrap(element);
  if (value.is_kind(ObjectType::STRING)) return String(value);
  return std::nullopt;
}

std::optional<int64_t> read_integer(Any const& element) {
  Any value = unwrap(element);
  if (!value.is_kind(ObjectType::INTEGER)) return std::nullopt;
  return Integer(value).value();
}

Class_Generic read_class(Any const& element) {
  Union<Class_Generic, None> cls = Class_Generic::cast(element);
  return cls.empty() ? Class_Generic() : Class_Generic(cls);
}

I_Callable_Generic read_callable(Any const& element) {
  Union<I_Callable_Generic, None> callable = I_Callable_Generic::cast(element);
  return callable.empty() ? I_Callable_Generic() : I_Callable_Generic(callable);
}

std::optional<std::vector<Any>> read_list(Any const& element) {
  if (!element.is_kind(ObjectType::LIST)) return std::nullopt;
  return List_Generic(element).copyAndLoadItems();
}

String callable_name(I_Callable_Generic const& callable) {
  if (object_value_callable* fn = callable.object()) return fn->name();
  if (callable.is_kind(ObjectType::CLASS)) return Class_Generic(callable).name();
  return String();
}

Union<None, Error> read_entries(class_definition& def, List_Generic const& list) {
  return read_elements(def, list.copyAndLoadItems());
}

}  // namespace quon::internal
