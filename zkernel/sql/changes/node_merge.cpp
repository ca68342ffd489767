#include "zkernel/sql/changes/node_merge.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/catalog/value_links/link_on_values_2.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/joins/join_driver.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_Table> TableOfRef(Node_Table_NonJoin const& ref) {
  return smart_ptr<I_Table>(ref.mTable.get());
}

PredicateKind KindOf(I_ENode* node) {
  auto* predicate = dynamic_cast<ENode_Pred*>(node);
  return predicate ? predicate->GetPredicateKind() : kPred_None;
}

// The conjuncts of the condition, through ANDs inside ANDs.
void CollectConjuncts(smart_ptr<I_ENode> const& condition, std::vector<smart_ptr<I_ENode>>& items) {
  if (KindOf(condition.get()) != kPred_And) {
    items.push_back(condition);
    return;
  }
  for (uint32_t i = 1; i <= condition->get_ArgCount(); ++i)
    CollectConjuncts(smart_ptr<I_ENode>(condition->get_Arg(i)), items);
}

// '*=', '=*' and '*=*' belong to comma lists, as in a written ON.
void RefuseOuterComparisons(I_ENode* node) {
  PredicateKind const kind = KindOf(node);
  if (kind == kPred_StarEqual || kind == kPred_EqualStar || kind == kPred_StarEqualStar)
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  for (uint32_t i = 1; node && i <= node->get_ArgCount(); ++i) RefuseOuterComparisons(node->get_Arg(i));
}

uint32_t PositionOfField(ENode_Field const* field) {
  JoinIndex const index = field ? field->get_JoinIndex() : JoinIndex{};
  return index.mKind == JoinIndex::kOneTable ? index.mPosition : 0;
}

// The field of the equality that reads the table at the position.
smart_ptr<I_Field> FieldAt(I_ENode& equality, uint32_t position) {
  for (uint32_t i = 1; i <= 2; ++i) {
    auto* field = dynamic_cast<ENode_Field*>(equality.get_Arg(i));
    if (PositionOfField(field) == position && field->get_Field())
      return smart_ptr<I_Field>(field->get_Field());
  }
  throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

smart_ptr<I_ENode> AndOf(std::vector<smart_ptr<I_ENode>> const& items) {
  smart_ptr<I_ENode> result;
  for (smart_ptr<I_ENode> const& item : items) result = AndConditions(result, item);
  return result;
}

}  // namespace

Node_Merge::Node_Merge(smart_ptr<Node_Table_NonJoin> target, smart_ptr<Node_Table_NonJoin> source,
                       smart_ptr<Node_JoinSpec> on, Actions actions)
    : mTarget(std::move(target)),
      mSource(std::move(source)),
      mOn(std::move(on)),
      mActions(std::move(actions)) {}

Node_Merge::Node_Merge(Node_Merge const& other)
    : I_Unknown(other), SqlNode(other), mSingleMatch(other.mSingleMatch) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mTarget, other.mTarget.get());
  registries.CloneParsedNode(mSource, other.mSource.get());
  registries.CloneParsedNode(mOn, other.mOn.get());
  for (smart_ptr<Node_Merge_Action> const& action : other.mActions) {
    smart_ptr<Node_Merge_Action> copy;
    registries.CloneParsedNode(copy, action.get());
    mActions.push_back(std::move(copy));
  }
}

smart_ptr<I_Node> Node_Merge::Clone() const {
  return new Node_Merge(*this);
}

void Node_Merge::Print(I_OStream& stream) {
  PrintNodeText(stream, "Merge_Table");
  stream.IndentRight();
  if (mTarget) mTarget->Print(stream);
  if (mSource) mSource->Print(stream);
  for (smart_ptr<Node_Merge_Action> const& action : mActions) {
    PrintNodeText(stream, "=");
    if (action) action->Print(stream);
  }
  stream.IndentLeft();
}

void Node_Merge::PreprocessSql(SqlEnvironment& environment) {
  if (!mTarget || !mSource || !mOn) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  // The source is the first table of the statement, the target the second.
  for (Node_Table_NonJoin* reference : {mSource.get(), mTarget.get()}) {
    reference->PreprocessSql(environment);
    if (reference->mPosition == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join with subquery");
  }
  if (mTarget->mDerived || !dynamic_cast<Table*>(mTarget->mTable.get()))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "MERGE into a view or a query");
  // The pair's two records are the current records of the two tables: one
  // table cannot hold both.
  if (mSource->mTable.get() == mTarget->mTable.get())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "MERGE of a table into itself");
  // The join comes first: the actions' unqualified names may read the
  // columns that USING makes one.
  PrepareJoin(environment, JoinKindOfActions());
  BindActions(environment);
}

