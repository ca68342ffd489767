// The cursor of a native SQL result (interface id 303). It is a table: its
// fields are the result's columns and its records the result's rows, read
// through the I_Table operations and the table operations below, which the
// cursor passes to its result table. On top it keeps a row position counted
// the way ODBC clients count (0 before the first row, one past the last after
// the end), apart from the result table's current record; a policy that
// refuses changes (xCursorError ERR_CURSOR_READONLY); and the tables and
// cursors its result depends on. The kernel implements it; every operation
// takes the global engine lock unless it says otherwise.
#pragma once

#include <cstdint>

#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/i_set.h"

namespace tqr::zsql {

class I_Cursor : public I_Table {
 public:
  static constexpr uint32_t kInterfaceId = 303;
  // ---- the result table's reading and moving (0, false or null without one)
  // By name, as the result table compares its field names.
  virtual smart_ptr<I_Field> get_FieldByName(const String& name) const = 0;
  virtual uint32_t get_RecordCount() const = 0;
  // The current record of the result table; 0 when none.
  virtual uint32_t get_RecID() const = 0;
  virtual bool put_RecID(uint32_t record) = 0;
  virtual bool LastRecord() = 0;
  virtual bool PrevRecord() = 0;
  // True without rows or past the last row of the ODBC walk.
  virtual bool get_EOF() const = 0;
  // True before the first row of the ODBC walk.
  virtual bool get_BOF() const = 0;
  // The native database the cursor's SQL database runs on; null once the
  // cursor is closed.
  virtual smart_ptr<I_Database> get_Database() const = 0;

  // ---- changes through the cursor: each refused one throws xCursorError
  // ERR_CURSOR_READONLY with the cursor number. Truncate is always refused.
  virtual void UpdateRecord() = 0;
  virtual void DeleteRecord() = 0;
  // A null set stands for every record.
  virtual void UpdateAllRecords(smart_ptr<I_Set> records) = 0;
  virtual void DeleteAllRecords(smart_ptr<I_Set> records) = 0;
  virtual void Truncate() = 0;
  // Text from the location into the result table through the importer of
  // the format, at most maxRecords records (0: no limit). The first form
  // collects the warnings and outputs in its result, with the count.
  virtual smart_ptr<ImportResult> Import(uint16_t options, uint32_t format, smart_ptr<I_Location> location,
                                         smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) = 0;
  virtual uint32_t Import(uint32_t format, smart_ptr<I_Location> location,
                          smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) = 0;
  // The rows to a new file at the location through the exporter of the
  // format; the number written.
  virtual uint32_t Export(uint32_t format, smart_ptr<I_Location> location,
                          smart_ptr<I_PropertyContainer> properties) = 0;

  // ---- the cursor's own
  // Whether the cursor refuses changes of its records.
  virtual bool get_IsReadOnly() = 0;
  // False for every cursor: what a cursor allows is told by its refusals.
  virtual bool CanInsert() const = 0;
  virtual bool CanUpdate() const = 0;
  virtual bool CanDelete() const = 0;
  // The tables behind the result: those of a join, else 1. Names count from
  // 1; another index throws xExternalError ERR_EXTERNAL_INVALID_PARAMETER.
  virtual uint32_t get_OriginalTablesCount() const = 0;
  virtual String get_OriginalTableName(uint32_t index) const = 0;
  // The error code the last Prepare or Execute kept; 0 when none.
  virtual int32_t get_Error() const = 0;
  // The result table with a new reference; null when the cursor has none.
  virtual smart_ptr<I_Table> get_Table() const = 0;
  // Shows another table; the locks move with it.
  virtual void put_Table(smart_ptr<I_Table> table) = 0;
  // The SQL text that built the cursor.
  virtual const String& get_Query() const = 0;
  // The ODBC walk: each answers whether a row became current.
  virtual bool FirstRecord_ODBC() = 0;
  virtual bool LastRecord_ODBC() = 0;
  virtual bool NextRecord_ODBC() = 0;
  virtual bool PrevRecord_ODBC() = 0;
  // Parses a text to run later; answers the kept error code.
  virtual int32_t Prepare(const String& text) = 0;
  // Builds the result again; answers the kept error code.
  virtual int32_t Execute() = 0;
  // The place of the current row in the result.
  virtual uint32_t get_Position() const = 0;
  virtual bool put_Position(uint32_t position) = 0;
  // The cursor takes over the table or cursor the result depends on, and
  // drops (or releases) it when it closes.
  virtual void put_OwnsTable(smart_ptr<I_Table> table) = 0;
  virtual void put_OwnsCursor(smart_ptr<I_Cursor> cursor) = 0;
  // The current row leaves the result (not its table), with its lock.
  virtual void DropRecord() = 0;
  virtual void ReduceSelection() = 0;
  // The records of a result over one table, in result order; null otherwise.
  virtual smart_ptr<ArraySet> ToArraySet() const = 0;
};

}  // namespace tqr::zsql
