#include "zshared/values/date/value_date.h"

#include "zshared/values/date/date_text.h"

namespace tqr {

int Value_date_imp::FormatText(char* out) const {
  const DTFormat* format = mFormat.get();
  return Convert_date_str_fast(Date(), format->DateFormat, static_cast<char>(format->DateSep & 0xFF), out);
}

void Value_date_imp::put_String(const char* text, const char*) {
  DateEncoded date = Date();
  Convert_str_date_aa_aux(text, mFormat.get(), date);
  StoreWord(date.encoded);
}

void Value_date_imp::put_String(const char16_t* first, const char16_t* last) {
  DateEncoded date = Date();
  Convert_str_date_uu_aux(first, last, mFormat.get(), date);
  StoreWord(date.encoded);
}

Value_date::Value_date(int32_t year, uint16_t month, uint16_t day, const DTFormat* format)
    : Value_date_imp(format) {
  put_Date(year, month, day);
}

Value_date_null::Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format)
    : ValueNullable(format) {
  put_Date(year, month, day);
}

}  // namespace tqr
