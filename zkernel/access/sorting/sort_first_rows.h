// A sort whose caller keeps only its first rows (ORDER BY ... LIMIT): while
// the scope stands, the next table sorter on the thread may list only the
// first `count` rows of its full order, the very rows and ties the whole sort
// would put there. The sorter takes the count when it starts, so a sort that
// runs inside it (a calculated field read while sorting) sorts in full.
#pragma once

#include <cstdint>

namespace tqr {

class StSortFirstRows {
 public:
  // 0: every row.
  explicit StSortFirstRows(uint64_t count);
  ~StSortFirstRows();
  StSortFirstRows(StSortFirstRows const&) = delete;
  StSortFirstRows& operator=(StSortFirstRows const&) = delete;

 private:
  uint64_t mSaved;
};

// The count of the scope, cleared for the sorts after it; 0 when none.
uint64_t TakeSortFirstRows();

}  // namespace tqr
