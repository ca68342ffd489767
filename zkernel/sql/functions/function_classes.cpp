#include "zkernel/sql/functions/function_classes.h"

#include "zkernel/sql/functions/arrays/array_functions.h"
#include "zkernel/sql/functions/datetime/datetime_function_classes.h"
#include "zkernel/sql/functions/formatting/enode_func_format.h"
#include "zkernel/sql/functions/json/json_functions.h"
#include "zkernel/sql/functions/lists/enum_functions.h"
#include "zkernel/sql/functions/lists/list_functions.h"
#include "zkernel/sql/functions/lists/record_text.h"
#include "zkernel/sql/functions/numeric/arithmetic_classes.h"
#include "zkernel/sql/functions/numeric/math_functions.h"
#include "zkernel/sql/functions/random/random_dates.h"
#include "zkernel/sql/functions/random/random_numbers.h"
#include "zkernel/sql/functions/random/random_texts.h"
#include "zkernel/sql/functions/strings/normalization_functions.h"
#include "zkernel/sql/functions/strings/string_function_classes.h"
#include "zkernel/sql/functions/strings/text_ciphers.h"
#include "zkernel/sql/functions/strings/text_codes.h"
#include "zkernel/sql/functions/system/enode_func_load_extension.h"
#include "zkernel/sql/functions/system/misc_function_classes.h"
#include "zkernel/sql/functions/system/record_ids.h"
#include "zkernel/sql/functions/system/service_texts.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/logic/logic_classes.h"
#include "zkernel/sql/predicates/pattern/pattern_classes.h"
#include "zkernel/sql/sequences/sequence_functions.h"

namespace tqr {

void RegisterFunctionClasses() {
  // One call per family of node classes, in any order: each installs makers
  // under its own class names only.
  RegisterMiscFunctionClasses();
  RegisterComparisonClasses();
  RegisterArithmeticClasses();
  RegisterMathFunctionClasses();
  RegisterRandomFunctionClasses();
  RegisterRandomDateClasses();
  RegisterRandomTextClasses();
  RegisterStringFunctionClasses();
  RegisterTextCodeClasses();
  RegisterNormalizationClasses();
  RegisterTextCipherClasses();
  RegisterJsonFunctionClasses();
  RegisterArrayFunctionClasses();
  RegisterListFunctionClasses();
  RegisterEnumFunctionClasses();
  RegisterRecordTextClasses();
  RegisterLoadExtensionClass();
  RegisterServiceTextClasses();
  RegisterFormatClass();
  RegisterRecordIdClasses();
  RegisterLogicalPredicateClasses();
  RegisterPatternPredicateClasses();
  RegisterDateTimeFunctionClasses();
  RegisterSequenceFunctionClasses();
}

}  // namespace tqr
