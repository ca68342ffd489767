#include "zkernel/sql/expressions/constants/enode_enum.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/enums/enum_functions.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

// ---- Enumerations

ENode_Enum::ENode_Enum(smart_ptr<I_Type_Enumerated> type, uint16_t value)
    : ENode_Const(kENode_IntConst), mType(std::move(type)), mValue(value) {
  CheckValue(mValue, mType);
  mResultType = kResult_ENUM;
  mValueType = kTypeEnum;
  mStringKind = kStringKind_Variable;
  if (mType) mUserType = static_cast<I_Type*>(mType->QueryInterface(I_Type::kInterfaceId));
}

String const& ENode_Enum::Text() {
  if (mStringLength == 0) {
    mText = mType ? mType->get_IdentAsString(mValue) : String();
    mStringLength = mText.length();
  }
  return mText;
}

int32_t ENode_Enum::CalcStringLength(uint32_t) {
  return Text().length();
}

char16_t* ENode_Enum::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  if (mStringKind != kStringKind_Fixed) mStringLength = 0;
  String const& text = Text();
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_Enum::get_String(uint32_t, int32_t maxLength) {
  if (mStringKind != kStringKind_Fixed) mStringLength = 0;
  return FirstUnits(Text(), maxLength);
}

smart_ptr<I_Value> ENode_Enum::get_Value() {
  smart_ptr<I_Value> value(internal::CreateValue_Enum(mType, internal::kValueNullable));
  if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Enumerated values");
  if (mIsNull)
    value->put_IsNull(true);
  else
    value->put_ULong(mValue);
  return value;
}

void ENode_Enum::Assign(smart_ptr<I_ENode> node) {
  mStringLength = 0;
  if (!node) {
    mIsNull = true;
    return;
  }
  // The enumerated value's own conversions: a name or a number as text, a
  // number otherwise.
  smart_ptr<I_Value> value(internal::CreateValue_Enum(mType, internal::kValueNullable));
  if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Enumerated values");
  if (node->get_ResultType() == kResult_STRING) {
    String text = node->get_String(0, -1);
    mIsNull = node->get_IsNull();
    if (!mIsNull) value->put_String(text);
  } else {
    const int64_t number = node->get_LLong(0);
    mIsNull = node->get_IsNull();
    if (!mIsNull) {
      if (number < 0 || number > 0xFFFF)
        throw xValueError(ERR_ENUM_VALUE_INVALID, std::to_string(number), std::string());
      CheckValue(static_cast<uint16_t>(number), mType);
      value->put_ULong(static_cast<uint32_t>(number));
    }
  }
  if (!mIsNull) mValue = static_cast<uint16_t>(value->get_ULong());
}

void ENode_Enum::PrintSelf(I_OStream& stream) {
  String line("ENode_Enum( ");
  line.addUInt(mValue);
  line += " )";
  PrintNodeText(stream, line);
}

// ---- Variants

ENode_Variant::ENode_Variant(smart_ptr<I_Value> variant) : ENode_Const(kENode_VariantConst) {
  mResultType = kResult_VARIANT;
  mValueType = kTypeVariant;
  mStringKind = kStringKind_Variable;
  if (variant && variant->QueryInterface(kIID_ValueVariant))
    mVariant = std::move(variant);
  else
    mVariant = internal::CreateValue(kTypeVariant, internal::kValueNullable);
}

ENode_Variant::ENode_Variant(ENode_Variant const& other)
    : I_Unknown(other), ENode_Const(other), mVariant(other.mVariant->Clone(true)) {}

smart_ptr<I_Value> ENode_Variant::Content() {
  auto* face = static_cast<I_ValueVariant*>(mVariant->QueryInterface(kIID_ValueVariant));
  smart_ptr<I_Value> content = mVariant->get_IsNull() ? nullptr : face->get_VariantValue();
  mIsNull = !content || content->get_IsNull();
  return content;
}

bool ENode_Variant::get_HoldsUnsigned64() const {
  auto const* face = static_cast<I_ValueVariant const*>(mVariant->QueryInterface(kIID_ValueVariant));
  return face && !mVariant->get_IsNull() && face->get_VariantValueType() == kTypeULLong;
}

int32_t ENode_Variant::get_Long(uint32_t) {
  smart_ptr<I_Value> content = Content();
  return content ? content->get_Long() : 0;
}

int64_t ENode_Variant::get_LLong(uint32_t) {
  smart_ptr<I_Value> content = Content();
  return content ? content->get_LLong() : 0;
}

double ENode_Variant::get_Double(uint32_t) {
  smart_ptr<I_Value> content = Content();
  return content ? content->get_Double() : 0.0;
}

char16_t* ENode_Variant::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  smart_ptr<I_Value> content = Content();
  if (!content) return nullptr;
  String text = content->get_String(-1);
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_Variant::get_String(uint32_t, int32_t maxLength) {
  smart_ptr<I_Value> content = Content();
  return content ? content->get_String(maxLength) : String();
}

int32_t ENode_Variant::CalcStringLength(uint32_t) {
  smart_ptr<I_Value> content = Content();
  mStringLength = content ? static_cast<int32_t>(content->get_MaxChars()) : 0;
  return mStringLength;
}

smart_ptr<I_Value> ENode_Variant::get_Value() {
  return mVariant->Clone(true);
}

void ENode_Variant::Assign(smart_ptr<I_ENode> node) {
  smart_ptr<I_Value> value = node ? node->get_Value() : nullptr;
  // A node that keeps no value of its own is read through its variant getter.
  if (node && !value) value = node->get_Variant(0);
  mIsNull = !node || node->get_IsNull() || !value;
  if (mIsNull) {
    mVariant->put_IsNull(true);
    return;
  }
  if (value->QueryInterface(kIID_ValueVariant)) {
    mVariant = value;
    return;
  }
  auto* face = static_cast<I_ValueVariant*>(mVariant->QueryInterface(kIID_ValueVariant));
  face->put_VariantValue(smart_ptr<const I_Value>(value.get()));
}

void ENode_Variant::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Variant() ");
}

}  // namespace tqr
