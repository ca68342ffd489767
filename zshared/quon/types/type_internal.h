// The machinery behind quon::Type: the slots of a type object, the builders
// of the single-part forms, the union and intersection builders, the
// comparison, and the helpers that signatures use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/small_vector.h"

namespace quon {
class Signature;
}

namespace quon::internal {

class object_value_class;
class object_value_callable;

enum type_slot : unsigned {
  TYPE_PREDICATE = 0,
  TYPE_PARTS = 1,
  TYPE_FLAGS = 2,
  TYPE_NAME = 3,
  TYPE_DOC = 4,
  TYPE_DECL = 5,
  TYPE_CONFORMED_BY = 6,
  TYPE_ALIAS = 7,
  TYPE_ANNOTATIONS = 8,
};

// Instances whose class carries the mark of Type, TypeValue or TypeVariable.
bool is_type_object(Any const& value) noexcept;
bool is_type_value_object(Any const& value) noexcept;
bool is_type_variable_object(Any const& value) noexcept;
// A callable object, or an instance whose class carries the callable mark.
bool is_callable_part(Any const& value) noexcept;

// The value, or what it leads to through computed values, weak references
// and prototypes, that is an instance of a class carrying `mask`; empty when
// none is.
Any cast_by_mask(Any const& value, uint64_t mask);
// The same for instances of the class or of a class derived from it.
Any cast_to_class(Any const& value, object_value_class const* cls);

// A new type object; `parts` becomes its part list.
Type make_type(Any predicate, small_vector<Any, 6>&& parts, uint32_t flags, Any name = Any());
Any type_slot_value(Any const& type, type_slot slot);
void set_type_slot(Any const& type, type_slot slot, Any value);

Type type_class(Class_Generic const& cls);
Type type_callable(Any const& callable);
Type type_value(TypeValue const& value);
Type type_variable(TypeVariable const& variable);
Type const& void_type();
// One part (class, callable, Type, TypeValue or TypeVariable) as a Type.
Type type_from_part(Any const& part);
// The class type of the value's class; Any for a value without a class.
Type type_of_value(Any const& value);
bool class_matches(Any const& value, object_value_class const* cls);

Type type_union_of_unsafe(std::vector<Any> const& parts);
// The type that a type text denotes, or the Error of a failed parse.
Union<Type, Computed<Type>, Error> parse_type_text(String const& text);
Type type_intersection_unsafe(std::vector<Any> const& parts);

// The comparison behind __compare__ and the operators of Type: a total
// order of types (flags, part count, parts, identity), any other value
// ordered by identity.
int type_compare(Type const& self, Any const& other);

// Conformance of a single part to a target part.
bool part_conforms_to(Any const& part, Any const& target);
bool is_conformed_by(Type const& type, Any const& value);

// A qualified type text, as signature texts write it with QUALNAMES.
String qualname(Type const& type);
// Whether a member found by name declares a result an operation wanting
// `wanted` can take: an undeclared, untyped or Any result is taken by every
// operation.
bool member_result_fits(I_Callable_Generic const& member, Type const& wanted);
// The type without its None and Undefined alternatives.
Type unwrapped_type(Type const& type);
bool is_boxed_class(object_value_class const* cls) noexcept;
bool is_boxed_type(Type const& type);
bool has_type_variables(Type const& type);

// The name a generated signature gives an unnamed parameter of the type.
std::string parameter_base_name(Type const& type);
// A new Signature from its parts, the variadic flag left unset.
Signature make_signature_unchecked(Type result, small_vector<Any, 6>&& parameters,
                                   small_vector<Any, 6>&& defaults);
// Throws the Error of the first disagreement between a stored signature and
// the generated types.
void check_signature(object_value_callable const& callable, Signature const& signature,
                     std::vector<Type> const& generated);

// Script entries of Type (the special methods and the conformsTo dispatch).
Type type_script_init(Any const& source);
Any type_try_from(Any const& value);
Any type_try_convert_to(Type const& type, Any const& target);
bool type_conforms_to_any(Type const& type, Any const& target);

}  // namespace quon::internal
