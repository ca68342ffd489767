#include "sql/runner/sort_mode.h"

#include <algorithm>

namespace tqr::sqltest {

void SortValues(SortMode mode, size_t columnCount, std::vector<std::string>& values) {
  switch (mode) {
    case SortMode::NoSort:
      return;
    case SortMode::ValueSort:
      std::sort(values.begin(), values.end());
      return;
    case SortMode::RowSort: {
      if (columnCount == 0 || values.size() % columnCount != 0) return;
      std::vector<std::vector<std::string>> rows;
      for (size_t at = 0; at < values.size(); at += columnCount)
        rows.emplace_back(std::make_move_iterator(values.begin() + at),
                          std::make_move_iterator(values.begin() + at + columnCount));
      std::sort(rows.begin(), rows.end());
      values.clear();
      for (auto& row : rows)
        for (auto& value : row) values.push_back(std::move(value));
      return;
    }
  }
}

}  // namespace tqr::sqltest
