#include "zkernel/sql/sessions/cursor.h"

#include <new>
#include <utility>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/maintenance/exchange/exchange.h"
#include "zkernel/sql/sessions/query_lists.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/system/clocks.h"

namespace tqr::zsql {

namespace {

// A query's result is nearly always a result table: its kernel face is the
// object itself.
I_TableEx* KernelFace(I_Table* table) {
  if (Table_Indirect* result = ExactCast<Table_Indirect>(table)) return result;
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

bool IsListedIn(I_DatabaseEx& database, I_Table const* table) {
  for (uint32_t i = 1, n = database.get_TableCount(); i <= n; ++i)
    if (database.FindTable(i) == table) return true;
  return false;
}

String Decimal(uint32_t number) {
  String text;
  text.setULLong(number);
  return text;
}

}  // namespace

// ---- construction and life

Cursor::Cursor(I_SqlDatabaseEx* database, smart_ptr<I_Table> table, ECursorLocation location,
               ELockType lockType, ECursorDirection direction, SharedText query,
               smart_ptr<Node_Explain> explain)
    : mQuery(std::move(query)),
      mLocation(location),
      mLockType(lockType),
      mDirection(direction),
      mExplain(std::move(explain)) {
  StGlobalEngineLock lock;
  Construct(database);
  SetResultTable(smart_ptr<I_TableEx>(KernelFace(table.get())));
}

Cursor::Cursor(I_SqlDatabaseEx* database, ECursorLocation location, ELockType lockType,
               ECursorDirection direction, SharedText query)
    : mQuery(std::move(query)), mLocation(location), mLockType(lockType), mDirection(direction) {
  StGlobalEngineLock lock;
  Construct(database);
  mInitialised = true;
}

void Cursor::Construct(I_SqlDatabaseEx* database) {
  if (!database) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a cursor without its SQL database");
  // Inside the kernel a client cursor never locks for writing.
  if (mLocation == kCursor_Client && mLockType == kLock_ReadWrite) mLockType = kLock_ReadOnly;
  mNumber = database->TakeCursorNumber();
  mSqlDatabase = database;
  database->AddCursor(this);
}

Cursor::~Cursor() {
  StGlobalEngineLock lock;
  try {
    Close();
  } catch (xException const&) {
    // Destruction goes on: nobody is left to hear of a failed close, and
    // the members are released below all the same.
  }
  mExplain = nullptr;
  mOwnedCursors.clear();
  mOwnedTables.clear();
  mIndirect = nullptr;
  // The table shown may serve the next query of the same columns.
  smart_ptr<Table_Indirect> shown(ExactCast<Table_Indirect>(mTable.get()));
  SetResultTable(nullptr);
  mPrepared = nullptr;
  mLocks = nullptr;
  Table_Indirect::Park(std::move(shown));
}

INTERFACE_ITEM const* Cursor::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Table::kInterfaceId, FaceOffset<I_Cursor>(this)},
                                         {I_Cursor::kInterfaceId, FaceOffset<I_Cursor>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

void Cursor::Init(bool force) {
  StGlobalEngineLock lock;
  if (!force && mInitialised) return;
  smart_ptr<Node_Explain> entry = mExplain ? Node_Explain::AddTimedEntry(mExplain.get()) : nullptr;
  try {
    if (get_LockMode() != 0) LockRecords(entry.get());
    FirstRecord();
  } catch (...) {
    Close();
    throw;
  }
  mInitialised = true;
  if (entry) entry->Finish(String(u"Cursor Init: Locks + Load FirstRecord"));
}

void Cursor::Close() {
  StGlobalEngineLock lock;
  if (!mSqlDatabase) return;
  // The result table lets its base go when it goes: it holds it once more.
  if (mResting) {
    mResting = false;
    HoldBaseAgain();
  }
  mSqlDatabase->RemoveCursor(this);
  if (get_LockMode() != 0) UnlockRecords();
  if (mNumber != 0) mSqlDatabase->ReturnCursorNumber(mNumber);
  mLocks = nullptr;
  // Its own tables are dropped below: the cursor stops holding them first.
  if (mUsedTable) {
    mUsedTable->put_IndirectUse(false);
    mUsedTable = nullptr;
  }
  DropOwnedTables();
  mSqlDatabase = nullptr;
}

void Cursor::OnDatabaseDestroy() {
  StGlobalEngineLock lock;
  // The result table lets go of nothing of a database gone.
  mResting = false;
  if (get_LockMode() != 0) UnlockRecords();
  mLocks = nullptr;
  mPrepared = nullptr;
  if (mUsedTable) {
    mUsedTable->put_IndirectUse(false);
    mUsedTable = nullptr;
  }
  DropOwnedTables();
  mIndirect = nullptr;
  // The tables the database lists are its own to detach; a table made for
  // the result alone is the cursor's.
  if (mTable && mSqlDatabase && !IsListedIn(*mSqlDatabase->get_DatabaseObject(), mTable.get()))
    mTable->OnDatabaseDestroy();
  mTable = nullptr;
  // The database is going away: it neither lists the cursor nor takes its
  // number back any more.
  mSqlDatabase = nullptr;
}

const String& Cursor::get_Query() const {
  if (!mQueryShownMade.load(std::memory_order_acquire)) {
    StGlobalEngineLock lock;
    if (!mQueryShownMade.load(std::memory_order_relaxed)) {
      mQueryShown = mQuery.get();
      mQueryShownMade.store(true, std::memory_order_release);
    }
  }
  return mQueryShown;
}

void Cursor::put_Query(String query) {
  StGlobalEngineLock lock;
  // A copy handed out already shows the new text, as the one text did.
  if (mQueryShownMade.load(std::memory_order_relaxed)) mQueryShown = query;
  mQuery = std::move(query);
}

uint32_t Cursor::Release() const {
  if (!mKept.load(std::memory_order_acquire)) return UnknownImpl::Release();
  // The keeper changes the cursor under the engine lock: the count and the
  // rest follow it there.
  StGlobalEngineLock lock;
  uint32_t const left = UnknownImpl::Release();
  if (left == 1 && mKept.load(std::memory_order_relaxed)) const_cast<Cursor*>(this)->Rest();
  return left;
}

void Cursor::put_KeptForRerun(bool kept) {
  StGlobalEngineLock lock;
  mKept.store(kept, std::memory_order_release);
}

void Cursor::Rest() {
  if (mResting || !mSqlDatabase) return;
  if (get_LockMode() != 0) UnlockRecords();
  mLocks = nullptr;
  if (mUsedTable) {
    mUsedTable->put_IndirectUse(false);
    mUsedTable = nullptr;
  }
  if (mIndirect && !mIndirect->get_IsJoin() && mIndirect->get_BaseTable())
    mIndirect->get_BaseTable()->RegisterDependent(false);
  // The number owns locks: a resting cursor needs none.
  mSqlDatabase->ReturnCursorNumber(mNumber);
  mNumber = 0;
  mResting = true;
}

void Cursor::HoldBaseAgain() {
  if (mIndirect && !mIndirect->get_IsJoin() && mIndirect->get_BaseTable())
    mIndirect->get_BaseTable()->RegisterDependent(true);
}

bool Cursor::WakeForRerun() {
  StGlobalEngineLock lock;
  if (!mResting || !mSqlDatabase || !mTable) return false;
  mResting = false;
  mNumber = mSqlDatabase->TakeCursorNumber();
  HoldBaseAgain();
  mTable->put_IndirectUse(true);
  mUsedTable = mTable.get();
  mInitialised = false;
  mOdbcPosition = 0;
  return true;
}

void Cursor::SetResultTable(smart_ptr<I_TableEx> table) {
  if (table.get() == mTable.get()) return;
  if (mUsedTable) {
    mUsedTable->put_IndirectUse(false);
    mUsedTable = nullptr;
  }
  mTable = std::move(table);
  // While the cursor shows a table, the table is not dropped under it.
  if (mTable && mSqlDatabase != nullptr) {
    mTable->put_IndirectUse(true);
    mUsedTable = mTable.get();
  }
  DeriveIndirect();
}

void Cursor::DeriveIndirect() {
  mIndirect = smart_ptr<Table_Indirect>(ExactFirstCast<Table_Indirect>(mTable.get()));
}

void Cursor::DropOwnedTables() {
  if (!mSqlDatabase || mOwnedTables.empty()) return;
  smart_ptr<I_Database> database = mSqlDatabase->get_BaseDatabase();
  if (!database || !database->get_IsOpen() || !mTable || !mTable->get_IsTemporary() ||
      !mTable->get_TableStorage())
    return;
  while (!mOwnedTables.empty()) {
    smart_ptr<I_Table> table = std::move(mOwnedTables.back());
    mOwnedTables.pop_back();
    if (auto* indirect = dynamic_cast<Table_Indirect*>(table.get())) {
      indirect->ReleaseTemporaryBase();
    } else if (mIndirect && mIndirect->get_BaseTable().get() == dynamic_cast<Table*>(table.get())) {
      mIndirect->ReleaseTemporaryBase();
    } else {
      if (I_TableEx* kernel = KernelFace(table.get()); kernel && kernel->get_IsIndirectlyUsed())
        kernel->put_IndirectUse(false);
      database->DropTable(table);
    }
  }
}

// ---- record locks

uint8_t Cursor::get_LockMode() const {
  switch (mLockType) {
    case kLock_ReadOnly:
      return kLockRead;
    case kLock_ReadWrite:
      return kLockWrite;
    default:
      return 0;
  }
}

void Cursor::LockRecords(Node_Explain* parent) {
  if (mLocks) return;
  mLocks = std::make_unique<LockBatch>();
  if (!mTable || mTable->get_RecordCount() == 0) return;
  smart_ptr<I_RowSet> all = mTable->SelectAllRecords();
  smart_ptr<I_Set> set = all ? all->get_Set() : nullptr;
  if (!set || set->get_IsEmpty()) return;
  // The table may go on changing its own list of rows: the locks keep theirs.
  set = set->Clone(true);
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(parent);
  auto const kind = static_cast<ELockKind>(get_LockMode());
  if (std::unique_ptr<LockConflict> conflict = mTable->LockRecords(set.get(), kind, mNumber))
    throw xTableError(ERR_TABLE_RECORD_LOCKED, Decimal(conflict->mRecord).c_str(),
                      mTable->get_Name().c_str());
  mLocks->mEntries.push_back({mTable, set, kind});
  if (entry) entry->Finish(String(u"Record Locks"));
}

void Cursor::UnlockRecords() {
  if (!mLocks) return;
  for (auto it = mLocks->mEntries.rbegin(); it != mLocks->mEntries.rend(); ++it)
    it->mTable->UnlockRecords(it->mSet.get(), mNumber);
  mLocks->mEntries.clear();
}

// ---- the change policy

bool Cursor::IsRefused(EOperation operation) {
  if ((mDecided & operation) == 0) {
    bool const joinResult = mIndirect && mIndirect->get_IsJoin();
    bool const refused = mLockType == kLock_ReadOnly || (joinResult && operation != kOp_UpdateRecord);
    if (!refused) mRefused = static_cast<uint16_t>(mRefused & ~operation);
    mDecided = static_cast<uint16_t>(mDecided | operation);
  }
  return (mRefused & operation) != 0;
}

void Cursor::CheckChange(EOperation operation, const char* what) {
  if (IsRefused(operation)) {
    if (gWarningsMode.Get() != 0) LogWarning("RO cursor", what);
    throw xCursorError(ERR_CURSOR_READONLY, Decimal(mNumber).c_str());
  }
  CheckPrivilege(operation);
}

void Cursor::CheckPrivilege(EOperation operation) const {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (!handler || !mTable) return;
  EPrivilege privilege = kPrivilege_Update;
  char16_t const* name = u"UPDATE";
  if (operation == kOp_AddRecord) {
    privilege = kPrivilege_Insert;
    name = u"INSERT";
  } else if (operation == kOp_DeleteRecord || operation == kOp_DeleteAllRecords) {
    privilege = kPrivilege_Delete;
    name = u"DELETE";
  }
  // The rows of a result over one table are that table's.
  I_Table const& target = mIndirect && !mIndirect->get_IsJoin() && mIndirect->get_BaseTable()
                              ? static_cast<I_Table const&>(*mIndirect->get_BaseTable())
                              : static_cast<I_Table const&>(*mTable);
  if (!handler->CheckTablePrivilege(target, privilege))
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, name, target.get_Name().c_str());
}

bool Cursor::get_IsReadOnly() {
  StGlobalEngineLock lock;
  return IsRefused(kOp_ReadOnlyTest);
}

// ---- I_Table

smart_ptr<I_Field> Cursor::CreateField(const String&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) {
  return {};
}

uint16_t Cursor::get_FieldCount() const {
  StGlobalEngineLock lock;
  return mTable ? mTable->get_FieldCount() : 0;
}

smart_ptr<I_Field> Cursor::get_Field(uint16_t position) const {
  StGlobalEngineLock lock;
  // A reader asks for each column of every result it opens: a result table
  // answers with its field itself, under the guard taken here.
  if (mIndirect && static_cast<I_TableEx*>(mIndirect.get()) == mTable.get())
    return smart_ptr<I_Field>(mIndirect->FieldAt(position));
  return mTable ? mTable->get_Field(position) : nullptr;
}

const String& Cursor::get_Name() const {
  StGlobalEngineLock lock;
  return mTable ? mTable->get_Name() : String::sEmpty();
}

void Cursor::put_ForceRead(bool force) {
  StGlobalEngineLock lock;
  if (mTable) mTable->put_ForceRead(force);
}

bool Cursor::get_ForceRead() const {
  StGlobalEngineLock lock;
  return mTable && mTable->get_ForceRead();
}

bool Cursor::FirstRecord() {
  StGlobalEngineLock lock;
  return mTable && mTable->FirstRecord();
}

bool Cursor::NextRecord() {
  StGlobalEngineLock lock;
  return mTable && mTable->NextRecord();
}

void Cursor::SetBlank(EValueAccess access) {
  StGlobalEngineLock lock;
  if (mTable) mTable->SetBlank(access);
}

uint32_t Cursor::AddRecord() {
  StGlobalEngineLock lock;
  CheckChange(kOp_AddRecord, "Trying to add record.");
  if (!mTable) return 0;
  uint32_t const recID = mTable->AddRecord();
  uint8_t const mode = get_LockMode();
  if (recID != 0 && mode != 0) {
    if (std::unique_ptr<LockConflict> conflict =
            mTable->LockRecord(recID, static_cast<ELockKind>(mode), mNumber))
      throw xTableError(ERR_TABLE_RECORD_LOCKED, Decimal(conflict->mRecord).c_str(),
                        mTable->get_Name().c_str());
    // The new record's lock goes with the others when the cursor closes.
    if (!mLocks) mLocks = std::make_unique<LockBatch>();
    smart_ptr<I_Set> one(new ArraySet(1));
    one->Append(recID);
    mLocks->mEntries.push_back({mTable, one, static_cast<ELockKind>(mode)});
  }
  return recID;
}

// ---- I_Cursor, the table's part

smart_ptr<I_Field> Cursor::get_FieldByName(const String& name) const {
  StGlobalEngineLock lock;
  return mTable ? mTable->get_FieldByName(name) : nullptr;
}

uint32_t Cursor::get_RecordCount() const {
  StGlobalEngineLock lock;
  return mTable ? mTable->get_RecordCount() : 0;
}

uint32_t Cursor::get_RecID() const {
  StGlobalEngineLock lock;
  return mTable ? mTable->get_RecID() : 0;
}

bool Cursor::put_RecID(uint32_t record) {
  StGlobalEngineLock lock;
  return mTable && mTable->put_RecID(record);
}

bool Cursor::LastRecord() {
  StGlobalEngineLock lock;
  return mTable && mTable->LastRecord();
}

bool Cursor::PrevRecord() {
  StGlobalEngineLock lock;
  return mTable && mTable->PrevRecord();
}

bool Cursor::get_EOF() const {
  StGlobalEngineLock lock;
  uint32_t const count = get_RecordCount();
  return count == 0 || mOdbcPosition > count;
}

bool Cursor::get_BOF() const {
  return mOdbcPosition == 0;
}

smart_ptr<I_Database> Cursor::get_Database() const {
  StGlobalEngineLock lock;
  return mSqlDatabase ? mSqlDatabase->get_BaseDatabase() : nullptr;
}

void Cursor::UpdateRecord() {
  StGlobalEngineLock lock;
  CheckChange(kOp_UpdateRecord, "Trying to update record.");
  if (mTable) mTable->UpdateRecord();
}

void Cursor::DeleteRecord() {
  StGlobalEngineLock lock;
  CheckChange(kOp_DeleteRecord, "Trying to delete record.");
  if (mTable) mTable->DeleteRecord();
}

void Cursor::UpdateAllRecords(smart_ptr<I_Set> records) {
  StGlobalEngineLock lock;
  CheckChange(kOp_UpdateAllRecords, "Trying to update all records.");
  if (!mTable) return;
  if (auto* table = dynamic_cast<Table*>(mTable.get()))
    table->UpdateAllRecords(std::move(records));
  else if (!records)
    mTable->UpdateAllRecords();
  else
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "UpdateAllRecords of a set for this table");
}

