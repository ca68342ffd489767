// CAST(Expr AS TargetType): fixes the result type of the expression from the
// target type and hands every evaluation to the expression, whose own
// getters convert its value to the form the caller asks for. A date, time or
// date-time target is the exception: an expression of another kind (a text,
// above all) has no getter that knows the target's encoding, so its value
// goes through a value of the target type, which parses or narrows it, as it
// does for a BOOLEAN target, which is 1 or 0 as its column stores it. An
// integer target narrower than 64 bits refuses a number beyond its range,
// as a column of the type does, a real's or an amount's by its whole number
// (300.5 for a BYTE). Read as a
// real or a text, an integer target is the whole number it gives. Argument 1 is
// the expression, argument 2 the type definition (ENode_TypeDef) of the
// target; the target is taken at preprocessing, where a type that cannot be
// cast to is refused. A DECIMAL target with a precision refuses a number
// whose whole part has more digits than the precision leaves beside the
// scale, and reads its expression once, as a real (a whole number as itself).
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/functions/base/enode_func.h"

namespace tqr {

class I_Database;
class ENode_Str;

class ENode_Func_Cast final : public ENode_Func, public AmountNode {
 public:
  ENode_Func_Cast(smart_ptr<I_ENode> expression, smart_ptr<I_ENode> targetType);
  // The copy takes its target again when it is preprocessed.
  smart_ptr<I_Node> Clone() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // Empty for NULL.
  String get_String(uint32_t record, int32_t maxLength) override;
  // Variable for the text targets, fixed for the others; unchanged without a target.
  void InitStringKind() override;
  // The expression's maximal length, whatever length the target names.
  int32_t CalcStringLength(uint32_t record) override;
  // FLOAT for a FLOAT target, whose number is a float's; the base's
  // otherwise.
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;

  // The base's checks and preprocessing, then the target: a refused type
  // throws xFeatureError ERR_FEATURE_NOT_SUPPORTED "Cast to <type name>"; a
  // second argument that is no type definition throws xMethodError
  // ERR_METHOD_WRONG_PARAM_VALUE ("CAST", "2"); bytes that spell no number
  // cast to a number throw zsql::xDataSQLError ERR_CONVERT_NOT_ALLOWED.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // From the target's value type (NULL without a target, or for a target
  // that has no result type of its own: LONG DOUBLE).
  ResultType CalcResultType() override;

  ENode_TypeDef* get_TargetType() const { return mTargetType.get(); }

  // The value type code CAST goes by: kTypeArray for an array type.
  static uint32_t TargetCode(ENode_TypeDef const& target);
  // Whether a value type can be cast to.
  static bool IsCastable(uint32_t code);
  // Whether a castable value type is a number's (BOOLEAN and BYTE among them).
  static bool IsNumberTarget(uint32_t code);
  // The result type of a castable value type.
  static ResultType ResultTypeOf(uint32_t code);

 private:
  ENode_Func_Cast(ENode_Func_Cast const& other);

  // Whether the expression is a hexadecimal literal, or a query in
  // parentheses of one, whose number is the one its digits spell.
  static bool SpellsHexNumber(I_ENode& expression);
  // The expression's value converted into the temporal, money or BOOLEAN
  // target, or null for another target or where the expression already has
  // the temporal or money target's kind.
  I_Value* Converted(uint32_t record);
  // The converted value as the 64-bit number get_LLong gives.
  int64_t PackedOf(I_Value const& converted) const;
  // A number of bytes cast to a text, read from that text as a written
  // text's is, not from the bytes (which spell none); 0 for NULL.
  template <class Number, class Read>
  Number NumberOfBytesText(uint32_t record, Read read);
  // The real result cut toward 0, as a real reads as an integer.
  int64_t RealAsInteger(uint32_t record);
  // A text's number for the ULLONG target: its signed reading, or above
  // 2^63 - 1 where that reading stops at the limit; 0 for NULL.
  int64_t UnsignedTextNumber(I_ENode& expression, uint32_t record);
  // The expression's 64-bit reading (a real's cut toward 0, an amount's
  // rounded), refused with ERR_NUMERIC_VALUE_OUT_OF_RANGE outside the narrow
  // target's range, as a column of the type refuses it.
  int64_t InRange(I_ENode& expression, uint32_t record);
  // Whether an integer target is read as the whole number the cast gives
  // where the expression's own real or text reading would keep what that
  // number dropped: a real's fraction, an amount's or a text's; or, of an
  // integer of the other 64-bit signedness, where its own reading is the
  // number its bits stand for there (CAST(-1 AS ULLONG) as -1).
  bool ReadsAsWholeNumber(I_ENode const& expression) const;
  // The cast's whole number, as the unsigned target reads it too.
  String WholeNumberText(uint32_t record, int32_t maxLength);
  // A number given to a DECIMAL target with a precision, refused with
  // ERR_NUMERIC_VALUE_OUT_OF_RANGE when its whole part has too many digits.
  void CheckDecimalDigits(double number) const;
  void CheckDecimalInteger(I_ENode const& expression, int64_t number) const;
  // The text of the number a DECIMAL target with a precision gives.
  String DecimalText(uint32_t record, int32_t maxLength);
  // Whether the text is the shortest one of the real the cast gives: of a
  // FLOAT target always, of a DOUBLE or plain DECIMAL one where the
  // expression is no real, whose own text (' 12 ', '1e3', a date's) is not
  // the number's.
  bool ReadsAsOwnReal(I_ENode const& expression) const;
  // The money value's text of the amount a MONEY target gives (5.0000),
  // refused beyond its range as the amount is; empty for NULL.
  String MoneyText(uint32_t record, int32_t maxLength);
  // The shortest text of the real a FLOAT, DOUBLE or DECIMAL target gives.
  String RealText(uint32_t record, int32_t maxLength);

  smart_ptr<ENode_TypeDef> mTargetType;
  // Whose date format a temporal target reads and writes its texts by, as
  // the database's columns do; not owned (it outlives its statements).
  I_Database* mFormatDatabase = nullptr;
  smart_ptr<I_Value> mConverted;
  // The range of a target narrower than 64 bits; none for the others.
  bool mNarrow = false;
  int64_t mLowest = 0;
  uint64_t mHighest = 0;
  // Bytes that spell no number cast to a text: a number read of the cast
  // reads the text.
  bool mBytesAsText = false;
  // A FLOAT target: the number is rounded to the nearest float, and refused
  // where only infinity would stand for it.
  bool mFloat = false;
  // A DOUBLE target, or a DECIMAL one without precision.
  bool mRealTarget = false;
  // A MONEY target, whose text is the money value's; mMoney prints it.
  bool mMoneyTarget = false;
  smart_ptr<I_Value> mMoney;
  // 10 to the number of digits a DECIMAL target leaves before the point; 0
  // for a DECIMAL without precision and for the other targets.
  double mDecimalLimit = 0;
};

}  // namespace tqr
