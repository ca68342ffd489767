#include "zkernel/catalog/links/link_imp.h"

#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/header/version_probes.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/file_stream.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {

LinkTriggerFirer gTriggerFirer = nullptr;

I_DatabaseEx* KernelDatabase(I_Database* database) {
  return database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId))
                  : nullptr;
}

bool IsRule(int32_t rule) {
  return rule >= 1 && rule <= 4;
}

// Event bits a link trigger of that time may not carry besides link and
// unlink.
constexpr uint16_t kRefusedBefore = 0x7EF;
constexpr uint16_t kRefusedAfter = 0x7FF;

}  // namespace

LinkTriggerFirer SetLinkTriggerFirer(LinkTriggerFirer firer) {
  LinkTriggerFirer previous = gTriggerFirer;
  gTriggerFirer = firer;
  return previous;
}

Link_Imp::Link_Imp(I_Database* database, int32_t id, String name, EOnDeletion onDelete, EOnUpdate onUpdate,
                   bool registered, bool temporary)
    : mDatabase(KernelDatabase(database)),
      mId(id),
      mOnDelete(onDelete),
      mOnUpdate(onUpdate),
      mTemporary(temporary),
      mRegistered(registered),
      mName(std::move(name)) {
  put_SchemaKind(ESchemaKind::kLink);
  if (mDatabase) put_SchemaParent(dynamic_cast<I_SchemaStorable_Impl*>(database));
}

Link_Imp::~Link_Imp() = default;

// ---- I_Storage

bool Link_Imp::get_IsReadOnly() const {
  StGlobalEngineLock lock;
  smart_ptr<I_Table> left = mDatabase ? get_Table(1) : nullptr;
  auto* kernel = left ? static_cast<I_TableEx*>(left->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (!kernel) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-inited link");
  smart_ptr<I_Storage> storage = kernel->get_TableStorage();
  return storage && storage->get_IsReadOnly();
}

void Link_Imp::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular link");
}

uint64_t Link_Imp::get_Size() const {
  StGlobalEngineLock lock;
  uint64_t size = get_OwnDataSize();
  for (uint32_t position = 1; position <= get_KeyValueCount(); ++position) {
    smart_ptr<I_KeyValue> keyValue = get_KeyValue(position);
    auto* storage =
        keyValue ? static_cast<I_Storage*>(keyValue->QueryInterface(I_Storage::kInterfaceId)) : nullptr;
    if (storage) size += storage->get_Size();
  }
  return size;
}

// ---- I_LinkEx

bool Link_Imp::get_IsStatic() const {
  StGlobalEngineLock lock;
  return mStatic;
}

int32_t Link_Imp::get_ID() const {
  StGlobalEngineLock lock;
  return mId;
}

smart_ptr<I_Database> Link_Imp::get_Database() const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Database>(mDatabase);
}

bool Link_Imp::get_IsSystem() const {
  StGlobalEngineLock lock;
  return false;
}

bool Link_Imp::get_IsTemporary() const {
  StGlobalEngineLock lock;
  return mTemporary;
}

String const& Link_Imp::get_LinkName() const {
  StGlobalEngineLock lock;
  return mName;
}

bool Link_Imp::NamesEqual(String const& a, String const& b) const {
  const bool sensitive = mDatabase && mDatabase->get_IdentsCaseSensitive();
  return sensitive ? a == b : a.caseCompare(b) == 0;
}

void Link_Imp::put_LinkName(String const& name) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (!IsValidSchemaName(name)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
  if (NamesEqual(name, mName)) return;
  if (mDatabase) CheckLinkNameIsUnique(*mDatabase, name);
  SetNameAndNotify(name);
  if (!get_IsStored()) return;
  if (get_IsPersistent())
    WriteSchemaString(kLinkAttr_Name, name);
  else
    CountSchemaChange();
}

