#include "zkernel/catalog/aggregates/udf_aggr.h"

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

UDF_Aggr::UDF_Aggr(I_DatabaseEx& database, int32_t id, String name, String text,
                   smart_ptr<UDF_Aggr_Description> description)
    : I_SchemaStorable_Impl(dynamic_cast<I_SchemaStorable_Impl*>(&database)),
      mDatabase(&database),
      mID(id),
      mName(std::move(name)),
      mText(std::move(text)),
      mDescription(description ? std::move(description)
                               : smart_ptr<UDF_Aggr_Description>(new UDF_Aggr_Description(mName))) {
  put_SchemaKind(ESchemaKind::kUDF_Aggr);
}

INTERFACE_ITEM const* UDF_Aggr::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
      {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {I_UDF_Aggr::kInterfaceId, FaceOffset<I_UDF_Aggr>(this)},
      {0, 0}};
  return kTable;
}

String UDF_Aggr::get_Description() const {
  return String(u"UDF_Aggregation function '") + mName + String(u"'");
}

smart_ptr<I_StoredProcedure> UDF_Aggr::FindProcedure_(String const& name) const {
  StWarningsModeSaver const quiet;
  return mDatabase->get_Procedure(name);
}

smart_ptr<UDF_Aggr_Description> UDF_Aggr::get_Description() {
  mStatistics.Increment(0);
  if (mDescription->get_IsPrepared()) return mDescription;
  // Both procedures are found before anything is prepared.
  smart_ptr<I_StoredProcedure> state = FindProcedure_(mDescription->mSFUNC);
  if (!state) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, mName.c_str(), u"SFUNC");
  smart_ptr<I_StoredProcedure> final;
  if (!mDescription->mFINALFUNC.isEmpty()) {
    final = FindProcedure_(mDescription->mFINALFUNC);
    if (!final) throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND, mName.c_str(), u"FINALFUNC");
  }
  UDF_AggrPreparer const& prepare = GetUDF_AggrPreparer();
  // Compiling the texts is the query engine's: without it nothing is prepared.
  if (!prepare) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "UDF_Aggr preparation");
  try {
    prepare(*mDatabase, *mDescription);
  } catch (...) {
    mDescription->ClearPrepared();
    throw;
  }
  mDescription->mStateFunction = state;
  mDescription->mFinalFunction = final;
  BindFunctions();
  return mDescription;
}

void UDF_Aggr::BindFunctions() {
  for (String const* name : {&mDescription->mSFUNC, &mDescription->mFINALFUNC}) {
    if (name->isEmpty()) continue;
    smart_ptr<I_StoredProcedure> procedure = FindProcedure_(*name);
    // Registering twice the same procedure under one kind counts once.
    if (procedure && procedure->QueryInterface(I_Goods::kInterfaceId))
      RegisterUsed(smart_ptr<I_Unknown>(procedure.get()), kProcedureUse);
  }
}

void UDF_Aggr::Unprepare() {
  WarnAffectedConsumers(String());
  mDescription->ClearPrepared();
}

UDF_Aggr_Signature UDF_Aggr::get_Signature() const {
  return UDF_Aggr_Signature{mDescription->mFunctionDescription, mDescription->mMinArgCount,
                            mDescription->mMaxArgCount, mDescription->mArgumentsDescription,
                            mDescription->mRTYPE};
}

void UDF_Aggr::StoreDefinition() {
  UDF_Aggr_Description const& d = *mDescription;
  WriteSchemaInt(kIdRow, mID);
  WriteSchemaString(kNameRow, mName);
  WriteSchemaString(kTextRow, mText);
  WriteSchemaString(kSFUNCRow, d.mSFUNC);
  WriteSchemaString(kSTYPERow, d.mSTYPE);
  WriteSchemaString(kINITCONDRow, d.mINITCOND);
  WriteSchemaString(kRTYPERow, d.mRTYPE);
  WriteSchemaString(kFINALFUNCRow, d.mFINALFUNC);
  WriteSchemaString(kArgumentsDescRow, d.mArgumentsDescription);
  WriteSchemaInt(kArgCountMinRow, d.mMinArgCount);
  WriteSchemaInt(kArgCountMaxRow, d.mMaxArgCount);
  WriteSchemaString(kFuncDescRow, d.mFunctionDescription);
}

void UDF_Aggr::LoadDefinition() {
  UDF_Aggr_Description& d = *mDescription;
  mID = ReadSchemaInt(kIdRow);
  mText = ReadSchemaString(kTextRow);
  d.mSFUNC = ReadSchemaString(kSFUNCRow);
  d.mSTYPE = ReadSchemaString(kSTYPERow);
  d.mINITCOND = ReadSchemaString(kINITCONDRow);
  d.mRTYPE = ReadSchemaString(kRTYPERow);
  d.mFINALFUNC = ReadSchemaString(kFINALFUNCRow);
  d.mArgumentsDescription = ReadSchemaString(kArgumentsDescRow);
  int32_t const minimum = ReadSchemaInt(kArgCountMinRow);
  int32_t const maximum = ReadSchemaInt(kArgCountMaxRow);
  // Counts are 16-bit: a stored value outside is damage.
  if (minimum < 0 || minimum > 0xFFFF || maximum < 0 || maximum > 0xFFFF)
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_ERROR, mName.c_str());
  d.mMinArgCount = static_cast<uint16_t>(minimum);
  d.mMaxArgCount = static_cast<uint16_t>(maximum);
  d.mFunctionDescription = ReadSchemaString(kFuncDescRow);
}

}  // namespace tqr
