#include "zkernel/sql/predicates/subquery/enode_array_by_query.h"

#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/queries/select_list.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/array/array_item_types.h"

namespace tqr::zsql {

ENode_Array_By_Query::ENode_Array_By_Query(smart_ptr<Node_QueryExpr> query)
    : ENode(kENode_ArrayConstructor), mQuery(std::move(query)) {
  mResultType = kResult_ARRAY;
}

ENode_Array_By_Query::ENode_Array_By_Query(ENode_Array_By_Query const& other)
    : I_Unknown(other), ENode(other), ZSQL_NodePredicateImp(other) {
  GetNodeCloneRegistries().CloneParsedNode(mQuery, other.mQuery.get());
}

smart_ptr<I_Node> ENode_Array_By_Query::Clone() const {
  return new ENode_Array_By_Query(*this);
}

void ENode_Array_By_Query::Print(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Array_By_Query");
  stream.IndentRight();
  PrintParsedNode(stream, mQuery.get());
  stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Array_By_Query::Preprocess_alg(Environment* environment) {
  auto* sql = dynamic_cast<SqlEnvironment*>(environment);
  if (!sql) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using subqueries in methods");
  if (!mQuery) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Empty query expression");
  Reset();
  PrepareSubqueryEnvironment(*sql, true);
  PrepareSubquery(*mQuery, *sql);
  mItemType = mQuery->get_SingleColumn().mType;
  if (smart_ptr<Node_SelectList> list = mQuery->get_SelectList())
    if (list->get_Count() == 1)
      if (auto* element = dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1));
          element && element->mExpression)
        mItemType = element->mExpression->get_ResultType();
  // An array value holds no arrays: each item would read as NULL.
  if (mItemType == kResult_ARRAY) CheckSupportedArrayTypes(kTypeArray);
  return nullptr;
}

void ENode_Array_By_Query::Reset() {
  mArray = nullptr;
  mArrayExecution = 0;
}

ENode_Array& ENode_Array_By_Query::EnsureArray(uint32_t record) {
  if (!mChildEnvironment) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  uint64_t const execution = CurrentExecution();
  if (mArray && mCacheable && execution != 0 && execution == mArrayExecution) return *mArray;
  RefreshOuterReferences(record);
  // The subquery runs until its rows are read.
  StRunningStatement running(*mChildEnvironment);
  smart_ptr<Node_Explain> entry = OpenExplainEntry();
  smart_ptr<I_Cursor> cursor = RunSubquery(*mQuery, entry.get());
  if (cursor->get_FieldCount() != 1) {
    mChildEnvironment->mResultCursor = nullptr;
    throw xCardinalitySQLError(ERR_FIELD_COUNT);
  }
  // A column whose type only the run tells (a procedure's, a SHOW's).
  if (smart_ptr<I_Field> column = cursor->get_Field(1); column && column->get_Type() == kTypeArray) {
    mChildEnvironment->mResultCursor = nullptr;
    CheckSupportedArrayTypes(kTypeArray);
  }
  smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
  if (cursor->get_RecordCount() > 0)
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
      array->AddElement(MakeConstNodeFromValue(CopyFieldValue(*cursor, 1)));
  FinishQueryNodeEntry(entry.get(), cursor->get_RecordCount());
  mArray = std::move(array);
  mArrayExecution = execution;
  return *mArray;
}

smart_ptr<I_Value> ENode_Array_By_Query::get_Array(uint32_t record) {
  smart_ptr<I_Value> value = EnsureArray(record).get_Array(0);
  mIsNull = !value || value->get_IsNull();
  return value;
}

String ENode_Array_By_Query::get_String(uint32_t record, int32_t maxLength) {
  ENode_Array& array = EnsureArray(record);
  String text = array.get_String(0, maxLength);
  mIsNull = array.get_IsNull();
  return text;
}

char16_t* ENode_Array_By_Query::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  ENode_Array& array = EnsureArray(record);
  char16_t* end = array.CopyString(0, buffer, capacity);
  mIsNull = array.get_IsNull();
  return end;
}

int32_t ENode_Array_By_Query::CalcStringLength(uint32_t record) {
  ENode_Array& array = EnsureArray(record);
  int32_t const length = array.CalcStringLength(0);
  mIsNull = array.get_IsNull();
  return length;
}

smart_ptr<I_Value> ENode_Array_By_Query::get_Value() {
  return get_Array(0);
}

}  // namespace tqr::zsql
