#include "zkernel/catalog/value_links/link_on_values.h"

#include <type_traits>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterators_plain.h"
#include "zkernel/catalog/value_links/value_condition.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

// ---- ValueLink_Imp

template <class Base>
ValueLink_Imp<Base>::ValueLink_Imp(I_Database* database, int32_t id, String name,
                                   std::vector<smart_ptr<I_Field>> keys,
                                   std::vector<smart_ptr<I_Field>> pointers, EOnDeletion onDelete,
                                   EOnUpdate onUpdate, bool registered, bool temporary)
    : UnknownJoined<Base, I_LinkOnValues, LinkConsumer, ForeignPlugin_imp>(
          database, id, std::move(name), onDelete, onUpdate, registered, temporary),
      ValueLinkRules(std::move(keys), std::move(pointers)) {}

template <class Base>
smart_ptr<I_Table> ValueLink_Imp<Base>::Face(I_TableEx* table) {
  return smart_ptr<I_Table>(static_cast<I_Table*>(table));
}

template <class Base>
smart_ptr<I_RowSet> ValueLink_Imp<Base>::AsRowSet(smart_ptr<I_Set> set) {
  return set && !set->get_IsEmpty() ? MakeNewRowSet(std::move(set)) : nullptr;
}

template <class Base>
uint32_t ValueLink_Imp<Base>::get_FieldCount() const {
  return get_KeySide().get_Count();
}

template <class Base>
smart_ptr<I_Field> ValueLink_Imp<Base>::get_KeyField(uint32_t position) const {
  StGlobalEngineLock lock;
  if (position == 0 || position > get_KeySide().get_Count()) return nullptr;
  return smart_ptr<I_Field>(get_KeySide().get_Field(position - 1));
}

template <class Base>
smart_ptr<I_Field> ValueLink_Imp<Base>::get_PtrField(uint32_t position) const {
  StGlobalEngineLock lock;
  if (position == 0 || position > get_PointerSide().get_Count()) return nullptr;
  return smart_ptr<I_Field>(get_PointerSide().get_Field(position - 1));
}

template <class Base>
bool ValueLink_Imp<Base>::get_IsSystem() const {
  StGlobalEngineLock lock;
  return get_KeyTable() && get_KeyTable()->get_IsSystem();
}

template <class Base>
smart_ptr<I_Table> ValueLink_Imp<Base>::get_Table(uint32_t side) const {
  StGlobalEngineLock lock;
  if (side == 1) return Face(get_KeyTable());
  if (side == 2) return Face(get_PointerTable());
  return nullptr;
}

template <class Base>
smart_ptr<I_Table> ValueLink_Imp<Base>::get_Owner() const {
  StGlobalEngineLock lock;
  return Face(get_KeyTable());
}

template <class Base>
void ValueLink_Imp<Base>::put_Owner(I_Table* table) {
  StGlobalEngineLock lock;
  if (table && KernelTable(table) == get_KeyTable()) return;
  throw xLinkError(ERR_LINK_WRONG_OWNER, table ? table->get_Name().c_str() : u"",
                   this->get_LinkName().c_str());
}

template <class Base>
uint32_t ValueLink_Imp<Base>::get_Count() const {
  StGlobalEngineLock lock;
  return CountPairs();
}

template <class Base>
bool ValueLink_Imp<Base>::get_IsLinked(LinkPair const& pair) {
  StGlobalEngineLock lock;
  return IsLinked(pair[0], pair[1]);
}

template <class Base>
void ValueLink_Imp<Base>::LinkRecords(LinkPair const& pair) {
  StGlobalEngineLock lock;
  // The one-pair link refuses a pair that is linked already; relinking a
  // compound pair writes the same values again.
  LinkRecordPair(pair[0], pair[1], true, true, std::is_same_v<Base, Link2Ex_Imp>);
}

template <class Base>
void ValueLink_Imp<Base>::UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection) {
  StGlobalEngineLock lock;
  UnlinkKeyRecord(recID, table);
}

template <class Base>
void ValueLink_Imp<Base>::UnlinkRecords(LinkPair const& pair) {
  StGlobalEngineLock lock;
  UnlinkRecordPair(pair[0], pair[1]);
}

template <class Base>
void ValueLink_Imp<Base>::DeleteLinkedRecords(uint32_t recID, I_Table* table, bool onDeletion,
                                              ERecursionDirection) {
  StGlobalEngineLock lock;
  DeleteLinked(recID, table, onDeletion, "tqr::Link_On_Values::DeleteLinkedRecords");
}

