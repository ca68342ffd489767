// SET PROPERTY and GET PROPERTY without OF: the kernel's switches. The three
// log modes (bit 0 of the warnings, tunes and reports words) follow the
// kernel thread that runs the statement; inside the server the language, the
// dump sort order and lazy SQL compilation belong to the connection and are
// kept by its client handler; the rest belongs to the process.
//
// Inside the server the process-wide switches are an administrator's alone:
// another user's SET of one fails with xConnectionError
// ERR_CONNECTION_OPERATION_REFUSED. An unknown name fails with xDataSQLError
// ERR_INVALID_PARAMETER_VALUE, and so does a DumpSortOrder that is neither
// "kSchemaDefined" nor "kSorted".
#pragma once

#include "zkernel/sql/properties/property_statement.h"

namespace tqr::zsql {

// Whether the SQL bodies of procedures, views and triggers wait until they
// first run to be compiled (outside the server).
extern bool gLazySQLCompilation;

class Node_SetProperty_Global final : public Node_SetProperty {
 public:
  Node_SetProperty_Global() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_SetProperty_Global(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;

 protected:
  void DumpTarget(I_OStream& stream) override;
  void ApplyName(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_SetProperty_Global(Node_SetProperty_Global const& other) = default;
};

class Node_GetProperty_Global final : public Node_GetProperty {
 public:
  Node_GetProperty_Global() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_GetProperty_Global(*this); }

 protected:
  void DumpTarget(I_OStream& stream) override;
  void Resolve(SqlEnvironment&) override {}
  smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_GetProperty_Global(Node_GetProperty_Global const& other) = default;
};

}  // namespace tqr::zsql
