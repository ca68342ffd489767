// Comparisons of two expressions: the predicate bases that the comparison,
// range, membership and pattern predicates share, the six operator bases
// (what a comparison tells the search planner), the comparison whose operand
// types are not known yet, and the outer-join markers of a WHERE clause.
//
// Every comparison is made by MakeCmpPredicate, which picks the typed class
// (typed_comparisons.h) for the operator from the operands' result types.
// While those types give no way of comparing, it makes an ENode_Pred_CmpOp_Desc
// instead, which decides again when it is preprocessed and, failing that, at
// every evaluation. A column compared with an integer literal is made at once
// as the integer comparison (MakeProvisionalCmpPredicate), which stands for
// that undecided one until it is preprocessed.
//
// A comparison is 1 for TRUE and 0 for FALSE and for UNKNOWN; its null mark
// tells UNKNOWN, which a NULL operand gives.
#pragma once

#include <cstdint>
#include <optional>

#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr {

class I_Value;
struct ENodeMakeRequest;

// How a pair of operand types is compared; the values are those of the
// kernel's comparison kind table (gComparisonKindMap).
enum CmpKind : int32_t {
  kCmp_None = 0,
  kCmp_Int = 1,
  kCmp_Double = 2,
  kCmp_Str = 3,
  kCmp_DateTime = 4,
  kCmp_Enum = 8,
  kCmp_Money = 9,
  kCmp_Array = 10,
};

// The kind for {left, right}; None for a pair the table does not hold.
CmpKind GetCmpKind(I_ENode::ResultType left, I_ENode::ResultType right);

// The result type a VARIANT node's value of the record has, when it is a
// number, an amount or a text: a variant compares as the value it holds,
// which each record may give another type. Any other type, and a NULL
// value, stays VARIANT, of no kind; a type other than VARIANT is `type`.
I_ENode::ResultType HeldResultType(I_ENode& node, I_ENode::ResultType type, uint32_t record);
// As HeldResultType, and a date, a time or a date-time held gives its own
// type too: what a comparison and IN take a VARIANT operand as.
I_ENode::ResultType HeldComparedType(I_ENode& node, I_ENode::ResultType type, uint32_t record);
// Whether either of two types is a date, a time or a date-time.
bool MeetsDates(I_ENode::ResultType left, I_ENode::ResultType right);
// Whether a comparison of a VARIANT operand whose types (held ones taken)
// are `left` and `right`, one a date, a time or a date-time (MeetsDates),
// compares them as typed comparisons do: the other is one too. A number
// would meet the packed date; a text beside one is MeetDateBesideText's.
bool ComparesHeldDates(I_ENode::ResultType left, I_ENode::ResultType right);

// How a comparison meets a date, a time or a date-time beside a text, as a
// VARIANT holding the date meets a text: the text read as a value of the
// date's type, as a column of that type reads a text beside it; a text that
// reads as none is no date at all, unequal to the date and in no order with
// it (where the column would refuse it: a VARIANT's values are of many
// types).
enum class DateBesideText : uint8_t { kOtherPair, kAsDates, kNoDate };
DateBesideText MeetDateBesideText(I_ENode& left, I_ENode& right);
// What an operator (Less to Equal) gives a kNoDate pair: FALSE for Equal,
// TRUE for NotEqual, UNKNOWN (nothing) for an order.
std::optional<bool> NoDateHolds(PredicateKind op);

struct HeldComparison {
  int32_t mResult = 0;
  bool mIsNull = true;
};
// The record's values of two operands, one a VARIANT, of which one holds a
// date, a time or a date-time and the other is a text (held or not),
// compared by the operator (Less to Equal) as MeetDateBesideText meets
// them; nothing for another pair.
std::optional<HeldComparison> CompareHeldDateBesideText(I_ENode& left, I_ENode& right, uint32_t record,
                                                        PredicateKind op);

// The three-way outcome the operators decide from; kOrder_Unordered stands
// for a pair without an order (a NaN operand): only NotEqual holds for it.
enum CmpOrder : int32_t { kOrder_Less = -1, kOrder_Equal = 0, kOrder_Greater = 1, kOrder_Unordered = 2 };

// Whether an order of the left operand against the right (kOrder_Less,
// kOrder_Equal or kOrder_Greater) satisfies the operator, Less to Equal.
bool DecideOrder(PredicateKind op, int32_t order);

