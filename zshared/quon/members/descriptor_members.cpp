// The script members of the descriptor classes Parameter, Field and
// Property, bound to their native operations.
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

void add_native_property(object_value_class* cls, object_value_class* property_class, char const* name,
                         native_body getter, native_body setter);
void add_native_method(object_value_class* cls, char const* name, native_body body, char const* parameters,
                       bool independent = false);
Property make_property_of(object_value_class* property_class, I_Callable_Generic getter,
                          I_Callable_Generic setter);

namespace {

Any expected(char const* type_name, Any const& value) {
  std::string text = "Expected argument of type '";
  text += type_name;
  text += "' but got '{}' instead.\n";
  return BadArgument(String(std::string_view(text)).arg(value));
}

// ---- Parameter

Parameter parameter_of(std::span<Any const> args) {
  return Parameter(args[0]);
}

Any parameter_init(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  Parameter self = parameter_of(args);
  Any const& type = args[2];
  Type made;
  if (is_type_object(type))
    made = Type(type);
  else if (type.is_kind(ObjectType::CLASS))
    made = Type(Class_Generic(type));
  else if (Union<TypeValue, None> value = TypeValue::cast(type); !value.empty())
    made = type_value(TypeValue::adopt(value));
  else if (Union<TypeVariable, None> variable = TypeVariable::cast(type); !variable.empty())
    made = type_variable(TypeVariable::adopt(variable));
  else if (is_callable_part(type))
    made = type_callable(type);
  else
    return expected("Type", type);
  self.rename(String(args[1]));
  self.setType(made);
  return Any();
}

Any parameter_compare_method(std::span<Any const> args) {
  return Any(static_cast<int>(parameter_compare(parameter_of(args), args[1])));
}

Any parameter_is_same(std::span<Any const> args) {
  return Any(compare_objects_value(args[0], args[1]) == 0);
}

Any parameter_doc(std::span<Any const> args) {
  return parameter_of(args).doc();
}
Any parameter_set_doc(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  parameter_of(args).setDoc(String(args[1]));
  return Any();
}
Any parameter_name(std::span<Any const> args) {
  return parameter_of(args).name();
}
Any parameter_rename(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  parameter_of(args).rename(String(args[1]));
  return Any();
}
Any parameter_is_ellipsis(std::span<Any const> args) {
  return Any(parameter_of(args).isEllipsis());
}
Any parameter_optional(std::span<Any const> args) {
  return Any(parameter_of(args).isOptional());
}
Any parameter_set_optional(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::BOOLEAN)) return expected("Boolean", args[1]);
  parameter_of(args).setOptional(Boolean(args[1]).value());
  return Any();
}
Any parameter_type(std::span<Any const> args) {
  return parameter_of(args).type();
}
Any parameter_set_type(std::span<Any const> args) {
  Union<Type, None> t = Type::cast(args[1]);
  if (t.empty()) return expected("Type", args[1]);
  parameter_of(args).setType(Type(t));
  return Any();
}

// ---- Field

Field field_of(std::span<Any const> args) {
  return Field(args[0]);
}

Any field_set_annotation(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  field_of(args).setAnnotation(String(args[1]), args[2]);
  return Any();
}
Any field_remove_annotation(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  field_of(args).removeAnnotation(String(args[1]));
  return Any();
}
Any field_has_annotation(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  return Any(field_of(args).hasAnnotation(String(args[1])));
}
Any field_annotation_value(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  return field_of(args).annotationValue(String(args[1]));
}
Any field_doc(std::span<Any const> args) {
  return field_of(args).doc();
}
Any field_set_doc(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  field_of(args).setDoc(String(args[1]));
  return Any();
}
Any field_annotations(std::span<Any const> args) {
  return field_of(args).annotations();
}
Any field_type(std::span<Any const> args) {
  return field_of(args).type();
}
Any field_set_type(std::span<Any const> args) {
  Union<Type, None> t = Type::cast(args[1]);
  if (t.empty()) return expected("Type", args[1]);
  field_of(args).setType(Type(t));
  return Any();
}

