// Strings with at least one unit: the items of the lists that splitting
// without empty fields gives.
#pragma once

#include "zshared/quon/text/string.h"

namespace quon {

class Type;

template <class T>
class NonEmpty;

template <>
class NonEmpty<String> : public String {
 public:
  explicit NonEmpty(Any value) noexcept : String(std::move(value)) {}
  // The value cast to a String when its text is not empty, else None.
  static Union<NonEmpty<String>, None> cast(Any const& value);
  // The type "NonEmpty<String>".
  static Type const& getType();
};

}  // namespace quon
