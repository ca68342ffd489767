// A downcast for the hot paths where the class wanted is nearly always the
// object's own: one comparison of the object's exact type answers it, and
// only another class pays for dynamic_cast's search of the class tree. The
// answer is dynamic_cast's in every case; To must reach From without a
// virtual base, which static_cast checks when this is compiled.
#pragma once

#include <typeinfo>

namespace tqr {

// The object as To when To is its exact class, else null: for a final class
// whose objects the caller alone wants.
// Forced inline: the compiler left it out of line, a call around two loads
// and a compare on every record count and load.
template <class To, class From>
[[gnu::always_inline]] inline To* ExactCast(From* from) {
  return from && typeid(*from) == typeid(To) ? static_cast<To*>(from) : nullptr;
}

template <class To, class From>
To* ExactFirstCast(From* from) {
  if (!from) return nullptr;
  if (typeid(*from) == typeid(To)) return static_cast<To*>(from);
  return dynamic_cast<To*>(from);
}

}  // namespace tqr
