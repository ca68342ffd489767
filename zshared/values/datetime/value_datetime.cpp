#include "zshared/values/datetime/value_datetime.h"

#include "zshared/values/core/value_text.h"
#include "zshared/values/datetime/datetime_text.h"

namespace tqr {

void Value_datetime_imp::Store(DateEncoded date, TimeEncoded time) { StoreWord(DateTimeEncoded::Make(date, time).encoded); }

void Value_datetime_imp::put_Year(int32_t year) {
    mFormat.get()->AdjustCentury(year);
    Store(DateEncoded::Make(year, Date().month(), Date().day()), Time());
}

void Value_datetime_imp::put_Month(uint16_t month) {
    Store(DateEncoded::Make(Date().year(), month, Date().day()), Time());
}

void Value_datetime_imp::put_Day(uint16_t day) {
    Store(DateEncoded::Make(Date().year(), Date().month(), day), Time());
}

void Value_datetime_imp::get_Date(int32_t& year, uint16_t& month, uint16_t& day) const {
    year = get_Year();
    month = get_Month();
    day = get_Day();
}

void Value_datetime_imp::put_Date(int32_t year, uint16_t month, uint16_t day) {
    mFormat.get()->AdjustCentury(year);
    Store(DateEncoded::Make(year, month, day), Time());
}

void Value_datetime_imp::put_Hours(uint16_t hours) {
    const TimeEncoded t = Time();
    Store(Date(), TimeEncoded::Make(hours, t.minute(), t.second(), t.millisecond()));
}

void Value_datetime_imp::put_Minutes(uint16_t minutes) {
    const TimeEncoded t = Time();
    Store(Date(), TimeEncoded::Make(t.hour(), minutes, t.second(), t.millisecond()));
}

void Value_datetime_imp::put_Seconds(uint16_t seconds) {
    const TimeEncoded t = Time();
    Store(Date(), TimeEncoded::Make(t.hour(), t.minute(), seconds, t.millisecond()));
}

void Value_datetime_imp::put_Milliseconds(uint16_t milliseconds) {
    const TimeEncoded t = Time();
    Store(Date(), TimeEncoded::Make(t.hour(), t.minute(), t.second(), milliseconds));
}

void Value_datetime_imp::get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds,
                                  uint16_t& milliseconds) const {
    hours = get_Hours();
    minutes = get_Minutes();
    seconds = get_Seconds();
    milliseconds = get_Milliseconds();
}

void Value_datetime_imp::put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) {
    Store(Date(), TimeEncoded::Make(hours, minutes, seconds, milliseconds));
}

void Value_datetime_imp::get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours,
                                      uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const {
    get_Date(year, month, day);
    get_Time(hours, minutes, seconds, milliseconds);
}

void Value_datetime_imp::put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                                      uint16_t seconds, uint16_t milliseconds) {
    Store(DateEncoded::Make(year, month, day), TimeEncoded::Make(hours, minutes, seconds, milliseconds));
}

int Value_datetime_imp::FormatText(char* out) const {
    const DTFormat* format = mFormat.get();
    return Convert_datetime_str_fast(DateTimeEncoded{this->mValue}, format->DateFormat,
                                     static_cast<char>(format->DateSep & 0xFF),
                                     static_cast<char>(format->TimeSep & 0xFF), out);
}

void Value_datetime_imp::put_String(const char* text, const char*) {
    DateTimeEncoded dt{this->mValue};
    Convert_str_datetime_aa_aux(text, mFormat.get(), dt);
    StoreWord(dt.encoded);
}

void Value_datetime_imp::put_String(const char16_t* first, const char16_t* last) {
    DateTimeEncoded dt{this->mValue};
    Convert_str_datetime_uu_aux(first, last, mFormat.get(), dt);
    StoreWord(dt.encoded);
}

void Value_datetime_imp::Init() {
    put_Day(1);
    put_Month(1);
    put_Year(1);
    put_Hours(0);
    put_Minutes(0);
    put_Seconds(0);
    put_Milliseconds(1);
}

void Value_datetime_imp::Increment() {
    const TimeEncoded t = Time();
    const DateEncoded d = Date();
    if (t.millisecond() < 999) Store(d, TimeEncoded::Make(t.hour(), t.minute(), t.second(), t.millisecond() + 1));
    else if (t.second() < 59) Store(d, TimeEncoded::Make(t.hour(), t.minute(), t.second() + 1, 1));
    else if (t.minute() < 59) Store(d, TimeEncoded::Make(t.hour(), t.minute() + 1, 0, 1));
    else if (t.hour() < 24) Store(d, TimeEncoded::Make(t.hour() + 1, 0, 0, 1));
    else if (d.day() < 31) put_Day(static_cast<uint16_t>(d.day() + 1));
    else if (d.month() < 12) {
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

Value_datetime::Value_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                               uint16_t seconds, uint16_t milliseconds, const DTFormat* format)
    : Value_datetime_imp(format) {
    put_DateTime(year, month, day, hours, minutes, seconds, milliseconds);
}

Value_datetime_null::Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours,
                                         uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                                         const DTFormat* format)
    : ValueNullable(format) {
    put_DateTime(year, month, day, hours, minutes, seconds, milliseconds);
}

} // namespace tqr
