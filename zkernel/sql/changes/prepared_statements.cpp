#include "zkernel/sql/changes/prepared_statements.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/sql/query_result.h"

namespace tqr::zsql {
namespace {

// How the environment keeps a statement object under its name.
class NamedStatementNode final : public SqlNode {
 public:
  explicit NamedStatementNode(smart_ptr<I_SqlStatement> statement) : mStatement(std::move(statement)) {}
  smart_ptr<I_Node> Clone() const override { return new NamedStatementNode(mStatement); }
  smart_ptr<I_SqlStatement> const& get_Statement() const { return mStatement; }

 private:
  smart_ptr<I_SqlStatement> mStatement;
};

void CheckNamedStatementUse(SqlEnvironment const& environment, String const& name) {
  if (!environment.mSqlDatabase)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using without active database");
  if (name.isEmpty()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using empty name for SqlStatement");
}

String QueryTextOf(I_ENode* query, bool& isNull) {
  isNull = true;
  if (!query) return String();
  String text = query->get_String(0, -1);
  isNull = query->get_IsNull();
  return isNull ? String() : text;
}

void CloseEntry(smart_ptr<Node_Explain> const& entry, char16_t const* text) {
  if (entry) entry->Finish(String(text));
}

void PrintNamed(I_OStream& stream, char const* title, String const& name) {
  PrintNodeText(stream, title);
  if (!name.isEmpty()) PrintNodeText(stream, name);
}

// Dynamic SQL run from dynamic SQL on this thread: a text that runs itself
// again would run until the stack gave out. One level too many is refused
// before the text runs.
constexpr uint32_t kMaxDynamicDepth = 64;
thread_local uint32_t tDynamicDepth = 0;

class StDynamicDepth {
 public:
  StDynamicDepth() {
    if (tDynamicDepth >= kMaxDynamicDepth)
      throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Dynamic SQL nested deeper than 64");
    ++tDynamicDepth;
  }
  ~StDynamicDepth() { --tDynamicDepth; }
  StDynamicDepth(StDynamicDepth const&) = delete;
  StDynamicDepth& operator=(StDynamicDepth const&) = delete;
};

}  // namespace

smart_ptr<I_SqlStatement> FindNamedStatement(SqlEnvironment const& environment, String const& name) {
  smart_ptr<I_SqlNode> found = environment.FindPreparedStatement(name);
  auto* named = dynamic_cast<NamedStatementNode*>(found.get());
  return named ? named->get_Statement() : nullptr;
}

// ---- PREPARE

smart_ptr<I_Node> Node_Prepare::Clone() const {
  smart_ptr<I_ENode> query;
  GetNodeCloneRegistries().CloneNode(query, mQuery.get());
  return new Node_Prepare(mName, query);
}

void Node_Prepare::Print(I_OStream& stream) {
  PrintNamed(stream, "Prepare Statement", mName);
}

void Node_Prepare::PreprocessSql(SqlEnvironment& environment) {
  if (mQuery)
    if (smart_ptr<I_ENode> replacement = mQuery->Preprocess(&environment)) mQuery = std::move(replacement);
}

void Node_Prepare::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  CheckNamedStatementUse(environment, mName);
  bool isNull = false;
  String const text = QueryTextOf(mQuery.get(), isNull);
  if (isNull || text.isEmpty())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using empty query for SqlStatement");
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"PREPARE SQLSTATEMENT"), mName);
  // Checked before anything is made: the first statement of the name stays.
  if (environment.FindOwnPreparedStatement(mName))
    throw xZarquineError(ERR_ZARQUINE_PARAM_NAME_ALREADY_EXISTS, mName.c_str());
  smart_ptr<I_SqlStatement> statement = environment.mSqlDatabase->Create(text);
  environment.AddPreparedStatement(mName, smart_ptr<I_SqlNode>(new NamedStatementNode(statement)));
  CloseEntry(entry, u"PREPARE SQLSTATEMENT");
}

// ---- EXECUTE

void Node_Execute::Print(I_OStream& stream) {
  PrintNamed(stream, "SqlStatementExecute", mName);
}

