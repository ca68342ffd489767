// The relational links of the native engine ("RdbLink"): pointer fields of
// one table refer by equal values to key fields of another table (or of the
// same one), as a foreign key refers to a primary key. Link_On_Values joins
// one pair of fields and is a two-table link with the look-ups of I_Link2;
// Link_On_Values_N joins several pairs, as a compound foreign key does. Both
// store nothing of their own: the fields, their indexes and the tables carry
// the pairs (see ValueLinkRules).
//
// The key table is the left table (side 1) and the owner; the pointer table
// the right one (side 2). Every operation of the public faces takes the
// global engine lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/catalog/links/link2ex_imp.h"
#include "zkernel/catalog/links/link_consumer.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/catalog/value_links/value_link_rules.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

// What both link classes share, over their link base.
template <class Base>
class ValueLink_Imp : public UnknownJoined<Base, I_LinkOnValues, LinkConsumer, ForeignPlugin_imp>,
                      protected ValueLinkRules {
 public:
  // Key field i pairs with pointer field i; each list belongs to one table.
  ValueLink_Imp(I_Database* database, int32_t id, String name, std::vector<smart_ptr<I_Field>> keys,
                std::vector<smart_ptr<I_Field>> pointers, EOnDeletion onDelete, EOnUpdate onUpdate,
                bool registered, bool temporary);
  ~ValueLink_Imp() override = default;

  // ---- I_LinkOnValues
  uint32_t get_FieldCount() const override;
  smart_ptr<I_Field> get_KeyField(uint32_t position) const override;
  smart_ptr<I_Field> get_PtrField(uint32_t position) const override;

  // ---- I_LinkEx
  ELinkKind get_Kind() const override { return kLink_RdbLink; }
  bool get_IsSystem() const override;
  smart_ptr<I_Table> get_Table(uint32_t side) const override;
  smart_ptr<I_Table> get_Owner() const override;
  // Only the key table may own the link (xLinkError ERR_LINK_WRONG_OWNER).
  void put_Owner(I_Table* table) override;
  uint32_t get_Count() const override;
  bool get_IsLinked(LinkPair const& pair) override;
  void LinkRecords(LinkPair const& pair) override;
  void UnlinkRecords(uint32_t recID, I_Table* table, ERecursionDirection direction) override;
  void UnlinkRecords(LinkPair const& pair) override;
  void DeleteLinkedRecords(uint32_t recID, I_Table* table, bool onDeletion,
                           ERecursionDirection direction) override;
  void DeleteAllLinkedRecords(I_Table* table, bool onDeletion, ERecursionDirection direction) override;
  void UpdateLinkedRecords(uint32_t recID, I_Table* table, bool noCheck,
                           ERecursionDirection direction) override;
  bool IsUpdateAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) override;
  bool IsDeletionAllowedFor(I_Table* table, uint32_t recID, ERecursionDirection direction) override;
  // The faces the constraints use (I_ReferentialLink).
  using Base::DeleteLinkedRecords;
  using Base::IsDeletionAllowedFor;
  using Base::IsUpdateAllowedFor;
  using Base::UpdateLinkedRecords;

  // ---- the link's own operations
  void AddGoods(I_Unknown* goods) override { this->AddGoodsObject(goods); }
  void RemoveGoods(I_Unknown* goods) override { this->RemoveGoodsObject(goods); }
  // The new name goes to the key table and, when it is another one, to the
  // pointer table, then as the base reports it.
  void SetNameAndNotify(String const& name) override;
  // Enters the link in the lists of both its tables.
  void RegisterWithTables();

 protected:
  // ValueLinkRules.
  String const& RulesLinkName() const override { return this->get_LinkName(); }
  EOnDeletion RulesOnDelete() const override { return this->get_OnDelete(); }
  EOnUpdate RulesOnUpdate() const override { return this->get_OnUpdate(); }
  // xDBError ERR_DB_READ_ONLY when the pointer table's storage is read-only.
  void CheckLinkWritable() const override;
  void ChangePair(bool linking, uint32_t keyRecord, uint32_t pointerRecord,
                  std::function<void()> const& change) override;

  static smart_ptr<I_RowSet> AsRowSet(smart_ptr<I_Set> set);
  static smart_ptr<I_Table> Face(I_TableEx* table);

 private:
  bool mInTables = false;
};

// A link over one key field and one pointer field.
class Link_On_Values final : public ValueLink_Imp<Link2Ex_Imp> {
 public:
  Link_On_Values(I_Database* database, int32_t id, String name, smart_ptr<I_Field> key,
                 smart_ptr<I_Field> pointer, EOnDeletion onDelete, EOnUpdate onUpdate, bool registered,
                 bool temporary);
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // "RDB link 'name'".
  String get_ConsumerName() const override;