template <class Base>
void ValueLink_Imp<Base>::DeleteAllLinkedRecords(I_Table* table, bool onDeletion, ERecursionDirection) {
  StGlobalEngineLock lock;
  DeleteAllLinked(table, onDeletion, "tqr::Link_On_Values::DeleteAllLinkedRecords");
}

template <class Base>
void ValueLink_Imp<Base>::UpdateLinkedRecords(uint32_t recID, I_Table* table, bool noCheck,
                                              ERecursionDirection) {
  StGlobalEngineLock lock;
  UpdateLinked(recID, table, noCheck, "tqr::Link_On_Values::UpdateLinkedRecords");
}

template <class Base>
bool ValueLink_Imp<Base>::IsUpdateAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection) {
  StGlobalEngineLock lock;
  // The compound link also answers for its one table when none is named.
  if constexpr (std::is_same_v<Base, Link_Imp>)
    if (!table && get_IsOneTable() && get_KeyTable()) table = static_cast<I_Table*>(get_KeyTable());
  return IsUpdateAllowed(table, recID, "tqr::Link_On_Values::IsUpdateAllowedFor");
}

template <class Base>
bool ValueLink_Imp<Base>::IsDeletionAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection) {
  StGlobalEngineLock lock;
  return IsDeletionAllowed(table, recID, "tqr::Link_On_Values::IsDeletionAllowedFor");
}

template <class Base>
void ValueLink_Imp<Base>::SetNameAndNotify(String const& name) {
  // The two-table base reports to the tables itself.
  if (!std::is_same_v<Base, Link2Ex_Imp> && this->get_IsRegistered()) {
    I_Link* self = static_cast<I_Link*>(this);
    if (I_TableEx* keys = get_KeyTable()) keys->RenameLink(self, name);
    if (I_TableEx* pointers = get_PointerTable(); pointers && pointers != get_KeyTable())
      pointers->RenameLink(self, name);
  }
  Base::SetNameAndNotify(name);
}

template <class Base>
void ValueLink_Imp<Base>::RegisterWithTables() {
  StGlobalEngineLock lock;
  if (mInTables) return;
  smart_ptr<I_Link> self(static_cast<I_Link*>(this));
  I_TableEx* keys = get_KeyTable();
  I_TableEx* pointers = get_PointerTable();
  if (keys) keys->AddLink(self);
  if (pointers && pointers != keys) {
    try {
      pointers->AddLink(self);
    } catch (xException const&) {
      // Either both tables list the link or neither does.
      if (keys) keys->RemoveLink(self.get());
      throw;
    }
  }
  mInTables = true;
}

template <class Base>
void ValueLink_Imp<Base>::CheckLinkWritable() const {
  smart_ptr<I_Database> database = this->get_Database();
  I_TableEx* pointers = get_PointerTable();
  smart_ptr<I_Storage> storage = pointers ? pointers->get_TableStorage() : nullptr;
  if ((database && database->get_IsReadOnly()) || (storage && storage->get_IsReadOnly()))
    throw xDBError(ERR_DB_READ_ONLY);
}

template <class Base>
void ValueLink_Imp<Base>::ChangePair(bool linking, uint32_t keyRecord, uint32_t pointerRecord,
                                     std::function<void()> const& change) {
  this->WithLinkTriggers(tqr::LinkPair{keyRecord, pointerRecord}, linking, change);
}

template class ValueLink_Imp<Link2Ex_Imp>;
template class ValueLink_Imp<Link_Imp>;

// ---- Link_On_Values

Link_On_Values::Link_On_Values(I_Database* database, int32_t id, String name, smart_ptr<I_Field> key,
                               smart_ptr<I_Field> pointer, EOnDeletion onDelete, EOnUpdate onUpdate,
                               bool registered, bool temporary)
    : ValueLink_Imp(database, id, std::move(name), {std::move(key)}, {std::move(pointer)}, onDelete, onUpdate,
                    registered, temporary) {}

