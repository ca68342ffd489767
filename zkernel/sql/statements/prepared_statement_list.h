// The statements that PREPARE keeps under a name in an SQL environment,
// found by name as the environment's database compares its identifiers: by
// code units, or without regard to case. They are indexed by the name's
// case folding, which two names equal either way share, and within one
// folding they keep the order they were added in, so a look-up, an addition
// and a removal take the same time however many there are.
//
// A block lends its list to each of its statements for the run, without a
// copy (SqlEnvironment::StPreparedStatementsLent); while it is lent, each
// change is noted, so that a statement that fails hands the list back as it
// was lent (one that LEAVE, ITERATE or a bare RETURN leaves keeps its
// changes: a jump is no failure). Lendings nest as blocks do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zkernel/sql/statements/i_sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class PreparedStatementList {
 public:
  // The first statement added under the name; null for none.
  smart_ptr<I_SqlNode> Find(String const& name, bool caseInsensitive) const;
  void Add(String name, smart_ptr<I_SqlNode> statement);
  // Removes the first statement added under the name; false for none.
  bool Remove(String const& name, bool caseInsensitive);

  // No statement is kept and no change of a lending noted.
  bool IsEmpty() const { return mByFolding.empty() && mChanges.empty(); }

  // Where the changes of a new lending start.
  size_t BeginLending();
  // Ends the lending begun at `mark`: unless `keep`, its changes are undone.
  void EndLending(size_t mark, bool keep);

 private:
  struct Entry {
    String name;
    smart_ptr<I_SqlNode> statement;
  };
  // An entry added at a position of its folding's list, or one removed
  // from it.
  struct Change {
    std::u16string folding;
    size_t position = 0;
    std::optional<Entry> removed;
  };
  using Entries = std::vector<Entry>;

  // The first of the entries with the name; -1 for none.
  static size_t PositionIn(Entries const& entries, String const& name, bool caseInsensitive);

  std::unordered_map<std::u16string, Entries> mByFolding;
  std::vector<Change> mChanges;
  uint32_t mLendings = 0;
};

}  // namespace tqr::zsql
