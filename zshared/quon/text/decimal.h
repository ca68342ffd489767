// Decimal numbers of any length, kept as their decimal text so that no digit
// is lost. A Decimal is an instance of the final class "Decimal" (module
// "quon") whose one field "_str" (slot 0, a String) holds the text; nothing
// else describes the number. It carries no arithmetic: it is made from text,
// an integer or a double, gives its text back and compares.
#pragma once

#include <cstdint>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"

namespace quon {

class Decimal : public I_Cloneable, public I_Immutable {
 public:
  // The shared zero, "0".
  Decimal();
  // The integer's decimal digits, "-" first when negative.
  explicit Decimal(int64_t value);
  explicit Decimal(int value) : Decimal(static_cast<int64_t>(value)) {}
  // Fixed notation with at most six fractional digits, trailing zeros, a bare
  // point and a "0" right before the point dropped (0.5 gives ".5").
  explicit Decimal(double value);
  Decimal(Decimal const& o) noexcept : Any(static_cast<Any const&>(o)), I_Cloneable(), I_Immutable() {}
  Decimal(Decimal&& o) noexcept : Any(std::move(static_cast<Any&>(o))), I_Cloneable(), I_Immutable() {}
  Decimal& operator=(Decimal const& o) noexcept {
    Any::operator=(static_cast<Any const&>(o));
    return *this;
  }
  Decimal& operator=(Decimal&& o) noexcept {
    Any::operator=(std::move(static_cast<Any&>(o)));
    return *this;
  }
  // Adopts a value known to be a decimal.
  explicit Decimal(Any const& value) noexcept : Any(value) {}

  // The stored text, shared.
  String toString() const;
  // The text read as an integer: "The decimal has fractional part." for a
  // text with a point, the reader's Error for one beyond 64 bits.
  Union<Integer, Computed<Integer>, Error> toInteger() const;
  // The nearest double, or "Unable to convert: '{}'." when nothing reads.
  Union<Float, Computed<Float>, Error> toFloat() const;

  // The canonical decimal of the text: digits, an optional "." (else ",")
  // and fraction digits, white space around each part trimmed, leading zeros
  // of the integer part and trailing zeros of the fraction dropped. Anything
  // else gives the Error "Not a number: {}." naming the offending part.
  static Union<Decimal, Computed<Decimal>, Error> fromString(String const& text);

  static Union<Decimal, None> cast(Any const& value);
  static Class_Generic const& getClass();
  static Type const& getType();
};

}  // namespace quon
