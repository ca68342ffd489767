#include "zkernel/sql/triggers/trigger.h"

#include <utility>

#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/database_open.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/tree_clone_producer.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

namespace {

// Catalogue IDs of a stored trigger's attributes.
constexpr int32_t kIdAttribute = -1501;
constexpr int32_t kEnabledAttribute = -1502;
constexpr int32_t kForEachRowAttribute = -1503;
constexpr int32_t kNameAttribute = -1504;
constexpr int32_t kTimeAttribute = -1505;
constexpr int32_t kEventsAttribute = -1506;
constexpr int32_t kOwnerKindAttribute = -1507;
constexpr int32_t kOwnerIdAttribute = -1508;
constexpr int32_t kTextAttribute = -1509;

}  // namespace

Trigger::Trigger(I_DatabaseEx& database, int32_t id, String name)
    : mDatabase(&database),
      mId(id),
      mName(std::move(name)),
      mSqlDatabase(dynamic_cast<I_SqlDatabaseEx*>(&database)) {
  put_SchemaKind(ESchemaKind::kTrigger);
}

Trigger::~Trigger() {
  // The prepared body's environment points back at the trigger.
  mPrepared = TriggerRun();
  mMaster = nullptr;
}

INTERFACE_ITEM const* Trigger::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Trigger::kInterfaceId, FaceOffset<I_Trigger>(this)},
                                         {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
                                         {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
                                         {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

TriggeringObjectType Trigger::get_TriggeringObjectType() const {
  if (mTable || mLentTo) return kTriggeringObject_Table;
  if (mView) return kTriggeringObject_View;
  if (mLink) return kTriggeringObject_Link;
  return kTriggeringObject_Database;
}

smart_ptr<I_Table> Trigger::get_Table() const {
  if (mLentTo) return smart_ptr<I_Table>(static_cast<I_Table*>(mLentTo.get()));
  return smart_ptr<I_Table>(static_cast<I_Table*>(mTable));
}

smart_ptr<I_Database> Trigger::get_Database() const {
  return smart_ptr<I_Database>(mDatabase);
}

String Trigger::get_ViewName() const {
  return mView ? mView->get_Name() : String();
}

String Trigger::get_LinkName() const {
  return mLink ? mLink->get_LinkName() : String();
}

TriggeringObjectType Trigger::get_FiringObjectType() const {
  if (mFiringTable) return kTriggeringObject_Table;
  if (!mFiringLinkName.isEmpty()) return kTriggeringObject_Link;
  return get_TriggeringObjectType();
}

smart_ptr<I_Table> Trigger::get_FiringTable() const {
  smart_ptr<I_Table> table = get_Table();
  return table ? table : mFiringTable;
}

String Trigger::get_FiringLinkName() const {
  return mLink ? mLink->get_LinkName() : mFiringLinkName;
}

template <class Value>
void Trigger::Put(Value& member, Value value, int32_t attribute) {
  ThrowIfSchemaReadOnly();
  if (member == value) return;
  member = value;
  if (Writes()) WriteSchemaInt(CatalogueRowOfAttribute(attribute), static_cast<int64_t>(value));
}

void Trigger::put_Events(uint16_t events) {
  Put(mEvents, events, kEventsAttribute);
}

void Trigger::put_Text(String const& text) {
  ThrowIfSchemaReadOnly();
  mText = text;
  Uncompile();
  if (Writes()) WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
}

void Trigger::put_ActionTime(TriggeredTime time) {
  Put(mTime, time, kTimeAttribute);
}

void Trigger::put_ForEachRow(bool forEachRow) {
  Put(mForEachRow, forEachRow, kForEachRowAttribute);
}

void Trigger::put_Enabled(bool enabled) {
  Put(mEnabled, enabled, kEnabledAttribute);
}

void Trigger::put_Table(smart_ptr<I_Table> table) {
  ThrowIfSchemaReadOnly();
  I_TableEx* next = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (table && !next) throw xTriggerError(ERR_TRIGGER_ERROR, mName.c_str());
  if (next) next->CheckTrigger(*this);
  LeaveOwner();
  if (next) {
    next->AddTrigger(smart_ptr<I_Trigger>(this));
    mTable = next;
  }
  WriteOwner();
}

void Trigger::put_View(smart_ptr<I_View> view) {
  ThrowIfSchemaReadOnly();
  if (view) view->CheckTrigger(*this);
  LeaveOwner();
  if (view) {
    view->AddTrigger(*this);
    mView = view.get();
  }
  WriteOwner();
}

void Trigger::put_Link(smart_ptr<I_Link> link) {
  ThrowIfSchemaReadOnly();
  auto* next = dynamic_cast<Link_Imp*>(link.get());
  if (link && !next) throw xTriggerError(ERR_TRIGGER_ERROR, mName.c_str());
  if (next) next->CheckTriggerSlot(*this);
  LeaveOwner();
  if (next) {
    next->AddTrigger(*this);
    mLink = next;
  }
  WriteOwner();
}

void Trigger::put_OwnerDatabase(smart_ptr<I_DatabaseEx> database) {
  ThrowIfSchemaReadOnly();
  if (database) database->CheckDatabaseTrigger(*this);
  LeaveOwner();
  if (database) {
    database->RegisterDatabaseTrigger(smart_ptr<I_Trigger>(this));
    mOwnedByDatabase = true;
  }
  WriteOwner();
}

void Trigger::StoreDefinition() {
  WriteSchemaInt(CatalogueRowOfAttribute(kIdAttribute), mId);
  WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), mName);
  WriteSchemaInt(CatalogueRowOfAttribute(kEnabledAttribute), mEnabled ? 1 : 0);
  WriteSchemaInt(CatalogueRowOfAttribute(kForEachRowAttribute), mForEachRow ? 1 : 0);
  WriteSchemaInt(CatalogueRowOfAttribute(kTimeAttribute), mTime);
  WriteSchemaInt(CatalogueRowOfAttribute(kEventsAttribute), mEvents);
  WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
  WriteOwnerAttributes();
}

void Trigger::LoadDefinition() {
  mId = ReadSchemaInt(CatalogueRowOfAttribute(kIdAttribute));
  mName = ReadSchemaString(CatalogueRowOfAttribute(kNameAttribute));
  mEnabled = ReadSchemaInt(CatalogueRowOfAttribute(kEnabledAttribute)) != 0;
  mForEachRow = ReadSchemaInt(CatalogueRowOfAttribute(kForEachRowAttribute)) != 0;
  mTime = static_cast<TriggeredTime>(ReadSchemaInt(CatalogueRowOfAttribute(kTimeAttribute)));
  mEvents = static_cast<uint16_t>(ReadSchemaInt(CatalogueRowOfAttribute(kEventsAttribute)));
  mText = ReadSchemaString(CatalogueRowOfAttribute(kTextAttribute));
  int32_t const owner = ReadSchemaInt(CatalogueRowOfAttribute(kOwnerIdAttribute));
  // An owner that is gone leaves the trigger without one.
  switch (ReadSchemaInt(CatalogueRowOfAttribute(kOwnerKindAttribute))) {
    case kTriggeringObject_Table:
      if (smart_ptr<I_Table> table = mDatabase->GetTableByID(owner)) put_Table(table);
      break;
    case kTriggeringObject_View:
      if (smart_ptr<I_View> view = mDatabase->GetViewByID(owner)) put_View(view);
      break;
    case kTriggeringObject_Link:
      if (smart_ptr<I_Link> link = mDatabase->GetLinkByID(owner)) put_Link(link);
      break;
    default:
      break;
  }
}

void Trigger::LeaveOwner() {
  // The owner may hold the last reference but the caller's.
  smart_ptr<I_Trigger> const keep(this);
  if (mBusy > 0 && !mFiringTable && mFiringLinkName.isEmpty()) {
    if (mTable) mFiringTable = smart_ptr<I_Table>(static_cast<I_Table*>(mTable));
    if (mLink) mFiringLinkName = mLink->get_LinkName();
  }
  if (mTable) mTable->RemoveTrigger(this);
  if (mView) mView->RemoveTrigger(*this);
  if (mLink) {
    mLink->PutTrigger(this, false);
    mLink->RemoveGoods(static_cast<I_Trigger*>(this));
  }
  if (mOwnedByDatabase) mDatabase->UnregisterDatabaseTrigger(*this);
  mTable = nullptr;
  mView = nullptr;
  mLink = nullptr;
  mOwnedByDatabase = false;
  // The body was compiled for the owner it leaves; a dropped trigger that
  // someone still holds uses nothing any more.
  Uncompile();
}

void Trigger::WriteOwner() {
  if (Writes()) WriteOwnerAttributes();
}

void Trigger::WriteOwnerAttributes() {
  TriggeringObjectType const kind = get_TriggeringObjectType();
  int32_t owner = 0;
  if (mTable) owner = mTable->get_ID();
  if (mView) owner = mView->get_ID();
  if (mLink) owner = mLink->get_ID();
  WriteSchemaInt(CatalogueRowOfAttribute(kOwnerKindAttribute), kind == kTriggeringObject_Database ? 0 : kind);
  WriteSchemaInt(CatalogueRowOfAttribute(kOwnerIdAttribute), owner);
}

void InstallTriggerFactory() {
  GetDatabaseEngines().mCreateTrigger = [](I_DatabaseEx& database, int32_t id, String const& name) {
    return smart_ptr<I_Trigger>(new Trigger(database, id, name));
  };
  // Links and the database fire their triggers through these: the owner
  // has made the record pair, or the opening or closing, current before.
  // The body may drop the trigger its owner holds.
  SetLinkTriggerFirer([](I_Trigger& trigger, I_Link&) {
    smart_ptr<I_Trigger> const keep(&trigger);
    if (trigger.get_IsActive()) trigger.Fire(0, true);
  });
  SetDatabaseTriggerFirer([](I_Trigger& trigger, I_Database&) {
    smart_ptr<I_Trigger> const keep(&trigger);
    // No statement runs around the opening or closing: a body that fails
    // takes back what it changed, as a statement and its triggers do.
    if (trigger.get_IsActive()) RunAsOneQuery([&] { trigger.Fire(0, true); });
  });
}

}  // namespace tqr::zsql
