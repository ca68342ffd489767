#include "zkernel/catalog/fields/fld_object_ptr.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_iterators_plain.h"
#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/links/link_conversion.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/value_links/value_side.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

bool gOnChangeTypeZeroedObjectPtr = false;

namespace {

I_TableEx* KernelFace(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

ETableKind TableKindOf(I_TableEx& table) {
  auto* storage = dynamic_cast<TableStorage_Imp*>(table.get_TableStorage().get());
  return storage ? storage->get_TableKind() : kTblPermanent;
}

// Limits of an index search for the records holding a key: a few of them
// (the index then sizes its answer by the limit), or every one.
constexpr uint32_t kFewPointing = 16;
constexpr uint32_t kEveryRecord = 0xFFFFFFFFu;

// The records of the table that the index lists under the key, in record
// order; null for none. Few records point at one record: a first search for
// a few ids needs no count of the key beforehand, and only a key listed more
// often is searched again for all of them. A damaged index may name records
// past the table's end, which are left out.
smart_ptr<I_Set> RecordsListedUnder(Index_Imp& index, const I_Value& key, uint32_t physical) {
  smart_ptr<ArraySet> listed = index.FindAsArraySet(key, kFewPointing);
  if (listed && listed->get_Count() == kFewPointing) listed = index.FindAsArraySet(key, kEveryRecord);
  if (!listed) return nullptr;
  listed->Sort();
  if (listed->back() > physical) {
    smart_ptr<ArraySet> inTable(new ArraySet(listed->get_Count()));
    for (ID_TYPE record : *listed)
      if (record <= physical) inTable->Append(record);
    listed = inTable;
  }
  return !listed->get_IsEmpty() ? smart_ptr<I_Set>(listed.get()) : nullptr;
}

[[noreturn]] void ThrowNullTable(const char* function) {
  ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, function, __LINE__);
}

bool IsIdentifierStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c > 0x7F;
}

}  // namespace

ZObjectPtr::ZObjectPtr(String name) : Field_Imp(std::move(name)), mLinkPlugin(new ForeignPlugin()) {
  // The table names the kind of a field's item through the field's face,
  // which a class with two items cannot give it.
  Field_Imp::put_SchemaKind(ESchemaKind::kField);
}

INTERFACE_ITEM const* ZObjectPtr::GetInterfaceTable() const {
  static auto const kTable = [this] {
    // The field's faces are measured from its part (the link part has an
    // item face as well), then moved to count from the whole object.
    auto table = FieldInterfaceItems(
        static_cast<Field_Imp const*>(this),
        {{I_FldObjectPtr::kInterfaceId, 0}, {I_Link::kInterfaceId, 0}, {I_Link2::kInterfaceId, 0}});
    const int32_t fieldPart = FaceOffset<Field_Imp>(this);
    for (INTERFACE_ITEM& row : table)
      if (row.id != 0) row.offset += fieldPart;
    for (INTERFACE_ITEM& row : table) {
      if (row.id == I_FldObjectPtr::kInterfaceId) row.offset = FaceOffset<I_FldObjectPtr>(this);
      if (row.id == I_Link::kInterfaceId) row.offset = FaceOffset<I_Link>(this);
      if (row.id == I_Link2::kInterfaceId) row.offset = FaceOffset<I_Link2>(this);
    }
    return table;
  }();
  return kTable.data();
}

// ---- the field

void ZObjectPtr::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                              smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  I_TableEx* own = KernelFace(table);
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  put_DatabaseEx(database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId))
                          : nullptr);
  // Known before the creation bag sets the target: temporary tables may
  // point at each other.
  put_IsTemporaryLink(own && own->get_IsTemporary());
  if (smart_ptr<I_Property> name = properties ? properties->get_Property(u"LINK_NAME") : nullptr) {
    const String linkName = name->get_String();
    CheckLinkNameIsFree(linkName);
    SetLinkName(linkName);
  }
  Field_Imp::FinishCreate(table, type, flags, std::move(properties));
}

void ZObjectPtr::FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                               smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  I_TableEx* own = KernelFace(table);
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  put_DatabaseEx(database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId))
                          : nullptr);
  if (I_DatabaseEx* linkDatabase = LinkDatabase()) {
    put_IsTemporaryLink(own->get_StorageType() == kStorage_RAM);
    Link_Imp::put_ID(linkDatabase->GetNextLinkID(get_LinkIsTemporary()));
    smart_ptr<I_Property> name = properties ? properties->get_Property(u"LINK_NAME") : nullptr;
    const String linkName = name ? name->get_String() : MakeUniqueLinkName(get_LinkID());
    CheckLinkNameIsFree(linkName);
    SetNameAndNotify(linkName);
  }
  Field_Imp::FinishConvert(table, type, flags, std::move(properties));
  if (!LinkDatabase()) return;
  ListInTables_();
  RegisterInDatabase_();
  get_LinkSchema().put_SchemaParent(dynamic_cast<I_SchemaStorable_Impl*>(database));
  if (!get_LinkIsTemporary()) SaveLinkToSchema();
}

