#include "zkernel/sql/tables/node_table_join.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/joins/join_driver.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/queries/node_query_tref.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_Table_Join::Node_Table_Join(Operands operands, Specs specs, bool distinct)
    : mOperands(std::move(operands)), mSpecs(std::move(specs)), mDistinct(distinct) {}

Node_Table_Join::Node_Table_Join(Node_Table_Join const& other)
    : I_Unknown(other), Node_TableRef(other), mRanges(other.mRanges), mDistinct(other.mDistinct) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  for (smart_ptr<Node_Table_NonJoin> const& operand : other.mOperands) {
    smart_ptr<Node_Table_NonJoin> copy;
    registries.CloneParsedNode(copy, operand.get());
    mOperands.push_back(std::move(copy));
  }
  for (smart_ptr<Node_JoinSpec> const& spec : other.mSpecs) {
    smart_ptr<Node_JoinSpec> copy;
    registries.CloneParsedNode(copy, spec.get());
    mSpecs.push_back(std::move(copy));
  }
}

smart_ptr<I_Node> Node_Table_Join::Clone() const {
  return new Node_Table_Join(*this);
}

void Node_Table_Join::Extend(smart_ptr<Node_Table_NonJoin> right, smart_ptr<Node_JoinSpec> spec) {
  mOperands.push_back(std::move(right));
  mSpecs.push_back(std::move(spec));
}

smart_ptr<Node_Table_Join> Node_Table_Join::NestedJoinOf(Node_TableRef* item) {
  auto* nonJoin = ExactCast<Node_Table_NonJoin>(item);
  while (nonJoin && nonJoin->mSubquery && nonJoin->mAlias.isEmpty()) {
    auto* inside = dynamic_cast<Node_QueryTRef*>(nonJoin->mSubquery.get());
    if (!inside || !inside->mTableRef) return nullptr;
    if (auto* join = dynamic_cast<Node_Table_Join*>(inside->mTableRef.get()))
      return smart_ptr<Node_Table_Join>(join);
    nonJoin = dynamic_cast<Node_Table_NonJoin*>(inside->mTableRef.get());
  }
  return nullptr;
}