void Cursor::DeleteAllRecords(smart_ptr<I_Set> records) {
  StGlobalEngineLock lock;
  CheckChange(kOp_DeleteAllRecords, "Trying to delete all records.");
  if (!mTable) return;
  if (auto* table = dynamic_cast<Table*>(mTable.get()))
    table->DeleteAllRecords(std::move(records));
  else if (!records)
    mTable->DeleteAllRecords();
  else
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DeleteAllRecords of a set for this table");
}

void Cursor::Truncate() {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for cursor");
}

smart_ptr<ImportResult> Cursor::Import(uint16_t options, uint32_t format, smart_ptr<I_Location> location,
                                       smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) {
  StGlobalEngineLock lock;
  smart_ptr<ImportResult> result(new ImportResult(options));
  auto* disk = location
                   ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                   : nullptr;
  if (!disk) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Import: no disk location");
  CheckCallerPath(location.get());
  CheckLocationExists(disk);
  // Refused whole rather than line by line.
  CheckChange(kOp_AddRecord, "Trying to add record.");
  // The caller's container stays as it was: the limit goes into a copy.
  smart_ptr<PropertyContainer> limited(new PropertyContainer());
  for (uint32_t i = 1; properties && i <= properties->get_Count(); ++i)
    if (smart_ptr<I_Property> property = properties->get_Property(i)) limited->Add(property->Clone());
  limited->Add(smart_ptr<I_Property>(new Prop_MaxRecordsToImport(maxRecords)));
  StQueryLists const lists(result->get_Warnings(), nullptr, result->get_Outputs());
  // The records go through the cursor, so that its policy and locks apply.
  result->put_AsULong(
      ::tqr::Import(smart_ptr<I_Table>(static_cast<I_Cursor*>(this)), location, limited.get(), format));
  return result;
}

