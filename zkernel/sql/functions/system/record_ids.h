// The record ids most recently added to a database or a table, or linked or
// unlinked by a link, and whether a database passes its diagnosis. A
// database named by an argument is one the process has registered (xDBError
// ERR_DB_NOT_FOUND for a NULL or unknown name); without one the statement's
// database is meant. None is ever folded.
//
//   class                              display name             result
//   ENode_Func_LastRecID               Last_RecID               the database's last added record id
//   ENode_Func_LastRecID_Of_Table      Last_RecID_Of_Table      the table's last added record id
//   ENode_Func_LastLeftRecID_Of_Link   Last_Left_RecId_Of_Link  the left record of the link's last change
//   ENode_Func_LastRightRecID_Of_Link  Last_Right_RecId_Of_Link the right record of the link's last change
//   ENode_Diagnose                     Diagnose_db              1 when the diagnosis passes, else 0
//
// A table or link name is resolved once when it is constant (xTableError
// ERR_TABLE_NOT_FOUND, xLinkError ERR_LINK_NOT_FOUND at preprocessing),
// else for every record. Last_RecID finds a named database at every
// evaluation.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {

class I_Database;
class I_TableEx;
class Link_Imp;

// The registered database of the name, or the error.
I_Database* FindRegisteredDatabase(String const& name);

class ENode_Func_LastRecID final : public ENode_Func_Int {
 public:
  ENode_Func_LastRecID();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LastRecID(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_LastRecID(ENode_Func_LastRecID const&) = default;
  I_Database* mDatabase = nullptr;  // borrowed: the database outlives its statements
};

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

// The resolution both link functions share; each reads one side of the pair.
class ENode_Func_LastRecID_Of_Link_Base : public ENode_Func_Int {
 public:
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 protected:
  ENode_Func_LastRecID_Of_Link_Base() = default;
  ENode_Func_LastRecID_Of_Link_Base(ENode_Func_LastRecID_Of_Link_Base const& other);
  virtual uint32_t SideOf(Link_Imp const& link) const = 0;

 private:
  Link_Imp& LinkFor(uint32_t record);

  I_Database* mDatabase = nullptr;  // borrowed
  // Counted: a link dropped while a prepared statement keeps the node stays
  // readable.
  smart_ptr<I_Link> mLink;
  bool mNameIsConstant = false;
};

class ENode_Func_LastLeftRecID_Of_Link final : public ENode_Func_LastRecID_Of_Link_Base {
 public:
  ENode_Func_LastLeftRecID_Of_Link();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LastLeftRecID_Of_Link(*this); }

 private:
  ENode_Func_LastLeftRecID_Of_Link(ENode_Func_LastLeftRecID_Of_Link const&) = default;
  uint32_t SideOf(Link_Imp const& link) const override;
};

class ENode_Func_LastRightRecID_Of_Link final : public ENode_Func_LastRecID_Of_Link_Base {
 public:
  ENode_Func_LastRightRecID_Of_Link();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_LastRightRecID_Of_Link(*this); }

 private:
  ENode_Func_LastRightRecID_Of_Link(ENode_Func_LastRightRecID_Of_Link const&) = default;
  uint32_t SideOf(Link_Imp const& link) const override;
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
