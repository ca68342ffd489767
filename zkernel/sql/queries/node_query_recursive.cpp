#include "zkernel/sql/queries/node_query_recursive.h"

#include <memory>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr::zsql {
namespace {

// The rows of the result are the records the walk found.
class FoundRecords final : public I_FilterResolver {
 public:
  explicit FoundRecords(smart_ptr<I_Set> found) : mFound(std::move(found)) {}
  smart_ptr<I_Set> Resolve(I_ENode*, void*) override { return mFound; }

 private:
  smart_ptr<I_Set> mFound;
};

}  // namespace

Node_QueryRecursive::Node_QueryRecursive(int32_t direction, smart_ptr<I_ENode> start,
                                         smart_ptr<I_ENode> level, bool onLevel, String linkName,
                                         smart_ptr<I_ENode> linkCondition, bool roots,
                                         std::vector<ExtraColumn> columns)
    : mDirection(direction),
      mStart(std::move(start)),
      mLevel(std::move(level)),
      mOnLevel(onLevel),
      mLinkName(std::move(linkName)),
      mLinkCondition(std::move(linkCondition)),
      mRoots(roots),
      mColumns(std::move(columns)) {}

Node_QueryRecursive::Node_QueryRecursive(Node_QueryRecursive const& other)
    : I_Unknown(other),
      Node_QueryExpr(other),
      mDirection(other.mDirection),
      mOnLevel(other.mOnLevel),
      mLinkName(other.mLinkName),
      mRoots(other.mRoots),
      mColumns(other.mColumns) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneNode(mStart, other.mStart.get());
  registries.CloneNode(mLevel, other.mLevel.get());
  registries.CloneNode(mLinkCondition, other.mLinkCondition.get());
}

smart_ptr<I_Node> Node_QueryRecursive::Clone() const {
  return new Node_QueryRecursive(*this);
}

void Node_QueryRecursive::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "Recursive query");
  stream.IndentRight();
  PrintNodeValue(stream, mDirection, "mDirection");
  if (mStart)
    PrintParsedNode(stream, mStart.get());
  else
    PrintNodeText(stream, "NUL");
  if (mLevel)
    PrintParsedNode(stream, mLevel.get());
  else
    PrintNodeText(stream, "NUL");
  PrintNodeValueIfSet(stream, mOnLevel ? 1 : 0, "mOnLevel");
  if (!mLinkName.isEmpty()) PrintNodeText(stream, mLinkName);
  if (mLinkCondition) PrintParsedNode(stream, mLinkCondition.get());
  PrintNodeValueIfSet(stream, mRoots ? 1 : 0, "mRoots");
  for (ExtraColumn const& column : mColumns) {
    PrintNodeValue(stream, column.kind, "Column");
    if (!column.alias.isEmpty()) PrintNodeText(stream, column.alias);
  }
  stream.IndentLeft();
}

void Node_QueryRecursive::FindLink(SqlEnvironment& environment) {
  if (mLinkCondition) {
    auto* predicate = dynamic_cast<ENode_Pred*>(mLinkCondition.get());
    if (!predicate || predicate->GetPredicateKind() != kPred_Equal)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not \"equal\" predicate");
    // A link made of two fields' values comes with the joins.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Recursive queries over a link condition");
  }
  I_Database* database = environment.get_Database();
  mLink = database ? database->get_Link(mLinkName) : nullptr;
  if (!mLink) throw xLinkError(ERR_LINK_NOT_FOUND, mLinkName.c_str());
  I_LinkEx* link = LinkExOf(mLink.get());
  if (!link) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Recursive queries over this kind of link");
  mTable = link->get_Table(1);
  if (!mTable || link->get_BranchCount() != 2 || link->get_Table(2).get() != mTable.get())
    throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, mLinkName.c_str());
}

void Node_QueryRecursive::DoPreprocessSql(SqlEnvironment& environment) {
  mLink = nullptr;
  mTable = nullptr;
  FindLink(environment);
  // LEVEL and IS_LEAF need the link's walks that report levels.
  if (!mColumns.empty()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LEVEL and IS_LEAF columns");
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable)));
  if (smart_ptr<I_ENode> replacement = mStart->Preprocess(&environment)) mStart = std::move(replacement);
  mStartIsCondition = dynamic_cast<ENode_Pred*>(mStart.get()) != nullptr;
  if (mLevel)
    if (smart_ptr<I_ENode> replacement = mLevel->Preprocess(&environment)) mLevel = std::move(replacement);
}

smart_ptr<I_RowSet> Node_QueryRecursive::Walk(uint32_t level, Node_Explain* explain) {
  I_LinkEx& link = *LinkExOf(mLink.get());
  I_Table* table = mTable.get();
  if (mStartIsCondition) {
    WhereCondition condition(mTable, mStart);
    smart_ptr<I_RowSet> start;
    ResolveWhere(condition, start, explain);
    if (!start) return nullptr;
    switch (mDirection) {
      case kAncestors:
        return link.FindAncestors(start, table, level, mOnLevel, mRoots);
      case kBrothers:
        return link.FindBrothers(start, table, level, mOnLevel, mRoots);
      default:
        return link.FindDescendants(start, table, level, mOnLevel, mRoots);
    }
  }
  const auto record = static_cast<uint32_t>(mStart->get_LLong(0));
  if (mStart->get_IsNull()) return nullptr;
  switch (mDirection) {
    case kAncestors:
      return link.FindAncestors(record, table, level, mOnLevel, mRoots);
    case kBrothers:
      return link.FindBrothers(record, table, level, mOnLevel, mRoots);
    default:
      return link.FindDescendants(record, table, level, mOnLevel, mRoots);
  }
}

void Node_QueryRecursive::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  // No bound, 0 and LAST (all 32 bits) walk as deep as records are found.
  uint32_t level = kAllLevels;
  if (mLevel) {
    const int64_t written = mLevel->get_LLong(0);
    if (!mLevel->get_IsNull() && written > 0 && written < static_cast<int64_t>(kAllLevels))
      level = static_cast<uint32_t>(written);
  }
  smart_ptr<I_RowSet> found = Walk(level, explain);
  smart_ptr<I_Set> records = found ? found->get_Set() : nullptr;
  if (!records) records = smart_ptr<I_Set>(new ArraySet(0));

  smart_ptr<Table> base(dynamic_cast<Table*>(mTable.get()));
  if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Recursive queries over this kind of table");
  I_DatabaseEx* database = base->get_DatabaseEx();
  smart_ptr<Table_Indirect> rows(new Table_Indirect(
      base, String(), database ? database->GetNextTableID(true) : -1, kTableStorage_ArraySet));
  for (char16_t const* name : {u"RecID", u"OID"})
    if (I_Field* field = base->FindField(String(name))) rows->AddField(field, field->get_Name(), 0);
  rows->AddAllBaseFields();
  rows->put_FilterResolverFactory(
      [records](Table&, I_ENode*) { return std::make_unique<FoundRecords>(records); });
  rows->put_Filter(mStart, explain);
  environment.mResultCursor = smart_ptr<I_Cursor>(
      new Cursor(environment.mSqlDatabase, smart_ptr<I_Table>(rows.get()), environment.mCursorLocation,
                 environment.mLockType, environment.mCursorDirection, environment.mQueryText,
                 smart_ptr<Node_Explain>(explain)));
  if (entry) {
    entry->mRows = rows->get_RecordCount();
    entry->mHasRows = true;
    entry->Finish(String(u"Select RECURSIVE"));
  }
}

}  // namespace tqr::zsql
