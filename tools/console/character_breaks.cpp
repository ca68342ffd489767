#include "tools/console/character_breaks.h"

#include <stdexcept>
#include <string>

namespace ZCLI {
namespace {

void throwIfFailed(UErrorCode status) {
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("ICU's character break iterator failed: ") + u_errorName(status));
}

}  // namespace

ZCLI_CharacterBreaks& ZCLI_CharacterBreaks::ofThisThread() {
  thread_local ZCLI_CharacterBreaks breaks;
  return breaks;
}

ZCLI_CharacterBreaks::ZCLI_CharacterBreaks() {
  UErrorCode status = U_ZERO_ERROR;
  mIterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  throwIfFailed(status);
}

ZCLI_CharacterBreaks::~ZCLI_CharacterBreaks() {
  ubrk_close(mIterator);
  utext_close(&mUtf8);
}

void ZCLI_CharacterBreaks::setText(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(mIterator, reinterpret_cast<UChar const*>(text.data()), static_cast<int32_t>(text.size()),
               &status);
  throwIfFailed(status);
  mSize = text.size();
}

void ZCLI_CharacterBreaks::setText(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  utext_openUTF8(&mUtf8, text.data(), static_cast<int64_t>(text.size()), &status);
  throwIfFailed(status);
  ubrk_setUText(mIterator, &mUtf8, &status);
  throwIfFailed(status);
  mSize = text.size();
}

size_t ZCLI_CharacterBreaks::next() {
  int32_t const end = ubrk_next(mIterator);
  return end == UBRK_DONE ? mSize : static_cast<size_t>(end);
}

}  // namespace ZCLI
