// The makers of the logical and membership predicates, installed by class
// name for the SQL builders and the tree walker (node_makers.h), and the
// NOT class's maker for the catalogue's "not" row (builtin_functions.h). A request's operands
// become the predicate's operands in order:
// - "ENode_Pred_Not", "ENode_Pred_And", "ENode_Pred_Or": the arguments
//   (counts checked; none leaves the node without arguments);
// - "ENode_Pred_IsNull": the tested value; a code other than 0 makes
//   IS NOT NULL;
// - "ENode_Pred_Between": the value, the low and the high bound; the code
//   is the flag byte, other than 0 for NOT BETWEEN;
// - "ENode_Pred_In": the tested value, then the items; a code other than 0
//   makes NOT IN. Without the tested value xMethodError
//   ERR_METHOD_LEFT_OPERAND_MISSING, without items
//   ERR_METHOD_RIGHT_OPERAND_MISSING, both naming "In".
#pragma once

namespace tqr {

void RegisterLogicalPredicateClasses();

}  // namespace tqr
