#include "zkernel/maintenance/exchange/text_format.h"

#include <string_view>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace {

constexpr char16_t kQuote = u'"';

smart_ptr<I_Property> PropertyOf(I_PropertyContainer const* properties, char16_t const* name) {
  return properties ? properties->get_Property(name) : nullptr;
}

// The text of a string property; absent (or not a string) gives null.
smart_ptr<I_Property> StringProperty(I_PropertyContainer const* properties, char16_t const* name) {
  smart_ptr<I_Property> property = PropertyOf(properties, name);
  return property && property->get_Type() == kPropString ? property : nullptr;
}

void CheckDelimiters(String const& field, String const& record) {
  auto bad = [](String const& delimiter) {
    std::u16string_view const text(delimiter.c_str(), delimiter.length());
    return text.size() > kMaxDelimiterLength || text.find(kQuote) != text.npos;
  };
  if (bad(field) || bad(record) || field == record)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER,
                       "Text exchange: delimiters must differ, hold no double quote and be at most 32 long.");
}

I_FldBlob* BlobFace(I_Field& field) {
  return static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
}

}  // namespace

TextOptions ReadTextOptions(I_PropertyContainer const* properties, bool forWriting) {
  TextOptions options;
  smart_ptr<I_Property> field = StringProperty(properties, u"FieldDelimiter");
  options.mFieldDelimiter = field && !field->get_String().isEmpty() ? field->get_String() : String(u",");
  smart_ptr<I_Property> record = StringProperty(properties, u"RecordDelimiter");
  options.mRecordDelimiterGiven = record && !record->get_String().isEmpty();
  if (options.mRecordDelimiterGiven)
    options.mRecordDelimiter = record->get_String();
  else
    // A given but empty record delimiter means a line feed.
    options.mRecordDelimiter = String(forWriting && !record ? u"\r\n" : u"\n");
  if (smart_ptr<I_Property> encoding = StringProperty(properties, u"Encoding"))
    options.mEncoding = encoding->get_String();
  smart_ptr<I_Property> header = PropertyOf(properties, u"HasColumnHeader");
  options.mHeader = header && header->get_Type() == kPropBoolean && header->get_Boolean();
  if (smart_ptr<I_Property> max = PropertyOf(properties, u"MaxRecordsToImport");
      max && max->get_Type() == kPropLong && max->get_Long() > 0 && max->get_Long() <= INT32_MAX)
    options.mMaxRecords = static_cast<int32_t>(max->get_Long());
  CheckDelimiters(options.mFieldDelimiter, options.mRecordDelimiter);
  return options;
}

bool IsTextField(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

// Their text form does not read back: a JSONB field's value is the
// reference of its data, a Variant's the bytes of its payload's type and
// binary form, an Array's its stored form. The BLOB family (JSONB too)
// keeps its bytes behind its own face.
bool IsBinaryField(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypeBLOB || type == kTypePicture ||
         type == kTypeSound || type == kTypeMovie || type == kTypeJSONB || type == kTypeVariant ||
         type == kTypeArray;
}

bool BinaryText(I_Field& field, std::u16string& text) {
  std::string bytes;
  if (I_FldBlob* blob = BlobFace(field)) {
    if (field.get_IsNull()) return false;
    bytes.resize(blob->get_DataSize());
    bytes.resize(blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
  } else {
    smart_ptr<I_Value> value = field.get_Value();
    if (!value || value->get_IsNull()) return false;
    bytes.assign(value->begin(), value->end());
  }
  static char const kDigits[] = "0123456789abcdef";
  text.clear();
  text.reserve(2 * bytes.size());
  for (unsigned char byte : bytes) {
    text += static_cast<char16_t>(kDigits[byte >> 4]);
    text += static_cast<char16_t>(kDigits[byte & 0xF]);
  }
  return true;
}

void PutBinaryText(I_Field& field, I_Value& value, std::u16string const& text) {
  auto digit = [&](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, field.get_Name().c_str());
  };
  if (text.size() % 2) throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, field.get_Name().c_str());
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2)
    bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  if (I_FldBlob* blob = BlobFace(field)) {
    blob->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return;
  }
  auto* const array = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
  uint32_t const itemsType = array ? array->get_ItemsType() : 0;
  uint32_t const dimension = array ? array->get_DimSize() : 0;
  value.put_String(bytes.data(), bytes.data() + bytes.size());
  // Bytes from outside must make a Variant payload, or an array of the
  // field's items and size, that the value can give back.
  if (auto* variant = static_cast<I_ValueVariant*>(value.QueryInterface(kIID_ValueVariant)))
    variant->get_VariantValue();
  if (array && (array->get_ItemsType() != itemsType || array->get_DimSize() != dimension))
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, field.get_Name().c_str());
}

}  // namespace tqr