smart_ptr<I_PropertyContainer> ZObjectPtr::get_Properties() const {
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  properties->Add(smart_ptr<I_Property>(new Prop_OnUpdate(Link_Imp::get_OnUpdate())));
  properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(Link_Imp::get_OnDelete())));
  return properties;
}

void ZObjectPtr::ApplyProperties(smart_ptr<I_PropertyContainer> properties) {
  if (!properties) return;
  if (smart_ptr<I_Property> name = properties->get_Property(u"INDEX_NAME")) mIndexName = name->get_String();
  if (smart_ptr<I_Property> target = properties->get_Property(u"Target")) {
    smart_ptr<I_Unknown> object = target->get_I_Unknown();
    PutTarget_(object ? static_cast<I_Table*>(object->QueryInterface(I_Table::kInterfaceId)) : nullptr);
  }
  // Stored as given: the creator's rule is kept even where put_OnDelete would
  // fold it.
  if (smart_ptr<I_Property> rule = properties->get_Property(u"OnDeletion"))
    put_OnDeleteAsGiven(static_cast<EOnDeletion>(rule->get_Long()));
}

// ---- I_FldObjectPtr

void ZObjectPtr::RegisterAsLink(bool validate) {
  StGlobalEngineLock lock;
  put_IsTemporaryLink(Field_Imp::get_IsTemporary());
  I_TableEx* own = OwnTable();
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  auto* databaseEx =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (!databaseEx) return;
  // While the database reads its schema the link is static.
  const bool loading = !database->get_IsOpen();
  put_IsStatic(loading);
  const bool temporary = get_LinkIsTemporary();
  if (validate) {
    const String& name = LinkName();
    if (!name.isEmpty()) {
      if (name.length() > kMaxLinkNameLength || !IsIdentifierStart(name[0]))
        throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
      CheckLinkNameIsFree(name);
    }
    if (own->get_TableStorage() && mTarget) {
      if (temporary != mTarget->get_IsTemporary())
        throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, name.c_str());
      if (!temporary) CheckTableKinds(*own, *mTarget);
    }
  }
  put_DatabaseEx(databaseEx);
  if (get_LinkID() == 0) Link_Imp::put_ID(databaseEx->GetNextLinkID(temporary));
  if (LinkName().isEmpty()) SetLinkName(MakeUniqueLinkName(get_LinkID()));
  ListInTables_();
  RegisterInDatabase_();
  if (loading) return;
  I_SchemaStorable_Impl& item = get_LinkSchema();
  item.put_SchemaParent(dynamic_cast<I_SchemaStorable_Impl*>(database));
  if (!item.get_SchemaContainer()) return;
  if (temporary)
    item.CountSchemaChange();
  else
    SaveLinkToSchema();
}

smart_ptr<I_Table> ZObjectPtr::get_Target() const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Table>(mTarget);
}

void ZObjectPtr::put_Target(I_Table* table) {
  StGlobalEngineLock lock;
  PutTarget_(table);
}

void ZObjectPtr::PutTarget_(I_Table* table) {
  CheckSchemaWritable();
  I_TableEx* target = KernelFace(table);
  if (table && !target) throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), LinkName().c_str());
  I_TableEx* own = OwnTable();
  if (target && !get_LinkIsTemporary()) {
    if (target->get_IsTemporary())
      throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, LinkName().c_str());
    if (own) CheckTableKinds(*target, *own);
  }
  // Stored pointers follow the new target, each through the record path so
  // that the index keeps up; a field still being built or loaded has
  // nothing to bring in line.
  if (own && mStorageMaster && Field_Imp::get_IsStored()) {
    const bool clearAll = gOnChangeTypeZeroedObjectPtr || !target;
    smart_ptr<I_Value> cleared = MakeCleared();
    const uint32_t physical = own->get_PhysicalRecordCount();
    for (uint32_t record = 1; record <= physical; ++record) {
      if (!own->get_RecordExists(record)) continue;
      if (!clearAll) {
        const uint32_t pointer = ReadPointer(record);
        if (pointer == 0 || target->get_RecordExists(pointer)) continue;
      }
      AssignToRecord(record, *cleared);
    }
    mChangeKind = kChange_None;
    mDirty = false;
    if (const uint32_t current = mRecord ? mRecord->get_RecID() : 0;
        current != 0 && own->get_RecordExists(current))
      ReadValue(current);
  }
  // The tables delete and search through the links they list: the old
  // target forgets the link (unless it is the own table), the new one lists
  // it. A link not yet registered enters the lists when it is.
  const bool listed = get_LinkID() != 0;
  if (listed && mTarget && mTarget != target && mTarget != own)
    mTarget->RemoveLink(static_cast<I_Link*>(this));
  mTarget = target;
  if (listed && target) target->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
  RecordLinkProperty(kPropRightTable, target ? target->get_ID() : 0);
}

