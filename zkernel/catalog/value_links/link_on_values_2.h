// A temporary link that only finds: the SQL layer joins or navigates two
// tables by several columns through it. A record of either table is linked
// to the records of the other whose fields hold the same values, pair by
// pair, as a link on values finds them; a tuple with a NULL part names no
// record. The link changes no record, refuses every change of records and
// answers as a link on a predicate (kind 4).
//
// Opening it (Create or Open) checks its field lists and builds a transient
// compound index over each side's fields in that side's table, named
// "Index_" and the database's next index id; the look-ups and the walks of
// MakeLinkIterator go through those two indexes, which the tables keep up to
// date while records change. Close drops both. The link finds only while
// open.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/catalog/links/link_consumer.h"
#include "zkernel/catalog/value_links/value_link_rules.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

class Link_On_Values_2 final : public UnknownJoined<Link2Ex_Imp, LinkConsumer, ForeignPlugin_imp>,
                               private ValueLinkRules {
 public:
  // The rules are Restrict; the link is neither registered nor stored.
  Link_On_Values_2(I_Database* database, int32_t id, String name, I_Table* keyTable, I_Table* pointerTable,
                   std::vector<smart_ptr<I_Field>> keys, std::vector<smart_ptr<I_Field>> pointers,
                   bool temporary);
  // An open link drops its indexes.
  ~Link_On_Values_2() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // ---- I_Storage
  // Checks the field lists: given, not empty and of one length (xLinkError
  // ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT), each field of its
  // table (ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES); then builds the key
  // table's index, then the pointer table's. A failure of the second takes
  // the first away again. An open link stays as it is.
  void Create() override { Open(); }
  void Open() override;
  // Drops the key index, then the pointer index; the second drop runs
  // after a failed first, and the first failure goes on afterwards.
  void Close() override;
  bool get_IsOpen() const override;

  // ---- I_LinkEx
  ELinkKind get_Kind() const override { return kLink_PredicateLink; }
  smart_ptr<I_Table> get_Table(uint32_t side) const override;
  smart_ptr<I_Table> get_Owner() const override { return nullptr; }
  void put_Owner(I_Table*) override {}
  bool get_IsLinked(LinkPair const&) override { return false; }
  void LinkRecords(LinkPair const&) override {}
  void UnlinkRecords(uint32_t, I_Table*, ERecursionDirection) override {}
  void UnlinkRecords(LinkPair const&) override {}
  void DeleteLinkedRecords(uint32_t, I_Table*, bool, ERecursionDirection) override {}
  void DeleteAllLinkedRecords(I_Table*, bool, ERecursionDirection) override {}
  void UpdateLinkedRecords(uint32_t, I_Table*, bool, ERecursionDirection) override {}
  bool IsUpdateAllowedFor(I_Table*, uint32_t, ERecursionDirection) override { return false; }
  bool IsDeletionAllowedFor(I_Table*, uint32_t, ERecursionDirection) override { return false; }
  using Link2Ex_Imp::DeleteLinkedRecords;
  using Link2Ex_Imp::IsDeletionAllowedFor;
  using Link2Ex_Imp::IsUpdateAllowedFor;
  using Link2Ex_Imp::UpdateLinkedRecords;

  // ---- I_Link2
  uint16_t get_LeftType() const override { return kLinkSide_One; }
  uint16_t get_RightType() const override { return kLinkSide_Many; }
  uint32_t CountLinkedFrom1ToMany(uint32_t left) override;
  uint32_t CountLinkedFromManyTo1(uint32_t right) override;
  // The record becomes its table's current record; its fields' current
  // values are sought in the other table. Null for record 0, while closed,
  // and when a value is NULL.
  smart_ptr<I_RowSet> FindLinkedFrom1ToMany(uint32_t left) override;
  smart_ptr<I_RowSet> FindLinkedFromManyTo1(uint32_t right) override;
  smart_ptr<I_RowSet> FindAllLinkedInManyTable() override { return nullptr; }
  smart_ptr<I_RowSet> FindAllLinkedIn1Table() override { return nullptr; }

  // ---- Link2Ex_Imp
  void DoLinkRecords(LinkPair const&, bool, bool, bool) override {}
  uint32_t get_MaxLeftRecID() override { return 0xFFFFFFFFu; }
  uint32_t get_MaxRightRecID() override { return 0xFFFFFFFFu; }
  // The walk of the key index for the key table, of the pointer index for
  // the pointer table (when both are one table: side 1 the key index, else
  // the pointer index); null while closed and for any other table.
  smart_ptr<I_IndexIterator> MakeLinkIterator(I_Table* table, uint32_t side) override;

  // The compound indexes while open; null otherwise.
  smart_ptr<I_Index> get_KeyIndex() const;
  smart_ptr<I_Index> get_PointerIndex() const;

  // ---- Link_Imp
  void AddGoods(I_Unknown* goods) override { AddGoodsObject(goods); }
  void RemoveGoods(I_Unknown* goods) override { RemoveGoodsObject(goods); }

  // ---- I_Consumer: "RDB link 'name'".
  String get_ConsumerName() const override;

 protected:
  String const& RulesLinkName() const override { return get_LinkName(); }
  EOnDeletion RulesOnDelete() const override { return kOnDelete_Restrict; }
  EOnUpdate RulesOnUpdate() const override { return kOnUpdate_Restrict; }

 private:
  // The records of the other side's index whose tuple equals the current
  // values of record `recID` of `from`, which becomes its table's current
  // record.
  smart_ptr<I_Set> FindFrom(ValueSide const& from, ValueSide const& to, String const& toIndex,
                            I_Table* toTable, uint32_t recID);
  // Builds the side's index; its name.
  String MakeIndex(I_Table* table, ValueSide const& side);
  static void DropIndex(I_Table* table, String& name);
  static smart_ptr<I_Index> IndexNamed(I_Table* table, String const& name);

  I_Table* mKeyTable;      // not owning
  I_Table* mPointerTable;  // not owning
  // The indexes are known by name, as their tables list them.
  String mKeyIndexName;
  String mPointerIndexName;
  bool mOpen = false;
  // While the indexes exist the link keeps their tables and the database
  // the tables point back to, so that it can always drop them.
  std::vector<smart_ptr<I_Table>> mHeldTables;
  smart_ptr<I_Database> mHeldDatabase;
};

// A new temporary link for the SQL layer: its id is the database's next
// temporary link id, its name "_LNK_" and the id's digits (appended again
// while a table or link has the name). Unless the database is loading its
// schema the name is checked (xLinkError ERR_LINK_BAD_NAME,
// ERR_LINK_NAME_NOT_UNIQUE). The link is not open yet.
smart_ptr<Link_On_Values_2> MakeTemporaryLinkOnValues(I_Database* database, I_Table* keyTable,
                                                      I_Table* pointerTable,
                                                      std::vector<smart_ptr<I_Field>> keys,
                                                      std::vector<smart_ptr<I_Field>> pointers);

}  // namespace tqr
