// The items argument of a join member (String's and ByteArray's): an
// iterable whose element type conforms to the member's item type, or says
// nothing of its items (Any, as lists made without an element type do: the
// join's own iteration then ends at the first item of another kind); else
// the value's prototype the same way; else the value is coerced to the
// iterable type, and refused with the BadArgument naming it.
#pragma once

#include <utility>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"

namespace quon {

// One parts type per member, so that each has a conversion of its own.
template <class Member>
struct join_parts {
  I_Iterable_Generic items;
};

namespace internal {

// Conversion names the items' type by its static `item_type()`.
template <class Parts, class Conversion>
struct join_parts_conversion {
  static Type const& type() {
    static Type const iterable = I_Iterable_Generic::getTypeInstance(
        Conversion::item_type(), I_Iterable_Generic::genericInstance(Conversion::item_type()));
    return iterable;
  }
  static bool takes(Any const& value, Parts& parts) {
    Union<I_Iterable_Generic, None> found = I_Iterable_Generic::cast(value);
    if (found.empty()) return false;
    I_Iterable_Generic items(static_cast<Any const&>(found));
    Type elements = items.elementsType();
    if (!elements.empty() && !elements.isAny() && !elements.isUntyped() &&
        !elements.conformsTo(Conversion::item_type()))
      return false;
    parts.items = std::move(items);
    return true;
  }
  static Parts convert(Any const& value) {
    Parts parts;
    if (takes(value, parts)) return parts;
    if (!value.empty() && takes(value.get()->prototype(), parts)) return parts;
    if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
    Union<Any, Computed<Any>, Error> coerced = coerce(type(), value);
    if (!coerced.empty() && !coerced.isError() && !coerced.isLazy() && takes(Any(coerced), parts))
      return parts;
    throw_bad_argument(type(), value);
  }
};

}  // namespace internal
}  // namespace quon
