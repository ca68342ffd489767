#include "zkernel/sql/predicates/subquery/enode_qexpr.h"

#include <algorithm>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/queries/node_query_set_operation.h"
#include "zkernel/sql/queries/select_list.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr::zsql {

ENode_QExpr::ENode_QExpr(smart_ptr<Node_QueryExpr> query) : ENode(kENode_Plain), mQuery(std::move(query)) {}

ENode_QExpr::ENode_QExpr(ENode_QExpr const& other)
    : I_Unknown(other), ENode(other), ZSQL_NodePredicateImp(other) {
  GetNodeCloneRegistries().CloneParsedNode(mQuery, other.mQuery.get());
}

smart_ptr<I_Node> ENode_QExpr::Clone() const {
  return new ENode_QExpr(*this);
}

void ENode_QExpr::Print(I_OStream& stream) {
  PrintNodeText(stream, "ENode_QueryExpr");
  stream.IndentRight();
  PrintParsedNode(stream, mQuery.get());
  stream.IndentLeft();
}

namespace {

// The integer and real types a set operation's column of numbers takes.
bool IsSetNumberType(uint32_t type) {
  return type >= kTypeByte && type <= kTypeLDouble;
}

}  // namespace

I_ENode::ResultType ENode_QExpr::get_ResultType() const {
  return mColumnType;
}

smart_ptr<I_ENode> ENode_QExpr::Preprocess_alg(Environment* environment) {
  auto* sql = dynamic_cast<SqlEnvironment*>(environment);
  if (!sql) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using subqueries in methods");
  PreprocessSql(*sql);
  return nullptr;
}

void ENode_QExpr::PreprocessSql(SqlEnvironment& environment) {
  Reset();
  PrepareSubqueryEnvironment(environment, true);
  PrepareSubquery(*mQuery, environment);
  mColumnType = kResult_NULL;
  mItemType = kResult_NULL;
  mItemCount = 0;
  mHoldsBytes = false;
  mHoldsRawBytes = false;
  mHoldsBlobBytes = false;
  mSpellsLiteral = false;
  mValueType = 0;
  mSetColumnType = 0;
  if (smart_ptr<Node_SelectList> list = mQuery->get_SelectList()) {
    if (list->get_Count() != 1) throw xCardinalitySQLError(ERR_FIELD_COUNT);
    auto* element = dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1));
    if (!element || !element->mExpression) throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
    mColumnType = element->mExpression->get_ResultType();
    mItemType = element->mExpression->get_ElementResultType();
    mItemCount = element->mExpression->get_ElementCount();
    // Its cell comes back as a constant of the bytes, which would read as
    // the number of their digits.
    mHoldsBytes = HoldsBytesWithoutNumber(*element->mExpression);
    // The cell of bytes is a binary of the element's type: read as its
    // result kind, text, the bytes would pair into UTF-16 units.
    I_ENode& shown = *element->mExpression;
    uint32_t length = 0;
    // A PICTURE's cell is its data as a BLOB's is: read as text, its bytes
    // decoded into other bytes.
    auto const isBinary = [](uint32_t code) {
      return code == kTypeFixedBinary || code == kTypeVarBinary || IsBlobLikeType(code);
    };
    uint32_t type = shown.get_ValueType();
    if (!isBinary(type)) type = shown.get_StorageValueType(&length, nullptr);
    bool const elementBytes = isBinary(type) && HoldsRawBytes(shown);
    // A set operation's column is of the type both operands fit, where the
    // element is the left one's alone: the bytes beside a NULL were read as
    // a number, and a TEXT beside bytes as bytes, none of its own.
    auto* setOperation = dynamic_cast<Node_RelationalAlgebra*>(mQuery.get());
    uint32_t const common = setOperation ? setOperation->get_SingleColumnValueType() : 0;
    if (common != 0 ? isBinary(common) : elementBytes) {
      uint32_t const cellType = common != 0 ? common : type;
      mHoldsRawBytes = true;
      if (!elementBytes) {
        mHoldsBytes = true;
        mColumnType = kResult_STRING;
      }
      mHoldsBlobBytes = IsBlobLikeType(cellType) || (elementBytes && GivesBlobBytes(shown));
      // The cell of a BLOB is its data, bytes of no bound.
      mValueType = IsBlobLikeType(cellType) ? kTypeVarBinary : cellType;
      auto* inner = dynamic_cast<ENode_QExpr*>(&shown);
      mSpellsLiteral =
          elementBytes && (dynamic_cast<ENode_HexStr*>(&shown) || (inner && inner->get_SpellsLiteral()));
    } else if (elementBytes) {
      mHoldsBytes = false;
      mSetColumnType = common;
    }
    // The cell's bits are read through get_LLong: an unsigned 64-bit one is
    // shown and compared as such only when this node says so.
    if (!mHoldsRawBytes && IsUnsigned64(*element->mExpression)) mValueType = kTypeULLong;
    // The left one's element alone read 2.5 beside a LONG as 2 and kept
    // 3000000000 beside it in 32 bits.
    if (!mHoldsRawBytes && IsSetNumberType(common)) {
      mSetColumnType = common;
      mColumnType = common >= kTypeFloat ? kResult_DOUBLE : kResult_INT;
      mValueType = common == kTypeULLong ? kTypeULLong : 0;
    }
  } else if (mQuery->get_ColumnCount() > 1) {
    throw xCardinalitySQLError(ERR_FIELD_COUNT);
  } else {
    Node_QueryExpr::SingleColumn const column = mQuery->get_SingleColumn();
    mColumnType = column.mType;
    if (column.mUnsigned64) mValueType = kTypeULLong;
  }
  mAggregate.Clear();
  mAggregateType = 0;
  if (!mCacheable && !mHoldsRawBytes && mSetColumnType == 0 && mColumnType == kResult_INT)
    mAggregate.Prepare(*mQuery, get_SoleStoredTable(), get_SchemaStamp());
}

