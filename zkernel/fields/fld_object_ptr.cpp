#include "zkernel/fields/fld_object_ptr.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/columns/i_fld_storage.h"
#include "zkernel/database/i_database_ex.h"
#include "zkernel/fields/field_faces.h"
#include "zkernel/indexes/i_index.h"
#include "zkernel/indexes/index_imp.h"
#include "zkernel/indexes/index_iterator.h"
#include "zkernel/indexes/index_iterators_plain.h"
#include "zkernel/names/name_checks.h"
#include "zkernel/reporting/diagnose_report.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/tables/i_table_ex.h"
#include "zkernel/tables/record.h"
#include "zkernel/value_links/value_side.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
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

[[noreturn]] void ThrowNullTable(const char* function) {
  ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, function, __LINE__);
}

bool IsIdentifierStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c > 0x7F;
}

}  // namespace

INTERFACE_ITEM const* ZObjectPtr::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldObjectPtr::kInterfaceId, FaceOffset<I_FldObjectPtr>(this)},
                                 {I_Link::kInterfaceId, FaceOffset<I_Link>(this)}});
  return kTable.data();
}

// ---- the field

void ZObjectPtr::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                              smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  I_TableEx* own = KernelFace(table);
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  mLinkDatabase =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  // Known before the creation bag sets the target: temporary tables may
  // point at each other.
  mLinkTemporary = own && own->get_IsTemporary();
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
  mLinkDatabase =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (mLinkDatabase) {
    mLinkTemporary = own->get_StorageType() == kStorage_RAM;
    mLinkID = mLinkDatabase->GetNextLinkID(mLinkTemporary);
    smart_ptr<I_Property> name = properties ? properties->get_Property(u"LINK_NAME") : nullptr;
    const String linkName = name ? name->get_String() : MakeUniqueLinkName(mLinkID);
    CheckLinkNameIsFree(linkName);
    mLinkName = linkName;
  }
  Field_Imp::FinishConvert(table, type, flags, std::move(properties));
  if (!mLinkDatabase) return;
  ListInTables_();
  mLinkDatabase->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
  mLinkSchema.put_SchemaParent(dynamic_cast<I_SchemaStorable_Impl*>(database));
  if (!mLinkTemporary) SaveLinkToSchema();
}

smart_ptr<I_PropertyContainer> ZObjectPtr::get_Properties() const {
  StGlobalEngineLock lock;
  smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
  properties->Add(smart_ptr<I_Property>(new Prop_OnUpdate(mOnUpdate)));
  properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(mOnDelete)));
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
    mOnDelete = static_cast<EOnDeletion>(rule->get_Long());
}

// ---- I_FldObjectPtr

void ZObjectPtr::RegisterAsLink(bool validate) {
  StGlobalEngineLock lock;
  mLinkTemporary = get_IsTemporary();
  I_TableEx* own = OwnTable();
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  auto* databaseEx =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (!databaseEx) return;
  // While the database reads its schema the link is static.
  mLinkStatic = !database->get_IsOpen();
  if (validate) {
    if (!mLinkName.isEmpty()) {
      if (mLinkName.length() > kMaxLinkNameLength || !IsIdentifierStart(mLinkName[0]))
        throw xLinkError(ERR_LINK_BAD_NAME, mLinkName.c_str());
      CheckLinkNameIsFree(mLinkName);
    }
    if (own->get_TableStorage() && mTarget) {
      if (mLinkTemporary != mTarget->get_IsTemporary())
        throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, mLinkName.c_str());
      if (!mLinkTemporary) CheckTableKinds(*own, *mTarget);
    }
  }
  mLinkDatabase = databaseEx;
  if (mLinkID == 0) mLinkID = databaseEx->GetNextLinkID(mLinkTemporary);
  if (mLinkName.isEmpty()) SetLinkName(MakeUniqueLinkName(mLinkID));
  ListInTables_();
  databaseEx->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
  if (mLinkStatic) return;
  mLinkSchema.put_SchemaParent(dynamic_cast<I_SchemaStorable_Impl*>(database));
  if (!mLinkSchema.get_SchemaContainer()) return;
  if (mLinkTemporary)
    mLinkSchema.CountSchemaChange();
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
  if (table && !target) throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), mLinkName.c_str());
  I_TableEx* own = OwnTable();
  if (target && !mLinkTemporary) {
    if (target->get_IsTemporary()) throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, mLinkName.c_str());
    if (own) CheckTableKinds(*target, *own);
  }
  // Stored pointers follow the new target, each through the record path so
  // that the index keeps up; a field still being built or loaded has
  // nothing to bring in line.
  if (own && mStorageMaster && get_IsStored()) {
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
  const bool listed = mLinkID != 0;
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

EOnDeletion ZObjectPtr::get_OnDelete() const {
  StGlobalEngineLock lock;
  return mOnDelete;
}

void ZObjectPtr::put_OnDelete(EOnDeletion rule) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  switch (rule) {
    case kOnDelete_SetNull:
    case kOnDelete_Cascade:
    case kOnDelete_Restrict:
      mOnDelete = rule;
      break;
    case kOnDelete_Default:
      mOnDelete = kOnDelete_SetNull;
      break;
    default:
      throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mLinkName.c_str());
  }
  if (mLinkSchema.get_IsPersistent()) RecordLinkProperty(kPropDeletionControl, mOnDelete);
}

