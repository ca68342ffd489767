// Enumeration and variant constants.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/constants/enode_const.h"

namespace tqr {

// A member of an enumerated type by its 1-based position; 0 is no member.
class ENode_Enum final : public ENode_Const {
 public:
  // A non-zero value that the type does not name throws xValueError
  // ERR_ENUM_VALUE_INVALID.
  ENode_Enum(smart_ptr<I_Type_Enumerated> type, uint16_t value);
  smart_ptr<I_Node> Clone() const override { return new ENode_Enum(*this); }

  int32_t get_Long(uint32_t) override { return mValue; }
  int64_t get_LLong(uint32_t) override { return mValue; }
  double get_Double(uint32_t) override { return mValue; }
  // The member's name; empty for 0 or a position past the type's names.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;

  // The node's value converted into a member of this type (a name, or a
  // number); a value the type does not name throws.
  void Assign(smart_ptr<I_ENode> node) override;
  // An Enum8 or Enum16 value of the type; a type of another width throws
  // xFeatureError "Not enum8 or enum16".
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

  I_Type_Enumerated* get_EnumType() const { return mType.get(); }

 private:
  ENode_Enum(ENode_Enum const&) = default;
  String const& Text();

  smart_ptr<I_Type_Enumerated> mType;
  uint16_t mValue;
  String mText;
};

// A variant value: every getter reads the variant's current content.
class ENode_Variant final : public ENode_Const, public HeldUnsignedNode {
 public:
  // A value that offers the variant face; none makes a new empty variant.
  explicit ENode_Variant(smart_ptr<I_Value> variant = nullptr);
  smart_ptr<I_Node> Clone() const override { return new ENode_Variant(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The content's maximal character count.
  int32_t CalcStringLength(uint32_t record) override;
  // Whether the content is an unsigned 64-bit number, whose get_LLong gives
  // its bits.
  bool get_HoldsUnsigned64() const override;

  // A variant node's value replaces the held variant; any other value
  // becomes its content.
  void Assign(smart_ptr<I_ENode> node) override;
  // A copy of the variant.
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

 private:
  // The copy shares nothing with the original: assigning to one leaves the other.
  ENode_Variant(ENode_Variant const& other);
  // The current content, null for none; sets the is-NULL flag.
  smart_ptr<I_Value> Content();

  smart_ptr<I_Value> mVariant;
};

}  // namespace tqr
