// Test support for the SQL sessions: an SQL database in memory, created and
// closed with the test, with a table of one Long column "n" made through the
// kernel's table interface, and the cursor over it that a statement would
// build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

// Every row of the cursor as "text|text|...", NULL as "NULL".
inline std::vector<std::string> CursorTextRows(zsql::I_Cursor& cursor) {
  std::vector<std::string> rows;
  for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord()) {
    std::string row;
    for (uint16_t i = 1; i <= cursor.get_FieldCount(); ++i) {
      smart_ptr<I_Value> value = cursor.get_Field(i)->get_Value();
      row += (i > 1 ? "|" : "") +
             std::string(value->get_IsNull() ? "NULL" : value->get_String().getBufferUtf8());
    }
    rows.push_back(row);
  }
  return rows;
}

// A row of nullable Long bind values.
inline smart_ptr<zsql::BindValues> LongBinds(std::vector<int32_t> const& values) {
  smart_ptr<zsql::BindValues> row(new zsql::BindValues());
  for (int32_t value : values) {
    smart_ptr<I_Value> bound(internal::CreateValue(kTypeLong, internal::kValueNullable));
    bound->put_Long(value);
    row->AddItem(bound);
  }
  return row;
}

class SqlSessionTest : public ::testing::Test {
 protected:
  SqlSessionTest() {
    mSql = zsql::CreateSqlDatabase(kStorage_RAM, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation("sessions.zdb")));
    Kernel().Create();
  }
  ~SqlSessionTest() override {
    StGlobalEngineLock lock;
    if (mSql && Kernel().get_IsOpen()) Kernel().Close();
  }

  zsql::I_SqlDatabaseEx* Sql() const { return static_cast<zsql::I_SqlDatabaseEx*>(mSql.get()); }
  zsql::SqlDatabase& Object() const { return dynamic_cast<zsql::SqlDatabase&>(*mSql); }
  I_DatabaseEx& Kernel() const { return *Sql()->get_DatabaseObject(); }

  // A table "name" with the Long column "n" and a record per value.
  smart_ptr<I_Table> MakeTable(char16_t const* name, std::initializer_list<int32_t> values) const {
    smart_ptr<I_Table> table = Kernel().CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    for (int32_t value : values) {
      table->SetBlank(kValueAccess_ForAdd);
      table->get_Field(1)->get_Value()->put_Long(value);
      table->AddRecord();
    }
    return table;
  }

  smart_ptr<zsql::Cursor> CursorOver(smart_ptr<I_Table> table, zsql::ELockType lock = zsql::kLock_NoLocks,
                                     zsql::ECursorLocation location = zsql::kCursor_Server) const {
    smart_ptr<zsql::Cursor> cursor(
        new zsql::Cursor(Sql(), std::move(table), location, lock, zsql::kDirection_Random, String(u"q")));
    cursor->Init();
    return cursor;
  }

  // The column "n" of every row, walked with the plain moves.
  static std::vector<int32_t> Values(zsql::I_Cursor& cursor) {
    std::vector<int32_t> values;
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord())
      values.push_back(cursor.get_Field(1)->get_Value()->get_Long());
    return values;
  }

  // The rows of a query, as above; none when it gives no cursor.
  std::vector<std::string> QueryRows(char16_t const* query) const {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(query));
    return cursor ? CursorTextRows(*cursor) : std::vector<std::string>{};
  }

  smart_ptr<zsql::I_SqlDatabase> mSql;
};

}  // namespace tqr::test
