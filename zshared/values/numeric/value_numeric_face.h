// Value_NumericFace: a numeric value that offers one more interface (a date,
// time or date-time face) beside I_Value. The face sits first in the object
// and brings a second I_Unknown; its counting and query operations forward to
// the numeric part, so the object keeps one count and one interface table:
// I_Value (also the answer to id 1), I_Serializable, then the face. A face
// with state of its own (precision and scale) is built from the arguments
// given after std::in_place and copied with the value.
#pragma once

#include <utility>

#include "zshared/values/numeric/value_numeric.h"

namespace tqr {

template <class Face, uint32_t FaceId, uint32_t Code, VALUE_CATEGORY Category, class T>
class Value_NumericFace : public Face, public Value_Numeric<Code, Category, policyInPlace<type_traits<T>>> {
 protected:
  using Numeric = Value_Numeric<Code, Category, policyInPlace<type_traits<T>>>;

 public:
  Value_NumericFace() = default;
  template <class... FaceArgs>
  explicit Value_NumericFace(std::in_place_t, FaceArgs... faceArgs) : Face(faceArgs...) {}
  Value_NumericFace(const Value_NumericFace& other) : Face(other), Numeric(other) {}

  uint32_t AddRef() const override { return Numeric::AddRef(); }
  uint32_t Release() const override { return Numeric::Release(); }
  void* QueryInterface(uint32_t id) const override { return Numeric::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return Numeric::get_RefsCount(); }
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                            {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                            {FaceId, FaceOffset<Face>(this)},
                                            {0, 0}};
    return kTable;
  }
};

}  // namespace tqr
