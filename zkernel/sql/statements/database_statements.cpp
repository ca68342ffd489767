#include "zkernel/sql/statements/database_statements.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/errors/exception.h"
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

void Node_DatabaseCreateDef::Print(I_OStream& stream) {
  PrintDatabaseStatement(stream, "Create Database", mName, mIfNotExists, "IfNotExists");
}

void Node_DatabaseCreateDef::PreprocessSql(SqlEnvironment&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE DATABASE");
}

void Node_DatabaseDropDef::Print(I_OStream& stream) {
  PrintDatabaseStatement(stream, "Drop Database", mName, mIfExists, "IfExists");
}

void Node_DatabaseDropDef::PreprocessSql(SqlEnvironment&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DROP DATABASE");
}

smart_ptr<I_SqlNode> CreateNode_DatabaseCreateDef(std::string const& name, bool ifNotExists) {
  return smart_ptr<I_SqlNode>(new Node_DatabaseCreateDef(DatabaseNameOf(name), ifNotExists));
}

smart_ptr<I_SqlNode> CreateNode_DatabaseDropDef(std::string const& name, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_DatabaseDropDef(DatabaseNameOf(name), ifExists));
}

}  // namespace tqr::zsql