void ENode_QExpr::Reset() {
  mHasValue = false;
  mValue = nullptr;
  mConstant = nullptr;
  mVariantBytes = nullptr;
  mReal = nullptr;
  mAggregate.Forget();
}

namespace {

// The bytes a VARIANT holds, null for any other value.
smart_ptr<I_Value> VariantBytesOf(I_Value const& value) {
  smart_ptr<I_Value> held = HeldValueOf(value);
  return held && held->get_Category() == VALUE_CATEGORY::Binary ? held : nullptr;
}

// The FLOAT, DOUBLE or DECIMAL the value is or a VARIANT holds, null for any
// other value.
smart_ptr<I_Value> RealOf(smart_ptr<I_Value> const& value) {
  if (value->get_Category() == VALUE_CATEGORY::Real) return value;
  smart_ptr<I_Value> held = HeldValueOf(*value);
  return held && held->get_Category() == VALUE_CATEGORY::Real ? held : nullptr;
}

}  // namespace

smart_ptr<I_Value> ENode_QExpr::VariantBytesAs(uint32_t type) const {
  return ConvertValue(*mVariantBytes, type);
}

void ENode_QExpr::Run() {
  // The subquery runs until its row is read: a function its select list
  // calls runs while the row loads.
  StRunningStatement running(*mChildEnvironment);
  smart_ptr<Node_Explain> entry = OpenExplainEntry();
  smart_ptr<I_Cursor> cursor = RunSubquery(*mQuery, entry.get());
  if (cursor->get_FieldCount() != 1) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  uint32_t const rows = cursor->get_RecordCount();
  if (rows > 1) {
    mChildEnvironment->mResultCursor = nullptr;
    throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
  }
  FinishQueryNodeEntry(entry.get(), rows);
  if (rows == 1) cursor->FirstRecord();
  smart_ptr<I_Value> value = CopyFieldValue(*cursor, 1);
  if (value && rows == 0) {
    value->put_IsNull(true);
    // A column that holds no NULL (a grouped result's count or key) gives
    // a value that cannot be one; no row is a NULL of the column's type.
    if (!value->get_IsNull())
      if (I_Value* nullable = internal::CreateValue(value->get_Type(), internal::kValueNullable)) {
        value = smart_ptr<I_Value>(nullable);
        value->put_IsNull(true);
      }
  }
  mValue = value;
  mConstant = rows == 1 && value && !value->get_IsNull() ? MakeConstNodeFromValue(value) : nullptr;
  // The constant of a VARIANT's bytes is a hexadecimal literal's, whose
  // number its digits spell: the bytes read as a number as the VARIANT
  // column's value converts.
  mVariantBytes = mConstant ? VariantBytesOf(*value) : nullptr;
  mReal = mConstant ? RealOf(value) : nullptr;
  if (mColumnType == kResult_NULL && mConstant) mColumnType = mConstant->get_ResultType();
  mHasValue = true;
}

