// A call of a user-defined scalar function (one a database defines in its
// procedure language or a script language, or that an extension provides).
// The node does not run the function: the SQL layer installs the executor
// (pUDF_Execute), which gets the database, the name the statement called
// and the argument nodes, and answers a node holding the result. The result
// type is fixed when the node is made, by the function's declared return
// type; stability and maximal length come from the stored function.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_DatabaseEx;
class I_StoredProcedure;

// Runs a user-defined function for arguments that give the values of the
// record being evaluated when read for record 0; answers the node holding
// the result, or null for NULL.
using UDF_Executor = smart_ptr<I_ENode> (*)(smart_ptr<I_DatabaseEx> database, String const& name,
                                            smart_ptr<ArrayOfENodes> arguments);
// Installed by the SQL layer; null until then.
extern UDF_Executor pUDF_Execute;

// How many calls of user-defined functions this thread has prepared: a
// statement whose preparation moves the count calls one, and so may change
// tables through it. Read by every statement's preparation, so inline.
extern constinit thread_local uint64_t tPreparedUdfCalls __attribute__((tls_model("initial-exec")));
// Whether `prepare` prepared a call of a user-defined function.
template <class Prepare>
bool PreparesUdfCall(Prepare&& prepare) {
  uint64_t const before = tPreparedUdfCalls;
  prepare();
  return tPreparedUdfCalls != before;
}

// A call of a stored routine as it was prepared: the name it calls and how
// many arguments it gives.
struct CalledRoutine {
  String name;
  uint32_t argumentCount = 0;
};

// While one lives on this thread, every call of a stored function that is
// prepared, and every CALL of a procedure, adds itself to `called`
// (NoteCalledRoutine).
class StCalledFunctions {
 public:
  explicit StCalledFunctions(std::vector<CalledRoutine>& called);
  ~StCalledFunctions();
  StCalledFunctions(StCalledFunctions const&) = delete;
  StCalledFunctions& operator=(StCalledFunctions const&) = delete;

 private:
  std::vector<CalledRoutine>* mOuter;
};

void NoteCalledRoutine(String const& name, uint32_t argumentCount);

class ENode_Func_UDF final : public ENode_Func, public AmountNode {
 public:
  // A value type of 0 is the result type's own; an unsigned 64-bit one
  // keeps the numbers above the signed range apart.
  explicit ENode_Func_UDF(ResultType resultType, uint32_t valueType = 0);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_UDF(*this)); }

  bool get_IsBuiltIn() const override { return false; }
  // The declared type, whatever the arguments are.
  ResultType CalcResultType() override { return mResultType; }
  // Volatile before preprocessing; else the lower of the function's
  // deterministic level and its arguments' stability.
  int32_t get_Stability() const override;
  // The function's declared result length (looked up again while it is 0).
  int32_t CalcStringLength(uint32_t record) override;

  // Every getter calls the function once and reads its result node for
  // record 0 by the same getter; the null mark is the result's. Without an
  // executor installed: xFeatureError.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY result's amount.
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  // Null for a NULL result.
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // Binds every field the argument trees read to the record.
  void LoadValue(uint32_t record) override;

  // The base's checks, then the statement's database and the argument list
  // handed to the executor.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // The name the statement called the function by.
  String get_FunctionName() const;

 private:
  // The copy is preprocessed again before it is evaluated.
  ENode_Func_UDF(ENode_Func_UDF const& other);

  // The stored function; xStoredProcedureError ERR_SP_NOT_FOUND when the
  // database has none of that name.
  I_StoredProcedure& StoredFunction() const;
  // Binds the arguments to the record and runs the function: its result node, or null.
  smart_ptr<I_ENode> Call(uint32_t record);
  // Call's result node read by `read`, its null mark the node's; without a
  // result node the empty value of read's type.
  template <class Reader>
  auto ReadCall(uint32_t record, Reader read);

  // Borrowed: the database outlives its statements.
  I_DatabaseEx* mDatabase = nullptr;
  smart_ptr<ArrayOfENodes> mArgNodes;
  int32_t mResultLength = 0;
};

}  // namespace tqr
