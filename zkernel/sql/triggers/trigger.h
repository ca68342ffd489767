// The SQL layer's trigger as the database keeps it: its definition (name,
// the whole CREATE TRIGGER text, action time, events, row or statement
// level, enabled state) and its owner (a table, a view, a link or the
// database itself, each of which checks it before taking it), stored with the
// database's schema and read back with the owner found again by its ID.
//
// The owners fire it with `prepare` set: the stored text is parsed once into
// a master tree that never runs, and every firing runs a fresh clone of the
// body prepared in an environment of its own, so that a body changing its
// own table may fire the trigger again while it runs (up to
// kMaxTriggerNesting firings deep on a thread; deeper is ERR_COMMAND_NOT_ALLOWED).
// While the body is prepared its NEW and OLD references register their
// fields; a firing of a table's row trigger whose body may change the table
// keeps their values as it begins, which the body reads. A rename of the
// owner rewrites the stored text.
//
// Stored form: an item of kind Trigger below the database's item with the
// attributes ID, IsEnable, IsForEachRow, Name, TriggeredTime,
// TriggeredEvents, TriggeringObjectType (1 table, 2 view, 4 link, 0 for the
// database or no owner), TriggeringObject (the owner's ID) and TriggerText.
// A change is written only to an item the trigger has.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/triggers/trigger_run.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {
class I_TableEx;
class Link_Imp;
}  // namespace tqr

namespace tqr::zsql {

class I_SqlDatabaseEx;
class SqlTreeCloneProducer;

class Trigger final
    : public UnknownJoined<UnknownImpl<I_Trigger>, Goods_Imp, Consumer_Imp, ForeignPlugin_imp>,
      public I_SchemaStorable_Impl,
      public I_SchemaObjectIdentity {
 public:
  // The factory's trigger of the database, with the ID it was given and its
  // name; the rest comes from its setters or its stored item.
  Trigger(I_DatabaseEx& database, int32_t id, String name);
  ~Trigger() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_SchemaObjectIdentity.
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }

  String const& get_Text() const { return mText; }
  bool get_Enabled() const { return mEnabled; }

  // I_Trigger.
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return mTime; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override;
  smart_ptr<I_Table> get_Table() const override;
  smart_ptr<I_Database> get_Database() const override;
  String get_ViewName() const override;
  String get_LinkName() const override;
  TriggeringObjectType get_FiringObjectType() const override;
  smart_ptr<I_Table> get_FiringTable() const override;
  String get_FiringLinkName() const override;
  bool get_IsForEachRow() const override { return mForEachRow; }
  void Fire(uint32_t recID, bool prepare) override;
  void Prepare() override;
  void CompileLoaded() override;
  void AddFieldReference(uint16_t fieldId, ETriggerReferencing kind) override;
  ArraySet const* get_FieldReferences(ETriggerReferencing kind) const override;
  I_Value const* get_FiringValue(I_FieldEx const& field, ETriggerReferencing kind) const override;
  bool get_IsActive() const override { return mEnabled && mRun; }
  void put_IsActive(bool active) override { mRun = active; }
  void put_Events(uint16_t events) override;
  void put_Text(String const& text) override;
  void put_ActionTime(TriggeredTime time) override;
  void put_ForEachRow(bool forEachRow) override;
  void put_Enabled(bool enabled) override;
  void put_Table(smart_ptr<I_Table> table) override;
  void put_View(smart_ptr<I_View> view) override;
  void put_Link(smart_ptr<I_Link> link) override;
  void put_OwnerDatabase(smart_ptr<I_DatabaseEx> database) override;

