#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"

#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

constexpr uint32_t kRoom = 10;

smart_ptr<ArrayOfStrings> CopyOf(ArrayOfStrings const* source) {
  if (!source) return nullptr;
  smart_ptr<ArrayOfStrings> copy(new ArrayOfStrings(source->get_Capacity()));
  for (uint32_t i = 1; i <= source->get_Count(); ++i) copy->Append(source->get_ItemAt(i));
  return copy;
}

String Joined(ArrayOfStrings const& values) {
  String text;
  for (uint32_t i = 1; i <= values.get_Count(); ++i) {
    if (i > 1) text += String(u", ");
    text += values.get_ItemAt(i);
  }
  return text;
}

std::string Decimal(uint64_t number) {
  return std::to_string(number);
}

// The sizes every kind of definition prints, each only when set.
void PrintSizes(I_OStream& stream, ENode_TypeDef const& definition) {
  PrintNodeValueIfSet(stream, definition.mLength, "mLength");
  PrintNodeValueIfSet(stream, definition.mPrecision, "mPrecision");
  PrintNodeValueIfSet(stream, definition.mScale, "mScale");
  PrintNodeValueIfSet(stream, definition.mTimeZone, "mTimeZone");
  PrintNodeValueIfSet(stream, definition.mArrayItemsCount, "mArrayItemsCount");
}

}  // namespace

ENode_TypeDef::ENode_TypeDef(ENode_TypeDef const& other)
    : I_Unknown(other),
      ENode(other),
      mDataType(other.mDataType),
      mTypeText(other.mTypeText),
      mLength(other.mLength),
      mPrecision(other.mPrecision),
      mScale(other.mScale),
      mTimeZone(other.mTimeZone),
      mArrayItemsCount(other.mArrayItemsCount),
      mUserTypeName(other.mUserTypeName),
      mEnumSize(other.mEnumSize),
      mDefaultValues(CopyOf(other.mDefaultValues.get())),
      mLocaleNames(CopyOf(other.mLocaleNames.get())) {
  if (other.mAttributes) CloneAttributes(*other.mAttributes);
  if (other.mLocalizedValues) {
    mLocalizedValues =
        smart_ptr<ArrayOfStringArrays>(new ArrayOfStringArrays(other.mLocalizedValues->get_Capacity()));
    for (uint32_t i = 1; i <= other.mLocalizedValues->get_Count(); ++i)
      mLocalizedValues->AddItem(CopyOf(other.mLocalizedValues->get_ItemAt(i).get()));
  }
}

void ENode_TypeDef::CloneAttributes(ArrayOfTypeDefs const& source) {
  // Attributes, and their array, reached twice in one pass are cloned once.
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass const pass(registries);
  if (I_Unknown* known = registries.get_General().Find(&source)) {
    mAttributes = dynamic_cast<ArrayOfTypeDefs*>(known);
    if (!mAttributes) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "an attribute list's clone is of another class");
    return;
  }
  mAttributes = smart_ptr<ArrayOfTypeDefs>(new ArrayOfTypeDefs(source.get_Capacity()));
  registries.get_General().Register(&source, mAttributes.get());
  for (uint32_t i = 1; i <= source.get_Count(); ++i) {
    smart_ptr<ENode_TypeDef> attribute;
    registries.CloneENode(attribute, source.get_ItemAt(i).get());
    mAttributes->AddItem(std::move(attribute));
  }
}

smart_ptr<I_Node> ENode_TypeDef::Clone() const {
  return smart_ptr<I_Node>(new ENode_TypeDef(*this));
}

void ENode_TypeDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "ENode_TypeDef");
  if (mUserTypeName.length() == 0) {
    PrintNodeText(stream, "PRDEFINED_TYPE");
    PrintNodeValue(stream, mDataType, "DataType");
    stream.IndentRight();
    PrintNodeText(stream, mTypeText);
    PrintSizes(stream, *this);
    stream.IndentLeft();
    return;
  }
  if (mEnumSize != 0) {
    PrintNodeText(stream, "TYPE ENUM");
    stream.IndentRight();
    if (mDefaultValues) PrintNodeText(stream, Joined(*mDefaultValues));
    PrintNodeText(stream, Decimal(mEnumSize).c_str());
    stream.IndentLeft();
    return;
  }
  PrintNodeText(stream, "USER_TYPE OR ATTRIBUTE of USER_TYPE");
  PrintNodeText(stream, mUserTypeName);
  PrintNodeValue(stream, mDataType, "DataType");
  PrintSizes(stream, *this);
  if (mAttributeDefault) {
    if (auto* node = static_cast<I_Node*>(mAttributeDefault->QueryInterface(I_Node::kInterfaceId)))
      node->Print(stream);
  }
  if (!mAttributes) return;
  for (uint32_t i = 1; i <= mAttributes->get_Count(); ++i) {
    stream.IndentRight();
    if (ENode_TypeDef* attribute = mAttributes->get_ItemAt(i).get()) attribute->Print(stream);
    PrintNodeText(stream, "\n");
    stream.IndentLeft();
  }
}

