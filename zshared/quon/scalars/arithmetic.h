// The arithmetic of the number classes (Integer, Float): how the other
// operand is seen, and the text and truth forms they share. An operand is
// looked at in a fixed order (None, then as an integer, a float, a boolean,
// a string) and the first view that finds a value decides the rule. An
// integer operand is kept as an integer, so that integer arithmetic is
// exact over the whole 64-bit range and gives what the float rule gives up
// to 2^53.
#pragma once

#include <cstdint>
#include <optional>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

struct operand_view {
  enum kind_t { NONE, INTEGER, FLOAT, BOOLEAN, STRING, UNSUPPORTED } kind = UNSUPPORTED;
  int64_t integer = 0;
  double real = 0;
  bool truth = false;
  String text;
};

operand_view view_of(Any const& operand);

// The number a text reads as: an optional sign, digits with an optional
// fraction and exponent, blanks around it allowed; nothing else.
std::optional<double> number_in_text(std::u16string_view text);

// "Unsupported argument: {}." with the operand.
Any unsupported_argument(Any const& operand);
// The quiet not-a-number as a Float.
Any float_nan();
// The double as a Float: the shared 0.0 for a value equal to 0.
Any float_of(double value);
// The integral double as an Integer when it lies in the signed 64-bit
// range, else empty.
std::optional<int64_t> integral_in_range(double value);

}  // namespace quon::internal
