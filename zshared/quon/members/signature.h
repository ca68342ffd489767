// Call signatures: an instance of the class "Signature" with the slots
// "_params" (a list of Parameter), "_defs" (the defaults of the trailing
// parameters), "_ret" (the result type), "_param_types" (a list of Type) and
// "_has_variadic_params". A Signature never changes once made, so its lists
// may be shared between signatures.
#pragma once

#include <cstdint>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/parameter.h"

namespace quon {

class Signature : public Any {
 public:
  enum Format : uint32_t {
    NONE = 0,
    QUALNAMES = 1,
    REMOVE_BRACES = 2,
    REMOVE_RESULT_TYPE = 4,
    REMOVE_SELF_TYPE = 8,
    WITH_DEFAULTS = 16,
    WITH_NONE_RESULT_TYPE = 32,
  };

  Signature() noexcept = default;
  explicit Signature(Any object) noexcept : Any(std::move(object)) {}
  // From the result type and the parameters (and their defaults), given as
  // vectors of handles or as iterable values.
  Signature(Type result, internal::small_vector<Any, 6> const& parameters,
            internal::small_vector<Any, 6> const& defaults = {});
  Signature(Type result, Any const& parameters, Any const& defaults = Any());

  List<Parameter> parameters() const;
  List<Type> parameterTypes() const;
  List<Any> defaults() const;
  Type resultType() const;
  int parameterCount() const;
  int requiredParameterCount() const;
  bool hasVariadicParameters() const;
  internal::small_vector<Any, 6> parameter_items() const;
  internal::small_vector<Any, 6> parameter_type_items() const;
  internal::small_vector<Any, 6> default_items() const;

  Signature clone() const;
  Union<Signature, Computed<Signature>, Error> deepClone() const;

  bool isSpecializes(Signature const& other) const;
  bool matches(I_Callable_Generic const& func) const;
  Signature bindInstance(Class_Generic const& cls, Class_Generic const& defining_class, bool with_self) const;

  // With a language (an object that is not None), the types are written by
  // its method "nativeTypeName" and the defaults by its method "toCode",
  // where that gives a non-empty string.
  String toString(uint32_t format = NONE, Any const& language = Any()) const;
  static Union<Signature, Computed<Signature>, Error> fromString(String const& text);

  static Union<Signature, None> cast(Any const& value);
  static Type const& getType();
  static Class_Generic const& getClass();
};

namespace internal {

// Reads a signature text with the native types of a function (result
// first), or none; any failure while reading gives the shared allocation
// error.
Union<Signature, Computed<Signature>, Error> signature_from_text(String const& text,
                                                                 small_vector<Type, 2> const* known);
// The text of a default value in a signature text.
String default_value_text(Any const& value);
// The value of a default written in a signature text.
Any parse_default_literal(std::u16string_view text);
// The position of `ch` outside quotes and angle brackets, from `from` on, or -1.
int64_t find_top_level(std::u16string_view text, char16_t ch, std::size_t from);

// The Signature slots, for the callables that set them directly.
void signature_set_defaults(Signature const& signature, small_vector<Any, 6>&& defaults);
// Leaves the parameter types without a value, for signatures whose
// parameters' types say nothing about what a call takes; the variadic flag
// too when `with_variadic_flag` is set.
void signature_clear_parameter_types(Signature const& signature, bool with_variadic_flag = false);

}  // namespace internal
}  // namespace quon
