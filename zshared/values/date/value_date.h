// Date values (type code 16): one packed DateEncoded, read and written as
// text in the order and with the separator of a DTFormat (the database's,
// a lent one, or the value's own). Stored, index and packet forms are those
// of the signed 32-bit numeric family.
#pragma once

#include "zshared/values/calendar/date_time_encoding.h"
#include "zshared/values/date/format_binding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/numeric/value_nullable.h"

namespace tqr {

class Value_date_imp : public I_ValueDate,
                       public Value_Numeric<kTypeDate, VALUE_CATEGORY::Date, policyInPlace<type_traits<int>>> {
    using Numeric = Value_Numeric<kTypeDate, VALUE_CATEGORY::Date, policyInPlace<type_traits<int>>>;

public:
    explicit Value_date_imp(const DTFormat* format = nullptr);
    explicit Value_date_imp(smart_ptr<I_Database> database);
    Value_date_imp(const Value_date_imp& other);

    uint32_t AddRef() const override { return Numeric::AddRef(); }
    uint32_t Release() const override { return Numeric::Release(); }
    void* QueryInterface(uint32_t id) const override { return Numeric::QueryInterface(id); }
    uint32_t get_RefsCount() const override { return Numeric::get_RefsCount(); }
    const INTERFACE_ITEM* GetInterfaceTable() const override;

    // I_ValueDate
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }
    int32_t get_Year() const override { return Date().year(); }
    void put_Year(int32_t year) override;
    uint16_t get_Month() const override { return static_cast<uint16_t>(Date().month()); }
    void put_Month(uint16_t month) override;
    uint16_t get_Day() const override { return static_cast<uint16_t>(Date().day()); }
    void put_Day(uint16_t day) override;
    void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const override;
    void put_Date(int32_t year, uint16_t month, uint16_t day) override;

    // I_Value
    smart_ptr<I_Value> Clone(bool copyData) const override;
    uint32_t get_MaxChars() const override { return this->mValue < 0 ? 11 : 10; }
    String get_String(int limit) const override;
    char16_t* get_String(char16_t* buffer, int max) const override;
    char* get_String(char* buffer, int max) const override;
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
    void put_Long(int32_t word) override;
    int32_t get_Long() const override { return this->mValue; }
    void put_ULong(uint32_t word) override { this->mValue = static_cast<int32_t>(word); }
    uint32_t get_ULong() const override { return static_cast<uint32_t>(this->mValue); }
    void put_LLong(int64_t) override {}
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
    DateEncoded Date() const { return DateEncoded{this->mValue}; }
    int FormatText(char* out) const override;

    FormatBinding mFormat;
};

class Value_date : public Value_date_imp {
public:
    explicit Value_date(const DTFormat* format = nullptr) : Value_date_imp(format) {}
    explicit Value_date(smart_ptr<I_Database> database) : Value_date_imp(std::move(database)) {}
    Value_date(int32_t year, uint16_t month, uint16_t day, const DTFormat* format = nullptr);
    Value_date(const Value_date&) = default;

    smart_ptr<I_Value> Clone(bool copyData) const override;
};

class Value_date_null : public ValueNullable<Value_date_null, Value_date> {
public:
    static constexpr bool kTerminatesNullText = true;

    explicit Value_date_null(const DTFormat* format = nullptr) : ValueNullable(format) {}
    explicit Value_date_null(smart_ptr<I_Database> database) : ValueNullable(std::move(database)) {}
    Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format = nullptr);
    Value_date_null(const Value_date_null&) = default;
    explicit Value_date_null(const Value_date& other);
};

} // namespace tqr
