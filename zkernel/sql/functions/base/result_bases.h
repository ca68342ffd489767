// The result-type bases: a function that computes one natural kind of value
// derives from the base of that kind, overrides only its natural getter (and
// its argument checks), and gets every other getter from it. The null mark of
// a derived getter is the one the natural getter set.
//
//   base                natural getter(s)              presets
//   ENode_Func_Int      get_LLong (get_Long narrows it) category 7, INT, fixed length 21
//   ENode_Func_Double   get_Double                     category 7, DOUBLE, fixed length 30
//   ENode_Func_Num      get_LLong or get_Double by the  category 7, fixed length (the sum of
//                       result type (promoted from the  the arguments' lengths)
//                       arguments)
//   ENode_Func_String   CopyString                     category 11, STRING
//   ENode_Func_Oper     get_Long, get_LLong, get_Double category 8, fixed length 30; gives its
//                                                      operator code and folds constants
//
// Texts of numbers: an integer in decimal, a double with "%g", an amount
// (a MONEY result) as a money value writes it; cut to the asked length. CopyString of a number writes nothing
// and answers null for NULL. A string function read as a number reads the number its text starts with (at
// most 11, 20 or 40 units for get_Long, get_LLong, get_Double), 0 for NULL.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/enode_func.h"

namespace tqr {

// Whether a result of this type is real (DOUBLE or MONEY): an integer read
// of it is the real value cut toward 0.
inline bool IsRealResult(I_ENode::ResultType type) {
  return type == I_ENode::kResult_DOUBLE || type == I_ENode::kResult_MONEY;
}

// The promotion of the arguments' result types, a VARIANT argument taken as
// DOUBLE: an operator computes on the number its value holds, read as a
// real, where a VARIANT result would have no number to give (each record's
// value may be of another type).
I_ENode::ResultType PromoteReadingVariantsAsReals(ENode_Func const& node);

class ENode_Func_Int : public ENode_Func {
 public:
  // The low 32 bits of get_LLong.
  int32_t get_Long(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // "0" with the null mark for NULL.
  String get_String(uint32_t record, int32_t maxLength) override;
  ResultType CalcResultType() override;

 protected:
  ENode_Func_Int();
  explicit ENode_Func_Int(smart_ptr<I_ENode> arg1);
  ENode_Func_Int(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  ENode_Func_Int(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3);
  explicit ENode_Func_Int(smart_ptr<ArrayOfENodes> arguments);
  ENode_Func_Int(ENode_Func_Int const&) = default;

 private:
  void Preset();
};

class ENode_Func_Double : public ENode_Func {
 public:
  // Truncated toward zero; NaN gives 0 and values beyond the range the
  // nearest bound.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  ResultType CalcResultType() override;

 protected:
  ENode_Func_Double();
  ENode_Func_Double(ENode_Func_Double const&) = default;
};

class ENode_Func_Num : public ENode_Func {
 public:
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The sum of the arguments' maximal lengths.
  int32_t CalcStringLength(uint32_t record) override;
  // A VARIANT argument counts as DOUBLE (PromoteReadingVariantsAsReals).
  ResultType CalcResultType() override;

 protected:
  explicit ENode_Func_Num(smart_ptr<I_ENode> arg1);
  ENode_Func_Num(ENode_Func_Num const&) = default;
};

class ENode_Func_String : public ENode_Func {
 public:
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // The first argument's maximal length.
  int32_t CalcStringLength(uint32_t record) override;
  // Also finds FieldLocale.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // The locale settings of the one field the arguments read, found at
  // preprocessing; null when none or several arguments read a localized
  // field. Not owned.
  I_Localizable* get_FieldLocale() const { return mFieldLocale; }

 protected:
  // Without arguments (the catalogue's makers add them), or with a list of them.
  ENode_Func_String();
  explicit ENode_Func_String(smart_ptr<ArrayOfENodes> arguments);
  explicit ENode_Func_String(smart_ptr<I_ENode> arg1);
  ENode_Func_String(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  ENode_Func_String(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3);
  // The copy finds its field locale again at preprocessing.
  ENode_Func_String(ENode_Func_String const& other);

  I_Localizable* mFieldLocale = nullptr;

 private:
  void Preset();
};

class ENode_Func_Oper : public ENode_Func {
 public:
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // ULLONG when the result is an integer and an argument is an unsigned
  // 64-bit number: the integer form then computes in unsigned arithmetic.
  // The integer forms ask it on every evaluation: once every argument reads
  // as a type no record changes, the answer is kept until an argument changes.
  uint32_t get_ValueType() const override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override;
  void RemoveArg(I_ENode const* node) override;
  void RemoveArgAt(uint32_t position) override;
  void AddArgument(smart_ptr<I_ENode> node) override;
  void put_Arg(uint32_t position, smart_ptr<I_ENode> node) override;
  // A VARIANT argument counts as DOUBLE (PromoteReadingVariantsAsReals).
  ResultType CalcResultType() override;
  // Constant folding: an operator over constants only becomes one constant
  // (integer for NULL and INT results, double for DOUBLE and MONEY, string
  // for STRING; its null mark kept; other result types are not folded); a
  // non-constant argument is folded in place. An associative and
  // commutative operator also splices nested operators of its code into
  // itself and gathers its constants into one.
  smart_ptr<I_ENode> Simplify() override;

  // The operator's code; 0 takes no part in flattening.
  virtual int32_t get_OperCode() const = 0;
  // Whether operand order and grouping do not change the value (+ and *):
  // only such operators are flattened and have their constants gathered.
  virtual bool get_IsAssociative() const { return false; }
  FlattenKey get_FlattenKey() const override;

 protected:
  ENode_Func_Oper(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  ENode_Func_Oper(ENode_Func_Oper const&) = default;

  // Whether the result is DOUBLE or MONEY; the type once known is read
  // without a call, since the integer forms ask it on every evaluation.
  bool get_HasRealResult() const {
    return IsRealResult(mResultType != kResult_NULL ? mResultType : get_ResultType());
  }

 private:
  void ForgetSettledType();

  // The value type get_ValueType keeps, once the arguments settle it.
  mutable uint32_t mSettledValueType = 0;
  mutable bool mTypeSettled = false;
  // Whether the arguments were asked if they settle it, and their answer.
  mutable bool mSettlingAsked = false;
  mutable bool mSettles = false;
};

}  // namespace tqr
