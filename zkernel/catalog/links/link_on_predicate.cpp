#include "zkernel/catalog/links/link_on_predicate.h"

#include <cstdlib>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/install_links.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

I_TableEx* KernelTable(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

// Every table that a field reference of the tree at the join position reads
// is the first one found; null when none does.
I_Table* TableAtPosition(I_ENode& node, uint32_t position, smart_ptr<I_Table>& keep) {
  JoinIndex const index = node.get_JoinIndex();
  if (node.get_HasFieldReference() && index.mKind == JoinIndex::kOneTable && index.mPosition == position) {
    if (smart_ptr<I_Table> table = node.get_Table()) {
      keep = table;
      return keep.get();
    }
  }
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i)
    if (I_ENode* arg = node.get_Arg(i))
      if (I_Table* table = TableAtPosition(*arg, position, keep)) return table;
  return nullptr;
}

}  // namespace

// ---- the condition as an expression node

ENodeLinkPredicate::ENodeLinkPredicate(I_Table* left, I_Table* right, smart_ptr<I_ENode> node)
    : mLeft(left), mRight(right), mNode(std::move(node)) {
  if (!mLeft || !mRight || !mNode)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"ENodeLinkPredicate::ENodeLinkPredicate");
}

INTERFACE_ITEM const* ENodeLinkPredicate::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{0, 0}};
  return kTable;
}

std::optional<bool> ENodeLinkPredicate::Evaluate(LinkPair const& pair) {
  mNode->BindJoinRow(std::span<uint32_t const>(pair.data(), pair.size()));
  TruthValue const truth = TruthOf(*mNode, 0);
  if (truth == kTruth_Unknown) return std::nullopt;
  return truth == kTruth_True;
}

smart_ptr<ENodeLinkPredicate> ENodeLinkPredicate::FromNode(smart_ptr<I_ENode> node) {
  if (!node) return nullptr;
  smart_ptr<I_Table> left;
  smart_ptr<I_Table> right;
  if (!TableAtPosition(*node, 1, left) || !TableAtPosition(*node, 2, right)) return nullptr;
  return smart_ptr<ENodeLinkPredicate>(new ENodeLinkPredicate(left.get(), right.get(), std::move(node)));
}

smart_ptr<ENodeLinkPredicate> CompileLinkPredicate(I_Table& left, I_Table& right, String const& text,
                                                   String const& leftAlias, String const& rightAlias) {
  // One table on both sides needs a name for each side, or every name
  // would resolve to the left one.
  if (&left == &right &&
      (leftAlias.isEmpty() || rightAlias.isEmpty() || leftAlias.caseCompare(rightAlias) == 0))
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"CompileLinkPredicate", u"alias");
  I_TableEx const* kernel = KernelTable(&left);
  I_Database* database = kernel ? kernel->get_DatabasePtr() : nullptr;
  SetCurrentDb(database);
  Environment environment(smart_ptr<I_Database>(database), nullptr, nullptr);
  environment.get_Tables().AddItem(
      smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(&left), leftAlias)));
  environment.get_Tables().AddItem(
      smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(&right), rightAlias)));
  smart_ptr<I_ENode> node = ParseExpressionText(database, text);
  if (!node) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, text.c_str());
  if (smart_ptr<I_ENode> bound = node->Preprocess(&environment)) node = std::move(bound);
  smart_ptr<ENodeLinkPredicate> predicate(new ENodeLinkPredicate(&left, &right, std::move(node)));
  std::vector<smart_ptr<I_Unknown>> goods;
  for (I_Goods* used : environment.get_GoodsUsed()) goods.emplace_back(static_cast<I_Unknown*>(used));
  predicate->put_Goods(std::move(goods));
  return predicate;
}

// ---- the link

INTERFACE_ITEM const* LinkPredicateFunction::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{0, 0}};
  return kTable;
}

Link_On_Predicate::Link_On_Predicate(I_Database* database, int32_t id, String name,
                                     smart_ptr<I_LinkPredicate> predicate, EOnDeletion onDelete,
                                     EOnUpdate onUpdate, bool registered, bool temporary)
    : UnknownJoined(database, id, std::move(name), onDelete, onUpdate, registered, temporary),
      mLeft(predicate ? predicate->get_LeftTable() : nullptr),
      mRight(predicate ? predicate->get_RightTable() : nullptr),
      mPredicate(std::move(predicate)) {
  if (!mPredicate || !mLeft || !mRight)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"Link_On_Predicate::Link_On_Predicate");
}

