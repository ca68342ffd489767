// Test support: a trigger as the SQL layer's factory makes it, as far as the
// kernel sees it: its settings, its owner (it attaches itself to a table, a
// view, a link or the database, each of which checks it first), its
// definition in the schema, and its owner found again when the definition
// is read back. It runs nothing.
//
// Stored form: an item of kind Trigger below the database's item with the
// attributes ID, IsEnable, IsForEachRow, Name, TriggeredTime,
// TriggeredEvents, TriggeringObjectType (1 table, 2 view, 4 link, 0 for the
// database or no owner) and TriggeringObject (the owner's ID), and
// TriggerText. A change is written only to an item the trigger has.
#pragma once

#include <cstdint>

#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {

class SchemaTrigger final : public UnknownJoined<UnknownImpl<I_Trigger>, Goods_Imp>,
                            public I_SchemaStorable_Impl,
                            public I_SchemaObjectIdentity {
 public:
  SchemaTrigger(I_DatabaseEx& database, int32_t id, String const& name)
      : mDatabase(&database), mId(id), mName(name) {
    put_SchemaKind(ESchemaKind::kTrigger);
  }

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_Trigger::kInterfaceId, FaceOffset<I_Trigger>(this)},
        {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
        {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
        {0, 0}};
    return kTable;
  }

  // I_SchemaObjectIdentity.
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }

  // What the tests read of it.
  String const& get_Text() const { return mText; }
  bool get_Enabled() const { return mEnabled; }

  // I_Trigger.
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return mTime; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override {
    if (mTable) return kTriggeringObject_Table;
    if (mView) return kTriggeringObject_View;
    if (mLink) return kTriggeringObject_Link;
    return kTriggeringObject_Database;
  }
  smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(mTable); }
  smart_ptr<I_Database> get_Database() const override { return smart_ptr<I_Database>(mDatabase); }
  String get_ViewName() const override { return mView ? mView->get_Name() : String(); }
  String get_LinkName() const override { return mLink ? mLink->get_LinkName() : String(); }
  bool get_IsForEachRow() const override { return mForEachRow; }
  void Fire(uint32_t, bool) override {}
  bool get_IsActive() const override { return mEnabled && mRun; }
  void put_IsActive(bool active) override { mRun = active; }

  void put_Events(uint16_t events) override { Put(mEvents, events, kEventsAttribute); }
  void put_Text(String const& text) override {
    ThrowIfSchemaReadOnly();
    mText = text;
    if (Writes()) WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
  }
  void put_ActionTime(TriggeredTime time) override { Put(mTime, time, kTimeAttribute); }
  void put_ForEachRow(bool forEachRow) override { Put(mForEachRow, forEachRow, kForEachRowAttribute); }
  void put_Enabled(bool enabled) override { Put(mEnabled, enabled, kEnabledAttribute); }

  // Each owner checks the trigger before anything changes.
  void put_Table(smart_ptr<I_Table> table) override {
    ThrowIfSchemaReadOnly();
    I_TableEx* next =
        table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
    if (table && !next) throw xTriggerError(ERR_TRIGGER_ERROR, mName.c_str());
    if (next) next->CheckTrigger(*this);
    LeaveOwner();
    if (next) {
      next->AddTrigger(smart_ptr<I_Trigger>(this));
      mTable = next;
    }
    WriteOwner();
  }
  void put_View(smart_ptr<I_View> view) override {
    ThrowIfSchemaReadOnly();
    if (view) view->CheckTrigger(*this);
    LeaveOwner();
    if (view) {
      view->AddTrigger(*this);
      mView = view.get();
    }
    WriteOwner();
  }
  void put_Link(smart_ptr<I_Link> link) override {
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
  void put_OwnerDatabase(smart_ptr<I_DatabaseEx> database) override {
    ThrowIfSchemaReadOnly();
    if (database) database->CheckDatabaseTrigger(*this);
    LeaveOwner();
    if (database) {
      database->RegisterDatabaseTrigger(smart_ptr<I_Trigger>(this));
      mOwnedByDatabase = true;
    }
    WriteOwner();
  }

 protected:
  void StoreDefinition() override {
    WriteSchemaInt(CatalogueRowOfAttribute(kIdAttribute), mId);
    WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), mName);
    WriteSchemaInt(CatalogueRowOfAttribute(kEnabledAttribute), mEnabled ? 1 : 0);
    WriteSchemaInt(CatalogueRowOfAttribute(kForEachRowAttribute), mForEachRow ? 1 : 0);
    WriteSchemaInt(CatalogueRowOfAttribute(kTimeAttribute), mTime);
    WriteSchemaInt(CatalogueRowOfAttribute(kEventsAttribute), mEvents);
    WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
    WriteOwnerAttributes();
  }
  // The owner named by the item is attached again; an owner gone is left.
  void LoadDefinition() override {
    mId = ReadSchemaInt(CatalogueRowOfAttribute(kIdAttribute));
    mName = ReadSchemaString(CatalogueRowOfAttribute(kNameAttribute));
    mEnabled = ReadSchemaInt(CatalogueRowOfAttribute(kEnabledAttribute)) != 0;
    mForEachRow = ReadSchemaInt(CatalogueRowOfAttribute(kForEachRowAttribute)) != 0;
    mTime = static_cast<TriggeredTime>(ReadSchemaInt(CatalogueRowOfAttribute(kTimeAttribute)));
    mEvents = static_cast<uint16_t>(ReadSchemaInt(CatalogueRowOfAttribute(kEventsAttribute)));
    mText = ReadSchemaString(CatalogueRowOfAttribute(kTextAttribute));
    int32_t const owner = ReadSchemaInt(CatalogueRowOfAttribute(kOwnerIdAttribute));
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

 private:
  // Catalogue IDs of a stored trigger's attributes.
  static constexpr int32_t kIdAttribute = -1501;
  static constexpr int32_t kEnabledAttribute = -1502;
  static constexpr int32_t kForEachRowAttribute = -1503;
  static constexpr int32_t kNameAttribute = -1504;
  static constexpr int32_t kTimeAttribute = -1505;
  static constexpr int32_t kEventsAttribute = -1506;
  static constexpr int32_t kOwnerKindAttribute = -1507;
  static constexpr int32_t kOwnerIdAttribute = -1508;
  static constexpr int32_t kTextAttribute = -1509;

  bool Writes() const { return get_IsStored() && get_SchemaID() > 0; }

  template <class Value>
  void Put(Value& member, Value value, int32_t attribute) {
    ThrowIfSchemaReadOnly();
    if (member == value) return;
    member = value;
    if (Writes()) WriteSchemaInt(CatalogueRowOfAttribute(attribute), static_cast<int64_t>(value));
  }

  void LeaveOwner() {
    // The owner may hold the last reference but the caller's.
    smart_ptr<I_Trigger> const keep(this);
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
  }

  void WriteOwner() {
    if (Writes()) WriteOwnerAttributes();
  }
  void WriteOwnerAttributes() {
    TriggeringObjectType const kind = get_TriggeringObjectType();
    int32_t owner = 0;
    if (mTable) owner = mTable->get_ID();
    if (mView) owner = mView->get_ID();
    if (mLink) owner = mLink->get_ID();
    WriteSchemaInt(CatalogueRowOfAttribute(kOwnerKindAttribute),
                   kind == kTriggeringObject_Database ? 0 : kind);
    WriteSchemaInt(CatalogueRowOfAttribute(kOwnerIdAttribute), owner);
  }

  // The owners hold the trigger; the trigger names them without holding
  // them, so that neither keeps the other alive.
  I_DatabaseEx* mDatabase;
  I_TableEx* mTable = nullptr;
  I_View* mView = nullptr;
  Link_Imp* mLink = nullptr;
  bool mOwnedByDatabase = false;
  int32_t mId;
  String mName;
  String mText;
  TriggeredTime mTime = kTriggeredTime_Unknown;
  uint16_t mEvents = 0;
  bool mForEachRow = false;
  bool mEnabled = false;
  bool mRun = true;
};

// Installs a factory that makes SchemaTrigger objects, and puts the
// engines back as they were when it goes.
class SchemaTriggerFactoryScope {
 public:
  SchemaTriggerFactoryScope() : mSaved(GetDatabaseEngines()) {
    GetDatabaseEngines().mCreateTrigger = [](I_DatabaseEx& database, int32_t id, String const& name) {
      return smart_ptr<I_Trigger>(new SchemaTrigger(database, id, name));
    };
  }
  ~SchemaTriggerFactoryScope() { GetDatabaseEngines() = mSaved; }
  SchemaTriggerFactoryScope(SchemaTriggerFactoryScope const&) = delete;
  SchemaTriggerFactoryScope& operator=(SchemaTriggerFactoryScope const&) = delete;

 private:
  DatabaseEngines mSaved;
};

}  // namespace tqr::test