// The base of the comparison, range, membership and pattern predicates.
class ENode_Pred_Primary : public ENode_Pred {
 protected:
  ENode_Pred_Primary() = default;
  explicit ENode_Pred_Primary(smart_ptr<I_ENode> arg1);
  ENode_Pred_Primary(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  ENode_Pred_Primary(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3);
  explicit ENode_Pred_Primary(smart_ptr<ArrayOfENodes> arguments);
  // The operands are taken over by reference down to the function base: every
  // statement makes its comparisons anew.
  ENode_Pred_Primary(DescribedByClass, smart_ptr<I_ENode>&& arg1, smart_ptr<I_ENode>&& arg2);
  ENode_Pred_Primary(ENode_Pred_Primary const&) = default;
};

// A comparison: argument 1 is the left operand, 2 the right one (BETWEEN
// builds it with three).
class ENode_Pred_CmpOp : public ENode_Pred_Primary {
 public:
  // get_Long as a double.
  double get_Double(uint32_t record) override;
  // The decimal text of get_Long, cut to maxLength unless it is -1.
  String get_String(uint32_t record, int32_t maxLength) override;

  // Two operands in a fixed order: a nested comparison of the same kind is
  // an operand, never spliced into this one.
  FlattenKey get_FlattenKey() const override { return {}; }

  I_ENode* get_Left() const { return get_Arg(1); }
  I_ENode* get_Right() const { return get_Arg(2); }

  // What preprocessing fixes of a function node, for a comparison made in
  // place of one that was preprocessed: the one field it reads, and the
  // locale its string comparison collates by (the database's when the
  // operands have none).
  void AdoptPreprocessing(Environment* environment);
  // Collates by the other comparison's locale.
  void TakeLocaleOf(ENode_Pred_CmpOp const& other);

 protected:
  // Each class of two operands describes itself (DescribeOperator).
  ENode_Pred_CmpOp(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_CmpOp(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3);
  ENode_Pred_CmpOp(ENode_Pred_CmpOp const&) = default;

  // For the operator bases: the display name, exactly two arguments.
  void DescribeOperator(char const* displayName);
  // The description of ENode_Pred_CmpOp_Desc.
  void DescribeUntyped();
  // Makes the comparison provisional (MakeProvisionalCmpPredicate).
  void MarkProvisional() {
    mProvisional = true;
    DescribeUntyped();
  }
  friend smart_ptr<I_ENode> MakeProvisionalCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right,
                                                        int32_t op);
  // The value ranges of a field that satisfy the operator against the right
  // operand's value V (a missing bound is an infinite side).
  smart_ptr<ArrayOfENodeRanges> RangesAgainstRight(PredicateKind kind);

  // What ENode_Pred_CmpOp_Desc answers for operator `op`: the comparison
  // made for the operands' types of now, UNKNOWN while they give no kind;
  // a VARIANT's held date beside a text as CompareHeldDateBesideText does.
  int32_t EvaluateRetyped(uint32_t record, PredicateKind op);
  // What ENode_Pred_CmpOp_Desc's preprocessing does, for a provisional
  // comparison: the operands are preprocessed; when their types give the
  // kind `kind` this node serves, it stays (no longer provisional) and the
  // answer is null, else the comparison made for them.
  smart_ptr<I_ENode> PreprocessProvisional(Environment* environment, CmpKind kind);

  // Made by MakeProvisionalCmpPredicate and not preprocessed yet: the
  // comparison stands for an ENode_Pred_CmpOp_Desc until its operands are
  // bound, and shows and evaluates as one.
  bool mProvisional = false;

 private:
  // What EvaluateRetyped made for its operands and the types they held at an
  // earlier row, kept while the types repeat: a VARIANT column's rows mostly
  // hold one type. A copy starts without it, as the comparison is this
  // node's own.
  struct RetypedComparison {
    RetypedComparison() = default;
    RetypedComparison(RetypedComparison const&) {}
    RetypedComparison& operator=(RetypedComparison const&) = delete;

