#include "zshared/quon/callables/object_value_native_function.h"

#include <string_view>

#include "zshared/quon/errors/error.h"

namespace quon::internal {

namespace {

int count_names(char const* names) {
  if (!names || !*names) return 0;
  int count = 1;
  for (char const* c = names; *c; ++c)
    if (*c == ',') ++count;
  return count;
}

}  // namespace

object_value_native_function::object_value_native_function(native_body body,
                                                           char const* parameter_names) noexcept
    : m_body(body), m_names(parameter_names), m_parameters(count_names(parameter_names)) {}

object_value_native_function::~object_value_native_function() = default;

std::vector<Type> object_value_native_function::generate_signature(std::vector<String>* names) const {
  std::vector<Type> types(static_cast<std::size_t>(m_parameters) + 1, Any::getType());
  if (names && m_names) {
    std::string_view all(m_names);
    while (!all.empty()) {
      std::size_t comma = all.find(',');
      std::string_view one = all.substr(0, comma);
      while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
      while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
      names->push_back(String(one));
      if (comma == std::string_view::npos) break;
      all.remove_prefix(comma + 1);
    }
  }
  return types;
}

Type object_value_native_function::result_type() const {
  return Any::getType();
}

bool object_value_native_function::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_native_function const*>(&other);
  return o && o->m_body == m_body;
}

Any object_value_native_function::call_span(std::span<Any const> args) {
  if (static_cast<int>(args.size()) != m_parameters) return object_value_callable::call_span(args);
  try {
    return m_body(args);
  } catch (...) {
    // A native body reports every failure as the call's result.
    return Error::fromCurrentException();
  }
}

I_Callable_Generic make_native_function(char const* name, native_body body, char const* parameter_names,
                                        bool independent) {
  auto* fn = new object_value_native_function(body, parameter_names);
  if (!fn) throw std::bad_alloc();
  I_Callable_Generic handle(Any(instance_ptr{fn}));
  fn->rename_unsafe(String(name));
  fn->set_independent(independent);
  return handle;
}

}  // namespace quon::internal
