#include "zkernel/catalog/fields/field_factory.h"

#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_boolean.h"
#include "zkernel/catalog/fields/fld_date.h"
#include "zkernel/catalog/fields/fld_enum.h"
#include "zkernel/catalog/fields/fld_fixed_binary.h"
#include "zkernel/catalog/fields/fld_json.h"
#include "zkernel/catalog/fields/fld_numeric.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/fld_picture.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_text.h"
#include "zkernel/catalog/fields/fld_time.h"
#include "zkernel/catalog/fields/fld_var_binary.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zkernel/catalog/fields/pseudo_fields.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/core/type_names.h"

namespace tqr {
namespace {

constexpr int kMaxNameLength = 128;
// Segment size of the chains of the BLOB family.
constexpr uint32_t kBlobSegmentSize = 1024;

[[noreturn]] void ThrowWrongType(const String& name, uint32_t type) {
  throw xFieldError(ERR_FIELD_WRONG_TYPE, name.c_str(), TypeCode2String(type, "en_US").c_str());
}

smart_ptr<I_Property> Find(I_PropertyContainer* properties, const char16_t* name) {
  return properties ? properties->get_Property(name) : nullptr;
}

bool IsIdentityType(uint32_t type) {
  return type >= kTypeMedium && type <= kTypeULLong;
}

// The caller's properties are left as they are: an identity field gets its
// method in a container of its own.
smart_ptr<I_PropertyContainer> WithRecordIdMethod(const String& name, I_PropertyContainer* properties) {
  smart_ptr<I_PropertyContainer> result(new PropertyContainer());
  if (properties) {
    if (properties->get_Property(u"METHOD_TEXT") || properties->get_Property(u"METHOD_TREE"))
      throw xFieldError(ERR_FIELD_CANT_BE_METHOD, name.c_str());
    for (uint32_t position = 1; position <= properties->get_Count(); ++position)
      result->Add(properties->get_Property(position));
  }
  result->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"RecID")));
  return result;
}

void CheckEnumType(const String& name, uint32_t type, I_PropertyContainer* properties) {
  smart_ptr<I_Property> property = Find(properties, u"EnumType");
  smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
  auto* enumType =
      object ? static_cast<I_Type_Enumerated*>(object->QueryInterface(I_Type_Enumerated::kInterfaceId))
             : nullptr;
  if (!enumType) throw xTypeError(ERR_TYPE_NOT_FOUND, "");
  const uint16_t limit = enumType->get_MaxIdentCount();
  if ((type == kTypeEnum16 && limit == 255) || (type == kTypeEnum8 && limit == 65535))
    ThrowWrongType(name, type);
}

void CheckArrayProperties(I_PropertyContainer* properties) {
  smart_ptr<I_Property> itemType = Find(properties, u"arrayitemtype");
  if (!itemType) throw xTypeError(ERR_TYPE_NOT_FOUND, "");
  CheckSupportedArrayTypes(static_cast<uint32_t>(itemType->get_Long()));
  smart_ptr<I_Property> itemCount = Find(properties, u"arrayitemcount");
  if (!itemCount) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Zero ArrayItemCount");
  CheckSupportedArraySize(static_cast<uint32_t>(itemCount->get_Long()));
}

// The code point that starts the name.
int32_t FirstCodePoint(const String& name) {
  const char16_t lead = name[0];
  if (lead >= 0xD800 && lead <= 0xDBFF && name.length() > 1) {
    const char16_t trail = name[1];
    if (trail >= 0xDC00 && trail <= 0xDFFF) return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
  }
  return lead;
}

}  // namespace

bool IsValidSchemaName(const String& name) {
  if (name.isEmpty() || name.length() > kMaxNameLength) return false;
  const int32_t first = FirstCodePoint(name);
  if (first == u'_') return true;
  if (pzu_isalpha && pzu_isalpha(first)) return true;
  if (pzu_isdigit && pzu_isdigit(first)) return true;
  // Without the character classes installed, ASCII letters and digits still count.
  return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') ||
         (first >= u'0' && first <= u'9');
}

