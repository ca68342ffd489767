#include "zshared/quon/callables/object_value_bound_arguments.h"

#include <algorithm>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

bool values_equal(Any const& a, Any const& b) {
  return a.same_object(b) || compare_objects_value(a, b) == 0;
}

// The types (result first) and names of a signature.
std::vector<Type> types_of(Signature const& signature, std::vector<String>* names) {
  std::vector<Type> types{signature.empty() ? Any::getType() : signature.resultType()};
  if (signature.empty()) return types;
  for (Any const& item : signature.parameter_items()) {
    Parameter parameter(item);
    types.push_back(parameter.type());
    if (names) names->push_back(parameter.name());
  }
  return types;
}

// Calls the target with the values, refusing more than a call can pass.
Any call_target(I_Callable_Generic const& target, Any const* values, std::size_t count) {
  if (count > 12) return target.errorTooManyArguments();
  return target.call_n(values, static_cast<unsigned>(count));
}

}  // namespace

// ---- what the positional and named kinds share --------------------------------

Any object_value_bound_base::declaring_context() const {
  Any own = object_value_callable::declaring_context();
  if (!own.empty() && !own.is_kind(ObjectType::NONE)) return own;
  return m_target.declaringContext();
}

Any object_value_bound_base::doc() const {
  Any own = object_value_callable::doc();
  if (!own.empty()) return own;
  if (object_value_callable* fn = m_target.object()) return fn->doc();
  if (m_target.is_kind(ObjectType::CLASS)) return static_cast<object_value_class*>(m_target.get())->doc();
  return Any();
}

String object_value_bound_base::name() const {
  String own = object_value_callable::name();
  return own.length() != 0 ? own : m_target.name();
}

Signature object_value_bound_base::signature() const {
  return bound_signature();
}

std::vector<Type> object_value_bound_base::generate_signature(std::vector<String>* names) const {
  return types_of(bound_signature(), names);
}

// ---- positional values ----------------------------------------------------------

int object_value_bind_args::parameter_count() const {
  int n = m_target.parameterCount();
  if (n < 0) return -1;
  return std::max(0, n - static_cast<int>(m_values.size()));
}

Signature object_value_bind_args::bound_signature() const {
  Signature signature = m_target.signature();
  std::size_t k = m_values.size();
  if (k == 0 || signature.empty()) return signature;
  Class_Generic context_class;
  if (m_target.isIndependent()) {
    Union<Class_Generic, None> cls = Class_Generic::cast(m_target.declaringContext());
    if (!cls.empty()) context_class = Class_Generic(static_cast<Any const&>(cls));
    if (!context_class.empty()) signature = signature.bindInstance(context_class, context_class, false);
  } else {
    Class_Generic own = class_of(m_values[0]);
    if (!own.empty()) {
      Union<Class_Generic, None> declaring = Class_Generic::cast(m_target.declaringContext());
      Class_Generic defining = declaring.empty() ? own : Class_Generic(static_cast<Any const&>(declaring));
      signature = signature.bindInstance(own, defining, false);
    }
  }
  small_vector<Any, 6> parameters = signature.parameter_items();
  small_vector<Any, 6> defaults = signature.default_items();
  small_vector<Any, 6> kept;
  for (std::size_t i = k; i < parameters.size(); ++i) kept.push_back(parameters[i]);
  small_vector<Any, 6> kept_defaults;
  std::size_t drop = defaults.size() > kept.size() ? defaults.size() - kept.size() : 0;
  for (std::size_t i = drop; i < defaults.size(); ++i) kept_defaults.push_back(defaults[i]);
  return Signature(signature.resultType(), kept, kept_defaults);
}

object_value_callable* object_value_bind_args::clone() const {
  return new object_value_bind_args(m_target, m_values, m_single);
}

bool object_value_bind_args::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_bind_args const*>(&other);
  if (!o || o->m_single != m_single || o->m_values.size() != m_values.size()) return false;
  if (!values_equal(o->m_target, m_target)) return false;
  for (std::size_t i = 0; i < m_values.size(); ++i)
    if (!values_equal(o->m_values[i], m_values[i])) return false;
  return true;
}

Any object_value_bind_args::call_span(std::span<Any const> args) {
  if (args.size() >= 12) return error_arguments_count(static_cast<int>(args.size()));
  small_vector<Any, 6> all = m_values;
  for (Any const& a : args) all.push_back(a);
  return call_target(m_target, all.data(), all.size());
}

// ---- values by name ----------------------------------------------------------------

Any const* object_value_bind_named_args::named_value(String const& name) const {
  for (auto const& [key, value] : m_named)
    if (key == name) return &value;
  return nullptr;
}

int object_value_bind_named_args::parameter_count() const {
  int n = m_target.parameterCount();
  if (n < 0) return -1;
  return std::max(0, n - static_cast<int>(m_named.size()));
}

Signature object_value_bind_named_args::bound_signature() const {
  Signature signature = m_target.signature();
  if (signature.empty()) return signature;
  small_vector<Any, 6> parameters = signature.parameter_items();
  small_vector<Any, 6> defaults = signature.default_items();
  std::size_t const p = parameters.size(), d = defaults.size();
  small_vector<Any, 6> kept, kept_defaults;
  for (std::size_t i = 0; i < p; ++i) {
    if (named_value(Parameter(parameters[i]).name())) continue;
    kept.push_back(parameters[i]);
    if (i + d >= p) kept_defaults.push_back(defaults[i + d - p]);
  }
  return Signature(signature.resultType(), kept, kept_defaults);
}

object_value_callable* object_value_bind_named_args::clone() const {
  return new object_value_bind_named_args(m_target, m_named);
}

