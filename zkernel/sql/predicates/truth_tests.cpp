#include "zkernel/sql/predicates/truth_tests.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zkernel/faces/nodes/node_registry.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

// A replacement that is no predicate still stands where a predicate must.
smart_ptr<ENode_Pred> AsPredicate(smart_ptr<I_ENode> node) {
  if (auto* predicate = dynamic_cast<ENode_Pred*>(node.get())) return predicate;
  return new ENode_Pred_Expr(std::move(node));
}

template <class Step>
void ForBoth(ENode_Pred* left, ENode_Pred* right, Step step) {
  if (left) step(*left);
  if (right) step(*right);
}

void PrintOperand(I_OStream& stream, ENode_Pred* operand) {
  if (operand) operand->Print(stream);
}

}  // namespace

// ---- TRUE, FALSE, UNKNOWN

ENode_Truth_Value::ENode_Truth_Value(TruthValue value) : mValue(value) {
  Describe("truth_value", kFuncCat_Predicates, 0, 0, u"", u"");
}

int32_t ENode_Truth_Value::get_Long(uint32_t) {
  mIsNull = mValue == kTruth_Unknown;
  return mValue == kTruth_True ? 1 : 0;
}

// ---- IS [NOT] TRUE | FALSE | UNKNOWN

ENode_Pred_Test::ENode_Pred_Test(smart_ptr<ENode_Pred> left, smart_ptr<ENode_Pred> right)
    : mLeft(std::move(left)), mRight(std::move(right)) {
  Describe("IS", kFuncCat_Predicates, 0, 0, u"", u"");
}

ENode_Pred_Test::ENode_Pred_Test(ENode_Pred_Test const& other)
    : I_Unknown(other),
      ENode_Pred(other),
      mCachedRight(other.mCachedRight),
      mRightIsConstant(other.mRightIsConstant),
      mRightIsNegated(other.mRightIsNegated) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  StClonePass pass(registries);
  registries.CloneENode(mLeft, other.mLeft.get());
  registries.CloneENode(mRight, other.mRight.get());
}

int32_t ENode_Pred_Test::get_Long(uint32_t record) {
  TruthValue const left = mLeft ? TruthOf(*mLeft, record) : kTruth_Unknown;
  TruthValue right = mCachedRight;
  if (!mRightIsConstant) {
    right = mRight ? TruthOf(*mRight, record) : kTruth_Unknown;
    mCachedRight = right;
  }
  mIsNull = false;
  if (!mRightIsNegated) return left == right ? 1 : 0;
  // `right` is the truth of the NOT: IS NOT UNKNOWN holds for any known left.
  if (right == kTruth_Unknown) return left != kTruth_Unknown ? 1 : 0;
  return left == kTruth_Unknown || left == right ? 1 : 0;
}

int32_t ENode_Pred_Test::get_Stability() const {
  int32_t stability = kStability_Constant;
  ForBoth(mLeft.get(), mRight.get(),
          [&](ENode_Pred& p) { stability = std::min(stability, p.get_Stability()); });
  return stability;
}

bool ENode_Pred_Test::get_HasFieldReference() const {
  bool any = false;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { any = any || p.get_HasFieldReference(); });
  return any;
}

bool ENode_Pred_Test::get_HasAggregate() const {
  bool any = false;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { any = any || p.get_HasAggregate(); });
  return any;
}

bool ENode_Pred_Test::get_HasWindowFunction() const {
  bool any = false;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { any = any || p.get_HasWindowFunction(); });
  return any;
}

JoinIndex ENode_Pred_Test::get_JoinIndex() const {
  JoinIndex combined;
  bool several = false;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) {
    JoinIndex const one = p.get_JoinIndex();
    if (one.mKind == JoinIndex::kSeveralTables ||
        (one.mKind == JoinIndex::kOneTable && combined.mKind == JoinIndex::kOneTable &&
         combined.mPosition != one.mPosition))
      several = true;
    else if (one.mKind == JoinIndex::kOneTable)
      combined = one;
  });
  return several ? JoinIndex{JoinIndex::kSeveralTables, 0} : combined;
}

bool ENode_Pred_Test::get_IsDirty() const {
  bool any = false;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { any = any || p.get_IsDirty(); });
  return any;
}

bool ENode_Pred_Test::UsesField(I_Field const* field) const {
  bool any = false;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { any = any || p.UsesField(field); });
  return any;
}

void ENode_Pred_Test::put_ValueSource(void* source) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.put_ValueSource(source); });
}

void ENode_Pred_Test::put_ValueLoaded(bool loaded) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.put_ValueLoaded(loaded); });
}

void ENode_Pred_Test::ComputeAggregate(void* first, void* second) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.ComputeAggregate(first, second); });
}

void ENode_Pred_Test::put_RecordSet(I_Set* set) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.put_RecordSet(set); });
}

void ENode_Pred_Test::put_RecordSet2(I_Set* set) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.put_RecordSet2(set); });
}

void ENode_Pred_Test::put_TableRecordSet(I_Table* table, I_Set* set) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.put_TableRecordSet(table, set); });
}

void ENode_Pred_Test::put_TableRecordSet2(I_Table* table, I_Set* set) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.put_TableRecordSet2(table, set); });
}

void ENode_Pred_Test::BindJoinRow(std::span<uint32_t const> row) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.BindJoinRow(row); });
}

