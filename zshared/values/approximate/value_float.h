// Float values: precision 6 and scale 5 by default, text cut to 19 characters.
#pragma once

#include "zshared/values/approximate/value_real.h"

namespace tqr {

using Value_float_imp = Value_real_imp<kTypeFloat, float, 6, 5, 20>;

class Value_float : public Value_real<Value_float, Value_float_imp> {
 public:
  using Value_real::Value_real;
  Value_float() = default;
  Value_float(const Value_float&) = default;
};

class Value_float_null : public ValueNullable<Value_float_null, Value_float> {
 public:
  static constexpr bool kTerminatesNullText = true;
  using ValueNullable::ValueNullable;
  Value_float_null() = default;
  Value_float_null(const Value_float_null&) = default;
  explicit Value_float_null(const Value_float& other) : ValueNullable(FromPlain{}, other) {}
};

}  // namespace tqr
