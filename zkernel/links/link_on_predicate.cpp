#include "zkernel/links/link_on_predicate.h"

#include "zkernel/links/install_links.h"
#include "zkernel/tables/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

I_TableEx* KernelTable(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

}  // namespace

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
  smart_ptr<I_RowSet> all = kernel ? kernel->SelectAllRecords() : nullptr;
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
  auto* predicate = dynamic_cast<I_LinkPredicate*>(definition.mPredicate.get());
  if (!predicate) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"ConstructLinkOnPredicate");
  smart_ptr<Link_On_Predicate> link(new Link_On_Predicate(
      definition.mDatabase, definition.mID, definition.mName, smart_ptr<I_LinkPredicate>(predicate),
      kOnDelete_Restrict, kOnUpdate_Restrict, true, definition.mID < 0));
  link->RegisterWithTables();
  return smart_ptr<I_Link>(static_cast<I_Link*>(link.get()));
}

void InstallLinkOnPredicate() {
  LinkConstructors constructors = SetLinkConstructors({});
  constructors.mOnPredicate = &ConstructLinkOnPredicate;
  SetLinkConstructors(constructors);
}

}  // namespace tqr
