// The common base of the kernel's link objects: the database it belongs to
// (a back-pointer, not a reference), its id, name and kind, the referential
// rules for deletion and update, the temporary and static flags, the usage
// counters, the four link-trigger slots and the storage of its definition in
// the database's schema (attributes 101 "Name", 102 "LinkID", 103
// "LinkType", 112 "DeletionControl" and 113 "UpdateControl").
//
// The base counts references for the whole object; each concrete class gives
// the table of the faces it answers (I_Link, I_Storage and its own). A class
// that is a counted object of its own besides (the link of a pointer field)
// answers every face through that object's count, and the base's stays unused.
// Operations of the public faces take the global engine lock; the schema,
// rename-notice and trigger operations rely on the caller holding it.
#pragma once

#include <cstdint>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/constraints/i_referential_link.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_DatabaseEx;
class I_TableEx;

// Schema attributes of a link's definition.
enum ELinkSchemaAttribute : uint32_t {
  kLinkAttr_Name = 101,
  kLinkAttr_LinkID = 102,
  kLinkAttr_LinkType = 103,
  kLinkAttr_LeftField = 104,
  kLinkAttr_RightField = 105,
  kLinkAttr_LeftTable = 106,
  kLinkAttr_RightTable = 107,
  kLinkAttr_LinkOwner = 111,
  kLinkAttr_DeletionControl = 112,
  kLinkAttr_UpdateControl = 113
};

// The trigger events a link answers.
inline constexpr uint16_t kLinkTriggerEvent_Link = 0x800;
inline constexpr uint16_t kLinkTriggerEvent_UnLink = 0x1000;

// What a link trigger is asked to do when it fires: the link has stored the
// pair as its current left and right record before. Installed by the layer
// that runs triggers; without one, attached triggers are kept but not run.
using LinkTriggerFirer = void (*)(I_Trigger& trigger, I_Link& link);
LinkTriggerFirer SetLinkTriggerFirer(LinkTriggerFirer firer);

