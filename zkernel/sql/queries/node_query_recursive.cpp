#include "zkernel/sql/queries/node_query_recursive.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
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

Node_QueryRecursive::~Node_QueryRecursive() {
  // A destructor must not throw: a temporary link that cannot go now goes
  // with its database.
  try {
    DropOwnLink();
  } catch (xException const&) {
  }
}

void Node_QueryRecursive::DropOwnLink() {
  if (!mOwnLink) return;
  smart_ptr<I_Link> link = std::move(mOwnLink);
  I_LinkEx* face = LinkExOf(link.get());
  smart_ptr<I_Database> database = face ? face->get_Database() : nullptr;
  if (auto* kernel = dynamic_cast<I_DatabaseEx*>(database.get()); kernel && kernel->get_IsOpen())
    kernel->DropLink(link);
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
    if (predicate->get_ArgCount() != 2) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    auto* left = dynamic_cast<ENode_Field_Desc*>(predicate->get_Arg(1));
    auto* right = dynamic_cast<ENode_Field_Desc*>(predicate->get_Arg(2));
    if (!left || !right) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    String const& tableName = left->get_DescQualifier();
    if (tableName.isEmpty() || tableName.compare(right->get_DescQualifier()) != 0)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not recursive condition");
    auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
    auto* table = dynamic_cast<I_TableEx*>(database ? database->FindTable(tableName) : nullptr);
    if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, tableName.c_str());
    I_Field* pointer = table->FindField(left->get_Name());
    if (!pointer) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, left->get_Name().c_str());
    I_Field* key = table->FindField(right->get_Name());
    if (!key) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, right->get_Name().c_str());
    // The parent's side is the key: the unique field, else the right one.
    if (pointer->get_Unique() && !key->get_Unique()) std::swap(pointer, key);
    smart_ptr<I_PropertyContainer> onValues = Create_Link_On_Value_Properties(
        smart_ptr<I_Unknown>(key), smart_ptr<I_Unknown>(pointer), kOnDelete_Restrict, kOnUpdate_Restrict);
    // A link of this statement's own, dropped with the node.
    mOwnLink = database->CreateLink(
        MakeUniqueLinkTableName(*database, 1), kLink_RdbLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(onValues.get())), true, 1);
    mLink = mOwnLink;
    mTable = smart_ptr<I_Table>(static_cast<I_Table*>(table));
    return;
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
  DropOwnLink();
  mLink = nullptr;
  mTable = nullptr;
  FindLink(environment);
  for (ExtraColumn const& column : mColumns)
    if (column.kind != kLevelColumn && column.kind != kIsLeafColumn)
      TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, u"tqr::zsql::Node_QueryRecursive::DoPreprocessSql");
  // LEVEL and IS_LEAF need the walks that report levels.
  if (!mColumns.empty() && !dynamic_cast<Link2Ex_Imp*>(mLink.get()))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LEVEL and IS_LEAF columns over this kind of link");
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
  const std::optional<uint32_t> record = StartRecord();
  if (!record) return nullptr;
  switch (mDirection) {
    case kAncestors:
      return link.FindAncestors(*record, table, level, mOnLevel, mRoots);
    case kBrothers:
      return link.FindBrothers(*record, table, level, mOnLevel, mRoots);
    default:
      return link.FindDescendants(*record, table, level, mOnLevel, mRoots);
  }
}

std::optional<uint32_t> Node_QueryRecursive::StartRecord() const {
  const int64_t written = mStart->get_LLong(0);
  if (mStart->get_IsNull() || written <= 0 || written > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
  const auto record = static_cast<uint32_t>(written);
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  if (!table || !table->get_RecordExists(record)) return std::nullopt;
  return record;
}

std::vector<uint32_t> Node_QueryRecursive::StartRecords(Node_Explain* explain) {
  std::vector<uint32_t> starts;
  if (!mStartIsCondition) {
    if (const std::optional<uint32_t> record = StartRecord()) starts.push_back(*record);
    return starts;
  }
  WhereCondition condition(mTable, mStart);
  smart_ptr<I_RowSet> found;
  ResolveWhere(condition, found, explain);
  smart_ptr<I_Set> set = found ? found->get_Set() : nullptr;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) starts.push_back(**walk);
  return starts;
}

