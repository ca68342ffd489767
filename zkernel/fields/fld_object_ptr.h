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
// the field's index always matches the column. Cascading deletions queue the records they must delete and one
// loop deletes them, so a long chain of records pointing at each other never
// deepens the stack.
#pragma once

#include <cstdint>
#include <deque>

#include "zkernel/database/schema_objects.h"
#include "zkernel/fields/field_imp.h"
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

class ZObjectPtr final : public Field_Imp,
                         public I_FldObjectPtr,
                         public I_Link,
                         public I_SchemaObjectIdentity {
 public:
  // Sides of the link for get_LinkTable.
  static constexpr int32_t kLeftSide = 1;
  static constexpr int32_t kRightSide = 2;
  // Side types: the target side is always One; the own side is One for a
  // unique field, else Many.
  static constexpr int32_t kSideMany = 0;
  static constexpr int32_t kSideOne = 1;
  static constexpr int32_t kMaxLinkNameLength = 128;
  // Properties of the link's own schema item.
  static constexpr uint32_t kPropLinkName = 101;
  static constexpr uint32_t kPropLinkID = 102;
  static constexpr uint32_t kPropLinkType = 103;
  static constexpr uint32_t kPropLeftField = 104;
  static constexpr uint32_t kPropLeftTable = 106;
  static constexpr uint32_t kPropRightTable = 107;
  static constexpr uint32_t kPropDeletionControl = 112;
  static constexpr uint32_t kPropUpdateControl = 113;

  explicit ZObjectPtr(String name) : Field_Imp(std::move(name)) {}

  // One count for every face.
  uint32_t AddRef() const override { return Field_Imp::AddRef(); }
  uint32_t Release() const override { return Field_Imp::Release(); }
  void* QueryInterface(uint32_t id) const override { return Field_Imp::QueryInterface(id); }
  uint32_t get_RefsCount() const override { return Field_Imp::get_RefsCount(); }
  INTERFACE_ITEM const* GetInterfaceTable() const override;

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
  I_SchemaStorable_Impl& get_LinkSchema() { return mLinkSchema; }
  // Writes the link's item (a temporary own table only counts a change).
  void SaveLinkToSchema();
  // Reads the target and the deletion rule back from the link's item; while
  // the database loads, they must agree with the field as built.
  void LoadLinkFromSchema();

  // The link's name and id, as the database's collections know it.
  String get_ObjectName() const override { return mLinkName; }
  int32_t get_ObjectID() const override { return mLinkID; }

  // The link face. Every operation takes the engine lock.
  int32_t get_LinkID() const { return mLinkID; }
  void put_LinkID(int32_t id) { mLinkID = id; }
  const String& get_LinkName() const { return mLinkName; }
  // Enters the new name in the database's name map, then keeps it.
  void SetLinkName(const String& name);
  ELinkKind get_Kind() const { return kLink_ObjectPtr; }
  EOnUpdate get_OnUpdate() const { return mOnUpdate; }
  bool get_IsStatic() const { return mLinkStatic; }
  bool get_LinkIsTemporary() const { return mLinkTemporary; }
  // Side 1: the target; side 2: the own table; null otherwise.
  smart_ptr<I_Table> get_LinkTable(int32_t side) const;
  smart_ptr<I_Table> get_Owner() const { return get_Target(); }
  // Accepts only the target.
  void put_Owner(I_Table* table);
  int32_t get_LeftType() const { return kSideOne; }
  int32_t get_RightType() const;
  bool get_TablesDiffer() const;

  // The number of linked pairs.
  uint32_t get_Count();
  bool get_IsLinked(uint32_t left, uint32_t right);
  void LinkRecords(uint32_t left, uint32_t right);
  void LinkRecordsChecked(uint32_t left, uint32_t right, bool checkLeft, bool checkRight,
                          bool checkNotLinked);
  void UnlinkRecords(uint32_t left, uint32_t right);
  // Unlinks every record of the own table that points at `left` of `table`.
  void UnlinkRecords(uint32_t left, I_Table* table);
  // Called by a table before it deletes record `recID`: applies the deletion
  // rule to the records pointing at it, or clears the record's own pointer.
  void DeleteLinkedRecords(uint32_t recID, I_Table* table, bool ownFlag);
  // Called before a table deletes all its records.
  void DeleteAllLinkedRecords(I_Table* table, bool ownFlag);
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID);
  bool IsUpdateAllowedFor(I_Table* table);

  uint32_t CountLinkedRight(uint32_t left);
  bool get_IsRightLinked(uint32_t right);
  // Null when there is no target or it lacks the record.
  smart_ptr<I_Set> FindLinkedRight(uint32_t left);
  // A one-record set with the stored pointer; null for no record or a 0 pointer.
  smart_ptr<I_Set> FindLinkedLeft(uint32_t right);
  smart_ptr<I_Set> FindAllLinkedRight();
  // The target's records that some record points at; null without a target.
  smart_ptr<I_Set> FindAllLinkedLeft();
  uint32_t get_MaxRightRecID();
  // A walk of one side of the link: on the target's side (of a link from a
  // table to itself, side 1) the target's record ids in order; otherwise
  // the field's index in key order, null when it has none.
  smart_ptr<I_IndexIterator> get_IndexIterator(I_Table* table, uint32_t side);
  // The largest record id stored in the field; 0 when none.
  uint32_t get_MaxLeftRecID();
  // Every stored pointer names a record of the target. With a stream, a
  // verbosity of 3 or more lists each dangling pointer and goes on; the
  // check otherwise stops at the first.
  bool DiagnoseLink(I_OStream* stream, int32_t verbosity);

  // The current pair that link hooks read.
  uint32_t get_CurrentLeft() const { return mCurrentLeft; }
  uint32_t get_CurrentRight() const { return mCurrentRight; }

 private:
  class LinkSchema final : public I_SchemaStorable_Impl {
   public:
    explicit LinkSchema(ZObjectPtr const& link) : mLink(link) { put_SchemaKind(ESchemaKind::kLink); }
    bool get_IsPersistent() const override { return !mLink.mLinkTemporary; }

   private:
    ZObjectPtr const& mLink;
  };

  I_TableEx* OwnTable() const { return get_TableEx(); }
  // Records a property of the link: written for a persistent link, counted
  // as a change for a temporary one, nothing while the link is not stored.
  void RecordLinkProperty(uint32_t code, int64_t value);
  String LinkDescription() const;
  // The own table and the target list the link (each once).
  void ListInTables_();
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

  I_TableEx* mTarget = nullptr;  // not owning: both tables hold the link
  I_DatabaseEx* mLinkDatabase = nullptr;
  int32_t mLinkID = 0;
  String mLinkName;
  EOnDeletion mOnDelete = kOnDelete_SetNull;
  EOnUpdate mOnUpdate = kOnUpdate_SetNull;
  bool mLinkTemporary = false;
  bool mLinkStatic = false;
  uint32_t mCurrentLeft = 0;
  uint32_t mCurrentRight = 0;
  bool mCascading = false;
  std::deque<uint32_t> mCascadePending;
  LinkSchema mLinkSchema{*this};
};

}  // namespace tqr