void ZObjectPtr::ListInTables_() {
  smart_ptr<I_Link> self(static_cast<I_Link*>(this));
  if (I_TableEx* own = OwnTable()) own->AddLink(self);
  if (mTarget) mTarget->AddLink(self);
}

void ZObjectPtr::RegisterInDatabase_() {
  I_DatabaseEx* database = LinkDatabase();
  if (!database) return;
  database->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
  put_IsRegistered(true);
}

EOnDeletion ZObjectPtr::get_OnDelete() const {
  return Link_Imp::get_OnDelete();
}

void ZObjectPtr::put_OnDelete(EOnDeletion rule) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  switch (rule) {
    case kOnDelete_SetNull:
    case kOnDelete_Cascade:
    case kOnDelete_Restrict:
      put_OnDeleteAsGiven(rule);
      break;
    case kOnDelete_Default:
      put_OnDeleteAsGiven(kOnDelete_SetNull);
      break;
    default:
      throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, LinkName().c_str());
  }
  if (get_LinkSchema().get_IsPersistent()) RecordLinkProperty(kPropDeletionControl, Link_Imp::get_OnDelete());
}

uint32_t ZObjectPtr::get_TargetValue() const {
  StGlobalEngineLock lock;
  return mValue && !mValue->get_IsNull() ? mValue->get_ULong() : 0;
}

void ZObjectPtr::put_TargetValue(uint32_t recID) {
  StGlobalEngineLock lock;
  // Without a target no record id can be vouched for.
  if (!mTarget || !mTarget->get_RecordExists(recID))
    throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, LinkName().c_str());
  smart_ptr<I_Value> value(internal::CreateValue(kTypeObjectPtr, 0));
  value->put_ULong(recID);
  put_Value(value);
}

// ---- the link's schema item

void ZObjectPtr::put_FieldID(uint16_t id) {
  Field_Imp::put_FieldID(id);
  if (get_LinkSchema().get_IsPersistent()) RecordLinkProperty(kPropLeftField, id);
}

void ZObjectPtr::SaveLinkToSchema() {
  StGlobalEngineLock lock;
  get_LinkSchema().SaveToSchema(0, 0);
}

void ZObjectPtr::StoreLinkDefinition() {
  I_TableEx* own = OwnTable();
  I_SchemaStorable_Impl& item = get_LinkSchema();
  if (own && own->get_IsTemporary()) {
    item.CountSchemaChange();
    return;
  }
  // The record every link keeps (its id, name, kind and rules), then the
  // pointer's own properties: the name is what finds the link again at open.
  Link_Imp::StoreDefinition();
  if (!item.get_IsPersistent()) return;
  item.WriteSchemaInt(kPropLeftTable, own ? own->get_ID() : 0);
  if (mTarget) item.WriteSchemaInt(kPropRightTable, mTarget->get_ID());
  item.WriteSchemaInt(kPropLeftField, mFieldID);
}

String ZObjectPtr::LinkDescription() const {
  String text(LinkName());
  text += u" (";
  text += get_TableName();
  text += u".";
  text += Field_Imp::mName;
  text += u" )";
  return text;
}

void ZObjectPtr::LoadLinkFromSchema() {
  StGlobalEngineLock lock;
  if (!get_LinkSchema().get_SchemaContainer()) return;
  LoadLinkDefinition();
}

void ZObjectPtr::LoadLinkDefinition() {
  I_SchemaStorable_Impl& item = get_LinkSchema();
  // The item keeps the table id in 16 bits.
  const auto targetId = static_cast<int16_t>(item.ReadSchemaInt(kPropRightTable));
  const auto rule = static_cast<EOnDeletion>(item.ReadSchemaInt(kPropDeletionControl));
  I_TableEx* own = OwnTable();
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  smart_ptr<I_Table> found = database ? database->GetTableByID(targetId) : nullptr;
  I_TableEx* target = KernelFace(found.get());
  // The id every link keeps, and for a link declared in code the check
  // that the item is of its kind.
  const int32_t declaredId = get_LinkID();
  Link_Imp::LoadDefinition();
  if (get_LinkID() == 0) Link_Imp::put_ID(declaredId);
  if (get_IsStatic()) {
    if (target != mTarget)
      throw xLinkError(ERR_LINK_WRONG_TABLE, mTarget ? mTarget->get_Name().c_str() : u"",
                       LinkDescription().c_str());
    if (rule != Link_Imp::get_OnDelete())
      throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, LinkDescription().c_str());
  }
  // A link read back with its table (not declared in code) takes its
  // database, id and name from the item.
  if (!LinkDatabase() && database)
    put_DatabaseEx(static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)));
  if (get_LinkID() == 0 && LinkDatabase())
    Link_Imp::put_ID(LinkDatabase()->GetNextLinkID(get_LinkIsTemporary()));
  if (LinkName().isEmpty()) SetNameAndNotify(MakeUniqueLinkName(get_LinkID()));
  // What was stored is taken as it is: the pointers were in line with it.
  if (mTarget && mTarget != target && mTarget != own && get_LinkID() != 0)
    mTarget->RemoveLink(static_cast<I_Link*>(this));
  mTarget = target;
  put_OnDeleteAsGiven(rule);
  ListInTables_();
  RegisterInDatabase_();
}

