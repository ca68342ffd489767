#include "zshared/values/date/value_date.h"

#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/date/date_text.h"

namespace tqr {


Value_date_imp::Value_date_imp(const DTFormat* format) : mFormat(format) {}

Value_date_imp::Value_date_imp(smart_ptr<I_Database> database) : mFormat(std::move(database)) {}

Value_date_imp::Value_date_imp(const Value_date_imp& other)
    : I_ValueDate(), Numeric(other), mFormat(other.mFormat) {}

const INTERFACE_ITEM* Value_date_imp::GetInterfaceTable() const {
    static const INTERFACE_ITEM kTable[] = {{kIID_I_Value, FaceOffset<I_Value>(this)},
                                            {kIID_I_Serializable, FaceOffset<I_Serializable>(this)},
                                            {kIID_I_ValueDate, FaceOffset<I_ValueDate>(this)},
                                            {0, 0}};
    return kTable;
}

void Value_date_imp::put_Year(int32_t year) {
    mFormat.get()->AdjustCentury(year);
    this->mValue = DateEncoded::Make(year, Date().month(), Date().day()).encoded;
    SetNotNull();
}

void Value_date_imp::put_Month(uint16_t month) {
    this->mValue = DateEncoded::Make(Date().year(), month & 0xFu, Date().day()).encoded;
    SetNotNull();
}

void Value_date_imp::put_Day(uint16_t day) {
    this->mValue = DateEncoded::Make(Date().year(), Date().month(), day & 0x1Fu).encoded;
    SetNotNull();
}

void Value_date_imp::get_Date(int32_t& year, uint16_t& month, uint16_t& day) const {
    year = get_Year();
    month = get_Month();
    day = get_Day();
}

void Value_date_imp::put_Date(int32_t year, uint16_t month, uint16_t day) {
    this->mValue = DateEncoded::Make(year, month & 0xFu, day & 0x1Fu).encoded;
    SetNotNull();
}

smart_ptr<I_Value> Value_date_imp::Clone(bool copyData) const { return Numeric::Clone(copyData); }

int Value_date_imp::FormatText(char* out) const {
    const DTFormat* format = mFormat.get();
    return Convert_date_str_fast(Date(), format->DateFormat, static_cast<char>(format->DateSep & 0xFF), out);
}

String Value_date_imp::get_String(int limit) const {
    char text[12];
    return ValueTextToString(text, FormatText(text), limit);
}

char16_t* Value_date_imp::get_String(char16_t* buffer, int max) const {
    if (!buffer || max < 1) return nullptr;
    char text[12];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
}

char* Value_date_imp::get_String(char* buffer, int max) const {
    if (!buffer || max < 1) return nullptr;
    char text[12];
    return ValueTextToBuffer(text, FormatText(text), buffer, max);
}

void Value_date_imp::put_String(const char* text, const char*) {
    DateEncoded date = Date();
    Convert_str_date_aa_aux(text, mFormat.get(), date);
    this->mValue = date.encoded;
    SetNotNull();
}

void Value_date_imp::put_String(const char16_t* first, const char16_t* last) {
    DateEncoded date = Date();
    Convert_str_date_uu_aux(first, last, mFormat.get(), date);
    this->mValue = date.encoded;
    SetNotNull();
}

void Value_date_imp::put_String(const String& text) { put_String(text.c_str(), nullptr); }

void Value_date_imp::put_Long(int32_t word) {
    this->mValue = word;
    SetNotNull();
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

smart_ptr<I_Value> Value_date::Clone(bool copyData) const {
    auto* copy = new Value_date(*this);
    if (!copyData) copy->put_IsNull(true);
    copy->put_IsRemote(get_IsRemote());
    return smart_ptr<I_Value>(copy);
}

Value_date_null::Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format)
    : ValueNullable(format) {
    put_Date(year, month, day);
}

Value_date_null::Value_date_null(const Value_date& other) : ValueNullable(FromPlain{}, other) {}

} // namespace tqr