bool object_value_bind_named_args::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_bind_named_args const*>(&other);
  if (!o || o->m_named.size() != m_named.size() || !values_equal(o->m_target, m_target)) return false;
  for (auto const& [key, value] : m_named) {
    Any const* theirs = o->named_value(key);
    if (!theirs || !values_equal(*theirs, value)) return false;
  }
  return true;
}

// Each parameter takes its bound value, else the next given argument; the
// given arguments left over are dropped. A parameter that gets neither
// while a later one has a value takes its default, or the call is refused
// naming it: a later value never slides into its place.
Any object_value_bind_named_args::call_span(std::span<Any const> args) {
  if (args.size() >= 12) return error_arguments_count(static_cast<int>(args.size()));
  Signature signature = m_target.signature();
  small_vector<Any, 6> parameters = signature.empty() ? small_vector<Any, 6>() : signature.parameter_items();
  small_vector<Any, 6> defaults = signature.empty() ? small_vector<Any, 6>() : signature.default_items();
  std::size_t const p = parameters.size(), d = std::min(defaults.size(), parameters.size());
  std::vector<Any const*> chosen(p, nullptr);
  std::size_t next = 0, last = 0;
  for (std::size_t i = 0; i < p; ++i) {
    if (Any const* bound = named_value(Parameter(parameters[i]).name()))
      chosen[i] = bound;
    else if (next < args.size())
      chosen[i] = &args[next++];
    if (chosen[i]) last = i + 1;
  }
  small_vector<Any, 6> all;
  for (std::size_t i = 0; i < last; ++i) {
    if (chosen[i]) {
      all.push_back(*chosen[i]);
    } else if (i + d >= p) {
      all.push_back(defaults[i + d - p]);
    } else {
      return Error(String("{}Unable to get value for: {}.")
                       .arg(callable_error_prefix(m_target), Parameter(parameters[i]).name()));
    }
  }
  return call_target(m_target, all.data(), all.size());
}

// ---- a bound result type -------------------------------------------------------------

object_value_bind_result_type::object_value_bind_result_type(I_Callable_Generic target, Type type)
    : m_target(std::move(target)), m_type(std::move(type)) {
  Signature own = m_target.signature();
  small_vector<Any, 6> parameters = own.empty() ? small_vector<Any, 6>() : own.parameter_items();
  small_vector<Any, 6> defaults = own.empty() ? small_vector<Any, 6>() : own.default_items();
  set_signature_stored_unsafe(Signature(m_type, parameters, defaults));
  if (object_value_callable* fn = m_target.object()) {
    set_doc_unsafe(fn->doc());
    set_defaults_unsafe(fn->defaults());
  }
}

std::vector<Type> object_value_bind_result_type::generate_signature(std::vector<String>* names) const {
  std::vector<Type> types = types_of(m_target.signature(), names);
  types[0] = m_type;
  return types;
}

object_value_callable* object_value_bind_result_type::clone() const {
  return with_state_of_this(new object_value_bind_result_type(m_target, m_type));
}

bool object_value_bind_result_type::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_bind_result_type const*>(&other);
  return o && values_equal(o->m_target, m_target) && o->m_type == m_type;
}

Any object_value_bind_result_type::call_span(std::span<Any const> args) {
  if (args.size() >= 12) return error_arguments_count(static_cast<int>(args.size()));
  Any result = m_target.call_n(args.data(), static_cast<unsigned>(args.size()));
  if (is_error_result(result) || m_type.matches(result)) return result;
  return Error(String("A result doesn't match to binded result type: {} - {}.").arg(m_target, m_type));
}

// ---- named values for a plain call -----------------------------------------------------

Any fill_named_arguments(I_Callable_Generic const& target, std::vector<Any>& arguments,
                         named_values const& named, bool every_parameter) {
  Signature signature = target.signature();
  small_vector<Any, 6> parameters = signature.empty() ? small_vector<Any, 6>() : signature.parameter_items();
  small_vector<Any, 6> defaults = signature.empty() ? small_vector<Any, 6>() : signature.default_items();
  std::size_t const first_default = parameters.size() - std::min(defaults.size(), parameters.size());
  auto named_value = [&](String const& name) -> Any const* {
    for (auto const& [key, value] : named)
      if (key == name) return &value;
    return nullptr;
  };
  std::size_t last = every_parameter ? parameters.size() : 0;
  if (!every_parameter)
    for (std::size_t i = arguments.size(); i < parameters.size(); ++i)
      if (named_value(Parameter(parameters[i]).name())) last = i + 1;
  for (std::size_t i = arguments.size(); i < last; ++i) {
    String name = Parameter(parameters[i]).name();
    if (Any const* value = named_value(name))
      arguments.push_back(*value);
    else if (i >= first_default)
      arguments.push_back(defaults[i - first_default]);
    else
      return Error(String("{}Unable to get value for: {}.").arg(callable_error_prefix(target), name));
  }
  return Any();
}

// ---- making them ---------------------------------------------------------------------------

I_Callable_Generic bind_positional(I_Callable_Generic const& target, small_vector<Any, 6> values,
                                   bool single) {
  if (target.empty()) return I_Callable_Generic();
  return I_Callable_Generic(Any(instance_ptr{new object_value_bind_args(target, std::move(values), single)}));
}

I_Callable_Generic bind_named(I_Callable_Generic const& target, named_values named) {
  if (target.empty()) return I_Callable_Generic();
  return I_Callable_Generic(Any(instance_ptr{new object_value_bind_named_args(target, std::move(named))}));
}

I_Callable_Generic bind_result_type(I_Callable_Generic const& target, Type type) {
  if (target.empty()) return I_Callable_Generic();
  return I_Callable_Generic(Any(instance_ptr{new object_value_bind_result_type(target, std::move(type))}));
}

}  // namespace quon::internal
