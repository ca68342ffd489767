#include "zkernel/sql/predicates/fulltext/fts_match.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/variables/enode_indirect.h"
#include "zkernel/sql/planner/plan_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::zsql {
namespace {

// The longest query text read, in characters.
constexpr int32_t kMaxQueryLength = 65537;

[[noreturn]] void Refuse(char const* reason) {
  throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR, reason);
}

// The node a reference stands for, through the nodes that only pass
// another one on.
I_ENode* StandIn(I_ENode* node) {
  while (auto* indirect = dynamic_cast<ENode_Indirect*>(node)) {
    I_ENode* target = indirect->get_Target();
    if (!target || target == node) break;
    node = target;
  }
  return node;
}

I_TableEx* KernelOf(I_FieldEx const* field) {
  I_Table* table = field ? field->get_TablePtr() : nullptr;
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

String FieldNames(std::vector<I_FieldEx*> const& fields) {
  String names;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) names += u", ";
    names += fields[i] ? fields[i]->get_Name() : String(u"<null>");
  }
  return names;
}

bool HoldsAll(std::vector<uint16_t> const& held, std::vector<uint16_t> const& wanted) {
  return std::all_of(wanted.begin(), wanted.end(),
                     [&](uint16_t id) { return std::find(held.begin(), held.end(), id) != held.end(); });
}

// Asked by the planner; searches the index within the plan's records.
class PNode_FtsMatch final : public PNode {
 public:
  PNode_FtsMatch(PlanContext* context, smart_ptr<ENode_Pred> predicate)
      : PNode(context), mPredicate(std::move(predicate)) {}

  void PrintSelf(I_OStream& stream) override { PrintNodeText(stream, "PNode_FtsMatch"); }
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override {
    auto* match = dynamic_cast<ENode_Pred_FtsMatch*>(mPredicate.get());
    return match ? match->Search(selection, explain) : nullptr;
  }
  bool get_IsIndexed() const override { return true; }

 private:
  smart_ptr<ENode_Pred> mPredicate;
};

smart_ptr<I_ENode> MakeFtsMatch(ENodeMakeRequest& request) {
  // The walker hands the fields as one row, then the query.
  static ArrayOfENodes const kNone;
  auto* row = request.mOperands.empty() ? nullptr : dynamic_cast<ENode_Array*>(request.mOperands[0].get());
  ArrayOfENodes const& fields = row && row->get_Elements() ? *row->get_Elements() : kNone;
  smart_ptr<I_ENode> query = request.mOperands.size() > 1 ? request.mOperands[1] : nullptr;
  return smart_ptr<I_ENode>(new ENode_Pred_FtsMatch(fields, std::move(query)));
}

smart_ptr<ArrayOfENodes> Operands(ArrayOfENodes const& fields, smart_ptr<I_ENode> const& query) {
  smart_ptr<ArrayOfENodes> all(new ArrayOfENodes(fields.get_Count() + 1));
  for (uint32_t i = 1; i <= fields.get_Count(); ++i) all->AddItem(fields.get_ItemAt(i));
  if (query) all->AddItem(query);
  return all;
}

}  // namespace

std::string FindFtsIndexName(I_TableEx& table, std::vector<uint16_t> const& fieldIds,
                             std::vector<I_FieldEx*> const& fields) {
  std::vector<std::string> covering;
  for (FtsCatalog::Definition const& index :
       FtsCatalog(table.get_TableStorage(), table.Fts_GetManifestState()).LoadEntries()) {
    if (!HoldsAll(index.fieldIds, fieldIds)) continue;
    if (index.fieldIds.size() == fieldIds.size()) return index.name;
    covering.push_back(index.name);
  }
  if (covering.empty()) throw xIndexError(ERR_INDEX_NOT_FOUND, FieldNames(fields).c_str());
  if (covering.size() > 1) throw xIndexError(ERR_INDEX_AMBIGUOUS, FieldNames(fields).c_str());
  return covering.front();
}

ENode_Pred_FtsMatch::ENode_Pred_FtsMatch(ArrayOfENodes const& fields, smart_ptr<I_ENode> query)
    : ENode_Pred_Primary_Sql(Operands(fields, query), nullptr),
      mFieldCount(fields.get_Count()),
      mHasQuery(query != nullptr) {
  Describe("FTS_MATCH", kFuncCat_Predicates, 2, 2, u"fields, query", u"");
}

