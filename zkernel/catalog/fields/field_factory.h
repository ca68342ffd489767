// The field factory: the one place that turns a value type code into a field
// class, so that no caller names an implementation class. The callers hold
// the global engine lock.
#pragma once

#include <cstdint>

#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Names of fields and links: not null, 1 to 128 characters, the first a
// letter, a digit or "_".
bool IsValidSchemaName(const String& name);

// A new field object of the class of `type`, only constructed: no table,
// storage or flags yet (FinishCreate, FinishConvert or InitCloned complete
// it). Throws xFieldError ERR_FIELD_BAD_NAME for an invalid name and
// ERR_FIELD_WRONG_TYPE (name, English type name) for a type without a field
// class. Types whose classes are not built yet throw xFeatureError
// ERR_FEATURE_NOT_SUPPORTED naming the type.
smart_ptr<Field_Imp> CreateFieldByType(const String& name, uint32_t type);

// A new field `name` of `type` with `flags`, registered with `table` (which
// must answer I_TableEx) and completed from `properties` (may be null). An
// identity field (kFieldFlagIdentity) is the calculated field whose value is
// the record id: it must be of an integer type of 3 to 8 bytes and may carry
// no method of its own. A field that fails leaves nothing in the table.
smart_ptr<I_Field> CreateFieldFromProperties(const String& name, uint32_t type, uint16_t flags,
                                             smart_ptr<I_PropertyContainer> properties, I_Table* table);

// A field of `table` that shows the values of `source` (joins, tables over
// record-id lists): its name and type, except that RecID and ObjectPtr
// become ULong and OID becomes LLong. Null without a source.
smart_ptr<I_Field> CreateFieldCopy(I_Field* source, I_Table* table);

}  // namespace tqr