// ---- names

void ZObjectPtr::SetLinkName(const String& name) {
  StGlobalEngineLock lock;
  SetNameAndNotify(name);
  I_SchemaStorable_Impl& item = get_LinkSchema();
  if (item.get_IsStored()) {
    if (item.get_IsPersistent())
      item.WriteSchemaString(kPropLinkName, name);
    else
      item.CountSchemaChange();
  }
}

void ZObjectPtr::CheckLinkNameIsFree(const String& name) const {
  I_DatabaseEx* database = LinkDatabase();
  if (!database || name.isEmpty()) return;
  smart_ptr<I_Link> link = database->get_Link(name);
  if (link && link.get() != static_cast<I_Link const*>(this))
    throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
  if (database->FindTable(name)) throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
}

String ZObjectPtr::MakeUniqueLinkName(int32_t id) const {
  if (I_DatabaseEx* database = LinkDatabase()) return tqr::MakeUniqueLinkName(*database, id);
  String name(u"Link_");
  name << id;
  return name;
}

void ZObjectPtr::CheckTableKinds(I_TableEx& one, I_TableEx& other) const {
  const ETableKind a = TableKindOf(one);
  const ETableKind b = TableKindOf(other);
  if ((a == kTblSystem && b == kTblPermanent) || (a == kTblPermanent && b == kTblSystem))
    throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, LinkName().c_str());
}

void ZObjectPtr::ThrowNoTarget() const {
  throw xLinkError(ERR_LINK_WRONG_OWNER, u"NULL", LinkName().c_str());
}

// ---- the link's tables

smart_ptr<I_Table> ZObjectPtr::get_Table(uint32_t side) const {
  StGlobalEngineLock lock;
  if (side == kLeftSide) return smart_ptr<I_Table>(mTarget);
  if (side == kRightSide) return smart_ptr<I_Table>(OwnTable());
  return nullptr;
}

void ZObjectPtr::put_Owner(I_Table* table) {
  StGlobalEngineLock lock;
  I_TableEx* owner = KernelFace(table);
  if (owner && owner == mTarget) return;
  throw xLinkError(ERR_LINK_WRONG_OWNER, table ? table->get_Name().c_str() : u"NULL", LinkName().c_str());
}

uint16_t ZObjectPtr::get_RightType() const {
  return get_Unique() ? kLinkSide_One : kLinkSide_Many;
}

bool ZObjectPtr::get_IsSystem() const {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  return own && own->get_IsSystem();
}

bool ZObjectPtr::get_TablesDiffer() const {
  StGlobalEngineLock lock;
  return mTarget != OwnTable();
}

// ---- values and the record path

smart_ptr<I_Value> ZObjectPtr::MakePointer(uint32_t recID) const {
  smart_ptr<I_Value> value = mValue->Clone(false);
  value->put_ULong(recID);
  return value;
}

smart_ptr<I_Value> ZObjectPtr::MakeCleared() const {
  smart_ptr<I_Value> value = mValue->Clone(false);
  if (value->get_IsNullable())
    value->put_IsNull(true);
  else
    value->put_ULong(0);
  return value;
}

uint32_t ZObjectPtr::ReadPointer(uint32_t recID) {
  smart_ptr<I_Value> value = mValue->Clone(false);
  ReadValueInto(recID, *value);
  return value->get_IsNull() ? 0 : value->get_ULong();
}

I_Index* ZObjectPtr::KeyIndex() {
  return Field_Imp::mStorage && HasFlags(kFieldFlagIndexed) ? Field_Imp::mStorage->get_Index(true) : nullptr;
}

ValueSide ZObjectPtr::OwnSide() {
  return ValueSide(std::vector<smart_ptr<I_Field>>{smart_ptr<I_Field>(static_cast<I_Field*>(this))});
}

void ZObjectPtr::AssignToRecord(uint32_t recID, const I_Value& value) {
  OwnSide().Write(recID, ValueTuple{value.Clone(true)});
}

void ZObjectPtr::AssignToRecords(const I_Set& records, const I_Value& value) {
  OwnSide().Write(records, ValueTuple{value.Clone(true)});
}

