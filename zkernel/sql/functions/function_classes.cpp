#include "zkernel/sql/functions/function_classes.h"

#include "zkernel/sql/functions/datetime/datetime_function_classes.h"
#include "zkernel/sql/functions/numeric/arithmetic_classes.h"
#include "zkernel/sql/functions/strings/string_function_classes.h"
#include "zkernel/sql/functions/system/misc_function_classes.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/logic/logic_classes.h"
#include "zkernel/sql/predicates/pattern/pattern_classes.h"

namespace tqr {

void RegisterFunctionClasses() {
  // One call per family of node classes, in any order: each installs makers
  // under its own class names only.
  RegisterMiscFunctionClasses();
  RegisterComparisonClasses();
  RegisterArithmeticClasses();
  RegisterStringFunctionClasses();
  RegisterLogicalPredicateClasses();
  RegisterPatternPredicateClasses();
  RegisterDateTimeFunctionClasses();
}

}  // namespace tqr
