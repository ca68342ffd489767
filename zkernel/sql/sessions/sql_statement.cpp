#include "zkernel/sql/sessions/sql_statement.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/sql/expressions/query_pool_log.h"
#include "zkernel/sql/parser/database_changer.h"
#include "zkernel/sql/parser/sql_redaction.h"
#include "zkernel/sql/sessions/query_lists.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/sql/sessions/sql_parser_pool.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/system/clocks.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {

namespace {

smart_ptr<I_Value> NewValue(uint32_t typeCode) {
  smart_ptr<I_Value> value(internal::CreateValue(typeCode, internal::kValueNullable));
  if (!value) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a bind of a type without values");
  value->put_IsNull(true);
  return value;
}

bool IsStringKind(I_Value const& value) {
  return value.get_Type() == kTypeString || value.get_Type() == kTypeVarChar;
}

// The target takes the source's content (NULL included), its room first.
void CopyInto(I_Value& target, I_Value const& source) {
  if (source.get_IsNull()) {
    target.put_IsNull(true);
    return;
  }
  target.put_IsNull(false);
  target.put_Allocated(source.get_Allocated());
  target.Assign(source);
}

// Whether a value of the list would be converted into another type by the
// value its place holds: a number bound before reads a text as 0 and a text
// cuts a real to its own room.
bool ChangesATypeOf(BindValues const& row, BindValues const& values) {
  uint32_t const count = std::min(row.get_Count(), values.get_Count());
  for (uint32_t i = 1; i <= count; ++i) {
    I_Value const* held = row.get_ItemAt(i).get();
    I_Value const* given = values.get_ItemAt(i).get();
    if (held && given && held->get_Type() != given->get_Type()) return true;
  }
  return false;
}

String Redacted(String const& text) {
  std::u16string const hidden = RedactSqlSecrets(text.view());
  return String(hidden.data(), static_cast<int>(hidden.size()));
}

}  // namespace

SqlStatement::SqlStatement(I_SqlDatabaseEx* database, String query)
    : mDatabase(database), mQuery(std::move(query)) {}

SqlStatement::~SqlStatement() {
  StGlobalEngineLock lock;
  if (mDatabase) {
    try {
      mDatabase->RemoveStatement(this);
    } catch (xException const&) {
      // Going away all the same: a database that no longer lists the
      // statement has nothing to forget.
    }
  }
  mEnvironments.clear();
  mWorking = nullptr;
  mRows = nullptr;
}

INTERFACE_ITEM const* SqlStatement::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_SqlStatement::kInterfaceId, FaceOffset<I_SqlStatement>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

smart_ptr<I_SqlDatabase> SqlStatement::get_Database() const {
  // The close forgets the database under the engine lock, on any thread.
  StGlobalEngineLock lock;
  return smart_ptr<I_SqlDatabase>(mDatabase);
}

