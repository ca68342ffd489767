#include "zkernel/sql/expressions/constants/value_to_enode.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/enums/value_enum.h"

namespace tqr {
namespace {

std::string TypeName(uint32_t code) {
  char const* name = GetInternalTypeCodeString(code);
  return name ? name : "";
}

[[noreturn]] void ThrowUnsupported(char const* what, uint32_t code) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string(what) + TypeName(code) + " type");
}

// The enumeration of an Enum8 or Enum16 constant: the one given, the
// declared one, or the one the value knows.
smart_ptr<I_Type_Enumerated> EnumTypeFor(I_Value const* value, DeclaredType const* declared,
                                         smart_ptr<I_Type> const& enumType, uint32_t code) {
  for (I_Type const* type : {enumType.get(), declared ? declared->userType.get() : nullptr}) {
    if (type == nullptr) continue;
    auto* enumerated = static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId));
    if (enumerated) return enumerated;
  }
  if (value) {
    smart_ptr<I_Type_Enumerated> own;
    if (code == kTypeEnum8) {
      if (auto* enum8 = dynamic_cast<Value_enum8 const*>(value)) own = enum8->get_EnumType();
    } else if (auto* enum16 = dynamic_cast<Value_enum16 const*>(value)) {
      own = enum16->get_EnumType();
    }
    if (own) return own;
  }
  ThrowUnsupported("Getting type info from value of ", code);
}

smart_ptr<I_ENode> MakeArray(I_Value const* value, DeclaredType const* declared) {
  smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
  if (value == nullptr) {
    const uint32_t count = declared ? declared->arraySize : 0;
    for (uint32_t i = 1; i <= count; ++i) {
      smart_ptr<I_ENode> element = MakeENodeFromValue(nullptr, declared, nullptr, declared->typeCode);
      if (!element) ThrowUnsupported("Getting expression from value of ", declared->typeCode);
      element->SetNull();
      array->AddElement(element);
    }
    return array;
  }
  auto* items = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
  if (value->get_IsNull() || items == nullptr) {
    array->SetNull();
    return array;
  }
  const uint32_t count = items->get_DimSize();
  const uint32_t itemType = items->get_ItemsType();
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Value> item = items->get_ValueAt(i);
    // A missing item still has a place: an empty constant of the items' type.
    smart_ptr<I_ENode> element =
        MakeENodeFromValue(item && !item->get_IsNull() ? item : nullptr, declared, nullptr, itemType);
    if (!element) ThrowUnsupported("Getting expression from value of ", itemType);
    if (!item || item->get_IsNull()) element->SetNull();
    array->AddElement(element);
  }
  return array;
}

}  // namespace

smart_ptr<I_ENode> MakeENodeFromValue(smart_ptr<I_Value> value, DeclaredType const* declared,
                                      smart_ptr<I_Type> enumType, uint32_t typeCode) {
  I_Value const* v = value.get();
  switch (typeCode) {
    case kTypeBoolean:
      return new ENode_Bool(v ? static_cast<uint8_t>(v->get_Boolean()) : 0);
    // A byte is unsigned, as its column holds it: read as a signed one, 255
    // came back as -1.
    case kTypeByte:
      return new ENode_Byte(v ? v->get_Byte() : 0);
    case kTypeShort:
      return new ENode_Short(v ? v->get_Short() : 0);
    case kTypeUShort:
      return new ENode_UShort(v ? v->get_UShort() : 0u);
    case kTypeMedium:
      return new ENode_Medium(v ? v->get_Medium() : 0);
    case kTypeUMedium:
      return new ENode_UMedium(v ? v->get_ULong() : 0u);
    case kTypeLong:
      return new ENode_Long(v ? v->get_Long() : 0);
    case kTypeULong:
      return new ENode_ULong(v ? v->get_ULong() : 0u);
    case kTypeLLong:
      return new ENode_LLong(v ? v->get_LLong() : 0);
    case kTypeULLong:
      return new ENode_ULLong(v ? v->get_ULLong() : 0u);
    case kTypeFloat:
      return new ENode_Double(v ? static_cast<double>(v->get_Float()) : 0.0);
    case kTypeDouble:
    case kTypeDecimal:
      return new ENode_Double(v ? v->get_Double() : 0.0);
    case kTypeLDouble:
      return nullptr;
    case kTypeDate:
      return v ? new ENode_Date(*v) : new ENode_Date(String());
    case kTypeTime:
      return v ? new ENode_Time(*v) : new ENode_Time(String());
    case kTypeDateTime:
      return v ? new ENode_DateTime(*v) : new ENode_DateTime(String());
    case kTypeString:
    case kTypeText:
    case kTypeVarChar:
      if (v) return new ENode_Str(v->get_String(-1));
      return new ENode_Str(
          static_cast<int32_t>(std::min<uint32_t>(declared ? declared->length : 0, INT32_MAX)));
    case kTypeRecID:
    case kTypeObjectPtr:
      return new ENode_Int(v ? static_cast<int64_t>(v->get_ULong()) : 0);
    case kTypeOID:
    case kTypeObjectsPtr:
      return new ENode_Int(v ? v->get_LLong() : 0);
    case kTypeTimeStamp:
      return new ENode_DateTime(v ? v->get_String(-1) : String());
    case kTypeEnum8:
    case kTypeEnum16: {
      smart_ptr<I_Type_Enumerated> type = EnumTypeFor(v, declared, enumType, typeCode);
      return new ENode_Enum(type, v ? static_cast<uint16_t>(v->get_ULong()) : 0);
    }
    case kTypeMoney:
      return ENode_Money::OfAmount(v ? AmountInValue(*v) : 0).get();
    case kTypeVariant: {
      bool offersVariant = v && v->QueryInterface(kIID_ValueVariant) != nullptr;
      return new ENode_Variant(offersVariant ? value : nullptr);
    }
    case kTypeArray:
      return MakeArray(v, declared);
    default:
      ThrowUnsupported("Getting expression from value of ", typeCode);
  }
}