void Node_Merge::BindActions(SqlEnvironment& environment) {
  mMatched = mNotMatchedByTarget = mNotMatchedBySource = nullptr;
  for (smart_ptr<Node_Merge_Action> const& action : mActions) {
    if (!action) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    action->mSource = TableOfRef(*mSource);
    action->mTarget = TableOfRef(*mTarget);
    action->mSourcePosition = mSource->mPosition;
    action->mTargetPosition = mTarget->mPosition;
    action->mRetiredThisRun = &mRetiredThisRun;
    action->PreprocessSql(environment);
    switch (action->get_Kind()) {
      case Node_Merge_Action::kMatched:
        mMatched = action;
        break;
      case Node_Merge_Action::kNotMatchedByTarget:
        mNotMatchedByTarget = action;
        break;
      case Node_Merge_Action::kNotMatchedBySource:
        mNotMatchedBySource = action;
        break;
      default:
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Unknown merge action");
    }
  }
}

EJoinType Node_Merge::JoinKindOfActions() const {
  auto present = [this](Node_Merge_Action::EKind kind) {
    return std::any_of(mActions.begin(), mActions.end(), [kind](smart_ptr<Node_Merge_Action> const& action) {
      return action && action->get_Kind() == kind;
    });
  };
  bool const byTarget = present(Node_Merge_Action::kNotMatchedByTarget);
  bool const bySource = present(Node_Merge_Action::kNotMatchedBySource);
  if (byTarget && !bySource) return kJoin_LeftOuter;
  if (bySource && !byTarget) return kJoin_RightOuter;
  if (!byTarget && present(Node_Merge_Action::kMatched)) return kJoin_Inner;
  return kJoin_FullOuter;
}

void Node_Merge::PrepareJoin(SqlEnvironment& environment, EJoinType kind) {
  mResidual = nullptr;
  mJoinSpec = nullptr;
  mLink = nullptr;
  uint32_t const source = mSource->mPosition;
  if (mOn->get_Form() != Node_JoinSpec::EForm::kOnCondition) {
    // ON a link, or USING columns: one clause of the kind, from the source
    // to the target.
    GetNodeCloneRegistries().CloneParsedNode(mJoinSpec, mOn.get());
    mJoinSpec->mType = kind;
    mJoinSpec->PrepareInChain(environment, {source}, {mTarget->mPosition}, true);
  } else {
    I_ENode* written = mOn->mCondition.get();
    if (!written) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    if (written->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    if (written->get_HasWindowFunction()) throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
    // Every preparation starts again from the condition as written.
    smart_ptr<I_ENode> condition = written->CloneENode();
    if (smart_ptr<I_ENode> replacement = condition->Preprocess(&environment)) condition = replacement;
    RefuseOuterComparisons(condition.get());
    std::vector<smart_ptr<I_ENode>> conjuncts, equalities, rest;
    CollectConjuncts(condition, conjuncts);
    bool blobEquality = false;
    for (smart_ptr<I_ENode> const& item : conjuncts) {
      // A BLOB-like column holds the reference of its data, which a link
      // or an index would match: its equality is told on the pairs.
      bool const blob = IsBlobDataEquality(item.get());
      blobEquality = blobEquality || blob;
      if (!blob && KindOf(item.get()) == kPred_Equal && IsTwoTableFieldComparison(item.get()))
        equalities.push_back(item);
      else
        rest.push_back(item);
    }
    if (equalities.empty() && blobEquality)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join on BLOB data alone");
    if (equalities.empty()) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    mJoinSpec = JoinOnEqualities(environment, kind, std::move(equalities), rest);
    mResidual = AndOf(rest);
  }
  Node_JoinSpec& spec = *mJoinSpec;
  if (spec.mLeftPosition != source) {
    std::swap(spec.mLeftOperand, spec.mRightOperand);
    std::swap(spec.mLeftPosition, spec.mRightPosition);
    std::swap(spec.mLeftFields, spec.mRightFields);
    if (spec.mSelfLink) spec.mDirection = FlipDirection(spec.mDirection);
  }
  if (spec.mLeftPosition != source || spec.mRightPosition != mTarget->mPosition)
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

smart_ptr<Node_JoinSpec> Node_Merge::JoinOnEqualities(SqlEnvironment& environment, EJoinType kind,
                                                      std::vector<smart_ptr<I_ENode>> equalities,
                                                      std::vector<smart_ptr<I_ENode>>& rest) {
  uint32_t const source = mSource->mPosition, target = mTarget->mPosition;
  if (equalities.size() == 1) {
    smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(kind, equalities[0], true));
    spec->PrepareFromComparisons(environment, {equalities[0]});
    spec->mType = kind;
    return spec;
  }
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  I_Table* sourceTable = tables.get_ItemAt(source)->get_Table().get();
  I_Table* targetTable = tables.get_ItemAt(target)->get_Table().get();
  // An outer join cannot tell a second equality on its pairs; an inner
  // one that joined on one equality alone would pair every record of a
  // key the others then refuse. A link on the values of all the pairs of
  // fields joins at once.
  if (sourceTable && (kind == kJoin_Inner || equalities.size() == 2)) {
    std::vector<smart_ptr<I_Field>> sourceFields, targetFields;
    for (smart_ptr<I_ENode> const& equality : equalities) {
      sourceFields.push_back(FieldAt(*equality, source));
      targetFields.push_back(FieldAt(*equality, target));
    }
    // A pseudo-field (RecID, OID) has no values to index: the link on the
    // condition below serves it.
    if (AllTableFields(sourceFields) && AllTableFields(targetFields)) {
      smart_ptr<Link_On_Values_2> made = MakeTemporaryLinkOnValues(environment.get_Database(), sourceTable,
                                                                   targetTable, sourceFields, targetFields);
      return JoinOverLink(environment, kind,
                          smart_ptr<I_Link>(static_cast<I_Link*>(made->QueryInterface(kIID_Link))));
    }
  }
  // Over more, or over a pseudo-field, a link on the whole condition: a
  // pair is linked where it holds, so nothing is left to tell on the pairs.
  equalities.insert(equalities.end(), rest.begin(), rest.end());
  rest.clear();
  return JoinOverLink(environment, kind,
                      CreateTempPredicateLink(environment, source, target, AndOf(equalities)));
}

smart_ptr<Node_JoinSpec> Node_Merge::JoinOverLink(SqlEnvironment& environment, EJoinType kind,
                                                  smart_ptr<I_Link> link) {
  mLink = link;
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  uint32_t const source = mSource->mPosition, target = mTarget->mPosition;
  return smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kind, std::move(link), tables.get_ItemAt(source),
                                                    tables.get_ItemAt(target), source, target));
}

