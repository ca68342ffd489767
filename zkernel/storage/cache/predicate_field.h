// A condition on the bytes of one fixed-size item of a column, as full scans
// of a column's file evaluate it. The LIKE and regular-expression kinds are
// only ever evaluated on the scanning thread.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/values/sets/i_set.h"

namespace tqr {

class Predicate_Field {
 public:
  virtual ~Predicate_Field() = default;

  virtual bool Evaluate(uint8_t const* item) const = 0;
  // The items of [begin, end) are records firstRecord, firstRecord + 1, ...;
  // appends those in `candidates` (all when null) that the predicate accepts.
  // Safe to call from several threads at once.
  virtual void EvaluateRange(uint8_t const* begin, uint8_t const* end, uint32_t itemSize, ID_TYPE firstRecord,
                             I_Set const* candidates, std::vector<ID_TYPE>& matches) const;
};

class Predicate_Field_Like_Value : public Predicate_Field {};
class Predicate_Field_RegEx_Value : public Predicate_Field {};

}  // namespace tqr