smart_ptr<I_Set> ZObjectPtr::FindPointing(uint32_t left) {
  if (left == 0) return nullptr;
  smart_ptr<const I_Value> key(MakePointer(left));
  // A cascade asks once per deleted record, so the answer must cost what
  // the key's list in the index costs: the field's own searches mark their
  // finds in a set as large as the table first.
  auto* index = dynamic_cast<Index_Imp*>(SearchIndex());
  if (index && index->get_IsValid() && index->get_IsOpen() &&
      IndexServes(index, key.get(), "FindValue", 0, false, false)) {
    try {
      return RecordsListedUnder(*index, *key, get_TablePhysicalRecordCount());
    } catch (xException const&) {
      // A damaged index: the field's own search below rebuilds it and asks
      // again, and reports what still fails.
    }
  }
  smart_ptr<Range> exact(new Range(true, key, key, true));
  smart_ptr<I_Set> found = FindRangeAsArraySet(*exact, nullptr, 0);
  return found && !found->get_IsEmpty() ? found : nullptr;
}

// ---- pairs

uint32_t ZObjectPtr::get_Count() const {
  StGlobalEngineLock lock;
  // Counting reads the index and the column, which change nothing.
  auto& self = const_cast<ZObjectPtr&>(*this);
  if (I_Index* index = self.KeyIndex()) {
    int64_t count = index->get_KeyCount();
    count -= index->get_KeyRecordCount(*MakePointer(0));
    if (get_Nullable()) {
      smart_ptr<I_Set> nulls = self.FindNullsEx(nullptr, 0, nullptr);
      count -= nulls ? nulls->get_Count() : 0;
    }
    return count > 0 ? static_cast<uint32_t>(count) : 0;
  }
  smart_ptr<I_Set> linked = self.FindAllLinkedRight();
  return linked ? linked->get_Count() : 0;
}

bool ZObjectPtr::get_IsLinked(uint32_t left, uint32_t right) {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  return left != 0 && right != 0 && own && own->get_RecordExists(right) && ReadPointer(right) == left;
}

void ZObjectPtr::LinkRecords(uint32_t left, uint32_t right) {
  StGlobalEngineLock lock;
  if (!mTarget) ThrowNoTarget();
  CheckSchemaWritable();
  LinkRecordsChecked(left, right, true, true, true);
}

void ZObjectPtr::LinkRecordsChecked(uint32_t left, uint32_t right, bool checkLeft, bool checkRight,
                                    bool checkNotLinked) {
  StGlobalEngineLock lock;
  if (!mTarget) ThrowNoTarget();
  I_TableEx* own = OwnTable();
  if (checkLeft) mTarget->CheckRecordExists(left);
  if (checkRight) own->CheckRecordExists(right);
  if (checkNotLinked && get_IsLinked(left, right))
    throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, LinkName().c_str(), DecimalText(left).c_str(),
                     DecimalText(right).c_str());
  smart_ptr<I_Value> pointer = MakePointer(left);
  if (get_Unique() && ValueExists(*pointer, nullptr, nullptr, 0))
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, QualifiedName().c_str(), mIndexName.c_str());
  WithLinkTriggers(LinkPair{left, right}, true, [&] { AssignToRecord(right, *pointer); });
}

void ZObjectPtr::UnlinkRecords(uint32_t left, uint32_t right) {
  StGlobalEngineLock lock;
  if (!mTarget) ThrowNoTarget();
  CheckSchemaWritable();
  if (!get_IsLinked(left, right))
    throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, LinkName().c_str(), DecimalText(left).c_str(),
                     DecimalText(right).c_str());
  WithLinkTriggers(LinkPair{left, right}, false, [&] { AssignToRecord(right, *MakeCleared()); });
}

void ZObjectPtr::UnlinkRecords(uint32_t left, I_Table* table) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::UnlinkRecords");
  I_TableEx* own = OwnTable();
  if (!mTarget || KernelFace(table) != mTarget || !own || own->get_RecordCount() == 0) return;
  smart_ptr<I_Set> pointing = FindPointing(left);
  if (!pointing) return;
  // Each pair hears of its unlinking before any record changes, and after
  // all have changed.
  std::vector<uint32_t> records;
  smart_ptr<I_SetIterator> it = pointing->MakeNewIterator();
  for (ID_TYPE record = it ? it->FirstItem() : 0; record != 0; record = it->NextItem())
    records.push_back(record);
  for (uint32_t record : records) FireLinkTrigger(LinkPair{left, record}, false, true);
  AssignToRecords(*pointing, *MakeCleared());
  if (!records.empty()) NoteLastPair(LinkPair{left, records.back()});
  CountStatistic(Link_Statistics::kUnlinkRecords);
  for (uint32_t record : records) FireLinkTrigger(LinkPair{left, record}, false, false);
}

// ---- deletion