// The operands come along; what preparation found is found again.
ENode_Pred_FtsMatch::ENode_Pred_FtsMatch(ENode_Pred_FtsMatch const& other)
    : I_Unknown(other),
      ENode_Pred_Primary_Sql(other),
      mFieldCount(other.mFieldCount),
      mHasQuery(other.mHasQuery) {}

JoinIndex ENode_Pred_FtsMatch::get_JoinIndex() const {
  JoinIndex result;
  for (uint32_t i = 1; i <= mFieldCount; ++i) {
    I_ENode* reference = FieldReference(i);
    if (!reference) continue;
    JoinIndex const index = reference->get_JoinIndex();
    if (index.mKind == JoinIndex::kSeveralTables) return JoinIndex{JoinIndex::kSeveralTables, 0};
    if (index.mKind == JoinIndex::kNoTable) continue;
    if (result.mKind == JoinIndex::kNoTable)
      result = index;
    else if (result.mPosition != index.mPosition)
      return JoinIndex{JoinIndex::kSeveralTables, 0};
  }
  return result;
}

void ENode_Pred_FtsMatch::Print(I_OStream& stream) {
  // No subquery to print below the operands.
  ENode_Pred::Print(stream);
}

smart_ptr<I_ENode> ENode_Pred_FtsMatch::Preprocess_alg(Environment* environment) {
  if (mFieldCount == 0) Refuse("FTS MATCH requires at least one field");
  if (!mHasQuery || !Query()) Refuse("FTS MATCH requires a query");
  mFields.clear();
  mFieldIds.clear();
  mIndexName.clear();
  mQueryText.clear();
  mRowSet = nullptr;
  mRowSetBuilt = false;
  mQueryPrepared = false;
  std::vector<I_FieldEx*> fields;
  std::vector<uint16_t> ids;
  for (uint32_t i = 1; i <= mFieldCount; ++i) {
    I_ENode* reference = FieldReference(i);
    if (!reference) Refuse("FTS MATCH left operand is empty");
    if (smart_ptr<I_ENode> replacement = reference->Preprocess_alg(environment)) {
      put_Arg(i, replacement);
      reference = replacement.get();
    }
    auto* node = dynamic_cast<ENode_Field*>(StandIn(reference));
    I_FieldEx* field = node ? node->get_BoundField() : nullptr;
    if (!field || field->get_ID() == 0 || !KernelOf(field))
      Refuse("FTS MATCH left operand must contain only fields");
    if (!fields.empty() && field->get_TablePtr() != fields.front()->get_TablePtr())
      Refuse("FTS MATCH fields must belong to the same table");
    if (std::find(ids.begin(), ids.end(), field->get_ID()) != ids.end())
      Refuse("FTS MATCH field list contains duplicate fields");
    ids.push_back(field->get_ID());
    fields.push_back(field);
  }
  if (smart_ptr<I_ENode> replacement = Query()->Preprocess_alg(environment))
    put_Arg(mFieldCount + 1, replacement);
  if (Query()->get_HasFieldReference()) Refuse("FTS MATCH query argument must not contain field references");
  mFields = fields;
  I_TableEx* table = SearchedTable();
  if (!table || !table->get_TableStorage()) Refuse("FTS MATCH table has no storage");
  mIndexName = FindFtsIndexName(*table, ids, fields);
  mFieldIds = std::move(ids);
  return nullptr;
}

I_TableEx* ENode_Pred_FtsMatch::SearchedTable() const {
  return mFields.empty() ? nullptr : KernelOf(mFields.front());
}

void ENode_Pred_FtsMatch::Reset() {
  ENode_Pred_Primary_Sql::Reset();
  mRowSet = nullptr;
  mRowSetBuilt = false;
  mQueryPrepared = false;
}

void ENode_Pred_FtsMatch::ResetSearchState() {
  mQueryPrepared = false;
  mQueryText.clear();
  mRowSet = nullptr;
  mRowSetBuilt = false;
  PrepareSearch();
}