    I_ENode* mLeft = nullptr;
    I_ENode* mRight = nullptr;
    I_ENode::ResultType mLeftType = I_ENode::kResult_NULL;
    I_ENode::ResultType mRightType = I_ENode::kResult_NULL;
    smart_ptr<I_ENode> mNode;
    ENode_Pred_CmpOp* mComparison = nullptr;
    // A comparison of reals beside a VARIANT, which this node answers from
    // the value it read for the held type (CmpDouble's way for the pair).
    bool mNumbers = false;
    // Neither operand holds a bind or a variable, whose bytes the checks of
    // a comparison made anew would ask again.
    bool mSteady = false;
  };

  // EvaluateRetyped for a row whose pair the kept comparison does not serve.
  int32_t EvaluateRetypedAnew(uint32_t record, PredicateKind op);

  RetypedComparison mRetyped;
};

// The operator bases. Only their typed subclasses evaluate; each gives its
// kind, the ranges a field satisfies against the right operand's value V,
// and Decide, the truth of the operator for a three-way outcome. kIsEquality:
// operands of different sizes (arrays) decide without looking at items.

// "<": (-inf, V).
class ENode_Pred_Less : public ENode_Pred_CmpOp {
 public:
  static constexpr char const* kOperatorWord = "Less";
  static constexpr bool kIsEquality = false;
  static constexpr bool Decide(int32_t order) { return order == kOrder_Less; }
  PredicateKind GetPredicateKind() const override { return kPred_Less; }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return RangesAgainstRight(kPred_Less); }

 protected:
  ENode_Pred_Less(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_Less(ENode_Pred_Less const&) = default;
};

// "<=": (-inf, V].
class ENode_Pred_LessEqual : public ENode_Pred_CmpOp {
 public:
  static constexpr char const* kOperatorWord = "LessEqual";
  static constexpr bool kIsEquality = false;
  static constexpr bool Decide(int32_t order) { return order == kOrder_Less || order == kOrder_Equal; }
  PredicateKind GetPredicateKind() const override { return kPred_LessEqual; }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return RangesAgainstRight(kPred_LessEqual); }

 protected:
  ENode_Pred_LessEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_LessEqual(ENode_Pred_LessEqual const&) = default;
};

// "<>": (-inf, V), then (V, +inf).
class ENode_Pred_NotEqual : public ENode_Pred_CmpOp {
 public:
  static constexpr char const* kOperatorWord = "NotEqual";
  static constexpr bool kIsEquality = true;
  static constexpr bool Decide(int32_t order) { return order != kOrder_Equal; }
  PredicateKind GetPredicateKind() const override { return kPred_NotEqual; }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return RangesAgainstRight(kPred_NotEqual); }

 protected:
  ENode_Pred_NotEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_NotEqual(ENode_Pred_NotEqual const&) = default;
};

// ">=": [V, +inf).
class ENode_Pred_GreaterEqual : public ENode_Pred_CmpOp {
 public:
  static constexpr char const* kOperatorWord = "GreaterEqual";
  static constexpr bool kIsEquality = false;
  static constexpr bool Decide(int32_t order) { return order == kOrder_Greater || order == kOrder_Equal; }
  PredicateKind GetPredicateKind() const override { return kPred_GreaterEqual; }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return RangesAgainstRight(kPred_GreaterEqual); }

 protected:
  ENode_Pred_GreaterEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_GreaterEqual(ENode_Pred_GreaterEqual const&) = default;
};

// ">": (V, +inf).
class ENode_Pred_Greater : public ENode_Pred_CmpOp {
 public:
  static constexpr char const* kOperatorWord = "Greater";
  static constexpr bool kIsEquality = false;
  static constexpr bool Decide(int32_t order) { return order == kOrder_Greater; }
  PredicateKind GetPredicateKind() const override { return kPred_Greater; }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return RangesAgainstRight(kPred_Greater); }

 protected:
  ENode_Pred_Greater(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_Greater(ENode_Pred_Greater const&) = default;
};

// "EQUAL": [V, V]; its value is the right operand's (what an index search
// looks for).
class ENode_Pred_Equal : public ENode_Pred_CmpOp {
 public:
  static constexpr char const* kOperatorWord = "Equal";
  static constexpr bool kIsEquality = true;
  static constexpr bool Decide(int32_t order) { return order == kOrder_Equal; }
  PredicateKind GetPredicateKind() const override { return kPred_Equal; }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return RangesAgainstRight(kPred_Equal); }
  smart_ptr<I_Value> get_Value() override;

 protected:
  ENode_Pred_Equal(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  ENode_Pred_Equal(ENode_Pred_Equal const&) = default;
};