  // ---- I_Link2: a key record is the one side; a pointer record is on the
  // one side too when the pointer field is unique.
  uint16_t get_LeftType() const override { return kLinkSide_One; }
  uint16_t get_RightType() const override;
  uint32_t CountLinkedFrom1ToMany(uint32_t left) override;
  uint32_t CountLinkedFromManyTo1(uint32_t right) override;
  smart_ptr<I_RowSet> FindLinkedFrom1ToMany(uint32_t left) override;
  smart_ptr<I_RowSet> FindLinkedFromManyTo1(uint32_t right) override;
  // Every pointer record whose pointer is not NULL.
  smart_ptr<I_RowSet> FindAllLinkedInManyTable() override;
  // Every key record that some pointer record points at.
  smart_ptr<I_RowSet> FindAllLinkedIn1Table() override;

  // Copies the pairs of another link between the same key table (its left
  // table) and pointer table (its right one): each pointer record takes the
  // key of the first key record the other link links it to; records it
  // links to none keep their pointer. xLinkError ERR_LINK_CONVERT for a
  // missing link, ERR_LINK_CONVERT_DIFFERENT_TABLES for other tables.
  void CopyLinksFrom(I_Link* link) override;
  using Link2Ex_Imp::CopyLinksFrom;

  // A walk in key order: of the key field's index for the key table (in a
  // recursive link: for side 1), else of the pointer field's index; over
  // the table's record ids for an unindexed RecID field; otherwise null.
  smart_ptr<I_IndexIterator> MakeLinkIterator(I_Table* table, uint32_t side) override;

  // ---- Link2Ex_Imp
  void DoLinkRecords(LinkPair const& pair, bool checkLeft, bool checkRight, bool checkNotLinked) override;
  // A link on values keeps no pairs of its own to measure.
  uint32_t get_MaxLeftRecID() override { return 0xFFFFFFFFu; }
  uint32_t get_MaxRightRecID() override { return 0xFFFFFFFFu; }

 protected:
  // The base attributes, then 106 "LeftTable" and 107 "RightTable" (the key
  // and pointer tables' ids), 104 "LeftField" and 105 "RightField" (the
  // fields' ids).
  void StoreDefinition() override;
  // The base part; a static link then compares the stored tables and rules
  // with its own, and reports its name to its tables again.
  void LoadDefinition() override;
};

// A link over several pairs of key and pointer fields.
class Link_On_Values_N final : public ValueLink_Imp<Link_Imp> {
 public:
  Link_On_Values_N(I_Database* database, int32_t id, String name, std::vector<smart_ptr<I_Field>> keys,
                   std::vector<smart_ptr<I_Field>> pointers, EOnDeletion onDelete, EOnUpdate onUpdate,
                   bool registered, bool temporary);
  INTERFACE_ITEM const* GetInterfaceTable() const override;
  // "RDB_N link 'name'".
  String get_ConsumerName() const override;

  uint16_t get_BranchCount() const override { return 2; }
  bool get_IsBetween(I_Table const* a, I_Table const* b) const override;
  // A compound link counts no pairs and finds no set's partners at once:
  // 0 and null, as the walks of the link base (null) also answer. Callers
  // that must know whether it links anything ask FindAllLinked (see
  // LinkHasPairs), and go record by record through FindLinked.
  uint32_t get_Count() const override;
  // From a record of the key table `a` to the records pointing at it; from
  // a record of the pointer table to the key it names. The direction is not
  // looked at.
  uint32_t CountLinked(uint32_t recID, I_Table* a, I_Table* b, ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindLinked(uint32_t recID, I_Table* a, I_Table* b,
                                 ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                            ERecursionDirection direction) override;
  // From the key table `a`: the key records (no NULL part) that at least
  // one pointer record points at. With the pointer table as `a` or `b`: the
  // pointer records whose pointer has no NULL part. Otherwise null.
  smart_ptr<I_RowSet> FindAllLinked(I_Table* a, I_Table* b, ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindLinkedAsBitSet(smart_ptr<I_RowSet> set, I_Table* a, I_Table* b,
                                         ERecursionDirection direction) override;

  // The records of a side matching values are those of its table for
  // which the condition "field 1 = value 1 AND ... AND field n = value n"
  // holds (ResolveWhere), indexes serving where they can. A tuple that mixes
  // NULL and values finds nothing; one of NULLs is compared as such, and
  // the equality node finds nothing equal to NULL. A value of a type no
  // constant holds throws xFieldError ERR_FIELD_WRONG_TYPE.
  smart_ptr<I_Set> FindMatching(ValueSide const& target, ValueSide const& source,
                                ValueTuple const& values) const override;
  bool AnyMatching(ValueSide const& target, ValueSide const& source, ValueTuple const& values) const override;
  // By the condition "field 1 IS NOT NULL AND ...".
  smart_ptr<I_Set> FindNotNulls(ValueSide const& side) const override;

 private:
  // The records linked to `recID` of `a` (0: the current values of that
  // side's fields); null when none or for a table the link does not join.
  smart_ptr<I_Set> Linked(uint32_t recID, I_Table* a, I_Table* b) const;
};

extern template class ValueLink_Imp<Link2Ex_Imp>;
extern template class ValueLink_Imp<Link_Imp>;

}  // namespace tqr