I_SqlDatabaseEx& SqlStatement::ValidDatabase() const {
  if (!mDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using invalid SqlStatement");
  return *mDatabase;
}

// ---- binding

BindValues& SqlStatement::CurrentRow() {
  if (!mRows) mRows = smart_ptr<zsql::BindRows>(new zsql::BindRows());
  if (mRows->get_Count() == 0) mRows->AddItem(smart_ptr<BindValues>(new BindValues()));
  smart_ptr<BindValues>& row = mRows->get_ItemAt(mRows->get_Count());
  if (!row) row = smart_ptr<BindValues>(new BindValues());
  return *row;
}

I_Value& SqlStatement::ValueAt(uint32_t position, uint32_t typeCode) {
  if (position == 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, u"1");
  // A prepared statement rebinds the values its last run made: the current
  // row's value at the position is taken as it is.
  if (mRows && mRows->get_Count() != 0)
    if (BindValues* last = mRows->get_ItemAt(mRows->get_Count()).get(); last && position <= last->get_Count())
      if (I_Value* value = last->get_ItemAt(position).get()) return *value;
  BindValues& row = CurrentRow();
  // A value bound past the row's end takes its own position: the positions
  // before it that nothing bound yet read as NULL.
  while (row.get_Count() + 1 < position) row.AddItem(NewValue(kTypeString));
  if (row.get_Count() < position) row.AddItem(NewValue(typeCode));
  smart_ptr<I_Value>& value = row.get_ItemAt(position);
  if (!value) value = NewValue(typeCode);
  return *value;
}

I_Value* SqlStatement::OwnValueOfType(uint32_t position, uint32_t typeCode) const {
  if (!mRows || position == 0) return nullptr;
  uint32_t const rows = mRows->get_Count();
  BindValues const* last = rows != 0 ? mRows->get_ItemAt(rows).get() : nullptr;
  if (!last || position > last->get_Count()) return nullptr;
  I_Value* value = last->get_ItemAt(position).get();
  return value && value->get_Type() == typeCode ? value : nullptr;
}

template <class Put>
void SqlStatement::BindNumber(uint32_t position, uint32_t typeCode, Put const& put) {
  // A rebind of a number the statement holds already writes the statement's
  // own value alone, which only this statement's calls reach (a closing
  // database leaves a statement its values): the engine lock guards making
  // or converting values only.
  if (I_Value* own = OwnValueOfType(position, typeCode)) {
    own->put_IsNull(false);
    put(*own);
    return;
  }
  StGlobalEngineLock lock;
  I_Value& slot = ValueAt(position, typeCode);
  slot.put_IsNull(false);
  put(slot);
}

void SqlStatement::BindNull(uint32_t position) {
  StGlobalEngineLock lock;
  ValueAt(position, kTypeString).put_IsNull(true);
}

void SqlStatement::BindBoolean(uint32_t position, bool value) {
  BindNumber(position, kTypeBoolean, [value](I_Value& slot) { slot.put_Boolean(value); });
}

void SqlStatement::BindByte(uint32_t position, uint8_t value) {
  BindNumber(position, kTypeByte, [value](I_Value& slot) { slot.put_Byte(value); });
}

void SqlStatement::BindUShort(uint32_t position, uint16_t value) {
  BindNumber(position, kTypeUShort, [value](I_Value& slot) { slot.put_UShort(value); });
}

void SqlStatement::BindShort(uint32_t position, int16_t value) {
  BindNumber(position, kTypeShort, [value](I_Value& slot) { slot.put_Short(value); });
}

void SqlStatement::BindULong(uint32_t position, uint32_t value) {
  BindNumber(position, kTypeULong, [value](I_Value& slot) { slot.put_ULong(value); });
}

void SqlStatement::BindLong(uint32_t position, int32_t value) {
  BindNumber(position, kTypeLong, [value](I_Value& slot) { slot.put_Long(value); });
}

void SqlStatement::BindULLong(uint32_t position, uint64_t value) {
  BindNumber(position, kTypeULLong, [value](I_Value& slot) { slot.put_ULLong(value); });
}

void SqlStatement::BindLLong(uint32_t position, int64_t value) {
  BindNumber(position, kTypeLLong, [value](I_Value& slot) { slot.put_LLong(value); });
}

void SqlStatement::BindFloat(uint32_t position, float value) {
  BindNumber(position, kTypeFloat, [value](I_Value& slot) { slot.put_Float(value); });
}

void SqlStatement::BindDouble(uint32_t position, double value) {
  BindNumber(position, kTypeDouble, [value](I_Value& slot) { slot.put_Double(value); });
}

void SqlStatement::BindString(uint32_t position, const String& value) {
  StGlobalEngineLock lock;
  uint32_t const length = static_cast<uint32_t>(value.length());
  I_Value& slot = ValueAt(position, kTypeString);
  // A text value too short for the text grows in place (the prepared
  // statement reads this very value): a bound text is never cut.
  if (IsStringKind(slot) && slot.get_MaxChars() < length) slot.put_Allocated((length + 1) * 2);
  slot.put_IsNull(false);
  slot.put_String(value);
}

void SqlStatement::BindBinary(uint32_t position, const void* bytes, uint32_t length) {
  StGlobalEngineLock lock;
  I_Value& slot = ValueAt(position, kTypeFixedBinary);
  slot.put_Allocated(length);
  slot.put_IsNull(false);
  auto const* first = static_cast<const char*>(bytes);
  slot.put_String(first, first + length);
}

void SqlStatement::BindValue(uint32_t position, smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  if (!value) {
    ValueAt(position, kTypeString).put_IsNull(true);
    return;
  }
  BindValues& row = CurrentRow();
  if (position == 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, u"1");
  while (row.get_Count() + 1 < position) row.AddItem(NewValue(kTypeString));
  if (row.get_Count() < position) {
    row.AddItem(value->Clone(true));
    return;
  }
  smart_ptr<I_Value>& slot = row.get_ItemAt(position);
  if (!slot) {
    slot = value->Clone(true);
    return;
  }
  CopyInto(*slot, *value);
}

void SqlStatement::Init() {
  StGlobalEngineLock lock;
  if (mRows) {
    mRows = nullptr;
    mWorking = nullptr;
  }
  if (!mWorking) mEnvironments.clear();
}

void SqlStatement::AddBindRow() {
  StGlobalEngineLock lock;
  smart_ptr<BindValues> row(new BindValues());
  if (mRows && mRows->get_Count() != 0) {
    // The next binds overwrite values of the right types in place.
    if (BindValues const* first = mRows->get_ItemAt(1).get())
      for (uint32_t i = 1; i <= first->get_Count(); ++i) {
        I_Value const* value = first->get_ItemAt(i).get();
        row->AddItem(value ? value->Clone(true) : nullptr);
      }
  }
  if (!mRows) mRows = smart_ptr<zsql::BindRows>(new zsql::BindRows());
  mRows->AddItem(std::move(row));
}

void SqlStatement::BindRows(smart_ptr<zsql::BindRows> rows) {
  StGlobalEngineLock lock;
  if (!rows) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "inBindings == null");
  if (!mWorking) mEnvironments.clear();
  mRows = std::move(rows);
}

