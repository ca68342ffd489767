// Typed helpers over I_Table::CreateField: each builds the option bag its
// field type reads (named properties) and creates the field. Flags pass
// through unchanged; a method text counts when it is neither null nor empty.
// Errors of CreateField reach the caller.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

using FieldPtr = smart_ptr<I_Field>;
using TablePtr = smart_ptr<I_Table>;

FieldPtr CreateNumericField(TablePtr table, const String& name, uint32_t typeCode, uint16_t flags = 0,
                            const String& methodText = String());
FieldPtr CreateFloatField(TablePtr table, const String& name, uint16_t flags = 0,
                          const String& methodText = String(), uint16_t precision = 0, uint16_t scale = 0);
FieldPtr CreateDoubleField(TablePtr table, const String& name, uint16_t flags = 0,
                           const String& methodText = String(), uint16_t precision = 0, uint16_t scale = 0);
FieldPtr CreateStringField(TablePtr table, const String& name, uint32_t maxLength, uint16_t flags = 0,
                           const String& methodText = String());
FieldPtr CreateVarCharField(TablePtr table, const String& name, uint32_t maxLength, uint16_t flags = 0,
                            const String& methodText = String());
FieldPtr CreateVarBinaryField(TablePtr table, const String& name, uint32_t maxLength, uint16_t flags = 0,
                              const String& methodText = String());
FieldPtr CreateBLOBField(TablePtr table, const String& name, uint32_t segmentSize, uint16_t flags = 0);
FieldPtr CreateTextField(TablePtr table, const String& name, uint32_t segmentSize, uint16_t flags = 0,
                         const String& methodText = String());
FieldPtr CreatePictureField(TablePtr table, const String& name, uint32_t segmentSize, uint16_t flags = 0);
// onDeletion: the on-deletion kind's number.
FieldPtr CreateObjectPtr(TablePtr table, const String& name, TablePtr target, EOnDeletion onDeletion,
                         uint16_t flags = 0, const String& linkName = String());
// An 8-bit (255 members) or 16-bit (65535) enumeration; any other maximum
// raises xFeatureError ERR_FEATURE_NOT_SUPPORTED "Not enum8 or enum16".
FieldPtr CreateEnumField(TablePtr table, const String& name, smart_ptr<I_Type_Enumerated> type,
                         uint16_t flags = 0);
FieldPtr CreateMoneyField(TablePtr table, const String& name, uint16_t flags = 0,
                          const String& methodText = String());
FieldPtr CreateVariantField(TablePtr table, const String& name, uint16_t flags = 0);
FieldPtr CreateArrayField(TablePtr table, const String& name, uint32_t itemType, uint32_t itemCount,
                          uint16_t flags = 0);

using ValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using SerializableList = ArrayOfSmartPtrs<smart_ptr<I_Serializable>>;

// The current values of the table's fields by position; null entries for
// BLOB and Picture fields; null for a table without fields.
smart_ptr<ValueList> GetNotBLOBValues(TablePtr table);
// Each value's packet interface (null for a null entry); null for no values.
smart_ptr<SerializableList> GetSerializables(const smart_ptr<ValueList>& values);

}  // namespace tqr