uint32_t Cursor::Import(uint32_t format, smart_ptr<I_Location> location,
                        smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) {
  return Import(0, format, std::move(location), std::move(properties), maxRecords)->get_AsULong();
}

uint32_t Cursor::Export(uint32_t format, smart_ptr<I_Location> location,
                        smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  return ::tqr::Export(smart_ptr<I_Table>(static_cast<I_Cursor*>(this)), std::move(location),
                       properties.get(), format);
}

// ---- I_Cursor, the cursor's own

uint32_t Cursor::get_OriginalTablesCount() const {
  if (mIndirect && mIndirect->get_IsJoin())
    if (auto* join = dynamic_cast<Table_Join*>(mIndirect->get_BaseTable().get()))
      return join->get_SourceCount();
  return 1;
}

String Cursor::get_OriginalTableName(uint32_t index) const {
  if (index >= 1 && index <= get_OriginalTablesCount()) {
    if (mIndirect) return mIndirect->get_JoinTableName(index);
    StGlobalEngineLock lock;
    return mTable ? mTable->get_Name() : String();
  }
  throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, u"1");
}

smart_ptr<I_Table> Cursor::get_Table() const {
  StGlobalEngineLock lock;
  return smart_ptr<I_Table>(static_cast<I_Table*>(mTable.get()));
}