void ZObjectPtr::DeleteLinkedRecords(uint32_t recID, I_Table* table, bool ownFlag) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::DeleteLinkedRecords");
  I_TableEx* subject = KernelFace(table);
  I_TableEx* own = OwnTable();
  if (mTarget && subject == mTarget && own && own->get_RecordCount() != 0) {
    if (smart_ptr<I_Set> pointing = FindPointing(recID)) {
      switch (Link_Imp::get_OnDelete()) {
        case kOnDelete_SetNull:
          AssignToRecords(*pointing, *MakeCleared());
          break;
        case kOnDelete_Cascade:
          // Pointers into the own table go first, so no deletion below finds
          // a record that is about to go.
          if (own == mTarget) AssignToRecords(*pointing, *MakePointer(0));
          CascadeDelete(*pointing, subject == own ? recID : 0);
          break;
        case kOnDelete_Restrict:
          throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, LinkName().c_str());
        default:
          break;
      }
    }
  }
  // The deleted record's own pointer goes through the record path too, so
  // the key the table then removes is the one the index holds.
  if (subject == own && !ownFlag && own && own->get_RecordExists(recID) && ReadPointer(recID) != 0)
    AssignToRecord(recID, *MakePointer(0));
}

void ZObjectPtr::CascadeDelete(const I_Set& records, uint32_t origin) {
  smart_ptr<I_SetIterator> it = records.MakeNewIterator();
  for (ID_TYPE record = it ? it->FirstItem() : 0; record != 0; record = it->NextItem())
    mCascadePending.push_back(record);
  if (mCascading) return;  // the loop below, further up the stack, takes them

  struct Draining {
    ZObjectPtr& field;
    explicit Draining(ZObjectPtr& f) : field(f) { field.mCascading = true; }
    ~Draining() {
      field.mCascading = false;
      field.mCascadePending.clear();
    }
    Draining(Draining const&) = delete;
    Draining& operator=(Draining const&) = delete;
  } draining(*this);

  I_TableEx* own = OwnTable();
  const uint32_t saved = own->get_RecID();
  while (!mCascadePending.empty()) {
    const uint32_t record = mCascadePending.front();
    mCascadePending.pop_front();
    if (record == origin || !own->get_RecordExists(record) || !own->put_RecID(record)) continue;
    own->DeleteRecord();
  }
  // The caller deletes its record next: it must be current again.
  if (saved != 0) own->put_RecID(saved);
}

void ZObjectPtr::DeleteAllLinkedRecords(I_Table* table, bool ownFlag) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::DeleteAllLinkedRecords");
  I_TableEx* subject = KernelFace(table);
  I_TableEx* own = OwnTable();
  if (!own) return;
  if (mTarget && subject == mTarget) {
    if (own->get_RecordCount() == 0) return;
    smart_ptr<I_Set> linked = FindAllLinkedRight();
    if (!linked) return;
    switch (Link_Imp::get_OnDelete()) {
      case kOnDelete_SetNull:
        // NULL, as deleting the target records one by one leaves them: a 0
        // would read as a pointer that IS NULL does not find.
        AssignToRecords(*linked, *MakeCleared());
        break;
      case kOnDelete_Cascade:
        if (own == mTarget) AssignToRecords(*linked, *MakePointer(0));
        CascadeDelete(*linked, 0);
        break;
      case kOnDelete_Restrict:
        throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, LinkName().c_str());
      default:
        break;
    }
    return;
  }
  if (subject == own && !ownFlag)
    if (smart_ptr<I_Set> linked = FindAllLinkedRight()) AssignToRecords(*linked, *MakePointer(0));
}

// ---- referential checks

bool ZObjectPtr::IsDeletionAllowedFor(I_Table* table, uint32_t recID) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::IsDeletionAllowedFor");
  if (!mTarget || recID == 0) return false;
  I_TableEx* subject = KernelFace(table);
  // Only Restrict asks whether anything points at the record: a table
  // asks before every deletion.
  if (subject == mTarget)
    return Link_Imp::get_OnDelete() != kOnDelete_Restrict || CountLinkedRight(recID) == 0;
  return subject == OwnTable();
}

bool ZObjectPtr::IsUpdateAllowedFor(I_Table* table) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::IsUpdateAllowedFor");
  // Whether the value changed is not asked: a set-wise UPDATE compares it
  // with whatever record the buffer held last, and a pointer that equals
  // that one would go unchecked. A stored pointer names a record there is,
  // so checking one that stays is no harm.
  if (KernelFace(table) != OwnTable() || mChangeKind == kChange_None) return true;
  const uint32_t pointer = mValue->get_IsNull() ? 0 : mValue->get_ULong();
  return pointer == 0 || !mTarget || mTarget->get_RecordExists(pointer);
}

// ---- the two sides

uint32_t ZObjectPtr::CountLinkedRight(uint32_t left) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> pointing = FindPointing(left);
  return pointing ? pointing->get_Count() : 0;
}