uint32_t ZObjectPtr::get_TargetValue() const {
  StGlobalEngineLock lock;
  return mValue && !mValue->get_IsNull() ? mValue->get_ULong() : 0;
}

void ZObjectPtr::put_TargetValue(uint32_t recID) {
  StGlobalEngineLock lock;
  // Without a target no record id can be vouched for.
  if (!mTarget || !mTarget->get_RecordExists(recID))
    throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mLinkName.c_str());
  smart_ptr<I_Value> value(internal::CreateValue(kTypeObjectPtr, 0));
  value->put_ULong(recID);
  put_Value(value);
}

// ---- the link's schema item

void ZObjectPtr::put_FieldID(uint16_t id) {
  Field_Imp::put_FieldID(id);
  if (mLinkSchema.get_IsPersistent()) RecordLinkProperty(kPropLeftField, id);
}

void ZObjectPtr::RecordLinkProperty(uint32_t code, int64_t value) {
  if (!mLinkSchema.get_IsStored()) return;
  if (mLinkSchema.get_IsPersistent())
    mLinkSchema.WriteSchemaInt(code, value);
  else
    mLinkSchema.CountSchemaChange();
}

void ZObjectPtr::SaveLinkToSchema() {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  if (!mLinkSchema.get_IsStored()) return;
  if (own && own->get_IsTemporary()) {
    mLinkSchema.CountSchemaChange();
    return;
  }
  // The record every link keeps (its id, name, kind and rules), then the
  // pointer's own properties: the name is what finds the link again at open.
  mLinkSchema.WriteSchemaInt(kPropLinkID, mLinkID);
  mLinkSchema.WriteSchemaString(kPropLinkName, mLinkName);
  mLinkSchema.WriteSchemaInt(kPropLinkType, kLink_ObjectPtr);
  mLinkSchema.WriteSchemaInt(kPropDeletionControl, mOnDelete);
  mLinkSchema.WriteSchemaInt(kPropUpdateControl, mOnUpdate);
  mLinkSchema.WriteSchemaInt(kPropLeftTable, own ? own->get_ID() : 0);
  if (mTarget) mLinkSchema.WriteSchemaInt(kPropRightTable, mTarget->get_ID());
  mLinkSchema.WriteSchemaInt(kPropLeftField, mFieldID);
}

String ZObjectPtr::LinkDescription() const {
  String text(mLinkName);
  text += u" (";
  text += get_TableName();
  text += u".";
  text += mName;
  text += u" )";
  return text;
}