Link_On_Predicate::~Link_On_Predicate() = default;

INTERFACE_ITEM const* Link_On_Predicate::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{kIID_Link, FaceOffset<I_Link>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {kIID_Link2, FaceOffset<I_Link2>(this)},
                                          {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {0, 0}};
  return kTable;
}

void Link_On_Predicate::RegisterWithTables() {
  StGlobalEngineLock lock;
  if (mInTables) return;
  for (I_Table* table : {mLeft, mRight})
    if (I_TableEx* kernel = KernelTable(table))
      kernel->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
  mInTables = true;
}

smart_ptr<I_Table> Link_On_Predicate::get_Table(uint32_t side) const {
  StGlobalEngineLock lock;
  if (side == 1) return smart_ptr<I_Table>(mLeft);
  if (side == 2) return smart_ptr<I_Table>(mRight);
  return nullptr;
}

String Link_On_Predicate::get_ConsumerName() const {
  String text(u"link on predicate '");
  text += get_LinkName();
  text += u"'";
  return text;
}

smart_ptr<I_RowSet> Link_On_Predicate::FindLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  return FindByPredicate(left, mRight, 1);
}

smart_ptr<I_RowSet> Link_On_Predicate::FindLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  return FindByPredicate(right, mLeft, 0);
}

smart_ptr<I_RowSet> Link_On_Predicate::FindByPredicate(uint32_t recID, I_Table* scanned, std::size_t side) {
  if (recID == 0 || !scanned) return nullptr;
  I_TableEx* kernel = KernelTable(scanned);
  smart_ptr<I_RowSet> all;
  if (mCandidates)
    all = side == 1 ? mCandidates->FindLinkedFrom1ToMany(recID) : mCandidates->FindLinkedFromManyTo1(recID);
  else if (kernel)
    all = kernel->SelectAllRecords();
  if (!all || all->get_IsEmpty()) return nullptr;
  LinkPair pair{};
  pair[1 - side] = recID;
  smart_ptr<BitSet> found;
  smart_ptr<I_SetIterator> walk = all->MakeNewIterator();
  for (ID_TYPE record = walk->FirstItem(); record != 0; record = walk->NextItem()) {
    pair[side] = record;
    // A NULL answer links the pair as a true one does.
    if (mPredicate->Evaluate(pair).value_or(true)) {
      if (!found) found = smart_ptr<BitSet>(new BitSet(kernel ? kernel->get_PhysicalRecordCount() : record));
      found->Append(record);
    }
  }
  return found ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<I_Link> ConstructLinkOnPredicate(LinkOnPredicateDefinition const& definition) {
  smart_ptr<I_LinkPredicate> predicate(dynamic_cast<I_LinkPredicate*>(definition.mPredicate.get()));
  I_Unknown* given = definition.mPredicate.get();
  if (!predicate && given)
    if (auto* node = static_cast<I_ENode*>(given->QueryInterface(I_ENode::kInterfaceId)))
      predicate = ENodeLinkPredicate::FromNode(smart_ptr<I_ENode>(node));
  if (!predicate) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"ConstructLinkOnPredicate");
  smart_ptr<Link_On_Predicate> link(new Link_On_Predicate(definition.mDatabase, definition.mID,
                                                          definition.mName, predicate, kOnDelete_Restrict,
                                                          kOnUpdate_Restrict, true, definition.mID < 0));
  if (auto* compiled = dynamic_cast<ENodeLinkPredicate*>(predicate.get()))
    for (auto const& goods : compiled->get_Goods()) link->AddGoods(goods.get());
  link->RegisterWithTables();
  return smart_ptr<I_Link>(static_cast<I_Link*>(link.get()));
}

smart_ptr<Link_On_Predicate> MakeTemporaryLinkOnPredicate(I_Database* database,
                                                          smart_ptr<I_LinkPredicate> predicate) {
  StGlobalEngineLock lock;
  TemporaryLinkIdentity const made = NewTemporaryLinkIdentity(database, u"MakeTemporaryLinkOnPredicate");
  return smart_ptr<Link_On_Predicate>(new Link_On_Predicate(database, made.mID, made.mName,
                                                            std::move(predicate), kOnDelete_Restrict,
                                                            kOnUpdate_Restrict, false, true));
}

void InstallLinkOnPredicate() {
  LinkConstructors constructors = SetLinkConstructors({});
  constructors.mOnPredicate = &ConstructLinkOnPredicate;
  SetLinkConstructors(constructors);
}

}  // namespace tqr
