// The definition of a user-defined aggregate as the aggregate functions of
// the query engine read it: the texts of the creating statement (SFUNC, the
// state transition function applied to each row; STYPE, the type of the
// running state; INITCOND, its initial value; FINALFUNC, an optional final
// function; RTYPE, the result type), the argument counts, and the parts
// prepared from them. SFUNC and FINALFUNC name stored procedures of the
// same database. Shared by the aggregate and the engine (counted).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_DatabaseEx;

class UDF_Aggr_Description final : public UnknownImpl<I_Unknown> {
 public:
  explicit UDF_Aggr_Description(String name) : mName(std::move(name)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  String mName;
  // The definition's parameters as the creating statement gave them (name, value).
  std::vector<std::pair<String, String>> mParameters;
  String mSFUNC;
  String mSTYPE;
  String mINITCOND;
  String mRTYPE;
  String mFINALFUNC;
  String mArgumentsDescription;
  String mFunctionDescription;
  uint16_t mMinArgCount = 0;
  uint16_t mMaxArgCount = 0;

  // The prepared parts: none until the description is prepared.
  smart_ptr<I_StoredProcedure> mStateFunction;
  int32_t mStateFunctionCount = 0;
  smart_ptr<I_StoredProcedure> mFinalFunction;
  smart_ptr<I_ENode> mInitialValue;
  uint32_t mStateValueType = 0;
  uint32_t mResultValueType = 0;

  // Prepared once the state function is found.
  bool get_IsPrepared() const { return static_cast<bool>(mStateFunction); }
  void ClearPrepared();
};

// The step of preparing that compiles the texts: STYPE and RTYPE to value
// types, INITCOND to a constant node of the state's type, and the argument
// counts of the two functions (the SFUNC and FINALFUNC procedures are found
// before it runs). It throws xUDF_AggrError for a definition it refuses.
// The query engine installs it; answers the one it replaces.
using UDF_AggrPreparer = std::function<void(I_DatabaseEx& database, UDF_Aggr_Description& description)>;
UDF_AggrPreparer SetUDF_AggrPreparer(UDF_AggrPreparer preparer);
UDF_AggrPreparer const& GetUDF_AggrPreparer();

}  // namespace tqr
