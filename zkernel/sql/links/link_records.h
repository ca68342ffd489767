// LINK RECORDS and UNLINK RECORDS: pairs of records made or undone through a
// link, pairwise, each with each, or (UNLINK without a second list) all that
// the records of the first list are linked to. The link is the one USING
// names, else the one link between the two tables; UNLINK without a second
// table goes through every link of the first table. Pairs are written in
// the link's own order (its left table's record first), whichever table the
// statement names first. The affected count is the number of pairs made or
// undone; the schema does not change.
//
// LINK first checks that every record of both lists exists (the left list's
// first), so that a missing one refuses the statement before anything is
// linked. LAST, as
// the first item of a LINK list, is the last record added to that list's
// table; anywhere else it is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/changes/link_record_list.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

class Node_LinkRecords final : public SqlNode {
 public:
  struct Request {
    String mLinkName;
    String mFirstTable;
    String mSecondTable;
    smart_ptr<Node_Link_ListOfRecords> mFirst;
    smart_ptr<Node_Link_ListOfRecords> mSecond;
    bool mEach = false;
    // LINK RECORDS; else UNLINK RECORDS.
    bool mLink = true;
    // IF NOT EXISTS of LINK, IF EXISTS of UNLINK.
    bool mIfExists = false;
    // A LAST the statement cannot take.
    bool mMisplacedLast = false;
  };

  explicit Node_LinkRecords(Request request) : mRequest(std::move(request)) {}

  smart_ptr<I_Node> Clone() const override;
  // "LinkRecords", the names, both lists and the flags.
  void Print(I_OStream& stream) override;
  // The lists, the tables (ERR_TABLE_NOT_FOUND), a writable database
  // (ERR_DB_READ_ONLY) and the link (ERR_LINK_NOT_FOUND,
  // ERR_LINK_WRONG_TABLE, ERR_LINK_TABLES_NOT_LINKED, ERR_LINK_LINKS_AMBIGUITY).
  void PreprocessSql(SqlEnvironment& environment) override;
  // Lists of the wrong lengths: ERR_TOO_FEW_VALUES, ERR_TOO_MUCH_VALUES.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  void LinkPairs(SqlEnvironment& environment, Node_Explain* explain);
  using Ids = std::vector<uint32_t>;

  // Undoes every pair of each record of `ids` (of the first table) in the link.
  uint32_t UnlinkAllOf(I_Link& link, Ids const& ids) const;
  uint32_t LinkOrUnlink(I_LinkEx& link, Ids first, Ids second) const;

  Request mRequest;
  smart_ptr<I_Link> mUsedLink;
  smart_ptr<I_Table> mFirst;
  smart_ptr<I_Table> mSecond;
};

// The walker's builder; names in UTF-8, an empty link name for no USING.
smart_ptr<I_SqlNode> CreateNode_LinkRecords(bool link, std::string const& linkName,
                                            std::string const& firstTable, std::string const& secondTable,
                                            smart_ptr<Node_Link_ListOfRecords> first,
                                            smart_ptr<Node_Link_ListOfRecords> second, bool each,
                                            bool ifExists, bool misplacedLast);

}  // namespace tqr::zsql
