#include "zkernel/sql/functions/strings/unicode_normalizer.h"

#include <unicode/unorm2.h>
#include <unicode/utypes.h>

#include "zkernel/startup/kernel_globals.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

void UnicodeNormalizer::Bind(I_ENode* text, I_ENode* form) {
  mTextArg = text;
  mModeArg = form;
  mTextIsConst = text != nullptr && text->get_Stability() == kStability_Constant;
  if (mTextIsConst) mTextIsNull = !mText.Read(*text, 0);
  mModeIsConst = form == nullptr || form->get_Stability() == kStability_Constant;
  if (mModeIsConst) LoadMode(0);
}

bool UnicodeNormalizer::LoadText(uint32_t record) {
  if (!mTextIsConst) {
    if (mTextArg == nullptr) return false;
    mTextIsNull = !mText.Read(*mTextArg, record);
  }
  return !mTextIsNull;
}

void UnicodeNormalizer::LoadMode(uint32_t record) {
  mDataName = "nfc";
  mMode = kNormalizeCompose;
  if (mModeArg == nullptr) return;
  String name = mModeArg->get_String(record, -1);
  NormalizationForm const* const form =
      mModeArg->get_IsNull() ? nullptr : FindNormalizationForm(name.toUpper());
  if (form == nullptr) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mOwnerName, "inNormalizationMode");
  mDataName = form->mDataName;
  mMode = form->mMode;
}

UNormalizer2 const* UnicodeNormalizer::GetInstance(uint32_t record) {
  if (!mModeIsConst) LoadMode(record);
  UErrorCode status = U_ZERO_ERROR;
  UNormalizer2 const* const normalizer = unorm2_getInstance(
      nullptr, mDataName, mMode == kNormalizeCompose ? UNORM2_COMPOSE : UNORM2_DECOMPOSE, &status);
  if (U_FAILURE(status) || normalizer == nullptr)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ICU could not create a Unicode normalizer.");
  return normalizer;
}

void UnicodeNormalizer::Normalize(uint32_t record, CharBuffer& result) {
  result.Clear();
  if (mText.length() == 0) return;
  UNormalizer2 const* const normalizer = GetInstance(record);
  int32_t capacity = mText.length();
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t const needed = unorm2_normalize(normalizer, mText.data(), mText.length(),
                                            result.Reserve(capacity), capacity, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = needed;
      continue;
    }
    if (U_FAILURE(status)) throw xZarquineError(ERR_ZARQUINE_FORMAT_ERROR, u_errorName(status));
    result.put_Length(needed);
    return;
  }
}

bool UnicodeNormalizer::IsNormalized(uint32_t record) {
  if (mText.length() == 0) return true;
  UNormalizer2 const* const normalizer = GetInstance(record);
  UErrorCode status = U_ZERO_ERROR;
  UBool const normalized = unorm2_isNormalized(normalizer, mText.data(), mText.length(), &status);
  if (U_FAILURE(status)) throw xZarquineError(ERR_ZARQUINE_FORMAT_ERROR, u_errorName(status));
  return normalized != 0;
}

}  // namespace tqr
