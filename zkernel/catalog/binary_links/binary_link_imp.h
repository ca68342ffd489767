// A binary link relates the records of two tables, the left and the right
// one, as a set of pairs (left RecID, right RecID), like a relation table
// without fields. Each side has a type, one or many; a side of type one
// links each of its records with at most one record of the other table.
// The pair of types gives the class: one-to-one, one-to-many, many-to-one,
// many-to-many.
//
// Every pair is kept on both sides (binary_link_storage.h): a side keeps a
// column when the opposite side is of type one, an index otherwise. All
// record operations are told once over the two sides; the classes differ in
// which side refuses a second partner and in a few answers of their own.
//
// The tables are held by plain back-pointers; the tables hold the link. The
// public operations take the global engine lock.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/catalog/binary_links/binary_link_storage.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/catalog/links/link_consumer.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

class I_TableEx;

// What a binary link is made of.
struct BinaryLinkSettings {
  I_Database* mDatabase = nullptr;
  int32_t mID = 0;
  String mName;
  I_Table* mLeft = nullptr;
  I_Table* mRight = nullptr;
  // A rule outside 1 to 4 is kept as it is and acts as no rule.
  uint32_t mOnDelete = kOnDelete_Restrict;
  EStorageType mStorageType = kStorage_Default;
  bool mTemporary = false;
  // 1 marks a system link.
  uint32_t mStorageKind = 0;
  uint16_t mLeftType = kLinkSide_Many;
  uint16_t mRightType = kLinkSide_Many;
  // The ordered class of the cardinality (none for one-to-one).
  bool mWithOrder = false;
};

// Schema attributes of a binary link's definition beyond those of every link.
enum EBinaryLinkSchemaAttribute : uint32_t {
  kLinkAttr_LeftType = 108,
  kLinkAttr_RightType = 109,
  kLinkAttr_StorageType = 110,
  kLinkAttr_System = 114,
};

class Binary_Link_Imp : public UnknownJoined<Link2Ex_Imp, LinkConsumer, ForeignPlugin_imp> {
 public:
  ~Binary_Link_Imp() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // 0 when both types are one, 1 when exactly one is, 2 when neither is; an
  // internal error for a type other than one or many.
  static uint32_t DetectRelationType(uint16_t leftType, uint16_t rightType);

  // ---- storage life
  void Create() override;
  // Makes the sides when there are none yet; a side whose file is missing
  // is created empty.
  void Open() override;
  void Close() override;
  void Flush() override;
  // Closes the link and deletes its files.
  void ThrowOut() override;
  bool get_IsOpen() const override;