// The outer-join markers of a WHERE clause between fields of two tables
// (left, right and full outer join). They are join conditions, not filters:
// get_Long is always 0 and leaves the null mark as it was.
class ENode_Pred_OuterJoinMarker : public ENode_Pred_CmpOp {
 public:
  int32_t get_Long(uint32_t record) override;

 protected:
  ENode_Pred_OuterJoinMarker(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right, char const* displayName);
  ENode_Pred_OuterJoinMarker(ENode_Pred_OuterJoinMarker const&) = default;
};

class ENode_Pred_StarEqual final : public ENode_Pred_OuterJoinMarker {
 public:
  ENode_Pred_StarEqual(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_StarEqual(*this); }
  PredicateKind GetPredicateKind() const override { return kPred_StarEqual; }

 private:
  ENode_Pred_StarEqual(ENode_Pred_StarEqual const&) = default;
};

// Printed "*=" like StarEqual.
class ENode_Pred_EqualStar final : public ENode_Pred_OuterJoinMarker {
 public:
  ENode_Pred_EqualStar(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_EqualStar(*this); }
  PredicateKind GetPredicateKind() const override { return kPred_EqualStar; }

 private:
  ENode_Pred_EqualStar(ENode_Pred_EqualStar const&) = default;
};

class ENode_Pred_StarEqualStar final : public ENode_Pred_OuterJoinMarker {
 public:
  ENode_Pred_StarEqualStar(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_StarEqualStar(*this); }
  PredicateKind GetPredicateKind() const override { return kPred_StarEqualStar; }

 private:
  ENode_Pred_StarEqualStar(ENode_Pred_StarEqualStar const&) = default;
};

// A comparison whose operand types give no kind yet ("CmpOp_Desc").
// Preprocessing refuses a comparison with the NULL literal (xWarning
// ERR_WARNING_NULL_COMPARE), preprocesses both operands and answers the
// comparison made for their types now known. While they still give no kind,
// every evaluation makes the typed comparison for the types the operands
// have then, or is UNKNOWN.
class ENode_Pred_CmpOp_Desc final : public ENode_Pred_CmpOp {
 public:
  ENode_Pred_CmpOp_Desc(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right, PredicateKind op);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_CmpOp_Desc(*this); }

  PredicateKind GetPredicateKind() const override { return mOperator; }
  int32_t get_Long(uint32_t record) override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  PredicateKind get_Operator() const { return mOperator; }

 private:
  ENode_Pred_CmpOp_Desc(ENode_Pred_CmpOp_Desc const&) = default;

  PredicateKind mOperator;
};

// The one factory of comparisons. op is a comparison kind, 1 to 9. Operators
// 7 to 9 give the outer-join markers whatever the types; 1 to 6 the typed
// class of the operands' kind (Money compares as Double). A pair without a
// kind gives an ENode_Pred_CmpOp_Desc, or null when onlyTyped is set. Any
// other operator throws xMethodError ERR_METHOD_WRONG_PARAM_VALUE. The
// operands are shared, never copied; their checks come at preprocessing.
smart_ptr<I_ENode> MakeCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op,
                                    bool onlyTyped = false);

// The comparison of a column name (an ENode_Field_Desc) with an integer
// literal as the integer comparison those almost always give, provisional
// until it is preprocessed: then it keeps its place when the bound operands
// give the integer kind, and gives it up to the comparison made for them
// otherwise, as an ENode_Pred_CmpOp_Desc would. Until then it shows and
// evaluates as that one. A statement's WHERE is so made once instead of
// twice. Another operator than 1 to 6 or a right operand that is no integer
// gives MakeCmpPredicate's comparison.
smart_ptr<I_ENode> MakeProvisionalCmpPredicate(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right, int32_t op);

// The factory as the builders' maker: the request's two operands, its code
// as the operator and its flag as onlyTyped.
smart_ptr<I_ENode> MakeCmpPredicateOfRequest(ENodeMakeRequest& request);

// Installs the comparison factory as the builders' kCmpPredicateMaker: two
// operands, the operator as the request's code and onlyTyped as its flag.
// Run by the kernel start (RegisterFunctionClasses).
void RegisterComparisonClasses();

}  // namespace tqr
