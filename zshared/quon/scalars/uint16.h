// One UTF-16 code unit as a script value: an integer from 0 to 65535. It is
// the item type of strings seen as sequences and the parameter type of a
// code unit given where a string is also taken.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon {

class UInt16 : public Integer {
 public:
  explicit UInt16(char16_t unit) noexcept : Integer(static_cast<int>(unit)) {}
  explicit UInt16(Any value) noexcept : Integer(std::move(value)) {}
  char16_t unit() const noexcept { return static_cast<char16_t>(value()); }
  // An integer from 0 to 65535 (computed values evaluated, weak references
  // resolved, prototypes looked through); None otherwise.
  static Union<UInt16, None> cast(Any const& value);
  // The type "UInt16": the integers of that range.
  static Type const& getType();
};

}  // namespace quon
