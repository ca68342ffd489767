// The makers of the pattern predicates, installed by class name for the SQL
// builders and the tree walker (node_makers.h). A request's operands become
// the predicate's in order and its flag (or a code other than 0) makes the
// NOT form:
// - "ENode_Pred_Like", "ENode_Pred_ILike": subject, pattern, then the escape
//   when one is written;
// - "ENode_Pred_RegEx": subject, pattern.
// Counts outside the class's own throw the function base's count errors.
#pragma once

namespace tqr {

void RegisterPatternPredicateClasses();

}  // namespace tqr