void Node_Execute::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  CheckNamedStatementUse(environment, mName);
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"EXECUTE SQLSTATEMENT"), mName);
  smart_ptr<I_SqlStatement> statement = FindNamedStatement(environment, mName);
  if (!statement) throw xDynamicSQLError(ERR_NAMED_SQLSTATEMENT_NOT_FOUND, mName.c_str());
  smart_ptr<Environment::BindValues> values = mUsing ? environment.MakeUsingValues(mUsing.get()) : nullptr;
  if (values) statement->Bind(values);
  StUsingValues const given(values ? values->get_Count() : 0);
  // The text's tables are no part of a routine that runs it.
  StLateUses const apart(nullptr);
  StDynamicDepth const depth;
  // The count is the executed statement's own, not this statement's.
  statement->SqlExecute();
  CloseEntry(entry, u"EXECUTE SQLSTATEMENT");
}

// ---- EXECUTE IMMEDIATE

smart_ptr<I_Node> Node_ExecuteImmediate::Clone() const {
  smart_ptr<I_ENode> query;
  GetNodeCloneRegistries().CloneNode(query, mQuery.get());
  return new Node_ExecuteImmediate(query, mUsing);
}

void Node_ExecuteImmediate::Print(I_OStream& stream) {
  PrintNodeText(stream, "Execute Immediate");
  if (mUsing) mUsing->Print(stream);
}

void Node_ExecuteImmediate::PreprocessSql(SqlEnvironment& environment) {
  if (mQuery)
    if (smart_ptr<I_ENode> replacement = mQuery->Preprocess(&environment)) mQuery = std::move(replacement);
}

void Node_ExecuteImmediate::Execute(SqlEnvironment& environment, Node_Explain*) {
  if (!environment.mSqlDatabase)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using without active database");
  bool isNull = false;
  String const text = QueryTextOf(mQuery.get(), isNull);
  // No statement: the result stays as it was.
  if (text.isEmpty()) return;
  smart_ptr<Environment::BindValues> values = mUsing ? environment.MakeUsingValues(mUsing.get()) : nullptr;
  StUsingValues const given(values ? values->get_Count() : 0);
  StLateUses const apart(nullptr);
  StDynamicDepth const depth;
  smart_ptr<QueryResult> result = environment.mSqlDatabase->SqlQuery(text, kCursor_Client, kLock_ReadOnly,
                                                                     kDirection_ForwardOnly, values);
  if (!result) return;
  environment.mResultCursor = result->get_AsCursor();
  environment.mAffectedCount = result->get_AsULong();
  // A text that changed no records still counts them, as it would alone.
  environment.mCountsRecords = result->hasType(kQueryResult_ULong);
}

// ---- DEALLOCATE

void Node_DeallocatePrepare::Print(I_OStream& stream) {
  PrintNamed(stream, "SqlStatementDrop", mName);
}

void Node_DeallocatePrepare::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  CheckNamedStatementUse(environment, mName);
  smart_ptr<Node_Explain> entry = Node_Explain::AddEntry(explain, String(u"DROP SQLSTATEMENT"), mName);
  if (!environment.RemovePreparedStatement(mName))
    throw xDynamicSQLError(ERR_NAMED_SQLSTATEMENT_NOT_FOUND, mName.c_str());
  CloseEntry(entry, u"DROP SQLSTATEMENT");
}

// ---- builders

namespace {

String StatementNameOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

}  // namespace

smart_ptr<I_SqlNode> CreateNode_Prepare(std::string const& name, smart_ptr<I_ENode> query) {
  return smart_ptr<I_SqlNode>(new Node_Prepare(StatementNameOf(name), std::move(query)));
}

smart_ptr<I_SqlNode> CreateNode_Execute(std::string const& name, smart_ptr<VariableName_List> usingNames) {
  return smart_ptr<I_SqlNode>(new Node_Execute(StatementNameOf(name), std::move(usingNames)));
}

smart_ptr<I_SqlNode> CreateNode_ExecuteImmediate(smart_ptr<I_ENode> query,
                                                 smart_ptr<VariableName_List> usingNames) {
  return smart_ptr<I_SqlNode>(new Node_ExecuteImmediate(std::move(query), std::move(usingNames)));
}

smart_ptr<I_SqlNode> CreateNode_DeallocatePrepare(std::string const& name) {
  return smart_ptr<I_SqlNode>(new Node_DeallocatePrepare(StatementNameOf(name)));
}

}  // namespace tqr::zsql