void ZObjectPtr::LoadLinkFromSchema() {
  StGlobalEngineLock lock;
  if (!mLinkSchema.get_SchemaContainer()) return;
  // The item keeps the table id in 16 bits.
  const auto targetId = static_cast<int16_t>(mLinkSchema.ReadSchemaInt(kPropRightTable));
  const auto rule = static_cast<EOnDeletion>(mLinkSchema.ReadSchemaInt(kPropDeletionControl));
  I_TableEx* own = OwnTable();
  I_Database* database = own ? own->get_DatabasePtr() : nullptr;
  smart_ptr<I_Table> found = database ? database->GetTableByID(targetId) : nullptr;
  I_TableEx* target = KernelFace(found.get());
  if (mLinkStatic) {
    if (target != mTarget)
      throw xLinkError(ERR_LINK_WRONG_TABLE, mTarget ? mTarget->get_Name().c_str() : u"",
                       LinkDescription().c_str());
    if (rule != mOnDelete) throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, LinkDescription().c_str());
  }
  // A link read back with its table (not declared in code) takes its
  // database, id and name from the item.
  if (!mLinkDatabase && database)
    mLinkDatabase = static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId));
  if (mLinkID == 0) {
    bool stored = false;
    const int32_t storedId = mLinkSchema.ReadSchemaInt(kPropLinkID, &stored);
    mLinkID = stored && storedId != 0 ? storedId
                                      : (mLinkDatabase ? mLinkDatabase->GetNextLinkID(mLinkTemporary) : 0);
  }
  if (mLinkName.isEmpty()) mLinkName = MakeUniqueLinkName(mLinkID);
  // What was stored is taken as it is: the pointers were in line with it.
  if (mTarget && mTarget != target && mTarget != own && mLinkID != 0)
    mTarget->RemoveLink(static_cast<I_Link*>(this));
  mTarget = target;
  mOnDelete = rule;
  ListInTables_();
  if (mLinkDatabase) mLinkDatabase->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
}

// ---- names

void ZObjectPtr::SetLinkName(const String& name) {
  StGlobalEngineLock lock;
  if (mLinkDatabase && mLinkID != 0) mLinkDatabase->RenameLink(static_cast<I_Link*>(this), name);
  mLinkName = name;
  if (mLinkSchema.get_IsStored()) {
    if (mLinkSchema.get_IsPersistent())
      mLinkSchema.WriteSchemaString(kPropLinkName, name);
    else
      mLinkSchema.CountSchemaChange();
  }
}

void ZObjectPtr::CheckLinkNameIsFree(const String& name) const {
  if (!mLinkDatabase || name.isEmpty()) return;
  smart_ptr<I_Link> link = mLinkDatabase->get_Link(name);
  if (link && link.get() != static_cast<I_Link const*>(this))
    throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
  if (mLinkDatabase->FindTable(name)) throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
}

String ZObjectPtr::MakeUniqueLinkName(int32_t id) const {
  if (mLinkDatabase) return tqr::MakeUniqueLinkName(*mLinkDatabase, id);
  String name(u"Link_");
  name << id;
  return name;
}

void ZObjectPtr::CheckTableKinds(I_TableEx& one, I_TableEx& other) const {
  const ETableKind a = TableKindOf(one);
  const ETableKind b = TableKindOf(other);
  if ((a == kTblSystem && b == kTblPermanent) || (a == kTblPermanent && b == kTblSystem))
    throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, mLinkName.c_str());
}

void ZObjectPtr::ThrowNoTarget() const {
  throw xLinkError(ERR_LINK_WRONG_OWNER, u"NULL", mLinkName.c_str());
}

// ---- the link's tables

smart_ptr<I_Table> ZObjectPtr::get_LinkTable(int32_t side) const {
  StGlobalEngineLock lock;
  if (side == kLeftSide) return smart_ptr<I_Table>(mTarget);
  if (side == kRightSide) return smart_ptr<I_Table>(OwnTable());
  return nullptr;
}

void ZObjectPtr::put_Owner(I_Table* table) {
  StGlobalEngineLock lock;
  I_TableEx* owner = KernelFace(table);
  if (owner && owner == mTarget) return;
  throw xLinkError(ERR_LINK_WRONG_OWNER, table ? table->get_Name().c_str() : u"NULL", mLinkName.c_str());
}

int32_t ZObjectPtr::get_RightType() const {
  return get_Unique() ? kSideOne : kSideMany;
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
  return mStorage && HasFlags(kFieldFlagIndexed) ? mStorage->get_Index(true) : nullptr;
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
  // An array of the few pointing records, not a bit per record of the
  // table: a cascade asks once per deleted record.
  smart_ptr<const I_Value> key(MakePointer(left));
  smart_ptr<Range> exact(new Range(true, key, key, true));
  smart_ptr<I_Set> found = FindRangeAsArraySet(*exact, nullptr, 0);
  return found && !found->get_IsEmpty() ? found : nullptr;
}

