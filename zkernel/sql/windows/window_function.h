// The window functions: ROW_NUMBER, RANK, DENSE_RANK, PERCENT_RANK and
// CUME_DIST, and every aggregate called with OVER.
//
// A window function is an expression node of the select list that does not
// compute row by row: the first request for any of its values computes the
// value of every row of the result over its window (the window definition's
// arrangement: partitions, order, frame) into a store of its own, and every
// request reads its row from there. A new execution (a new arrangement)
// computes again. A compute that fails leaves no store: later requests give
// the same error, never values half written.
//
// An aggregate OVER a window is the aggregate node the same call makes
// without OVER, fed one range of rows at a time as it is fed a group: the
// whole partition without a frame, else the frame of each row, clipped to
// its partition (an empty frame gives the aggregate of no rows: COUNT 0,
// NULL for the others). So the aggregate and its window form share their
// accumulators, DISTINCT, type checks and finishes, and give the same value
// over the same rows. A frame that starts with its partition only grows:
// the aggregate's running form adds the rows each frame gained and finishes
// again; one that ends with its partition grows the same way backwards for
// the aggregates that the order of rows does not change. Other frames are
// computed from their own rows.
//
// The store keeps texts and numbers: the bytes of MIN, MAX, FIRST and LAST
// over a binary are kept as a text of one unit per byte, and so are a
// variant's, which a row reads back as the variant they make: as a value
// the variant itself (a VARIANT column stores its kind), read otherwise the
// value it holds, as the aggregate's result reads.
//
// Over a join a result row is read through the records its column binds
// (BindJoinRow), by which the node finds the row's position.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/windows/window_spec.h"
#include "zkernel/sql/windows/window_store.h"

namespace tqr::zsql {

class ENode_WindowFunc_Base : public ENode_Func, public AmountNode {
 public:
  bool get_HasWindowFunction() const override { return true; }
  bool get_HasAggregate() const override { return false; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

  // A row is the result row's key (0: the result's current row).
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  int32_t CalcStringLength(uint32_t record) override;
  int32_t get_MaxStringLength(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  smart_ptr<I_Value> get_Value() override;
  // Over a join a result row is read through its records (the row's column
  // binds them): the node keeps them to find its row.
  void BindJoinRow(std::span<uint32_t const> row) override;

  // The window definition of the OVER clause; an OVER name holds the name only
  // until the SELECT binds the definition.
  void put_WindowSpec(smart_ptr<Node_WindowSpec> spec);
  Node_WindowSpec* get_WindowSpec() const { return mWindow.get(); }
  // The name of OVER name; empty for an inline window definition.
  String const& get_WindowName() const { return mWindowName; }
  // OVER name: the WINDOW clause's definition of that name, shared.
  void BindDefinition(smart_ptr<Node_WindowSpec> spec);
  bool get_Distinct() const { return mDistinct; }
  // The argument whose values DISTINCT takes once each; null without DISTINCT.
  virtual I_ENode* get_DistinctArgument() const { return nullptr; }
  ~ENode_WindowFunc_Base() override;

 protected:
  ENode_WindowFunc_Base() = default;
  // The copy has the window definition cloned (a name stays a name) and no store.
  ENode_WindowFunc_Base(ENode_WindowFunc_Base const& other);

  // Writes every row of the arrangement into the store (position = row number).
  virtual void ComputeWindow(WindowRows const& rows, WindowResultStore& store) = 0;

  bool mDistinct = false;

 private:
  // The row's number in the store, computing first; 0 for no value.
  uint32_t Prepare(uint32_t record, uint64_t& bits);

  smart_ptr<Node_WindowSpec> mWindow;
  String mWindowName;
  std::unique_ptr<WindowResultStore> mStore;
  uint64_t mGeneration = 0;
  std::exception_ptr mFailure;
  std::vector<uint32_t> mBoundRecords;
  bool mBound = false;
};

// ROW_NUMBER, RANK, DENSE_RANK (integers), PERCENT_RANK and CUME_DIST (doubles).
class ENode_WindowFunc_Ranking final : public ENode_WindowFunc_Base {
 public:
  enum Code : int32_t { kRowNumber = 0, kRank = 1, kDenseRank = 2, kPercentRank = 3, kCumeDist = 4 };
  explicit ENode_WindowFunc_Ranking(int32_t code);
  smart_ptr<I_Node> Clone() const override { return new ENode_WindowFunc_Ranking(*this); }
  ResultType CalcResultType() override;

 protected:
  void ComputeWindow(WindowRows const& rows, WindowResultStore& store) override;

 private:
  ENode_WindowFunc_Ranking(ENode_WindowFunc_Ranking const&) = default;
  int32_t mCode;
};

// An aggregate OVER a window.
class ENode_WindowFunc_Aggregate final : public ENode_WindowFunc_Base {
 public:
  explicit ENode_WindowFunc_Aggregate(smart_ptr<ENode_AgrFunc_Base> aggregate);
  smart_ptr<I_Node> Clone() const override { return new ENode_WindowFunc_Aggregate(*this); }
  // The aggregate's preparation (its arguments and their checks).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  ResultType CalcResultType() override;
  uint32_t get_ValueType() const override;
  smart_ptr<I_Type> get_UserType() const override;
  bool get_HasFieldReference() const override { return true; }
  // The aggregate's first argument; FIRST and LAST take every row.
  I_ENode* get_DistinctArgument() const override;
  void Print(I_OStream& stream) override;

  // MIN, MAX, FIRST and LAST over bytes give the row's bytes as the
  // aggregate gives a group's: never null (the is-NULL flag tells), their
  // text and length those of the bytes, their column the argument's.
  uint8_t const* get_Bytes(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  int32_t CalcStringLength(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  smart_ptr<I_Value> get_Value() override;

 protected:
  void ComputeWindow(WindowRows const& rows, WindowResultStore& store) override;

 private:
  ENode_WindowFunc_Aggregate(ENode_WindowFunc_Aggregate const& other);
  // The aggregate over positions [first, stop) (1-based) into row `row`.
  void ComputeRange(WindowRows const& rows, uint32_t first, uint32_t stop);
  void Write(WindowResultStore& store, uint32_t row);
  bool KeepsBytes() { return mAggregate->get_Bytes(0) != nullptr; }
  // The row's bytes, read from the store's text into mBytes; false for NULL.
  bool ReadBytes(uint32_t record);
  void NoteVariantForm(I_Value const& value);
  bool GivesVariants() const { return get_ResultType() == kResult_VARIANT; }
  // The row's variant made again from its bytes; null for NULL.
  smart_ptr<I_Value> ReadVariant(uint32_t record);
  // The value the row's variant holds; null for NULL and for none held.
  smart_ptr<I_Value> ReadHeld(uint32_t record);

  smart_ptr<ENode_AgrFunc_Base> mAggregate;
  std::vector<uint8_t> mBytes;
  // An empty copy of the aggregate's variant result (its database binds a
  // date payload), which each row's bytes fill.
  smart_ptr<I_Value> mVariantForm;
};

// The walker's creators. A ranking code outside 0 to 4 gives no node.
smart_ptr<I_ENode> MakeRankingNode(int32_t code);
// The window form of an aggregate call node: GROUPING has none, and an ORDER
// BY inside FIRST, LAST or GROUP_CONCAT is not supported.
smart_ptr<I_ENode> MakeWindowAggregate(smart_ptr<I_ENode> aggregate);
// Gives the window function its window definition.
void BindWindowToFunction(smart_ptr<I_ENode> const& function, smart_ptr<Node_WindowSpec> spec);

}  // namespace tqr::zsql