  // ---- I_LinkEx
  using Link2Ex_Imp::DeleteLinkedRecords;
  using Link2Ex_Imp::IsDeletionAllowedFor;
  using Link2Ex_Imp::IsUpdateAllowedFor;
  using Link2Ex_Imp::UpdateLinkedRecords;
  ELinkKind get_Kind() const override { return kLink_BinaryLink; }
  bool get_IsSystem() const override;
  smart_ptr<I_Table> get_Table(uint32_t side) const override;
  smart_ptr<I_Table> get_Owner() const override;
  // The owner is none or one of the two tables; a persistent link of a
  // read-only database keeps its owner.
  void put_Owner(I_Table* table) override;
  // Rules 1 to 4 (Cascade refused by a many-to-many link); others are
  // ignored.
  void put_OnDelete(EOnDeletion rule) override;
  uint32_t get_Count() const override;
  bool get_IsLinked(LinkPair const& pair) override;
  void LinkRecords(LinkPair const& pair) override;
  // Every partner of the record; a one-to-one link refuses a record
  // without one (ERR_LINKED_RECORDS_NOT_LINKED).
  void UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection direction) override;
  void UnlinkRecords(LinkPair const& pair) override;
  // The link's own rule decides; `onDeletion` and `direction` (but on a
  // recursive link) are not looked at.
  void DeleteLinkedRecords(uint32_t recID, I_Table* table, bool onDeletion,
                           ERecursionDirection direction) override;
  void DeleteAllLinkedRecords(I_Table* table, bool onDeletion, ERecursionDirection direction) override;
  // A binary link holds no field values: updates are always allowed.
  void UpdateLinkedRecords(uint32_t recID, I_Table* table, bool noCheck,
                           ERecursionDirection direction) override;
  bool IsUpdateAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) override;
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) override;
  void FlushLink(bool flushTables) override;
  void Compact() override;
  void Defragment() override;
  void Repair() override;
  uint64_t get_OwnDataSize() const override;
  void AddGoods(I_Unknown* goods) override;
  void RemoveGoods(I_Unknown* goods) override;

  // ---- I_Link2
  uint16_t get_LeftType() const override;
  uint16_t get_RightType() const override;
  // Links every pair of the other link, which joins the same two tables in
  // the same order, into this empty link.
  void CopyLinksFrom(I_Link* link) override;
  // Links into this empty many-to-many link every pair (l, r) that the first
  // link (from the left table to a middle table) and then the second (from
  // the middle table to the right table) give.
  void CopyLinksFrom(I_Link* first, I_Link* second) override;
  uint32_t CountLinkedFrom1ToMany(uint32_t left) override;
  uint32_t CountLinkedFromManyTo1(uint32_t right) override;
  smart_ptr<I_RowSet> FindLinkedFrom1ToMany(uint32_t left) override;
  smart_ptr<I_RowSet> FindLinkedFromManyTo1(uint32_t right) override;
  smart_ptr<I_RowSet> FindAllLinkedInManyTable() override;
  smart_ptr<I_RowSet> FindAllLinkedIn1Table() override;

  // ---- the two-table link's own operations
  void DoLinkRecords(LinkPair const& pair, bool checkLeft, bool checkRight, bool checkNotLinked) override;
  uint32_t get_MaxLeftRecID() override;
  uint32_t get_MaxRightRecID() override;
  // The walk of the table's side (in a link of a table to itself, side 1
  // the left half); null for a table of neither side or a closed link.
  smart_ptr<I_IndexIterator> MakeLinkIterator(I_Table* table, uint32_t side) override;

  // ---- the binary link's own operations
  // The on-delete rule's action before record l of the left table (r of the
  // right table) is deleted.
  virtual void OnDeleteLeftRecord(uint32_t left);
  virtual void OnDeleteRightRecord(uint32_t right);
  virtual bool IsLeftDeletionAllowed(uint32_t left);
  virtual bool IsRightDeletionAllowed(uint32_t right);
  // An older layout kept an index on each side: the sides that now keep a
  // column take the old index's pairs, and the old index file goes.
  virtual void ConvertOldIndexes();

  // ---- consistency checks
  // Whether the two sides describe the same pairs and every partner
  // exists, by the steps of the link's cardinality; a finding, or a storage
  // that cannot be read (its error is reported), makes it false. Without a
  // stream the first failed step ends the checks.
  bool DiagnoseToStream(I_OStream* stream, EVerboseLevel verbosity) override;
  // Each check reports its findings (from level 1, when there is a stream)
  // in a section of its own and answers whether it found none. `table` is
  // the table whose records the check expects to find.
  bool ColumnCorrespondsToColumn(LinkColumn& checked, I_TableEx& table, LinkColumn& etalon, I_OStream* stream,
                                 int32_t level);
  bool ColumnCorrespondsToIndex(LinkColumn& column, I_TableEx& table, LinkIndex& index, I_OStream* stream,
                                int32_t level);
  bool IndexCorrespondsToColumn(LinkIndex& index, I_TableEx& table, LinkColumn& column, I_OStream* stream,
                                int32_t level);
  bool IndexCorrespondsToIndex(LinkIndex& checked, I_TableEx& table, LinkIndex& etalon, I_OStream* stream,
                               int32_t level);

  EStorageType get_StorageType() const { return mStorageType; }
  uint32_t get_StorageKind() const { return mStorageKind; }
  // The side's storage; null until the link is created or opened.
  BinaryLinkSide* get_LeftStorage() const { return mLeftSide.get(); }
  BinaryLinkSide* get_RightStorage() const { return mRightSide.get(); }

  // ---- I_Consumer
  String get_ConsumerName() const override;

  // ---- key-value stores of the link (link_key_values.h), in creation
  // order; unlinking a pair removes its pairs from every store.
  uint32_t get_KeyValueCount() const override;
  smart_ptr<I_KeyValue> get_KeyValue(String const& name) const override;
  smart_ptr<I_KeyValue> get_KeyValue(uint32_t position) const override;
  smart_ptr<I_KeyValue> GetKeyValueByID(int32_t id) const override;
  // Attributes: 2 compressed, 4 temporary (only and always for a temporary
  // link), 8 in memory.
  smart_ptr<I_KeyValue> CreateKeyValue(String const& name, uint64_t attributes) override;
  void DropKeyValue(smart_ptr<I_KeyValue> keyValue) override;
  // Every store, the last first.
  void DropAllKeyValues() override;

 protected:
  explicit Binary_Link_Imp(BinaryLinkSettings const& settings);

  // The schema record: the link's attributes, then 106 to 111 and 114; an
  // ordered link stores the kind BinaryWithOrderLink (5).
  void StoreDefinition() override;
  // The link's attributes and the owner; a static link compares the stored
  // definition with itself.
  void LoadDefinition() override;

  // The index kind of a side that keeps an index (the ordered links choose
  // another for their ordered side).
  virtual int32_t IndexKindOf(bool left) const;
  // Makes the stores stored below the link's schema item again.
  void LoadKeyValues();

  enum class Side { kLeft, kRight };

  // Throws xOSFileError ERR_OS_FILE_NOT_OPEN naming the link when its
  // storage is not open.
  void CheckOpen() const;
  // Throws xOSFileError ERR_OS_FILE_NOT_OPEN naming the database when it is
  // closed, xDBError ERR_DB_READ_ONLY when it is read-only.
  void CheckWritable() const;
  I_TableEx* TableOf(Side side) const { return side == Side::kLeft ? mLeftTable : mRightTable; }
  // The other table's physical record count: the size of the partner sets.
  uint32_t PartnerCount(Side side) const;
  // Makes `list` the ordered partner list of record x of side `side`, which
  // keeps an ordered index: the engine lock, the checks (writable, x and
  // every item exist, an item of a side of type one has no partner yet),
  // then the writes; partners of x the list leaves out are unlinked.
  void LinkToOrderedList(Side side, uint32_t x, I_Set const* list);

 private:
  // Makes both sides' storage objects and registers the link with its
  // tables (once); sides made before are kept.
  void InitStorage();
  void RegisterWithTables();
  std::unique_ptr<BinaryLinkSide> MakeSide(Side side);
  smart_ptr<I_File> MakeFile(Side side, uint16_t part) const;
  BinaryLinkSide& StorageOf(Side side) const { return side == Side::kLeft ? *mLeftSide : *mRightSide; }
  uint16_t TypeOf(Side side) const { return side == Side::kLeft ? mLeftType : mRightType; }
  // The partners of own record x as a list.
  std::vector<uint32_t> PartnersOf(Side side, uint32_t x);
  // Unlinks own record x from every partner.
  void UnlinkAll(Side side, uint32_t x);
  // While a change journal is current, notes how the pair comes back.
  void NotePairGoing(uint32_t left, uint32_t right);
  void OnDeleteRecord(Side side, uint32_t x);
  bool IsDeletionAllowed(Side side, uint32_t x);
  // Deletes the record of the table, if it still exists.
  void DeleteTableRecord(I_TableEx* table, uint32_t recID);
  // Writes the pair on both sides: the power checks first, then the
  // columns, then the indexes; a failing write undoes the earlier ones.
  void WritePair(uint32_t left, uint32_t right);
  // Whether the side keeps a column (its opposite side is of type one).
  bool KeepsColumn(Side side) const;
  [[noreturn]] void ThrowWrongTable(I_Table const* table) const;
  [[noreturn]] void ThrowNotLinked(uint32_t left, uint32_t right) const;
  bool IsMyTable(I_Table const* table, Side side) const;
  bool get_IsSelfLink() const { return mLeftTable == mRightTable; }

  I_TableEx* mLeftTable;
  I_TableEx* mRightTable;
  I_TableEx* mOwner;
  uint16_t mLeftType;
  uint16_t mRightType;
  // An ordered class: its definition names the ordered kind, so that the
  // link is made again with its ordered index.
  bool mOrdered;
  EStorageType mStorageType;
  uint32_t mStorageKind;
  std::unique_ptr<BinaryLinkSide> mLeftSide;
  std::unique_ptr<BinaryLinkSide> mRightSide;
  // The link has told its tables about itself.
  bool mRegisteredWithTables = false;
  OwnedKeyValues mKeyValues{"link", ""};
};

