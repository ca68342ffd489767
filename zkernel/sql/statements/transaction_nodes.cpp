#include "zkernel/sql/statements/transaction_nodes.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

void Node_Transaction::Print(I_OStream& stream) {
  PrintNodeText(stream, "Transaction");
  stream.IndentRight();
  PrintNodeValue(stream, mIsolationLevel, "IsolationLevel");
  PrintNodeValue(stream, mAccessMode ? 1 : 0, "AccessMode");
  stream.IndentLeft();
}

void Node_Begin_Transaction::Print(I_OStream& stream) {
  PrintNodeText(stream, "Begin Transaction ");
  stream.IndentRight();
  // The name's line is written also when the name is empty.
  stream.WriteIndent();
  stream.put(mName.c_str(), mName.length());
  stream.put('\n');
  stream.IndentLeft();
}

void Node_Commit::Print(I_OStream& stream) {
  PrintNodeText(stream, "Commit");
}

void Node_Rollback::Print(I_OStream& stream) {
  PrintNodeText(stream, "Rollback");
}

void Node_Rollback::PreprocessSql(SqlEnvironment&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ROLLBACK");
}

}  // namespace tqr::zsql
