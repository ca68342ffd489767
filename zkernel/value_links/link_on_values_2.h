// A temporary link that only finds: the SQL layer joins or navigates two
// tables by several columns through it. A record of either table is linked
// to the records of the other whose fields hold the same values, pair by
// pair, as a link on values finds them; the link stores nothing, changes
// nothing, refuses every change of records and answers as a link on a
// predicate (kind 4). It finds only while open (between Create or Open and
// Close), after its field lists have been checked.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/links/link2ex_imp.h"
#include "zkernel/links/link_consumer.h"
#include "zkernel/value_links/value_link_rules.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

class Link_On_Values_2 final : public UnknownJoined<Link2Ex_Imp, LinkConsumer, ForeignPlugin_imp>,
                               private ValueLinkRules {
 public:
  // The rules are Restrict; the link is neither registered nor stored.
  Link_On_Values_2(I_Database* database, int32_t id, String name, I_Table* keyTable, I_Table* pointerTable,
                   std::vector<smart_ptr<I_Field>> keys, std::vector<smart_ptr<I_Field>> pointers,
                   bool temporary);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // ---- I_Storage
  // Checks the field lists: given, not empty and of one length (xLinkError
  // ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT), each field of its
  // table (ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES).
  void Create() override { Open(); }
  void Open() override;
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
  smart_ptr<I_Set> FindFrom(ValueSide const& from, ValueSide const& to, uint32_t recID);

  I_Table* mKeyTable;      // not owning
  I_Table* mPointerTable;  // not owning
  bool mOpen = false;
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
