#include "zshared/values/date/value_date.h"

#include "zshared/values/date/date_text.h"

namespace tqr {

void Value_date_imp::put_Year(int32_t year) {
    mFormat.get()->AdjustCentury(year);
    StoreWord(DateEncoded::Make(year, Date().month(), Date().day()).encoded);
}

void Value_date_imp::put_Month(uint16_t month) {
    StoreWord(DateEncoded::Make(Date().year(), month, Date().day()).encoded);
}

void Value_date_imp::put_Day(uint16_t day) { StoreWord(DateEncoded::Make(Date().year(), Date().month(), day).encoded); }

void Value_date_imp::get_Date(int32_t& year, uint16_t& month, uint16_t& day) const {
    year = get_Year();
    month = get_Month();
    day = get_Day();
}

void Value_date_imp::put_Date(int32_t year, uint16_t month, uint16_t day) {
    StoreWord(DateEncoded::Make(year, month, day).encoded);
}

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

void Value_date_imp::Init() {
    put_Day(1);
    put_Month(1);
    put_Year(1);
}

void Value_date_imp::Increment() {
    const DateEncoded d = Date();
    if (d.day() < 31) {
        put_Day(static_cast<uint16_t>(d.day() + 1));
    } else if (d.month() < 12) {
        put_Day(1);
        put_Month(static_cast<uint16_t>(d.month() + 1));
    } else if (d.year() < 9999) {
        put_Day(1);
        put_Month(1);
        put_Year(d.year() + 1);
    } else {
        Init();
    }
}

Value_date::Value_date(int32_t year, uint16_t month, uint16_t day, const DTFormat* format) : Value_date_imp(format) {
    put_Date(year, month, day);
}

Value_date_null::Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format)
    : ValueNullable(format) {
    put_Date(year, month, day);
}

} // namespace tqr
