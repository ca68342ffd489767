// The registration of the arithmetic and bitwise operators, CAST and the
// conditional functions: the catalogue's makers for the rows naming them
// (bit_and ... bit_count, mod, ifnull/isnull) and the node makers the SQL
// builders and the tree walker ask for by class name (the operators, the
// unary minus, the shifts, CAST, IF, IFNULL, NULLIF, COALESCE and both CASE
// forms; see case_functions.h for the operand order of a CASE).
#pragma once

namespace tqr {

void RegisterArithmeticClasses();

}  // namespace tqr