smart_ptr<I_ENode> ValueToENode(smart_ptr<I_Value> value) {
  const uint32_t code = value->get_Type();
  smart_ptr<I_Type> enumType;
  if (code == kTypeEnum8 || code == kTypeEnum16) {
    smart_ptr<I_Type_Enumerated> own = EnumTypeFor(value.get(), nullptr, nullptr, code);
    enumType = static_cast<I_Type*>(own->QueryInterface(I_Type::kInterfaceId));
    // A type that offers no I_Type face is still the value's own type.
    if (!enumType) return new ENode_Enum(own, static_cast<uint16_t>(value->get_ULong()));
  }
  return MakeENodeFromValue(std::move(value), nullptr, enumType, code);
}

smart_ptr<I_ENode> TypeDefToENode(DeclaredType const& declared) {
  const uint32_t code = declared.arraySize != 0 ? kTypeArray : declared.typeCode;
  return MakeENodeFromValue(nullptr, &declared, nullptr, code);
}

smart_ptr<ENode_Array> MakeArrayNodeFromValue(I_Value const& value) {
  auto* items = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
  if (items == nullptr || value.get_IsNull()) return smart_ptr<ENode_Array>(new ENode_Array());
  smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
  for (uint32_t i = 1; i <= items->get_DimSize(); ++i)
    array->AddElement(MakeConstNodeFromValue(items->get_ValueAt(i)));
  return array;
}

smart_ptr<I_ENode> MakeHeldBytesNode(I_Value const& value) {
  std::string hex;
  hex.reserve(size_t{value.get_ByteLength()} * 2);
  for (uint32_t i = 0; i < value.get_ByteLength(); ++i) hex += sHex[static_cast<uint8_t>(value.begin()[i])];
  return new ENode_HeldBytes(std::move(hex));
}

smart_ptr<I_ENode> MakeConstNodeFromValue(smart_ptr<I_Value> value) {
  if (!value || value->get_IsNull()) return new ENode_Null();
  switch (value->get_Type()) {
    case kTypeFixedBinary:
    case kTypeVarBinary:
    case kTypePicture: {
      std::string hex;
      for (uint32_t i = 0; i < value->get_ByteLength(); ++i)
        hex += sHex[static_cast<uint8_t>(value->begin()[i])];
      if (value->get_Type() == kTypePicture) return new ENode_BlobPicture(std::move(hex));
      return new ENode_FixedBinary(std::move(hex));
    }
    case kTypeVariant: {
      auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
      return MakeConstNodeFromValue(variant ? variant->get_VariantValue() : nullptr);
    }
    default:
      return ValueToENode(std::move(value));
  }
}

}  // namespace tqr
