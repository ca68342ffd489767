// Test support for the table-definition statements: a native SQL database on
// disk in a fresh folder, active on the local connection, that the texts run
// against and that can be closed and opened again; and the look-ups of what
// the statements made, through the kernel's faces.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::test {

class DefinitionsTest : public ::testing::Test {
 protected:
  DefinitionsTest() : mConnection(zsql::GetLocalConnection()) {
    MakeDatabaseObject();
    Kernel().Create();
    mConnection->put_ActiveDatabase(mSql);
  }
  ~DefinitionsTest() override {
    mConnection->put_ActiveDatabase(nullptr);
    if (Base()->get_IsOpen()) Base()->Close();
  }

  smart_ptr<I_Database> Base() const { return mSql->get_BaseDatabase(); }
  I_DatabaseEx& Kernel() const { return dynamic_cast<I_DatabaseEx&>(*Base()); }

  void Run(std::string const& sql) const { mConnection->SqlExecute(String(sql.c_str())); }
  zsql::EQueryFlags FlagsOf(std::string const& sql) const {
    return mConnection->SqlQuery(String(sql.c_str()))->get_Flags();
  }

  // Closed, and opened from its files by a new database object, as the
  // next run of a program opens it.
  void Reopen() {
    mConnection->put_ActiveDatabase(nullptr);
    Base()->Close();
    MakeDatabaseObject();
    Kernel().Open();
    mConnection->put_ActiveDatabase(mSql);
  }
  // Closed and opened again by the same object.
  void ReopenInPlace() const {
    mConnection->put_ActiveDatabase(nullptr);
    Base()->Close();
    Kernel().Open();
    mConnection->put_ActiveDatabase(mSql);
  }

  void MakeDatabaseObject() {
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Base()->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "definitions.zdb").c_str())));
  }

 public:
  // Null when there is none of the name.
  I_TableEx* Table(char16_t const* name) const {
    smart_ptr<I_Table> table = Base()->get_Table(String(name));
    return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  }
  static I_Field* Field(I_TableEx& table, char16_t const* name) { return table.FindField(String(name)); }
  static I_Constrainable& Constraints(I_TableEx& table) {
    return *static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kInterfaceId));
  }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlConnection> mConnection;
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

}  // namespace tqr::test
