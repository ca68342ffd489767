// What an SQL text hands back to its caller.
//
// QueryResult (native SQL): every kind of result the text produced (a
// cursor, a boolean, an unsigned count, a string), each keeping its own value;
// the type names the kind stored last and the kind bits all of them. Flags
// accumulate until SetFlags(0). The warning, tune and output lists exist
// when the options ask for them (bits 1, 2 and 4) or when they were put.
// SqliteQueryResult is the smaller result of SQLite statements, and
// ExecutionResult the record of a statement that runs every command of a
// text. The two result objects carry the foreign attachment area and no
// virtual operation of their own; a copy never takes over the attachment.
#pragma once

#include <cstdint>
#include <optional>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/dt_format.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sql/engine_cursors.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/sql_enums.h"

namespace tqr::zsql {

using MessageList = ArrayOfClasses<String>;

inline constexpr uint16_t kQueryOption_Warnings = 1;
inline constexpr uint16_t kQueryOption_Tunes = 2;
inline constexpr uint16_t kQueryOption_Outputs = 4;

class QueryResult : public UnknownImpl<ForeignPlugin_imp> {
 public:
  // Empty, no lists; the date-time format of the environment.
  QueryResult();
  // An empty list for each of option bits 1, 2 and 4; other bits are kept
  // in the options and make nothing.
  explicit QueryResult(uint16_t options);
  // Copies the kinds with their values, the flags, the last RecID and the
  // explanation; not the options, the lists or the date-time format.
  QueryResult(const QueryResult& other);
  QueryResult& operator=(const QueryResult&) = delete;
  ~QueryResult() override = default;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  void put_AsCursor(smart_ptr<I_Cursor> cursor);
  void put_AsBoolean(bool value);
  void put_AsULong(uint32_t value);
  void put_AsString(String value);
  void put_LastRecID(uint32_t recID) { mLastRecID = recID; }
  // Replace the list (null allowed) and set its option bit.
  void put_Warnings(smart_ptr<MessageList> list);
  void put_Tunes(smart_ptr<MessageList> list);
  void put_Outputs(smart_ptr<MessageList> list);
  void put_Explanation(String text) { mExplanation = std::move(text); }
  // ORs a non-zero argument into the flags; 0 clears them all.
  void SetFlags(EQueryFlags flags);

  EQueryResult get_Type() const { return mType; }
  EQueryResultEx get_TypeEx() const { return mKinds; }
  // Kinds 1 to 4; any other answers false.
  bool hasType(EQueryResult kind) const;
  EQueryFlags get_Flags() const { return mFlags; }
  uint16_t get_Options() const { return mOptions; }
  smart_ptr<I_Cursor> get_AsCursor() const { return mCursor; }
  bool get_AsBoolean() const { return mBoolean; }
  uint32_t get_AsULong() const { return mCount; }
  String get_AsString() const { return mString ? *mString : String(); }
  String get_Explanation() const { return mExplanation ? *mExplanation : String(); }
  uint32_t get_LastRecID() const { return mLastRecID; }
  smart_ptr<MessageList> get_Warnings() const { return mWarnings; }
  smart_ptr<MessageList> get_Tunes() const { return mTunes; }
  smart_ptr<MessageList> get_Outputs() const { return mOutputs; }
  DTFormat& get_DTFormat() { return mDTFormat; }

 private:
  void AddKind(EQueryResult kind);

  EQueryResult mType = kQueryResult_Empty;
  EQueryResultEx mKinds = kQueryResultEx_Empty;
  EQueryFlags mFlags = kNoQueryFlags;
  uint16_t mOptions = 0;
  // Members are released in reverse order: explanation, lists, string, cursor.
  smart_ptr<I_Cursor> mCursor;
  bool mBoolean = false;
  uint32_t mCount = 0;
  // The two texts exist once put: most results of a statement run have
  // neither, and an empty text costs an allocation to make and free.
  std::optional<String> mString;
  uint32_t mLastRecID = 0;
  smart_ptr<MessageList> mWarnings;
  smart_ptr<MessageList> mTunes;
  smart_ptr<MessageList> mOutputs;
  std::optional<String> mExplanation;
  DTFormat mDTFormat;
};

class SqliteQueryResult : public UnknownImpl<ForeignPlugin_imp> {
 public:
  SqliteQueryResult();
  SqliteQueryResult(const SqliteQueryResult& other);
  SqliteQueryResult& operator=(const SqliteQueryResult&) = delete;
  ~SqliteQueryResult() override = default;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  void put_Cursor(smart_ptr<I_SqliteCursor> cursor);
  void put_AffectedRecords(int64_t count);
  void put_LastInsertedRowID(int64_t rowID);

  smart_ptr<I_SqliteCursor> get_Cursor() const { return mCursor; }
  int64_t get_AffectedRecords() const { return mAffectedRecords; }
  int64_t get_LastInsertedRowID() const { return mLastInsertedRowID; }
  // The kind bits.
  uint32_t get_Type() const { return mKinds; }
  // Kinds 1, 2 and 4 test their bit; any other answers false.
  bool hasType(uint32_t kind) const;

 private:
  uint32_t mKinds = 0;
  smart_ptr<I_SqliteCursor> mCursor;
  int64_t mLastInsertedRowID = 0;
  int64_t mAffectedRecords = 0;
};

// The outcome of running every command of a text: how many ran, and the
// error that stopped the rest (code 0 and an empty text when none did).
struct ExecutionResult {
  ExecutionResult() = default;
  ExecutionResult(const ExecutionResult& other) = default;
  ExecutionResult& operator=(const ExecutionResult& other) = default;
  // The source's text is taken over and left without a buffer.
  ExecutionResult(ExecutionResult&& other) noexcept;
  // Exchanges the texts.
  ExecutionResult& operator=(ExecutionResult&& other) noexcept;
  ~ExecutionResult() = default;

  uint32_t executedCount = 0;
  uint32_t errorCode = 0;
  String errorText;
};

using DuckDBExecutionResult = ExecutionResult;

}  // namespace tqr::zsql
