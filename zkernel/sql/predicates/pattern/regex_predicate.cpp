#include "zkernel/sql/predicates/pattern/regex_predicate.h"

#include <utility>

#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

ENode_Pred_RegEx::ENode_Pred_RegEx(smart_ptr<I_ENode> subject, smart_ptr<I_ENode> pattern, bool isNot)
    : ENode_Pred_CmpOp(std::move(subject), std::move(pattern)), mIsNot(isNot) {
  DescribeRegEx();
}

ENode_Pred_RegEx::ENode_Pred_RegEx(ENode_Pred_RegEx const& other)
    : I_Unknown(other), ENode_Pred_CmpOp(other), mIsNot(other.mIsNot), mTimeLimit(other.mTimeLimit) {}

ENode_Pred_RegEx::~ENode_Pred_RegEx() = default;

void ENode_Pred_RegEx::DescribeRegEx() {
  Describe("REGEX", kFuncCat_Predicates, 2, 2, u"arg1, arg2", u"");
}

String ENode_Pred_RegEx::get_Name() const {
  return String(mIsNot ? u"NOT REGEX" : u"REGEX");
}

UserRegex ENode_Pred_RegEx::Compile(String const& pattern) const {
  UserRegex regex;
  if (!regex.Compile(pattern.view(), mTimeLimit))
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"REGEX", u"2");
  return regex;
}

int32_t ENode_Pred_RegEx::get_Long(uint32_t record) {
  mIsNull = true;
  if (get_Left() == nullptr || get_Right() == nullptr) return 0;
  I_ENode& pattern = *get_Right();
  bool const constantPattern = pattern.get_Stability() == kStability_Constant;
  String patternText;
  if (!constantPattern || !mConstantRegex.get_IsCompiled()) {
    patternText = pattern.get_String(record, -1);
    if (pattern.get_IsNull()) return 0;
  }
  I_ENode& subject = *get_Left();
  String const subjectText = subject.get_String(record, -1);
  if (subject.get_IsNull()) return 0;

  UserRegex compiled;
  UserRegex* regex = &mConstantRegex;
  if (!constantPattern) {
    compiled = Compile(patternText);
    regex = &compiled;
  } else if (!mConstantRegex.get_IsCompiled()) {
    mConstantRegex = Compile(patternText);
  }
  // The limit may have changed since the constant pattern was compiled.
  if (!regex->put_TimeLimit(mTimeLimit)) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"REGEX", u"2");
  ERegexOutcome const outcome = regex->Find(subjectText.view());
  if (outcome == kRegex_Runaway) throw xMethodError(ERR_METHOD_OUT_OF_RANGE, u"REGEX");
  if (outcome == kRegex_Failed) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"REGEX", u"2");
  bool const found = outcome == kRegex_Found;
  mIsNull = false;
  return found != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_RegEx::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replacement = ENode_Pred_CmpOp::Preprocess_alg(environment);
  mConstantRegex = UserRegex();
  I_ENode* const pattern = get_Right();
  if (pattern != nullptr && pattern->get_Stability() == kStability_Constant) {
    String const text = pattern->get_String(0, -1);
    if (!pattern->get_IsNull()) mConstantRegex = Compile(text);
  }
  return replacement;
}

smart_ptr<I_ENode> ENode_Pred_RegEx::Simplify() {
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    if (smart_ptr<I_ENode> folded = get_Arg(i)->Simplify()) {
      put_Arg(i, std::move(folded));
      // A folded pattern is another node: compiled again at its use.
      if (i == 2) mConstantRegex = UserRegex();
    }
  }
  if (get_ArgCount() < 2 || get_Stability() != kStability_Constant) return nullptr;
  int32_t const value = get_Long(0);
  if (get_IsNull()) return new ENode_Truth_Value(kTruth_Unknown);
  return new ENode_Int(value);
}

String ENode_Pred_RegEx::get_TextBelowStability(int32_t level) {
  for (uint32_t i = 1; i <= 2 && i <= get_ArgCount(); ++i) {
    String text = get_Arg(i)->get_TextBelowStability(level);
    if (!text.isEmpty()) return text;
  }
  return String();
}

}  // namespace tqr