bool ENode_QExpr::Answer(uint64_t execution) {
  // The run that EXPLAIN times is the query's own.
  if (mAggregateType == 0 || get_ExplainPending()) return false;
  std::optional<std::optional<int64_t>> const answer = mAggregate.Value(execution, get_SchemaStamp());
  if (!answer) return false;
  smart_ptr<I_Value> value(internal::CreateValue(mAggregateType, internal::kValueNullable));
  if (!value) return false;
  if (*answer)
    value->put_LLong(**answer);
  else
    value->put_IsNull(true);
  mValue = value;
  mConstant = *answer ? MakeConstNodeFromValue(value) : nullptr;
  mVariantBytes = nullptr;
  mReal = nullptr;
  mHasValue = true;
  return true;
}

smart_ptr<I_Value> ENode_QExpr::Evaluate(uint32_t record) {
  EnsureValue(record);
  return mValue;
}

I_ENode* ENode_QExpr::EnsureValue(uint32_t record) {
  if (!mChildEnvironment) throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
  uint64_t const execution = CurrentExecution();
  if (!mCacheable || !mHasValue || execution == 0 || execution != mValueExecution) {
    RefreshOuterReferences(record);
    if (mCacheable || !Answer(execution)) {
      Run();
      if (!mCacheable && mValue) {
        // The run found the query's columns as prepared on this schema.
        mAggregate.TakeSchema(get_SchemaStamp());
        mAggregateType = mValue->get_Type();
      }
    }
    mValueExecution = execution;
  }
  mIsNull = !mConstant;
  return mConstant.get();
}

bool ENode_QExpr::get_HoldsUnsigned64() const {
  return mConstant && IsUnsigned64(*mConstant);
}

int32_t ENode_QExpr::get_Long(uint32_t record) {
  I_ENode* value = EnsureValue(record);
  if (value && mVariantBytes) return VariantBytesAs(kTypeLong)->get_Long();
  return value ? value->get_Long(0) : Null(0);
}
int64_t ENode_QExpr::get_LLong(uint32_t record) {
  I_ENode* value = EnsureValue(record);
  if (value && mVariantBytes) return VariantBytesAs(kTypeLLong)->get_LLong();
  return value ? value->get_LLong(0) : Null(int64_t{0});
}
double ENode_QExpr::get_Double(uint32_t record) {
  I_ENode* value = EnsureValue(record);
  if (value && mVariantBytes) return VariantBytesAs(kTypeDouble)->get_Double();
  return value ? value->get_Double(0) : Null(0.0);
}
int64_t ENode_QExpr::get_Amount(uint32_t record) {
  I_ENode* value = EnsureValue(record);
  if (value && mVariantBytes) return AmountOfDouble(VariantBytesAs(kTypeDouble)->get_Double());
  return value ? AmountOf(*value, 0) : Null(int64_t{0});
}
namespace {

// Bytes read as their own text, as the column read directly gives them; the
// cell's constant would pair them into UTF-16 units, the reading of a
// hexadecimal literal.
String TextOfBytes(I_Value& bytes, int32_t maxLength) {
  uint32_t const length = bytes.get_Length();
  return bytes.get_String(maxLength < 0 || static_cast<uint32_t>(maxLength) > length ? -1 : maxLength);
}

}  // namespace

I_Value* ENode_QExpr::HeldBytes() const {
  return mHoldsBytes && mValue ? mValue.get() : mVariantBytes.get();
}

