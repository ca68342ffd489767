// The table expression over a join: the comma list made into a join, the
// WHERE cut into what each table decides alone and what needs joined rows,
// and the join table built at each run.
#include <algorithm>
#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/planner/scan_node.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_join_spec.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zkernel/sql/tables/node_table_join.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::zsql {

namespace {

std::vector<smart_ptr<I_ENode>> WhereConjuncts(smart_ptr<I_ENode> const& condition) {
  std::vector<smart_ptr<I_ENode>> items;
  if (!condition) return items;
  auto* predicate = dynamic_cast<ENode_Pred*>(condition.get());
  if (predicate && predicate->GetPredicateKind() == kPred_And) {
    for (uint32_t i = 1; i <= condition->get_ArgCount(); ++i)
      items.push_back(smart_ptr<I_ENode>(condition->get_Arg(i)));
  } else {
    items.push_back(condition);
  }
  return items;
}

smart_ptr<I_ENode> WhereConjunction(std::vector<smart_ptr<I_ENode>> const& items) {
  smart_ptr<I_ENode> result;
  for (smart_ptr<I_ENode> const& item : items) result = AndConditions(result, item);
  return result;
}

bool HasTwoTableComparison(I_ENode* node) {
  if (!node) return false;
  if (IsTwoTableFieldComparison(node)) return true;
  for (uint32_t i = 1; i <= node->get_ArgCount(); ++i)
    if (HasTwoTableComparison(node->get_Arg(i))) return true;
  return false;
}

EJoinType JoinTypeOfComparison(I_ENode* node) {
  switch (dynamic_cast<ENode_Pred*>(node)->GetPredicateKind()) {
    case kPred_StarEqual:
      return kJoin_LeftOuter;
    case kPred_EqualStar:
      return kJoin_RightOuter;
    case kPred_StarEqualStar:
      return kJoin_FullOuter;
    default:
      return kJoin_Inner;
  }
}

uint32_t ComparedFieldPosition(I_ENode* node, uint32_t argument) {
  I_ENode* field = node->get_Arg(argument);
  JoinIndex const index = field ? field->get_JoinIndex() : JoinIndex{};
  return index.mKind == JoinIndex::kOneTable ? index.mPosition : 0;
}

// Predicates that may run a query or read more than fields are not told
// on NULLs while the statement is prepared.
bool IsToldOnNulls(I_ENode* node) {
  if (!node) return true;
  if (auto* predicate = dynamic_cast<ENode_Pred*>(node)) {
    PredicateKind const kind = predicate->GetPredicateKind();
    if (kind == kPred_None || kind == kPred_In || kind == kPred_Exists) return false;
  }
  for (uint32_t i = 1; i <= node->get_ArgCount(); ++i)
    if (!IsToldOnNulls(node->get_Arg(i))) return false;
  return true;
}

// Whether no row in which the table the condition reads has no record (all
// its fields NULL) satisfies the condition. A condition that cannot be told
// so is not known to reject them.
String UnlinkedTableNames(std::vector<Node_Table_NonJoin*> const& items, std::vector<bool> const& reached,
                          bool which) {
  String text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (reached[i] != which) continue;
    if (!text.isEmpty()) text += u", ";
    text += items[i]->mTable->get_Name();
  }
  return text;
}

}  // namespace

bool RejectsNullRows(I_ENode& condition, uint32_t tableCount) {
  if (!IsToldOnNulls(&condition)) return false;
  std::vector<uint32_t> row(tableCount, 0);
  condition.BindJoinRow(row);
  TruthValue truth = kTruth_True;
  try {
    truth = TruthOf(condition, 0);
  } catch (xException const&) {
    // A condition that cannot be told on NULLs is not known to reject
    // them: it stays above the join, where it is evaluated on joined rows.
    truth = kTruth_True;
  }
  condition.put_ValueLoaded(false);
  // The row of NULLs is no row of the join: a subquery would go on reading
  // its outer columns from it where the condition is told on one table.
  condition.BindJoinRow({});
  return truth != kTruth_True;
}

