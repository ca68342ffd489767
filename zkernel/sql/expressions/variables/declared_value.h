// What a variable of a declared type holds when it is given a value: the
// value as a column of that type takes it, so that a variable never holds
// what its type cannot.
#pragma once

#include <optional>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"

namespace tqr {

// The type a type definition node declares; none for another node and for
// a user type not yet resolved.
std::optional<DeclaredType> DeclaredTypeOf(I_ENode const* typeDefinition);

// The constant that `node`'s value becomes in the declared type: a number
// beyond an integer or FLOAT type's range is refused (xDataSQLError
// ERR_NUMERIC_VALUE_OUT_OF_RANGE, as a column refuses it), a BOOLEAN holds
// 0 or 1, a text is cut to the declared length. The node is evaluated once.
// Null, the node unread, when the value goes in as it is: an array, and the
// types whose constants convert the value themselves.
smart_ptr<I_ENode> ConstantOfDeclaredType(DeclaredType const& declared, I_ENode& node);

// Whether the type holds another value than the one it is given (a BOOLEAN,
// a text of a declared length), where a number it can hold stays as given.
bool AltersValues(DeclaredType const& declared);

// Whether the node is a constant that stands for its value (what SET, INTO
// lists and RETURN give a variable), not a binding to a variable or column.
bool IsHeldValue(I_ENode const& node);

}  // namespace tqr
