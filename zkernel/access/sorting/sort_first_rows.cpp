#include "zkernel/access/sorting/sort_first_rows.h"

namespace tqr {

namespace {
thread_local uint64_t tSortFirstRows = 0;
}  // namespace

StSortFirstRows::StSortFirstRows(uint64_t count) : mSaved(tSortFirstRows) {
  tSortFirstRows = count;
}

StSortFirstRows::~StSortFirstRows() {
  tSortFirstRows = mSaved;
}

uint64_t TakeSortFirstRows() {
  const uint64_t count = tSortFirstRows;
  tSortFirstRows = 0;
  return count;
}

}  // namespace tqr