void Node_Merge::MatchRows(SqlEnvironment& environment, Node_Explain* explain) {
  Node_JoinSpec& spec = *mJoinSpec;
  auto operand = [](smart_ptr<TableOrAlias> const& alias) {
    auto* table = dynamic_cast<I_TableEx*>(alias->get_Table().get());
    return JoinOperand(alias, table ? table->SelectAllRecords() : nullptr);
  };
  StJoinLinksOpen link({mJoinSpec});
  JoinPair pair(operand(spec.mLeftOperand), operand(spec.mRightOperand), spec.mLink, spec.mType,
                spec.mDirection);
  pair.mKey = spec.mKey;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  // Column 1 holds the source records, column 2 the target records.
  mJoined = Join(std::move(pair), false, {}, nullptr, entry.get());
  link.Close();
  if (entry) {
    entry->mRows = mJoined ? mJoined->get_RecordCount() : 0;
    entry->mHasRows = true;
    entry->Finish(String(u"JOIN algorithm"));
  }
  if (!mJoined) return;
  TableStorage_Join_Array* rows = mJoined->get_JoinStorage().get();
  if (!rows || rows->get_TableCount() != 2) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"MERGE join");
  if (mResidual) FilterMatches(environment, *rows);
}

void Node_Merge::FilterMatches(SqlEnvironment& environment, TableStorage_Join_Array& rows) {
  uint32_t const sourcePosition = mSource->mPosition, targetPosition = mTarget->mPosition;
  I_TableEx& source = *mSource->mTable;
  I_TableEx& target = *mTarget->mTable;
  EJoinType const kind = mJoinSpec->mType;
  // The records of a row by the statement's table positions, 0 reading as
  // NULL.
  std::vector<uint32_t> statementRow(environment.get_Tables().get_Count(), 0);
  uint32_t const count = rows.get_RecordCount();
  struct Row {
    uint32_t pair[2];
    bool passes;
  };
  std::vector<Row> told(count);
  for (uint32_t row = 1; row <= count; ++row) {
    Row& item = told[row - 1];
    item.pair[0] = item.pair[1] = 0;
    rows.GoToRecordID(row);
    rows.ReadRow(item.pair);
    if (item.pair[0] != 0) source.put_RecID(item.pair[0]);
    if (item.pair[1] != 0) target.put_RecID(item.pair[1]);
    statementRow[sourcePosition - 1] = item.pair[0];
    statementRow[targetPosition - 1] = item.pair[1];
    mResidual->BindJoinRow(statementRow);
    item.passes = TruthOf(*mResidual, 0) == kTruth_True;
  }
  mResidual->put_ValueLoaded(false);
  // Under an outer MERGE a failed pair leaves the kept side's record not
  // matched, but only when none of its pairs matches it, and then once: a
  // record with two failed pairs would otherwise be inserted (or acted on as
  // not matched by source) twice, and one with a passing pair both as matched
  // and as not matched.
  int const kept = kind == kJoin_LeftOuter ? 0 : 1;
  std::unordered_set<uint32_t> matched, unmatched;
  for (Row const& item : told)
    if (item.passes) (item.pair[1 - kept] != 0 ? matched : unmatched).insert(item.pair[kept]);
  smart_ptr<BitSet> rest(new BitSet(count));
  for (uint32_t row = 1; row <= count; ++row) {
    Row& item = told[row - 1];
    if (!item.passes) {
      if (kind != kJoin_LeftOuter && kind != kJoin_RightOuter) continue;
      uint32_t const record = item.pair[kept];
      if (matched.count(record) != 0 || !unmatched.insert(record).second) continue;
      item.pair[1 - kept] = 0;
      rows.put_Row(row, item.pair);
    }
    rest->Append(row);
  }
  rows.put_SelectionBits(rest);
}

