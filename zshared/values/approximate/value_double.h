// Double values: precision 15 and scale 6 by default, text cut to 39 characters.
#pragma once

#include "zshared/values/approximate/value_real.h"

namespace tqr {

using Value_double_imp = Value_real_imp<kTypeDouble, double, 15, 6, 40>;

class Value_double : public Value_real<Value_double, Value_double_imp> {
 public:
  using Value_real::Value_real;
  Value_double() = default;
  Value_double(const Value_double&) = default;
};

class Value_double_null : public ValueNullable<Value_double_null, Value_double> {
 public:
  static constexpr bool kTerminatesNullText = true;
  using ValueNullable::ValueNullable;
  Value_double_null() = default;
  Value_double_null(const Value_double_null&) = default;
  explicit Value_double_null(const Value_double& other) : ValueNullable(FromPlain{}, other) {}
};

}  // namespace tqr
