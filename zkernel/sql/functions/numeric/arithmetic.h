// The arithmetic operators + - * / % and the unary minus. Each binary
// operator takes two or more arguments and folds them from left to right in
// the form the caller asks for: the integer forms in two's complement of
// their width (wrapping on overflow), the double form in double arithmetic;
// an integer result's double form is its exact 64-bit value as a real.
// Over a DOUBLE or MONEY argument the integer forms are the real result cut
// toward 0 (1.5 * 3 reads 4, 7 / 0.5 reads 14), as a real field reads.
// A NULL argument makes the result NULL, and so does a zero divisor of / and
// %. A MONEY sum or difference of amounts and whole numbers, a MONEY times
// whole numbers, a MONEY quotient or remainder of amounts and whole numbers
// and a negated MONEY are computed on the amounts' ten-thousandths
// (get_Amount), exactly (a quotient rounded half away from zero, as a money
// value rounds a real), and fail with ERR_NUMERIC_VALUE_OUT_OF_RANGE beyond
// their range; with a real among the arguments they go through the double
// form. The result type is the promotion of the arguments' types, except
// that / gives DOUBLE (MONEY over a MONEY argument), so 7 / 2 reads 3.5 as a
// double and 3 as an integer.
//
// A binary column, BLOB or bound binary value has no number to compute
// with (read as one it is 0, or NULL): an operand of bytes is refused with
// zsql::xDataSQLError ERR_CONVERT_NOT_ALLOWED at preprocessing, as in a
// comparison with a number. A hexadecimal literal spells its number.
//
// An operator with an unsigned 64-bit argument (IsUnsigned64) is one too:
// its 64-bit form computes on the numbers the arguments stand for and fails
// with ERR_NUMERIC_VALUE_OUT_OF_RANGE on a result below 0 or above 2^64 - 1;
// the unary minus of such an argument fails above 2^63.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

// The failure of a 64-bit result beyond its range.
[[noreturn]] void ThrowArithmeticOverflow();

class ENode_Func_Plus final : public ENode_Func_Oper, public AmountNode {
 public:
  ENode_Func_Plus(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  smart_ptr<I_Node> Clone() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  int32_t get_OperCode() const override { return 3; }
  bool get_IsAssociative() const override { return true; }

 private:
  ENode_Func_Plus(ENode_Func_Plus const&) = default;
};

class ENode_Func_Minus final : public ENode_Func_Oper, public AmountNode {
 public:
  ENode_Func_Minus(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  smart_ptr<I_Node> Clone() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  int32_t get_OperCode() const override { return 4; }

 private:
  ENode_Func_Minus(ENode_Func_Minus const&) = default;
};

class ENode_Func_Mult final : public ENode_Func_Oper, public AmountNode {
 public:
  ENode_Func_Mult(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  smart_ptr<I_Node> Clone() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  int32_t get_OperCode() const override { return 6; }
  bool get_IsAssociative() const override { return true; }

 private:
  ENode_Func_Mult(ENode_Func_Mult const&) = default;
};

// Integer forms: the quotient truncated toward zero; the smallest integer
// divided by -1 wraps to itself.
class ENode_Func_Div final : public ENode_Func_Oper, public AmountNode {
 public:
  ENode_Func_Div(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  smart_ptr<I_Node> Clone() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // MONEY when an argument is MONEY, else DOUBLE; asked of the arguments on
  // every call, never cached.
  ResultType get_ResultType() const override;
  ResultType CalcResultType() override { return get_ResultType(); }
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  int32_t get_OperCode() const override { return 7; }

 private:
  ENode_Func_Div(ENode_Func_Div const&) = default;
};

// The remainder takes the sign of the dividend in every form (the double
// form: x - n * y with n the quotient truncated toward zero).
class ENode_Func_Mod final : public ENode_Func_Oper, public AmountNode {
 public:
  ENode_Func_Mod(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  // Without arguments, for the catalogue name "mod": the caller adds them.
  ENode_Func_Mod();
  smart_ptr<I_Node> Clone() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  int32_t get_OperCode() const override { return 8; }

 private:
  ENode_Func_Mod(ENode_Func_Mod const&) = default;
  void DescribeMod();
};

// The leading minus sign: two's-complement negation in the integer forms
// (the smallest integer stays itself), over a real argument (ReadsAsCutReal)
// the negated real cut toward 0 (-1e300 reads as the lowest value); the
// double form never gives -0.0.
class ENode_Func_Neg final : public ENode_Func_Num, public AmountNode {
 public:
  explicit ENode_Func_Neg(smart_ptr<I_ENode> arg1);
  smart_ptr<I_Node> Clone() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  // Of a decimal literal of at most four decimals; the second of any.
  bool get_IsDecimal() const override;
  bool get_NegatesDecimalLiteral() const override;
  int32_t CalcStringLength(uint32_t record) override;

 private:
  ENode_Func_Neg(ENode_Func_Neg const&) = default;
};

// Whether the node's integer reading is its double cut toward 0, so that one
// beyond the signed 64 bits reads as the nearer of their limits: a DOUBLE
// result, but not a division of integers, whose integer reading is the exact
// quotient, nor the negation, magnitude or CAST of one. A reader of a larger
// range or of the negated value takes the double instead. (An amount's range
// is far inside the 64 bits, and its integer reading is rounded.)
bool ReadsAsCutReal(I_ENode const& node);
// ReadsAsCutReal of the node's first argument; false without one.
bool FirstArgumentReadsAsCutReal(ENode_Func const& node);

}  // namespace tqr
