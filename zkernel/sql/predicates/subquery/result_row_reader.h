// The rows of a subquery's result cursor, read one after another into cells
// that follow the row. A result whose columns all show number columns of one
// stored table, as they stand, is read through those columns by the base
// record ids of its rows: the same items a load of each row would read,
// without what a load checks and keeps beside them, which is settled once
// for the whole result. Any other result is read through the cursor's rows.
//
// The reader serves one run of the subquery: nothing may change the result's
// table, its base or the schema while it reads.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
class I_FieldEx;
}

namespace tqr::zsql {

class ResultRowReader {
 public:
  // `cursor` outlives the reader.
  explicit ResultRowReader(I_Cursor& cursor);

  // Moves to the first row, or to the next; false past the last.
  bool First();
  bool Next();
  // The current row's cells, one for each column.
  std::vector<smart_ptr<I_Value>> const& get_Cells();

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
  // The result that holds the faces' columns.
  smart_ptr<I_Table> mTable;
  std::vector<smart_ptr<I_Value>> mCells;
  bool mCellsRead = false;
};

}  // namespace tqr::zsql
