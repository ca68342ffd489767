// `subject [NOT] REGEX pattern`: TRUE when the regular expression (the
// Unicode library's syntax, case-sensitive, no flags) matches anywhere in the
// subject. Operands: 1 the subject, 2 the pattern. A NULL subject or pattern
// makes either form UNKNOWN (0 with the null mark).
//
// The pattern comes from the statement's text or from stored data, so it is
// checked rather than trusted: a pattern that does not compile throws
// xMethodError ERR_METHOD_WRONG_PARAM_VALUE ("REGEX", "2") - at
// preprocessing when it is constant, else at the evaluation that meets it -
// and one search that runs past the match-step limit (or the backtracking
// stack limit) throws xMethodError ERR_METHOD_OUT_OF_RANGE ("REGEX") instead
// of holding the engine. A constant pattern is compiled once per node.
#pragma once

#include <cstdint>

#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/text/strings/user_regex.h"

namespace tqr {

class ENode_Pred_RegEx final : public ENode_Pred_CmpOp {
 public:
  ENode_Pred_RegEx(smart_ptr<I_ENode> subject, smart_ptr<I_ENode> pattern, bool isNot);
  ~ENode_Pred_RegEx() override;
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_RegEx(*this); }

  int32_t get_Long(uint32_t record) override;
  // The function base's steps, then a constant pattern is compiled (and
  // refused when it does not compile).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Folds the operands; a constant predicate becomes its value (an UNKNOWN
  // one the UNKNOWN truth constant).
  smart_ptr<I_ENode> Simplify() override;
  // The subject's text, else the pattern's.
  String get_TextBelowStability(int32_t level) override;
  // "REGEX" or "NOT REGEX".
  String get_Name() const override;
  PredicateKind GetPredicateKind() const override { return kPred_RegEx; }

  bool get_IsNot() const { return mIsNot; }
  int32_t get_TimeLimit() const { return mTimeLimit; }
  // Steps of one search before it is refused; 0 lifts the limit.
  void put_TimeLimit(int32_t limit) { mTimeLimit = limit; }

 private:
  // The compiled pattern of the copy is made again on its first use.
  ENode_Pred_RegEx(ENode_Pred_RegEx const& other);

  void DescribeRegEx();
  UserRegex Compile(String const& pattern) const;

  bool mIsNot;
  int32_t mTimeLimit = kRegExTimeLimit;
  // The constant pattern, compiled at its first use.
  UserRegex mConstantRegex;
};

}  // namespace tqr