smart_ptr<Field_Imp> CreateFieldByType(const String& name, uint32_t type) {
  if (!IsValidSchemaName(name)) throw xFieldError(ERR_FIELD_BAD_NAME, name.c_str());
  Field_Imp* field = nullptr;
  switch (type) {
    case kTypeBoolean:
      field = new ZBoolean(name);
      break;
    case kTypeByte:
      field = new ZByte(name);
      break;
    case kTypeShort:
    case kTypeUShort:
      field = new ZField_Numeric_imp(name);
      break;
    case kTypeMedium:
      field = new ZMedium(name);
      break;
    case kTypeUMedium:
      field = new ZUMedium(name);
      break;
    case kTypeLong:
      field = new ZLong(name);
      break;
    case kTypeULong:
      field = new ZULong(name);
      break;
    case kTypeLLong:
      field = new ZLLong(name);
      break;
    case kTypeULLong:
      field = new ZULLong(name);
      break;
    case kTypeFloat:
      field = new ZFloat(name);
      break;
    // A decimal field is a double field.
    case kTypeDouble:
    case kTypeDecimal:
      field = new ZDouble(name);
      break;
    case kTypeDate:
      field = new ZDate(name);
      break;
    case kTypeTime:
      field = new ZTime(name);
      break;
    case kTypeDateTime:
      field = new ZDateTime(name);
      break;
    case kTypeString:
      field = new ZString(name, ZString::kDefaultMaxLength);
      break;
    case kTypeVarChar:
      field = new ZVarChar(name, ZVarChar::kMaxVarCharLength);
      break;
    case kTypeFixedBinary:
      field = new ZFixedBinary(name);
      break;
    case kTypeVarBinary:
      field = new ZVarBinary(name);
      break;
    case kTypeBLOB:
      field = new ZBlob(name, kBlobSegmentSize);
      break;
    case kTypeRecID:
      field = new ZRecID(name);
      break;
    case kTypeOID:
      field = new ZOID(name);
      break;
    case kTypeEnum8:
      field = new ZEnum8(name);
      break;
    case kTypeEnum16:
      field = new ZEnum16(name);
      break;
    case kTypeMoney:
      field = new ZMoney(name);
      break;
    case kTypeJSONB:
      field = new ZJSONB(name, kBlobSegmentSize);
      break;
    case kTypeObjectPtr:
      field = new ZObjectPtr(name);
      break;
    case kTypeVariant:
      field = new ZVariant(name);
      break;
    case kTypeArray:
      field = new ZArray(name);
      break;
    case kTypeText:
      field = new ZText(name);
      break;
    case kTypePicture:
      field = new ZPicture(name, kBlobSegmentSize);
      break;
    case kTypeJSON:
      field = new ZJSON(name);
      break;
    default:
      ThrowWrongType(name, type);
  }
  return smart_ptr<Field_Imp>(field);
}

smart_ptr<I_Field> CreateFieldFromProperties(const String& name, uint32_t type, uint16_t flags,
                                             smart_ptr<I_PropertyContainer> properties, I_Table* table) {
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  if (!tableEx) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, name.c_str());
  tableEx->CheckFieldNameIsUnique(name);
  if (flags & kFieldFlagIdentity) {
    if (!IsIdentityType(type)) ThrowWrongType(name, type);
    properties = WithRecordIdMethod(name, properties.get());
  }
  if (type == kTypeEnum8 || type == kTypeEnum16) CheckEnumType(name, type, properties.get());
  if (type == kTypeArray) CheckArrayProperties(properties.get());

  smart_ptr<Field_Imp> field = CreateFieldByType(name, type);
  tableEx->RegisterField(smart_ptr<I_Field>(field.get()));
  try {
    field->FinishCreate(table, type, flags, properties);
  } catch (...) {
    // A field that could not be completed leaves neither the list nor the buffer holding it.
    tableEx->UnregisterField(field.get());
    if (Record_Imp* record = tableEx->get_Record()) record->RemoveField(field.get());
    throw;
  }
  return smart_ptr<I_Field>(field.get());
}

smart_ptr<I_Field> CreateFieldCopy(I_Field* source, I_Table* table) {
  if (!source) return nullptr;
  // A VarChar field answers the type of its String values, but its column is
  // read by the VarChar class alone. Only a String field is asked: a cast
  // that fails searches the whole class tree, for every column of a result.
  uint32_t type = source->get_Type();
  if (type == kTypeString && dynamic_cast<ZVarChar*>(source)) type = kTypeVarChar;
  if (type == kTypeRecID || type == kTypeObjectPtr)
    type = kTypeULong;
  else if (type == kTypeOID)
    type = kTypeLLong;
  smart_ptr<Field_Imp> field = CreateFieldByType(source->get_Name(), type);
  field->InitCloned(source, table);
  return smart_ptr<I_Field>(field.get());
}

}  // namespace tqr