void SqlStatement::Bind(smart_ptr<BindValues> values) {
  StGlobalEngineLock lock;
  if (!values) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "inBindings == null");
  // A single row whose types the list changes is taken anew, as the first
  // binding is, and the text is prepared again for the list's own types.
  bool const anew = mRows && mRows->get_Count() == 1 && mRows->get_ItemAt(1) &&
                    ChangesATypeOf(*mRows->get_ItemAt(1), *values);
  if (mRows && !anew) {
    for (uint32_t i = 1; i <= values->get_Count(); ++i) BindValue(i, values->get_ItemAt(i));
    return;
  }
  mRows = smart_ptr<zsql::BindRows>(new zsql::BindRows());
  mRows->AddItem(std::move(values));
  if (anew || mWorking) mEnvironments.clear();
}

BindValues* SqlStatement::ValuesOfRow(uint32_t row) {
  if (!mRows || row == 0 || row > mRows->get_Count()) return nullptr;
  BindValues* values = mRows->get_ItemAt(row).get();
  if (mRows->get_Count() == 1) return values;
  uint32_t const given = values ? values->get_Count() : 0;
  if (!mWorking) {
    mWorking = smart_ptr<BindValues>(new BindValues());
    for (uint32_t i = 1; i <= given; ++i) {
      I_Value const* value = values->get_ItemAt(i).get();
      mWorking->AddItem(value ? value->Clone(true) : NewValue(kTypeString));
    }
    return mWorking.get();
  }
  uint32_t const expected = mWorking->get_Count();
  if (given < expected) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
  if (given > expected) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  for (uint32_t i = 1; i <= given; ++i) {
    I_Value const* value = values->get_ItemAt(i).get();
    if (value)
      CopyInto(*mWorking->get_ItemAt(i), *value);
    else
      mWorking->get_ItemAt(i)->put_IsNull(true);
  }
  return mWorking.get();
}

// ---- preparing and running

namespace {

// 0 for a database that has closed: no stamp it had matches.
uint64_t OtherSchemaStamp(I_SqlDatabaseEx& database) {
  I_DatabaseEx* object = database.get_DatabaseObject();
  return object && object->get_IsOpen() ? object->get_SchemaChangesCounter(true) + 1 : 0;
}

}  // namespace

