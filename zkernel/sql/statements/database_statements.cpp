#include "zkernel/sql/statements/database_statements.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/properties/database_properties.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String DatabaseNameOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

void PrintDatabaseStatement(I_OStream& stream, char const* title, String const& name, bool flag,
                            char const* flagName) {
  PrintNodeText(stream, title);
  stream.IndentRight();
  PrintNodeText(stream, name);
  if (flag) PrintNodeValue(stream, 1, flagName);
  stream.IndentLeft();
}

}  // namespace

smart_ptr<I_Node> Node_DatabaseCreateDef::Clone() const {
  return new Node_DatabaseCreateDef(mName, mIfNotExists,
                                    mProperties ? mProperties->CloneSqlNode() : smart_ptr<I_SqlNode>());
}

void Node_DatabaseCreateDef::Print(I_OStream& stream) {
  PrintDatabaseStatement(stream, "Create Database", mName, mIfNotExists, "IfNotExists");
  if (!mProperties) return;
  stream.IndentRight();
  PrintParsedNode(stream, mProperties.get());
  stream.IndentLeft();
}

void Node_DatabaseCreateDef::PreprocessSql(SqlEnvironment&) {
  if (mProperties && !dynamic_cast<Node_SetProperty_Database*>(mProperties.get()))
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "SET NOT DATABASE PROPERTY");
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE DATABASE");
}

void Node_DatabaseDropDef::Print(I_OStream& stream) {
  PrintDatabaseStatement(stream, "Drop Database", mName, mIfExists, "IfExists");
}

void Node_DatabaseDropDef::PreprocessSql(SqlEnvironment&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DROP DATABASE");
}

smart_ptr<I_SqlNode> CreateNode_DatabaseCreateDef(std::string const& name, bool ifNotExists,
                                                  smart_ptr<I_SqlNode> properties) {
  return smart_ptr<I_SqlNode>(
      new Node_DatabaseCreateDef(DatabaseNameOf(name), ifNotExists, std::move(properties)));
}

smart_ptr<I_SqlNode> CreateNode_DatabaseDropDef(std::string const& name, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_DatabaseDropDef(DatabaseNameOf(name), ifExists));
}

}  // namespace tqr::zsql