#define QUON_FIELD_FLAG(get, set, read, write)                                      \
  Any get(std::span<Any const> args) {                                              \
    return Any(field_of(args).read());                                              \
  }                                                                                 \
  Any set(std::span<Any const> args) {                                              \
    if (!args[1].is_kind(ObjectType::BOOLEAN)) return expected("Boolean", args[1]); \
    field_of(args).write(Boolean(args[1]).value());                                 \
    return Any();                                                                   \
  }
QUON_FIELD_FLAG(field_versioned, field_set_versioned, isVersioned, setVersioned)
QUON_FIELD_FLAG(field_persistent, field_set_persistent, isPersistent, setPersistent)
QUON_FIELD_FLAG(field_local, field_set_local, isLocal, setLocal)
QUON_FIELD_FLAG(field_indexed, field_set_indexed, isIndexed, setIndexed)
#undef QUON_FIELD_FLAG

Any field_initial_value(std::span<Any const> args) {
  return field_of(args).initialValue();
}
// None empties the slot; other values must be immutable.
Any field_set_initial_value(std::span<Any const> args) {
  if (args[1].empty() || args[1].is_kind(ObjectType::NONE)) {
    field_of(args).resetInitialValue();
    return Any();
  }
  if (I_Immutable::cast(args[1]).empty()) return expected("I_Immutable", args[1]);
  field_of(args).setInitialValue(args[1]);
  return Any();
}
Any field_initializer(std::span<Any const> args) {
  return field_of(args).initializer();
}
Any field_set_initializer(std::span<Any const> args) {
  if (!is_callable_part(args[1])) return expected("I_Callable", args[1]);
  field_of(args).setInitializer(I_Callable_Generic(args[1]));
  return Any();
}
Any field_fixed_index(std::span<Any const> args) {
  return field_of(args).fixedIndex();
}
Any field_set_fixed_index(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::INTEGER)) return expected("Integer", args[1]);
  field_of(args).setFixedIndex(Integer(args[1]));
  return Any();
}

// ---- Property

Property property_of_args(std::span<Any const> args) {
  return Property(args[0]);
}

bool is_absent(Any const& value) {
  return value.empty() || value.is_kind(ObjectType::NONE);
}

// The script constructor stores what it is given; the parameter counts of
// the accessors are the builders' and the runtime's to check.
Any property_init(std::span<Any const> args) {
  if (!I_Callable_Generic::is_callable(args[1])) return expected("I_Callable", args[1]);
  if (!is_absent(args[2]) && !I_Callable_Generic::is_callable(args[2]))
    return expected("I_Callable", args[2]);
  if (!is_absent(args[3]) && !args[3].is_kind(ObjectType::STRING)) return expected("String", args[3]);
  if (!args[0].is_kind(ObjectType::INSTANCE)) return expected("Property", args[0]);
  auto* self = static_cast<object_value_instance*>(args[0].get());
  self->set_raw_field_unsafe(0, args[1]);
  self->set_raw_field_unsafe(1, is_absent(args[2]) ? Any() : args[2]);
  self->set_raw_field_unsafe(2, is_absent(args[3]) ? Any(String()) : args[3]);
  return Any();
}

Any property_get_value(std::span<Any const> args) {
  return property_of_args(args).getValue(args[1]);
}

// Two properties are ordered by their getters, then their setters; any
// other value by identity, so it is never equal to a property.
Any property_compare_method(std::span<Any const> args) {
  Property self = property_of_args(args);
  Union<Property, None> cast = Property::cast(args[1]);
  if (cast.empty()) {
    auto a = reinterpret_cast<uintptr_t>(self.get()), b = reinterpret_cast<uintptr_t>(args[1].get());
    return Any(a < b ? -1 : (a > b ? 1 : 0));
  }
  Property other(cast);
  int c = compare_objects_value(self.getter(), other.getter());
  if (c != 0) return Any(c);
  Any mine = self.setter(), theirs = other.setter();
  return Any(compare_objects_value(mine.empty() ? Any(None::value()) : mine,
                                   theirs.empty() ? Any(None::value()) : theirs));
}