bool SqlStatement::EnvironmentsAreCurrent() {
  if (mEnvironments.empty()) return false;
  bool current = mDatabase->get_DatabaseObject()->get_SchemaChangesCounter(true) == mSchemaStamp;
  for (OtherStamp const& other : mOtherStamps)
    current = current && OtherSchemaStamp(*other.database) == other.stamp;
  if (current) return true;
  mEnvironments.clear();
  mOtherStamps.clear();
  return false;
}

SqlStatement::Environments* SqlStatement::Ready(BindValues* values, bool keep, Environments& scratch) {
  // The environments read the values of the list they were made with.
  if (EnvironmentsAreCurrent() && mPreparedWith == values) return &mEnvironments;
  mEnvironments.clear();
  mOtherStamps.clear();
  Environments made;
  try {
    {
      StSqlParserLease parser;
      parser->ParseCommand(mDatabase, mQuery, smart_ptr<BindValues>(values), nullptr, made, false);
    }
    for (std::unique_ptr<SqlEnvironment> const& environment : made) environment->Prepare();
  } catch (xException const& error) {
    if (!made.empty()) SqlDatabase::SetLastErrorVariables(*made.back(), error);
    throw;
  }
  if (gTunesMode.Get() != 0) LogQueryPoolLookup(Redacted(mQuery), false);
  mSchemaStamp = mDatabase->get_DatabaseObject()->get_SchemaChangesCounter(true);
  if (!keep) {
    scratch = std::move(made);
    return &scratch;
  }
  for (std::unique_ptr<SqlEnvironment> const& environment : made)
    for (I_SqlDatabaseEx* other : environment->get_OtherDatabases())
      mOtherStamps.push_back({other, OtherSchemaStamp(*other)});
  mEnvironments = std::move(made);
  mPreparedWith = values;
  return &mEnvironments;
}

void SqlStatement::Run(Environments& environments, RunOutcome& outcome, ECursorLocation location,
                       ELockType lockType, ECursorDirection direction) {
  StDatabaseChanger changer(mDatabase);
  const size_t shown = ShownStatement(environments);
  try {
    for (size_t i = 0; i < environments.size(); ++i) {
      SqlEnvironment& environment = *environments[i];
      // The clock is read only when the statement's database keeps the times
      // of its statements: one that begins monitoring (or changes to a
      // monitored database) is recorded with no time of its own.
      bool const timed = environment.mSqlDatabase && KeepsStatementTimes(*environment.mSqlDatabase);
      uint64_t const start = timed ? GetUnixTime_Microseconds() : 0;
      environment.mCursorLocation = location;
      environment.mLockType = lockType;
      environment.mCursorDirection = direction;
      environment.mAffectedCount = 0;
      environment.mCountsRecords = false;
      CheckCancellation();
      environment.Execute();
      if (environment.mDatabaseChanged) {
        changer.NoChangesRequired();
        RetargetFollowingEnvironments(environments, i + 1);
      }
      outcome.total += environment.mAffectedCount;
      outcome.counted = outcome.counted || environment.mCountsRecords;
      outcome.flags |= environment.mQueryFlags;
      if (environment.mSqlDatabase)
        RecordStatementRun(*environment.mSqlDatabase, environment,
                           timed ? GetUnixTime_Microseconds() - start : 0);
      // Only the last statement's result is shown (empty ones after it
      // aside): an earlier one's keeps no table from being dropped by a
      // later statement.
      if (i != shown) environment.mResultCursor = nullptr;
    }
  } catch (xException const& error) {
    if (!environments.empty()) SqlDatabase::SetLastErrorVariables(*environments.back(), error);
    throw;
  }
  if (environments.empty()) return;
  outcome.database = environments.back()->mSqlDatabase;
  // The reference moves: a kept cursor takes the engine lock for every
  // reference it lets go.
  outcome.cursor = std::move(environments[shown]->mResultCursor);
  // The outcome holds the cursor now; a rerun makes a new one.
  for (std::unique_ptr<SqlEnvironment> const& environment : environments)
    environment->mResultCursor = nullptr;
}

