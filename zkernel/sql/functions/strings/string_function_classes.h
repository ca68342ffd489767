// The registration of the string function classes: the catalogue's makers
// for the rows naming them, and the node makers of the classes the SQL
// builders make from operands (CONCAT, LOCATE, the length functions, UPPER,
// LOWER, the TRIM family and SUBSTR).
#pragma once

namespace tqr {

void RegisterStringFunctionClasses();

}  // namespace tqr
