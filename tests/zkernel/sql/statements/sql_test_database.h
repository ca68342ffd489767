// Test support: an SQL database in memory for one test (no file is written),
// and texts run on it through a parser as the SQL database's entry points
// run them: parsed outside the engine lock, each statement prepared and
// executed under it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql::test {

class SqlTestDatabase {
 public:
  SqlTestDatabase() {
    mSql = CreateSqlDatabase(kStorage_RAM, false);
    smart_ptr<I_Database> base = mSql->get_BaseDatabase();
    base->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "sql.zdb").c_str())));
    get_Object()->Create();
  }
  ~SqlTestDatabase() { get_Object()->Close(); }
  SqlTestDatabase(SqlTestDatabase const&) = delete;
  SqlTestDatabase& operator=(SqlTestDatabase const&) = delete;

  I_SqlDatabaseEx* get() const {
    return static_cast<I_SqlDatabaseEx*>(mSql->QueryInterface(I_SqlDatabaseEx::kInterfaceId));
  }
  I_DatabaseEx* get_Object() const { return get()->get_DatabaseObject(); }
  I_SqlDatabase& operator*() const { return *mSql; }
  I_SqlDatabase* operator->() const { return mSql.get(); }

 private:
  tqr::test::TempFolder mFolder;
  smart_ptr<I_SqlDatabase> mSql;
};

inline smart_ptr<Environment::BindValues> Binds(std::initializer_list<smart_ptr<I_Value>> values) {
  smart_ptr<Environment::BindValues> binds(new Environment::BindValues());
  for (smart_ptr<I_Value> const& value : values) binds->AddItem(value);
  return binds;
}

inline smart_ptr<I_Value> LongValue(int32_t value) {
  smart_ptr<I_Value> made(internal::CreateValue(kTypeLong, internal::kValueNullable));
  made->put_Long(value);
  return made;
}

inline smart_ptr<I_Value> StringValue(std::u16string_view text) {
  smart_ptr<I_Value> made(
      internal::CreateValue_String(internal::kValueNullable, static_cast<int32_t>(text.size()), nullptr));
  made->put_String(String(text.data(), static_cast<int>(text.size())));
  return made;
}

}  // namespace tqr::zsql::test
