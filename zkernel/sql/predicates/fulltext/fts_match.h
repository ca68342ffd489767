// The full-text predicate (f1, f2, ...) MATCH query: true for the records
// that the table's full-text index over those fields finds for the query
// text. The fields must be columns of one table, each named once; the query
// must not read the record. The index is the table's one over exactly these
// fields, else the only one that covers them (0x83507 when none does,
// 0x83509 when several do, naming the fields).
//
// Told record by record, the predicate searches the index once per run of
// its statement and tests each record against what was found. The search
// planner asks it for a plan node instead, which searches the index within
// the records of the plan. The predicate is never unknown.
//
// Refusals are xZSQL_Semantic 0x55000 with the reason as the parameter;
// without an installed full-text engine the kernel's full-text side refuses
// with 0xA000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/predicates/subquery/subquery_predicates.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
class I_TableEx;
}

namespace tqr::zsql {

class ENode_Pred_FtsMatch final : public ENode_Pred_Primary_Sql {
 public:
  // The field references in order, then the query; a null query is refused
  // at preparation.
  ENode_Pred_FtsMatch(ArrayOfENodes const& fields, smart_ptr<I_ENode> query);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_FtsMatch(*this); }

  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  bool get_HasFieldReference() const override { return true; }
  JoinIndex get_JoinIndex() const override;
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override { return get_Long(record); }
  void Print(I_OStream& stream) override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override;
  // Reads the query again and forgets what the last search found.
  void ResetSearchState() override;
  smart_ptr<I_Unknown> MakePlanNode(PlanContext* context, smart_ptr<I_Unknown> handle) override;

  // The found records within the restriction (every record without one),
  // with an entry "FTS" under the explain node; null for none.
  smart_ptr<I_RowSet> Search(I_RowSet const* restriction, Node_Explain* explain);

  uint32_t get_FieldCount() const { return mFieldCount; }
  // UTF-8; empty until prepared.
  std::string const& get_IndexName() const { return mIndexName; }
  std::string const& get_QueryText() const { return mQueryText; }

 private:
  ENode_Pred_FtsMatch(ENode_Pred_FtsMatch const& other);

  I_ENode* FieldReference(uint32_t i) const { return get_Arg(i); }
  I_ENode* Query() const { return mHasQuery ? get_Arg(mFieldCount + 1) : nullptr; }
  I_TableEx* SearchedTable() const;
  void PrepareSearch();
  smart_ptr<I_RowSet> BuildRowSet(I_RowSet const* restriction);
  uint32_t CurrentRecID(uint32_t record) const;

  uint32_t mFieldCount = 0;
  bool mHasQuery = false;
  std::vector<I_FieldEx*> mFields;
  std::string mIndexName;
  std::string mQueryText;
  std::vector<uint16_t> mFieldIds;
  smart_ptr<I_RowSet> mRowSet;
  bool mRowSetBuilt = false;
  bool mQueryPrepared = false;
  // The run of the statement the query was read and the records found in.
  uint64_t mSearchRun = 0;
};

// The name of the table's full-text index for the fields (their ids in the
// same order): the one over exactly them, else the only one covering them.
std::string FindFtsIndexName(I_TableEx& table, std::vector<uint16_t> const& fieldIds,
                             std::vector<I_FieldEx*> const& fields);

void RegisterFtsMatchClass();

}  // namespace tqr::zsql
