// CREATE [TEMPORARY] SEQUENCE name [INCREMENT n] [MINVALUE n] [MAXVALUE n]
// [START n] [[NO] CYCLE] [WITH AUTO DROP], and DROP SEQUENCE name. The
// nodes check the name and compute the values when prepared; the database
// makes or drops the sequence, checking the values (an increment of 0, a
// maximum below the minimum, a start outside them). Both mark the schema as
// changed.
//
// Defaults: increment 1, minimum 1, maximum 2^63 - 2; the start is the
// minimum for a rising sequence, the maximum for a falling one.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_CreateSequence final : public SqlNode {
 public:
  Node_CreateSequence(String name, bool temporary, smart_ptr<I_ENode> increment, smart_ptr<I_ENode> minimum,
                      smart_ptr<I_ENode> maximum, smart_ptr<I_ENode> start, bool cycle, bool autoDrop);

  smart_ptr<I_Node> Clone() const override;
  // "Create_Sequence", the name, then the TEMPORARY and CYCLE flags.
  void Print(I_OStream& stream) override;
  // xSequenceError ERR_SEQUENCE_NAME_NOT_UNIQUE for a name in use,
  // ERR_SEQUENCE_BAD_NAME for one of no or more than 128 characters or one
  // that does not begin with a letter, a digit or "_".
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  bool mTemporary;
  smart_ptr<I_ENode> mIncrement;
  smart_ptr<I_ENode> mMinimum;
  smart_ptr<I_ENode> mMaximum;
  smart_ptr<I_ENode> mStart;
  bool mCycle;
  bool mAutoDrop;
  int64_t mMinimumValue = 0;
  int64_t mMaximumValue = 0;
  int64_t mIncrementValue = 0;
  int64_t mStartValue = 0;
};

class Node_DropSequence final : public SqlNode {
 public:
  explicit Node_DropSequence(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_DropSequence(mName); }
  void Print(I_OStream& stream) override;
  // xSequenceError ERR_SEQUENCE_NOT_FOUND when no sequence has the name.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  smart_ptr<Sequence> mSequence;
};

// The walker's builders; a value not given is null.
smart_ptr<I_SqlNode> CreateNode_CreateSequence(std::string const& name, bool temporary,
                                               smart_ptr<I_ENode> increment, smart_ptr<I_ENode> minimum,
                                               smart_ptr<I_ENode> maximum, smart_ptr<I_ENode> start,
                                               bool cycle, bool autoDrop);
smart_ptr<I_SqlNode> CreateNode_DropSequence(std::string const& name);

}  // namespace tqr::zsql
