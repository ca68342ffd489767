#include "zkernel/sql/functions/system/enode_func_udf.h"

#include <algorithm>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

UDF_Executor pUDF_Execute = nullptr;

constinit thread_local uint64_t tPreparedUdfCalls __attribute__((tls_model("initial-exec"))) = 0;

namespace {

thread_local std::vector<CalledRoutine>* tCalledFunctions = nullptr;

// A field read anywhere in the tree gives the record's value at record 0.
void BindTree(I_ENode* node, uint32_t record) {
  if (node == nullptr) return;
  node->LoadValue(record);
  for (uint32_t i = 1; i <= node->get_ArgCount(); ++i) BindTree(node->get_Arg(i), record);
}

}  // namespace

StCalledFunctions::StCalledFunctions(std::vector<CalledRoutine>& called) : mOuter(tCalledFunctions) {
  tCalledFunctions = &called;
}

StCalledFunctions::~StCalledFunctions() {
  tCalledFunctions = mOuter;
}

void NoteCalledRoutine(String const& name, uint32_t argumentCount) {
  if (tCalledFunctions) tCalledFunctions->push_back({name, argumentCount});
}

ENode_Func_UDF::ENode_Func_UDF(ResultType resultType, uint32_t valueType) {
  mResultType = resultType;
  if (valueType != 0) mValueType = valueType;
}

ENode_Func_UDF::ENode_Func_UDF(ENode_Func_UDF const& other)
    : I_Unknown(other), ENode_Func(other), mResultLength(other.mResultLength) {
  mResultType = other.mResultType;
  mValueType = other.mValueType;
}

String ENode_Func_UDF::get_FunctionName() const {
  return get_Name();
}

I_StoredProcedure& ENode_Func_UDF::StoredFunction() const {
  String const name = get_FunctionName();
  smart_ptr<I_StoredProcedure> function = mDatabase->get_Procedure(name);
  if (!function) throw xStoredProcedureError(ERR_SP_NOT_FOUND, name);
  // The database keeps its procedures while statements use them.
  return *function;
}

int32_t ENode_Func_UDF::get_Stability() const {
  if (mDatabase == nullptr) return kStability_PerEvaluation;
  return std::min(StoredFunction().get_DeterministicLevel(), ENode_Func::get_Stability());
}

int32_t ENode_Func_UDF::CalcStringLength(uint32_t) {
  if (mDatabase != nullptr && mResultLength == 0) mResultLength = StoredFunction().get_UDFResultLength();
  if (mResultLength != 0) return mResultLength;
  // Only a text result declares its length. A number or a date read as text
  // (in a concatenation, a CAST to VARCHAR, LENGTH) needs the widest text
  // of its type, or it reads as empty.
  switch (mResultType) {
    case kResult_INT:
      return 20;
    case kResult_DOUBLE:
      return 40;
    case kResult_MONEY:
      return 21;
    case kResult_DATE:
      return 11;
    case kResult_TIME:
      return 12;
    case kResult_DATETIME:
      return 24;
    default:
      return 0;
  }
}

smart_ptr<I_ENode> ENode_Func_UDF::Preprocess_alg(Environment* environment) {
  ++tPreparedUdfCalls;
  ENode_Func::Preprocess_alg(environment);
  I_Database* const database = environment ? environment->get_Database() : nullptr;
  mDatabase =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes(std::max<uint32_t>(mArgCount, 1)));
  for (uint32_t i = 1; i <= mArgCount; ++i) arguments->AddItem(smart_ptr<I_ENode>(get_Arg(i)));
  mArgNodes = std::move(arguments);
  NoteCalledRoutine(get_FunctionName(), mArgCount);
  return nullptr;
}

void ENode_Func_UDF::LoadValue(uint32_t record) {
  for (uint32_t i = 1; i <= mArgCount; ++i) BindTree(get_Arg(i), record);
}

smart_ptr<I_ENode> ENode_Func_UDF::Call(uint32_t record) {
  mIsNull = true;
  // Record 0 reads the fields' current values, which an UPDATE moves from
  // record to record: a bound field would keep the first record's value.
  if (record != 0) LoadValue(record);
  UDF_Executor const execute = pUDF_Execute;
  // Without the SQL layer nothing can run the body: a NULL here would be a
  // result the function never gave.
  if (execute == nullptr)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Calling user-defined functions without the SQL layer");
  if (!mArgNodes) {
    mArgNodes = smart_ptr<ArrayOfENodes>(new ArrayOfENodes(std::max<uint32_t>(mArgCount, 1)));
    for (uint32_t i = 1; i <= mArgCount; ++i) mArgNodes->AddItem(smart_ptr<I_ENode>(get_Arg(i)));
  }
  return execute(smart_ptr<I_DatabaseEx>(mDatabase), get_FunctionName(), mArgNodes);
}

template <class Reader>
auto ENode_Func_UDF::ReadCall(uint32_t record, Reader read) {
  smart_ptr<I_ENode> const result = Call(record);
  using Value = decltype(read(*result));
  if (!result) return Value{};
  Value value = read(*result);
  mIsNull = result->get_IsNull();
  return value;
}

int32_t ENode_Func_UDF::get_Long(uint32_t record) {
  return ReadCall(record, [](I_ENode& result) { return result.get_Long(0); });
}

int64_t ENode_Func_UDF::get_LLong(uint32_t record) {
  return ReadCall(record, [](I_ENode& result) { return result.get_LLong(0); });
}

double ENode_Func_UDF::get_Double(uint32_t record) {
  return ReadCall(record, [](I_ENode& result) { return result.get_Double(0); });
}

int64_t ENode_Func_UDF::get_Amount(uint32_t record) {
  return ReadCall(record, [](I_ENode& result) { return AmountOf(result, 0); });
}

char16_t* ENode_Func_UDF::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return ReadCall(record,
                  [buffer, capacity](I_ENode& result) { return result.CopyString(0, buffer, capacity); });
}

String ENode_Func_UDF::get_String(uint32_t record, int32_t maxLength) {
  return ReadCall(record, [maxLength](I_ENode& result) { return result.get_String(0, maxLength); });
}

smart_ptr<I_Value> ENode_Func_UDF::get_Array(uint32_t record) {
  return ReadCall(record, [](I_ENode& result) { return result.get_Array(0); });
}

smart_ptr<I_Value> ENode_Func_UDF::get_Variant(uint32_t record) {
  smart_ptr<I_Value> value = ReadCall(record, [](I_ENode& result) { return result.get_Variant(0); });
  if (mIsNull) return nullptr;
  return value;
}

}  // namespace tqr
