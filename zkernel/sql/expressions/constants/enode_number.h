// Numeric constants: signed and unsigned integers of every width, doubles and
// money. Each keeps its value at full width; the value type of the class
// decides which value get_Value makes and how it prints.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/enode_const.h"

namespace tqr {

// Signed integers; the subclasses differ in value type and printed name.
class ENode_Int : public ENode_Const {
 public:
  explicit ENode_Int(int64_t value);
  smart_ptr<I_Node> Clone() const override { return new ENode_Int(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;
  void InitStringKind() override;

  void put_LLong(int64_t value) override;
  void Assign(smart_ptr<I_ENode> node) override;
  // A nullable value of the node's value type.
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

  // The subclasses are an ENode_Int with another value type (the tree walker
  // makes them so).
  void put_ValueType(uint32_t type) { mValueType = type; }

 protected:
  ENode_Int(ENode_Int const&) = default;
  // Answers the held value; the error variant then forgets it.
  virtual int64_t Read() { return mValue; }
  virtual char const* PrintName() const { return "ENode_Int"; }
  String const& Text();

  int64_t mValue;
  String mText;
};

// One integer class: its base, value type, printed name and argument.
#define TQR_ENODE_INT_CLASS(Name, Base, ValueType, Argument)                \
  class Name final : public Base {                                          \
   public:                                                                  \
    explicit Name(Argument value) : Base(value) { mValueType = ValueType; } \
    smart_ptr<I_Node> Clone() const override { return new Name(*this); }    \
                                                                            \
   private:                                                                 \
    Name(Name const&) = default;                                            \
    char const* PrintName() const override { return #Name; }                \
  };

TQR_ENODE_INT_CLASS(ENode_Bool, ENode_Int, kTypeBoolean, uint8_t)
TQR_ENODE_INT_CLASS(ENode_Byte, ENode_Int, kTypeByte, int64_t)
TQR_ENODE_INT_CLASS(ENode_Short, ENode_Int, kTypeShort, int64_t)
TQR_ENODE_INT_CLASS(ENode_Medium, ENode_Int, kTypeMedium, int64_t)
TQR_ENODE_INT_CLASS(ENode_Long, ENode_Int, kTypeLong, int64_t)
TQR_ENODE_INT_CLASS(ENode_LLong, ENode_Int, kTypeLLong, int64_t)

// The BIT literal prints without the class prefix.
class ENode_Bit final : public ENode_Int {
 public:
  explicit ENode_Bit(int64_t value) : ENode_Int(value) { mValueType = kTypeBoolean; }
  smart_ptr<I_Node> Clone() const override { return new ENode_Bit(*this); }

 private:
  ENode_Bit(ENode_Bit const&) = default;
  char const* PrintName() const override { return "Bit"; }
};

// An error number of the SQL layer: every read answers the number and then
// forgets it, so that a second read gives 0.
class ENode_Error_Int final : public ENode_Int {
 public:
  explicit ENode_Error_Int(int64_t value) : ENode_Int(value) { mStability = kStability_PerEvaluation; }
  smart_ptr<I_Node> Clone() const override { return new ENode_Error_Int(*this); }

 private:
  ENode_Error_Int(ENode_Error_Int const&) = default;
  int64_t Read() override;
};

// Unsigned integers.
class ENode_UInt : public ENode_Const {
 public:
  explicit ENode_UInt(uint64_t value);
  smart_ptr<I_Node> Clone() const override { return new ENode_UInt(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;
  void InitStringKind() override;

  void put_LLong(int64_t value) override;
  void Assign(smart_ptr<I_ENode> node) override;
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

  void put_ValueType(uint32_t type) { mValueType = type; }

 protected:
  ENode_UInt(ENode_UInt const&) = default;
  virtual char const* PrintName() const { return "ENode_UInt"; }
  String const& Text();

  uint64_t mValue;
  String mText;
};

TQR_ENODE_INT_CLASS(ENode_UShort, ENode_UInt, kTypeUShort, uint64_t)
TQR_ENODE_INT_CLASS(ENode_UMedium, ENode_UInt, kTypeUMedium, uint64_t)
TQR_ENODE_INT_CLASS(ENode_ULong, ENode_UInt, kTypeULong, uint64_t)
TQR_ENODE_INT_CLASS(ENode_ULLong, ENode_UInt, kTypeULLong, uint64_t)

#undef TQR_ENODE_INT_CLASS

class ENode_Double : public ENode_Const {
 public:
  explicit ENode_Double(double value);
  smart_ptr<I_Node> Clone() const override { return new ENode_Double(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;
  void InitStringKind() override;

  void put_Double(double value) override;
  void Assign(smart_ptr<I_ENode> node) override;
  // A nullable Double, or Money for a money constant.
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

  // The decimal text of the literal the constant was written as, its sign
  // in front; empty once the constant takes another value, and for one made
  // otherwise. An amount reads every digit of it, which the double may not hold.
  String const& get_Literal() const { return mLiteral; }
  void put_Literal(String literal) { mLiteral = std::move(literal); }

 protected:
  ENode_Double(ENode_Double const&) = default;
  String const& Text();

  double mValue;
  String mText;
  String mLiteral;
};

// A money constant keeps its amount as ten-thousandths, and the amount's
// double beside it for the readers of a real.
class ENode_Money final : public ENode_Double, public AmountNode {
 public:
  // A constant of the amount a double stands for, scaled as a money value
  // scales it; one beyond the range fails with ERR_NUMERIC_VALUE_OUT_OF_RANGE.
  explicit ENode_Money(double value);
  // A constant of the amount of ten-thousandths.
  static smart_ptr<ENode_Money> OfAmount(int64_t amount);
  // A constant of the amount a text states, read as a money value reads it.
  static smart_ptr<ENode_Money> OfText(std::string const& text);
  smart_ptr<I_Node> Clone() const override { return new ENode_Money(*this); }

  int64_t get_Amount(uint32_t record) override;
  // The amount's whole number rounded half away from zero (2.5 gives 3), as
  // a money value gives it and a column of the amount is read, not the
  // double's cut: CAST(MONEY '2.7' AS LONG) is 3.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  // The amount's text, as a money value writes it (the double's would keep
  // six digits).
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;
  void put_Double(double value) override;
  void Assign(smart_ptr<I_ENode> node) override;
  smart_ptr<I_Value> get_Value() override;

 private:
  struct Amount {
    int64_t mTenThousandths;
  };
  explicit ENode_Money(Amount amount);
  ENode_Money(ENode_Money const&) = default;
  void SetAmount(int64_t amount);

  int64_t mAmount = 0;
};

// A nullable value of a plain integer field type (Byte, Short, UShort, Long,
// ULong, LLong, ULLong) that holds `bits`, made from the object pool: a
// statement makes one for each integer it searches a key for, and drops it
// with its plan. Null for any other type.
smart_ptr<I_Value> MakePlainIntegerValue(uint32_t type, int64_t bits);

}  // namespace tqr
