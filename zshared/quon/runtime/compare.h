// Value comparison and hashing. compare_objects_value gives a negative value,
// 0 or 1 for less, equal, greater, and 2 when the values have no order; it
// evaluates computed values and asks an instance's class for its __compare__,
// so it may run script code. hash_of agrees with it (equal values hash alike,
// in either string encoding and across integers and integral floats).
//
// The quick and native forms never run script code: they answer undecided
// where only the full comparison can tell, so containers may call them while
// they hold their own lock.
#pragma once

#include <cstdint>

#include "zshared/quon/core/any.h"

namespace quon {

inline constexpr int unordered_comparison = 2;

namespace internal {

int compare_objects_value(Any const& a, Any const& b);

enum class quick_result : uint8_t { EQUAL, DIFFERENT, UNDECIDED };

// The quick comparison that lists use before a full one: scalars, strings,
// byte arrays and callables by content, other objects by identity; a float
// and an integer are different kinds to it.
quick_result quick_compare(Any const& a, Any const& b);

// Equality as compare_objects_value decides it, without running script code:
// undecided for computed values, lists, and instances whose class compares.
quick_result native_equal(Any const& a, Any const& b);

// A total order over all values, for canonical sorting: values that
// compare_objects_value finds equal are equivalent here; values it cannot
// order are ordered by kind and then by identity.
int compare_objects_total(Any const& a, Any const& b);

}  // namespace internal

uint64_t hash_of(I_Immutable const& value);
uint64_t hash_of_any(Any const& value);

}  // namespace quon
