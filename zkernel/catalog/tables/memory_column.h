// Columns of tables without files of their own (the field factory proper,
// CreateFieldFromProperties, makes columns with files): a field of the type
// whose value lives in the record buffer only (it reads and writes no column
// file), made from the creation properties that the type reads ("maxlen" for
// String, VarChar and VarBinary, "EnumType" for Enum8 and Enum16,
// "arrayitemtype" and "arrayitemcount" for Array). Text types (String,
// VarChar, Text, JSON) answer the text face (I_FldString).
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// A new field `name` of `type` with `flags` (see kFieldFlag...), added to the
// record buffer of `owner` (which must answer I_TableEx). Raises xFieldError
// ERR_FIELD_NAME_NOT_UNIQUE (with the name) when the owner has a field of
// that name, and ERR_FIELD_CANT_BE_CREATED for a type without values (or an
// enumeration without its type); an enumeration whose type is neither 8 nor
// 16 bits raises xFeatureError "Not enum8 or enum16". `properties` may be null.
smart_ptr<I_Field> CreateMemoryColumn(const String& name, uint32_t type, I_Table* owner, uint16_t flags,
                                      smart_ptr<I_PropertyContainer> properties);

// A VarBinary memory column that shows a BLOB's bytes (a query in
// parentheses of a BLOB column, COALESCE of one) holds bytes of no bound:
// a table that copies its rows takes it as a BLOB column, where a VarBinary
// as long as the value held at that moment would cut longer rows.
void MarkMemoryColumnBlobBytes(I_Field& column);
// Whether the field is such a column; false for any other field.
bool HoldsBlobBytes(I_Field const& field);

// Whether the field is a String column whose texts keep their zero
// characters: one an expression works out, or a result table's copy of one
// (ZVarChar::ShowAsString); a String column of a table ends its texts at the
// first zero.
bool KeepsZerosOfStrings(I_Field const& field);

}  // namespace tqr
