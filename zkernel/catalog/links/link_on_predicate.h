// The link on a predicate ("PredicateLink", kind 4): a record of the left
// table and a record of the right table are linked when the predicate holds
// for the pair, or is NULL for it. The link stores no pairs and cannot be
// changed pair by pair: it answers which records of one table are linked to
// a record of the other by evaluating the predicate against every record of
// that other table, without an index, or against those its candidate link
// links. Counting, finding all linked records
// and the referential actions answer as for a link without pairs.
//
// The tables are back-pointers: the link must not outlive them (registered,
// it is held by both tables, which drop their links before they go).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zkernel/catalog/links/i_link_predicate.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/catalog/links/link_consumer.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

class Link_On_Predicate final : public UnknownJoined<Link2Ex_Imp, LinkConsumer, ForeignPlugin_imp> {
 public:
  // The tables are the predicate's.
  Link_On_Predicate(I_Database* database, int32_t id, String name, smart_ptr<I_LinkPredicate> predicate,
                    EOnDeletion onDelete, EOnUpdate onUpdate, bool registered, bool temporary);
  ~Link_On_Predicate() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Enters the link in the lists of both its tables.
  void RegisterWithTables();

  // ---- I_LinkEx
  ELinkKind get_Kind() const override { return kLink_PredicateLink; }
  smart_ptr<I_Table> get_Table(uint32_t side) const override;
  smart_ptr<I_Table> get_Owner() const override { return nullptr; }
  void put_Owner(I_Table*) override {}
  uint32_t get_Count() const override { return 0; }
  bool get_IsLinked(LinkPair const&) override { return false; }
  void LinkRecords(LinkPair const&) override {}
  void UnlinkRecords(uint32_t, I_Table*, ERecursionDirection) override {}
  void UnlinkRecords(LinkPair const&) override {}
  void DeleteLinkedRecords(uint32_t, I_Table*, bool, ERecursionDirection) override {}
  void DeleteAllLinkedRecords(I_Table*, bool, ERecursionDirection) override {}
  void UpdateLinkedRecords(uint32_t, I_Table*, bool, ERecursionDirection) override {}
  bool IsUpdateAllowedFor(I_Table*, uint32_t, ERecursionDirection) override { return false; }
  bool IsDeletionAllowedFor(I_Table*, uint32_t, ERecursionDirection) override { return false; }
  using Link_Imp::DeleteLinkedRecords;
  using Link_Imp::IsDeletionAllowedFor;
  using Link_Imp::IsUpdateAllowedFor;
  using Link_Imp::UpdateLinkedRecords;

  // ---- I_Link2
  uint16_t get_LeftType() const override { return kLinkSide_Many; }
  uint16_t get_RightType() const override { return kLinkSide_Many; }
  uint32_t CountLinkedFrom1ToMany(uint32_t) override { return 0; }
  uint32_t CountLinkedFromManyTo1(uint32_t) override { return 0; }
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

  // ---- I_Consumer
  String get_ConsumerName() const override;

  I_LinkPredicate* get_Predicate() const { return mPredicate.get(); }
  // A link between the same two tables, in the same order, that links at
  // least every pair the predicate holds for: only the records it links are
  // told, instead of every record of the other table.
  void put_Candidates(smart_ptr<I_Link2> candidates) { mCandidates = std::move(candidates); }

 private:
  // The records of `scanned` linked to record `recID` of the other table;
  // `side` is the place of the scanned table's record in the pair.
  smart_ptr<I_RowSet> FindByPredicate(uint32_t recID, I_Table* scanned, std::size_t side);

  I_Table* mLeft;
  I_Table* mRight;
  smart_ptr<I_LinkPredicate> mPredicate;
  smart_ptr<I_Link2> mCandidates;
  bool mInTables = false;
};

// A link's condition as an expression node over its two tables: the node's
// field references are bound at the positions of a joined row, 1 for the
// left table and 2 for the right one, and a pair of records is evaluated as
// that row. The node is the predicate's own: one pair at a time, under the
// engine lock the link holds.
class ENodeLinkPredicate final : public UnknownImpl<I_LinkPredicate> {
 public:
  // The tables are back-pointers, as for any link predicate.
  ENodeLinkPredicate(I_Table* left, I_Table* right, smart_ptr<I_ENode> node);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_Table* get_LeftTable() const override { return mLeft; }
  I_Table* get_RightTable() const override { return mRight; }
  std::optional<bool> Evaluate(LinkPair const& pair) override;

  I_ENode* get_Node() const { return mNode.get(); }
  // The schema objects the condition uses; its link consumes them.
  std::vector<smart_ptr<I_Unknown>> const& get_Goods() const { return mGoods; }
  void put_Goods(std::vector<smart_ptr<I_Unknown>> goods) { mGoods = std::move(goods); }

  // The predicate of a node bound at join positions 1 and 2; null when the
  // node does not read a field of each of the two positions.
  static smart_ptr<ENodeLinkPredicate> FromNode(smart_ptr<I_ENode> node);

 private:
  I_Table* mLeft;
  I_Table* mRight;
  smart_ptr<I_ENode> mNode;
  std::vector<smart_ptr<I_Unknown>> mGoods;
};

// Compiles an SQL condition over the two tables into a link predicate.
// Names resolve in the left table first; a qualifier names a table by its
// alias, or by its name when it has none. When the two tables are one, two
// different aliases are needed (else xMethodError
// ERR_METHOD_WRONG_PARAM_VALUE). A text that does not compile throws
// xMethodError ERR_METHOD_BAD_EXPRESSION; errors of binding names pass on.
smart_ptr<ENodeLinkPredicate> CompileLinkPredicate(I_Table& left, I_Table& right, String const& text,
                                                   String const& leftAlias = String(),
                                                   String const& rightAlias = String());

// A new temporary link on the predicate for the SQL layer, neither entered
// in its tables' lists nor stored, with the rules Restrict: its id is the
// database's next temporary link id, its name "_LNK_" and the id's digits
// (appended again while a table or link has the name). Unless the database
// is loading its schema the name is checked (xLinkError ERR_LINK_BAD_NAME,
// ERR_LINK_NAME_NOT_UNIQUE).
smart_ptr<Link_On_Predicate> MakeTemporaryLinkOnPredicate(I_Database* database,
                                                          smart_ptr<I_LinkPredicate> predicate);

// The factory's constructor of links on a predicate: the definition's
// predicate must answer I_LinkPredicate or be an expression node over the
// two tables (ENodeLinkPredicate::FromNode).
smart_ptr<I_Link> ConstructLinkOnPredicate(LinkOnPredicateDefinition const& definition);

}  // namespace tqr