Any property_clone(std::span<Any const> args) {
  return property_of_args(args).clone();
}
Any property_deep_clone(std::span<Any const> args) {
  return property_of_args(args).deepClone();
}
Any property_set_annotation(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  property_of_args(args).setAnnotation(String(args[1]), args[2]);
  return Any();
}
Any property_remove_annotation(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  property_of_args(args).removeAnnotation(String(args[1]));
  return Any();
}
Any property_has_annotation(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  return Any(property_of_args(args).hasAnnotation(String(args[1])));
}
Any property_annotation_value(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  return property_of_args(args).annotationValue(String(args[1]));
}
Any property_doc(std::span<Any const> args) {
  return property_of_args(args).doc();
}
Any property_set_doc(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::STRING)) return expected("String", args[1]);
  property_of_args(args).setDoc(String(args[1]));
  return Any();
}
Any property_annotations(std::span<Any const> args) {
  return property_of_args(args).annotations();
}
Any property_getter(std::span<Any const> args) {
  return property_of_args(args).getter();
}
Any property_setter(std::span<Any const> args) {
  return property_of_args(args).setter();
}
Any property_importance(std::span<Any const> args) {
  return Any(property_of_args(args).importance());
}
Any property_set_importance(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::INTEGER)) return expected("Importance", args[1]);
  property_of_args(args).setImportance(static_cast<int>(Integer(args[1]).value()));
  return Any();
}

// A map without declared types: these are made while the built-in classes,
// String's among them, are still being set up.
Any untyped_map() {
  auto* map = object_value_hash_map::create(Any(), Any(), immutable_map{});
  if (!map) throw std::bad_alloc();
  return Any(instance_ptr{map});
}

// A map from language name to example code, as "@examples" holds it.
Any examples(char const* native, char const* script) {
  auto* map = object_value_hash_map::create(Any(), Any(), immutable_map{});
  if (!map) throw std::bad_alloc();
  Any made(instance_ptr{map});
  map->set(String("C++"), String(native));
  map->set(String("JavaScript"), String(script));
  map->set(String("Python"), String(script));
  return made;
}

void add_documented_property(object_value_class* cls, object_value_class* property_class, char const* name,
                             native_body getter, native_body setter, char const* doc,
                             Any const& example = Any()) {
  I_Callable_Generic get = make_native_function(name, getter, "self");
  I_Callable_Generic set = setter ? make_native_function(name, setter, "self, value") : I_Callable_Generic();
  Property made = make_property_of(property_class, std::move(get), std::move(set));
  made.setDoc(String(doc));
  if (!example.empty()) {
    Any table = untyped_map();
    static_cast<object_value_hash_map*>(table.get())->set(String("@examples"), example);
    static_cast<object_value_instance*>(made.get())->set_raw_field_unsafe(5, std::move(table));
  }
  cls->add_class_property_unsafe(meta_property_untyped(name), cls, made);
}

