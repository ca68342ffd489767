#include "zshared/values/datetime/value_datetime.h"

#include "zshared/values/core/value_text.h"
#include "zshared/values/datetime/datetime_text.h"

namespace tqr {


Value_datetime_imp::Value_datetime_imp(const DTFormat* format) : mFormat(format) {}

Value_datetime_imp::Value_datetime_imp(smart_ptr<I_Database> database) : mFormat(std::move(database)) {}

Value_datetime_imp::Value_datetime_imp(const Value_datetime_imp& other)
    : I_ValueDateTime(), Numeric(other), mFormat(other.mFormat) {}

const INTERFACE_ITEM* Value_datetime_imp::GetInterfaceTable() const {
    static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                            {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                            {kIID_I_ValueDateTime, FaceOffset<I_ValueDateTime>(this)},
                                            {0, 0}};
    return kTable;
}

void Value_datetime_imp::Store(DateEncoded date, TimeEncoded time) {
    this->mValue = DateTimeEncoded::Make(date, time).encoded;
    SetNotNull();
}

void Value_datetime_imp::put_Year(int32_t year) {
    mFormat.get()->AdjustCentury(year);
    Store(DateEncoded::Make(year, Date().month(), Date().day()), Time());
}

void Value_datetime_imp::put_Month(uint16_t month) {
    Store(DateEncoded::Make(Date().year(), month & 0xFu, Date().day()), Time());
}

void Value_datetime_imp::put_Day(uint16_t day) {
    Store(DateEncoded::Make(Date().year(), Date().month(), day & 0x1Fu), Time());
}

void Value_datetime_imp::get_Date(int32_t& year, uint16_t& month, uint16_t& day) const {
    year = get_Year();
    month = get_Month();
    day = get_Day();
}

void Value_datetime_imp::put_Date(int32_t year, uint16_t month, uint16_t day) {
    mFormat.get()->AdjustCentury(year);
    Store(DateEncoded::Make(year, month & 0xFu, day & 0x1Fu), Time());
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
    Store(DateEncoded::Make(year, month & 0xFu, day & 0x1Fu), TimeEncoded::Make(hours, minutes, seconds, milliseconds));
}

int Value_datetime_imp::FormatText(char* out) const {
    const DTFormat* format = mFormat.get();
    return Convert_datetime_str_fast(DateTimeEncoded{this->mValue}, format->DateFormat,
                                     static_cast<char>(format->DateSep & 0xFF),
                                     static_cast<char>(format->TimeSep & 0xFF), out);
}

char16_t* Value_datetime_imp::get_String(char16_t* buffer, int max) const {
    if (!buffer || max < 1) return nullptr;
    char text[25];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
}

char* Value_datetime_imp::get_String(char* buffer, int max) const {
    if (!buffer || max < 1) return nullptr;
    char text[25];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
}

void Value_datetime_imp::put_String(const char* text, const char*) {
    DateTimeEncoded dt{this->mValue};
    Convert_str_datetime_aa_aux(text, mFormat.get(), dt);
    this->mValue = dt.encoded;
    SetNotNull();
}

void Value_datetime_imp::put_String(const char16_t* first, const char16_t* last) {
    DateTimeEncoded dt{this->mValue};
    Convert_str_datetime_uu_aux(first, last, mFormat.get(), dt);
    this->mValue = dt.encoded;
    SetNotNull();
}

void Value_datetime_imp::put_String(const String& text) { put_String(text.c_str(), nullptr); }

void Value_datetime_imp::put_LLong(int64_t word) {
    this->mValue = word;
    SetNotNull();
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

smart_ptr<I_Value> Value_datetime::Clone(bool copyData) const {
    auto* copy = new Value_datetime(*this);
    if (!copyData) copy->put_IsNull(true);
    copy->put_IsRemote(get_IsRemote());
    return smart_ptr<I_Value>(copy);
}

Value_datetime_null::Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours,
                                         uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                                         const DTFormat* format)
    : ValueNullable(format) {
    put_DateTime(year, month, day, hours, minutes, seconds, milliseconds);
}

} // namespace tqr