smart_ptr<QueryResult> SqlStatement::Query(const char* operation, uint16_t options, bool collect,
                                           ECursorLocation location, ELockType lockType,
                                           ECursorDirection direction) {
  StGlobalEngineLock lock;
  smart_ptr<QueryResult> result(collect ? new QueryResult(options) : new QueryResult());
  RunOutcome outcome;
  RunOnce(outcome, operation, collect ? result.get() : nullptr, location, lockType, direction);
  if (outcome.flags != 0) result->SetFlags(static_cast<EQueryFlags>(outcome.flags));
  if (outcome.total != 0 || outcome.counted) result->put_AsULong(outcome.total);
  if (I_DatabaseEx* database = outcome.database ? outcome.database->get_DatabaseObject() : nullptr)
    result->put_LastRecID(database->get_LastInserted_RecID());
  if (outcome.cursor) result->put_AsCursor(std::move(outcome.cursor));
  return result;
}

void SqlStatement::RunOnce(RunOutcome& outcome, const char* operation, QueryResult* collecting,
                           ECursorLocation location, ELockType lockType, ECursorDirection direction) {
  I_SqlDatabaseEx& database = ValidDatabase();
  StCancellationScope scope(database.get_CancellationRequest());
  CheckCancellation();
  if (mRows && mRows->get_Count() >= 2) {
    std::string text = "Using multi-row binding in ";
    text += operation;
    text += "()";
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
  }
  // What preparing the statement reports belongs to the run as well.
  std::optional<StQueryLists> lists;
  if (collecting)
    lists.emplace(collecting->get_Warnings(), collecting->get_Tunes(), collecting->get_Outputs());
  Environments scratch;
  Environments* environments = Ready(ValuesOfRow(1), true, scratch);
  Run(*environments, outcome, location, lockType, direction);
}

smart_ptr<I_Cursor> SqlStatement::SqlSelect(ECursorLocation location, ELockType lockType,
                                            ECursorDirection direction) {
  // One guard over the run and the release of what it made, which lets go
  // of a kept cursor under the lock as well.
  StGlobalEngineLock lock;
  // Only the cursor goes to the caller: no result object is made for it.
  RunOutcome outcome;
  RunOnce(outcome, "SqlSelect", nullptr, location, lockType, direction);
  return std::move(outcome.cursor);
}

smart_ptr<QueryResult> SqlStatement::SqlQuery(ECursorLocation location, ELockType lockType,
                                              ECursorDirection direction) {
  return Query("SqlQuery", 0, false, location, lockType, direction);
}

smart_ptr<QueryResult> SqlStatement::SqlQueryEx(uint16_t options, ECursorLocation location,
                                                ELockType lockType, ECursorDirection direction) {
  return Query("SqlQueryEx", options, true, location, lockType, direction);
}

uint32_t SqlStatement::SqlExecute() {
  StGlobalEngineLock lock;
  I_SqlDatabaseEx& database = ValidDatabase();
  StCancellationScope scope(database.get_CancellationRequest());
  CheckCancellation();
  uint32_t const rows = mRows ? mRows->get_Count() : 1;
  uint32_t total = 0;
  for (uint32_t i = 1; i <= rows; ++i) {
    Environments scratch;
    Environments* environments = Ready(ValuesOfRow(i), rows == 1, scratch);
    RequirePlacesForUsingValues(*environments);
    RunOutcome outcome;
    Run(*environments, outcome, kCursor_Server, kLock_ReadOnly, kDirection_Random);
    total += outcome.total;
  }
  return total;
}

void SqlStatement::Invalidate() {
  // A statement its database still lists leaves the list, so that the
  // database keeps no pointer to it past its release (a closing database
  // delists each statement before it invalidates it).
  if (I_SqlDatabaseEx* database = std::exchange(mDatabase, nullptr)) {
    for (uint32_t i = 1; I_SqlStatement* listed = database->get_Statement(i); ++i)
      if (listed == this) {
        database->RemoveStatement(this);
        break;
      }
  }
  mSchemaStamp = 0;
  mEnvironments.clear();
  mOtherStamps.clear();
  mPreparedWith = nullptr;
  // The bound values stay the statement's: it may still be bound, on its own
  // thread, while another closes the database.
}

}  // namespace tqr::zsql