char16_t* ENode_QExpr::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  I_ENode* value = EnsureValue(record);
  if (!value) return Null<char16_t*>(nullptr);
  I_Value* bytes = HeldBytes();
  if (!bytes && !mReal) return value->CopyString(0, buffer, capacity);
  String const text = bytes ? TextOfBytes(*bytes, capacity) : ColumnTextOf(*mReal, capacity);
  return CopyUnitsTo(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())), buffer, capacity);
}
String ENode_QExpr::get_String(uint32_t record, int32_t maxLength) {
  I_ENode* value = EnsureValue(record);
  if (!value) return Null(String());
  if (I_Value* bytes = HeldBytes()) return TextOfBytes(*bytes, maxLength);
  if (mReal) return ColumnTextOf(*mReal, maxLength);
  return value->get_String(0, maxLength);
}
smart_ptr<I_Value> ENode_QExpr::get_Array(uint32_t record) {
  I_ENode* value = EnsureValue(record);
  return value ? value->get_Array(0) : Null(smart_ptr<I_Value>());
}
smart_ptr<I_Value> ENode_QExpr::get_Variant(uint32_t record) {
  I_ENode* value = EnsureValue(record);
  return value ? value->get_Variant(0) : Null(smart_ptr<I_Value>());
}
uint8_t const* ENode_QExpr::get_Bytes(uint32_t record) {
  int32_t count = 0;
  return ReadBytes(record, count);
}
uint8_t const* ENode_QExpr::ReadBytes(uint32_t record, int32_t& count) {
  count = 0;
  if (!mHoldsRawBytes) return nullptr;
  I_ENode* value = EnsureValue(record);
  uint8_t const* bytes = value ? value->get_Bytes(0) : nullptr;
  if (bytes) count = std::max(value->get_MaxStringLength(0), 0);
  // A copy: a correlated subquery runs again at the next read, its length
  // asked after these bytes among them, and would free the cell's. Never
  // null, also for NULL: null would say the cell holds no bytes.
  mBytes.assign(bytes, bytes + count);
  mBytes.push_back(0);
  return mBytes.data();
}
int32_t ENode_QExpr::CalcStringLength(uint32_t record) {
  if (!mHoldsRawBytes) return ENode::CalcStringLength(record);
  I_ENode* value = EnsureValue(record);
  return value ? value->get_MaxStringLength(0) : 0;
}
uint32_t ENode_QExpr::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) {
  if (mSetColumnType) return mSetColumnType;
  if (smart_ptr<Node_SelectList> list = mQuery->get_SelectList()) {
    auto* element =
        list->get_Count() == 1 ? dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1)) : nullptr;
    if (element && element->mExpression) {
      uint32_t const type = element->mExpression->get_StorageValueType(length, properties);
      // A literal's column would be a text of its bytes.
      return mHoldsRawBytes ? mValueType : type;
    }
  }
  return ENode::get_StorageValueType(length, properties);
}
smart_ptr<I_Type> ENode_QExpr::get_UserType() const {
  if (smart_ptr<Node_SelectList> list = mQuery->get_SelectList()) {
    auto* element =
        list->get_Count() == 1 ? dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1)) : nullptr;
    if (element && element->mExpression) return element->mExpression->get_UserType();
  }
  return nullptr;
}
int32_t ENode_QExpr::get_MaxStringLength(uint32_t record) {
  // The cell's own bytes: the element's length is its column's bound.
  if (mHoldsRawBytes) return CalcStringLength(record);
  if (smart_ptr<Node_SelectList> list = mQuery->get_SelectList()) {
    auto* element =
        list->get_Count() == 1 ? dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(1)) : nullptr;
    // The element reads the subquery's own records, not the outer one. A
    // length that depends on the record (a Text column's) is the value's:
    // record 0 would measure whatever record that table holds current. So
    // is a set operation's: its column is as long as the longer operand's,
    // where the element is the left one's.
    if (element && element->mExpression) {
      I_ENode& expression = *element->mExpression;
      if (expression.get_StringKind() != kStringKind_Fixed ||
          dynamic_cast<Node_RelationalAlgebra*>(mQuery.get()))
        if (I_ENode* value = EnsureValue(record)) return value->get_MaxStringLength(0);
      return expression.get_MaxStringLength(0);
    }
  } else if (mChildEnvironment && mQuery->get_SingleColumn().mType == kResult_STRING) {
    // A text known only once the query has run (GET PROPERTY): its value's.
    if (I_ENode* value = EnsureValue(record)) return value->get_MaxStringLength(0);
  }
  return ENode::get_MaxStringLength(record);
}
smart_ptr<I_Value> ENode_QExpr::get_Value() {
  return mValue;
}

}  // namespace tqr::zsql
