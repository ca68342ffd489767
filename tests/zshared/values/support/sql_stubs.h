// Test support: the operations of the SQL layer's cursor and database faces
// that a stand-in does not care about, each answering as an object without
// rows, cursors or statements would. A stand-in derives from the stub and
// gives what it is about.
#pragma once

#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::test {

class CursorStub : public zsql::I_Cursor {
 public:
  smart_ptr<I_Field> get_FieldByName(const String&) const override { return {}; }
  uint32_t get_RecordCount() const override { return 0; }
  uint32_t get_RecID() const override { return 0; }
  bool put_RecID(uint32_t) override { return false; }
  bool LastRecord() override { return false; }
  bool PrevRecord() override { return false; }
  bool get_EOF() const override { return true; }
  bool get_BOF() const override { return true; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  void UpdateRecord() override {}
  void DeleteRecord() override {}
  void UpdateAllRecords(smart_ptr<I_Set>) override {}
  void DeleteAllRecords(smart_ptr<I_Set>) override {}
  void Truncate() override {}
  smart_ptr<ImportResult> Import(uint16_t, uint32_t, smart_ptr<I_Location>, smart_ptr<I_PropertyContainer>,
                                 uint32_t) override {
    return {};
  }
  uint32_t Import(uint32_t, smart_ptr<I_Location>, smart_ptr<I_PropertyContainer>, uint32_t) override {
    return 0;
  }
  uint32_t Export(uint32_t, smart_ptr<I_Location>, smart_ptr<I_PropertyContainer>) override { return 0; }
  bool get_IsReadOnly() override { return true; }
  bool CanInsert() const override { return false; }
  bool CanUpdate() const override { return false; }
  bool CanDelete() const override { return false; }
  uint32_t get_OriginalTablesCount() const override { return 1; }
  String get_OriginalTableName(uint32_t) const override { return String(); }
  int32_t get_Error() const override { return 0; }
  void put_Table(smart_ptr<I_Table>) override {}
  const String& get_Query() const override { return String::sEmpty(); }
  bool FirstRecord_ODBC() override { return false; }
  bool LastRecord_ODBC() override { return false; }
  bool NextRecord_ODBC() override { return false; }
  bool PrevRecord_ODBC() override { return false; }
  int32_t Prepare(const String&) override { return 0; }
  int32_t Execute() override { return 0; }
  uint32_t get_Position() const override { return 0; }
  bool put_Position(uint32_t) override { return false; }
  void put_OwnsTable(smart_ptr<I_Table>) override {}
  void put_OwnsCursor(smart_ptr<I_Cursor>) override {}
  void DropRecord() override {}
  void ReduceSelection() override {}
  smart_ptr<ArraySet> ToArraySet() const override { return {}; }
};

class SqlDatabaseStub : public zsql::I_SqlDatabase {
 public:
  smart_ptr<zsql::I_SqlStatement> Create(const String&) override { return {}; }
  void RemoveStatement(zsql::I_SqlStatement*) override {}
  zsql::I_SqlStatement* get_Statement(uint32_t) const override { return nullptr; }
  uint32_t get_StatementCount() const override { return 0; }
  smart_ptr<zsql::I_Cursor> SqlSelect(const String&, zsql::ECursorLocation, zsql::ELockType,
                                      zsql::ECursorDirection, smart_ptr<zsql::BindValues>) override {
    return {};
  }
  uint32_t SqlExecute(const String&, smart_ptr<zsql::BindRows>) override { return 0; }
  uint32_t SqlExecute(const String&, smart_ptr<zsql::BindValues>) override { return 0; }
  smart_ptr<zsql::QueryResult> SqlQuery(const String&, zsql::ECursorLocation, zsql::ELockType,
                                        zsql::ECursorDirection, smart_ptr<zsql::BindValues>) override {
    return {};
  }
  smart_ptr<zsql::QueryResult> SqlQueryEx(const String&, uint16_t, zsql::ECursorLocation, zsql::ELockType,
                                          zsql::ECursorDirection, smart_ptr<zsql::BindValues>) override {
    return {};
  }
  smart_ptr<zsql::QueryResult> SqlQueryEx2(const String&, uint16_t, zsql::ECursorLocation, zsql::ELockType,
                                           zsql::ECursorDirection, smart_ptr<zsql::BindValues>,
                                           smart_ptr<I_Location>) override {
    return {};
  }
  uint32_t get_CursorCount() const override { return 0; }
  zsql::I_Cursor* get_Cursor(uint32_t) const override { return nullptr; }
  int32_t CancelQuery() override { return 0; }
};

}  // namespace tqr::test
