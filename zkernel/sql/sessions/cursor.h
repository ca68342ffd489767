// The cursor through which every query result of the native engine is read.
// It shows a result table (any kernel table: a stored table, an indirect
// table over one, a join result, rows in memory), passing reading, moving and
// field access to it, and adds what a result set needs:
//   - a number taken from its SQL database, which also owns its record locks;
//   - a policy for changes made through it, decided once per operation: a
//     read-only lock type refuses every change, a join result every change
//     but UpdateRecord;
//   - record locks on the rows it shows, by its lock type (ReadOnly: read
//     locks, ReadWrite: write locks), from Init (or put_Table) to Close; a
//     client cursor never locks for writing;
//   - a row position counted as ODBC clients count, apart from the result
//     table's current record;
//   - the tables and cursors the result depends on, dropped or released when
//     it closes, and a raised use count on its table while it shows it, so
//     that the table is not dropped under it.
// The statements that produce rows construct it, hand over what the result
// depends on, and call Init; derived cursors build their table in
// BuildTable. A failed Init closes the cursor. Close unregisters it, frees
// its locks and number and drops its owned tables; a closed cursor still
// answers from its result table.
//
// Every operation takes the engine lock (re-entrantly) except the count,
// get_Size-like reads and put_Name; the last Release takes it before the
// cursor is destroyed.
//
// A statement may keep its cursor for its next run (put_KeptForRerun). When
// every reference but the keeper's goes, the cursor rests: it frees its
// record locks and its number, and stops holding its table and the table's
// base against a drop, as a released cursor would. A rerun wakes it
// (WakeForRerun), gives its table the new rows, and the next Init locks them
// again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/statements/shared_text.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/noncopyable.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr {
class Table_Indirect;
}

namespace tqr::zsql {

// Every SELECT run makes one and its reader drops it: it comes from the
// object pool.
class Cursor : public UnknownImpl<I_Cursor, ForeignPlugin_imp>, public noncopyable, public PooledBlocks {
 public:
  // Operation bits of the change policy.
  enum EOperation : uint16_t {
    kOp_ReadOnlyTest = 1,
    kOp_AddRecord = 2,
    kOp_UpdateRecord = 4,
    kOp_UpdateAllRecords = 8,
    kOp_DeleteRecord = 16,
    kOp_DeleteAllRecords = 32,
  };

  // The statements' cursor over a result table (the cursor takes the
  // caller's reference); not initialised until Init. `database` must not be
  // null; the cursor keeps it without a reference.
  Cursor(I_SqlDatabaseEx* database, smart_ptr<I_Table> table, ECursorLocation location, ELockType lockType,
         ECursorDirection direction, SharedText query, smart_ptr<Node_Explain> explain = {});
  ~Cursor() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Locks the records (by the lock type) and moves to the first one; once
  // unless forced. A failure closes the cursor and passes on.
  void Init(bool force = false);
  // Unregisters the cursor, frees its locks and number and drops the tables
  // it owns; nothing once closed.
  void Close();
  // The database goes away: the cursor lets go of everything of it.
  void OnDatabaseDestroy();
  // Rests when the keeper's is the last reference; the engine lock is taken
  // first for a kept cursor.
  uint32_t Release() const override;

  // ---- reuse by the statement that made it
  // Whether the statement holds one reference to run the cursor again; the
  // keeper clears it before it lets go.
  void put_KeptForRerun(bool kept);
  // Whether the cursor rests: only its keeper holds it.
  bool get_IsResting() const { return mResting; }
  // Makes a resting cursor hold its table again, uninitialised and before
  // its first row, so that the next Init locks the rows the table shows
  // then; false when it cannot serve a rerun (closed, or not resting).
  bool WakeForRerun();

  // ---- I_Table
  smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override;
  uint16_t get_FieldCount() const override;
  smart_ptr<I_Field> get_Field(uint16_t position) const override;
  const String& get_Name() const override;
  void put_ForceRead(bool force) override;
  bool get_ForceRead() const override;
  bool FirstRecord() override;
  bool NextRecord() override;
  void SetBlank(EValueAccess access) override;
  // Refused by the policy or passed to the table; a locking cursor locks the
  // new record too (a conflict leaves it added).
  uint32_t AddRecord() override;

  // ---- I_Cursor, the table's part
  smart_ptr<I_Field> get_FieldByName(const String& name) const override;
  uint32_t get_RecordCount() const override;
  uint32_t get_RecID() const override;
  bool put_RecID(uint32_t record) override;
  bool LastRecord() override;
  bool PrevRecord() override;
  bool get_EOF() const override;
  bool get_BOF() const override;
  smart_ptr<I_Database> get_Database() const override;
  void UpdateRecord() override;
  void DeleteRecord() override;
  void UpdateAllRecords(smart_ptr<I_Set> records) override;
  void DeleteAllRecords(smart_ptr<I_Set> records) override;
  void Truncate() override;
  smart_ptr<ImportResult> Import(uint16_t options, uint32_t format, smart_ptr<I_Location> location,
                                 smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) override;
  uint32_t Import(uint32_t format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> properties,
                  uint32_t maxRecords) override;
  uint32_t Export(uint32_t format, smart_ptr<I_Location> location,
                  smart_ptr<I_PropertyContainer> properties) override;

