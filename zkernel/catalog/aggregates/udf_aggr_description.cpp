#include "zkernel/catalog/aggregates/udf_aggr_description.h"

namespace tqr {
namespace {

UDF_AggrPreparer& Preparer() {
  static UDF_AggrPreparer preparer;
  return preparer;
}

}  // namespace

INTERFACE_ITEM const* UDF_Aggr_Description::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_Unknown>(this)}, {0, 0}};
  return kTable;
}

void UDF_Aggr_Description::ClearPrepared() {
  mStateFunction = nullptr;
  mStateFunctionCount = 0;
  mFinalFunction = nullptr;
  mInitialValue = nullptr;
  mStateValueType = 0;
  mResultValueType = 0;
}

UDF_AggrPreparer SetUDF_AggrPreparer(UDF_AggrPreparer preparer) {
  return std::exchange(Preparer(), std::move(preparer));
}

UDF_AggrPreparer const& GetUDF_AggrPreparer() {
  return Preparer();
}

}  // namespace tqr