  // Parses the text when no master tree is kept, then prepares a body for
  // the next firing; on failure nothing compiled is kept.
  void Compile();
  // Forgets the master tree, the prepared body and the NEW and OLD fields,
  // and what the body used.
  void Uncompile();
  // The same, but what the body used stays used.
  void ForgetBody();
  // The text with the object after its first ON replaced by `name` in
  // double quotes; stored when the trigger is. xInternalError without ON.
  void FixTriggerText(String const& name);
  // A data change on the view the trigger is defined on lends it, for that
  // run, to the view's temporary table as the table's BEFORE trigger, so
  // that it fires for each record changed there and its body reads NEW and
  // OLD from that table; given back, it is the view's INSTEAD OF trigger
  // again. Nothing of this is stored. A trigger already lent is refused
  // (xFeatureError).
  void LendTo(I_TableEx& table);
  void GiveBack();
  bool get_IsLent() const { return mLentTo != nullptr; }
  // When the database opens: the view's query prepared, not run, gives an
  // empty table of the view's columns; the body compiled against it
  // registers what it uses, as its first firing would. A query that would
  // run while it is prepared (a query or a view in FROM), or a column it
  // cannot tell without rows, leaves the trigger to its first firing.
  void CompileForView();
  // Counts the firings that ran the body.
  Trigger_Statistics const& get_Statistics() const { return mStatistics; }
  // An owner (table, view, link) got a new name.
  void OnConsumerChanged(I_Consumer* consumer) override;

  // I_Consumer: while compiled, the trigger uses what its body reads (tables
  // of other owners, views, sequences, procedures), which then name it when
  // they would go, and drop its compiled form when they change. Its own
  // owner is left out: the owner holds the trigger and drops it with itself.
  int32_t get_ConsumerKind() const override { return kObjectKind; }
  String get_ConsumerName() const override;
  void ResetCompiled() override { Uncompile(); }
  static constexpr int32_t kObjectKind = 4;

 protected:
  void StoreDefinition() override;
  void LoadDefinition() override;

 private:
  bool Writes() const { return get_IsStored() && get_SchemaID() > 0; }
  template <class Value>
  void Put(Value& member, Value value, int32_t attribute);
  void LeaveOwner();
  void WriteOwner();
  void WriteOwnerAttributes();
  TriggerRun MakeRun();
  // Registers what the prepared body uses, but the owner.
  void RegisterBodyUse(SqlEnvironment const& environment);
  // Registers one used object, unless it is the trigger or its owner.
  void HoldBodyUse(I_Goods* goods);
  bool IsOwnerPart(I_Goods* used) const;
  void RunBody(TriggerRun& run, uint32_t recID);
  // NEW and OLD of a link trigger read the pair being linked or unlinked:
  // a field of the link's first table its left record, one of the second
  // table its right record. The link changes no record, so both read the
  // stored values.
  void LoadLinkRecordValues();
  // A value of NEW or OLD as a firing's body began.
  struct FiringValue {
    I_FieldEx const* field;
    ETriggerReferencing kind;
    smart_ptr<I_Value> value;
  };
  using FiringRow = std::vector<FiringValue>;
  // The NEW and OLD values the body reads, kept for a row trigger of a table
  // whose body may change the table; empty for one that may set NEW, which
  // may not change its table and reads the fields themselves.
  FiringRow KeepFiringRow() const;

  // The owners hold the trigger; the trigger names them without holding
  // them, so that neither keeps the other alive.
  I_DatabaseEx* mDatabase;
  I_TableEx* mTable = nullptr;
  // The table the trigger is lent to, held while it is.
  smart_ptr<I_TableEx> mLentTo;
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

  I_SqlDatabaseEx* mSqlDatabase = nullptr;
  // The parsed CREATE TRIGGER statement; never runs, each firing clones it.
  smart_ptr<SqlTreeCloneProducer> mMaster;
  // Made by Prepare for the next firing without `prepare`.
  TriggerRun mPrepared;
  TriggerFieldReferences mFields;
  // Firings of this trigger under way on the stack.
  uint32_t mBusy = 0;
  // The rows those firings keep, the innermost last: a body changing its own
  // table fires the trigger again, and each firing reads its own row.
  std::vector<FiringRow> mFiringRows;
  // The owner that the firings under way are for, kept when their body
  // drops or replaces the trigger; held only until they end.
  smart_ptr<I_Table> mFiringTable;
  String mFiringLinkName;
  Trigger_Statistics mStatistics;
};

// Installs the trigger factory of the native engine: the databases' triggers
// are made, and their stored ones loaded, as Trigger objects.
void InstallTriggerFactory();

}  // namespace tqr::zsql
