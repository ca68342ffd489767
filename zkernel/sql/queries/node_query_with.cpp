#include "zkernel/sql/queries/node_query_with.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// Preparation runs on the statement's thread: the names in scope are that
// thread's.
thread_local std::vector<WithScope*> tWithScopes;

class StWithScope {
 public:
  explicit StWithScope(Node_QueryWith const& with) : mScope{&with} { tWithScopes.push_back(&mScope); }
  ~StWithScope() { tWithScopes.pop_back(); }
  StWithScope(StWithScope const&) = delete;
  StWithScope& operator=(StWithScope const&) = delete;

 private:
  WithScope mScope;
};

}  // namespace

WithScope* FindWithScope(String const& name) {
  for (auto scope = tWithScopes.rbegin(); scope != tWithScopes.rend(); ++scope)
    if ((*scope)->with->mName.compare(name) == 0) return *scope;
  return nullptr;
}

StWithNamesHidden::StWithNamesHidden() {
  mHidden.swap(tWithScopes);
}

StWithNamesHidden::~StWithNamesHidden() {
  mHidden.swap(tWithScopes);
}

Node_QueryWith::Node_QueryWith(String name, smart_ptr<ColumnName_List> columns,
                               smart_ptr<Node_QueryExpr> query, smart_ptr<Node_QueryExpr> body)
    : mName(std::move(name)),
      mColumnList(std::move(columns)),
      mCteQuery(std::move(query)),
      mBody(std::move(body)) {}

Node_QueryWith::Node_QueryWith(Node_QueryWith const& other)
    : I_Unknown(other), Node_QueryExpr(other), mName(other.mName) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mColumnList, other.mColumnList.get());
  registries.CloneParsedNode(mCteQuery, other.mCteQuery.get());
  registries.CloneParsedNode(mBody, other.mBody.get());
}

smart_ptr<I_Node> Node_QueryWith::Clone() const {
  return new Node_QueryWith(*this);
}

void Node_QueryWith::ResetCachedResults() {
  if (mBody) mBody->ResetCachedResults();
}

void Node_QueryWith::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "With");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  if (mColumnList) mColumnList->Print(stream);
  if (mCteQuery) mCteQuery->Print(stream);
  if (mBody) mBody->Print(stream);
  stream.IndentLeft();
}

void Node_QueryWith::DoPreprocessSql(SqlEnvironment& environment) {
  StWithScope scope(*this);
  if (mBody) mBody->PreprocessSql(environment);
}

void Node_QueryWith::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  if (mBody) mBody->Execute(environment, explain);
  if (entry) {
    entry->mRows = environment.mResultCursor ? environment.mResultCursor->get_RecordCount() : 0;
    entry->mHasRows = true;
    entry->Finish(String(u"Select WITH"));
  }
}

}  // namespace tqr::zsql