void bind_property_members(object_value_class* property) {
  // No class may name Property as a parent.
  property->set_finalized_unsafe(true);
  I_Callable_Generic init = make_native_function("__init__", property_init, "self, getter, setter, doc");
  init.object()->set_defaults({Any(None::value()), String()});
  property->add_class_method_unsafe(meta_method_untyped("__init__"), property, init);
  add_native_method(property, "getValue", property_get_value, "self, object");
  add_native_method(property, "__compare__", property_compare_method, "self, other");
  add_native_method(property, "clone", property_clone, "self");
  add_native_method(property, "deepClone", property_deep_clone, "self");
  add_native_method(property, "setAnnotation", property_set_annotation, "self, name, value");
  add_native_method(property, "removeAnnotation", property_remove_annotation, "self, name");
  add_native_method(property, "hasAnnotation", property_has_annotation, "self, name");
  add_native_method(property, "annotationValue", property_annotation_value, "self, name");
  add_documented_property(property, property, "doc", property_doc, property_set_doc,
                          "Description of a property.");
  add_documented_property(property, property, "annotations", property_annotations, nullptr,
                          "Property annotations.");
  add_documented_property(property, property, "setter", property_setter, nullptr, "Setter function.",
                          examples("quon::Property p(getter, setter, quon::String(\"Count.\"));\n"
                                   "bool writable = !p.setter().empty();",
                                   "const writable = property.setter !== null;"));
  add_documented_property(
      property, property, "importance", property_importance, property_set_importance,
      "Importance level of the property.",
      examples("p.setImportance(quon::Importance::PRIMARY);", "property.importance = 40;"));
  add_documented_property(
      property, property, "getter", property_getter, nullptr, "Getter function.",
      examples("quon::I_Callable_Generic read = p.getter();", "const read = property.getter;"));
  property->set_annotation(
      String("@examples"),
      examples("quon::Property p(getter, quon::String(\"Count.\"));\n"
               "quon::Any value = p.getValue(object);",
               "const value = new Property(getter, null, \"Count.\").getValue(object);"));
  property->cache_methods(meta_method_untyped(""));
  property->cache_properties(meta_property_untyped(""));
}

}  // namespace

void bind_descriptor_members(object_value_class* const* classes) {
  object_value_class* property = classes[std::size_t(builtin::PROPERTY)];
  bind_property_members(property);

  object_value_class* parameter = classes[std::size_t(builtin::PARAMETER)];
  add_native_method(parameter, "__isSame__", parameter_is_same, "self, other");
  add_native_method(parameter, "__init__", parameter_init, "self, name, type");
  add_native_method(parameter, "__compare__", parameter_compare_method, "self, other");
  add_native_property(parameter, property, "doc", parameter_doc, parameter_set_doc);
  add_native_property(parameter, property, "name", parameter_name, parameter_rename);
  add_native_property(parameter, property, "isEllipsis", parameter_is_ellipsis, nullptr);
  add_native_property(parameter, property, "optional", parameter_optional, parameter_set_optional);
  add_native_property(parameter, property, "type", parameter_type, parameter_set_type);
  parameter->cache_methods(meta_method_untyped(""));
  parameter->cache_properties(meta_property_untyped(""));

  object_value_class* field = classes[std::size_t(builtin::FIELD)];
  add_native_method(field, "setAnnotation", field_set_annotation, "self, name, value");
  add_native_method(field, "removeAnnotation", field_remove_annotation, "self, name");
  add_native_method(field, "hasAnnotation", field_has_annotation, "self, name");
  add_native_method(field, "annotationValue", field_annotation_value, "self, name");
  add_native_property(field, property, "doc", field_doc, field_set_doc);
  add_native_property(field, property, "annotations", field_annotations, nullptr);
  add_native_property(field, property, "type", field_type, field_set_type);
  add_native_property(field, property, "versioned", field_versioned, field_set_versioned);
  add_native_property(field, property, "persistent", field_persistent, field_set_persistent);
  add_native_property(field, property, "local", field_local, field_set_local);
  add_native_property(field, property, "indexed", field_indexed, field_set_indexed);
  add_native_property(field, property, "initialValue", field_initial_value, field_set_initial_value);
  add_native_property(field, property, "initializer", field_initializer, field_set_initializer);
  add_native_property(field, property, "fixedIndex", field_fixed_index, field_set_fixed_index);
  field->cache_methods(meta_method_untyped(""));
  field->cache_properties(meta_property_untyped(""));
}

}  // namespace quon::internal