bool ZObjectPtr::get_IsRightLinked(uint32_t right) {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  return own && own->get_RecordExists(right) && ReadPointer(right) != 0;
}

smart_ptr<I_Set> ZObjectPtr::FindLinkedRight(uint32_t left) {
  StGlobalEngineLock lock;
  if (!mTarget || !mTarget->get_RecordExists(left)) return nullptr;
  return FindPointing(left);
}

smart_ptr<I_Set> ZObjectPtr::FindLinkedLeft(uint32_t right) {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  if (!own || !own->get_RecordExists(right)) return nullptr;
  const uint32_t pointer = ReadPointer(right);
  if (pointer == 0) return nullptr;
  smart_ptr<I_Set> found(new ArraySet(1));
  found->Append(pointer);
  return found;
}

smart_ptr<I_Set> ZObjectPtr::FindAllLinkedRight() {
  StGlobalEngineLock lock;
  smart_ptr<Range> fromOne(new Range(true, smart_ptr<const I_Value>(MakePointer(1)), nullptr, false));
  return FindRange(*fromOne, nullptr, 0);
}

smart_ptr<I_Set> ZObjectPtr::FindAllLinkedLeft() {
  StGlobalEngineLock lock;
  if (!mTarget) return nullptr;
  const uint32_t physical = mTarget->get_PhysicalRecordCount();
  smart_ptr<I_Set> found(new BitSet(physical));
  smart_ptr<I_Set> pointing = FindAllLinkedRight();
  smart_ptr<I_SetIterator> it = pointing ? pointing->MakeNewIterator() : nullptr;
  for (ID_TYPE record = it ? it->FirstItem() : 0; record != 0; record = it->NextItem()) {
    const uint32_t pointer = ReadPointer(record);
    if (pointer <= physical && mTarget->get_RecordExists(pointer) && !found->Include(pointer))
      found->Append(pointer);
  }
  return found;
}

uint32_t ZObjectPtr::get_MaxLeftRecID() {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  uint32_t largest = 0;
  const uint32_t physical = own ? own->get_PhysicalRecordCount() : 0;
  for (uint32_t record = 1; record <= physical; ++record)
    if (own->get_RecordExists(record)) largest = std::max(largest, ReadPointer(record));
  return largest;
}

smart_ptr<I_IndexIterator> ZObjectPtr::get_IndexIterator(I_Table* table, uint32_t side) {
  StGlobalEngineLock lock;
  I_TableEx* subject = KernelFace(table);
  const bool targetSide = subject == mTarget && (subject != OwnTable() || side == kLeftSide);
  if (!targetSide) {
    auto* index = dynamic_cast<Index_Imp*>(KeyIndex());
    return index ? smart_ptr<I_IndexIterator>(index->get_IndexIterator().get()) : nullptr;
  }
  if (!mTarget)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::ZObjectPtr::get_IndexIterator", __LINE__);
  const uint32_t physical = mTarget->get_PhysicalRecordCount();
  smart_ptr<BitSet> records(new BitSet(physical));
  for (uint32_t record = 1; record <= physical; ++record)
    if (mTarget->get_RecordExists(record)) records->Append(record);
  return smart_ptr<I_IndexIterator>(MakeNewIndexIterator_RecID(smart_ptr<I_Set>(records.get())).get());
}

bool ZObjectPtr::DiagnoseLink(I_OStream* stream, int32_t verbosity) {
  StGlobalEngineLock lock;
  constexpr int32_t kLevel = 3;     // a section of the database's report
  constexpr int32_t kListEach = 3;  // High: every dangling pointer
  constexpr int32_t kDetails = kLevel - 1;
  I_TableEx* own = OwnTable();
  String title(Field_Imp::mName);
  title += u"(";
  title += LinkName();
  title += u") - ";
  title += own ? own->get_Name() : String();
  title += u"->";
  title += mTarget ? mTarget->get_Name() : String(u"NULL");
  DiagnoseReport report(smart_ptr<I_OStream>(stream), verbosity, kLevel, title);
  const bool details = stream && verbosity >= kDetails;
  if (!mTarget) {
    if (details) stream->put("Target table is NULL\n");
    report.mResult = 1;
    return true;
  }
  bool sound = true;
  const uint32_t physical = own ? own->get_PhysicalRecordCount() : 0;
  for (uint32_t record = 1; record <= physical; ++record) {
    if (!own->get_RecordExists(record)) continue;
    const uint32_t pointer = ReadPointer(record);
    if (pointer == 0 || mTarget->get_RecordExists(pointer)) continue;
    sound = false;
    if (!details || verbosity < kListEach) break;
    stream->put(DecimalText(record).c_str())
        .put(" - Target table RecID: ")
        .put(DecimalText(pointer).c_str())
        .put(" - does not exist\n");
  }
  report.mResult = sound ? 1 : 0;
  return sound;
}

