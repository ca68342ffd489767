// The script face of Type: its special methods, the argument dispatch of
// conformsTo, and the members bound to the operations of quon::Type.
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace internal {

void add_native_property(object_value_class* cls, object_value_class* property_class, char const* name,
                         native_body getter, native_body setter);
void add_native_method(object_value_class* cls, char const* name, native_body body, char const* parameters,
                       bool independent = false);

Type type_script_init(Any const& source) {
  if (source.is_kind(ObjectType::CLASS)) return Type(Class_Generic(source));
  if (is_callable_part(source)) return type_callable(source);
  if (is_type_object(source)) return Type(source);
  if (Union<TypeVariable, None> v = TypeVariable::cast(source); !v.empty())
    return type_variable(TypeVariable::adopt(v));
  if (Union<TypeValue, None> v = TypeValue::cast(source); !v.empty()) return type_value(TypeValue::adopt(v));
  return type_value(TypeValue(source));
}

Any type_try_from(Any const& value) {
  if (value.is_kind(ObjectType::CLASS)) return Type(Class_Generic(value));
  if (is_callable_part(value)) return type_callable(value);
  if (is_type_variable_object(value)) return type_variable(TypeVariable::adopt(value));
  if (Union<TypeValue, None> v = TypeValue::cast(value); !v.empty()) return type_value(TypeValue::adopt(v));
  return Any();
}

Any type_try_convert_to(Type const& type, Any const& target) {
  if (target.same_object(Class_Generic::getClass())) {
    Union<Class_Generic, None> cls = type.toClass();
    if (!cls.empty()) return cls;
  }
  return unsupported_conversion();
}

bool type_conforms_to_any(Type const& type, Any const& target) {
  if (target.is_kind(ObjectType::CLASS)) return type.conformsTo(Class_Generic(target));
  if (is_type_object(target)) return type.conformsTo(Type(target));
  if (is_callable_part(target)) return type.conformsTo(I_Callable<Boolean>(I_Callable_Generic(target)));
  if (Union<TypeValue, None> v = TypeValue::cast(target); !v.empty())
    return type.conformsTo(TypeValue::adopt(v));
  if (is_type_variable_object(target)) return type.conformsTo(type_variable(TypeVariable::adopt(target)));
  return false;
}

namespace {

Type self_of(std::span<Any const> args) {
  return Type(args[0]);
}

// A Type argument, or the bad-argument error that the call answers.
Any as_type(Any const& value) {
  Union<Type, None> t = Type::cast(value);
  if (t.empty())
    return BadArgument(String("Expected argument of type 'Type' but got '{}' instead.\n").arg(value));
  return t;
}

Any string_argument(Any const& value) {
  if (value.is_kind(ObjectType::STRING)) return value;
  return BadArgument(String("Expected argument of type 'String' but got '{}' instead.\n").arg(value));
}

#define QUON_TYPE_FLAG(fn, test)      \
  Any fn(std::span<Any const> args) { \
    return Any(self_of(args).test()); \
  }
QUON_TYPE_FLAG(is_untyped, isUntyped)
QUON_TYPE_FLAG(is_union, isUnion)
QUON_TYPE_FLAG(is_type_variable, isTypeVariable)
QUON_TYPE_FLAG(is_type_value, isTypeValue)
QUON_TYPE_FLAG(is_intersection, isIntersection)
QUON_TYPE_FLAG(is_difference, isDifference)
QUON_TYPE_FLAG(is_any, isAny)
QUON_TYPE_FLAG(has_explicit_name, hasExplicitName)
#undef QUON_TYPE_FLAG

Any type_init(std::span<Any const> args) {
  return type_script_init(args[0]);
}
Any type_from(std::span<Any const> args) {
  return type_try_from(args[0]);
}
Any type_convert_to(std::span<Any const> args) {
  return type_try_convert_to(self_of(args), args[1]);
}
Any type_display(std::span<Any const> args) {
  return self_of(args).name();
}
Any type_compare_method(std::span<Any const> args) {
  return Any(type_compare(self_of(args), args[1]));
}
Any type_is_same(std::span<Any const> args) {
  return Any(type_compare(self_of(args), args[1]) == 0);
}
Any type_conforms_to(std::span<Any const> args) {
  return Any(type_conforms_to_any(self_of(args), args[1]));
}
Any type_matches(std::span<Any const> args) {
  return Any(self_of(args).matches(args[1]));
}
Any type_difference(std::span<Any const> args) {
  Any other = as_type(args[1]);
  if (is_error_result(other)) return other;
  return self_of(args).difference(Type(other));
}
Any type_without(std::span<Any const> args) {
  Any part = as_type(args[1]);
  if (is_error_result(part)) return part;
  return self_of(args).without(Type(part));
}
Any type_to_class(std::span<Any const> args) {
  return self_of(args).toClass();
}
Any type_to_callable(std::span<Any const> args) {
  return self_of(args).toCallable();
}
Any type_to_type_value(std::span<Any const> args) {
  return self_of(args).toTypeValue();
}
Any type_to_type_variable(std::span<Any const> args) {
  return self_of(args).toTypeVariable();
}
Any type_set_annotation(std::span<Any const> args) {
  Any name = string_argument(args[1]);
  if (is_error_result(name)) return name;
  self_of(args).setAnnotation(String(name), args[2]);
  return Any();
}
Any type_remove_annotation(std::span<Any const> args) {
  Any name = string_argument(args[1]);
  if (is_error_result(name)) return name;
  self_of(args).removeAnnotation(String(name));
  return Any();
}
Any type_has_annotation(std::span<Any const> args) {
  Any name = string_argument(args[1]);
  if (is_error_result(name)) return name;
  return Any(self_of(args).hasAnnotation(String(name)));
}
Any type_annotation_value(std::span<Any const> args) {
  Any name = string_argument(args[1]);
  if (is_error_result(name)) return name;
  return self_of(args).annotationValue(String(name));
}
Any type_doc(std::span<Any const> args) {
  return self_of(args).doc();
}
Any type_annotations(std::span<Any const> args) {
  return self_of(args).annotations();
}
Any type_name(std::span<Any const> args) {
  return self_of(args).name();
}
Any type_rename(std::span<Any const> args) {
  Any name = string_argument(args[1]);
  if (is_error_result(name)) return name;
  self_of(args).rename(String(name));
  return Any();
}
Any type_predicate(std::span<Any const> args) {
  return self_of(args).predicate();
}
Any type_parts(std::span<Any const> args) {
  return self_of(args).parts();
}
Any type_declaring_context(std::span<Any const> args) {
  return self_of(args).declaringContext();
}
Any type_set_declaring_context(std::span<Any const> args) {
  self_of(args).setDeclaringContext(args[1]);
  return Any();
}

}  // namespace

void bind_type_members(object_value_class* const* classes) {
  object_value_class* type = classes[std::size_t(builtin::TYPE)];
  object_value_class* property = classes[std::size_t(builtin::PROPERTY)];
  add_native_method(type, "without", type_without, "self, part");
  add_native_method(type, "toTypeVariable", type_to_type_variable, "self");
  add_native_method(type, "toTypeValue", type_to_type_value, "self");
  add_native_method(type, "toClass", type_to_class, "self");
  add_native_method(type, "toCallable", type_to_callable, "self");
  add_native_method(type, "conformsTo", type_conforms_to, "self, obj");
  add_native_method(type, "matches", type_matches, "self, obj");
  add_native_method(type, "difference", type_difference, "self, other");
  add_native_method(type, "__tryFrom__", type_from, "value", true);
  add_native_method(type, "__tryConvertTo__", type_convert_to, "self, cls");
  add_native_method(type, "__isSame__", type_is_same, "self, other");
  add_native_method(type, "__init__", type_init, "source", true);
  add_native_method(type, "__display__", type_display, "self");
  add_native_method(type, "__compare__", type_compare_method, "self, other");
  add_native_method(type, "setAnnotation", type_set_annotation, "self, name, value");
  add_native_method(type, "removeAnnotation", type_remove_annotation, "self, name");
  add_native_method(type, "hasAnnotation", type_has_annotation, "self, name");
  add_native_method(type, "annotationValue", type_annotation_value, "self, name");
  add_native_property(type, property, "doc", type_doc, nullptr);
  add_native_property(type, property, "annotations", type_annotations, nullptr);
  add_native_property(type, property, "name", type_name, type_rename);
  add_native_property(type, property, "predicate", type_predicate, nullptr);
  add_native_property(type, property, "parts", type_parts, nullptr);
  add_native_property(type, property, "isUntyped", is_untyped, nullptr);
  add_native_property(type, property, "isUnion", is_union, nullptr);
  add_native_property(type, property, "isTypeVariable", is_type_variable, nullptr);
  add_native_property(type, property, "isTypeValue", is_type_value, nullptr);
  add_native_property(type, property, "isIntersection", is_intersection, nullptr);
  add_native_property(type, property, "isDifference", is_difference, nullptr);
  add_native_property(type, property, "isAny", is_any, nullptr);
  add_native_property(type, property, "hasExplicitName", has_explicit_name, nullptr);
  add_native_property(type, property, "declaringContext", type_declaring_context, type_set_declaring_context);
  type->cache_methods(meta_method_untyped(""));
  type->cache_properties(meta_property_untyped(""));
}

}  // namespace internal
}  // namespace quon
