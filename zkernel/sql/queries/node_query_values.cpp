#include "zkernel/sql/queries/node_query_values.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_QueryValues::Node_QueryValues(ArrayOfENodeRows const& rows)
    : mRows(new ArrayOfENodeRows(rows.get_Count())) {
  for (uint32_t i = 1; i <= rows.get_Count(); ++i) mRows->AddItem(rows.get_ItemAt(i));
}

Node_QueryValues::Node_QueryValues(Node_QueryValues const& other) : I_Unknown(other), Node_QueryExpr(other) {
  CloneENodeRows(other.mRows.get(), mRows);
}

smart_ptr<I_Node> Node_QueryValues::Clone() const {
  return new Node_QueryValues(*this);
}

uint16_t Node_QueryValues::get_ColumnCount() const {
  if (!mRows || mRows->get_Count() == 0 || !mRows->get_ItemAt(1)) return 0;
  return static_cast<uint16_t>(mRows->get_ItemAt(1)->get_Count());
}

Node_QueryExpr::SingleColumn Node_QueryValues::get_SingleColumn() const {
  smart_ptr<ArrayOfENodes> row = FirstRow();
  if (!row || row->get_Count() != 1 || !row->get_ItemAt(1)) return {};
  I_ENode& value = *row->get_ItemAt(1);
  return {value.get_ResultType(), IsUnsigned64(value)};
}

void Node_QueryValues::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "QueryValues");
  stream.IndentRight();
  for (uint32_t r = 1; mRows && r <= mRows->get_Count(); ++r)
    if (ArrayOfENodes* row = mRows->get_ItemAt(r).get())
      for (uint32_t c = 1; c <= row->get_Count(); ++c) PrintParsedNode(stream, row->get_ItemAt(c).get());
  stream.IndentLeft();
}

void Node_QueryValues::DoPreprocessSql(SqlEnvironment& environment) {
  // Every row is as wide as the first, whose values name the columns: a
  // shorter row would read NULL for the rest, a wider one lose its last.
  uint32_t const width = get_ColumnCount();
  for (uint32_t r = 1; mRows && r <= mRows->get_Count(); ++r) {
    ArrayOfENodes* row = mRows->get_ItemAt(r).get();
    uint32_t const count = row ? row->get_Count() : 0;
    if (count < width) throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
    if (count > width) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  }
  for (uint32_t r = 1; mRows && r <= mRows->get_Count(); ++r) {
    ArrayOfENodes* row = mRows->get_ItemAt(r).get();
    for (uint32_t c = 1; row && c <= row->get_Count(); ++c) {
      smart_ptr<I_ENode>& node = row->get_ItemAt(c);
      if (!node) continue;
      if (smart_ptr<I_ENode> replacement = node->Preprocess(&environment)) node = std::move(replacement);
    }
  }
}

smart_ptr<ArrayOfENodes> Node_QueryValues::FirstRow() const {
  return mRows && mRows->get_Count() > 0 ? mRows->get_ItemAt(1) : nullptr;
}

void Node_QueryValues::MakeMemoryResult(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                        Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  environment.mResultCursor = MakeCursorOnRows(environment, std::move(rows), {}, FirstRow());
  if (entry) {
    entry->mRows = RecordCountOf(environment.mResultCursor.get());
    entry->mHasRows = true;
    entry->Finish(String(u"Select on values"));
  }
}

}  // namespace tqr::zsql
