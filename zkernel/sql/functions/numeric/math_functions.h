// The scalar numeric and trigonometric functions. A NULL argument gives NULL
// without reading the arguments after it; a value outside a function's domain
// (the root of a negative number, the logarithm of 0, an arc sine outside
// [-1, 1], a zero base of POW) also gives NULL, never an error.
//
//   class                 display name   result
//   ENode_Func_Abs        ABS            the argument's type; the smallest integer stays itself
//   ENode_Func_Sign       Sign           INT, -1, 0 or 1 of the integer value
//   ENode_Func_Square     Square         DOUBLE; the integer forms wrap around
//   ENode_Func_Ceil       Ceil           INT
//   ENode_Func_Floor      Floor          INT
//   ENode_Func_Type       Type           INT, the value type code of the field read
//   ENode_Func_Pow        Pow            DOUBLE
//   ENode_Func_Log        LOG            DOUBLE, natural or to a base
//   ENode_Func_PI         Pi             DOUBLE, constant
//   the one-argument double functions (MathFunction below): Sqrt, Exp, Ln,
//   Log2, Log10, Radians, Sin, Cos, Tan, ASin, ACos, ATan, Sinh, Cosh, Tanh
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

class ENode_Func_Abs final : public ENode_Func_Num, public AmountNode {
 public:
  ENode_Func_Abs();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Abs(*this); }
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY result, on the argument's amount.
  int64_t get_Amount(uint32_t record) override;
  // ULLONG over an unsigned 64-bit argument, which it returns unchanged.
  uint32_t get_ValueType() const override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Abs(ENode_Func_Abs const&) = default;
};

class ENode_Func_Sign final : public ENode_Func_Int {
 public:
  ENode_Func_Sign();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Sign(*this); }
  int64_t get_LLong(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Sign(ENode_Func_Sign const&) = default;
};

class ENode_Func_Square final : public ENode_Func_Double {
 public:
  ENode_Func_Square();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Square(*this); }
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Square(ENode_Func_Square const&) = default;
};

// CEIL and FLOOR: the double argument rounded up or down, as an integer
// (NaN gives 0, values beyond the range the nearest bound).
class ENode_Func_Ceil final : public ENode_Func_Int {
 public:
  ENode_Func_Ceil();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Ceil(*this); }
  int64_t get_LLong(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Ceil(ENode_Func_Ceil const&) = default;
};

class ENode_Func_Floor final : public ENode_Func_Int {
 public:
  ENode_Func_Floor();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Floor(*this); }
  int64_t get_LLong(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Floor(ENode_Func_Floor const&) = default;
};

// The field's value type code; for a Variant field the type of the value the
// record holds (unless NULL). NULL for an argument that reads no one field.
class ENode_Func_Type final : public ENode_Func_Int {
 public:
  ENode_Func_Type();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Type(*this); }
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_Type(ENode_Func_Type const&) = default;
};

// X to the power Y. A zero base gives NULL only for a negative exponent,
// which has no finite power; otherwise the math library's power.
class ENode_Func_Pow final : public ENode_Func_Double {
 public:
  ENode_Func_Pow();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Pow(*this); }
  double get_Double(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Pow(ENode_Func_Pow const&) = default;
};

// LOG(X) is ln(X); LOG(B, X) the logarithm of X to base B, NULL for a base
// of 1 and for X of 1.
class ENode_Func_Log final : public ENode_Func_Double {
 public:
  ENode_Func_Log();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Log(*this); }
  double get_Double(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_Log(ENode_Func_Log const&) = default;
};

// 3.14159265359: the twelve-digit value the function has always given.
class ENode_Func_PI final : public ENode_Func_Double {
 public:
  ENode_Func_PI();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_PI(*this); }
  double get_Double(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_Constant; }

 private:
  ENode_Func_PI(ENode_Func_PI const&) = default;
};

// What a one-argument double function is: its catalogue face and its
// computation, which answers false for a value outside its domain.
struct MathFunctionKind {
  char const* mDisplayName;
  int32_t mCategory;
  char16_t const* mHelp;
  bool (*mCompute)(double x, double& result);
};

class MathFunction final : public ENode_Func_Double {
 public:
  explicit MathFunction(MathFunctionKind const& kind);
  smart_ptr<I_Node> Clone() const override { return new MathFunction(*this); }
  double get_Double(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  MathFunction(MathFunction const&) = default;
  MathFunctionKind const* mKind;
};

// Installs the catalogue's makers of this file's classes.
void RegisterMathFunctionClasses();

}  // namespace tqr