INTERFACE_ITEM const* Link_On_Values::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)},
                                          {I_Link2::kInterfaceId, FaceOffset<I_Link2>(this)},
                                          {I_LinkOnValues::kInterfaceId, FaceOffset<I_LinkOnValues>(this)},
                                          {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

String Link_On_Values::get_ConsumerName() const {
  String text(u"RDB link '");
  text += get_LinkName();
  text += u"'";
  return text;
}

void Link_On_Values::StoreDefinition() {
  ValueLink_Imp::StoreDefinition();
  if (!get_SchemaContainer() || !get_IsPersistent()) return;
  I_TableEx* keys = get_KeyTable();
  I_TableEx* pointers = get_PointerTable();
  WriteSchemaInt(kLinkAttr_LeftTable, keys ? keys->get_ID() : 0);
  WriteSchemaInt(kLinkAttr_RightTable, pointers ? pointers->get_ID() : 0);
  WriteSchemaInt(kLinkAttr_LeftField, get_KeySide().get_Field(0)->get_ID());
  WriteSchemaInt(kLinkAttr_RightField, get_PointerSide().get_Field(0)->get_ID());
}

void Link_On_Values::LoadDefinition() {
  ValueLink_Imp::LoadDefinition();
  if (get_IsStatic()) CheckTwoTableDefinition();
  SetNameAndNotify(get_LinkName());
}

uint16_t Link_On_Values::get_RightType() const {
  StGlobalEngineLock lock;
  return get_PointerSide().get_Field(0)->get_Unique() ? kLinkSide_One : kLinkSide_Many;
}

uint32_t Link_On_Values::CountLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  return CountPointing(left);
}

uint32_t Link_On_Values::CountLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  return CountKeys(right);
}

smart_ptr<I_RowSet> Link_On_Values::FindLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  return AsRowSet(FindPointing(left));
}

smart_ptr<I_RowSet> Link_On_Values::FindLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  return AsRowSet(FindKeys(right));
}

smart_ptr<I_RowSet> Link_On_Values::FindAllLinkedInManyTable() {
  StGlobalEngineLock lock;
  return AsRowSet(FindAllPointing());
}

smart_ptr<I_RowSet> Link_On_Values::FindAllLinkedIn1Table() {
  StGlobalEngineLock lock;
  return AsRowSet(FindAllPointedAt());
}

void Link_On_Values::DoLinkRecords(tqr::LinkPair const& pair, bool checkLeft, bool checkRight,
                                   bool checkNotLinked) {
  StGlobalEngineLock lock;
  LinkRecordPair(pair[0], pair[1], checkLeft, checkRight, checkNotLinked);
}

void Link_On_Values::CopyLinksFrom(I_Link* link) {
  StGlobalEngineLock lock;
  I_LinkEx* source = LinkExOf(link);
  if (!source) throw xLinkError(ERR_LINK_CONVERT);
  I_TableEx* keys = get_KeyTable();
  I_TableEx* pointers = get_PointerTable();
  if (KernelTable(source->get_Table(1).get()) != keys || KernelTable(source->get_Table(2).get()) != pointers)
    throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES);
  CheckLinkWritable();
  smart_ptr<I_RowSet> all = pointers->SelectAllRecords();
  smart_ptr<I_SetIterator> walk = all ? all->MakeNewIterator() : nullptr;
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem()) {
    smart_ptr<I_RowSet> linked = source->FindLinked(record, static_cast<I_Table*>(pointers),
                                                    static_cast<I_Table*>(keys), kFromChildToParent);
    smart_ptr<I_SetIterator> first = linked ? linked->MakeNewIterator() : nullptr;
    const ID_TYPE key = first ? first->FirstItem() : 0;
    if (key != 0) LinkRecordPair(key, record, false, false, false);
  }
}

smart_ptr<I_IndexIterator> Link_On_Values::MakeLinkIterator(I_Table* table, uint32_t side) {
  StGlobalEngineLock lock;
  I_TableEx* subject = KernelTable(table);
  if (!subject) return nullptr;
  const bool keySide = get_IsOneTable() ? side == 1 : subject == get_KeyTable();
  ValueSide const& fields = keySide ? get_KeySide() : get_PointerSide();
  if (fields.get_Table() != subject) return nullptr;
  I_Field* field = fields.get_Field(0);
  smart_ptr<I_FldStorage> storage = field->get_Indexed() ? fields.FieldEx(0).get_Storage() : nullptr;
  if (auto* index = dynamic_cast<Index_Imp*>(storage ? storage->get_Index(true) : nullptr))
    return smart_ptr<I_IndexIterator>(index->get_IndexIterator().get());
  if (field->get_Type() == kTypeRecID) {
    smart_ptr<I_RowSet> all = subject->SelectAllRecords();
    return smart_ptr<I_IndexIterator>(MakeNewIndexIterator_RecID(all ? all->get_Set() : nullptr).get());
  }
  return nullptr;
}