smart_ptr<I_ENode> ENode_TypeDef::Preprocess_alg(Environment* environment) {
  if (mDataType != kUserDefinedDataType) return nullptr;
  // A user type is looked up in the statement's database; without one it
  // cannot be prepared, and is refused rather than left unresolved.
  if (!environment || !environment->get_Database())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Preparing a user-defined type without a database");
  ResolveUserType(environment->get_Database());
  return nullptr;
}

void ENode_TypeDef::ResolveUserType(I_Database* database) {
  if (mDataType != kUserDefinedDataType) return;
  auto* ex =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  mUserType = ex ? ex->get_Type(mUserTypeName) : nullptr;
  auto const* type = dynamic_cast<Type_Imp const*>(mUserType.get());
  if (!type || type->get_Category() != vcEnumeratedType)
    throw xTypeError(ERR_TYPE_NOT_FOUND, mUserTypeName.c_str());
  auto* enumeration =
      static_cast<I_Type_Enumerated*>(mUserType->QueryInterface(I_Type_Enumerated::kInterfaceId));
  uint16_t const size = enumeration ? enumeration->get_MaxIdentCount() : 0;
  if (size == kEnum8Size)
    mDataType = kTypeEnum8;
  else if (size == kEnum16Size)
    mDataType = kTypeEnum16;
  else
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
}

void ENode_TypeDef::AddAttribute(smart_ptr<ENode_TypeDef> attribute) {
  if (!mAttributes) mAttributes = smart_ptr<ArrayOfTypeDefs>(new ArrayOfTypeDefs(kRoom));
  mAttributes->AddItem(std::move(attribute));
}

void ENode_TypeDef::AddEnumValues(String const& localeName, smart_ptr<ArrayOfStrings> values) {
  if (localeName.length() == 0) {
    mDefaultValues = std::move(values);
    return;
  }
  if (mLocaleNames && mLocaleNames->FindIndex(localeName) != 0)
    throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, localeName.c_str(), mUserTypeName.c_str());
  if (!mLocaleNames) {
    mLocaleNames = smart_ptr<ArrayOfStrings>(new ArrayOfStrings(kRoom));
    mLocalizedValues = smart_ptr<ArrayOfStringArrays>(new ArrayOfStringArrays(kRoom));
  }
  mLocaleNames->Append(localeName);
  mLocalizedValues->AddItem(std::move(values));
}

void ENode_TypeDef::CheckEnumValues(ArrayOfStrings const& values) const {
  for (uint32_t i = 1; i <= values.get_Count(); ++i) {
    String const& value = values.get_ItemAt(i);
    if (!IsValidIdentifierName(value))
      throw xValueError(ERR_ENUM_VALUE_INVALID, value.c_str(), mUserTypeName.c_str());
    for (uint32_t earlier = 1; earlier < i; ++earlier)
      if (values.get_ItemAt(earlier) == value)
        throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, value.c_str());
  }
}

void ENode_TypeDef::CheckEnum() const {
  if (!mDefaultValues) return;
  if (mEnumSize != kEnum8Size && mEnumSize != kEnum16Size)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
  uint32_t const count = mDefaultValues->get_Count();
  if (count > mEnumSize)
    throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mUserTypeName.c_str(), DecimalText(mEnumSize).c_str(),
                     DecimalText(count).c_str());
  CheckEnumValues(*mDefaultValues);
  if (!mLocaleNames) return;
  for (uint32_t i = 1; i <= mLocaleNames->get_Count(); ++i) {
    ArrayOfStrings const* localized = mLocalizedValues->get_ItemAt(i).get();
    if (!localized || localized->get_Count() != count)
      throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, mUserTypeName.c_str(),
                       mLocaleNames->get_ItemAt(i).c_str(), DecimalText(count).c_str());
    CheckEnumValues(*localized);
  }
}

}  // namespace tqr
