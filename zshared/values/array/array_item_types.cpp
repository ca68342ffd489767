#include "zshared/values/array/array_item_types.h"

#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/raw/value_raw.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

bool IsText(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText || type == kTypeJSON;
}

}  // namespace

void CheckSupportedArrayTypes(uint32_t type) {
  const char* refused = nullptr;
  switch (type) {
    case kTypeEmpty:
      refused = "Empty-type values as Array items";
      break;
    case kTypeEnum:
    case kTypeEnum8:
    case kTypeEnum16:
      refused = "Enum-type values as Array items";
      break;
    case kTypeObjectPtr:
    case kTypeObjectsPtr:
      refused = "ObjectPtr-type values as Array items";
      break;
    case kTypeSerial32:
    case kTypeSerial64:
      refused = "Serial-type values as Array items";
      break;
    case kTypeArray:
      refused = "Array-type values as Array items";
      break;
    case kTypeCompound:
      refused = "Compound-type values as Array items";
      break;
    case kTypeUserDefined:
      refused = "UserDefined-type values as Array items";
      break;
    case 101:
      refused = "PseudoTypeSegmentNumber-type values as Array items";
      break;
    default:
      return;
  }
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, refused);
}

void CheckSupportedArraySize(uint32_t dimension) {
  if (dimension > kMaxArrayDimension) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Too big array size");
}

bool IsSameArrayBinaryRepresentationFor(uint32_t a, uint32_t b) {
  return a == b || (IsText(a) && IsText(b));
}

smart_ptr<I_Value> MakeArrayItem(uint32_t itemsType, I_Database* database, bool singleByte, bool remote) {
  smart_ptr<I_Value> item;
  switch (itemsType) {
    // No items of these; an array's own factory would also take the size
    // argument below for a database.
    case kTypeEmpty:
    case kTypeEnum:
    case kTypeObjectPtr:
    case kTypeObjectsPtr:
    case kTypeEnum8:
    case kTypeEnum16:
    case kTypeSerial32:
    case kTypeSerial64:
    case kTypeArray:
    case kTypeCompound:
    case kTypeUserDefined:
    case 101:
      return item;
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeVariant:
      item = internal::CreateValue(itemsType, internal::kValueNullable, database);
      break;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
    case kTypeJSON: {
      auto* text = new Value_string_null(0, nullptr, NatureCompare);
      text->put_IsSingleByte(singleByte);
      item = text;
      break;
    }
    case kTypePicture:
      item = new Value_picture_raw_null();
      break;
    default: {
      uint32_t zero = 0;
      item = internal::CreateValue(itemsType, internal::kValueNullable, &zero);
      break;
    }
  }
  if (item) {
    item->put_IsNull(true);
    item->put_IsRemote(remote);
  }
  return item;
}

}  // namespace tqr