// ---- Link_On_Values_N

Link_On_Values_N::Link_On_Values_N(I_Database* database, int32_t id, String name,
                                   std::vector<smart_ptr<I_Field>> keys,
                                   std::vector<smart_ptr<I_Field>> pointers, EOnDeletion onDelete,
                                   EOnUpdate onUpdate, bool registered, bool temporary)
    : ValueLink_Imp(database, id, std::move(name), std::move(keys), std::move(pointers), onDelete, onUpdate,
                    registered, temporary) {}

INTERFACE_ITEM const* Link_On_Values_N::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)},
                                          {I_LinkOnValues::kInterfaceId, FaceOffset<I_LinkOnValues>(this)},
                                          {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(this)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(this)},
                                          {0, 0}};
  return kTable;
}

String Link_On_Values_N::get_ConsumerName() const {
  String text(u"RDB_N link '");
  text += get_LinkName();
  text += u"'";
  return text;
}

bool Link_On_Values_N::get_IsBetween(I_Table const* a, I_Table const* b) const {
  StGlobalEngineLock lock;
  I_TableEx* keys = get_KeyTable();
  I_TableEx* pointers = get_PointerTable();
  auto same = [](I_Table const* table, I_TableEx* side) {
    return side && table == static_cast<I_Table*>(side);
  };
  return (same(a, keys) && same(b, pointers)) || (same(a, pointers) && same(b, keys));
}

smart_ptr<I_Set> Link_On_Values_N::Linked(uint32_t recID, I_Table* a, I_Table* b) const {
  ValueSide const& keys = get_KeySide();
  ValueSide const& pointers = get_PointerSide();
  if (KernelTable(a) == get_KeyTable() && a)
    return recID != 0 ? FindPointing(recID) : FindMatching(pointers, keys, keys.Current());
  if ((a && KernelTable(a) == get_PointerTable()) || (b && KernelTable(b) == get_PointerTable()))
    return recID != 0 ? FindKeys(recID) : FindMatching(keys, pointers, pointers.Current());
  return nullptr;
}

smart_ptr<I_Set> Link_On_Values_N::FindMatching(ValueSide const& target, ValueSide const& source,
                                                ValueTuple const& values) const {
  return FindByCondition(target, source, values);
}

bool Link_On_Values_N::AnyMatching(ValueSide const& target, ValueSide const& source,
                                   ValueTuple const& values) const {
  return FindByCondition(target, source, values) != nullptr;
}

smart_ptr<I_Set> Link_On_Values_N::FindNotNulls(ValueSide const& side) const {
  return FindNotNullsByCondition(side);
}

uint32_t Link_On_Values_N::CountLinked(uint32_t recID, I_Table* a, I_Table* b, ERecursionDirection) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> linked = Linked(recID, a, b);
  return linked ? linked->get_Count() : 0;
}

smart_ptr<I_RowSet> Link_On_Values_N::FindLinked(uint32_t recID, I_Table* a, I_Table* b,
                                                 ERecursionDirection) {
  StGlobalEngineLock lock;
  CountStatistic(Link_Statistics::kFindLinked);
  return AsRowSet(Linked(recID, a, b));
}

smart_ptr<I_RowSet> Link_On_Values_N::FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                                            ERecursionDirection direction) {
  StGlobalEngineLock lock;
  CountStatistic(Link_Statistics::kFindExclusivelyLinked);
  return FindLinked(recID, a, b, direction);
}

smart_ptr<I_RowSet> Link_On_Values_N::FindAllLinked(I_Table* a, I_Table* b, ERecursionDirection) {
  StGlobalEngineLock lock;
  CountStatistic(Link_Statistics::kFindAllLinked);
  if (a && KernelTable(a) == get_KeyTable()) return AsRowSet(FindAllPointedAt());
  if ((a && KernelTable(a) == get_PointerTable()) || (b && KernelTable(b) == get_PointerTable()))
    return AsRowSet(FindAllPointing());
  return nullptr;
}

uint32_t Link_On_Values_N::get_Count() const {
  return 0;
}

smart_ptr<I_RowSet> Link_On_Values_N::FindLinkedAsBitSet(smart_ptr<I_RowSet>, I_Table*, I_Table*,
                                                         ERecursionDirection) {
  return nullptr;
}

}  // namespace tqr
