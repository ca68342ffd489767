#include "zshared/values/conversion/convert_value.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/date/calendar_value_helpers.h"
#include "zshared/values/date/date_text.h"
#include "zshared/values/datetime/datetime_text.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/numeric/numeric_parse.h"
#include "zshared/values/numeric/numeric_text.h"
#include "zshared/values/time/time_text.h"

namespace tqr {

namespace {

enum class Group { None, U8, Bool, S16, U16, S32, U32, S64, U64, F32, F64, Date, Time, DateTime, Text, Bin, Money };

Group GroupOf(uint32_t code) {
    switch (code) {
        case 1: case 7: case 9: case 28: case 30: return Group::U32;
        case 6: case 8: return Group::S32;
        case 2: return Group::Bool;
        case 3: case 33: return Group::U8;
        case 4: return Group::S16;
        case 5: case 34: return Group::U16;
        case 10: return Group::S64;
        case 11: case 29: case 31: case 32: return Group::U64;
        case 12: return Group::F32;
        case 13: case 15: return Group::F64;
        case 16: return Group::Date;
        case 17: return Group::Time;
        case 18: return Group::DateTime;
        case 19: case 20: case 24: case 40: return Group::Text;
        case 21: case 22: return Group::Bin;
        case 37: return Group::Money;
        default: return Group::None;
    }
}

bool IsNumberGroup(Group g) { return g != Group::None && g != Group::Text && g != Group::Bin && g != Group::Money; }
bool IsStringTarget(uint32_t code) { return code == 19 || code == 20 || code == 24; }

// A payload read as its group's type.
struct Number {
    bool isReal = false;
    bool isSigned = false;
    uint64_t bits = 0;  // integer payload, sign-extended when signed
    double real = 0;
};

template <typename T>
T Load(const I_Value& v) {
    T x{};
    if (v.begin() && v.get_ByteLength() >= sizeof(T)) std::memcpy(&x, v.begin(), sizeof(T));
    return x;
}

Number ReadNumber(Group g, const I_Value& v) {
    Number n;
    auto integer = [&n](auto x) {
        n.isSigned = std::is_signed_v<decltype(x)>;
        n.bits = static_cast<uint64_t>(x);
    };
    switch (g) {
        case Group::Bool: integer(static_cast<uint8_t>(Load<uint8_t>(v) != 0)); break;
        case Group::U8: integer(Load<uint8_t>(v)); break;
        case Group::S16: integer(Load<int16_t>(v)); break;
        case Group::U16: integer(Load<uint16_t>(v)); break;
        case Group::S32: case Group::Date: integer(Load<int32_t>(v)); break;
        case Group::U32: case Group::Time: integer(Load<uint32_t>(v)); break;
        case Group::S64: case Group::DateTime: integer(Load<int64_t>(v)); break;
        case Group::U64: integer(Load<uint64_t>(v)); break;
        case Group::F32: n.isReal = true; n.real = Load<float>(v); break;
        case Group::F64: n.isReal = true; n.real = Load<double>(v); break;
        default: break;
    }
    return n;
}

template <typename T>
T NumberAs(const Number& n) {
    if constexpr (std::is_floating_point_v<T>) {
        if (n.isReal) return static_cast<T>(n.real);
        return n.isSigned ? static_cast<T>(static_cast<int64_t>(n.bits)) : static_cast<T>(n.bits);
    } else if constexpr (std::is_same_v<T, bool>) {
        return n.isReal ? n.real != 0.0 : n.bits != 0;
    } else {
        if (!n.isReal) return static_cast<T>(n.bits);
        if constexpr (std::is_same_v<T, uint64_t>) return numparse::TruncToUInt64(n.real);
        else if constexpr (sizeof(T) == 8 || std::is_same_v<T, uint32_t>) return static_cast<T>(numparse::TruncToInt64(n.real));
        else return static_cast<T>(numparse::TruncToInt32(n.real));
    }
}

template <typename T>
bool Store(I_Value& target, T x) {
    if (!target.begin() || target.get_ByteLength() != sizeof(T)) return false;
    std::memcpy(const_cast<char*>(target.begin()), &x, sizeof(T));
    return true;
}

// The raw numeric conversion into the target's payload type.
bool WriteNumber(uint32_t targetType, const Number& n, I_Value& target) {
    switch (GroupOf(targetType)) {
        case Group::Bool: return Store<uint8_t>(target, NumberAs<bool>(n) ? 1 : 0);
        case Group::U8: return Store(target, NumberAs<uint8_t>(n));
        case Group::S16: return Store(target, NumberAs<int16_t>(n));
        case Group::U16: return Store(target, NumberAs<uint16_t>(n));
        case Group::S32: case Group::Date: return Store(target, NumberAs<int32_t>(n));
        case Group::U32: case Group::Time: return Store(target, NumberAs<uint32_t>(n));
        case Group::S64: case Group::DateTime: return Store(target, NumberAs<int64_t>(n));
        case Group::U64: return Store(target, NumberAs<uint64_t>(n));
        case Group::F32: return Store(target, NumberAs<float>(n));
        case Group::F64: return Store(target, NumberAs<double>(n));
        default: return false;
    }
}

// Number to text: the source printed by its type's plain format.
void WriteNumberText(Group g, const Number& n, I_Value& target) {
    char text[numtext::kTextBuffer];
    int length;
    if (g == Group::Bool) length = numtext::FormatBoolean(n.bits != 0, text);
    else if (n.isReal) length = numtext::FormatG(n.real, g == Group::F32 ? 20 : 40, text);
    else if (n.isSigned) length = numtext::FormatSigned(static_cast<int64_t>(n.bits), text);
    else length = numtext::FormatUnsigned(n.bits, text);
    StoreText(target, text, length);
}

std::map<std::pair<uint32_t, uint32_t>, ValueConverter>& ExtraConverters() {
    static std::map<std::pair<uint32_t, uint32_t>, ValueConverter> converters;
    return converters;
}

bool ConvertMatrix(uint32_t sourceType, uint32_t targetType, const I_Value& source, I_Value& target) {
    const auto& extra = ExtraConverters();
    if (auto found = extra.find({sourceType, targetType}); found != extra.end()) {
        found->second(&source, &target);
        return true;
    }
    const Group from = GroupOf(sourceType);
    const Group to = GroupOf(targetType);
    if (from == Group::None || (to == Group::None && targetType != 14)) return false;

    // Money on either side goes through its scaled accessors.
    if (from == Group::Money || to == Group::Money) {
        if (from == Group::Money && to == Group::Money) return Store(target, Load<int64_t>(source));
        if (from == Group::Text || IsStringTarget(targetType)) {
            target.put_String(source.get_String(-1));
            return true;
        }
        const Group other = from == Group::Money ? to : from;
        if (other == Group::F32 || other == Group::F64 || targetType == 14) {
            if (targetType == 14) return false;  // no long double value class
            Convert_money_double(&source, &target);
            return true;
        }
        if (other == Group::Date || other == Group::Time || other == Group::DateTime || other == Group::Bin)
            return false;
        Convert_money_llong(&source, &target);
        return true;
    }

    switch (from) {
        case Group::Text:
            if (to == Group::Date) Convert_str_date(&source, &target);
            else if (to == Group::Time) Convert_str_time(&source, &target);
            else if (to == Group::DateTime) Convert_str_datetime(&source, &target);
            else if (to == Group::Bin) return false;
            else if (IsStringTarget(targetType) || IsNumberGroup(to) || targetType == 1 || targetType == 33 ||
                     targetType == 34) {
                const String text = source.get_String(-1);
                const int max = static_cast<int>(target.get_MaxChars());
                if (IsStringTarget(targetType) && text.length() > max) target.put_String(text.left(max));
                else target.put_String(text);
            } else return false;
            return true;
        case Group::Bin:
            if (to == Group::Date) Convert_bin_date(&source, &target);
            else if (to == Group::Time) Convert_bin_time(&source, &target);
            else if (to == Group::DateTime) Convert_bin_datetime(&source, &target);
            else if (IsNumberGroup(to)) {
                char text[64];
                CopyBytesAsText(source, sizeof text - 1, text);
                target.put_String(text, nullptr);
            } else if (to == Group::Bin) {
                auto* binary = static_cast<I_ValueBinary*>(target.QueryInterface(kIID_I_ValueBinary));
                if (!binary) return false;
                const char* begin = source.begin();
                const char* end = source.end();
                size_t n = 0;
                const size_t room = target.get_Allocated();
                while (begin && begin + n < end && n < room && begin[n] != 0) ++n;
                binary->put_Data(reinterpret_cast<const uint8_t*>(begin), static_cast<uint32_t>(n));
            } else if (IsStringTarget(targetType)) {
                const size_t available = source.begin() ? static_cast<size_t>(source.end() - source.begin()) : 0;
                std::string bytes(source.begin() ? source.begin() : "", available);
                target.put_String(bytes.c_str(), nullptr);
            } else return false;
            return true;
        default: break;
    }

    // Numbers, dates, times and date-times.
    if (from == Group::Date && to == Group::Time) return Store<uint32_t>(target, 0);
    if (from == Group::Time && to == Group::Date) return Store<int32_t>(target, 0);
    if (from == Group::Date && to == Group::DateTime) return Convert_date_datetime(&source, &target), true;
    if (from == Group::Time && to == Group::DateTime) return Convert_time_datetime(&source, &target), true;
    if (from == Group::DateTime && to == Group::Date) return Convert_datetime_date(&source, &target), true;
    if (from == Group::DateTime && to == Group::Time) return Convert_datetime_time(&source, &target), true;
    if (IsStringTarget(targetType)) {
        if (from == Group::Date) Convert_date_str(&source, &target);
        else if (from == Group::Time) Convert_time_str(&source, &target);
        else if (from == Group::DateTime) Convert_datetime_str(&source, &target);
        else WriteNumberText(from, ReadNumber(from, source), target);
        return true;
    }
    if (targetType == 1 || targetType == 33 || targetType == 34) {
        target.put_Long(source.get_Long());
        return true;
    }
    if (!IsNumberGroup(to)) return false;
    return WriteNumber(targetType, ReadNumber(from, source), target);
}

} // namespace

bool RegisterConverter(uint32_t sourceType, uint32_t targetType, ValueConverter converter) {
    if (!converter) return false;
    return ExtraConverters().emplace(std::make_pair(sourceType, targetType), converter).second;
}

bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target) {
    if (!source || !target) return false;
    if (sourceType == kTypeVariant) {
        auto* variant = static_cast<I_ValueVariant*>(source->QueryInterface(kIID_I_ValueVariant));
        if (!variant) return false;
        smart_ptr<I_Value> content = variant->get_VariantValue();
        if (!content) return false;
        return ConvertValue(content->get_Type(), targetType, content.get(), target);
    }
    if (targetType == kTypeVariant) {
        auto* variant = static_cast<I_ValueVariant*>(target->QueryInterface(kIID_I_ValueVariant));
        if (!variant) return false;
        variant->put_VariantValue(smart_ptr<const I_Value>(source));
        return true;
    }
    return ConvertMatrix(sourceType, targetType, *source, *target);
}

bool ConvertValue(const I_Value* source, I_Value* target) {
    if (!source || !target) return false;
    return ConvertValue(source->get_Type(), target->get_Type(), source, target);
}

void ThrowNotConvertible(const I_Value& source, const I_Value& target) {
    const String from = TypeCode2String(source.get_Type());
    const String to = TypeCode2String(target.get_Type());
    throw xValueError(0x62000, from.c_str(), to.c_str());
}

} // namespace tqr
