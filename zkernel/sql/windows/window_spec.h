// Window window definitions: the frame of ROWS bounds, the window definition of an
// OVER clause (PARTITION BY, ORDER BY, frame) and the WINDOW clause of named
// window definitions.
//
// A window definition is prepared with its SELECT (its keys are bound to the
// FROM tables, its frame checked) and arranged at every execution once the
// result table exists: the result rows are read once, ordered by the
// partition keys and then the ORDER BY keys (a stable sort, so ties keep the
// result's order), and marked where a partition and where a peer group
// (rows equal on every key) begins. Every function bound to the
// window definition reads that one arrangement; it stays until the next
// execution arranges again.
//
// Rows are numbered densely: the row at window position p (1 to n) has the
// number p, and a result row's key (the base record id, or the join row over
// a join) maps to it, so that the functions' stores are addressed by number
// whatever the result's record ids are. Over a join the keys and arguments
// are read through each row's records of the joined tables, and those
// records map to the row too.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/aggregates/join_rows.h"
#include "zkernel/sql/queries/order_by.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class Table_Indirect;
}

namespace tqr::zsql {

class SqlEnvironment;
class ENode_WindowFunc_Base;

enum WindowFrameUnits : int32_t { kFrameUnits_None = 0, kFrameUnits_Rows = 1, kFrameUnits_Range = 2 };

enum WindowFrameBound : int32_t {
  kFrameBound_None = 0,
  kFrameBound_CurrentRow = 1,
  kFrameBound_UnboundedPreceding = 2,
  kFrameBound_UnboundedFollowing = 3,
  kFrameBound_Preceding = 4,
  kFrameBound_Following = 5,
};

// ROWS bounds. The walker sets the units, the exclusion (0 none, 1 CURRENT
// ROW, 2 GROUP, 3 TIES, 4 NO OTHERS) and the bounds as written.
class Node_WindowFrame final : public SqlNode {
 public:
  explicit Node_WindowFrame(int32_t units) : mUnits(units) {}
  smart_ptr<I_Node> Clone() const override { return new Node_WindowFrame(*this); }
  void Print(I_OStream& stream) override;
  // Checks the frame: units (0x42521; RANGE is not supported), a missing end
  // becomes CURRENT ROW, each bound (0x42522, 0x42523: an offset must be a
  // constant of the statement), then the pair (0x42524: a frame whose start
  // comes after its end in every row); any EXCLUDE is not supported.
  void PreprocessSql(SqlEnvironment& environment) override;
  // The offsets' values for this execution (a bind parameter may change);
  // a negative one fails as a bad bound, a pair that ends before it starts
  // as an unsupported frame.
  void ReadOffsets();

  // The frame of the row at `position` of the partition [first, end):
  // positions [start, stop), clipped to the partition (empty when stop <= start).
  void FrameOf(int64_t position, int64_t first, int64_t end, int64_t& start, int64_t& stop) const;

  int32_t mUnits = kFrameUnits_None;
  int32_t mExclusion = 0;
  int32_t mStartKind = kFrameBound_None;
  int32_t mEndKind = kFrameBound_None;
  smart_ptr<I_ENode> mStartOffset;
  smart_ptr<I_ENode> mEndOffset;
  int64_t mStartValue = 0;
  int64_t mEndValue = 0;

 private:
  Node_WindowFrame(Node_WindowFrame const&) = default;
  void CheckBound(SqlEnvironment& environment, int32_t kind, smart_ptr<I_ENode>& offset, int32_t error);
  void CheckPair(bool offsetsKnown) const;
};

// One arrangement of a window definition's rows.
struct WindowRows {
  // Row keys in window order (index p - 1 for position p).
  std::vector<uint32_t> mKeys;
  // Per position: bit 1 a partition starts there, bit 2 a peer group does.
  std::vector<uint8_t> mStarts;
  // Row key -> position, for the reads.
  std::unordered_map<uint32_t, uint32_t> mPositions;
  // Whether the rows are the records of the base table (not join rows).
  I_Table const* mBaseTable = nullptr;
  // Over a join: the join's rows, through which keys and arguments are read,
  // and each row's records of the joined tables -> the row, for a function
  // read through a bound join row.
  std::shared_ptr<JoinRows const> mJoinRows;
  std::unordered_map<std::string, uint32_t> mJoinRowOf;
  // Counts the arrangements, so that a function sees a new execution.
  uint64_t mGeneration = 0;

  static constexpr uint8_t kPartitionStart = 1;
  static constexpr uint8_t kPeerStart = 2;
  uint32_t get_Count() const { return static_cast<uint32_t>(mKeys.size()); }
  // The position of a row key; 0 for a row that is not arranged.
  uint32_t PositionOf(uint32_t key) const;
  // Over a join, the position of the row that joins these records; 0 when none.
  uint32_t PositionOfJoined(std::span<uint32_t const> records) const;
  // The lookup key of a join row's records.
  static std::string JoinedKey(std::span<uint32_t const> records);
  // The end (exclusive, 1-based) of the run that starts at `position`.
  uint32_t EndOf(uint32_t position, uint8_t kind) const;
};

class Node_WindowSpec final : public SqlNode {
 public:
  Node_WindowSpec(smart_ptr<ArrayOfENodes> partition, smart_ptr<OrderByList> orderBy,
                  smart_ptr<Node_WindowFrame> frame);
  // OVER name: a reference to a definition of the WINDOW clause.
  explicit Node_WindowSpec(String name) : mName(std::move(name)) {}

  smart_ptr<I_Node> Clone() const override { return new Node_WindowSpec(*this); }
  void Print(I_OStream& stream) override;
  // Binds the keys; ORDER BY without a frame gets ROWS BETWEEN UNBOUNDED
  // PRECEDING AND CURRENT ROW; the frame is checked. A DISTINCT function
  // bound to a window definition with ORDER BY is not supported.
  void PreprocessSql(SqlEnvironment& environment) override;

  // Orders the result's rows (see the header); the result's current record
  // moves.
  void Arrange(Table_Indirect& result);
  WindowRows const& get_Rows() const { return mRows; }
  Table_Indirect* get_ResultTable() const { return mResult; }
  bool get_IsArranged() const { return mResult != nullptr; }

  String mName;
  smart_ptr<ArrayOfENodes> mPartition;
  smart_ptr<OrderByList> mOrderBy;
  smart_ptr<Node_WindowFrame> mFrame;
  // A function with DISTINCT bound to this window definition.
  bool mHasDistinctFunction = false;
  // The first such function (not owned; it forgets itself here when it
  // goes): a plain field as its argument orders the rows of each partition
  // after the other keys, so that its equal values stand together.
  ENode_WindowFunc_Base* mDistinctFunction = nullptr;

 private:
  // Copies the clauses (cloned); the arrangement starts empty.
  Node_WindowSpec(Node_WindowSpec const& other);

  WindowRows mRows;
  Table_Indirect* mResult = nullptr;
};

// The WINDOW clause: named window definitions, in the order written.
class Node_Window final : public SqlNode {
 public:
  Node_Window() = default;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;

  void Add(String name, smart_ptr<Node_WindowSpec> spec);
  // The first definition of that name, letter case ignored; null when none.
  Node_WindowSpec* Find(String const& name) const;

 private:
  Node_Window(Node_Window const& other);
  struct Definition {
    String mName;
    smart_ptr<Node_WindowSpec> mSpec;
  };
  std::vector<Definition> mDefinitions;
};

}  // namespace tqr::zsql
