// The rows of a subquery's result cursor, read one after another into cells
// that follow the row. A result whose columns all show number columns of one
// stored table, as they stand, is read through those columns by the base
// record ids of its rows: the same items a load of each row would read,
// without what a load checks and keeps beside them, which is settled once
// for the whole result. Any other result is read through the cursor's rows.
//
// The reader serves one run of the subquery: nothing may change the result's
// table, its base or the schema while it reads.
//
// A result of one column of whole numbers read so can also be searched for
// a whole number without a cell made for any row (SearchWholeNumbers).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zkernel/sql/aggregates/column_scan.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class I_FieldEx;
}

namespace tqr::zsql {

// The value types of whole numbers, from BYTE to ULLONG.
bool IsWholeNumberType(uint32_t type);

class ResultRowReader {
 public:
  // `cursor` outlives the reader.
  explicit ResultRowReader(I_Cursor& cursor);

  // Moves to the first row, or to the next; false past the last.
  bool First();
  bool Next();
  // The current row's cells, one for each column.
  std::vector<smart_ptr<I_Value>> const& get_Cells();

  // What a search of the rows met: a deciding row, and NULL cells before it.
  struct WholeNumberSearch {
    bool mDecided = false;
    bool mSawNull = false;
  };
  // Goes through the rows of a one-column result of stored whole numbers,
  // each cell's item compared with `probe` exactly, until a cell whose order
  // against the probe (the probe less, equal or greater: 0, 1, 2) `decides`;
  // the rows' order is not kept. Nothing for any other result, whose rows
  // First and Next go through.
  std::optional<WholeNumberSearch> SearchWholeNumbers(__int128 probe, std::array<bool, 3> const& decides);

 private:
  bool ReadsByRecord(I_Cursor& cursor);

  I_Cursor& mCursor;
  uint16_t mColumns;
  // The result's columns where its cells follow the cursor's row; null for
  // a BLOB-like one, whose data is copied at each row.
  std::vector<smart_ptr<I_Field>> mFields;
  // Read by record: the faces of the columns, the rows' base record ids.
  std::vector<I_FieldEx*> mFaces;
  smart_ptr<I_SetIterator> mRecords;
  smart_ptr<I_Set> mRecordSet;
  // The one column's items where they are whole numbers.
  std::optional<DirectColumn> mWholeNumbers;
  // The result that holds the faces' columns.
  smart_ptr<I_Table> mTable;
  std::vector<smart_ptr<I_Value>> mCells;
  bool mCellsRead = false;
};

}  // namespace tqr::zsql