void Cursor::put_Table(smart_ptr<I_Table> table) {
  StGlobalEngineLock lock;
  bool const locking = get_LockMode() != 0;
  if (locking) {
    UnlockRecords();
    mLocks = nullptr;
  }
  SetResultTable(smart_ptr<I_TableEx>(KernelFace(table.get())));
  if (locking) LockRecords(nullptr);
  if (mLocation == kCursor_Client && mLockType == kLock_ReadWrite) mLockType = kLock_ReadOnly;
}

bool Cursor::FirstRecord_ODBC() {
  StGlobalEngineLock lock;
  if (!mTable || !mTable->FirstRecord()) return false;
  mOdbcPosition = 1;
  return true;
}

bool Cursor::LastRecord_ODBC() {
  StGlobalEngineLock lock;
  if (!mTable || !mTable->LastRecord()) return false;
  mOdbcPosition = mTable->get_RecordCount();
  return true;
}

bool Cursor::NextRecord_ODBC() {
  StGlobalEngineLock lock;
  if (!mTable) return false;
  if (mOdbcPosition == 0) return FirstRecord_ODBC();
  uint32_t const count = mTable->get_RecordCount();
  if (mOdbcPosition > count) return false;
  if (mOdbcPosition == count) {
    // One past the end; the table stays on its last record.
    mOdbcPosition = count + 1;
    return false;
  }
  ++mOdbcPosition;
  return mTable->NextRecord();
}

