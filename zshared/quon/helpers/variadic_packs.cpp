#include "zshared/quon/helpers/variadic_packs.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"

namespace quon::internal {

Any create_ellipsis(Type type, unsigned count) {
  object_value_ellipsis* pack = object_value_ellipsis::create(std::move(type), count);
  if (!pack) throw std::bad_alloc();
  return Any(instance_ptr{pack});
}

namespace {
Any& slot_of(Any const& pack, int index) {
  return static_cast<object_value_tuple*>(pack.get())->items_unsafe()[index];
}
}  // namespace

void assign_ellipsis_item(int index, Any const& pack, Any value) {
  Any old = std::exchange(slot_of(pack, index), std::move(value));
}

void assign_ellipsis_item(int index, Any const& pack, Any const& value, Type const& type) {
  if (type.matches(value)) {
    Any old = std::exchange(slot_of(pack, index), value);
    return;
  }
  Any coerced = coerce(type, value);
  while (coerced.is_kind(ObjectType::COMPUTED))
    coerced = static_cast<object_value_computed*>(coerced.get())->evaluate();
  if (is_error_result(coerced)) throw Error::cast(coerced);
  Any old = std::exchange(slot_of(pack, index), std::move(coerced));
}

Any pack_arguments(object_value_callable const& callable, std::span<Any const> args, unsigned fixed,
                   Type const& item_type, small_vector<Any, 6>& out) {
  out.clear();
  for (Any const& a : args) out.push_back(a);
  if (out.size() < fixed) {
    std::vector<Any> defaults = callable.defaults();
    unsigned missing = fixed - out.size();
    if (defaults.size() < missing) return callable.error_arguments_count(static_cast<int>(args.size()));
    for (std::size_t i = defaults.size() - missing; i < defaults.size(); ++i) out.push_back(defaults[i]);
  }
  // The pack holds what follows the fixed arguments: nothing when the
  // defaults completed them.
  unsigned rest = out.size() > fixed ? out.size() - fixed : 0;
  Any pack = create_ellipsis(item_type, rest);
  bool untyped = item_type.empty() || item_type.isAny() || item_type.isUntyped();
  for (unsigned i = 0; i < rest; ++i) {
    if (untyped)
      assign_ellipsis_item(static_cast<int>(i), pack, out[fixed + i]);
    else
      assign_ellipsis_item(static_cast<int>(i), pack, out[fixed + i], item_type);
  }
  while (out.size() > fixed) out.pop_back();
  out.push_back(std::move(pack));
  return Any();
}

}  // namespace quon::internal
