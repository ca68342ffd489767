// Link nodes. ENode_Link is the base of the link functions and, by itself,
// the carrier of a link: when a name in an expression resolves to a link
// rather than to a field, the field descriptor answers a carrier holding that
// link (with the link's first table as its source and the second as its
// target). A carrier read as a value is NULL; the link functions take the
// link out of it.
//
// The field aggregates (SUM_LINKED, MIN_LINKED, MAX_LINKED, AVG_LINKED over
// (T1, L, T2_field [, direction])) are in enode_link_aggregates.h.
//
// COUNT_LINKED(T1, L [, direction]) counts the records of the link's other
// table T2 linked to the current record of T1. The table, the link and the
// direction are bare names, not values: the table name and the direction word
// are read from the parser's unresolved field descriptors, the link by
// resolving its descriptor. A link between a table and itself is walked
// towards children ("TOCHILD", the default) or parents ("TOPARENT").
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/functions/base/enode_func.h"

namespace tqr {

class ENode_Link : public ENode_Func {
 public:
  // The carrier of `link`: display name "LINK".
  explicit ENode_Link(smart_ptr<I_Link> link);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link(*this)); }

  // NoTable without a join position, else the source table's position.
  JoinIndex get_JoinIndex() const override;
  // Keeps the record of the source table in the row.
  void BindJoinRow(std::span<uint32_t const> row) override;
  // A carrier has nothing to prepare.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // A field aggregate's from its field; else the arguments'.
  ResultType CalcResultType() override;

  I_Link* get_Link() const { return mLink.get(); }
  I_Table* get_SourceTable() const { return mSourceTable.get(); }
  I_Table* get_TargetTable() const { return mTargetTable.get(); }
  ERecursionDirection get_RecursionDirection() const { return mRecursionDirection; }
  uint32_t get_JoinPosition() const { return mJoinPosition; }
  uint32_t get_JoinRecID() const { return mJoinRecID; }

  // A field aggregate's values: the field read by `read` for each record
  // linked to the source record, in the link's order, NULLs left out.
  template <class T, class Read>
  std::vector<T> LinkedValues(uint32_t record, Read read) const {
    std::vector<T> values;
    I_ENode& field = *get_Arg(3);
    for (uint32_t linked : LinkedRecords(record)) {
      T value = read(field, linked);
      if (!field.get_IsNull()) values.push_back(std::move(value));
    }
    return values;
  }

 protected:
  // A link function: everything cleared until preprocessing.
  ENode_Link();
  // A carrier's copy keeps its link and tables (it cannot find them again);
  // a link function's copy finds them again at preprocessing.
  ENode_Link(ENode_Link const& other);

  // Resolves the source table (argument 1) and the link (argument 2) in the
  // statement's environment.
  void ResolveTableAndLink(Environment* environment);
  // The direction word of argument `position`.
  void ReadDirection(uint32_t position);
  // The record of the source table an evaluation works on: the row's in a
  // join, else `record`, else the table's current record.
  uint32_t SourceRecord(uint32_t record) const;
  // The link's kernel face; xFeatureError for a link that has none.
  I_LinkEx& LinkEx() const;
  // The field aggregates' preprocessing: the table and the link, the field of
  // the target table that argument 3 names (it takes the argument's place)
  // and the direction word of argument 4.
  void ResolveFieldAggregate(Environment* environment);
  // The record ids of the target table linked to the source record, in the
  // link's order; none before preprocessing is an error (LinkEx).
  std::vector<uint32_t> LinkedRecords(uint32_t record) const;

  smart_ptr<I_Link> mLink;
  smart_ptr<I_Table> mSourceTable;
  smart_ptr<I_Table> mTargetTable;
  ERecursionDirection mRecursionDirection = kFromParentToChild;
  uint32_t mJoinPosition = 0;
  uint32_t mJoinRecID = 0;
  // The field aggregates' result type by the field's type; NULL leaves it to
  // the arguments.
  ResultType mFieldResultType = kResult_NULL;

 private:
  bool mIsCarrier = false;
};

class ENode_Link_Count final : public ENode_Link {
 public:
  ENode_Link_Count();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Count(*this)); }

  ResultType CalcResultType() override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The count; never NULL. xFeatureError before preprocessing.
  int32_t get_Long(uint32_t record) override;
  // The 32-bit count sign-extended.
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;

 private:
  ENode_Link_Count(ENode_Link_Count const&) = default;
};

}  // namespace tqr
