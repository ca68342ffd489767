// DateTime values (type code 18): one DateTimeEncoded (the date in the high
// 32 bits, the time in the low 32 bits), printed and parsed by a DTFormat.
// Stored, index and packet forms are those of the signed 64-bit numeric family.
#pragma once

#include "zshared/values/calendar/date_time_encoding.h"
#include "zshared/values/date/format_binding.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

class Value_datetime_imp
    : public I_ValueDateTime,
      public Value_Numeric<kTypeDateTime, VALUE_CATEGORY::DateTime, policyInPlace<type_traits<long long>>> {
    using Numeric = Value_Numeric<kTypeDateTime, VALUE_CATEGORY::DateTime, policyInPlace<type_traits<long long>>>;

public:
    explicit Value_datetime_imp(const DTFormat* format = nullptr);
    explicit Value_datetime_imp(smart_ptr<I_Database> database);
    Value_datetime_imp(const Value_datetime_imp& other);

    uint32_t AddRef() const override { return Numeric::AddRef(); }
    uint32_t Release() const override { return Numeric::Release(); }
    void* QueryInterface(uint32_t id) const override { return Numeric::QueryInterface(id); }
    uint32_t get_RefsCount() const override { return Numeric::get_RefsCount(); }
    const INTERFACE_ITEM* GetInterfaceTable() const override;

    // I_ValueDateTime
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }
    int32_t get_Year() const override { return Date().year(); }
    void put_Year(int32_t year) override;
    uint16_t get_Month() const override { return static_cast<uint16_t>(Date().month()); }
    void put_Month(uint16_t month) override;
    uint16_t get_Day() const override { return static_cast<uint16_t>(Date().day()); }
    void put_Day(uint16_t day) override;
    void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const override;
    void put_Date(int32_t year, uint16_t month, uint16_t day) override;
    uint16_t get_Hours() const override { return static_cast<uint16_t>(Time().hour()); }
    void put_Hours(uint16_t hours) override;
    uint16_t get_Minutes() const override { return static_cast<uint16_t>(Time().minute()); }
    void put_Minutes(uint16_t minutes) override;
    uint16_t get_Seconds() const override { return static_cast<uint16_t>(Time().second()); }
    void put_Seconds(uint16_t seconds) override;
    uint16_t get_Milliseconds() const override { return static_cast<uint16_t>(Time().millisecond()); }
    void put_Milliseconds(uint16_t milliseconds) override;
    void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const override;
    void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) override;
    void get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                      uint16_t& seconds, uint16_t& milliseconds) const override;
    void put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                      uint16_t seconds, uint16_t milliseconds) override;

    // I_Value
    uint32_t get_MaxChars() const override { return this->mValue < 0 ? 24 : 23; }
    char16_t* get_String(char16_t* buffer, int max) const override;
    char* get_String(char* buffer, int max) const override;
    using Numeric::get_String;
    void put_String(const char* text, const char* end) override;
    void put_String(const char16_t* first, const char16_t* last) override;
    void put_String(const String& text) override;

    void put_Boolean(bool) override {}
    bool get_Boolean() const override { return false; }
    void put_Byte(uint8_t) override {}
    uint8_t get_Byte() const override { return 0; }
    void put_Short(int16_t) override {}
    int16_t get_Short() const override { return 0; }
    void put_UShort(uint16_t) override {}
    uint16_t get_UShort() const override { return 0; }
    void put_Medium(int32_t) override {}
    int32_t get_Medium() const override { return 0; }
    void put_Long(int32_t) override {}
    int32_t get_Long() const override { return 0; }
    void put_ULong(uint32_t) override {}
    uint32_t get_ULong() const override { return 0; }
    void put_LLong(int64_t word) override;
    int64_t get_LLong() const override { return this->mValue; }
    void put_ULLong(uint64_t) override {}
    uint64_t get_ULLong() const override { return 0; }
    void put_Float(float) override {}
    float get_Float() const override { return 0; }
    void put_Double(double) override {}
    double get_Double() const override { return 0; }

    void Init() override;
    void Increment() override;

protected:
    DateEncoded Date() const { return DateTimeEncoded{this->mValue}.date(); }
    TimeEncoded Time() const { return DateTimeEncoded{this->mValue}.time(); }
    void Store(DateEncoded date, TimeEncoded time);
    int FormatText(char* out) const override;

    FormatBinding mFormat;
};

class Value_datetime : public Value_datetime_imp {
public:
    using Value_datetime_imp::Value_datetime_imp;
    Value_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes, uint16_t seconds,
                   uint16_t milliseconds, const DTFormat* format = nullptr);
    Value_datetime(const Value_datetime&) = default;

    smart_ptr<I_Value> Clone(bool copyData) const override;
};

class Value_datetime_null : public ValueNullable<Value_datetime_null, Value_datetime> {
public:
    static constexpr bool kTerminatesNullText = true;

    explicit Value_datetime_null(const DTFormat* format = nullptr) : ValueNullable(format) {}
    explicit Value_datetime_null(smart_ptr<I_Database> database) : ValueNullable(std::move(database)) {}
    Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                        uint16_t seconds, uint16_t milliseconds, const DTFormat* format = nullptr);
    Value_datetime_null(const Value_datetime_null&) = default;
    explicit Value_datetime_null(const Value_datetime& other) : ValueNullable(FromPlain{}, other) {}
};

} // namespace tqr