void Link_Imp::SetNameAndNotify(String const& name) {
  if (mRegistered && mDatabase) mDatabase->RenameLink(static_cast<I_Link*>(this), name);
  mName = name;
  // What the link uses learns of the new name (its triggers rewrite their
  // texts), as it does of a table's.
  if (auto* consumer = static_cast<I_Consumer*>(QueryInterface(I_Consumer::kInterfaceId)))
    consumer->NotifyGoods();
}

EOnDeletion Link_Imp::get_OnDelete() const {
  StGlobalEngineLock lock;
  return mOnDelete;
}

void Link_Imp::put_OnDelete(EOnDeletion rule) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (!IsRule(rule)) throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, mName.c_str());
  mOnDelete = rule;
  RecordAttribute(kLinkAttr_DeletionControl, rule);
}

EOnUpdate Link_Imp::get_OnUpdate() const {
  StGlobalEngineLock lock;
  return mOnUpdate;
}

void Link_Imp::put_OnUpdate(EOnUpdate rule) {
  StGlobalEngineLock lock;
  CheckSchemaWritable();
  if (!IsRule(rule)) throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, mName.c_str());
  mOnUpdate = rule;
  RecordAttribute(kLinkAttr_UpdateControl, rule);
}

void Link_Imp::RecordAttribute(uint32_t attribute, int64_t value) {
  if (!get_IsStored()) return;
  if (get_IsPersistent())
    WriteSchemaInt(attribute, value);
  else
    CountSchemaChange();
}

smart_ptr<I_KeyValue> Link_Imp::CreateKeyValue(String const&, uint64_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForLink for not-Binary link");
}

void Link_Imp::DropKeyValue(smart_ptr<I_KeyValue>) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForLink for not-Binary link");
}

void Link_Imp::FlushLink(bool) {
  StGlobalEngineLock lock;
}

bool Link_Imp::Diagnose(smart_ptr<I_Location> location, EVerboseLevel verbosity) {
  StGlobalEngineLock lock;
  smart_ptr<I_OStream> stream;
  if (location) {
    // The report's path comes from the caller: it may lead only where callers may write.
    CheckCallerPath(location.get());
    smart_ptr<I_File> file = CreateOrOpenTextFile(location);
    smart_ptr<I_IStream> text(CreateTextStreamOnFile(file));
    if (text) stream = static_cast<I_OStream*>(text->QueryInterface(kIID_OStream));
    const bool result = DiagnoseToStream(stream.get(), verbosity);
    if (stream) stream->Flush();
    stream = nullptr;
    text = nullptr;
    if (file) file->Close();
    return result;
  }
  return DiagnoseToStream(nullptr, verbosity);
}

bool Link_Imp::DiagnoseToStream(I_OStream* stream, EVerboseLevel verbosity) {
  StGlobalEngineLock lock;
  String title(u"Link: ");
  title += mName;
  DiagnoseReport report(smart_ptr<I_OStream>(stream), verbosity, 1, title);
  report.mResult = 1;
  return true;
}

smart_ptr<I_ForeignPlugin> Link_Imp::get_ForeignPlugin() const {
  return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(QueryInterface(kIID_ForeignPlugin)));
}

// ---- I_ReferentialLink

bool Link_Imp::IsUpdateAllowedFor(I_Table* table, uint32_t recID) {
  return IsUpdateAllowedFor(table, recID, kFromParentToChild);
}

bool Link_Imp::IsDeletionAllowedFor(I_Table* table, uint32_t recID) {
  return IsDeletionAllowedFor(table, recID, kFromParentToChild);
}

void Link_Imp::UpdateLinkedRecords(uint32_t recID, I_Table* table) {
  UpdateLinkedRecords(recID, table, false, kFromParentToChild);
}

void Link_Imp::DeleteLinkedRecords(uint32_t recID, I_Table* table) {
  DeleteLinkedRecords(recID, table, true, kFromParentToChild);
}

// ---- triggers

