// The record id most recently added to a table, and whether a database
// passes its diagnosis. A database named by an argument is one the process
// has registered (xDBError ERR_DB_NOT_FOUND for a NULL or unknown name);
// without one the statement's database is meant. Neither is ever folded.
//
//   class                         display name         result
//   ENode_Func_LastRecID_Of_Table Last_RecID_Of_Table  the table's last added record id
//   ENode_Diagnose                Diagnose_db          1 when the diagnosis passes, else 0
//
// A table name is resolved once when it is constant (xTableError
// ERR_TABLE_NOT_FOUND at preprocessing), else for every record.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

class I_Database;
class I_TableEx;

// The registered database of the name, or the error.
I_Database* FindRegisteredDatabase(String const& name);

class ENode_Func_LastRecID_Of_Table final : public ENode_Func_Int {
 public:
  ENode_Func_LastRecID_Of_Table();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LastRecID_Of_Table(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_LastRecID_Of_Table(ENode_Func_LastRecID_Of_Table const&) = default;
  I_TableEx* TableFor(uint32_t record);

  I_Database* mDatabase = nullptr;  // borrowed: the database outlives its statements
  I_TableEx* mTable = nullptr;      // borrowed from the database; kept for a constant name
  bool mNameIsConstant = false;
};

class ENode_Diagnose final : public ENode_Func_Int {
 public:
  ENode_Diagnose();
  smart_ptr<I_Node> Clone() const override { return new ENode_Diagnose(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Diagnose(ENode_Diagnose const&) = default;
  I_Database* mDatabase = nullptr;  // borrowed
};

// Installs the catalogue's makers of the record-id and diagnosis functions.
void RegisterRecordIdClasses();

}  // namespace tqr
