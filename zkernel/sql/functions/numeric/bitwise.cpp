#include "zkernel/sql/functions/numeric/bitwise.h"

#include <bit>
#include <type_traits>
#include <utility>

namespace tqr {

namespace {

constexpr char16_t const* kTwoParams = u"X, Y";
constexpr char16_t const* kOneParam = u"X";

template <class T>
T Read(I_ENode& arg, uint32_t record) {
  if constexpr (std::is_same_v<T, int32_t>)
    return arg.get_Long(record);
  else
    return arg.get_LLong(record);
}

template <class T>
T ShiftedLeft(T x, unsigned count) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(x) << count);
}

}  // namespace

// ---- the family

ENode_Func_Bitwise::ENode_Func_Bitwise(char const* displayName, uint16_t argCount, char16_t const* help) {
  Describe(displayName, kFuncCat_Bitwise, argCount, argCount, argCount == 1 ? kOneParam : kTwoParams, help);
}

ENode_Func_Bitwise::ENode_Func_Bitwise(char const* displayName, char16_t const* help, smart_ptr<I_ENode> arg1,
                                       smart_ptr<I_ENode> arg2)
    : ENode_Func_Int(std::move(arg1), std::move(arg2)) {
  Describe(displayName, kFuncCat_Bitwise, 2, 2, kTwoParams, help);
}

template <class T>
T ENode_Func_Bitwise::Evaluate(uint32_t record) {
  T operands[2] = {0, 0};
  // The count the class accepts, not the one it holds: a unary function never
  // reads a second argument.
  uint32_t const wanted = get_ExpectedArgCountMax() == 1 ? 1u : 2u;
  for (uint32_t i = 1; i <= wanted; ++i) {
    I_ENode* arg = get_Arg(i);
    if (arg == nullptr) return Null(T{});
    operands[i - 1] = Read<T>(*arg, record);
    if (arg->get_IsNull()) return Null(T{});
  }
  mIsNull = false;
  if constexpr (std::is_same_v<T, int32_t>)
    return Combine32(operands[0], operands[1]);
  else
    return Combine64(operands[0], operands[1]);
}

int32_t ENode_Func_Bitwise::get_Long(uint32_t record) {
  return Evaluate<int32_t>(record);
}

int64_t ENode_Func_Bitwise::get_LLong(uint32_t record) {
  return Evaluate<int64_t>(record);
}

// ---- AND, OR, XOR, NOT, count

ENode_Func_BitAnd::ENode_Func_BitAnd()
    : ENode_Func_Bitwise("BitAnd", 2, u"Returns the bit AND for arguments X and Y.") {}
smart_ptr<I_Node> ENode_Func_BitAnd::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_BitAnd(*this));
}
int32_t ENode_Func_BitAnd::Combine32(int32_t x, int32_t y) const {
  return x & y;
}
int64_t ENode_Func_BitAnd::Combine64(int64_t x, int64_t y) const {
  return x & y;
}

ENode_Func_BitOr::ENode_Func_BitOr()
    : ENode_Func_Bitwise("BitOr", 2, u"Returns the bit OR for arguments X and Y.") {}
smart_ptr<I_Node> ENode_Func_BitOr::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_BitOr(*this));
}
int32_t ENode_Func_BitOr::Combine32(int32_t x, int32_t y) const {
  return x | y;
}
int64_t ENode_Func_BitOr::Combine64(int64_t x, int64_t y) const {
  return x | y;
}

ENode_Func_BitXor::ENode_Func_BitXor()
    : ENode_Func_Bitwise("BitXor", 2, u"Returns the bit XOR for arguments X and Y.") {}
smart_ptr<I_Node> ENode_Func_BitXor::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_BitXor(*this));
}
int32_t ENode_Func_BitXor::Combine32(int32_t x, int32_t y) const {
  return x ^ y;
}
int64_t ENode_Func_BitXor::Combine64(int64_t x, int64_t y) const {
  return x ^ y;
}

ENode_Func_BitNot::ENode_Func_BitNot()
    : ENode_Func_Bitwise("BitNot", 1, u"Returns the inverted bits of argument X.") {}
smart_ptr<I_Node> ENode_Func_BitNot::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_BitNot(*this));
}
int32_t ENode_Func_BitNot::Combine32(int32_t x, int32_t) const {
  return ~x;
}
int64_t ENode_Func_BitNot::Combine64(int64_t x, int64_t) const {
  return ~x;
}

ENode_Func_BitCount::ENode_Func_BitCount()
    : ENode_Func_Bitwise("BitCount", 1, u"Returns the count of bits that are set in the argument X.") {}
smart_ptr<I_Node> ENode_Func_BitCount::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_BitCount(*this));
}
int32_t ENode_Func_BitCount::Combine32(int32_t x, int32_t) const {
  return std::popcount(static_cast<uint32_t>(x));
}
int64_t ENode_Func_BitCount::Combine64(int64_t x, int64_t) const {
  return std::popcount(static_cast<uint64_t>(x));
}

// ---- shifts

namespace {
constexpr char16_t const* kShiftLeftHelp = u"Shifts bits of the argument X to the left.";
constexpr char16_t const* kShiftRightHelp = u"Shifts bits of the argument X to the right.";
}  // namespace

ENode_Func_ShiftLeft::ENode_Func_ShiftLeft() : ENode_Func_Bitwise("ShiftLeft", 2, kShiftLeftHelp) {}
ENode_Func_ShiftLeft::ENode_Func_ShiftLeft(smart_ptr<I_ENode> value, smart_ptr<I_ENode> count)
    : ENode_Func_Bitwise("ShiftLeft", kShiftLeftHelp, std::move(value), std::move(count)) {}
smart_ptr<I_Node> ENode_Func_ShiftLeft::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_ShiftLeft(*this));
}
int32_t ENode_Func_ShiftLeft::Combine32(int32_t x, int32_t y) const {
  return ShiftedLeft(x, static_cast<unsigned>(y) & 31u);
}
int64_t ENode_Func_ShiftLeft::Combine64(int64_t x, int64_t y) const {
  unsigned const count = static_cast<uint8_t>(y);
  return count >= 64 ? 0 : ShiftedLeft(x, count);
}

ENode_Func_ShiftRight::ENode_Func_ShiftRight() : ENode_Func_Bitwise("ShiftRight", 2, kShiftRightHelp) {}
ENode_Func_ShiftRight::ENode_Func_ShiftRight(smart_ptr<I_ENode> value, smart_ptr<I_ENode> count)
    : ENode_Func_Bitwise("ShiftRight", kShiftRightHelp, std::move(value), std::move(count)) {}
smart_ptr<I_Node> ENode_Func_ShiftRight::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_ShiftRight(*this));
}
int32_t ENode_Func_ShiftRight::Combine32(int32_t x, int32_t y) const {
  return x >> (static_cast<unsigned>(y) & 31u);
}
int64_t ENode_Func_ShiftRight::Combine64(int64_t x, int64_t y) const {
  unsigned const count = static_cast<uint8_t>(y);
  return count >= 64 ? (x < 0 ? -1 : 0) : x >> count;
}

}  // namespace tqr
