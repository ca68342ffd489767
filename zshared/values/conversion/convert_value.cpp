#include "zshared/values/conversion/convert_value.h"

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

// The variant's content converted into the target; false when it holds none.
// A content that fails to convert is a failed conversion, not an error.
bool ConvertVariantContent(const I_Value& source, uint32_t targetType, I_Value* target) {
  const auto* variant = static_cast<const I_ValueVariant*>(source.QueryInterface(kIID_I_ValueVariant));
  if (!variant) return false;
  try {
    const smart_ptr<I_Value> content = variant->get_VariantValue();
    if (!content) return false;
    return ConvertValue(content->get_Type(), targetType, content.get(), target);
  } catch (...) {
    // By contract the conversion fails instead, and the caller
    // reports that as it reports any pair that does not convert.
    return false;
  }
}

// The creation argument of a value made to receive the source: the source's
// text or byte length, or its widest text, sizes a string or binary target.
void* CreationArgument(const I_Value& source, uint32_t targetType, uint32_t& length) {
  switch (targetType) {
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeVariant:
    case kTypeArray:
      return nullptr;
    default:
      break;
  }
  switch (source.get_Category()) {
    case VALUE_CATEGORY::String:
    case VALUE_CATEGORY::Binary:
      length = source.get_Length();
      return &length;
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
    case VALUE_CATEGORY::Variant:
      return nullptr;
    default:
      length = source.get_MaxChars();
      return &length;
  }
}

}  // namespace

bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target) {
  if (!source || !target) return false;
  if (sourceType == kTypeVariant) return ConvertVariantContent(*source, targetType, target);
  if (targetType == kTypeVariant) {
    auto* variant = static_cast<I_ValueVariant*>(target->QueryInterface(kIID_I_ValueVariant));
    if (!variant) return false;
    variant->put_VariantValue(smart_ptr<const I_Value>(source));
    return true;
  }
  const ValueConverter converter = get_Convertor(sourceType, targetType);
  if (!converter) return false;
  converter(source, target);
  return true;
}

void AssignAsGiven(I_Value& target, const I_Value& source) {
  target.Assign(source);
  if (target.get_IsNull() && !source.get_IsNull()) target.put_IsNull(false);
}

bool ConvertValue(const I_Value* source, I_Value* target) {
  if (!source || !target) return false;
  return ConvertValue(source->get_Type(), target->get_Type(), source, target);
}

smart_ptr<I_Value> ConvertValue(const I_Value& source, uint32_t targetType) {
  uint32_t length = 0;
  void* argument = CreationArgument(source, targetType, length);
  const bool isNull = source.get_IsNull();
  const bool remote = source.get_IsRemote();
  smart_ptr<I_Value> result(
      internal::CreateValue(targetType, isNull ? internal::kValueNullable : 0, argument, nullptr, remote));
  if (!result) return result;
  if (remote) result->put_IsRemote(true);
  // The requested code chooses the cell: a code whose factory stands in
  // with another class (a picture's placeholder) takes no content.
  if (!isNull && ConvertValue(source.get_Type(), targetType, &source, result.get()))
    result->put_IsNull(false);
  return result;
}

smart_ptr<I_Value> ConvertValue(const I_Value& source, smart_ptr<I_Type_Enumerated> type) {
  const bool isNull = source.get_IsNull();
  smart_ptr<I_Value> result(internal::CreateValue_Enum(std::move(type), isNull ? internal::kValueNullable : 0,
                                                       source.get_IsRemote()));
  if (!result || isNull) return result;
  if (!ConvertValue(source.get_Type(), result->get_Type(), &source, result.get())) return nullptr;
  result->put_IsNull(false);
  return result;
}

void ThrowNotConvertible(uint32_t sourceType, uint32_t targetType) {
  const String from = TypeCode2String(sourceType);
  const String to = TypeCode2String(targetType);
  throw xValueError(ERR_VALUE_INVALID, from.c_str(), to.c_str());
}

void ThrowNotConvertible(const I_Value& source, const I_Value& target) {
  ThrowNotConvertible(source.get_Type(), target.get_Type());
}

}  // namespace tqr
