#include "zkernel/sql/functions/system/record_ids.h"

#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

namespace {

// The database named by the argument (evaluated for record 0).
I_Database* DatabaseOfArgument(I_ENode& argument) {
  String const name = argument.get_String(0, -1);
  if (argument.get_IsNull()) throw xDBError(ERR_DB_NOT_FOUND, "");
  return FindRegisteredDatabase(name);
}

}  // namespace

I_Database* FindRegisteredDatabase(String const& name) {
  I_Database* const database = DatabaseManager::get_DatabaseManager()->get_Database(name.c_str());
  if (database == nullptr) throw xDBError(ERR_DB_NOT_FOUND, name.getBufferUtf8());
  return database;
}

// ---- Last_RecID_Of_Table

ENode_Func_LastRecID_Of_Table::ENode_Func_LastRecID_Of_Table() {
  Describe("Last_RecID_Of_Table", kFuncCat_Service, 1, 2, u"[db_name = current_db], table_name",
           u"Returns the last RecID inserted in the particular table. If dbName is specified then table is "
           u"seeking "
           u"in that database, otherwise in the current database.");
}

smart_ptr<I_ENode> ENode_Func_LastRecID_Of_Table::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mDatabase = mArgCount >= 2 ? DatabaseOfArgument(*get_Arg(1))
              : environment  ? environment->get_Database()
                             : nullptr;
  mTable = nullptr;
  mNameIsConstant = get_Arg(mArgCount)->get_Stability() == kStability_Constant;
  if (mNameIsConstant) TableFor(0);
  return nullptr;
}

I_TableEx* ENode_Func_LastRecID_Of_Table::TableFor(uint32_t record) {
  if (mTable != nullptr && mNameIsConstant) return mTable;
  I_ENode& argument = *get_Arg(mArgCount);
  String const name = argument.get_String(record, -1);
  if (argument.get_IsNull()) throw xTableError(ERR_TABLE_NOT_FOUND, "");
  auto* const database =
      mDatabase ? static_cast<I_DatabaseEx*>(mDatabase->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  I_Table* const table = database ? database->FindTable(name) : nullptr;
  auto* const native =
      table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  if (native == nullptr) throw xTableError(ERR_TABLE_NOT_FOUND, name.getBufferUtf8());
  mTable = native;
  return mTable;
}

int64_t ENode_Func_LastRecID_Of_Table::get_LLong(uint32_t record) {
  if (mArgCount < 1) CheckArgCount(mArgCount);
  I_TableEx* const table = TableFor(record);
  mIsNull = false;
  return int64_t{table->get_LastAddedRecID()};
}

// ---- Diagnose_db

ENode_Diagnose::ENode_Diagnose() {
  Describe("Diagnose_db", kFuncCat_Service, 0, 1, u"[db_name = current_db]",
           u"Returns 1 if db is ok 0 otherwise.");
}

smart_ptr<I_ENode> ENode_Diagnose::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mDatabase = mArgCount >= 1 ? DatabaseOfArgument(*get_Arg(1))
              : environment  ? environment->get_Database()
                             : nullptr;
  if (mDatabase == nullptr) throw xDBError(ERR_DB_NO_ACTIVE_DB);
  return nullptr;
}

int64_t ENode_Diagnose::get_LLong(uint32_t) {
  mIsNull = false;
  auto* const database = dynamic_cast<Database_imp*>(mDatabase);
  // A database of another kind keeps no storage to diagnose.
  if (database == nullptr) return 1;
  return database->Diagnose(nullptr, kVerbose_None) ? 1 : 0;
}

void RegisterRecordIdClasses() {
  SetFuncClassMaker("ENode_Func_LastRecID_Of_Table", &MakeForCatalogue<ENode_Func_LastRecID_Of_Table>);
  SetFuncClassMaker("ENode_Diagnose", &MakeForCatalogue<ENode_Diagnose>);
}

}  // namespace tqr
