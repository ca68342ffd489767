#include "zshared/quon/callables/object_value_callable_abstract.h"

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"

namespace quon::internal {

object_value_callable_abstract::~object_value_callable_abstract() = default;

Any object_value_callable_abstract::result_type() const {
  if (m_result_type_function.empty()) return Any();
  Any type = m_result_type_function();
  return is_type_value(type) ? type : Any();
}

bool object_value_callable_abstract::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_callable_abstract const*>(&other);
  return o && o->m_result_type_function.same_object(m_result_type_function);
}

Any object_value_callable_abstract::call_span(std::span<Any const>) {
  Any n = name();
  return Error(String("Unable to call the abstract method '{}'.").arg(n.empty() ? Any("<anonymous>") : n));
}

bool is_abstract_callable(Any const& callable) noexcept {
  return callable.is_kind(ObjectType::CALLABLE) &&
         dynamic_cast<object_value_callable_abstract const*>(callable.get()) != nullptr;
}

}  // namespace quon::internal
