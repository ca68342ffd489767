// The Unicode normalisation that NORMALIZE and ISNORMALIZED share: the text
// argument (loaded once when constant), the form argument (NFC, NFD, NFKC or
// NFKD in any letter case; NFC without one; resolved once when constant) and
// the ICU normaliser of that form. A NULL or unknown form name raises
// xMethodError ERR_METHOD_WRONG_PARAM_VALUE with the owner's display name and
// "inNormalizationMode"; a missing ICU normaliser xFeatureError; an ICU
// failure xZarquineError ERR_ZARQUINE_FORMAT_ERROR with ICU's error name.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/functions/strings/char_buffer.h"

struct UNormalizer2;

namespace tqr {

class UnicodeNormalizer {
 public:
  explicit UnicodeNormalizer(char const* ownerName) : mOwnerName(ownerName) {}
  // A copy binds its own arguments again.
  UnicodeNormalizer(UnicodeNormalizer const& other) : mOwnerName(other.mOwnerName) {}
  UnicodeNormalizer& operator=(UnicodeNormalizer const&) = delete;

  // Takes the arguments (the form may be null) and loads what is constant.
  void Bind(I_ENode* text, I_ENode* form);
  // The text for the record (the constant one as loaded); false for NULL.
  bool LoadText(uint32_t record);
  // The ICU normaliser of the form for the record.
  UNormalizer2 const* GetInstance(uint32_t record);
  // The normalised text into `result`; the text must be loaded.
  void Normalize(uint32_t record, CharBuffer& result);
  // Whether the loaded text is in the form.
  bool IsNormalized(uint32_t record);

  bool get_IsBound() const { return mTextArg != nullptr; }

 private:
  void LoadMode(uint32_t record);

  char const* mOwnerName;
  I_ENode* mTextArg = nullptr;  // not owned: an argument of the owner
  I_ENode* mModeArg = nullptr;
  bool mTextIsConst = false;
  bool mModeIsConst = false;
  bool mTextIsNull = true;
  CharBuffer mText;
  char const* mDataName = "nfc";
  int32_t mMode = 0;
};

}  // namespace tqr
