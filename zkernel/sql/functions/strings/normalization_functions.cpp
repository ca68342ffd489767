#include "zkernel/sql/functions/strings/normalization_functions.h"

#include <algorithm>

#include "zkernel/sql/functions/builtin_functions.h"

namespace tqr {

namespace {

constexpr char16_t const* kFormParams = u"inSourceStr [,inNormalizationMode = 'NFC']";

}  // namespace

ENode_Func_Normalize::ENode_Func_Normalize() {
  Describe("Normalize", kFuncCat_String, 1, 2, kFormParams,
           u"Normalize a string.The string will be normalized according the specified normalization mode and "
           u"options.inSourceStr - the string to normalize.inNormalizationMode = (NFC | NFD | NFKC | NFKD).");
}

smart_ptr<I_ENode> ENode_Func_Normalize::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mNormalizer.Bind(get_Arg(1), get_Arg(2));
  return nullptr;
}

int32_t ENode_Func_Normalize::CalcStringLength(uint32_t record) {
  int64_t const length = mArgCount == 0 ? 0 : std::max(Arg(1).get_MaxStringLength(record), 0);
  return static_cast<int32_t>(std::min<int64_t>(3 * length, INT32_MAX));
}

bool ENode_Func_Normalize::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  if (!mNormalizer.get_IsBound()) mNormalizer.Bind(get_Arg(1), get_Arg(2));
  if (!mNormalizer.LoadText(record)) return false;
  mNormalizer.Normalize(record, mResult);
  result = mResult.view();
  return true;
}

ENode_Func_IsNormalized::ENode_Func_IsNormalized() {
  Describe("IsNormalized", kFuncCat_Numeric, 1, 2, kFormParams,
           u"Returns TRUE if the given string is a normalized unicode string.inSourceStr - the string to "
           u"normalize.inNormalizationMode = (NFC | NFD | NFKC | NFKD).");
}

smart_ptr<I_ENode> ENode_Func_IsNormalized::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mNormalizer.Bind(get_Arg(1), get_Arg(2));
  return nullptr;
}

int64_t ENode_Func_IsNormalized::get_LLong(uint32_t record) {
  if (mArgCount < 1) CheckArgCount(mArgCount);
  if (!mNormalizer.get_IsBound()) mNormalizer.Bind(get_Arg(1), get_Arg(2));
  if (!mNormalizer.LoadText(record)) return Null(int64_t{0});
  mIsNull = false;
  return mNormalizer.IsNormalized(record) ? 1 : 0;
}

void RegisterNormalizationClasses() {
  SetFuncClassMaker("ENode_Func_Normalize", &MakeForCatalogue<ENode_Func_Normalize>);
  SetFuncClassMaker("ENode_Func_IsNormalized", &MakeForCatalogue<ENode_Func_IsNormalized>);
}

}  // namespace tqr
