#include "zkernel/catalog/fields/field_helpers.h"

#include <unicode/uchar.h>

#include <string>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

constexpr uint32_t kLongestIndexedText = 127;

String TableName(I_FieldEx const& field) {
  I_Table const* table = field.get_TablePtr();
  return table ? table->get_Name() : String();
}

uint16_t StorageFlags(I_FieldEx const& field) {
  smart_ptr<I_FldStorage> storage = field.get_Storage();
  return storage ? storage->get_Flags() : uint16_t{0};
}

// The text of a value; empty for none or NULL.
String TextOf(I_Value const* value) {
  if (value == nullptr || value->get_IsNull()) return String();
  return value->get_String();
}

// "%word%": percent signs around at least one alphanumeric unit and nothing else.
bool IsOneWordContainsPattern(const String& text) {
  int const length = text.length();
  if (length < 3) return false;
  char16_t const* units = text.c_str();
  if (units[0] != u'%' || units[length - 1] != u'%') return false;
  for (int i = 1; i < length - 1; ++i)
    if (!u_isalnum(units[i])) return false;
  return true;
}

void MoveTo(I_FieldEx& field, uint32_t record) {
  I_Table* table = field.get_TablePtr();
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  if (tableEx != nullptr && tableEx->get_RecID() != record) tableEx->put_RecID(record);
}

}  // namespace

bool IsBinaryBlobField(I_Field const& field) {
  return field.QueryInterface(kIID_FldBlob) != nullptr && field.get_Type() != kTypeText;
}

uint32_t BuildFieldIndexIfAllowed(I_FieldEx& field) {
  if (field.get_FlagsAlwaysOFF() & kFieldFlagIndexed) {
    if (gWarningsMode.Get() != 0) {
      String text(u"Field ");
      text += TableName(field);
      text += u".";
      text += field.get_Name();
      text += u" can not be indexed.";
      LogWarning("Set indexed ignored", text.c_str(), true);
    }
    return 0;
  }
  field.get_Storage()->MakeIndexed();
  return 1;
}

void RefuseIndexOfNeverIndexedField(I_Field const& field) {
  if (!(field.get_FlagsAlwaysOFF() & kFieldFlagIndexed)) return;
  std::string const what = "Index on " + TypeKeywordOrCode(field.get_Type()) + " data";
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

uint64_t DropFieldIndexIfAny(I_FieldEx& field) {
  if (!field.get_Indexed()) return 0;
  field.get_Storage()->DropIndex();
  return 1;
}

bool CanUsePatternIndex(I_FieldEx& field, I_Index* index, I_Value const* pattern, bool explicitData) {
  if (explicitData || index == nullptr) return false;
  if (StorageFlags(field) & kFldIndexByWords) {
    String const text = TextOf(pattern);
    return IsOneWordContainsPattern(text) && index->get_WordCount(text) == 1;
  }
  return field.get_MaxLength() <= kLongestIndexedText;
}

bool CanUseFieldIndex(I_FieldEx& field, I_Index* index, I_Value const* value, uint32_t searchFlags,
                      char const* operation, bool explicitData) {
  if (explicitData || index == nullptr) return false;
  uint16_t const flags = StorageFlags(field);
  bool const byWords = (flags & kFldIndexByWords) != 0;
  if ((flags & kFldHashIndex) && (searchFlags & kSearchFlagNotHashed)) return false;
  if (searchFlags & kSearchFlagShortValuesOnly) {
    if (field.get_MaxLength() > kLongestIndexedText) return false;
  } else if (field.get_MaxLength() > kLongestIndexedText && !byWords) {
    // A long text is keyed by its first units only: a longer value cannot be found.
    if (value == nullptr || value->get_Length() > kLongestIndexedText) return false;
  }
  if (searchFlags & kSearchFlagNotByWords) return !byWords;
  if (byWords && gWarningsMode.Get() != 0) {
    bool const several = value == nullptr || value->get_IsNull() || index->get_WordCount(TextOf(value)) > 1;
    if (several) {
      String text(operation ? operation : "");
      text += u" ";
      text += TableName(field);
      text += u"::";
      text += field.get_Name();
      LogWarning("Multiple/NULL words Index-By_Words search", text.c_str(), true);
    }
  }
  return true;
}

uint32_t EffectiveValueType(I_FieldEx& field, uint32_t record) {
  uint32_t const type = field.get_Type();
  if (type != kTypeVariant) return type;
  MoveTo(field, record);
  smart_ptr<I_Value> value = field.get_Value();
  if (!value || value->get_IsNull()) return kTypeVariant;
  auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
  smart_ptr<I_Value> held = variant ? variant->get_VariantValue() : nullptr;
  return held && !held->get_IsNull() ? held->get_Type() : kTypeVariant;
}

uint32_t ValueDataSize(I_FieldEx& field, uint32_t record) {
  MoveTo(field, record);
  uint32_t const type = field.get_Type();
  switch (type) {
    case kTypeBLOB:
    case kTypePicture:
    case kTypeSound:
    case kTypeMovie: {
      auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(kIID_FldBlob));
      return blob ? blob->get_DataSize() : 0;
    }
    case kTypeVariant: {
      smart_ptr<I_Value> value = field.get_Value();
      if (!value || value->get_IsNull()) return 0;
      auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
      smart_ptr<I_Value> held = variant ? variant->get_VariantValue() : nullptr;
      return held && !held->get_IsNull() ? held->get_ByteLength() : 0;
    }
    case kTypeArray: {
      smart_ptr<I_Value> value = field.get_Value();
      if (!value || value->get_IsNull()) return 0;
      auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
      if (array == nullptr) return 0;
      uint32_t size = 0;
      for (uint32_t i = 1; i <= array->get_DimSize(); ++i) {
        smart_ptr<I_Value> item = array->get_ValueAt(i);
        if (item && !item->get_IsNull()) size += item->get_ByteLength();
      }
      return size;
    }
    default: {
      smart_ptr<I_Value> value = field.get_Value();
      return value ? value->get_ByteLength() : 0;
    }
  }
}

}  // namespace tqr