namespace {

void CheckJoinCounts(size_t operands, size_t specs) {
  if (operands == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join with subquery");
  if (specs + 1 < operands) throw xCardinalitySQLError(ERR_TOO_FEW_JOIN_CONDITIONS);
  if (specs + 1 > operands) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

}  // namespace

void Node_Table_Join::CollectNestedJoin(Node_Table_Join& join, Operands& operands, Specs& specs,
                                        std::vector<SideRanges>& ranges) {
  CheckJoinCounts(join.mOperands.size(), join.mSpecs.size());
  size_t const start = operands.size();
  for (size_t i = 0; i < join.mOperands.size(); ++i) {
    size_t const at = operands.size();
    if (smart_ptr<Node_Table_Join> nested = NestedJoinOf(join.mOperands[i].get()))
      CollectNestedJoin(*nested, operands, specs, ranges);
    else
      operands.push_back(join.mOperands[i]);
    if (i == 0) continue;
    // The join in parentheses first, then the clause that joins it on.
    specs.push_back(join.mSpecs[i - 1]);
    ranges.push_back(SideRanges{start, at, operands.size()});
  }
}

void Node_Table_Join::FlattenJoinOperands() {
  // A node prepared before is flat already.
  if (!mRanges.empty() || mSpecs.empty()) return;
  Operands operands;
  Specs specs;
  std::vector<SideRanges> ranges;
  CollectNestedJoin(*this, operands, specs, ranges);
  mOperands = std::move(operands);
  mSpecs = std::move(specs);
  mRanges = std::move(ranges);
}

bool Node_Table_Join::InnerWithin(size_t begin, size_t end) const {
  for (size_t j = 0; j < mRanges.size(); ++j) {
    if (!mSpecs[j] || mRanges[j].mLeftBegin < begin || mRanges[j].mRightEnd > end) continue;
    EJoinType const type = mSpecs[j]->mType;
    if (type != kJoin_Inner && type != kJoin_Cross) return false;
  }
  return true;
}

void Node_Table_Join::Print(I_OStream& stream) {
  PrintNodeText(stream, "Table_Join");
  stream.IndentRight();
  for (size_t i = 0; i < mSpecs.size(); ++i) {
    if (mSpecs[i]) mSpecs[i]->Print(stream);
    if (i == 0 && !mOperands.empty() && mOperands[0]) mOperands[0]->Print(stream);
    if (i + 1 < mOperands.size() && mOperands[i + 1]) mOperands[i + 1]->Print(stream);
  }
  stream.IndentLeft();
}

void Node_Table_Join::PreprocessSql(SqlEnvironment& environment) {
  CheckJoinCounts(mOperands.size(), mSpecs.size());
  FlattenJoinOperands();
  mPositions.clear();
  for (smart_ptr<Node_Table_NonJoin> const& operand : mOperands) {
    if (!operand) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    operand->PreprocessSql(environment);
    if (operand->mPosition == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join with subquery");
    mPositions.push_back(operand->mPosition);
  }
  mSides.clear();
  auto positionsOf = [&](size_t begin, size_t end) {
    return std::vector<uint32_t>(mPositions.begin() + static_cast<std::ptrdiff_t>(begin),
                                 mPositions.begin() + static_cast<std::ptrdiff_t>(end));
  };
  for (size_t i = 0; i < mSpecs.size(); ++i) {
    if (!mSpecs[i]) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    SideRanges const& range = mRanges[i];
    Sides sides{positionsOf(range.mLeftBegin, range.mRightBegin),
                positionsOf(range.mRightBegin, range.mRightEnd)};
    // A table of a join in parentheses whose own joins may NULL-extend it
    // cannot be narrowed before that join.
    bool const rightRestrictable = InnerWithin(range.mRightBegin, range.mRightEnd);
    mSpecs[i]->PrepareInChain(environment, sides.mLeft, sides.mRight, rightRestrictable);
    mSides.push_back(std::move(sides));
  }
}

void Node_Table_Join::OrderSpecsByTables() {
  size_t const n = mOperands.size();
  if (n < 3) return;
  Specs ordered;
  ordered.reserve(mSpecs.size());
  std::vector<bool> taken(mSpecs.size(), false);
  for (size_t i = n; i-- > 0;)
    for (size_t j = i + 1; j < n; ++j) {
      uint32_t const a = mOperands[i]->mPosition, b = mOperands[j]->mPosition;
      for (size_t k = 0; k < mSpecs.size(); ++k) {
        Node_JoinSpec const& spec = *mSpecs[k];
        if (taken[k] || !((spec.mLeftPosition == a && spec.mRightPosition == b) ||
                          (spec.mLeftPosition == b && spec.mRightPosition == a)))
          continue;
        taken[k] = true;
        ordered.push_back(mSpecs[k]);
        break;
      }
    }
  // A clause no pair takes still joins: dropped, its tables would be
  // joined by no condition.
  for (size_t k = 0; k < mSpecs.size(); ++k)
    if (!taken[k]) ordered.push_back(mSpecs[k]);
  mSpecs = std::move(ordered);
}

void Node_Table_Join::AdoptPreparedOperands(SqlEnvironment&) {
  mPositions.clear();
  for (smart_ptr<Node_Table_NonJoin> const& operand : mOperands) mPositions.push_back(operand->mPosition);
  OrderSpecsByTables();
  mSides.clear();
  for (smart_ptr<Node_JoinSpec> const& spec : mSpecs) {
    if (spec->mLeftPosition > spec->mRightPosition) {
      std::swap(spec->mLeftOperand, spec->mRightOperand);
      std::swap(spec->mLeftPosition, spec->mRightPosition);
      std::swap(spec->mLeftFields, spec->mRightFields);
      if (spec->mSelfLink) spec->mDirection = FlipDirection(spec->mDirection);
      // "b *= a" keeps b, which is now the right side.
      if (!spec->get_FollowsWrittenOrder()) spec->mType = MirrorJoinType(spec->mType);
    }
    mSides.push_back(Sides{{spec->mLeftPosition}, {spec->mRightPosition}});
  }
}

void Node_Table_Join::put_RowSets(std::vector<smart_ptr<I_RowSet>> rows) {
  mRowSets = std::move(rows);
  mHasRowSets = true;
}

namespace {

// The condition told on a joined row: its records are placed at their
// aliases' positions in the statement's table list, the tables the row does
// not hold yet reading none.
std::function<bool(std::vector<smart_ptr<TableOrAlias>> const&, uint32_t const*)> RowConditionOf(
    ArrayOfTableOrAlias& tables, smart_ptr<I_ENode> condition) {
  uint32_t const count = tables.get_Count();
  std::vector<TableOrAlias const*> byPosition;
  byPosition.reserve(count);
  for (uint32_t i = 1; i <= count; ++i) byPosition.push_back(tables.get_ItemAt(i).get());
  return [condition = std::move(condition), byPosition = std::move(byPosition),
          placed = std::vector<uint32_t>(count, 0)](std::vector<smart_ptr<TableOrAlias>> const& aliases,
                                                    uint32_t const* row) mutable {
    std::fill(placed.begin(), placed.end(), 0);
    for (size_t c = 0; c < aliases.size(); ++c) {
      auto at = std::find(byPosition.begin(), byPosition.end(), aliases[c].get());
      if (at != byPosition.end()) placed[static_cast<size_t>(at - byPosition.begin())] = row[c];
    }
    condition->BindJoinRow(std::span<uint32_t const>(placed.data(), placed.size()));
    return TruthOf(*condition, 0) == kTruth_True;
  };
}

}  // namespace

void Node_Table_Join::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  if (tables.get_Count() != mSpecs.size() + 1)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join with subquery or mixed join-conditions");
  auto rowsOf = [&](uint32_t position) -> smart_ptr<I_RowSet> {
    if (mHasRowSets)
      for (size_t i = 0; i < mPositions.size(); ++i)
        if (mPositions[i] == position) return i < mRowSets.size() ? mRowSets[i] : nullptr;
    auto* table = dynamic_cast<I_TableEx*>(tables.get_ItemAt(position)->get_Table().get());
    return table ? table->SelectAllRecords() : nullptr;
  };
  StJoinLinksOpen links(mSpecs);
  JoinPairs pairs;
  pairs.reserve(mSpecs.size());
  bool const outer = get_HasOuterJoin();
  // In the clauses' order: an outer step keeps the rows of the steps before
  // it, and a join in parentheses is joined before it is joined on.
  for (smart_ptr<Node_JoinSpec> const& spec : mSpecs) {
    JoinOperand left(spec->mLeftOperand, rowsOf(spec->mLeftPosition));
    JoinOperand right(spec->mRightOperand, rowsOf(spec->mRightPosition));
    pairs.emplace_back(std::move(left), std::move(right), spec->mLink, spec->mType, spec->mDirection);
    pairs.back().mKey = spec->mKey;
    if (outer && spec->mType == kJoin_Inner && spec->mResidualCondition)
      pairs.back().mRowCondition = RowConditionOf(tables, spec->mResidualCondition);
    // A join narrowed to INNER tells these on its joined rows instead; a
    // join of no records tells none.
    if (!IsOuterJoin(spec->mType) || environment.mNoSelection) continue;
    for (Node_JoinSpec::MatchCondition& match : spec->mMatchConditions) {
      smart_ptr<TableOrAlias> alias = tables.get_ItemAt(match.mPosition);
      if (!match.mWhere)
        match.mWhere = std::make_shared<WhereCondition>(alias->get_Table(), match.mCondition);
      smart_ptr<I_RowSet> admitted;
      ResolveWhere(*match.mWhere, admitted, explain);
      pairs.back().mRestrictions.push_back(MatchRestriction{alias, admitted, match.mNullPasses});
    }
  }
  smart_ptr<ArrayOfTableOrAlias> order(new ArrayOfTableOrAlias(tables.get_Count()));
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) order->AddItem(tables.get_ItemAt(i));
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<Table_Join> joined = Join(std::move(pairs), mDistinct, {}, order, entry.get());
  links.Close();
  mTable = smart_ptr<I_TableEx>(joined.get());
  if (entry) {
    entry->mRows = joined ? joined->get_RecordCount() : 0;
    entry->mHasRows = true;
    entry->Finish(String(u"JOIN algorithm"));
  }
}

smart_ptr<I_ENode> Node_Table_Join::ResidualCondition() const {
  smart_ptr<I_ENode> result;
  bool const outer = get_HasOuterJoin();
  for (size_t i = mSpecs.size(); i-- > 0;) {
    smart_ptr<I_ENode> const& residual = mSpecs[i]->mResidualCondition;
    // A condition without arguments (an EXISTS) restricts the rows too.
    // With an outer step in the chain the inner step tells it itself.
    if (residual && !(outer && mSpecs[i]->mType == kJoin_Inner)) result = AndConditions(result, residual);
    if (!IsOuterJoin(mSpecs[i]->mType))
      for (Node_JoinSpec::MatchCondition const& match : mSpecs[i]->mMatchConditions)
        result = AndConditions(result, match.mCondition);
  }
  return result;
}

bool Node_Table_Join::IsNullSupplying(uint32_t position) const {
  for (size_t i = 0; i < mSpecs.size() && i < mSides.size(); ++i) {
    auto has = [&](std::vector<uint32_t> const& side) {
      return std::find(side.begin(), side.end(), position) != side.end();
    };
    bool const left = has(mSides[i].mLeft), right = has(mSides[i].mRight);
    EJoinType const type = mSpecs[i]->mType;
    if ((type == kJoin_LeftOuter && right) || (type == kJoin_RightOuter && left) ||
        (type == kJoin_FullOuter && (left || right)))
      return true;
  }
  return false;
}

void Node_Table_Join::NarrowOuterJoins(uint32_t position) {
  for (size_t i = 0; i < mSpecs.size() && i < mSides.size(); ++i) {
    auto has = [&](std::vector<uint32_t> const& side) {
      return std::find(side.begin(), side.end(), position) != side.end();
    };
    bool const left = has(mSides[i].mLeft), right = has(mSides[i].mRight);
    Node_JoinSpec& spec = *mSpecs[i];
    switch (spec.mType) {
      case kJoin_LeftOuter:
        if (right) spec.mType = kJoin_Inner;
        break;
      case kJoin_RightOuter:
        if (left) spec.mType = kJoin_Inner;
        break;
      case kJoin_FullOuter:
        if (left) spec.mType = kJoin_LeftOuter;
        if (right) spec.mType = spec.mType == kJoin_LeftOuter ? kJoin_Inner : kJoin_RightOuter;
        break;
      default:
        break;
    }
  }
}

bool Node_Table_Join::get_HasOuterJoin() const {
  for (smart_ptr<Node_JoinSpec> const& spec : mSpecs)
    if (IsOuterJoin(spec->mType)) return true;
  return false;
}

}  // namespace tqr::zsql