smart_ptr<I_Cursor> Node_QueryRecursive::MakeLevelResult(SqlEnvironment& environment, uint32_t level,
                                                         Node_Explain* explain) {
  auto& link = dynamic_cast<Link2Ex_Imp&>(*mLink);
  // (level, record) for each record found; the start, when kept, at level 0.
  // A record that several starts reach is one row, at its nearest level,
  // as the walks without levels unite what each start finds.
  std::vector<std::pair<uint32_t, uint32_t>> found;
  std::unordered_map<uint32_t, size_t> rowOf;
  for (uint32_t start : StartRecords(explain)) {
    smart_ptr<I_RowSet> pairs;
    switch (mDirection) {
      case kAncestors:
        link.FindAncestorsWithLevels(start, level, mOnLevel, mRoots, pairs, nullptr);
        break;
      case kBrothers:
        link.FindBrothersWithLevels(start, level, mOnLevel, mRoots, pairs, nullptr);
        break;
      default:
        link.FindDescendantsWithLevels(start, level, mOnLevel, mRoots, pairs, nullptr);
        break;
    }
    smart_ptr<I_Set> set = pairs ? pairs->get_Set() : nullptr;
    smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
    std::vector<uint32_t> items;
    if (walk)
      for (bool more = walk->First(); more; more = walk->Next()) items.push_back(**walk);
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
      // The start is reported as (start, start).
      const bool isStart = mRoots && i == 0;
      const uint32_t depth = isStart ? 0 : items[i];
      const uint32_t record = items[i + 1];
      auto [at, isNew] = rowOf.try_emplace(record, found.size());
      if (isNew)
        found.emplace_back(depth, record);
      else if (depth < found[at->second].first)
        found[at->second].first = depth;
    }
  }

  smart_ptr<Table> base(dynamic_cast<Table*>(mTable.get()));
  if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Recursive queries over this kind of table");
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "A recursive query without a database");
  // As many rows as the walk reaches: kept where the database keeps its tables.
  smart_ptr<I_Table> result = database->CreateTable(String(), kTblResultTable, kStorage_Default, 0);
  try {
    smart_ptr<I_Field> recId = result->CreateField(String(u"RecID"), kTypeULong, kFieldFlagNullable, nullptr);
    std::vector<std::pair<smart_ptr<I_Field>, smart_ptr<I_Field>>> copied;
    for (uint16_t i = 1; i <= base->get_FieldCount(); ++i) {
      smart_ptr<I_Field> field = base->get_Field(i);
      copied.emplace_back(field, result->CreateField(field->get_Name(), field->get_Type(), kFieldFlagNullable,
                                                     field->get_Properties()));
    }
    std::vector<std::pair<int32_t, smart_ptr<I_Field>>> extra;
    for (ExtraColumn const& column : mColumns) {
      String name = column.alias;
      if (name.isEmpty()) name = String(column.kind == kLevelColumn ? u"LEVEL" : u"IS_LEAF");
      extra.emplace_back(column.kind, result->CreateField(name, kTypeLong, kFieldFlagNullable, nullptr));
    }
    I_LinkEx& walker = *LinkExOf(mLink.get());
    const ERecursionDirection step = mDirection == kAncestors ? kFromChildToParent : kFromParentToChild;
    for (auto const& [depth, record] : found) {
      base->put_RecID(record);
      result->SetBlank(kValueAccess_ForAdd);
      recId->get_Value()->put_ULong(record);
      for (auto const& [from, to] : copied) to->put_Value(from->get_IsNull() ? nullptr : from->get_Value());
      for (auto const& [kind, field] : extra)
        field->get_Value()->put_Long(kind == kLevelColumn ? static_cast<int32_t>(depth)
                                     : walker.CountLinked(record, base.get(), base.get(), step) == 0 ? 1
                                                                                                     : 0);
      result->AddRecord();
    }
  } catch (...) {
    // A result that could not be filled leaves no table behind.
    database->DropTable(result);
    throw;
  }
  return smart_ptr<I_Cursor>(MakeCursorOwningTable(environment, result, explain).get());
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
  if (!mColumns.empty()) {
    environment.mResultCursor = MakeLevelResult(environment, level, explain);
    if (entry) {
      entry->mRows = environment.mResultCursor->get_RecordCount();
      entry->mHasRows = true;
      entry->Finish(String(u"Select RECURSIVE"));
    }
    return;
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
