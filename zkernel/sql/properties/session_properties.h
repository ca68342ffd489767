// SET PROPERTY and GET PROPERTY ... OF CONNECTION and OF SERVER: what the
// server knows of the connection that runs the statement, and the server's
// own settings. The kernel keeps neither: inside the server it asks the
// connection's client handler (a connection's record of client information;
// the server's settings object, which only an administrator's connection
// gets).
//
// CONNECTION: the built-in names are read-only; outside the server they are
// NULL (Connection_SSL 0). Any other name is a user variable of the current
// client: SET assigns it, GET reads its text (the empty text when there is no
// such variable).
//
// SERVER: a name is looked up after mapping an old name to its current one;
// an unknown name fails with xDataSQLError ERR_INVALID_PARAMETER_VALUE. SET
// without the settings object (outside the server, or not an administrator)
// fails with xConnectionError ERR_CONNECTION_OPERATION_REFUSED before any name
// is looked at; SET hands the name as written to the settings object.
// OS, OS_ARCH and zKernel_TYPE are answered by the kernel (the running
// system); without the settings object every other name reads as NULL.
#pragma once

#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/sql/properties/property_statement.h"

namespace tqr::zsql {

class Node_SetProperty_Connection final : public Node_SetProperty {
 public:
  Node_SetProperty_Connection() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_SetProperty_Connection(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;

 protected:
  void DumpTarget(I_OStream& stream) override;
  void ApplyName(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_SetProperty_Connection(Node_SetProperty_Connection const& other) = default;
};

class Node_GetProperty_Connection final : public Node_GetProperty {
 public:
  Node_GetProperty_Connection() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_GetProperty_Connection(*this); }

 protected:
  void DumpTarget(I_OStream& stream) override;
  // Takes the record once per preparation and once per execution.
  void Resolve(SqlEnvironment& environment) override;
  void DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) override;
  smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_GetProperty_Connection(Node_GetProperty_Connection const& other) = default;
  void TakeRecord();

  bool mHasRecord = false;
  ClientInfoRecord mRecord;
};

class Node_SetProperty_Server final : public Node_SetProperty {
 public:
  Node_SetProperty_Server() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_SetProperty_Server(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 protected:
  void DumpTarget(I_OStream& stream) override;
  void ApplyName(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_SetProperty_Server(Node_SetProperty_Server const& other) = default;
};

class Node_GetProperty_Server final : public Node_GetProperty {
 public:
  Node_GetProperty_Server() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_GetProperty_Server(*this); }

 protected:
  void DumpTarget(I_OStream& stream) override;
  void Resolve(SqlEnvironment&) override {}
  smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_GetProperty_Server(Node_GetProperty_Server const& other) = default;
};

}  // namespace tqr::zsql
