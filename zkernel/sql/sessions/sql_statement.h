// A statement object: an SQL text parsed once into environments, one per
// statement of the text, that rerun with new bind values while the schema
// stamp of the database stays what it was when they were prepared. Values
// are bound by position into the current (last) row of a matrix of rows;
// with several rows the environments read them from one working list that
// each row is copied into in turn. Every operation but get_Query,
// get_Database, Invalidate and the rebind of a number into a value of its
// type takes the engine lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::zsql {

class SqlEnvironment;

class SqlStatement final : public UnknownImpl<I_SqlStatement, ForeignPlugin_imp> {
 public:
  SqlStatement(I_SqlDatabaseEx* database, String query);
  ~SqlStatement() override;
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  const String& get_Query() const override { return mQuery; }
  smart_ptr<I_SqlDatabase> get_Database() const override;
  void BindNull(uint32_t position) override;
  void BindBoolean(uint32_t position, bool value) override;
  void BindByte(uint32_t position, uint8_t value) override;
  void BindUShort(uint32_t position, uint16_t value) override;
  void BindShort(uint32_t position, int16_t value) override;
  void BindULong(uint32_t position, uint32_t value) override;
  void BindLong(uint32_t position, int32_t value) override;
  void BindULLong(uint32_t position, uint64_t value) override;
  void BindLLong(uint32_t position, int64_t value) override;
  void BindFloat(uint32_t position, float value) override;
  void BindDouble(uint32_t position, double value) override;
  void BindString(uint32_t position, const String& value) override;
  void BindBinary(uint32_t position, const void* bytes, uint32_t length) override;
  void BindValue(uint32_t position, smart_ptr<I_Value> value) override;
  void Init() override;
  void AddBindRow() override;
  void BindRows(smart_ptr<zsql::BindRows> rows) override;
  void Bind(smart_ptr<BindValues> values) override;
  smart_ptr<I_Cursor> SqlSelect(ECursorLocation location, ELockType lockType,
                                ECursorDirection direction) override;
  uint32_t SqlExecute() override;
  smart_ptr<QueryResult> SqlQuery(ECursorLocation location, ELockType lockType,
                                  ECursorDirection direction) override;
  smart_ptr<QueryResult> SqlQueryEx(uint16_t options, ECursorLocation location, ELockType lockType,
                                    ECursorDirection direction) override;
  void Invalidate() override;

  // The rows bound so far; null before the first bind.
  zsql::BindRows* get_BindRows() const { return mRows.get(); }
  // Whether prepared environments are kept for the next run.
  bool get_IsPrepared() const { return !mEnvironments.empty(); }

 private:
  using Environments = std::vector<std::unique_ptr<SqlEnvironment>>;  // the facade's SqlEnvironmentList

  I_SqlDatabaseEx& ValidDatabase() const;
  // The value at the position of the current row, made when missing: a new
  // value at the position itself, the row grown with NULL values up to it.
  // Position 0 throws xExternalError ERR_EXTERNAL_INVALID_PARAMETER.
  I_Value& ValueAt(uint32_t position, uint32_t typeCode);
  // The current row's value at the position when it is of the type, else null.
  I_Value* OwnValueOfType(uint32_t position, uint32_t typeCode) const;
  // Binds a number of the type through `put`.
  template <class Put>
  void BindNumber(uint32_t position, uint32_t typeCode, Put const& put);
  BindValues& CurrentRow();
  // The bind values row `row` (from 1) runs with, held by the statement's
  // rows or its working list: every run asks, and a reference would be
  // counted up and down again.
  BindValues* ValuesOfRow(uint32_t row);
  bool EnvironmentsAreCurrent();
  // Parses and prepares the text for the values, or points the kept
  // environments at them; `keep` keeps new environments for the next run.
  Environments* Ready(BindValues* values, bool keep, Environments& scratch);
  // What a run leaves: the rows its statements affected, their query flags
  // ORed, the database of the last statement and its cursor. Only the
  // callers that hand a QueryResult out make one of it.
  struct RunOutcome {
    uint32_t total = 0;
    // A statement of the run changes records: the total is reported, 0 too.
    bool counted = false;
    uint32_t flags = 0;
    I_SqlDatabaseEx* database = nullptr;
    smart_ptr<I_Cursor> cursor;
  };
  void Run(Environments& environments, RunOutcome& outcome, ECursorLocation location, ELockType lockType,
           ECursorDirection direction);
  smart_ptr<QueryResult> Query(const char* operation, uint16_t options, bool collect,
                               ECursorLocation location, ELockType lockType, ECursorDirection direction);
  // One run of the current row; `collecting`, when given, gathers the
  // messages of preparing and running into its lists.
  void RunOnce(RunOutcome& outcome, const char* operation, QueryResult* collecting, ECursorLocation location,
               ELockType lockType, ECursorDirection direction);

  I_SqlDatabaseEx* mDatabase;
  String mQuery;
  smart_ptr<zsql::BindRows> mRows;
  smart_ptr<BindValues> mWorking;
  Environments mEnvironments;
  // The bind list the kept environments were made with; they read its values.
  BindValues const* mPreparedWith = nullptr;
  uint64_t mSchemaStamp = 0;
  // The other databases the kept environments' qualified names reached, with
  // their schema stamps then: a change there (a table dropped and made
  // again, the database closed) makes the environments anew too. Valid while
  // the environments, which hold the databases, are kept.
  struct OtherStamp {
    I_SqlDatabaseEx* database;
    uint64_t stamp;
  };
  std::vector<OtherStamp> mOtherStamps;
};

}  // namespace tqr::zsql