void Node_Merge::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  StRunningStatement running(environment);
  environment.mCountsRecords = true;
  uint32_t const counted = environment.mAffectedCount;
  StStatementUndo undo(mTarget ? TableOfRef(*mTarget).get() : nullptr);
  for (smart_ptr<Node_Merge_Action> const& action : mActions) action->BeginRun();
  mRetiredThisRun.clear();
  // The phases ran updates, inserts, deletes: they are undone the other way
  // round, each last change first.
  std::vector<Node_Merge_Action*> undoOrder;
  for (auto kind : {0, 1, 2})
    for (auto it = mActions.rbegin(); it != mActions.rend(); ++it) {
      Node_Merge_Action* action = it->get();
      bool const deletes = dynamic_cast<Node_Merge_Action_Delete*>(action) != nullptr;
      bool const inserts = dynamic_cast<Node_Merge_Action_Insert*>(action) != nullptr;
      if ((kind == 0 && deletes) || (kind == 1 && inserts) || (kind == 2 && !deletes && !inserts))
        undoOrder.push_back(action);
    }
  try {
    RunActions(environment, explain);
  } catch (...) {
    mJoined = nullptr;
    undo.Undo();
    for (Node_Merge_Action* action : undoOrder) action->UndoRun();
    if (mTarget)
      if (smart_ptr<I_Table> target = TableOfRef(*mTarget)) ClearRecordBuffer(*target);
    environment.mAffectedCount = counted;
    throw;
  }
  // The join of the run goes with it.
  mJoined = nullptr;
  undo.Commit();
}

void Node_Merge::RunActions(SqlEnvironment& environment, Node_Explain* explain) {
  mSource->Execute(environment, explain);
  MatchRows(environment, explain);
  Table& target = ChangeTarget(TableOfRef(*mTarget), "MERGE");
  target.CheckChangePreconditions();

  // (action, source, target) in the order they run.
  struct Step {
    Node_Merge_Action* action;
    uint32_t source;
    uint32_t target;
  };
  std::vector<Step> updates, inserts, deletes;
  std::unordered_set<uint32_t> matchedTargets;
  TableStorage_Join_Array* rows = mJoined ? mJoined->get_JoinStorage().get() : nullptr;
  for (uint32_t row = 0, count = rows ? rows->get_RecordCount() : 0; row < count; ++row) {
    uint32_t const s = rows->get_RowItem(row, 0), t = rows->get_RowItem(row, 1);
    Node_Merge_Action* action = nullptr;
    if (s != 0 && t != 0) {
      action = mMatched.get();
      if (action && mSingleMatch && !matchedTargets.insert(t).second)
        throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
    } else if (s == 0 && t != 0) {
      action = mNotMatchedBySource.get();
    } else if (t == 0 && s != 0) {
      action = mNotMatchedByTarget.get();
    }
    if (!action) continue;
    if (dynamic_cast<Node_Merge_Action_Delete*>(action))
      deletes.push_back({action, s, t});
    else if (dynamic_cast<Node_Merge_Action_Insert*>(action))
      inserts.push_back({action, s, t});
    else
      updates.push_back({action, s, t});
  }
  // A record the constraints keep is refused before anything changes.
  for (Step const& step : deletes)
    if (target.get_RecordExists(step.target)) target.CheckConstraintsOnDelete(step.target);
  for (auto* steps : {&updates, &inserts, &deletes})
    for (Step const& step : *steps) {
      CheckCancellationPeriodically();
      step.action->Perform(step.source, step.target, environment, explain);
    }
}

}  // namespace tqr::zsql
