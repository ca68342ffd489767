#include "zshared/quon/scalars/uint16.h"

#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

bool in_unit_range(Any const& value) {
  Union<Integer, None> number = Integer::cast(value);
  if (number.empty()) return false;
  int64_t v = Integer(static_cast<Any const&>(number)).value();
  return v >= 0 && v <= 0xFFFF;
}

bool test_unit(predicate_data const&, Any const& value) {
  return in_unit_range(value);
}

}  // namespace

Union<UInt16, None> UInt16::cast(Any const& value) {
  Union<Integer, None> number = Integer::cast(value);
  if (number.empty() || !in_unit_range(number)) return Union<UInt16, None>();
  return Union<UInt16, None>(static_cast<Any const&>(number));
}

Type const& UInt16::getType() {
  static Type const type = [] {
    small_vector<Any, 6> parts;
    parts.push_back(Integer::getClass());
    return make_type(make_predicate(test_unit, predicate_data{}), std::move(parts), Type::EXPLICIT_NAME,
                     String("UInt16"));
  }();
  return type;
}

}  // namespace quon