  // ---- I_Cursor, the cursor's own
  bool get_IsReadOnly() override;
  bool CanInsert() const override { return false; }
  bool CanUpdate() const override { return false; }
  bool CanDelete() const override { return false; }
  uint32_t get_OriginalTablesCount() const override;
  String get_OriginalTableName(uint32_t index) const override;
  int32_t get_Error() const override { return mError; }
  smart_ptr<I_Table> get_Table() const override;
  void put_Table(smart_ptr<I_Table> table) override;
  const String& get_Query() const override;
  // The text a reader of the cursor sees as its query (a report is shown
  // the query without its FOR REPORT clause).
  void put_Query(String query);
  bool FirstRecord_ODBC() override;
  bool LastRecord_ODBC() override;
  bool NextRecord_ODBC() override;
  bool PrevRecord_ODBC() override;
  int32_t Prepare(const String& text) override;
  int32_t Execute() override;
  uint32_t get_Position() const override;
  bool put_Position(uint32_t position) override;
  void put_OwnsTable(smart_ptr<I_Table> table) override;
  void put_OwnsCursor(smart_ptr<I_Cursor> cursor) override;
  void DropRecord() override;
  void ReduceSelection() override {}
  smart_ptr<ArraySet> ToArraySet() const override;

  // ---- what the kernel reads of a cursor
  uint16_t get_CursorNumber() const { return mNumber; }
  ELockType get_LockType() const { return mLockType; }
  ECursorLocation get_Location() const { return mLocation; }
  ECursorDirection get_Direction() const { return mDirection; }
  // The ODBC position: 0 before the first row, possibly one past the last.
  uint32_t get_OdbcPosition() const { return mOdbcPosition; }
  bool get_IsInitialised() const { return mInitialised; }
  // Whether the cursor still belongs to its SQL database.
  bool get_IsOpen() const { return mSqlDatabase != nullptr; }
  I_SqlDatabaseEx* get_SqlDatabase() const { return mSqlDatabase; }
  // The result table's kernel face, no reference added; null without one.
  I_TableEx* get_ResultTable() const { return mTable.get(); }
  // Whether the cursor holds record locks on its rows.
  bool get_HoldsLocks() const { return mLocks != nullptr && !mLocks->mEntries.empty(); }
  // The result table's name (UTF-16), without the engine lock.
  void put_Name(const char16_t* name);

 protected:
  // The derived cursors over rows of their own: no result table yet, and
  // initialised from the start.
  Cursor(I_SqlDatabaseEx* database, ECursorLocation location, ELockType lockType, ECursorDirection direction,
         SharedText query);

  // Makes the result table; nothing here. Execute calls it.
  virtual void BuildTable() {}
  // The new table replaces the result table; the use count and the
  // indirect result follow it.
  void SetResultTable(smart_ptr<I_TableEx> table);

 private:
  // Whether `cursor` is this one or owns it through the cursors it owns.
  bool IsOwnedThrough(I_Cursor const* cursor) const;
  // The records locked for the cursor: one entry per table.
  struct LockBatch {
    struct Entry {
      smart_ptr<I_TableEx> mTable;
      smart_ptr<I_Set> mSet;
      ELockKind mKind;
    };
    std::vector<Entry> mEntries;
  };

  void Construct(I_SqlDatabaseEx* database);
  // True when the operation is refused; the answer is decided once.
  bool IsRefused(EOperation operation);
  // Refused: the optional warning, then xCursorError ERR_CURSOR_READONLY;
  // on a server connection, then the user's privilege for the change
  // (xConnectionError ERR_CONNECTION_OPERATION_REFUSED).
  void CheckChange(EOperation operation, const char* what);
  void CheckPrivilege(EOperation operation) const;
  // The lock mode of the lock type: 0 none, 1 read, 2 write.
  uint8_t get_LockMode() const;
  void LockRecords(Node_Explain* parent);
  void UnlockRecords();
  void DropOwnedTables();
  void DeriveIndirect();
  void ReleaseResult();
  // Resting: the locks go, and the table and its base are no longer held.
  void Rest();
  // Holds the base of the result table again (a resting table let it go).
  void HoldBaseAgain();

  I_SqlDatabaseEx* mSqlDatabase = nullptr;
  uint16_t mNumber = 0;
  SharedText mQuery;
  // What get_Query hands out: the cursor's own copy of the text, made at the
  // first ask. A reader may narrow it (getBufferA writes into the string),
  // and other cursors and statements share the text itself.
  mutable String mQueryShown;
  mutable std::atomic<bool> mQueryShownMade{false};
  int32_t mError = 0;
  ECursorLocation mLocation;
  ELockType mLockType;
  ECursorDirection mDirection;
  std::unique_ptr<LockBatch> mLocks;
  // The statement node Prepare parsed; the base cursor never runs it.
  smart_ptr<I_SqlNode> mPrepared;
  smart_ptr<I_TableEx> mTable;
  // The table whose use count the cursor raised; it is the result table.
  I_TableEx* mUsedTable = nullptr;
  smart_ptr<Table_Indirect> mIndirect;
  uint32_t mOdbcPosition = 0;
  std::vector<smart_ptr<I_Table>> mOwnedTables;
  std::vector<smart_ptr<I_Cursor>> mOwnedCursors;
  uint16_t mRefused = 0xFFFF;
  uint16_t mDecided = 0;
  smart_ptr<Node_Explain> mExplain;
  bool mInitialised = false;
  std::atomic<bool> mKept{false};
  bool mResting = false;
};

}  // namespace tqr::zsql
