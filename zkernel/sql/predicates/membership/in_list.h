// `x [NOT] IN (item, ...)` over a list of expressions. The tested
// expression is kept beside the arguments, which are the items in list
// order; every notification and tree question of the node reaches it first.
//
// It answers as x = item1 OR x = item2 ... would, but that a NULL item never
// matches and the predicate is never NULL itself: each item meets the tested
// value in the kind in which `=` compares the pair (value_kinds.h), so that
// 16 IN (x'10') and x'10' IN (16) both hold and an enumeration's item is in
// a list of names, of items or of item numbers. An item without such a kind
// compares in the list's (CompareKind). Texts of a column compare by its
// collation, as '=' and a search of the column compare them; other texts by
// their units. An array meets the arrays of the list as `=` meets them. A NULL tested value makes it 0 in
// both forms, and so does a list of which no item compares with it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/membership/value_kinds.h"

namespace tqr {

class I_Collator;

class ENode_Pred_In final : public ENode_Pred {
 public:
  ENode_Pred_In(smart_ptr<I_ENode> left, smart_ptr<ArrayOfENodes> items, bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_In(*this); }

  // The lowest of the tested expression's and the items'.
  int32_t get_Stability() const override;
  bool get_HasFieldReference() const override;
  bool get_HasAggregate() const override;
  bool get_HasWindowFunction() const override;
  // Of the tested expression and the items together.
  JoinIndex get_JoinIndex() const override;
  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;

  void put_ValueSource(void* source) override;
  void put_ValueLoaded(bool loaded) override;
  void ComputeAggregate(void* first, void* second) override;
  void put_RecordSet(I_Set* set) override;
  void put_RecordSet2(I_Set* set) override;
  void put_TableRecordSet(I_Table* table, I_Set* set) override;
  void put_TableRecordSet2(I_Table* table, I_Set* set) override;
  void BindJoinRow(std::span<uint32_t const> row) override;
  void put_StorageSlot(uint32_t slot) override;
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) override;
  void Reset() override;
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;

  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_In; }
  // The tested expression's field, kept only while every item is constant
  // (cached); likewise its locale settings.
  I_Field* FindField() override;
  I_Localizable* get_Localizable() override;
  // The items, then the tested expression; a node its preprocessing returns
  // takes its place.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The tested expression's text, else the first item's that has one.
  String get_TextBelowStability(int32_t level) override;
  // The function's line, "mIsNot = 0|1", "[Left Expression]" and the tested
  // expression one level deeper ("NUL" when it cannot be printed).
  void PrintJoinIndex(I_OStream& stream) override;
  // Points the tested expression at `table` as well.
  bool RebindToTable(I_Table* table) override;
  // An item that is the tested field itself, or a constant equal to a
  // constant tested value, decides the predicate; otherwise repeated items
  // (the same field, or equal non-NULL constants) are removed.
  smart_ptr<I_ENode> Simplify() override;

  // A changed list is read again (ConstantItems).
  void RemoveArg(I_ENode const* node) override;
  void RemoveArgAt(uint32_t position) override;
  void AddArgument(smart_ptr<I_ENode> node) override;
  void put_Arg(uint32_t position, smart_ptr<I_ENode> node) override;
  void SetArguments(smart_ptr<FuncArguments> arguments) override;

  I_ENode* get_Left() const { return mLeft.get(); }
  void put_Left(smart_ptr<I_ENode> left) {
    mLeft = std::move(left);
    mConstants.reset();
  }
  bool get_IsNot() const { return mIsNot; }

 private:
  // Clones the tested expression through the clone registries.
  ENode_Pred_In(ENode_Pred_In const& other);
  bool AllItemsConstant() const;
  // The list's kind, for items that `=` has no kind for beside the tested
  // value: the first item's (a date, time or date-time item: the integer
  // kind); an integer item's becomes the double kind when the tested value
  // or an item is fractional; kNone for any other first item.
  ValueKind CompareKind() const;
  // The kind of the tested value (`left`, mLeft's) and the item: the pair's
  // (PairKindOf, of the record's held types when there is one), else the
  // list's, asked once into `whole`.
  PairKind ItemKind(PairOperand& left, I_ENode& item, std::optional<ValueKind>& whole,
                    uint32_t const* record = nullptr) const;
  // An array tested value meets the array items as `=` meets two arrays,
  // sizes first, then item by item; any other item, and one whose items do
  // not compare with the tested value's, compares with it in no kind.
  int32_t ArrayMembership(uint32_t record);
  // Texts of a column compare as '=' compares them there, by the column's
  // collation; null where the tested expression reads no column or the
  // items are not all constant (their units compare then).
  I_Collator* ColumnCollator() const;

  // A list of literals, read once: the items in their kinds, in runs of
  // consecutive items that meet the tested value in one kind (where the
  // evaluation reads the tested value again), each run's non-NULL values
  // sorted in its kind. Kept while the tested expression is the node it was
  // read for (held, so that no other node can take its address) and gives
  // the same result type; a change of the list drops it.
  struct ConstantRun {
    PairKind mKind;
    std::vector<KindValue> mValues;
    // An amount item read as a real (a text of another form) compares with
    // exact amounts as doubles, which do not order them among themselves:
    // it stands in a run of its own.
    bool mAlone = false;
    // Its values compare exactly among themselves (ComparesExactly).
    bool mExact = false;
  };
  // The kind an item meets the tested value in, asked once where neither
  // is a VARIANT nor holds a node whose kinds change; kept for the item
  // node of the result type it was asked for.
  struct SteadyKind {
    I_ENode const* mItem = nullptr;
    I_ENode::ResultType mType = I_ENode::kResult_NULL;
    PairKind mKind;
  };
  struct ConstantItems {
    smart_ptr<I_ENode> mLeft;
    I_ENode::ResultType mLeftType = I_ENode::kResult_NULL;
    // False where the items are not all literals, or reading them failed:
    // the evaluation reads them at each row then.
    bool mUsable = false;
    std::vector<ConstantRun> mRuns;
    // Where the list is read at each row: one per item, of no item where
    // the item's kind is asked at each row.
    std::vector<SteadyKind> mSteadyKinds;
  };
  // Simplify's removal of items equal to an earlier one.
  void RemoveRepeatedItems(PairOperand& tested, std::optional<ValueKind>& whole);
  // The steady kinds of a list read at each row.
  void ReadSteadyKinds(ConstantItems& items) const;
  // The item's kind at the position (1 on) as asked once, or null.
  static PairKind const* SteadyKindOf(ConstantItems const& items, uint32_t position, I_ENode const& item);
  // The list's reading for the tested expression as it is now.
  ConstantItems const& ConstantList();
  std::unique_ptr<ConstantItems> ReadConstantItems();
  // The evaluation over the items read once.
  int32_t TestConstantItems(ConstantItems const& items, uint32_t record);

  smart_ptr<I_ENode> mLeft;
  bool mIsNot;
  // Never copied: a clone's items are nodes of its own.
  std::unique_ptr<ConstantItems> mConstants;
};

}  // namespace tqr