std::vector<smart_ptr<Node_JoinSpec>> Node_TableExpr::ExtractJoinConditions(SqlEnvironment& environment) {
  std::vector<smart_ptr<Node_JoinSpec>> specs;
  if (!mWhere) return specs;
  // Join comparisons grouped by the pair of tables they compare.
  struct Group {
    uint32_t a, b;
    std::vector<smart_ptr<I_ENode>> comparisons;
  };
  std::vector<Group> groups;
  std::vector<smart_ptr<I_ENode>> rest;
  for (smart_ptr<I_ENode> const& item : WhereConjuncts(mWhere)) {
    if (IsBlobDataEquality(item.get())) {
      // Told on the rows the other conditions join.
      rest.push_back(item);
      continue;
    }
    if (!IsTwoTableFieldComparison(item.get())) {
      // Only a top-level conjunct joins two tables.
      if (HasTwoTableComparison(item.get()))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not AND-type join");
      rest.push_back(item);
      continue;
    }
    uint32_t const a = ComparedFieldPosition(item.get(), 1), b = ComparedFieldPosition(item.get(), 2);
    auto found = std::find_if(groups.begin(), groups.end(), [&](Group const& g) {
      return (g.a == a && g.b == b) || (g.a == b && g.b == a);
    });
    if (found == groups.end()) {
      groups.push_back(Group{a, b, {}});
      found = groups.end() - 1;
    }
    found->comparisons.push_back(item);
  }
  for (Group const& group : groups) {
    EJoinType const type = JoinTypeOfComparison(group.comparisons[0].get());
    for (smart_ptr<I_ENode> const& comparison : group.comparisons) {
      // One outer comparison per pair of tables, or equalities only.
      if (JoinTypeOfComparison(comparison.get()) != type ||
          (type != kJoin_Inner && group.comparisons.size() > 1))
        throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    }
    smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(type, group.comparisons[0], false));
    spec->PrepareFromComparisons(environment, group.comparisons);
    specs.push_back(spec);
  }
  mWhere = WhereConjunction(rest);
  return specs;
}

void Node_TableExpr::JoinFromList(SqlEnvironment& environment, std::vector<smart_ptr<Node_JoinSpec>> specs) {
  uint32_t const count = mFrom->get_Count();
  std::vector<Node_Table_NonJoin*> items;
  Node_Table_Join::Operands operands;
  for (uint32_t i = 1; i <= count; ++i) {
    auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(i).get());
    if (!item || item->mPosition == 0 || !item->mTable) throw xZSQLException(ERR_SQL_SEMANTIC_ERROR);
    items.push_back(item);
    operands.push_back(smart_ptr<Node_Table_NonJoin>(item));
  }
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  if (specs.size() < count - 1) {
    // The links between the tables join the pairs the WHERE left alone; a
    // pair the WHERE joined counts as linked by its condition's link.
    struct Found {
      smart_ptr<I_Link> link;
      uint32_t a, b;
    };
    std::vector<Found> found;
    std::vector<bool> reached(count, false);
    // A WHERE equality joined through an index links its two tables as a
    // link would.
    for (smart_ptr<Node_JoinSpec> const& spec : specs) {
      if (!spec->mKey) continue;
      for (uint32_t i = 0; i < count; ++i)
        if (items[i]->mPosition == spec->mLeftPosition || items[i]->mPosition == spec->mRightPosition)
          reached[i] = true;
      found.push_back(Found{nullptr, spec->mLeftPosition, spec->mRightPosition});
    }
    for (uint32_t i = 0; i + 1 < count; ++i) {
      auto* table = dynamic_cast<I_TableEx*>(items[i]->mTable.get());
      std::vector<smart_ptr<I_Link>> candidates;
      for (uint32_t k = 1; table && k <= table->get_LinkCount(); ++k)
        candidates.push_back(table->get_Link(k));
      // A WHERE condition may join over a link of the table itself.
      for (smart_ptr<Node_JoinSpec> const& spec : specs)
        if (std::find(candidates.begin(), candidates.end(), spec->mLink) == candidates.end())
          candidates.push_back(spec->mLink);
      for (smart_ptr<I_Link> const& link : candidates) {
        I_LinkEx* linkEx = LinkExOf(link.get());
        if (!linkEx) continue;
        for (uint32_t j = i + 1; j < count; ++j) {
          if (!linkEx->get_IsBetween(items[i]->mTable.get(), items[j]->mTable.get())) continue;
          reached[i] = reached[j] = true;
          found.push_back(Found{link, items[i]->mPosition, items[j]->mPosition});
        }
      }
    }
    if (std::find(reached.begin(), reached.end(), false) != reached.end()) {
      String text = UnlinkedTableNames(items, reached, false);
      String linked = UnlinkedTableNames(items, reached, true);
      if (!linked.isEmpty()) {
        text += u" and ";
        text += linked;
      }
      throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, text.c_str());
    }
    if (found.size() != count - 1) throw xLinkError(ERR_LINK_LINKS_AMBIGUITY);
    for (Found const& pair : found) {
      bool duplicate = false;
      for (smart_ptr<Node_JoinSpec> const& spec : specs) {
        bool const sameSides = (spec->mLeftPosition == pair.a && spec->mRightPosition == pair.b) ||
                               (spec->mLeftPosition == pair.b && spec->mRightPosition == pair.a);
        duplicate = duplicate || (spec->mLink == pair.link && sameSides);
      }
      if (duplicate) continue;
      specs.push_back(smart_ptr<Node_JoinSpec>(new Node_JoinSpec(
          kJoin_Inner, pair.link, tables.get_ItemAt(pair.a), tables.get_ItemAt(pair.b), pair.a, pair.b)));
    }
  }
  if (specs.size() + 1 < count) throw xCardinalitySQLError(ERR_TOO_FEW_JOIN_CONDITIONS);
  if (specs.size() + 1 > count) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  smart_ptr<Node_Table_Join> join(new Node_Table_Join(std::move(operands), std::move(specs), mFromDistinct));
  join->AdoptPreparedOperands(environment);
  mFrom = new TableRefArray(1);
  mFrom->AddItem(smart_ptr<Node_TableRef>(join.get()));
  mJoin = join;
}

