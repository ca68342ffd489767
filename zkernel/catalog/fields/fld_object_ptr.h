// The ObjectPtr field: each record of the field's table (the own table)
// stores the record id of one record of a second table, the target. The
// field is at the same time the link between the two tables: the target is
// the left ("one") side, the own table the right side, and a pair (L, R) is
// linked exactly when record R stores L and L is not 0. A stored 0 or NULL
// points nowhere.
//
// Every change of stored pointers that the link makes goes through the
// record path that the links on values share (ValueSide): it reads the old
// pointer, drops its index key, writes the new one and enters its key, so
// the field's index always matches the column. Cascading deletions queue
// the records they must delete and one loop deletes them, so a long chain of
// records pointing at each other never deepens the stack.
//
// The link face is the common base of two-table links, so the generic link
// operations (counting, finding, walks over a table pointing at itself,
// link triggers, statistics) reach the field as they reach any link. The
// field's reference count is the only one: its table holds it as a field,
// the tables and the database hold it as a link, and it holds none of them.
#pragma once

#include <cstdint>
#include <deque>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_IndexIterator;
class I_TableEx;
class I_DatabaseEx;
class ValueSide;

// When set, changing a field's target makes every stored pointer NULL;
// when clear, only those whose record the new target lacks.
extern bool gOnChangeTypeZeroedObjectPtr;

class I_FldObjectPtr : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldObjectPtr;

  virtual void RegisterAsLink(bool validate) = 0;
  // A new reference; null without a target.
  virtual smart_ptr<I_Table> get_Target() const = 0;
  virtual void put_Target(I_Table* table) = 0;
  virtual EOnDeletion get_OnDelete() const = 0;
  virtual void put_OnDelete(EOnDeletion rule) = 0;
  // The record id in the current value; 0 when there is none.
  virtual uint32_t get_TargetValue() const = 0;
  virtual void put_TargetValue(uint32_t recID) = 0;

 protected:
  I_FldObjectPtr() = default;
  ~I_FldObjectPtr() override = default;
};

// The link base as a pointer field carries it. Its schema item is the link's
// own, beside the field's: the item's definition hooks share their names
// with those of the field's item, so the link's answer under names of their
// own.
class ObjectPtrLink : public Link2Ex_Imp {
 protected:
  ObjectPtrLink() : Link2Ex_Imp(nullptr, 0, String(), kOnDelete_SetNull, kOnUpdate_SetNull, false, false) {}
  ~ObjectPtrLink() override = default;

  virtual void StoreLinkDefinition() = 0;
  virtual void LoadLinkDefinition() = 0;

 private:
  void StoreDefinition() final { StoreLinkDefinition(); }
  void LoadDefinition() final { LoadLinkDefinition(); }
};

class ZObjectPtr final : public Field_Imp, public I_FldObjectPtr, public ObjectPtrLink {
 public:
  // Sides of the link for get_LinkTable.
  static constexpr int32_t kLeftSide = 1;
  static constexpr int32_t kRightSide = 2;
  // Side types: the target side is always One; the own side is One for a
  // unique field, else Many.
  static constexpr int32_t kSideMany = kLinkSide_Many;
  static constexpr int32_t kSideOne = kLinkSide_One;
  static constexpr int32_t kMaxLinkNameLength = 128;
  // Properties of the link's own schema item.
  static constexpr uint32_t kPropLinkName = kLinkAttr_Name;
  static constexpr uint32_t kPropLinkID = kLinkAttr_LinkID;
  static constexpr uint32_t kPropLinkType = kLinkAttr_LinkType;
  static constexpr uint32_t kPropLeftField = kLinkAttr_LeftField;
  static constexpr uint32_t kPropLeftTable = kLinkAttr_LeftTable;
  static constexpr uint32_t kPropRightTable = kLinkAttr_RightTable;
  static constexpr uint32_t kPropDeletionControl = kLinkAttr_DeletionControl;
  static constexpr uint32_t kPropUpdateControl = kLinkAttr_UpdateControl;

  explicit ZObjectPtr(String name);

