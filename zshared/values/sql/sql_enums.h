// Enumerations of the SQL layer's shared types. Their numbers travel on the
// wire and reach scripts, so they are fixed.
#pragma once

#include <cstdint>

namespace tqr::zsql {

// How a result cursor is built, locked and walked.
enum ECursorLocation : int32_t { kCursor_Client = 1, kCursor_Server = 2, kCursor_ServerBulk = 3 };
enum ELockType : int32_t { kLock_NoLocks = 1, kLock_ReadOnly = 2, kLock_ReadWrite = 3 };
enum ECursorDirection : int32_t { kDirection_ForwardOnly = 1, kDirection_Random = 2 };

// The kind of result a QueryResult stored last.
enum EQueryResult : uint32_t {
  kQueryResult_Empty = 0,
  kQueryResult_Cursor = 1,
  kQueryResult_Boolean = 2,
  kQueryResult_ULong = 3,
  kQueryResult_String = 4
};

// Bits of every kind a QueryResult holds.
enum EQueryResultEx : uint32_t {
  kQueryResultEx_Empty = 0,
  kQueryResultEx_Cursor = 1,
  kQueryResultEx_Boolean = 2,
  kQueryResultEx_ULong = 4,
  kQueryResultEx_String = 8
};

enum EQueryFlags : uint32_t {
  kNoQueryFlags = 0,
  kSchemaWasModified = 1,
  kDatabaseWasChanged = 2,
  kXMLResult = 4
};

// Bits of what a SqliteQueryResult holds.
enum ESqliteQueryResult : uint32_t {
  kSqliteResult_Cursor = 1,
  kSqliteResult_AffectedRecords = 2,
  kSqliteResult_LastInsertedRowID = 4
};

enum EDataSourceType : uint32_t { kDataSource_None = 0, kDataSource_Zarquine = 1 };

}  // namespace tqr::zsql