void Link_Imp::CheckTriggerSlot(I_Trigger& trigger) const {
  const TriggeredTime time = trigger.get_TriggeredTime();
  if (time == kTriggeredTime_Unknown)
    throw xTriggerError(ERR_TRIGGER_TIME, trigger.get_Name().c_str(), u"Unknown");
  if (time == kTriggeredTime_InsteadOf)
    throw xTriggerError(ERR_TRIGGER_TIME, trigger.get_Name().c_str(), u"InsteadOf");
  const bool before = time == kTriggeredTime_Before;
  const uint16_t events = trigger.get_TriggeredEvents();
  if ((events & kLinkTriggerEvent_Link) && (before ? mBeforeLink : mAfterLink))
    throw xTriggerError(ERR_TRIGGER_EXISTS, trigger.get_Name().c_str(),
                        before ? u"Before Link" : u"After Link", mName.c_str());
  if ((events & kLinkTriggerEvent_UnLink) && (before ? mBeforeUnlink : mAfterUnlink))
    throw xTriggerError(ERR_TRIGGER_EXISTS, trigger.get_Name().c_str(),
                        before ? u"Before UnLink" : u"After UnLink", mName.c_str());
  CheckTriggerEvents(events, before ? kRefusedBefore : kRefusedAfter, trigger.get_Name());
}

void Link_Imp::AddTrigger(I_Trigger& trigger) {
  PutTrigger(&trigger, true);
  AddGoods(&trigger);
}

void Link_Imp::PutTrigger(I_Trigger* trigger, bool attach) {
  if (!trigger) return;
  const TriggeredTime time = trigger->get_TriggeredTime();
  if (time != kTriggeredTime_Before && time != kTriggeredTime_After) return;
  const bool before = time == kTriggeredTime_Before;
  const uint16_t events = trigger->get_TriggeredEvents();
  I_Trigger* value = attach ? trigger : nullptr;
  if (events & kLinkTriggerEvent_Link) (before ? mBeforeLink : mAfterLink) = value;
  if (events & kLinkTriggerEvent_UnLink) (before ? mBeforeUnlink : mAfterUnlink) = value;
}

I_Trigger* Link_Imp::get_Trigger(TriggeredTime time, uint16_t event) const {
  const bool link = event == kLinkTriggerEvent_Link;
  if (time == kTriggeredTime_Before) return link ? mBeforeLink : mBeforeUnlink;
  if (time == kTriggeredTime_After) return link ? mAfterLink : mAfterUnlink;
  return nullptr;
}

void Link_Imp::FireTrigger(I_Trigger* trigger) {
  if (trigger && gTriggerFirer) gTriggerFirer(*trigger, *static_cast<I_Link*>(this));
}

void Link_Imp::CheckDatabaseIsOpen() const {
  if (mDatabase && !mDatabase->get_IsOpen())
    throw xOSFileError(ERR_OS_FILE_NOT_OPEN, GetDatabaseName(smart_ptr<I_Database>(mDatabase)).c_str());
}

// ---- schema

void Link_Imp::StoreDefinition() {
  if (!get_IsPersistent()) {
    CountSchemaChange();
    return;
  }
  WriteSchemaInt(kLinkAttr_LinkID, mId);
  WriteSchemaString(kLinkAttr_Name, mName);
  WriteSchemaInt(kLinkAttr_LinkType, get_Kind());
  WriteSchemaInt(kLinkAttr_DeletionControl, mOnDelete);
  WriteSchemaInt(kLinkAttr_UpdateControl, mOnUpdate);
}

void Link_Imp::LoadDefinition() {
  mId = ReadSchemaInt(kLinkAttr_LinkID);
  if (!mStatic) return;
  const auto stored = static_cast<ELinkKind>(ReadSchemaInt(kLinkAttr_LinkType));
  if (stored != get_Kind())
    throw xLinkError(ERR_LINK_WRONG_TYPE, mName.c_str(), String(LinkKind2String(stored)).c_str());
}

}  // namespace tqr
