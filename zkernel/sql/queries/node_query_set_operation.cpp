#include "zkernel/sql/queries/node_query_set_operation.h"

#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/queries/node_query_tref.h"
#include "zkernel/sql/queries/result_cursors.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/queries/set_operation_rows.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// Operand results of more rows than this together are combined on disk.
constexpr uint64_t kSetResultInMemoryRows = 1000;

smart_ptr<I_Cursor> RunOperand(Node_QueryExpr& operand, SqlEnvironment& environment, uint32_t inheritedMode,
                               Node_Explain* explain) {
  StRestoreValue<uint32_t> mode(environment.mInheritedMode, inheritedMode);
  operand.Execute(environment, explain);
  smart_ptr<I_Cursor> result = operand.get_Result();
  // The set's result holds the operand's cursor while it needs it; the
  // operand's environment, kept for the next run, holds none meanwhile.
  environment.mResultCursor = nullptr;
  return result;
}

}  // namespace

Node_RelationalAlgebra::Node_RelationalAlgebra(smart_ptr<Node_QueryExpr> left,
                                               smart_ptr<Node_QueryExpr> right, bool all,
                                               SetOperationKind kind)
    : mLeft(std::move(left)), mRight(std::move(right)), mAll(all), mKind(kind) {}

Node_RelationalAlgebra::Node_RelationalAlgebra(Node_RelationalAlgebra const& other)
    : I_Unknown(other), Node_QueryExpr(other), mAll(other.mAll), mKind(other.mKind) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mLeft, other.mLeft.get());
  registries.CloneParsedNode(mRight, other.mRight.get());
}

Node_RelationalAlgebra::~Node_RelationalAlgebra() = default;

uint16_t Node_RelationalAlgebra::get_ColumnCount() const {
  return mLeft ? mLeft->get_ColumnCount() : 0;
}

smart_ptr<Node_SelectList> Node_RelationalAlgebra::get_SelectList() const {
  return mLeft ? mLeft->get_SelectList() : nullptr;
}

namespace {

uint32_t OperandColumnValueType(Node_QueryExpr const* operand) {
  if (auto const* setOperation = dynamic_cast<Node_RelationalAlgebra const*>(operand))
    return setOperation->get_SingleColumnValueType();
  // A query in parentheses: that query's column.
  if (auto const* term = dynamic_cast<Node_QueryTRef const*>(operand))
    if (auto const* item = dynamic_cast<Node_Table_NonJoin const*>(term->mTableRef.get());
        item && item->mSubquery)
      return OperandColumnValueType(item->mSubquery.get());
  if (!operand) return 0;
  smart_ptr<Node_SelectList> list = operand->get_SelectList();
  if (!list) {
    // VALUES or TABLE: a number column of its kind, as wide as it comes.
    Node_QueryExpr::SingleColumn const column = operand->get_SingleColumn();
    if (column.mType == I_ENode::kResult_INT) return column.mUnsigned64 ? kTypeULLong : kTypeLLong;
    return column.mType == I_ENode::kResult_DOUBLE ? kTypeDouble : 0;
  }
  auto* element =
      list->get_Count() == 1 ? dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1)) : nullptr;
  return element && element->mExpression ? element->mExpression->get_StorageValueType(nullptr, nullptr) : 0;
}

}  // namespace

uint32_t Node_RelationalAlgebra::get_SingleColumnValueType() const {
  uint32_t const left = OperandColumnValueType(mLeft.get());
  uint32_t const right = OperandColumnValueType(mRight.get());
  if (left == 0 || right == 0 || IsBlobLikeType(left) != IsBlobLikeType(right)) return 0;
  return SetColumnType(left, right, IsBlobLikeType(left));
}

Node_QueryExpr::SingleColumn Node_RelationalAlgebra::get_SingleColumn() const {
  return mLeft ? mLeft->get_SingleColumn() : SingleColumn{};
}