void Node_TableExpr::PushWhereBelowJoin(SqlEnvironment& environment) {
  uint32_t const tableCount = environment.get_Tables().get_Count();
  std::vector<uint32_t> const& positions = mJoin->get_Positions();
  auto singleTable = [&](I_ENode* item) -> uint32_t {
    JoinIndex const index = JoinIndexWithSubqueries(*item);
    if (index.mKind != JoinIndex::kOneTable || !dynamic_cast<ENode_Pred*>(item)) return 0;
    return std::find(positions.begin(), positions.end(), index.mPosition) != positions.end() ? index.mPosition
                                                                                             : 0;
  };
  std::vector<smart_ptr<I_ENode>> conjuncts = WhereConjuncts(mWhere);
  // A condition that no NULL-extended row passes keeps only matched rows of
  // the outer joins that would extend its table; any other leaves them.
  for (smart_ptr<I_ENode> const& item : conjuncts)
    if (uint32_t const p = singleTable(item.get()))
      if (mJoin->IsNullSupplying(p) && RejectsNullRows(*item, tableCount)) mJoin->NarrowOuterJoins(p);
  mTableConditions.assign(tableCount + 1, nullptr);
  std::vector<smart_ptr<I_ENode>> rest;
  for (smart_ptr<I_ENode> const& item : conjuncts) {
    uint32_t const p = singleTable(item.get());
    // Below the join only where NULL-extension cannot change the outcome,
    // and not onto a table that an ON condition restricts (its left-out
    // records come back NULL-extended).
    bool const push =
        p != 0 && !mJoin->IsNullSupplying(p) && !environment.get_Tables().get_ItemAt(p)->get_AttachedNode();
    if (push)
      mTableConditions[p] = AndConditions(mTableConditions[p], item);
    else
      rest.push_back(item);
  }
  mWhere = WhereConjunction(rest);
}

