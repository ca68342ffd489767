// The face of a link between two tables. Whatever the real types of its
// sides, "From1ToMany" goes from a left record to the right records linked
// to it, "FromManyTo1" from a right record to its left records, "InManyTable"
// names the right table and "In1Table" the left one. In a link whose two
// sides are one table (a recursive link) the left side is the parent side.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {

// Side types of a two-table link.
enum ELinkSideType : uint16_t { kLinkSide_Many = 0, kLinkSide_One = 1 };

// What GetDirection answers for a pair of tables (a, b).
enum ELinkDirection : uint32_t {
  kLinkDirection_LeftToRight = 1,
  kLinkDirection_RightToLeft = 2,
  kLinkDirection_Recursive = 4,
  kLinkDirection_None = 5
};

class I_Link2 : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Link2;

  virtual uint16_t get_LeftType() const = 0;
  virtual uint16_t get_RightType() const = 0;
  // True when the two sides are one table.
  virtual bool get_IsRecursive() const = 0;

  virtual void LinkRecords2(uint32_t left, uint32_t right) = 0;
  virtual void UnlinkRecords2(uint32_t left, uint32_t right) = 0;
  virtual void LinkRecords_RecToSet(uint32_t left, smart_ptr<I_RowSet> rights) = 0;
  virtual void LinkRecords_SetToRec(smart_ptr<I_RowSet> lefts, uint32_t right) = 0;

  virtual uint32_t CountLinkedFrom1ToMany(uint32_t left) = 0;
  virtual uint32_t CountLinkedFromManyTo1(uint32_t right) = 0;
  virtual smart_ptr<I_RowSet> FindLinkedFrom1ToMany(uint32_t left) = 0;
  virtual smart_ptr<I_RowSet> FindLinkedFromManyTo1(uint32_t right) = 0;
  virtual smart_ptr<I_RowSet> FindAllLinkedInManyTable() = 0;
  virtual smart_ptr<I_RowSet> FindAllLinkedIn1Table() = 0;

  // Walks over a recursive link (see I_LinkEx); other links refuse them.
  virtual smart_ptr<I_RowSet> FindAncestors(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                            bool includeStart) = 0;
  virtual smart_ptr<I_RowSet> FindAncestors(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                            bool includeStart) = 0;
  virtual smart_ptr<I_RowSet> FindBrothers(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                           bool includeStart) = 0;
  virtual smart_ptr<I_RowSet> FindBrothers(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                           bool includeStart) = 0;
  virtual smart_ptr<I_RowSet> FindDescendants(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                              bool includeStart) = 0;
  virtual smart_ptr<I_RowSet> FindDescendants(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                              bool includeStart) = 0;

  // Copies the pairs of other links into this one, or of this one into a
  // pair of links through a middle table.
  virtual void CopyLinksFrom(I_Link* first, I_Link* second) = 0;
  virtual void CopyLinksFrom(I_Link* link) = 0;
  virtual void CopyLinksTo(I_Link* first, I_Link* second) = 0;

  virtual ELinkDirection GetDirection(I_Table const* a, I_Table const* b) const = 0;
  // The table on the other side (a new reference); null for a table the
  // link does not join.
  virtual smart_ptr<I_Table> get_OppositeTable(I_Table const* table) const = 0;

 protected:
  I_Link2() = default;
  ~I_Link2() override = default;
};

}  // namespace tqr
