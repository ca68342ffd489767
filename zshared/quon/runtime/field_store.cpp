#include "zshared/quon/runtime/field_store.h"

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

Any set_field_value_by_index_impl(Any const& object, unsigned index, Any value) {
  if (!object.is_kind(ObjectType::INSTANCE)) return Error(String("Unable to set a field of {}.").arg(object));
  auto* instance = static_cast<object_value_instance*>(object.get());
  if (instance->is_frozen()) return Error::frozen();
  object_value_class const* cls = instance->class_value();
  if (index >= instance->slot_count()) return Error(String("A field slot out of range: {}.").arg(index));
  Union<Type, None> declared = cls->field_type(index);
  if (!declared.empty() && !value.empty() && !Type(declared).matches(value)) {
    Any coerced = coerce(Type(declared), value);
    if (is_error_result(coerced))
      return Error(String("A value doesn't match to a field's type: {}:{}={}.")
                       .arg(cls->name(), cls->fields()[index].key.name(), value));
    value = std::move(coerced);
  }
  instance->set_raw_field_unsafe(index, std::move(value));
  return Any();
}

}  // namespace quon::internal
