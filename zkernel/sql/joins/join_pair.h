// The steps a join of several tables is handed to the kernel as. Each step
// names two operands (an alias with the records of its table that take
// part), the link whose linked records make a match (none for a cross
// join), the kind of join and, for a link from a table to itself, the way
// the link is followed.
//
// The join code keeps two marks on an alias (TableOrAlias): its attached
// node is the alias's own restriction (the part of an ON condition that
// reads that alias alone, attached by the SQL layer), and a non-zero
// position marks it as joined once an outer step has consumed it, so that
// the records its restriction removed are added back once only. Building a
// JoinOperand clears the mark.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/joins/join_key.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

enum EJoinType : int32_t {
  kJoin_LeftOuter = 0,
  kJoin_RightOuter = 1,
  kJoin_FullOuter = 2,
  kJoin_Inner = 3,
  kJoin_Cross = 4,
  // Both operands are already joined: the link only removes rows.
  kJoin_Filter = 5,
};

bool IsOuterJoin(EJoinType type);
// LEFT and RIGHT exchanged, the other kinds as they are.
EJoinType MirrorJoinType(EJoinType type);
ERecursionDirection FlipDirection(ERecursionDirection direction);

// The marks described above.
bool IsMarkedJoined(TableOrAlias const& alias);
void MarkJoined(TableOrAlias& alias);
bool HasRestriction(TableOrAlias const& alias);

// Which records of an alias may take part in a match of an outer step: the
// part of its ON condition that reads one table alone, where that table is
// not one the step may narrow beforehand (a table joined by an earlier
// step, or one its own joins in parentheses may NULL-extend). A row whose
// record of the alias fails it matches nothing: on the preserved side it is
// NULL-extended, on the other it is left out.
struct MatchRestriction {
  smart_ptr<TableOrAlias> mAlias;
  smart_ptr<I_RowSet> mRecords;
  // The condition holds for the NULL record of an outer join.
  bool mNullPasses = false;

  bool Admits(uint32_t record) const {
    return record == 0 ? mNullPasses : (mRecords && mRecords->Include(record));
  }
};

struct JoinPair {
  JoinPair(JoinOperand first, JoinOperand second, smart_ptr<I_Link> link, EJoinType type,
           ERecursionDirection direction);
  // A copy of `other` of the given type; with keepOrder false the operands
  // change places (the caller flips what else must change).
  JoinPair(JoinPair const& other, bool keepOrder, EJoinType type);
  JoinPair(JoinPair&&) noexcept = default;
  JoinPair& operator=(JoinPair&&) noexcept = default;

  // The operands exchanged, the direction flipped, LEFT and RIGHT mirrored.
  void Exchange();

  // "[a] INNER JOIN [b] ON [link]": the alias names (the table's name for an
  // alias without one), the kind, the link's name when there is a link,
  // else the key's fields when there is a key.
  String BuildExplainString() const;

  JoinOperand mFirst;
  JoinOperand mSecond;
  smart_ptr<I_Link> mLink;
  EJoinType mType;
  bool mPlaced = false;
  ERecursionDirection mDirection;
  // The ON equality whose field index finds the matches where there is no
  // link, or none (join_key.h).
  std::shared_ptr<JoinKey const> mKey;
  // An outer step's conditions on single tables of its sides.
  std::vector<MatchRestriction> mRestrictions;
  // An inner step's ON conditions that neither its link nor one table's
  // records tell, for a chain with an outer step: they must hold on each
  // row the step makes (aliases and records, column by column), since a
  // later outer step would NULL-extend the rows they would remove.
  std::function<bool(std::vector<smart_ptr<TableOrAlias>> const&, uint32_t const*)> mRowCondition;
};

using JoinPairs = std::vector<JoinPair>;

}  // namespace tqr