bool Cursor::PrevRecord_ODBC() {
  StGlobalEngineLock lock;
  if (!mTable || mOdbcPosition == 0) return false;
  if (mOdbcPosition > mTable->get_RecordCount()) return LastRecord_ODBC();
  --mOdbcPosition;
  return mTable->PrevRecord();
}

int32_t Cursor::Prepare(const String& text) {
  StGlobalEngineLock lock;
  mError = 0;
  mPrepared = nullptr;
  SetResultTable(nullptr);
  put_Query(text);
  try {
    // The parser sizes its own buffers for the text in UTF-8.
    StSqlParserLease parser;
    mPrepared = parser->ParseSingleCommand(mSqlDatabase, text);
  } catch (std::bad_alloc const&) {
    mError = static_cast<int32_t>(ERR_INSUFFICIENT_MEMORY);
  }
  return mError;
}

int32_t Cursor::Execute() {
  StGlobalEngineLock lock;
  if (mError != 0) return mError;
  try {
    BuildTable();
    if (mTable) mTable->FirstRecord();
  } catch (xException const& error) {
    mError = static_cast<int32_t>(error.get_ErrorCode());
  }
  return mError;
}

uint32_t Cursor::get_Position() const {
  StGlobalEngineLock lock;
  if (mIndirect) return mIndirect->get_CurrentRow();
  return mTable ? mTable->get_RecID() : 0;
}