  // One count for every face: the field's. The link base's own count is
  // never used, so the field and its link live and go as one object.
  uint32_t AddRef() const override { return Field_Imp::AddRef(); }
  uint32_t Release() const override { return Field_Imp::Release(); }
  void* QueryInterface(uint32_t id) const override { return Field_Imp::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return Field_Imp::get_RefsCount(); }
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Names both parts have: the field's unless the link face is asked.
  using Field_Imp::CheckSchemaWritable;
  using Field_Imp::Compact;
  using Field_Imp::Defragment;
  using Field_Imp::get_ID;
  using Field_Imp::get_IsPersistent;
  using Field_Imp::get_IsTemporary;
  using Field_Imp::get_Size;
  using Field_Imp::get_Table;
  using Field_Imp::Repair;
  // The other forms of the faces' operations stay as their bases give them.
  using Field_Imp::DiagnoseToStream;
  using Link_Imp::DeleteLinkedRecords;
  using Link_Imp::IsUpdateAllowedFor;
  using Link_Imp::UpdateLinkedRecords;

  // The field: always indexed, never calculated, identity or hashed.
  uint16_t get_FlagsAlwaysON() const override { return kFieldFlagIndexed; }
  uint16_t get_FlagsAlwaysOFF() const override {
    return kFieldFlagMethod | kFieldFlagIdentity | kFieldFlagIndexHashed;
  }
  void FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                    smart_ptr<I_PropertyContainer> properties) override;
  // A conversion target is a link at once: it takes an id and a name from
  // the database and registers there.
  void FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                     smart_ptr<I_PropertyContainer> properties) override;
  // The common bag plus "OnUpdate" and "OnDeletion".
  smart_ptr<I_PropertyContainer> get_Properties() const override;
  // "INDEX_NAME", "Target" and "OnDeletion"; nothing of the common handling.
  void ApplyProperties(smart_ptr<I_PropertyContainer> properties) override;

  // I_FldObjectPtr.
  void RegisterAsLink(bool validate) override;
  smart_ptr<I_Table> get_Target() const override;
  void put_Target(I_Table* table) override;
  // Also the rule of the link face.
  EOnDeletion get_OnDelete() const override;
  void put_OnDelete(EOnDeletion rule) override;
  uint32_t get_TargetValue() const override;
  void put_TargetValue(uint32_t recID) override;
  // Fills the field from a key field and a field of the own table holding
  // key values: each record gets the record id of the key record its value
  // names, NULL when none does.
  void ConvertFromRDB(I_Field* keyField, I_Field* pointerField);

  // The field's id, and the link's record of it.
  void put_FieldID(uint16_t id) override;

  // The link's item in the schema, beside the field's own: its parent is the
  // database's item once the link is registered.
  I_SchemaStorable_Impl& get_LinkSchema() { return static_cast<Link_Imp&>(*this); }
  I_SchemaStorable_Impl const& get_LinkSchema() const { return static_cast<Link_Imp const&>(*this); }
  // Writes the link's item (a temporary own table only counts a change).
  void SaveLinkToSchema();
  // Reads the target and the deletion rule back from the link's item; while
  // the database loads, they must agree with the field as built.
  void LoadLinkFromSchema();

  // ---- the link face (I_Link, I_LinkEx and I_Link2 of the link base).
  // Every operation takes the engine lock.
  int32_t get_LinkID() const { return Link_Imp::get_ID(); }
  bool get_LinkIsTemporary() const { return Link_Imp::get_IsTemporary(); }
  // Enters the new name in the tables' and the database's name maps, then
  // keeps it and records it in the link's item.
  void SetLinkName(const String& name);
  ELinkKind get_Kind() const override { return kLink_ObjectPtr; }
  // Whether the own table is a system table.
  bool get_IsSystem() const override;
  // Side 1: the target; side 2: the own table; null otherwise.
  smart_ptr<I_Table> get_Table(uint32_t side) const override;
  smart_ptr<I_Table> get_LinkTable(int32_t side) const { return get_Table(static_cast<uint32_t>(side)); }
  smart_ptr<I_Table> get_Owner() const override { return get_Target(); }
  // Accepts only the target.
  void put_Owner(I_Table* table) override;
  uint16_t get_LeftType() const override { return kLinkSide_One; }
  uint16_t get_RightType() const override;
  bool get_TablesDiffer() const;

  // The number of linked pairs.
  uint32_t get_Count() const override;
  bool get_IsLinked(uint32_t left, uint32_t right);
  bool get_IsLinked(LinkPair const& pair) override { return get_IsLinked(pair[0], pair[1]); }
  void LinkRecords(uint32_t left, uint32_t right);
  void LinkRecords(LinkPair const& pair) override { LinkRecords(pair[0], pair[1]); }
  void LinkRecordsChecked(uint32_t left, uint32_t right, bool checkLeft, bool checkRight,
                          bool checkNotLinked);
  void DoLinkRecords(LinkPair const& pair, bool checkLeft, bool checkRight, bool checkNotLinked) override {
    LinkRecordsChecked(pair[0], pair[1], checkLeft, checkRight, checkNotLinked);
  }
  void UnlinkRecords(uint32_t left, uint32_t right);
  void UnlinkRecords(LinkPair const& pair) override { UnlinkRecords(pair[0], pair[1]); }
  // Unlinks every record of the own table that points at `left` of `table`.
  void UnlinkRecords(uint32_t left, I_Table* table);
  void UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection) override {
    UnlinkRecords(recID, table);
  }
  // Called by a table before it deletes record `recID`: applies the deletion
  // rule to the records pointing at it, or clears the record's own pointer.
  void DeleteLinkedRecords(uint32_t recID, I_Table* table, bool ownFlag);
  void DeleteLinkedRecords(uint32_t recID, I_Table* table, bool ownFlag, ERecursionDirection) override {
    DeleteLinkedRecords(recID, table, ownFlag);
  }
  // Called before a table deletes all its records.
  void DeleteAllLinkedRecords(I_Table* table, bool ownFlag);
  void DeleteAllLinkedRecords(I_Table* table, bool ownFlag, ERecursionDirection) override {
    DeleteAllLinkedRecords(table, ownFlag);
  }
  // Record ids do not change with a record's values: nothing to follow.
  void UpdateLinkedRecords(uint32_t, I_Table*, bool, ERecursionDirection) override {}
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID) override;
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection) override {
    return IsDeletionAllowedFor(table, recID);
  }
  bool IsUpdateAllowedFor(I_Table* table);
  bool IsUpdateAllowedFor(I_Table* table, uint32_t, ERecursionDirection) override {
    return IsUpdateAllowedFor(table);
  }

  uint32_t CountLinkedRight(uint32_t left);
  bool get_IsRightLinked(uint32_t right);
  // Null when there is no target or it lacks the record.
  smart_ptr<I_Set> FindLinkedRight(uint32_t left);
  // A one-record set with the stored pointer; null for no record or a 0 pointer.
  smart_ptr<I_Set> FindLinkedLeft(uint32_t right);
  smart_ptr<I_Set> FindAllLinkedRight();
  // The target's records that some record points at; null without a target.
  smart_ptr<I_Set> FindAllLinkedLeft();
  uint32_t get_MaxRightRecID() override;
  // A walk of one side of the link: on the target's side (of a link from a
  // table to itself, side 1) the target's record ids in order; otherwise
  // the field's index in key order, null when it has none.
  smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, uint32_t side);
  smart_ptr<I_IndexIterator> MakeLinkIterator(I_Table* table, uint32_t side) override {
    return get_IndexIterator(table, side);
  }
  // The largest record id stored in the field; 0 when none.
  uint32_t get_MaxLeftRecID() override;
  // Every stored pointer names a record of the target. With a stream, a
  // verbosity of 3 or more lists each dangling pointer and goes on; the
  // check otherwise stops at the first.
  bool DiagnoseLink(I_OStream* stream, int32_t verbosity);
  bool DiagnoseToStream(I_OStream* stream, EVerboseLevel verbosity) override {
    return DiagnoseLink(stream, verbosity);
  }

  // I_Link2 in terms of the field's own searches. From a record of the own
  // table the link reaches its target record only when the target has it:
  // a pointer left dangling by damage names no record.
  uint32_t CountLinkedFrom1ToMany(uint32_t left) override { return CountLinkedRight(left); }
  uint32_t CountLinkedFromManyTo1(uint32_t right) override;
  smart_ptr<I_RowSet> FindLinkedFrom1ToMany(uint32_t left) override;
  smart_ptr<I_RowSet> FindLinkedFromManyTo1(uint32_t right) override;
  smart_ptr<I_RowSet> FindAllLinkedInManyTable() override;
  smart_ptr<I_RowSet> FindAllLinkedIn1Table() override;
  // Fills the field from another link of the same tables whose left side is
  // One; the field must point nowhere yet.
  void CopyLinksFrom(I_Link* link) override;
  using Link2Ex_Imp::CopyLinksFrom;

  // The schema objects the link uses (its triggers) are the field's goods:
  // each is recorded once and learns the field as its consumer; removed, it
  // is forgotten and told so.
  void AddGoods(I_Unknown* goods) override;
  void RemoveGoods(I_Unknown* goods) override;
  // The link's own attachment area, apart from the field's (608 answers
  // the field's), so that a wrapper of the link and one of the field never
  // take each other's place.
  smart_ptr<I_ForeignPlugin> get_ForeignPlugin() const override;

 private:
  void StoreLinkDefinition() override;
  void LoadLinkDefinition() override;

  I_TableEx* OwnTable() const { return get_TableEx(); }
  String const& LinkName() const { return Link_Imp::get_LinkName(); }
  I_DatabaseEx* LinkDatabase() const { return get_DatabaseEx(); }
  // Records a property of the link: written for a persistent link, counted
  // as a change for a temporary one, nothing while the link is not stored.
  void RecordLinkProperty(uint32_t code, int64_t value) { RecordAttribute(code, value); }
  String LinkDescription() const;
  // The own table and the target list the link (each once); the database
  // then knows it, and the link reports renames to all three.
  void ListInTables_();
  void RegisterInDatabase_();
  void PutTarget_(I_Table* table);
  void CheckTableKinds(I_TableEx& one, I_TableEx& other) const;
  void CheckLinkNameIsFree(const String& name) const;
  String MakeUniqueLinkName(int32_t id) const;
  [[noreturn]] void ThrowNoTarget() const;

  // A value of the field's class holding the pointer, or cleared (NULL in a
  // nullable field, else 0).
  smart_ptr<I_Value> MakePointer(uint32_t recID) const;
  smart_ptr<I_Value> MakeCleared() const;
  uint32_t ReadPointer(uint32_t recID);
  I_Index* KeyIndex();
  // The field as the one-field side of a link on values.
  ValueSide OwnSide();
  // The record path of every value link: the old key out, the value into
  // the column, its key in; a refused key puts the old value back. A record
  // that is the current one and not being edited is read again.
  void AssignToRecord(uint32_t recID, const I_Value& value);
  void AssignToRecords(const I_Set& records, const I_Value& value);
  // Queues the records for deletion from the own table; the outermost call
  // deletes them one after another, each deletion queueing what it cascades
  // to, and skips `origin`, whose deletion is already under way.
  void CascadeDelete(const I_Set& records, uint32_t origin);
  // Records of the own table that point at `left` (by the index), or null.
  smart_ptr<I_Set> FindPointing(uint32_t left);
  // The target record a record of the own table reaches: 0 for none, for
  // a record the own table lacks and for one the target lacks.
  uint32_t ReachedTarget(uint32_t right);

  // The kind under which the field registers what its link uses, apart
  // from what its default expression reads.
  static constexpr int32_t kLinkGoodsUse = 10;

  I_TableEx* mTarget = nullptr;  // not owning: both tables hold the link
  // Made with the field, let go of before the link and field parts go.
  smart_ptr<ForeignPlugin> mLinkPlugin;
  bool mCascading = false;
  std::deque<uint32_t> mCascadePending;
};

}  // namespace tqr
