// Value_NumericFace: a numeric value that offers one more interface (a date,
// time or date-time face) beside I_Value. The face sits first in the object
// and brings a second I_Unknown that answers through the numeric part, so the
// object keeps one count and one interface table: I_Value (also the answer to
// id 1), I_Serializable, then the face. A face with state of its own
// (precision and scale) is built from the arguments given after
// std::in_place and copied with the value.
#pragma once

#include <utility>

#include "zshared/values/numeric/value_numeric.h"

namespace tqr {

template <class Face, uint32_t FaceId, uint32_t Code, VALUE_CATEGORY Category, class T>
class Value_NumericFace
    : public UnknownJoined<Face, Value_Numeric<Code, Category, policyInPlace<type_traits<T>>>> {
 protected:
  using Numeric = Value_Numeric<Code, Category, policyInPlace<type_traits<T>>>;

 public:
  Value_NumericFace() = default;
  template <class... FaceArgs>
  explicit Value_NumericFace(std::in_place_t, FaceArgs... faceArgs)
      : UnknownJoined<Face, Numeric>(faceArgs...) {}
  Value_NumericFace(const Value_NumericFace& other) = default;

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                            {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                            {FaceId, FaceOffset<Face>(this)},
                                            {0, 0}};
    return kTable;
  }
};

}  // namespace tqr
