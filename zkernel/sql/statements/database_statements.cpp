#include "zkernel/sql/statements/database_statements.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/properties/database_properties.h"
#include "zkernel/sql/statements/sql_environment.h"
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

// The database that a dump being loaded fills: its CREATE DATABASE and USE
// lines name the database the dump was made from, and stand for this one.
// Null outside a dump.
I_DatabaseEx* LoadedDatabase(SqlEnvironment& environment) {
  if (!environment.mDumpReplay) return nullptr;
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  return database && !database->get_Name().isEmpty() ? database : nullptr;
}

// A database's name without its extension: everything from its first full stop goes.
String PlainName(String const& name) {
  int const dot = name.find(u'.');
  return dot < 0 ? name : name.left(dot);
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

void Node_DatabaseCreateDef::PreprocessSql(SqlEnvironment& environment) {
  if (mProperties && !dynamic_cast<Node_SetProperty_Database*>(mProperties.get()))
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "SET NOT DATABASE PROPERTY");
  I_DatabaseEx* loaded = LoadedDatabase(environment);
  if (!loaded) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE DATABASE");
  mName = PlainName(loaded->get_Name());
  mDatabase = smart_ptr<I_DatabaseEx>(loaded);
  if (mProperties) mProperties->PreprocessSql(environment);
}

void Node_DatabaseCreateDef::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  if (!mDatabase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CREATE DATABASE");
  if (mDatabase->get_Exists()) {
    if (!mIfNotExists) throw xDBError(ERR_DATABASE_ALREADY_EXISTS, mName.c_str());
    if (!mDatabase->get_IsOpen()) mDatabase->Open();
    if (mProperties) mProperties->Execute(environment, explain);
    return;
  }
  // The settings take effect before the files are made.
  if (mProperties) mProperties->Execute(environment, explain);
  mDatabase->Create();
}

void Node_DatabaseDropDef::Print(I_OStream& stream) {
  PrintDatabaseStatement(stream, "Drop Database", mName, mIfExists, "IfExists");
}

void Node_DatabaseDropDef::PreprocessSql(SqlEnvironment&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DROP DATABASE");
}

void Node_UseDB::Print(I_OStream& stream) {
  PrintNodeText(stream, "Use Database");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  stream.IndentLeft();
}

void Node_UseDB::Execute(SqlEnvironment& environment, Node_Explain*) {
  String name = mName;
  if (I_DatabaseEx* loaded = LoadedDatabase(environment)) name = PlainName(loaded->get_Name());
  // The statement's own database is the one in use already: nothing to switch.
  I_Database* own = environment.get_Database();
  if (own && !own->get_Name().isEmpty() && name.caseCompare(PlainName(own->get_Name())) == 0) return;
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "USE");
}

smart_ptr<I_SqlNode> CreateNode_UseDB(std::string const& name) {
  return smart_ptr<I_SqlNode>(new Node_UseDB(DatabaseNameOf(name)));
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
