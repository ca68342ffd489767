#include "zshared/quon/helpers/text_conversion.h"

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {
constexpr int max_steps = 256;
}

String to_string(Any const& value) {
  Any current = value;
  for (int step = 0; step < max_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::NONE:
        return String();
      case ObjectType::STRING:
        return String(current);
      case ObjectType::INSTANCE:
        if (static_cast<object_value_instance*>(p)->class_value()->cast_mask() & cast_bits::STRING)
          return String(current);
        break;
      case ObjectType::COMPUTED: {
        Any result = static_cast<object_value_computed*>(p)->evaluate();
        return result.is_kind(ObjectType::STRING) ? String(result) : String();
      }
      case ObjectType::WEAK_REF: {
        Any target = static_cast<weak_ref_builtin*>(p)->resolve();
        return target.is_kind(ObjectType::STRING) ? String(target) : String();
      }
      default:
        break;
    }
    Any prototype = p->prototype();
    if (prototype.empty() || prototype.same_object(current)) return String();
    if (prototype.is_kind(ObjectType::STRING)) return String(prototype);
    return String();
  }
  return String();
}

}  // namespace quon::internal
