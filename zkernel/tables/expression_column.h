// The calculated columns of tables that show rows: a column whose value for
// a record is an expression node's answer for that record. The column keeps
// no file; its method asks the node each time the record loads.
#pragma once

#include <cstdint>

#include "zkernel/expressions/i_enode.h"
#include "zkernel/expressions/i_method.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The method of a calculated column over an expression node.
smart_ptr<I_Method> MakeNodeMethod(smart_ptr<I_ENode> node);

// A new column `name` of `type` on `table` (which must answer I_TableEx),
// made calculated by the method that the property "METHOD_TREE" holds.
// "maxlen" sets the maximal length of String and VarChar columns. Raises
// xFieldError ERR_FIELD_NAME_NOT_UNIQUE when the table has a column of that
// name, ERR_FIELD_CANT_BE_CREATED for a type without values.
smart_ptr<I_Field> CreateCalculatedColumn(String const& name, uint32_t type, I_Table* table, uint16_t flags,
                                          smart_ptr<I_PropertyContainer> properties);

// The node's answer for the record, in the value's own type: integers,
// enumerations, dates and times through the 64-bit getter, reals and money
// through the real one, text through the text one, arrays and variants
// assigned; NULL when the node answers NULL.
void EvaluateNodeInto(I_ENode& node, I_Value& value, uint32_t record);

}  // namespace tqr
