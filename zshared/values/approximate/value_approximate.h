// Precision and scale of the floating-point values: the field width and the
// number of decimals of their text form.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_ValueApproximate : public I_Unknown {
 public:
  virtual uint16_t get_Precision() const = 0;
  virtual void put_Precision(uint16_t precision) = 0;
  virtual uint16_t get_Scale() const = 0;
  virtual void put_Scale(uint16_t scale) = 0;
};

class Value_Approximate_Imp : public I_ValueApproximate {
 public:
  Value_Approximate_Imp(uint16_t precision, uint16_t scale) : mPrecision(precision), mScale(scale) {}
  Value_Approximate_Imp(const Value_Approximate_Imp& other)
      : I_ValueApproximate(), mPrecision(other.mPrecision), mScale(other.mScale) {}
  Value_Approximate_Imp& operator=(const Value_Approximate_Imp& other) {
    mPrecision = other.mPrecision;
    mScale = other.mScale;
    return *this;
  }

  uint16_t get_Precision() const override { return mPrecision; }
  void put_Precision(uint16_t precision) override { mPrecision = precision; }
  uint16_t get_Scale() const override { return mScale; }
  void put_Scale(uint16_t scale) override { mScale = scale; }

 protected:
  uint16_t mPrecision;
  uint16_t mScale;
};

// "%*.*f" of value with the given width and decimals into out, cut to
// bufferSize - 1 characters; returns the length.
int FormatFixed(double value, uint16_t precision, uint16_t scale, char* out, int bufferSize);

}  // namespace tqr
