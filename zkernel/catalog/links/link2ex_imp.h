// The base of every link between two tables. It gives the operations of
// I_LinkEx that only depend on the tables (count, find, find all, find as a
// set, the walks over a recursive link) once, in terms of the few
// primitives each kind of link supplies through I_Link2: counting and
// finding the records linked to one record in either direction, and finding
// every linked record of a side.
//
// Walks over a recursive link keep the records they have reached, so that a
// walk over pairs that run in a circle ends like any other.
#pragma once

#include <cstdint>

#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/links/link_imp.h"

namespace tqr {

class Link2Ex_Imp : public UnknownJoined<Link_Imp, I_Link2> {
 public:
  Link2Ex_Imp(I_Database* database, int32_t id, String name, EOnDeletion onDelete, EOnUpdate onUpdate,
              bool registered, bool temporary);
  ~Link2Ex_Imp() override = default;

  // ---- I_LinkEx given from the tables
  uint16_t get_BranchCount() const override { return 2; }
  bool get_IsBetween(I_Table const* a, I_Table const* b) const override;
  uint32_t CountLinked(uint32_t recID, I_Table* a, I_Table* b, ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindLinked(uint32_t recID, I_Table* a, I_Table* b,
                                 ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                            ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindAllLinked(I_Table* a, I_Table* b, ERecursionDirection direction) override;
  smart_ptr<I_RowSet> FindLinkedAsBitSet(smart_ptr<I_RowSet> set, I_Table* a, I_Table* b,
                                         ERecursionDirection direction) override;
  // The walks of I_LinkEx accept only the left table of a recursive link.
  smart_ptr<I_RowSet> FindAncestors(smart_ptr<I_RowSet> set, I_Table* table, uint32_t level,
                                    bool onlyThatLevel, bool includeStart) override;
  smart_ptr<I_RowSet> FindAncestors(uint32_t recID, I_Table* table, uint32_t level, bool onlyThatLevel,
                                    bool includeStart) override;
  smart_ptr<I_RowSet> FindBrothers(smart_ptr<I_RowSet> set, I_Table* table, uint32_t level,
                                   bool onlyThatLevel, bool includeStart) override;
  smart_ptr<I_RowSet> FindBrothers(uint32_t recID, I_Table* table, uint32_t level, bool onlyThatLevel,
                                   bool includeStart) override;
  smart_ptr<I_RowSet> FindDescendants(smart_ptr<I_RowSet> set, I_Table* table, uint32_t level,
                                      bool onlyThatLevel, bool includeStart) override;
  smart_ptr<I_RowSet> FindDescendants(uint32_t recID, I_Table* table, uint32_t level, bool onlyThatLevel,
                                      bool includeStart) override;

  // ---- I_Link2
  bool get_IsRecursive() const override;
  void LinkRecords2(uint32_t left, uint32_t right) override;
  void UnlinkRecords2(uint32_t left, uint32_t right) override;
  void LinkRecords_RecToSet(uint32_t left, smart_ptr<I_RowSet> rights) override;
  void LinkRecords_SetToRec(smart_ptr<I_RowSet> lefts, uint32_t right) override;
  smart_ptr<I_RowSet> FindAncestors(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                    bool includeStart) override;
  smart_ptr<I_RowSet> FindAncestors(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                    bool includeStart) override;
  smart_ptr<I_RowSet> FindBrothers(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                   bool includeStart) override;
  smart_ptr<I_RowSet> FindBrothers(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                   bool includeStart) override;
  smart_ptr<I_RowSet> FindDescendants(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                      bool includeStart) override;
  smart_ptr<I_RowSet> FindDescendants(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                      bool includeStart) override;
  void CopyLinksFrom(I_Link* first, I_Link* second) override;
  void CopyLinksFrom(I_Link* link) override;
  void CopyLinksTo(I_Link* first, I_Link* second) override;
  ELinkDirection GetDirection(I_Table const* a, I_Table const* b) const override;
  smart_ptr<I_Table> get_OppositeTable(I_Table const* table) const override;

  // ---- Link_Imp
  // A registered link reports the rename to its tables first.
  void SetNameAndNotify(String const& name) override;

  // ---- the two-table link's own operations
  // An iterator over the values that pair the table's records (side 1 or 2
  // of a recursive link); null for a link that pairs by record id.
  virtual smart_ptr<I_IndexIterator> MakeLinkIterator(I_Table* table, uint32_t side);
  // Links the pair; the flags ask that the left (right) record exist and
  // that the pair be not linked yet.
  virtual void DoLinkRecords(LinkPair const& pair, bool checkLeft, bool checkRight, bool checkNotLinked) = 0;
  // Links the left record to every record of the set, in the set's order.
  virtual void DoLinkRecordToSet(uint32_t left, smart_ptr<I_RowSet> rights, bool checkLeft, bool checkRight,
                                 bool checkNotLinked);
  // The largest record id that a pair holds on each side.
  virtual uint32_t get_MaxLeftRecID() = 0;
  virtual uint32_t get_MaxRightRecID() = 0;

  // Walks that also report levels, for recursive queries and joins over the
  // link; the caller holds the engine lock. For every generation taken, each
  // record appends (level, record id) to `pairs` (made on first use) and the
  // start record to `starts` when one is given. With `includeStart`, the
  // start record is reported as (start, start).
  void FindDescendantsWithLevels(uint32_t recID, uint32_t level, bool onlyThatLevel, bool includeStart,
                                 smart_ptr<I_RowSet>& pairs, ArraySet* starts);
  void FindAncestorsWithLevels(uint32_t recID, uint32_t level, bool onlyThatLevel, bool includeStart,
                               smart_ptr<I_RowSet>& pairs, ArraySet* starts);
  // Brothers by degree: for each degree d up to `level` (only `level` with
  // `onlyThatLevel`), the records whose closest common ancestor with the
  // record is d generations up, reported with level d.
  void FindBrothersWithLevels(uint32_t recID, uint32_t level, bool onlyThatLevel, bool includeStart,
                              smart_ptr<I_RowSet>& pairs, ArraySet* starts);

  // Compares the stored definition (owner, tables, rules) with the link;
  // the caller holds the engine lock.
  void CheckTwoTableDefinition() const;

 protected:
  // The children (parents) of a set: the union of the records linked from
  // (to) each of its records; null when there are none.
  smart_ptr<I_RowSet> Children(smart_ptr<I_RowSet> const& set);
  smart_ptr<I_RowSet> Parents(smart_ptr<I_RowSet> const& set);

 private:
  enum class Step { kUp, kDown };
  // Throws ERR_LINK_MUST_BE_RECURSIVE unless both sides are one table (and,
  // when given, `table` is that table).
  void CheckRecursive(I_Table const* table, bool withTable) const;
  smart_ptr<I_RowSet> StepOf(Step step, smart_ptr<I_RowSet> const& set);
  smart_ptr<I_RowSet> Walk(uint32_t recID, Step step, uint32_t level, bool onlyThatLevel, bool includeStart);
  smart_ptr<I_RowSet> WalkWithLevels(uint32_t recID, Step step, uint32_t level, bool onlyThatLevel,
                                     bool includeStart, smart_ptr<I_RowSet>& pairs, ArraySet* starts);
  smart_ptr<I_RowSet> BrothersOf(uint32_t recID, uint32_t level, bool onlyThatLevel, bool includeStart);
  template <class RecordForm>
  smart_ptr<I_RowSet> ForEachOfSet(smart_ptr<I_RowSet> const& set, RecordForm form);
};

}  // namespace tqr
