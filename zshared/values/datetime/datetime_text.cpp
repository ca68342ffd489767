#include "zshared/values/datetime/datetime_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/calendar/date_format_pattern.h"
#include "zshared/values/calendar/date_time_text_check.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_text.h"
#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/date/field_scanner.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {

namespace {

constexpr size_t kDateTimeTextMax = 27;
constexpr size_t kDateTimeBytesMax = 24;

long FindSeparator(const char* text, char sep, int n) {
    for (long i = 0; text[i]; ++i)
        if (text[i] == sep && --n == 0) return i;
    return -1;
}

template <class T>
T* Interface(const I_Value& value, uint32_t id) {
    return static_cast<T*>(value.QueryInterface(id));
}

} // namespace

int Convert_datetime_str_fast(const DateTimeEncoded& dt, EDateFormat order, char dateSep, char timeSep, char* buffer) {
    const DateEncoded date = dt.date();
    const TimeEncoded time = dt.time();
    const long y = static_cast<long>(date.year() % 10000);
    const unsigned m = date.month(), d = date.day();
    const unsigned hh = time.hour(), mi = time.minute(), ss = time.second(), ms = time.millisecond() % 1000;
    const char t = timeSep;
    const char s = dateSep;
    int n = 0;
    switch (order) {
        case kMDY: n = std::snprintf(buffer, 25, "%.2u%c%.2u%c%.4ld %.2u%c%.2u%c%.2u%c%.3u", m, s, d, s, y, hh, t, mi, t, ss, t, ms); break;
        case kDMY: n = std::snprintf(buffer, 25, "%.2u%c%.2u%c%.4ld %.2u%c%.2u%c%.2u%c%.3u", d, s, m, s, y, hh, t, mi, t, ss, t, ms); break;
        case kYMD: n = std::snprintf(buffer, 25, "%.4ld%c%.2u%c%.2u %.2u%c%.2u%c%.2u%c%.3u", y, s, m, s, d, hh, t, mi, t, ss, t, ms); break;
        case kYDM: n = std::snprintf(buffer, 25, "%.4ld%c%.2u%c%.2u %.2u%c%.2u%c%.2u%c%.3u", y, s, d, s, m, hh, t, mi, t, ss, t, ms); break;
        case kMYD: n = std::snprintf(buffer, 25, "%.2u%c%.4ld%c%.2u %.2u%c%.2u%c%.2u%c%.3u", m, s, y, s, d, hh, t, mi, t, ss, t, ms); break;
        case kDYM: n = std::snprintf(buffer, 25, "%.2u%c%.4ld%c%.2u %.2u%c%.2u%c%.2u%c%.3u", d, s, y, s, m, hh, t, mi, t, ss, t, ms); break;
        default: buffer[0] = 0; return 0;
    }
    return n > 24 ? 24 : n;
}