class Binary_Link_11 final : public Binary_Link_Imp {
 public:
  explicit Binary_Link_11(BinaryLinkSettings settings);
};

class Binary_Link_1M : public Binary_Link_Imp {
 public:
  explicit Binary_Link_1M(BinaryLinkSettings settings);
};

class Binary_Link_M1 : public Binary_Link_Imp {
 public:
  explicit Binary_Link_M1(BinaryLinkSettings settings);
};

class Binary_Link_MM : public Binary_Link_Imp {
 public:
  explicit Binary_Link_MM(BinaryLinkSettings settings);

  // The records of b linked to record recID of a and to no other record of a.
  smart_ptr<I_RowSet> FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                            ERecursionDirection direction) override;
  // Every check runs before the first pair is written.
  void DoLinkRecordToSet(uint32_t left, smart_ptr<I_RowSet> rights, bool checkLeft, bool checkRight,
                         bool checkNotLinked) override;
  // Refused: xFeatureError ERR_FEATURE_NOT_SUPPORTED (nothing is linked).
  void LinkRecords_SetToRec(smart_ptr<I_RowSet> lefts, uint32_t right) override;
};

// The first link of the array with that name, or none (with the warning
// "No link with name ..." when the thread's warnings are on). Names compare
// as the identifiers of the first link's database do.
smart_ptr<I_Link> FindLinkByName(ArrayOfLinks const& links, String const& name);

// A new binary link of the class the two types and the order give (not yet
// created or opened); an ordered one-to-one link is refused with xLinkError
// ERR_LINK_WITH_ORDER_CANNOT_BE_11.
smart_ptr<Binary_Link_Imp> MakeBinaryLinkObject(BinaryLinkSettings const& settings);

}  // namespace tqr
