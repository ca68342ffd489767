#include "zshared/quon/collections/iterable.h"

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon::internal {

std::optional<std::vector<Any>> iterable_items(Any const& value) {
  Any v = unwrap(value);
  std::vector<Any> out;
  if (v.is_kind(ObjectType::LIST))
    return static_cast<object_value_list*>(v.get())->copy_and_load_items_std_vector();
  if (v.is_kind(ObjectType::TUPLE)) {
    for (Any& item : static_cast<object_value_tuple*>(v.get())->copy_and_load_items())
      out.push_back(std::move(item));
    return out;
  }
  if (v.is_kind(ObjectType::HASH_SET)) {
    for (auto const& entry : static_cast<object_value_hash_set*>(v.get())->copy_items())
      out.push_back(entry.first);
    return out;
  }
  return std::nullopt;
}

}  // namespace quon::internal
