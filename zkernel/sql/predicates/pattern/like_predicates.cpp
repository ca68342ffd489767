#include "zkernel/sql/predicates/pattern/like_predicates.h"

#include <utility>

#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zkernel/text/patterns/like_match.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

constexpr char16_t kDefaultEscape = u'\\';

char16_t const* UnitsOf(String const& text) {
  return text.isEmpty() ? u"" : text.c_str();
}

int32_t LengthOf(String const& text) {
  return text.isEmpty() ? 0 : text.length();
}

}  // namespace

// ---- LIKE

ENode_Pred_Like::ENode_Pred_Like(bool isNot) : mIsNot(isNot) {
  DescribeLike("LIKE");
}

ENode_Pred_Like::ENode_Pred_Like(smart_ptr<I_ENode> subject, smart_ptr<I_ENode> pattern,
                                 smart_ptr<I_ENode> escape, bool isNot)
    : ENode_Pred_Primary(std::move(subject), std::move(pattern)), mIsNot(isNot) {
  if (escape) AddArgument(std::move(escape));
  DescribeLike("LIKE");
}

void ENode_Pred_Like::DescribeLike(char const* displayName) {
  Describe(displayName, kFuncCat_Predicates, 2, 3, u"arg1, arg2 [, arg3]", u"");
}

String ENode_Pred_Like::get_Name() const {
  return String(mIsNot ? u"NOT LIKE" : u"LIKE");
}

char16_t ENode_Pred_Like::EscapeUnit(uint32_t record) {
  I_ENode* const escape = get_Escape();
  // The NULL literal and a missing operand are plain nodes: the default.
  if (escape == nullptr || escape->get_NodeType() == kENode_Plain) return kDefaultEscape;
  String const text = escape->get_String(record, -1);
  if (escape->get_IsNull()) return kDefaultEscape;
  return text.isEmpty() ? char16_t{0} : text[0];
}

int ENode_Pred_Like::Match(String const& subject, String const& pattern, char16_t escape) {
  return MatchLikePattern(UnitsOf(subject), LengthOf(subject), UnitsOf(pattern), LengthOf(pattern), escape);
}

int32_t ENode_Pred_Like::get_Long(uint32_t record) {
  mIsNull = true;
  I_ENode* const subject = get_Subject();
  I_ENode* const pattern = get_Pattern();
  if (subject == nullptr || pattern == nullptr) return 0;
  String const subjectText = subject->get_String(record, -1);
  if (subject->get_IsNull()) return 0;
  String const patternText = pattern->get_String(record, -1);
  if (pattern->get_IsNull()) return 0;
  mIsNull = false;
  bool const matched = Match(subjectText, patternText, EscapeUnit(record)) == 1;
  return matched != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_Like::Preprocess_alg(Environment* environment) {
  if (dynamic_cast<ENode_Value*>(get_Subject()) != nullptr) throw xFieldError(ERR_FIELD_BAD_NAME);
  return ENode_Pred_Primary::Preprocess_alg(environment);
}

smart_ptr<I_ENode> ENode_Pred_Like::Simplify() {
  for (uint32_t i = 1; i <= get_ArgCount(); ++i)
    if (smart_ptr<I_ENode> folded = get_Arg(i)->Simplify()) put_Arg(i, std::move(folded));
  if (get_ArgCount() < 2 || get_Stability() != kStability_Constant) return nullptr;
  int32_t const value = get_Long(0);
  if (get_IsNull()) return new ENode_Truth_Value(kTruth_Unknown);
  return new ENode_Int(value);
}

String ENode_Pred_Like::get_TextBelowStability(int32_t level) {
  for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
    String text = get_Arg(i)->get_TextBelowStability(level);
    if (!text.isEmpty()) return text;
  }
  return String();
}

// ---- ILIKE

ENode_Pred_ILike::ENode_Pred_ILike(bool isNot) : ENode_Pred_Like(isNot) {
  Describe("ILIKE", kFuncCat_Predicates, 2, 3, u"arg1, arg2 [, arg3]", u"");
}

ENode_Pred_ILike::ENode_Pred_ILike(smart_ptr<I_ENode> subject, smart_ptr<I_ENode> pattern,
                                   smart_ptr<I_ENode> escape, bool isNot)
    : ENode_Pred_Like(std::move(subject), std::move(pattern), std::move(escape), isNot) {
  Describe("ILIKE", kFuncCat_Predicates, 2, 3, u"arg1, arg2 [, arg3]", u"");
}

ENode_Pred_ILike::ENode_Pred_ILike(ENode_Pred_ILike const& other)
    : I_Unknown(other), ENode_Pred_Like(other) {}

String ENode_Pred_ILike::get_Name() const {
  return String(mIsNot ? u"NOT ILIKE" : u"ILIKE");
}

int ENode_Pred_ILike::Match(String const& subject, String const& pattern, char16_t escape) {
  return ENode_Pred_Like::Match(FoldCaseForLike(subject), FoldCaseForLike(pattern), escape);
}

}  // namespace tqr