int Convert_datetime_str_fast(const DateTimeEncoded& dt, EDateFormat order, char16_t dateSep, char16_t timeSep,
                              char16_t* buffer) {
    char text[25];
    const int n = Convert_datetime_str_fast(dt, order, static_cast<char>(dateSep & 0xFF),
                                            static_cast<char>(timeSep & 0xFF), text);
    for (int i = 0; i <= n; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    return n;
}

uint16_t Convert_str_datetime_aa_fast(const char* text, const DTFormat* format, DateTimeEncoded& dt) {
    if (!text || !*text) {
        dt = {};
        return 4;
    }
    const bool negative = (*text == '-');
    if (negative) ++text;

    uint16_t month = 0, day = 0, hh = 0, mi = 0, ss = 0, ms = 0;
    int32_t year = 0;
    FieldScanner scan(text);
    bool dateRead = false;
    switch (format->DateFormat) {
        case kMDY: dateRead = scan.Number(month) && scan.Separator() && scan.Number(day) && scan.Separator() && scan.Number(year); break;
        case kDMY: dateRead = scan.Number(day) && scan.Separator() && scan.Number(month) && scan.Separator() && scan.Number(year); break;
        case kYMD: dateRead = scan.Number(year) && scan.Separator() && scan.Number(month) && scan.Separator() && scan.Number(day); break;
        case kYDM: dateRead = scan.Number(year) && scan.Separator() && scan.Number(day) && scan.Separator() && scan.Number(month); break;
        case kMYD: dateRead = scan.Number(month) && scan.Separator() && scan.Number(year) && scan.Separator() && scan.Number(day); break;
        case kDYM: dateRead = scan.Number(day) && scan.Separator() && scan.Number(year) && scan.Separator() && scan.Number(month); break;
        default: break;
    }
    if (dateRead) {
        scan.Separator() && scan.Number(hh) && scan.Separator() && scan.Number(mi) && scan.Separator() &&
            scan.Number(ss) && scan.Separator() && scan.Number(ms);
    }

    const char sep = static_cast<char>(format->DateSep & 0xFF);
    long yearLength = 0;
    switch (format->DateFormat) {
        case kMDY:
        case kDMY: {
            const char* last = std::strrchr(text, sep);
            const char* start = last ? last + 1 : text;
            const char* blank = std::strrchr(start, ' ');
            yearLength = blank ? static_cast<long>(blank - start) : static_cast<long>(std::strlen(start));
            break;
        }
        case kYMD:
        case kYDM: yearLength = std::max(FindSeparator(text, sep, 1), 0L); break;
        default: {
            const long first = FindSeparator(text, sep, 1);
            const long second = FindSeparator(text, sep, 2);
            yearLength = (first >= 0 && second >= 0) ? second - first - 1 : 0;
            break;
        }
    }
    if (negative) year = static_cast<int32_t>(0u - static_cast<uint32_t>(year));
    dt = DateTimeEncoded::Make(DateEncoded::Make(year, month & 0xFu, day & 0x1Fu), TimeEncoded::Make(hh, mi, ss, ms));
    return static_cast<uint16_t>(std::min(yearLength, 0xFFFFL));
}

uint16_t Convert_str_datetime_uu_fast(const char16_t* first, const char16_t* last, const DTFormat* format,
                                      DateTimeEncoded& dt) {
    char text[kDateTimeTextMax + 1];
    NarrowValueText(first, last, kDateTimeTextMax, text);
    return Convert_str_datetime_aa_fast(text, format, dt);
}

void Convert_str_datetime_aa_aux(const char* text, const DTFormat* format, DateTimeEncoded& dt) {
    if (!text || !*text) {
        dt = {};
        return;
    }
    const DTFormat* inUse = format;
    if (CheckDateTimeText(text, *format) != 0) {
        const int isoError = CheckDateTimeText(text, IsoDTFormat());
        if (isoError != 0) {
            throw xValueError(kErrDateTimeNotMatchFormat, std::string(text), std::to_string(isoError),
                              PatternText(GetDateTimeFormat(format)));
        }
        inUse = &IsoDTFormat();
    }
    DateTimeEncoded read;
    const uint16_t yearLength = Convert_str_datetime_aa_fast(text, inUse, read);
    const DateEncoded date = read.date();
    const TimeEncoded time = read.time();
    const bool dateOk = date.encoded == 0 || (date.month() >= 1 && date.month() <= 12 && date.day() != 0);
    const bool timeOk = time.encoded == 0 || (time.hour() <= 24 && time.minute() <= 59 && time.second() <= 59 &&
                                              time.millisecond() <= 999);
    if (!dateOk || !timeOk) throw xValueError(kErrDateTimeWrongNumbers, std::string(text));
    dt = read;
    if (yearLength <= 3) {
        int32_t year = date.year();
        inUse->AdjustCentury(year);
        dt = DateTimeEncoded::Make(DateEncoded::Make(year, date.month(), date.day()), time);
    }
}

void Convert_str_datetime_uu_aux(const char16_t* first, const char16_t* last, const DTFormat* format,
                                 DateTimeEncoded& dt) {
    if (!first) return;
    char text[kDateTimeTextMax + 1];
    NarrowValueText(first, last, kDateTimeTextMax, text);
    Convert_str_datetime_aa_aux(text, format, dt);
}

void Convert_str_datetime(const I_Value* source, I_Value* target) {
    const String text = source->get_String(-1);
    DateTimeEncoded dt{target->get_LLong()};
    Convert_str_datetime_uu_aux(text.c_str(), nullptr, DateFormatOf(*target), dt);
    StorePayload(*target, dt.encoded);
}

void Convert_datetime_str(const I_Value* source, I_Value* target) {
    const DTFormat* format = DateFormatOf(*source);
    char text[25];
    const int n = Convert_datetime_str_fast(DateTimeEncoded{source->get_LLong()}, format->DateFormat,
                                            static_cast<char>(format->DateSep & 0xFF),
                                            static_cast<char>(format->TimeSep & 0xFF), text);
    StoreText(*target, text, n);
}

void Convert_bin_datetime(const I_Value* source, I_Value* target) {
    char text[kDateTimeBytesMax + 1];
    CopyBytesAsText(*source, kDateTimeBytesMax, text);
    DateTimeEncoded dt{target->get_LLong()};
    Convert_str_datetime_aa_aux(text, DateFormatOf(*target), dt);
    StorePayload(*target, dt.encoded);
}

void Convert_datetime_date(const I_Value* source, I_Value* target) {
    const DateEncoded date = DateTimeEncoded{source->get_LLong()}.date();
    if (auto* d = Interface<I_ValueDate>(*target, kIID_I_ValueDate))
        d->put_Date(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
    else StorePayload(*target, date.encoded);
}

void Convert_datetime_time(const I_Value* source, I_Value* target) {
    const TimeEncoded time = DateTimeEncoded{source->get_LLong()}.time();
    if (auto* t = Interface<I_ValueTime>(*target, kIID_I_ValueTime))
        t->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                    static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
    else StorePayload(*target, time.encoded);
}

void Convert_date_datetime(const I_Value* source, I_Value* target) {
    const DateEncoded date{source->get_Long()};
    if (auto* dt = Interface<I_ValueDateTime>(*target, kIID_I_ValueDateTime))
        dt->put_Date(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
}

void Convert_time_datetime(const I_Value* source, I_Value* target) {
    const TimeEncoded time{source->get_ULong()};
    if (auto* dt = Interface<I_ValueDateTime>(*target, kIID_I_ValueDateTime))
        dt->put_Time(static_cast<uint16_t>(time.hour()), static_cast<uint16_t>(time.minute()),
                     static_cast<uint16_t>(time.second()), static_cast<uint16_t>(time.millisecond()));
}

} // namespace tqr