class Link_Imp : public UnknownImpl<I_ReferentialLink, I_Storage>,
                 public I_LinkEx,
                 public I_SchemaStorable_Impl,
                 public I_SchemaObjectIdentity,
                 public noncopyable {
 public:
  static constexpr uint32_t kMaxNameLength = 128;

  // `database` may be null (a link of no database). The link keeps it as a
  // back-pointer.
  Link_Imp(I_Database* database, int32_t id, String name, EOnDeletion onDelete, EOnUpdate onUpdate,
           bool registered, bool temporary);
  ~Link_Imp() override;

  // ---- I_Storage: a link has no open or closed state of its own.
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return true; }
  // The read-only state of the left table's storage.
  bool get_IsReadOnly() const override;
  void put_IsReadOnly(bool readOnly) override;
  // Every key-value's size plus get_OwnDataSize.
  uint64_t get_Size() const override;
  void Create() override {}
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override {}

  // ---- I_LinkEx and I_ReferentialLink
  bool get_IsStatic() const override;
  int32_t get_ID() const override;
  smart_ptr<I_Database> get_Database() const override;
  bool get_IsSystem() const override;
  bool get_IsTemporary() const override;
  String const& get_LinkName() const override;
  void put_LinkName(String const& name) override;
  EOnDeletion get_OnDelete() const override;
  void put_OnDelete(EOnDeletion rule) override;
  EOnUpdate get_OnUpdate() const override;
  void put_OnUpdate(EOnUpdate rule) override;
  smart_ptr<I_KeyValue> CreateKeyValue(String const& name, uint64_t attributes) override;
  void DropKeyValue(smart_ptr<I_KeyValue> keyValue) override;
  void FlushLink(bool flushTables) override;
  bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel verbosity) override;
  bool DiagnoseToStream(I_OStream* stream, EVerboseLevel verbosity) override;
  Statistics* get_Statistics() const override { return &mStatistics; }
  // The attachment part that the concrete class answers as 608.
  smart_ptr<I_ForeignPlugin> get_ForeignPlugin() const override;

  // Left to each kind of link.
  ELinkKind get_Kind() const override = 0;
  uint16_t get_BranchCount() const override = 0;
  bool get_IsBetween(I_Table const* a, I_Table const* b) const override = 0;
  smart_ptr<I_Table> get_Table(uint32_t side) const override = 0;
  smart_ptr<I_Table> get_Owner() const override = 0;
  void put_Owner(I_Table* table) override = 0;
  bool get_IsLinked(LinkPair const& pair) override = 0;
  uint32_t CountLinked(uint32_t recID, I_Table* a, I_Table* b, ERecursionDirection direction) override = 0;
  smart_ptr<I_RowSet> FindLinked(uint32_t recID, I_Table* a, I_Table* b,
                                 ERecursionDirection direction) override = 0;
  smart_ptr<I_RowSet> FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                            ERecursionDirection direction) override = 0;
  smart_ptr<I_RowSet> FindAllLinked(I_Table* a, I_Table* b, ERecursionDirection direction) override = 0;
  smart_ptr<I_RowSet> FindLinkedAsBitSet(smart_ptr<I_RowSet> set, I_Table* a, I_Table* b,
                                         ERecursionDirection direction) override = 0;
  void LinkRecords(LinkPair const& pair) override = 0;
  void UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection direction) override = 0;
  void UnlinkRecords(LinkPair const& pair) override = 0;
  void DeleteLinkedRecords(uint32_t recID, I_Table* table, bool onDeletion,
                           ERecursionDirection direction) override = 0;
  void DeleteAllLinkedRecords(I_Table* table, bool onDeletion, ERecursionDirection direction) override = 0;
  void UpdateLinkedRecords(uint32_t recID, I_Table* table, bool noCheck,
                           ERecursionDirection direction) override = 0;
  bool IsUpdateAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) override = 0;
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) override = 0;

  // I_ReferentialLink: the same questions for the direction from parent to
  // child.
  bool IsUpdateAllowedFor(I_Table* table, uint32_t recID) override;
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID) override;
  void UpdateLinkedRecords(uint32_t recID, I_Table* table) override;
  void DeleteLinkedRecords(uint32_t recID, I_Table* table) override;

  // ---- I_SchemaObjectIdentity: how the database's collections know it.
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mId; }

  // ---- the link's own operations
  // Records a schema object that the link uses, and forgets it.
  virtual void AddGoods(I_Unknown* goods) = 0;
  virtual void RemoveGoods(I_Unknown* goods) = 0;
  // Reports the new name to the database (when registered), then keeps it.
  virtual void SetNameAndNotify(String const& name);

  // Link triggers.
  // Refuses a trigger that cannot be attached: unknown or instead-of time,
  // a taken slot, events other than link and unlink.
  void CheckTriggerSlot(I_Trigger& trigger) const;
  // PutTrigger with attach, then AddGoods.
  void AddTrigger(I_Trigger& trigger);
  // Fills (attach) or empties the slots of the trigger's time and events.
  void PutTrigger(I_Trigger* trigger, bool attach);
  // The slot of a time (before or after) and one event; null when empty.
  I_Trigger* get_Trigger(TriggeredTime time, uint16_t event) const;
  // The pair being linked or unlinked while link triggers run.
  uint32_t get_CurrentLeft() const { return mCurrentLeft; }
  uint32_t get_CurrentRight() const { return mCurrentRight; }
  // The pair of the last link or unlink that changed the link (0 and 0
  // before any): unlike the current pair, never one whose change failed.
  uint32_t get_LastLeftRecID() const { return mLastLeft; }
  uint32_t get_LastRightRecID() const { return mLastRight; }

  // Throws xOSFileError ERR_OS_FILE_NOT_OPEN when the database is not open.
  void CheckDatabaseIsOpen() const;

  // The database's kernel face (no reference); null for a link of none.
  I_DatabaseEx* get_DatabaseEx() const { return mDatabase; }
  bool get_IsRegistered() const { return mRegistered; }

  // The schema-storage mix-in keeps a definition only for a link that is
  // not temporary.
  bool get_IsPersistent() const override { return !mTemporary; }
  // Declared in code before its database opened (checked against the stored
  // definition), or read from the schema.
  void put_IsStatic(bool isStatic) { mStatic = isStatic; }

 protected:
  // The definition attributes: LinkID, Name, LinkType and the rules.
  void StoreDefinition() override;
  // The id, and for a static link a check of the stored kind.
  void LoadDefinition() override;

  void put_ID(int32_t id) { mId = id; }
  void CountStatistic(Link_Statistics::ECounter counter) const { mStatistics.Increment(counter); }

  // Runs `change` between the before and after triggers of linking (or
  // unlinking) the pair, and counts it.
  template <class Change>
  void WithLinkTriggers(LinkPair const& pair, bool linking, Change change) {
    FireLinkTrigger(pair, linking, true);
    change();
    NoteLastPair(pair);
    CountStatistic(linking ? Link_Statistics::kLinkRecords : Link_Statistics::kUnlinkRecords);
    FireLinkTrigger(pair, linking, false);
  }
  // Makes the pair the current one and fires the trigger of linking (or
  // unlinking) before (or after) the change, when one is attached.
  void FireLinkTrigger(LinkPair const& pair, bool linking, bool before) {
    mCurrentLeft = pair[0];
    mCurrentRight = pair[1];
    FireTrigger(before ? (linking ? mBeforeLink : mBeforeUnlink) : (linking ? mAfterLink : mAfterUnlink));
  }

  // The pair has been linked or unlinked: the last one a caller asks for.
  void NoteLastPair(LinkPair const& pair) {
    mLastLeft = pair[0];
    mLastRight = pair[1];
  }

  // A link that joins its database after it is made (the link of a pointer
  // field, which follows its field) takes the database and its flags here.
  void put_DatabaseEx(I_DatabaseEx* database) { mDatabase = database; }
  void put_IsTemporaryLink(bool temporary) { mTemporary = temporary; }
  void put_IsRegistered(bool registered) { mRegistered = registered; }
  // The rule as given, unchecked: a creation bag's rule is kept as it is.
  void put_OnDeleteAsGiven(EOnDeletion rule) { mOnDelete = rule; }
  // The same for the stored update rule of a link loaded from its schema.
  void put_OnUpdateAsGiven(EOnUpdate rule) { mOnUpdate = rule; }

  // Throws xDBError ERR_DB_READ_ONLY when the link's definition may not
  // change: it is stored, persistent and its store is read-only.
  void CheckSchemaWritable() const { ThrowIfSchemaReadOnly(); }
  // Writes one attribute for a persistent link, counts a change for a
  // temporary one, nothing while the link has no schema container.
  void RecordAttribute(uint32_t attribute, int64_t value);

 private:
  void FireTrigger(I_Trigger* trigger);
  bool NamesEqual(String const& a, String const& b) const;

  I_DatabaseEx* mDatabase = nullptr;
  int32_t mId;
  EOnDeletion mOnDelete;
  EOnUpdate mOnUpdate;
  bool mTemporary;
  bool mRegistered;
  bool mStatic = false;
  mutable Link_Statistics mStatistics;
  I_Trigger* mBeforeLink = nullptr;
  I_Trigger* mBeforeUnlink = nullptr;
  I_Trigger* mAfterLink = nullptr;
  I_Trigger* mAfterUnlink = nullptr;
  uint32_t mCurrentLeft = 0;
  uint32_t mCurrentRight = 0;
  uint32_t mLastLeft = 0;
  uint32_t mLastRight = 0;
  String mName;
};

}  // namespace tqr
