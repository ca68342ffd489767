#include "zkernel/sql/procedures/exception_when.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/procedures/raise_return.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_ExceptionWhen::Node_ExceptionWhen(Node_ExceptionWhen const& other) : I_Unknown(other), SqlNode(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  for (When const& when : other.mWhens) {
    When copy;
    copy.names = when.names;
    registries.CloneParsedNode(copy.block, when.block.get());
    mWhens.push_back(std::move(copy));
  }
  registries.CloneParsedNode(mOthers, other.mOthers.get());
}

smart_ptr<I_Node> Node_ExceptionWhen::Clone() const {
  return new Node_ExceptionWhen(*this);
}

void Node_ExceptionWhen::Print(I_OStream& stream) {
  PrintNodeText(stream, "Exceptions Catch Block");
  stream.IndentRight();
  for (When const& when : mWhens) {
    PrintNodeText(stream, "when");
    stream.IndentRight();
    for (String const& name : when.names) PrintNodeText(stream, name);
    stream.IndentLeft();
    PrintNodeText(stream, "then");
    PrintParsedNode(stream, when.block.get());
  }
  if (mOthers) {
    PrintNodeText(stream, "OTHERS");
    mOthers->Print(stream);
  }
  stream.IndentLeft();
}

void Node_ExceptionWhen::AddWhen(std::vector<String> names, smart_ptr<Node_Block> block) {
  mWhens.push_back({std::move(names), {}, std::move(block)});
}

void Node_ExceptionWhen::PreprocessSql(SqlEnvironment& environment) {
  for (When& when : mWhens) {
    when.codes.clear();
    for (String const& name : when.names) when.codes.push_back(ErrorCodeFromText(name));
    if (when.block) when.block->PreprocessSql(environment);
  }
  if (mOthers) mOthers->PreprocessSql(environment);
}

bool Node_ExceptionWhen::Handle(SqlEnvironment& environment, Node_Explain* explain, uint32_t code) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  bool handled = false;
  for (When const& when : mWhens) {
    for (uint32_t named : when.codes) {
      if (named != code) continue;
      handled = true;
      if (when.block) when.block->Execute(environment, entry.get());
      break;
    }
    if (environment.mReturnValue) break;
  }
  if (!handled && mOthers) {
    handled = true;
    mOthers->Execute(environment, entry.get());
  }
  if (entry) entry->Finish(String(u"ERROR HANDLERS"));
  return handled;
}

}  // namespace tqr::zsql
