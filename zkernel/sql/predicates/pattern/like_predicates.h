// `subject [NOT] LIKE pattern [ESCAPE e]` and `subject [NOT] ILIKE pattern
// [ESCAPE e]`: the whole subject against the whole pattern, '%' any run of
// UTF-16 units, '_' exactly one unit (so one half of a surrogate pair), the
// escape unit making the next pattern unit literal. The escape is the first
// unit of the ESCAPE operand's text, a backslash when there is none or it is
// NULL; a pattern that ends in the escape unit matches nothing.
//
// LIKE compares units by value. ILIKE compares them through the collator of
// the string field its subject reads, found at preprocessing (case is ignored
// as far as that collator's strength ignores it; an escaped unit compares
// lower-cased); without such a field ILIKE is LIKE.
//
// Operands: 1 the subject, 2 the pattern, 3 the escape when written. A NULL
// subject or pattern makes either form UNKNOWN: 0 with the null mark, so
// that NOT LIKE, like NOT (... LIKE ...), selects no record whose value is
// NULL.
#pragma once

#include "zkernel/sql/predicates/comparison/cmp_predicate.h"

namespace tqr {

class I_Collator;

class ENode_Pred_Like : public ENode_Pred_Primary {
 public:
  // Without operands, for a maker that adds them.
  explicit ENode_Pred_Like(bool isNot = false);
  // A null escape leaves the escape operand out (two operands).
  ENode_Pred_Like(smart_ptr<I_ENode> subject, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                  bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Like(*this); }

  int32_t get_Long(uint32_t record) override;
  // Refuses a VALUE placeholder as the subject (xFieldError
  // ERR_FIELD_BAD_NAME), then the function base's steps.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Folds the operands; a constant predicate becomes its value (an UNKNOWN
  // one the UNKNOWN truth constant, so that a NOT over it stays UNKNOWN).
  smart_ptr<I_ENode> Simplify() override;
  // The subject's text, else the pattern's, else the escape's.
  String get_TextBelowStability(int32_t level) override;
  // "LIKE" or "NOT LIKE".
  String get_Name() const override;
  PredicateKind GetPredicateKind() const override { return kPred_Like; }
  // Subject, pattern and escape in a fixed order: never spliced.
  FlattenKey get_FlattenKey() const override { return {}; }

  bool get_IsNot() const { return mIsNot; }
  I_ENode* get_Subject() const { return get_Arg(1); }
  I_ENode* get_Pattern() const { return get_Arg(2); }
  // Null when the predicate has no escape operand.
  I_ENode* get_Escape() const { return get_Arg(3); }
  // The escape unit for the record: what get_Long matches with.
  char16_t EscapeUnit(uint32_t record);

 protected:
  ENode_Pred_Like(ENode_Pred_Like const&) = default;

  // The matcher's answer for the two texts (1 a match).
  virtual int Match(String const& subject, String const& pattern, char16_t escape);

  bool mIsNot;

 private:
  void DescribeLike(char const* displayName);
};

class ENode_Pred_ILike final : public ENode_Pred_Like {
 public:
  explicit ENode_Pred_ILike(bool isNot = false);
  ENode_Pred_ILike(smart_ptr<I_ENode> subject, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                   bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_ILike(*this); }

  // "ILIKE" or "NOT ILIKE".
  String get_Name() const override;
  PredicateKind GetPredicateKind() const override { return kPred_ILike; }

 protected:
  // LIKE's rules over the case-folded subject and pattern: the folding of a
  // field's own case-insensitive search, so that a scan and a search find
  // the same records, whatever the field's collation.
  int Match(String const& subject, String const& pattern, char16_t escape) override;

 private:
  ENode_Pred_ILike(ENode_Pred_ILike const& other);
};

}  // namespace tqr
