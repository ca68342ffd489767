#include "zkernel/sql/changes/link_record_list.h"

#include <limits>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {
namespace {

// A number outside a record id's 32 bits names no record: cut to them it
// would name another one.
uint32_t LinkListRecID(int64_t number) {
  if (number < 0 || number > int64_t{std::numeric_limits<uint32_t>::max()})
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return static_cast<uint32_t>(number);
}

}  // namespace

smart_ptr<I_Node> Node_Link_ListOfRecords::Clone() const {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  if (mQuery) {
    smart_ptr<Node_QueryExpr> query;
    registries.CloneParsedNode(query, mQuery.get());
    return new Node_Link_ListOfRecords(query);
  }
  smart_ptr<ArrayOfENodes> values(new ArrayOfENodes(mValues ? mValues->get_Count() : 0));
  for (uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i) {
    smart_ptr<I_ENode> value;
    registries.CloneNode(value, mValues->get_ItemAt(i).get());
    values->AddItem(std::move(value));
  }
  return new Node_Link_ListOfRecords(values);
}

void Node_Link_ListOfRecords::Print(I_OStream& stream) {
  PrintNodeText(stream, "Link_ListOfRecords");
  if (mQuery) PrintParsedNode(stream, mQuery.get());
}

void Node_Link_ListOfRecords::PreprocessSql(SqlEnvironment& environment) {
  mCursor = nullptr;
  if (mQuery) {
    mQueryEnvironment = std::make_unique<SqlEnvironment>(environment);
    mQuery->PreprocessSql(*mQueryEnvironment);
    return;
  }
  for (uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i) {
    smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
    if (value)
      if (smart_ptr<I_ENode> replacement = value->Preprocess(&environment)) value = std::move(replacement);
  }
  mCount = mValues ? mValues->get_Count() : 0;
}

void Node_Link_ListOfRecords::Execute(SqlEnvironment&, Node_Explain* explain) {
  if (!mQuery) return;
  mQuery->Execute(*mQueryEnvironment, explain);
  mCursor = mQuery->get_Result();
  mQueryEnvironment->mResultCursor = nullptr;
  if (mCursor && mCursor->get_FieldCount() != 1) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  mCount = mCursor ? mCursor->get_RecordCount() : 0;
}

uint32_t Node_Link_ListOfRecords::get_RecID(uint32_t position) {
  if (position == 0 || position > mCount) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
  if (mQuery) {
    if (!mCursor->put_Position(position)) throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
    smart_ptr<I_Value> value = mCursor->get_Field(1)->get_Value();
    return value && !value->get_IsNull() ? LinkListRecID(value->get_LLong()) : 0;
  }
  I_ENode* value = mValues->get_ItemAt(position).get();
  if (!value) return 0;
  int64_t const number = value->get_LLong(0);
  return value->get_IsNull() ? 0 : LinkListRecID(number);
}

}  // namespace tqr::zsql