void ZObjectPtr::ConvertFromRDB(I_Field* keyField, I_Field* pointerField) {
  StGlobalEngineLock lock;
  auto* key = keyField ? static_cast<I_FieldEx*>(keyField->QueryInterface(kIID_FieldEx)) : nullptr;
  I_TableEx* keyTable = key ? KernelFace(key->get_TablePtr()) : nullptr;
  I_TableEx* own = OwnTable();
  if (!keyTable || !pointerField || !own) ThrowNullTable("tqr::ZObjectPtr::ConvertFromRDB");
  const uint32_t physical = own->get_PhysicalRecordCount();
  std::vector<bool> matched(physical + 1, false);
  smart_ptr<I_Value> keyValue = keyField->get_Value()->Clone(false);
  for (uint32_t keyRecord = 1; keyRecord <= keyTable->get_PhysicalRecordCount(); ++keyRecord) {
    if (!keyTable->get_RecordExists(keyRecord)) continue;
    key->ReadValueInto(keyRecord, *keyValue);
    if (keyValue->get_IsNull()) continue;
    smart_ptr<I_Set> holders = pointerField->FindValue(*keyValue, nullptr, 0);
    if (!holders) continue;
    smart_ptr<I_Value> pointer = MakePointer(keyRecord);
    smart_ptr<I_SetIterator> it = holders->MakeNewIterator();
    for (ID_TYPE record = it->FirstItem(); record != 0; record = it->NextItem()) {
      if (record > physical) continue;
      AssignToRecord(record, *pointer);
      matched[record] = true;
    }
  }
  smart_ptr<I_Value> cleared = MakeCleared();
  for (uint32_t record = 1; record <= physical; ++record)
    if (!matched[record] && own->get_RecordExists(record)) AssignToRecord(record, *cleared);
}

// ---- the generic face

uint32_t ZObjectPtr::ReachedTarget(uint32_t right) {
  I_TableEx* own = OwnTable();
  if (!mTarget || !own || !own->get_RecordExists(right)) return 0;
  const uint32_t pointer = ReadPointer(right);
  return pointer != 0 && mTarget->get_RecordExists(pointer) ? pointer : 0;
}

uint32_t ZObjectPtr::CountLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  return ReachedTarget(right) != 0 ? 1 : 0;
}

smart_ptr<I_RowSet> ZObjectPtr::FindLinkedFrom1ToMany(uint32_t left) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindLinkedRight(left);
  return found && !found->get_IsEmpty() ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<I_RowSet> ZObjectPtr::FindLinkedFromManyTo1(uint32_t right) {
  StGlobalEngineLock lock;
  const uint32_t reached = ReachedTarget(right);
  if (reached == 0) return nullptr;
  smart_ptr<I_Set> found(new ArraySet(1));
  found->Append(reached);
  return MakeNewRowSet(found);
}

smart_ptr<I_RowSet> ZObjectPtr::FindAllLinkedInManyTable() {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindAllLinkedRight();
  return found && !found->get_IsEmpty() ? MakeNewRowSet(found) : nullptr;
}

smart_ptr<I_RowSet> ZObjectPtr::FindAllLinkedIn1Table() {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> found = FindAllLinkedLeft();
  return found && !found->get_IsEmpty() ? MakeNewRowSet(found) : nullptr;
}

void ZObjectPtr::CopyLinksFrom(I_Link* link) {
  StGlobalEngineLock lock;
  auto* source = link ? static_cast<I_Link*>(link->QueryInterface(I_Link::kInterfaceId)) : nullptr;
  if (!source) throw xLinkError(ERR_LINK_CONVERT, String().c_str(), LinkName().c_str());
  CheckLinkConversion(*source, *this);
  ConvertLinkToObjectPtr(*source, *this);
}

void ZObjectPtr::AddGoods(I_Unknown* goods) {
  if (goods) RegisterUsed(smart_ptr<I_Unknown>(goods), kLinkGoodsUse);
}

void ZObjectPtr::RemoveGoods(I_Unknown* goods) {
  if (!goods) return;
  OnUsedRemoved(goods, String());
  if (auto* face = static_cast<I_Goods*>(goods->QueryInterface(I_Goods::kInterfaceId)))
    face->RemoveConsumer(static_cast<I_Consumer*>(this));
}

smart_ptr<I_ForeignPlugin> ZObjectPtr::get_ForeignPlugin() const {
  StGlobalEngineLock lock;
  return smart_ptr<I_ForeignPlugin>(mLinkPlugin.get());
}

uint32_t ZObjectPtr::get_MaxRightRecID() {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  if (!own) return 0;
  for (uint32_t record = own->get_PhysicalRecordCount(); record != 0; --record)
    if (own->get_RecordExists(record) && ReadPointer(record) != 0) return record;
  return 0;
}

}  // namespace tqr
