// CREATE DATABASE, DROP DATABASE and USE. Making, deleting and switching
// databases by name belongs to the administration of databases, which the
// kernel does not run yet: the nodes are built and printed, and refuse with
// xFeatureError ERR_FEATURE_NOT_SUPPORTED naming the statement, so that a
// text holding one never reports a database it did not make, delete or
// switch to. A dump being loaded is the exception: its CREATE DATABASE and
// USE lines stand for the database the dump goes into, whatever name they
// give, so CREATE DATABASE IF NOT EXISTS opens that database and applies the
// settings of its WITH part (the date format the dump's values are written
// in among them), and USE stays on it. USE of the statement's own database
// changes nothing and succeeds anywhere.
// CREATE DATABASE keeps the SET PROPERTY statement of its WITH part, which
// must set properties of a database (xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED
// before the refusal otherwise).
#pragma once

#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class Node_DatabaseCreateDef final : public SqlNode {
 public:
  Node_DatabaseCreateDef(String name, bool ifNotExists, smart_ptr<I_SqlNode> properties)
      : mName(std::move(name)), mIfNotExists(ifNotExists), mProperties(std::move(properties)) {}
  smart_ptr<I_Node> Clone() const override;
  // "Create Database", the name, "IfNotExists = 1" when set, the SET
  // PROPERTY statement.
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // An existing database without IF NOT EXISTS: xDBError
  // ERR_DATABASE_ALREADY_EXISTS.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  bool mIfNotExists;
  // The WITH part, or null.
  smart_ptr<I_SqlNode> mProperties;
  // Set by the preparation.
  smart_ptr<I_DatabaseEx> mDatabase;
};

class Node_DatabaseDropDef final : public SqlNode {
 public:
  Node_DatabaseDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_DatabaseDropDef(mName, mIfExists); }
  // "Drop Database", the name, "IfExists = 1" when set.
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;

 private:
  String mName;
  bool mIfExists;
};

class Node_UseDB final : public SqlNode {
 public:
  explicit Node_UseDB(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_UseDB(mName); }
  // "Use Database", the name.
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
};

// The walker's builders; the name in UTF-8.
smart_ptr<I_SqlNode> CreateNode_DatabaseCreateDef(std::string const& name, bool ifNotExists,
                                                  smart_ptr<I_SqlNode> properties);
smart_ptr<I_SqlNode> CreateNode_DatabaseDropDef(std::string const& name, bool ifExists);
smart_ptr<I_SqlNode> CreateNode_UseDB(std::string const& name);

}  // namespace tqr::zsql
