// A named query of a database. The view keeps its definition text (always
// in its CREATE form), what the query engine compiled from it, the
// instead-of triggers through which data changes reach it, an optional
// materialized result table and its statistics; it runs nothing itself.
//
// A view is a used object (kind 3) of the objects that read it and a user of
// the tables, views and triggers it reads: when one of them changes, or its
// own text does, it drops its compiled query and tells its own users to do
// the same. It takes no lock: its callers hold the global engine lock.
//
// Stored form: an item of kind View below the database's item in the system
// tables, with the attributes ID (signed decimal text), Name and ViewText (a
// text longer than 503 units goes to the item's long-text column).
#pragma once

#include <cstdint>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class I_DatabaseEx;

// The text with each "ALTER" that opens an ALTER VIEW statement replaced by
// "CREATE": the ALTER (any letter case) stands at the start or after a tab,
// a line feed or a space, and only tabs, line feeds and spaces (at least
// one) lie between it and the next "VIEW".
String MakeCreateViewText(String const& text);

class View final : public UnknownJoined<UnknownImpl<I_View>, Goods_Imp, Consumer_Imp, ForeignPlugin_imp>,
                   public I_SchemaStorable_Impl {
 public:
  static constexpr int32_t kObjectKind = 3;
  // The kind under which the view registers the objects its query reads.
  static constexpr int32_t kQueryUse = 1;

  // The database checks the name first; the text passes MakeCreateViewText.
  View(I_DatabaseEx* database, int32_t id, String const& name, String const& text, bool temporary);
  // The form the schema loader fills: ID 0, no name, no text.
  explicit View(I_DatabaseEx* database);
  ~View() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_NamedSchemaObject.
  String const& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }

  // I_View.
  // Refused for a stored view of a read-only database (ERR_DB_READ_ONLY), a
  // malformed name (ERR_VIEW_BAD_NAME) and a name another view has
  // (ERR_VIEW_NAME_NOT_UNIQUE); a name equal under the database's case rule
  // changes nothing.
  void put_Name(String const& name) override;
  String const& get_Text() const override { return mText; }
  // Drops what was compiled from the old text and the materialized table,
  // and tells the view's users.
  void put_Text(String const& text) override;
  smart_ptr<I_SqlNode> get_SqlNode() override;
  // Whether a compiled query is kept, without counting a use.
  bool get_HasCompiledQuery() const { return mCompiled != nullptr; }
  // Without a compiled query the select node goes too, and the users are told.
  void put_SqlNode(smart_ptr<I_SqlNode> node) override;
  smart_ptr<I_SqlNode> get_SelectNode() const override { return mSelectNode; }
  void put_SelectNode(smart_ptr<I_SqlNode> node) override { mSelectNode = std::move(node); }
  smart_ptr<I_SqlNode> get_ColumnNames() const override { return mColumnNames; }
  void put_ColumnNames(smart_ptr<I_SqlNode> names) override { mColumnNames = std::move(names); }
  bool get_IsTemporary() const override { return mTemporary; }
  // A trigger for two events counts twice.
  uint32_t get_TriggerCount() const override;
  smart_ptr<I_Trigger> get_Trigger(uint16_t event) const override;
  // Only instead-of triggers of insert, delete and update, one per event:
  // ERR_TRIGGER_TIME, ERR_TRIGGER_EXISTS or ERR_TRIGGER_ACTION otherwise.
  void CheckTrigger(I_Trigger const& trigger) const override;
  // The trigger takes the slots of its events and becomes a used object.
  void AddTrigger(I_Trigger& trigger) override;
  void RemoveTrigger(I_Trigger& trigger) override;
  Statistics* get_Statistics() const override { return &mStatistics; }
  smart_ptr<I_Table> get_MaterializedTable() const override { return mMaterialized; }
  // The table there before is dropped from the database.
  void put_MaterializedTable(smart_ptr<I_Table> table) override;

  // I_Goods.
  int32_t get_ObjectKind() const override { return kObjectKind; }
  String get_Description() const override;

  // I_Consumer.
  int32_t get_ConsumerKind() const override { return kObjectKind; }
  String get_ConsumerName() const override { return get_Description(); }
  // Something the view reads changed.
  void ResetCompiled() override { put_SqlNode(nullptr); }

  // I_SchemaStorable_Impl.
  bool get_IsPersistent() const override { return !mTemporary; }

 protected:
  void StoreDefinition() override;
  void LoadDefinition() override;

 private:
  bool Writes_() const { return !mTemporary && get_IsStored(); }
  void PutTriggerSlots_(I_Trigger* trigger, uint16_t events);

  I_DatabaseEx* mDatabase;
  int32_t mId = 0;
  String mName;
  String mText;
  smart_ptr<I_SqlNode> mCompiled;
  smart_ptr<I_SqlNode> mSelectNode;
  smart_ptr<I_SqlNode> mColumnNames;
  bool mTemporary = false;
  // Plain pointers: each trigger is also a used object of the view.
  I_Trigger* mInsertTrigger = nullptr;
  I_Trigger* mUpdateTrigger = nullptr;
  I_Trigger* mDeleteTrigger = nullptr;
  mutable View_Statistics mStatistics;
  smart_ptr<I_Table> mMaterialized;
};

}  // namespace tqr
