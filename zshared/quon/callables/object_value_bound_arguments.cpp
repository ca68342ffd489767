#include "zshared/quon/callables/object_value_bound_arguments.h"

#include <algorithm>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/members/signature.h"

namespace quon::internal {

object_value_bound_arguments::object_value_bound_arguments(I_Callable_Generic target,
                                                           std::vector<Any> positional, named_values named)
    : m_target(std::move(target)), m_positional(std::move(positional)), m_named(std::move(named)) {}

// The target's types less the parameters that the fixed positional values
// take; a class or a callable instance describes itself by its signature.
std::vector<Type> object_value_bound_arguments::generate_signature(std::vector<String>* names) const {
  std::vector<Type> types;
  if (object_value_callable* fn = m_target.object()) {
    types = fn->generate_signature(names);
  } else {
    Signature signature = m_target.signature();
    types.push_back(signature.empty() ? m_target.resultType() : signature.resultType());
    if (!signature.empty())
      for (Any const& item : signature.parameter_items()) {
        Parameter parameter(item);
        types.push_back(parameter.type());
        if (names) names->push_back(parameter.name());
      }
  }
  std::size_t fixed = std::min(m_positional.size(), types.empty() ? 0 : types.size() - 1);
  if (fixed > 0) types.erase(types.begin() + 1, types.begin() + 1 + static_cast<std::ptrdiff_t>(fixed));
  if (names)
    names->erase(names->begin(),
                 names->begin() + static_cast<std::ptrdiff_t>(std::min(fixed, names->size())));
  return types;
}

int object_value_bound_arguments::parameter_count() const {
  int count = m_target.parameterCount();
  if (count < 0) return count;
  return std::max(0, count - static_cast<int>(m_positional.size()));
}

object_value_callable* object_value_bound_arguments::clone() const {
  return with_state_of_this(new object_value_bound_arguments(m_target, m_positional, m_named));
}

bool object_value_bound_arguments::is_same(object_value_callable const& other) const {
  auto const* bound = dynamic_cast<object_value_bound_arguments const*>(&other);
  if (!bound || !bound->m_target.same_object(m_target) || bound->m_positional.size() != m_positional.size() ||
      bound->m_named.size() != m_named.size())
    return false;
  for (std::size_t i = 0; i < m_positional.size(); ++i)
    if (!bound->m_positional[i].same_object(m_positional[i])) return false;
  for (std::size_t i = 0; i < m_named.size(); ++i)
    if (bound->m_named[i].first != m_named[i].first ||
        !bound->m_named[i].second.same_object(m_named[i].second))
      return false;
  return true;
}

Any object_value_bound_arguments::call_span(std::span<Any const> args) {
  std::vector<Any> all(m_positional);
  all.insert(all.end(), args.begin(), args.end());
  if (!m_named.empty())
    if (Any refused = fill_named_arguments(m_target, all, m_named, false); !refused.empty()) return refused;
  return m_target.call_n(all.data(), static_cast<unsigned>(all.size()));
}

Any fill_named_arguments(I_Callable_Generic const& target, std::vector<Any>& arguments,
                         object_value_bound_arguments::named_values const& named, bool every_parameter) {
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
      return Error(String("Unable to get value for: {}").arg(name));
  }
  return Any();
}

I_Callable_Generic bind_arguments(I_Callable_Generic const& target, std::vector<Any> positional,
                                  object_value_bound_arguments::named_values named) {
  if (target.empty()) return I_Callable_Generic();
  bool const takes_instance = !positional.empty();
  auto* bound = new object_value_bound_arguments(target, std::move(positional), std::move(named));
  I_Callable_Generic made(Any(instance_ptr{bound}));
  bound->rename(target.name());
  if (object_value_callable* fn = target.object()) bound->set_doc(fn->doc());
  bound->set_independent(target.isIndependent() || takes_instance);
  return made;
}

}  // namespace quon::internal
