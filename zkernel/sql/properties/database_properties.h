// SET PROPERTY and GET PROPERTY ... OF DATABASE [name]: the settings,
// counts and identities of the database the statement runs against, its
// encryption and collation groups, the query pool of its SQL layer, its
// access list in the server and its user-defined properties. A name written
// after DATABASE must name that database (letter case aside): another
// database is refused with xDBError ERR_DB_NOT_FOUND rather than the current
// one changed in its place.
//
// Values that the database could only store wrongly are refused with
// xDataSQLError ERR_INVALID_PARAMETER_VALUE: a date format or mode word
// outside the vocabulary, a mode other than the open database's own (a mode
// is chosen when a database is made), an empty separator or delimiter, a
// query-pool size outside 1 to 4294967295. The access list is an
// administrator's alone: reading or writing it without the server's
// settings object fails with xConnectionError ERR_CONNECTION_OPERATION_REFUSED.
#pragma once

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/properties/property_statement.h"

namespace tqr::zsql {

class I_SqlDatabaseEx;

class Node_SetProperty_Database final : public Node_SetProperty {
 public:
  explicit Node_SetProperty_Database(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_SetProperty_Database(*this); }
  void PreprocessSql(SqlEnvironment& environment) override;

 protected:
  void DumpTarget(I_OStream& stream) override;
  void ApplyName(SqlEnvironment& environment, uint32_t index) override;
  bool IsBuiltInName(String const& name) const override;
  smart_ptr<Node_GetProperty> MatchingGet() const override;

 private:
  Node_SetProperty_Database(Node_SetProperty_Database const& other)
      : I_Unknown(other), Node_SetProperty(other), mName(other.mName) {}

  String mName;
  I_SqlDatabaseEx* mSqlDatabase = nullptr;
  smart_ptr<I_DatabaseEx> mDatabase;
};

class Node_GetProperty_Database final : public Node_GetProperty {
 public:
  explicit Node_GetProperty_Database(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_GetProperty_Database(*this); }

 protected:
  void DumpTarget(I_OStream& stream) override;
  void Resolve(SqlEnvironment& environment) override;
  smart_ptr<I_ENode> ValueOf(SqlEnvironment& environment, uint32_t index) override;

 private:
  Node_GetProperty_Database(Node_GetProperty_Database const& other)
      : I_Unknown(other), Node_GetProperty(other), mName(other.mName) {}
  smart_ptr<I_ENode> BuiltInValue(DatabasePropertyName id) const;

  String mName;
  I_SqlDatabaseEx* mSqlDatabase = nullptr;
  smart_ptr<I_DatabaseEx> mDatabase;
};

}  // namespace tqr::zsql
