#include "zkernel/sql/functions/system/record_ids.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link_imp.h"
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

// ---- Last_RecID

ENode_Func_LastRecID::ENode_Func_LastRecID() {
  Describe("Last_RecID", kFuncCat_Service, 0, 1, u"dbName = currentDb",
           u"Returns the last RecID inserted in the database. If dbName is specified then returns the last "
           u"RecID for the specified database. Otherwise for the current database.");
}

smart_ptr<I_ENode> ENode_Func_LastRecID::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mDatabase = environment ? environment->get_Database() : nullptr;
  return nullptr;
}

int64_t ENode_Func_LastRecID::get_LLong(uint32_t record) {
  // A named database is looked for at every evaluation: it may have closed
  // since the last one.
  if (mArgCount >= 1) {
    I_ENode& argument = *get_Arg(1);
    String const name = argument.get_String(record, -1);
    if (argument.get_IsNull()) throw xDBError(ERR_DB_NOT_FOUND, "");
    mDatabase = FindRegisteredDatabase(name);
  }
  mIsNull = false;
  return mDatabase ? int64_t{mDatabase->get_LastInserted_RecID()} : 0;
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

// ---- Last_Left_RecId_Of_Link and Last_Right_RecId_Of_Link

ENode_Func_LastRecID_Of_Link_Base::ENode_Func_LastRecID_Of_Link_Base(
    ENode_Func_LastRecID_Of_Link_Base const& other)
    : I_Unknown(other), ENode_Func_Int(other) {}

smart_ptr<I_ENode> ENode_Func_LastRecID_Of_Link_Base::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mDatabase = mArgCount >= 2 ? DatabaseOfArgument(*get_Arg(1))
              : environment  ? environment->get_Database()
                             : nullptr;
  mLink = nullptr;
  mNameIsConstant = mArgCount >= 1 && get_Arg(mArgCount)->get_Stability() == kStability_Constant;
  if (mNameIsConstant) LinkFor(0);
  return nullptr;
}

Link_Imp& ENode_Func_LastRecID_Of_Link_Base::LinkFor(uint32_t record) {
  if (mLink && mNameIsConstant) return dynamic_cast<Link_Imp&>(*mLink);
  I_ENode& argument = *get_Arg(mArgCount);
  String const name = argument.get_String(record, -1);
  if (argument.get_IsNull()) throw xLinkError(ERR_LINK_NOT_FOUND, "");
  smart_ptr<I_Link> link;
  if (mDatabase) {
    StWarningsModeSaver quiet(0);
    link = mDatabase->get_Link(name);
  }
  if (!dynamic_cast<Link_Imp*>(link.get())) throw xLinkError(ERR_LINK_NOT_FOUND, name.getBufferUtf8());
  mLink = link;
  return dynamic_cast<Link_Imp&>(*mLink);
}

int64_t ENode_Func_LastRecID_Of_Link_Base::get_LLong(uint32_t record) {
  if (mArgCount < 1) CheckArgCount(mArgCount);
  Link_Imp const& link = LinkFor(record);
  mIsNull = false;
  StGlobalEngineLock lock;
  return int64_t{SideOf(link)};
}

ENode_Func_LastLeftRecID_Of_Link::ENode_Func_LastLeftRecID_Of_Link() {
  Describe("Last_Left_RecId_Of_Link", kFuncCat_Service, 1, 2, u"[db_name = current_db], link_name",
           u"Returns the last left RecID (un)linked in the particular link. If dbName is specified then link "
           u"is seeking in that database, otherwise in the current database.");
}

uint32_t ENode_Func_LastLeftRecID_Of_Link::SideOf(Link_Imp const& link) const {
  return link.get_LastLeftRecID();
}

ENode_Func_LastRightRecID_Of_Link::ENode_Func_LastRightRecID_Of_Link() {
  Describe("Last_Right_RecId_Of_Link", kFuncCat_Service, 1, 2, u"[db_name = current_db], link_name",
           u"Returns the last right RecID (un)linked in the particular link. If dbName is specified then "
           u"link is seeking in that database, otherwise in the current database.");
}

uint32_t ENode_Func_LastRightRecID_Of_Link::SideOf(Link_Imp const& link) const {
  return link.get_LastRightRecID();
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
  SetFuncClassMaker("ENode_Func_LastRecID", &MakeForCatalogue<ENode_Func_LastRecID>);
  SetFuncClassMaker("ENode_Func_LastLeftRecID_Of_Link", &MakeForCatalogue<ENode_Func_LastLeftRecID_Of_Link>);
  SetFuncClassMaker("ENode_Func_LastRightRecID_Of_Link",
                    &MakeForCatalogue<ENode_Func_LastRightRecID_Of_Link>);
  SetFuncClassMaker("ENode_Func_LastRecID_Of_Table", &MakeForCatalogue<ENode_Func_LastRecID_Of_Table>);
  SetFuncClassMaker("ENode_Diagnose", &MakeForCatalogue<ENode_Diagnose>);
}

}  // namespace tqr