void Node_TableExpr::ResolveTableConditions(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> child = Node_Explain::AddTimedEntry(explain);
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  std::vector<uint32_t> const& positions = mJoin->get_Positions();
  if (!mOperandConditionsMade) {
    mOperandConditions.clear();
    for (uint32_t p : positions) {
      TableOrAlias* alias = tables.get_ItemAt(p).get();
      smart_ptr<I_ENode> pushed = p < mTableConditions.size() ? mTableConditions[p] : nullptr;
      smart_ptr<I_ENode> own(dynamic_cast<I_ENode*>(alias->get_AttachedNode().get()));
      smart_ptr<I_ENode> condition = AndConditions(pushed, own);
      mOperandConditions.push_back(condition ? std::make_unique<WhereCondition>(alias->get_Table(), condition)
                                             : nullptr);
    }
    mOperandConditionsMade = true;
  }
  std::vector<smart_ptr<I_RowSet>> sets;
  for (size_t i = 0; i < positions.size(); ++i) {
    TableOrAlias* alias = tables.get_ItemAt(positions[i]).get();
    smart_ptr<I_RowSet> rows;
    if (mOperandConditions[i] && !environment.mNoSelection) {
      ResolveWhere(*mOperandConditions[i], rows, child.get());
    } else {
      smart_ptr<Node_Explain> entry =
          Node_Explain::AddEntry(child.get(), u"Table", alias->get_Table()->get_Name());
      auto* table = dynamic_cast<I_TableEx*>(alias->get_Table().get());
      // No records under the no-selection mark, though the entry is named alike.
      if (table) rows = environment.mNoSelection ? table->SelectNoneRecords() : table->SelectAllRecords();
      if (entry) {
        entry->mRows = rows ? rows->get_Count() : 0;
        entry->mHasRows = true;
        entry->Finish(String(u"SelectAllRecords"));
      }
    }
    sets.push_back(rows);
  }
  mJoin->put_RowSets(std::move(sets));
  if (child) {
    String text(u"For each Table from ");
    text += String(std::to_string(positions.size()).c_str());
    text += u" resolve its WHERE conditions that we can do before Joins";
    child->Finish(text);
  }
}

smart_ptr<Table_Indirect> Node_TableExpr::BuildJoinTable(SqlEnvironment& environment, Node_Explain* explain,
                                                         bool withColumns) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  // A query in FROM (a subquery or a view) runs again for this run, before
  // its rows are chosen.
  for (smart_ptr<Node_Table_NonJoin> const& operand : mJoin->get_Operands())
    operand->Execute(environment, entry.get());
  ResolveTableConditions(environment, entry.get());
  mJoin->Execute(environment, entry.get());
  smart_ptr<Table_Join> joined(dynamic_cast<Table_Join*>(mJoin->mTable.get()));
  // The run's result holds the join's table from here: it goes with the
  // cursor, not with the next run of a prepared statement.
  mJoin->mTable = nullptr;
  if (!joined) return nullptr;
  if (!mJoinedConditionMade) {
    mJoinedCondition = AndConditions(mWhere, mJoin->ResidualCondition());
    mJoinedConditionMade = true;
  }
  smart_ptr<TableStorage_Join_Array> rows = joined->get_JoinStorage();
  if (mJoinedCondition && rows && !environment.mNoSelection) {
    smart_ptr<BitSet> selected;
    // A subquery names the fields of the joined row it reads only inside
    // itself: such a condition is told on each row like any other.
    if (mJoinedCondition->get_JoinIndex().mKind == JoinIndex::kNoTable &&
        mJoinedCondition->get_Stability() != kStability_PerEvaluation) {
      // Without field references the condition is told once for every row.
      bool const all = TruthOf(*mJoinedCondition, 0) == kTruth_True;
      selected = all ? rows->get_Records() : smart_ptr<BitSet>(new BitSet(rows->get_RecordCount()));
    } else {
      PlanContext context(joined.get());
      smart_ptr<PNode_Scan> scan(new PNode_Scan(&context, mJoinedCondition, PNode_Scan::kJoinTable));
      StCancellableSearch const search(true);
      smart_ptr<I_RowSet> found = scan->Find(nullptr, entry.get());
      smart_ptr<I_Set> set = found ? found->get_Set() : nullptr;
      selected = smart_ptr<BitSet>(dynamic_cast<BitSet*>(set.get()));
      if (!selected) selected = smart_ptr<BitSet>(new BitSet(rows->get_RecordCount()));
    }
    rows->put_SelectionBits(selected);
  }
  I_DatabaseEx* database = joined->get_DatabaseEx();
  int32_t const id = database ? database->GetNextTableID(true) : -1;
  smart_ptr<Table_Indirect> result(
      new Table_Indirect(smart_ptr<Table>(joined.get()), String(), id, kTableStorage_Join));
  if (mSelectList && withColumns) mSelectList->AddColumnsToTable(*result);
  if (entry) {
    entry->mRows = result->get_RecordCount();
    entry->mHasRows = true;
    entry->Finish(String(u"Build JoinTable"));
  }
  return result;
}

}  // namespace tqr::zsql
