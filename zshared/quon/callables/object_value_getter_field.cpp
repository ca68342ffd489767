#include "zshared/quon/callables/object_value_getter_field.h"

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

object_value_getter_field_base::~object_value_getter_field_base() = default;

bool object_value_getter_field_base::is_same(object_value_callable const& other) const {
  auto const* o = dynamic_cast<object_value_getter_field_base const*>(&other);
  return o && o->m_key == m_key;
}

Any object_value_getter_field_base::call_span(std::span<Any const> args) {
  Any object = args.empty() ? Any() : args[0];
  if (object.is_kind(ObjectType::INSTANCE)) {
    auto* instance = static_cast<object_value_instance*>(object.get());
    int slot = instance->class_value()->find_field(m_key);
    if (slot >= 0 && static_cast<unsigned>(slot) < instance->slot_count())
      return instance->raw_field_unsafe(static_cast<unsigned>(slot));
  }
  return Error(String("A field not found: {}.{}, in {}.").arg(class_of(object).name(), m_key.name(), object));
}

}  // namespace quon::internal
