// Constant nodes for values that are already known, or for empty values of a
// declared type: the initial values of procedure variables, typed
// placeholders, the result shape of a declared function, bound values.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/constants/enode_array.h"

namespace tqr {

// What the conversion reads of a declared type (a column or variable type
// definition).
struct DeclaredType {
  // The value type code; of an array definition, the code of its elements.
  uint32_t typeCode = 0;
  // The declared length of a text.
  uint32_t length = 0;
  // The enumeration a declared enumerated type names; null for others.
  smart_ptr<I_Type> userType;
  // The element count of an array definition; 0 when it is no array.
  uint32_t arraySize = 0;
};

// The constant node of the type code for the value, or for an empty value
// of the declared type when there is no value; at least one of them is
// given. Null for a long double. Codes no constant can stand for (binary
// and document values among them) throw xFeatureError ERR_FEATURE_NOT_SUPPORTED
// "Getting expression from value of <type> type"; an enumeration whose type
// is found nowhere throws "Getting type info from value of <type> type".
smart_ptr<I_ENode> MakeENodeFromValue(smart_ptr<I_Value> value, DeclaredType const* declared,
                                      smart_ptr<I_Type> enumType, uint32_t typeCode);

// The constant node for a value (not null); an enumerated value brings its
// own type.
smart_ptr<I_ENode> ValueToENode(smart_ptr<I_Value> value);

// The constant node, without a value, of a declared type: an array of NULL
// elements for an array definition.
smart_ptr<I_ENode> TypeDefToENode(DeclaredType const& declared);

// An array constructor for an array value: no element array for a NULL value
// or one that is no array, else one constant per position.
smart_ptr<ENode_Array> MakeArrayNodeFromValue(I_Value const& value);

// The constant for one value of an array or a variant: ENode_Null for NULL,
// binary constants from the hexadecimal text of binary and picture values,
// the content of a variant, otherwise ValueToENode.
smart_ptr<I_ENode> MakeConstNodeFromValue(smart_ptr<I_Value> value);

// The constant of a binary value's bytes as a variable holds them
// (ENode_HeldBytes), whatever the value's binary type.
smart_ptr<I_ENode> MakeHeldBytesNode(I_Value const& value);

}  // namespace tqr