bool Cursor::put_Position(uint32_t position) {
  StGlobalEngineLock lock;
  bool moved = false;
  if (mIndirect) {
    if (position == 0)
      mIndirect->put_RecID(0);
    else if (!mIndirect->get_IsJoin() || position <= mIndirect->get_RecordCount())
      moved = mIndirect->put_RecID(position);
  } else if (mTable) {
    moved = mTable->put_RecID(position);
  }
  mOdbcPosition = moved ? position : 0;
  return moved;
}

void Cursor::put_OwnsTable(smart_ptr<I_Table> table) {
  StGlobalEngineLock lock;
  if (table) mOwnedTables.push_back(std::move(table));
}

bool Cursor::IsOwnedThrough(I_Cursor const* cursor) const {
  if (cursor == this) return true;
  auto const* owner = dynamic_cast<Cursor const*>(cursor);
  if (!owner) return false;
  for (smart_ptr<I_Cursor> const& owned : owner->mOwnedCursors)
    if (IsOwnedThrough(owned.get())) return true;
  return false;
}

void Cursor::put_OwnsCursor(smart_ptr<I_Cursor> cursor) {
  StGlobalEngineLock lock;
  if (!cursor) return;
  // A cursor that owned itself, directly or through the cursors it owns,
  // would keep itself alive: a remote peer could pin cursors for ever.
  if (IsOwnedThrough(cursor.get())) throw xCursorError(ERR_CURSOR_EXCEPTION);
  mOwnedCursors.push_back(std::move(cursor));
}

void Cursor::DropRecord() {
  StGlobalEngineLock lock;
  if (mIndirect) mIndirect->RemoveCurrentRow(get_LockMode() != 0 ? mNumber : 0);
}

smart_ptr<ArraySet> Cursor::ToArraySet() const {
  StGlobalEngineLock lock;
  if (!mOwnedCursors.empty() || !mIndirect || mIndirect->get_IsJoin()) return {};
  smart_ptr<I_Set> rows = mIndirect->SelectAllRecordIDs();
  smart_ptr<ArraySet> copy(new ArraySet(rows ? rows->get_Count() : 0));
  if (rows)
    for (uint32_t i = 1, n = rows->get_Count(); i <= n; ++i) copy->Append((*rows)(i));
  return copy;
}

void Cursor::put_Name(const char16_t* name) {
  if (mTable) mTable->put_Name(String(name));
}

}  // namespace tqr::zsql
