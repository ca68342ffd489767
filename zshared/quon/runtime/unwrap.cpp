#include "zshared/quon/runtime/unwrap.h"

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_weak_ref.h"

namespace quon::internal {

Any unwrap(Any value) {
  for (;;) {
    object_value* p = value.get();
    if (!p) return value;
    switch (p->type()) {
      case ObjectType::COMPUTED:
        value = static_cast<object_value_computed*>(p)->evaluate();
        break;
      case ObjectType::WEAK_REF:
        value = static_cast<weak_ref_builtin*>(p)->resolve();
        break;
      default:
        return value;
    }
  }
}

}  // namespace quon::internal
