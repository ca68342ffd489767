// Float (code 12) and Double (code 13) values: an IEEE number with a precision
// and a scale that shape its text ("%*.*f"). Stored, index and packet forms
// are the number's 4 or 8 bytes (little-endian on disk, big-endian in
// packets). Value_real_imp is the body shared by both widths.
#pragma once

#include "zshared/values/approximate/value_approximate.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/numeric/value_numeric_face.h"

namespace tqr {

template <uint32_t Code, typename T, uint16_t DefaultPrecision, uint16_t DefaultScale, int TextBuffer>
class Value_real_imp : public Value_NumericFace<Value_Approximate_Imp, kIID_I_ValueApproximate, Code,
                                                VALUE_CATEGORY::Real, T> {
  using Base =
      Value_NumericFace<Value_Approximate_Imp, kIID_I_ValueApproximate, Code, VALUE_CATEGORY::Real, T>;
  using Numeric = typename Base::Numeric;

 public:
  Value_real_imp() : Base(std::in_place, DefaultPrecision, DefaultScale) {}
  Value_real_imp(uint16_t precision, uint16_t scale) : Base(std::in_place, precision, scale) {}

  char16_t* get_String(char16_t* buffer, int max) const override {
    if (!buffer || max < 1) return nullptr;
    char text[TextBuffer];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
  }
  char* get_String(char* buffer, int max) const override {
    if (!buffer || max < 1) return nullptr;
    char text[TextBuffer];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
  }
  using Numeric::get_String;

 protected:
  int FormatText(char* out) const override {
    return FormatFixed(static_cast<double>(this->mValue), this->mPrecision, this->mScale, out, TextBuffer);
  }
};

// The concrete classes: Clone makes an object of the same class.
template <class Self, class Imp>
class Value_real : public Imp {
 public:
  using Imp::Imp;
  Value_real() = default;
  Value_real(const Value_real&) = default;

  smart_ptr<I_Value> Clone(bool copyData) const override {
    auto* copy = new Self(static_cast<const Self&>(*this));
    if (!copyData) copy->put_IsNull(true);
    copy->put_IsRemote(this->get_IsRemote());
    return smart_ptr<I_Value>(copy);
  }
};

}  // namespace tqr
