#include "zshared/values/sql/query_result.h"

#include <utility>

#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/date/date_format.h"

namespace tqr::zsql {

namespace {

smart_ptr<MessageList> NewList() {
  return smart_ptr<MessageList>(new MessageList(10));
}

DTFormat CurrentFormat() {
  DTFormat format;
  GetCurrentDateTimeFormat(format);
  return format;
}

}  // namespace

QueryResult::QueryResult() : mDTFormat(CurrentFormat()) {}

QueryResult::QueryResult(uint16_t options) : mOptions(options), mDTFormat(CurrentFormat()) {
  if (options & kQueryOption_Warnings) mWarnings = NewList();
  if (options & kQueryOption_Tunes) mTunes = NewList();
  if (options & kQueryOption_Outputs) mOutputs = NewList();
}

QueryResult::QueryResult(const QueryResult& other)
    : UnknownImpl<ForeignPlugin_imp>(),
      mType(other.mType),
      mKinds(other.mKinds),
      mFlags(other.mFlags),
      mCursor(other.mCursor),
      mBoolean(other.mBoolean),
      mCount(other.mCount),
      mString(other.mString),
      mLastRecID(other.mLastRecID),
      mExplanation(other.mExplanation),
      mDTFormat(CurrentFormat()) {}

const INTERFACE_ITEM* QueryResult::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)}, {0, 0}};
  return table;
}

void QueryResult::AddKind(EQueryResult kind) {
  mType = kind;
  mKinds = static_cast<EQueryResultEx>(mKinds | (1u << (kind - 1)));
}

void QueryResult::put_AsCursor(smart_ptr<I_Cursor> cursor) {
  mCursor = std::move(cursor);
  AddKind(kQueryResult_Cursor);
}

void QueryResult::put_AsBoolean(bool value) {
  mBoolean = value;
  AddKind(kQueryResult_Boolean);
}

void QueryResult::put_AsULong(uint32_t value) {
  mCount = value;
  AddKind(kQueryResult_ULong);
}

void QueryResult::put_AsString(String value) {
  mString = std::move(value);
  AddKind(kQueryResult_String);
}

void QueryResult::put_Warnings(smart_ptr<MessageList> list) {
  mWarnings = std::move(list);
  mOptions |= kQueryOption_Warnings;
}

void QueryResult::put_Tunes(smart_ptr<MessageList> list) {
  mTunes = std::move(list);
  mOptions |= kQueryOption_Tunes;
}

void QueryResult::put_Outputs(smart_ptr<MessageList> list) {
  mOutputs = std::move(list);
  mOptions |= kQueryOption_Outputs;
}

void QueryResult::SetFlags(EQueryFlags flags) {
  mFlags = flags == kNoQueryFlags ? kNoQueryFlags : static_cast<EQueryFlags>(mFlags | flags);
}

bool QueryResult::hasType(EQueryResult kind) const {
  if (kind < kQueryResult_Cursor || kind > kQueryResult_String) return false;
  return (mKinds & (1u << (kind - 1))) != 0;
}

SqliteQueryResult::SqliteQueryResult() = default;

SqliteQueryResult::SqliteQueryResult(const SqliteQueryResult& other)
    : UnknownImpl<ForeignPlugin_imp>(),
      mKinds(other.mKinds),
      mCursor(other.mCursor),
      mLastInsertedRowID(other.mLastInsertedRowID),
      mAffectedRecords(other.mAffectedRecords) {}

const INTERFACE_ITEM* SqliteQueryResult::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)}, {0, 0}};
  return table;
}

void SqliteQueryResult::put_Cursor(smart_ptr<I_SqliteCursor> cursor) {
  mCursor = std::move(cursor);
  mKinds |= kSqliteResult_Cursor;
}

void SqliteQueryResult::put_AffectedRecords(int64_t count) {
  mAffectedRecords = count;
  mKinds |= kSqliteResult_AffectedRecords;
}

void SqliteQueryResult::put_LastInsertedRowID(int64_t rowID) {
  mLastInsertedRowID = rowID;
  mKinds |= kSqliteResult_LastInsertedRowID;
}

bool SqliteQueryResult::hasType(uint32_t kind) const {
  switch (kind) {
    case kSqliteResult_Cursor:
    case kSqliteResult_AffectedRecords:
    case kSqliteResult_LastInsertedRowID:
      return (mKinds & kind) != 0;
    default:
      return false;
  }
}

ExecutionResult::ExecutionResult(ExecutionResult&& other) noexcept
    : executedCount(other.executedCount), errorCode(other.errorCode), errorText(std::move(other.errorText)) {}

ExecutionResult& ExecutionResult::operator=(ExecutionResult&& other) noexcept {
  executedCount = other.executedCount;
  errorCode = other.errorCode;
  std::swap(errorText, other.errorText);
  return *this;
}

}  // namespace tqr::zsql
