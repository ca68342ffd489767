// CREATE DATABASE and DROP DATABASE. Making and deleting databases by name
// belongs to the administration of databases, which the kernel does not run
// yet: both nodes are built and printed, and refuse when prepared with
// xFeatureError ERR_FEATURE_NOT_SUPPORTED naming the statement, so that a
// text holding one never reports a database it did not make or delete.
// CREATE DATABASE keeps the SET PROPERTY statement of its WITH part, which
// must set properties of a database (xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED
// before the refusal otherwise).
#pragma once

#include <string>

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

 private:
  String mName;
  bool mIfNotExists;
  // The WITH part, or null.
  smart_ptr<I_SqlNode> mProperties;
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

// The walker's builders; the name in UTF-8.
smart_ptr<I_SqlNode> CreateNode_DatabaseCreateDef(std::string const& name, bool ifNotExists,
                                                  smart_ptr<I_SqlNode> properties);
smart_ptr<I_SqlNode> CreateNode_DatabaseDropDef(std::string const& name, bool ifExists);

}  // namespace tqr::zsql