void ENode_Pred_Test::CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.CollectSequences(sequences); });
}

void ENode_Pred_Test::Reset() {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.Reset(); });
}

bool ENode_Pred_Test::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  bool all = true;
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { all = all && p.IsCoveredByFields(fields); });
  return all;
}

void ENode_Pred_Test::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  ForBoth(mLeft.get(), mRight.get(), [&](ENode_Pred& p) { p.CollectFields(fields); });
}

smart_ptr<I_ENode> ENode_Pred_Test::Preprocess_alg(Environment* environment) {
  ENode_Pred::Preprocess_alg(environment);
  if (mLeft)
    if (smart_ptr<I_ENode> replacement = mLeft->Preprocess_alg(environment))
      mLeft = AsPredicate(std::move(replacement));
  if (mRight)
    if (smart_ptr<I_ENode> replacement = mRight->Preprocess_alg(environment))
      mRight = AsPredicate(std::move(replacement));
  mRightIsNegated = mRight && mRight->GetPredicateKind() == kPred_Not;
  mRightIsConstant = false;
  if (mRight && mRight->get_Stability() == kStability_Constant) {
    mCachedRight = TruthOf(*mRight, 0);
    mRightIsConstant = true;
  }
  return nullptr;
}

String ENode_Pred_Test::get_TextBelowStability(int32_t level) {
  String text = mLeft ? mLeft->get_TextBelowStability(level) : String();
  if (text.isEmpty() && mRight) text = mRight->get_TextBelowStability(level);
  return text;
}

void ENode_Pred_Test::PrintJoinIndex(I_OStream& stream) {
  ENode_Pred::PrintJoinIndex(stream);
  stream.IndentRight();
  PrintOperand(stream, mLeft.get());
  PrintOperand(stream, mRight.get());
  stream.IndentLeft();
}

// ---- expressions as predicates

ENode_Pred_Expr::ENode_Pred_Expr(smart_ptr<I_ENode> expression) : ENode_Pred(std::move(expression)) {
  Describe("Pred_Expr", kFuncCat_Predicates, 1, 1, u"arg1", u"");
}

int32_t ENode_Pred_Expr::get_Long(uint32_t record) {
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(int32_t{0});
  // Read whole, so that a value whose low 32 bits are zero still holds.
  int64_t const value = expression->get_LLong(record);
  mIsNull = expression->get_IsNull();
  return value == static_cast<int32_t>(value) ? static_cast<int32_t>(value) : 1;
}

smart_ptr<I_ENode> ENode_Pred_Expr::Simplify() {
  return get_Arg(1);
}

ENode_Pred_TruthValue::ENode_Pred_TruthValue(smart_ptr<I_ENode> expression)
    : ENode_Pred(std::move(expression)) {
  Describe("TruthValue", kFuncCat_Predicates, 1, 1, u"arg1", u"Predicate 'TruthValue'");
}

int32_t ENode_Pred_TruthValue::get_Long(uint32_t record) {
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(int32_t{0});
  int64_t const value = expression->get_LLong(record);
  mIsNull = expression->get_IsNull();
  return !mIsNull && value != 0 ? 1 : 0;
}

// ---- the builders' maker

smart_ptr<I_ENode> MakePredExprNode(ENodeMakeRequest& request) {
  smart_ptr<ENode_Pred_Expr> node(new ENode_Pred_Expr(nullptr));
  FillFuncNode(*node, request);
  return node;
}

namespace {

// The operand at a position of a request, taken over; null past the end.
smart_ptr<I_ENode> TakeOperand(ENodeMakeRequest& request, size_t position) {
  return position < request.mOperands.size() ? std::move(request.mOperands[position]) : nullptr;
}

void RefuseOperandCount(char const* name, size_t count, uint16_t expected) {
  CheckArgumentCount(name, expected, expected, static_cast<uint32_t>(count));
}

smart_ptr<I_ENode> MakeTruthValueConstant(ENodeMakeRequest& request) {
  RefuseOperandCount("truth_value", request.mOperands.size(), 0);
  if (request.mCode > kTruth_Unknown)
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "truth_value", std::to_string(request.mCode).c_str());
  return new ENode_Truth_Value(static_cast<TruthValue>(request.mCode));
}

smart_ptr<I_ENode> MakeTruthTest(ENodeMakeRequest& request) {
  RefuseOperandCount("IS", request.mOperands.size(), 2);
  smart_ptr<ENode_Pred> left = AsPredicate(TakeOperand(request, 0));
  smart_ptr<ENode_Pred> right = AsPredicate(TakeOperand(request, 1));
  return new ENode_Pred_Test(std::move(left), std::move(right));
}

smart_ptr<I_ENode> MakeExpressionTruth(ENodeMakeRequest& request) {
  RefuseOperandCount("TruthValue", request.mOperands.size(), 1);
  return new ENode_Pred_TruthValue(TakeOperand(request, 0));
}

// The classes are built into the kernel: the builders find them from load on.
[[maybe_unused]] bool const kMakersSet = [] {
  SetENodeMaker("ENode_Pred_Expr", &MakePredExprNode);
  SetENodeMaker("ENode_Truth_Value", &MakeTruthValueConstant);
  SetENodeMaker("ENode_Pred_Test", &MakeTruthTest);
  SetENodeMaker("ENode_Pred_TruthValue", &MakeExpressionTruth);
  return true;
}();

}  // namespace

}  // namespace tqr