void ENode_Pred_FtsMatch::PrepareSearch() {
  if (mFields.empty()) Refuse("FTS MATCH fields are not resolved");
  I_ENode* query = Query();
  if (!query) Refuse("FTS MATCH query is null");
  String const text = query->get_String(0, kMaxQueryLength);
  if (query->get_IsNull()) Refuse("FTS MATCH query is null");
  I_TableEx* table = SearchedTable();
  if (!table || !table->get_TableStorage()) Refuse("FTS MATCH table has no storage");
  mQueryText = FtsUtf8OfText(text);
  if (mIndexName.empty()) {
    std::vector<uint16_t> ids;
    for (I_FieldEx* field : mFields) ids.push_back(field->get_ID());
    mIndexName = FindFtsIndexName(*table, ids, mFields);
    mFieldIds = std::move(ids);
  }
  mRowSet = nullptr;
  mRowSetBuilt = false;
  mQueryPrepared = true;
  mSearchRun = CurrentExecution();
}

smart_ptr<I_RowSet> ENode_Pred_FtsMatch::BuildRowSet(I_RowSet const* restriction) {
  if (mFields.empty() || mFieldIds.empty()) Refuse("FTS MATCH fields are not resolved");
  I_TableEx* table = SearchedTable();
  if (!table || !table->get_TableStorage()) Refuse("FTS MATCH table has no storage");
  uint32_t const count = table->get_PhysicalRecordCount();
  if (count == 0) return nullptr;
  smart_ptr<I_RowSet> found = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(count)));
  try {
    std::shared_ptr<FtsManager> manager = table->Fts_GetMaintenanceManager();
    bool needsRebuild = false;
    FtsManager::IndexEntry* entry = manager->FindOrOpenIndexEntry(mIndexName, &needsRebuild);
    if (!entry) return nullptr;
    std::vector<FtsSearchFieldSpec> const fields =
        manager->MakeSearchFieldSpecs(manager->SearchFields(*entry, mFieldIds));
    FtsStorageRuntimeContract& runtime = manager->GetRuntimeForSearch(*entry, needsRebuild, entry->name);
    FtsSearchResult hits;
    // No limit: the predicate needs every record the engine finds.
    runtime.SearchIndex(hits, mQueryText.data(), mQueryText.size(), -1, fields);
    for (FtsSearchHit const& hit : hits) {
      // An engine's RecID outside the table is no record of it.
      if (hit.mRecID == 0 || hit.mRecID > count) continue;
      if (!restriction || restriction->Include(hit.mRecID)) found->Append(hit.mRecID);
    }
  } catch (xException const&) {
    throw;
  } catch (std::exception const& error) {
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR, error.what());
  }
  return found->get_IsEmpty() ? nullptr : found;
}

smart_ptr<I_RowSet> ENode_Pred_FtsMatch::Search(I_RowSet const* restriction, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, u"FTS", FtsTextOfUtf8(mIndexName));
  PrepareSearch();
  smart_ptr<I_RowSet> found = BuildRowSet(restriction);
  if (entry) {
    entry->mHasIndex = true;
    entry->mUsesIndex = true;
    entry->mRows = found ? found->get_Count() : 0;
    entry->mHasRows = true;
    entry->Finish(String(u"FTS MATCH"));
  }
  return found;
}

uint32_t ENode_Pred_FtsMatch::CurrentRecID(uint32_t record) const {
  if (record != 0 || mFieldCount == 0 || mFields.empty()) return record;
  // A joined row names the records through the field references it was
  // bound to.
  auto* field = dynamic_cast<ENode_Field*>(StandIn(FieldReference(1)));
  return field ? field->get_CurrentRecord() : record;
}

int32_t ENode_Pred_FtsMatch::get_Long(uint32_t record) {
  mIsNull = false;
  // What was found serves one run of the statement: the next one reads the
  // query and the index again.
  uint64_t const run = CurrentExecution();
  if (!mQueryPrepared || (run != 0 && run != mSearchRun)) PrepareSearch();
  uint32_t const recID = CurrentRecID(record);
  if (recID == 0) return 0;
  if (!mRowSetBuilt) {
    mRowSet = BuildRowSet(nullptr);
    mRowSetBuilt = true;
  }
  return mRowSet && mRowSet->Include(recID) ? 1 : 0;
}

smart_ptr<I_Unknown> ENode_Pred_FtsMatch::MakePlanNode(PlanContext* context,
                                                       smart_ptr<I_Unknown> /*handle*/) {
  if (!context) return nullptr;
  return smart_ptr<I_Unknown>(new PNode_FtsMatch(context, smart_ptr<ENode_Pred>(this)));
}

void RegisterFtsMatchClass() {
  SetENodeMaker("ENode_Pred_FtsMatch", &MakeFtsMatch);
}

}  // namespace tqr::zsql
