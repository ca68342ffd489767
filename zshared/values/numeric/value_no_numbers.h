// Value_NoNumbers: for values that have no numeric reading (bytes, tuples,
// dates and times): every numeric setter is ignored and every numeric getter
// answers 0. A family that does read one word width overrides those two.
#pragma once

#include <cstdint>

namespace tqr {

template <class Base>
class Value_NoNumbers : public Base {
 public:
  using Base::Base;

  void put_Boolean(bool) override {}
  bool get_Boolean() const override { return false; }
  void put_Byte(uint8_t) override {}
  uint8_t get_Byte() const override { return 0; }
  void put_Short(int16_t) override {}
  int16_t get_Short() const override { return 0; }
  void put_UShort(uint16_t) override {}
  uint16_t get_UShort() const override { return 0; }
  void put_Medium(int32_t) override {}
  int32_t get_Medium() const override { return 0; }
  void put_Long(int32_t) override {}
  int32_t get_Long() const override { return 0; }
  void put_ULong(uint32_t) override {}
  uint32_t get_ULong() const override { return 0; }
  void put_LLong(int64_t) override {}
  int64_t get_LLong() const override { return 0; }
  void put_ULLong(uint64_t) override {}
  uint64_t get_ULLong() const override { return 0; }
  void put_Float(float) override {}
  float get_Float() const override { return 0; }
  void put_Double(double) override {}
  double get_Double() const override { return 0; }
};

}  // namespace tqr