// ---- pairs

uint32_t ZObjectPtr::get_Count() {
  StGlobalEngineLock lock;
  if (I_Index* index = KeyIndex()) {
    int64_t count = index->get_KeyCount();
    count -= index->get_KeyRecordCount(*MakePointer(0));
    if (get_Nullable()) {
      smart_ptr<I_Set> nulls = FindNullsEx(nullptr, 0, nullptr);
      count -= nulls ? nulls->get_Count() : 0;
    }
    return count > 0 ? static_cast<uint32_t>(count) : 0;
  }
  smart_ptr<I_Set> linked = FindAllLinkedRight();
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
    throw xLinkError(ERR_LINKED_RECORDS_ALREADY_LINKED, mLinkName.c_str(), DecimalText(left).c_str(),
                     DecimalText(right).c_str());
  smart_ptr<I_Value> pointer = MakePointer(left);
  if (get_Unique() && ValueExists(*pointer, nullptr, nullptr, 0))
    throw xConstraintError(ERR_CONSTRAINT_UNIQUE_VIOLATION, QualifiedName().c_str(), mIndexName.c_str());
  mCurrentLeft = left;
  mCurrentRight = right;
  AssignToRecord(right, *pointer);
}

void ZObjectPtr::UnlinkRecords(uint32_t left, uint32_t right) {
  StGlobalEngineLock lock;
  if (!mTarget) ThrowNoTarget();
  CheckSchemaWritable();
  if (!get_IsLinked(left, right))
    throw xLinkError(ERR_LINKED_RECORDS_NOT_LINKED, mLinkName.c_str(), DecimalText(left).c_str(),
                     DecimalText(right).c_str());
  mCurrentLeft = left;
  mCurrentRight = right;
  AssignToRecord(right, *MakeCleared());
}

void ZObjectPtr::UnlinkRecords(uint32_t left, I_Table* table) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::UnlinkRecords");
  I_TableEx* own = OwnTable();
  if (!mTarget || KernelFace(table) != mTarget || !own || own->get_RecordCount() == 0) return;
  if (smart_ptr<I_Set> pointing = FindPointing(left)) AssignToRecords(*pointing, *MakeCleared());
}

// ---- deletion

void ZObjectPtr::DeleteLinkedRecords(uint32_t recID, I_Table* table, bool ownFlag) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::DeleteLinkedRecords");
  I_TableEx* subject = KernelFace(table);
  I_TableEx* own = OwnTable();
  if (mTarget && subject == mTarget && own && own->get_RecordCount() != 0) {
    if (smart_ptr<I_Set> pointing = FindPointing(recID)) {
      switch (mOnDelete) {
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
          throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mLinkName.c_str());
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
    switch (mOnDelete) {
      case kOnDelete_SetNull:
        AssignToRecords(*linked, *MakePointer(0));
        break;
      case kOnDelete_Cascade:
        if (own == mTarget) AssignToRecords(*linked, *MakePointer(0));
        CascadeDelete(*linked, 0);
        break;
      case kOnDelete_Restrict:
        throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, mLinkName.c_str());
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
  if (subject == mTarget) return CountLinkedRight(recID) == 0 || mOnDelete != kOnDelete_Restrict;
  return subject == OwnTable();
}

bool ZObjectPtr::IsUpdateAllowedFor(I_Table* table) {
  StGlobalEngineLock lock;
  if (!table) ThrowNullTable("tqr::ZObjectPtr::IsUpdateAllowedFor");
  if (KernelFace(table) != OwnTable() || mChangeKind == kChange_None || !get_IsChanged()) return true;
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
  return FindValueAsArraySet(*MakePointer(left), nullptr, 0, 0);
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
    if (pointer <= physical && !found->Include(pointer)) found->Append(pointer);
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
  String title(mName);
  title += u"(";
  title += mLinkName;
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

uint32_t ZObjectPtr::get_MaxRightRecID() {
  StGlobalEngineLock lock;
  I_TableEx* own = OwnTable();
  if (!own) return 0;
  for (uint32_t record = own->get_PhysicalRecordCount(); record != 0; --record)
    if (own->get_RecordExists(record) && ReadPointer(record) != 0) return record;
  return 0;
}

}  // namespace tqr
