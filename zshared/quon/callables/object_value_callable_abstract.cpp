#include "zshared/quon/callables/object_value_callable_abstract.h"

#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"

namespace quon::internal {

object_value_callable_abstract::~object_value_callable_abstract() = default;

Type object_value_callable_abstract::declared_result_type() const {
  return m_result_type ? m_result_type() : Any::getType();
}

std::vector<Type> object_value_callable_abstract::generate_signature(std::vector<String>*) const {
  return {declared_result_type()};
}

Type object_value_callable_abstract::result_type() const {
  Any stored = signature_stored();
  if (!stored.empty() && !stored.is_kind(ObjectType::NONE)) {
    Type declared = signature().resultType();
    if (!declared.empty()) return declared;
  }
  return declared_result_type();
}

bool object_value_callable_abstract::is_same(object_value_callable const& other) const {
  return dynamic_cast<object_value_callable_abstract const*>(&other) != nullptr;
}

Any object_value_callable_abstract::error_abstract() const {
  String n = name();
  if (n.length() == 0) return Error(String("Unable to call an anonymous abstract function."));
  return Error(String("[{}] Unable to call an abstract function.").arg(n));
}

Any object_value_callable_abstract::call_span(std::span<Any const>) {
  return error_abstract();
}

bool is_abstract_callable(Any const& callable) noexcept {
  return callable.is_kind(ObjectType::CALLABLE) &&
         dynamic_cast<object_value_callable_abstract const*>(callable.get()) != nullptr;
}

}  // namespace quon::internal