void Node_RelationalAlgebra::ResetCachedResults() {
  if (mLeft) mLeft->ResetCachedResults();
  if (mRight) mRight->ResetCachedResults();
}

void Node_RelationalAlgebra::PrintBody(I_OStream& stream) {
  switch (mKind) {
    case SetOperationKind::kUnion:
      PrintNodeText(stream, "QueryUnion");
      break;
    case SetOperationKind::kExcept:
      PrintNodeText(stream, "QueryExcept");
      break;
    case SetOperationKind::kIntersect:
      PrintNodeText(stream, "QueryIntersect");
      break;
  }
  stream.IndentRight();
  if (mAll) PrintNodeValue(stream, 1, "mAll");
  if (mLeft) mLeft->Print(stream);
  if (mRight) mRight->Print(stream);
  stream.IndentLeft();
}

void Node_RelationalAlgebra::DoPreprocessSql(SqlEnvironment& environment) {
  environment.mHasSetOperation = true;
  mLeftEnvironment = std::make_unique<SqlEnvironment>(environment);
  mRightEnvironment = std::make_unique<SqlEnvironment>(environment);
  // The operands' rows are copied out at once: no record of theirs needs a lock.
  for (SqlEnvironment* own : {mLeftEnvironment.get(), mRightEnvironment.get()}) {
    own->mIsSetOperand = true;
    own->mLockType = kLock_NoLocks;
  }
  auto prepare = [&](Node_QueryExpr* operand, SqlEnvironment& own) {
    if (!operand) return;
    StRestoreValue<uint32_t> mode(own.mInheritedMode, environment.mInheritedMode);
    StRestoreValue<bool> preparing(own.mPreparingSetOperand, true);
    operand->PreprocessSql(own);
  };
  prepare(mLeft.get(), *mLeftEnvironment);
  prepare(mRight.get(), *mRightEnvironment);
  // What the operands read, the statement reads (a view records it).
  for (SqlEnvironment* own : {mLeftEnvironment.get(), mRightEnvironment.get()})
    for (I_Goods* goods : own->get_GoodsUsed()) environment.AddGoodsUsed(goods, true);
}

void Node_RelationalAlgebra::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  if (!mLeftEnvironment || !mRightEnvironment)
    throw xInternalError(ERR_INTERNAL_ERROR, "A set operation ran unprepared");
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<I_Cursor> left, right;
  if (mLeft) left = RunOperand(*mLeft, *mLeftEnvironment, environment.mInheritedMode, explain);
  if (mRight) right = RunOperand(*mRight, *mRightEnvironment, environment.mInheritedMode, explain);
  if (!left || !right || left->get_FieldCount() != right->get_FieldCount())
    throw xTableError(ERR_TABLE_INCONSISTENT_FIELDS_COUNT);

  const uint64_t operandRows = uint64_t{left->get_RecordCount()} + right->get_RecordCount();
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "A set operation without a database");
  smart_ptr<I_Table> result = database->CreateTable(
      String(), kTblResultTable, operandRows <= kSetResultInMemoryRows ? kStorage_RAM : kStorage_Disk, 0);
  try {
    BuildSetResultColumns(*left, *right, *result, environment.mViewRefusingRepeatedNames);
    WriteSetRows(*result, CombineSetRows(mKind, mAll, ReadSetRows(*left, *right, *result),
                                         ReadSetRows(*right, *left, *result)));
  } catch (...) {
    // A failed combination leaves no result table behind.
    database->DropTable(result);
    throw;
  }
  smart_ptr<Cursor> cursor = MakeCursorOwningTable(environment, result, explain);
  cursor->put_OwnsCursor(left);
  cursor->put_OwnsCursor(right);
  environment.mResultCursor = smart_ptr<I_Cursor>(cursor.get());
  if (entry) {
    entry->mRows = RecordCountOf(cursor.get());
    entry->mHasRows = true;
    entry->Finish(String(u"Union/Intersect/Except"));
  }
}

}  // namespace tqr::zsql
