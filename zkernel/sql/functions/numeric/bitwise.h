// The bitwise functions over the two's-complement bits of integers: AND, OR,
// exclusive OR, complement, population count and the shift operators << and
// >>. get_Long works on the arguments' 32-bit values, get_LLong on their
// 64-bit ones; a NULL argument gives NULL without evaluating the ones after
// it. A shift by 0 gives the value unshifted.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

// What the members have in common: the family rule over one or two arguments.
class ENode_Func_Bitwise : public ENode_Func_Int {
 public:
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;

 protected:
  ENode_Func_Bitwise(char const* displayName, uint16_t argCount, char16_t const* help);
  ENode_Func_Bitwise(char const* displayName, char16_t const* help, smart_ptr<I_ENode> arg1,
                     smart_ptr<I_ENode> arg2);
  ENode_Func_Bitwise(ENode_Func_Bitwise const&) = default;

  // The result for the operands read (y is 0 for a one-argument function).
  virtual int32_t Combine32(int32_t x, int32_t y) const = 0;
  virtual int64_t Combine64(int64_t x, int64_t y) const = 0;

 private:
  template <class T>
  T Evaluate(uint32_t record);
};

#define TQR_BITWISE_CLASS(Name)                             \
  class Name final : public ENode_Func_Bitwise {            \
   public:                                                  \
    Name();                                                 \
    smart_ptr<I_Node> Clone() const override;               \
                                                            \
   protected:                                               \
    int32_t Combine32(int32_t x, int32_t y) const override; \
    int64_t Combine64(int64_t x, int64_t y) const override; \
                                                            \
   private:                                                 \
    Name(Name const&) = default;                            \
  }

TQR_BITWISE_CLASS(ENode_Func_BitAnd);
TQR_BITWISE_CLASS(ENode_Func_BitOr);
TQR_BITWISE_CLASS(ENode_Func_BitXor);
TQR_BITWISE_CLASS(ENode_Func_BitNot);
// The 1-bits of the 32 or 64 bits read: BIT_COUNT(-1) is 32 or 64.
TQR_BITWISE_CLASS(ENode_Func_BitCount);

#undef TQR_BITWISE_CLASS

// get_Long shifts by the count's low 5 bits (so by 32 is no shift);
// get_LLong by its low 8 bits taken unsigned, a count of 64 or more
// shifting every bit out.
class ENode_Func_ShiftLeft final : public ENode_Func_Bitwise {
 public:
  ENode_Func_ShiftLeft();
  ENode_Func_ShiftLeft(smart_ptr<I_ENode> value, smart_ptr<I_ENode> count);
  smart_ptr<I_Node> Clone() const override;

 protected:
  int32_t Combine32(int32_t x, int32_t y) const override;
  int64_t Combine64(int64_t x, int64_t y) const override;

 private:
  ENode_Func_ShiftLeft(ENode_Func_ShiftLeft const&) = default;
};

// Arithmetic: the sign bit is copied in.
class ENode_Func_ShiftRight final : public ENode_Func_Bitwise {
 public:
  ENode_Func_ShiftRight();
  ENode_Func_ShiftRight(smart_ptr<I_ENode> value, smart_ptr<I_ENode> count);
  smart_ptr<I_Node> Clone() const override;

 protected:
  int32_t Combine32(int32_t x, int32_t y) const override;
  int64_t Combine64(int64_t x, int64_t y) const override;

 private:
  ENode_Func_ShiftRight(ENode_Func_ShiftRight const&) = default;
};

}  // namespace tqr
